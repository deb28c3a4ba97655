// Decoding names for display and making their bidirectional controls visible.
#include "files/display_name.h"

#include "decoding.h"

#include <QStringDecoder>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <optional>

namespace {

bool IsBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Bytes that are not UTF-8 through a single-byte set. A byte the set leaves undefined shows
// as its Latin-1 character, as the code pages of the text do; a set the converter does not
// know, or one that does not give one character a byte, falls back to Windows-1252.
QString DecodeSingleByte(QByteArrayView bytes, const QByteArray& charset)
{
    // A folder of names is decoded name by name: the converter is opened once per set.
    thread_local QByteArray openedFor;
    thread_local std::optional<QStringDecoder> decoder;
    if (!decoder || openedFor != charset) {
        decoder.emplace(charset.constData(), QStringDecoder::Flag::Stateless);
        openedFor = charset;
    }
    if (decoder->isValid()) {
        QString text = decoder->decode(bytes);
        if (text.size() == bytes.size()) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const auto byte = static_cast<unsigned char>(bytes[i]);
                if (byte < 0x80 || text[i] == QChar::ReplacementCharacter)
                    text[i] = QChar(byte);
            }
            return text;
        }
    }
    return DecodeLine(std::string_view(bytes.data(), std::size_t(bytes.size())), ANSI_CHARSET);
}

}  // namespace

QString ShowBidiControls(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !IsBidiControl(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString shown = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (IsBidiControl(c))
            shown += QStringLiteral("<U+%1>").arg(QString::number(unsigned(c), 16).toUpper());
        else
            shown += text[i];
    }
    return shown;
}

QByteArray LocaleSingleByteCharset()
{
    if (MB_CUR_MAX != 1)
        return {};
    const QByteArray codeset(::nl_langinfo(CODESET));
    // The C locale's set is ASCII, which has nothing to say about bytes above 127.
    if (codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII")
        return {};
    return codeset;
}

QString DisplayName(QByteArrayView bytes, const QByteArray& legacyCharset)
{
    const std::string_view view(bytes.data(), std::size_t(bytes.size()));
    if (IsAscii(view))
        return QString::fromLatin1(bytes);
    if (IsValidUtf8(view) || legacyCharset.isEmpty())
        return ShowBidiControls(DecodeLine(view, ANSI_CHARSET));
    return ShowBidiControls(DecodeSingleByte(bytes, legacyCharset));
}

QString DisplayName(QByteArrayView bytes)
{
    return DisplayName(bytes, LocaleSingleByteCharset());
}
