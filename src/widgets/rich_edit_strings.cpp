// The lines of the text view: appending through the view, reading from its document.
#include "rich_edit_strings.h"

#include "decoding.h"
#include "rich_edit.h"

#include <stdexcept>

namespace {

std::u16string_view ToView(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size())};
}

}  // namespace

void TRichEditStrings::Add(const QString& line) { m_edit.AddLine(ToView(line)); }

namespace {

// ASCII holding no NUL, LF or CR, found in one pass without a branch per byte.
bool IsPlainAscii(std::string_view bytes)
{
    unsigned bad = 0;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        bad |= unsigned(u >= 0x80) | unsigned(u == 0) | unsigned(u == '\n') | unsigned(u == '\r');
    }
    return bad == 0;
}

}  // namespace

void TRichEditStrings::Add(std::string_view bytes)
{
    // The character set is the one of the insertion attributes at the end of the text.
    const TCharPos end = m_edit.GetTextLen();
    m_edit.PlaceSelection(end, end);
    // Most lines of most files: ASCII that the view takes whole, widened straight in.
    if (IsPlainAscii(bytes) && end + TCharPos(bytes.size()) + 2 <= m_edit.Capacity()) {
        m_edit.AddAsciiLine(bytes);
        return;
    }
    DecodeLine(bytes, m_edit.m_insertion.Charset, m_decoded);
    m_edit.AddLine(m_decoded);
    if (m_decoded.capacity() > (std::size_t(1) << 20)) {
        m_decoded.clear();
        m_decoded.shrink_to_fit();
    }
}

TLineNo TRichEditStrings::Count() const
{
    const TDocument& document = m_edit.Document();
    TLineNo count = document.LineCount();
    if (document.LineLength(count - 1) == 0)
        --count;
    return count;
}

QString TRichEditStrings::Strings(TLineNo index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    const TDocument& document = m_edit.Document();
    const std::u16string_view line = document.View(document.LineStart(index), document.LineLength(index));
    return QString(reinterpret_cast<const QChar*>(line.data()), qsizetype(line.size()));
}
