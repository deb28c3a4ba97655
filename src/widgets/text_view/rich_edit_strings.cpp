// The lines of the text view: appending through the view, reading from its document.
#include "text_view/rich_edit_strings.h"

#include "decoding.h"
#include "utf16.h"

#include <stdexcept>

void TRichEditStrings::Add(const QString& line)
{
    m_view.AppendLine(ToView(line));
}

void TRichEditStrings::Add(std::string_view bytes)
{
    Add(TLine{bytes, ScanLine(bytes)});
}

void TRichEditStrings::AddHigh(const TLine& line)
{
    const std::string_view bytes = line.Bytes;
    const TLineFacts& facts = line.Facts;
    // The line is taken as it was read: one validation pass decides its form. A line that
    // is valid UTF-8 beyond ASCII is read as UTF-8 (decoded here only when it holds a CR or
    // an LF); any other keeps its bytes, which the character set of their attributes
    // decides the look of.
    const std::string_view taken = facts.Nul ? bytes.substr(0, std::min(bytes.find('\0'), bytes.size())) : bytes;
    // High says a byte above 127 is there; only a NUL before it can leave the part taken ASCII.
    if ((facts.Nul && IsAscii(taken)) || !IsValidUtf8(taken)) {
        m_view.AppendBytesLine(bytes, &facts);
        return;
    }
    // As a load reads them, lines hold neither CR nor LF: they go in as their bytes.
    if (!facts.Cr && !facts.Lf) {
        m_view.AppendUtf8Line(bytes, facts);
        return;
    }
    DecodeUtf8(taken, m_decoded);
    if (taken.size() < bytes.size())
        m_decoded.push_back(u'\0');  // the view stops there, as it does for every line
    // The buffer is reused for the next line, but not kept large: neither after a long line
    // nor after a failed one, which ends the load.
    const auto release = [this] {
        if (m_decoded.capacity() > (std::size_t(1) << 20))
            std::u16string().swap(m_decoded);
    };
    try {
        m_view.AppendLine(m_decoded);
    } catch (...) {
        release();
        throw;
    }
    release();
}

TRichEditStrings::TUpdate::~TUpdate()
{
    // Ending an update repeats what the first append of the update asked for (a repaint,
    // accessibility's turn), which stands until the event loop runs. Should asking fail all
    // the same (memory), the view is still whole, and a failing load is reported already.
    try {
        m_lines.EndUpdate();
    } catch (...) {
    }
}

TLineNo TRichEditStrings::Count() const
{
    const TDocument& document = m_view.Document();
    TLineNo count = document.LineCount();
    if (document.LineLength(count - 1) == 0)
        --count;
    return count;
}

QString TRichEditStrings::Strings(TLineNo index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index.Value()) + ")");
    const TDocument& document = m_view.Document();
    return m_view.TextOf(document.LineStart(index), document.LineLength(index));
}
