// UTF-16 between Qt's strings and the document's: views, copies and surrogate tests.
#pragma once

#include <QChar>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// QString holds UTF-16 code units as QChar, which is laid out as one char16_t; these are
// the only places that rely on it.
static_assert(sizeof(QChar) == sizeof(char16_t));

// The characters of text, valid while text lives unchanged.
inline std::u16string_view ToView(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size())};
}

// The characters of text, to be written in place (text is detached first).
inline char16_t* WritableUtf16(QString& text)
{
    return reinterpret_cast<char16_t*>(text.data());
}

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

inline void Append(std::u16string& out, const QString& text)
{
    out.append(ToView(text));
}

constexpr bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
