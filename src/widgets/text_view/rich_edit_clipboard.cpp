// The view's text as programs that paste take it.
#include "text_view/rich_edit_clipboard.h"

#include "decoding.h"
#include "utf16.h"

#include <algorithm>

QString ClipboardText(const TDocument& document, TCharPos start, TCharPos length)
{
    start = std::clamp<TCharPos>(start, 0, document.Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, document.Length() - start);
    QString out(qsizetype(end - start), Qt::Uninitialized);
    char16_t* const first = WritableUtf16(out);
    char16_t* write = first;
    // ASCII is its own stored byte wherever it lies: a stretch of ASCII is widened from the
    // bytes, any other is decoded by the document, as the view shows it.
    const std::string_view stored = document.Bytes(start, end - start);
    const auto copy = [&](TCharPos from, TCharPos to) {
        const std::string_view bytes = stored.substr(std::size_t(from - start),
                                                     std::size_t(std::max<TCharPos>(0, to - from)));
        if (IsAscii(bytes)) {
            const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                write[i] = char16_t(source[i]);
            write += bytes.size();
        } else {
            const std::u16string text = document.Text(from, to - from);
            write = std::copy(text.begin(), text.end(), write);
        }
    };
    // Line by line through the index: the text before each break is copied whole, and a
    // break that lies in the range as a whole becomes one LF. A break cut by the range's
    // edge keeps the part that lies inside.
    const TLineNo lines = document.LineCount();
    for (TLineNo line = document.LineOf(start); line < lines; ++line) {
        const TCharPos lineStart = document.LineStart(line);
        const TCharPos from = std::max(start, lineStart);
        if (from >= end)
            break;
        const TCharPos next = line + 1 < lines ? document.LineStart(line + 1) : document.Length();
        TCharPos breakStart = next;
        if (line + 1 < lines) {
            breakStart = next - 1;  // the LF, and the CR before it
            if (breakStart > lineStart && document.Bytes(breakStart - 1, 1) == "\r")
                --breakStart;
        }
        const TCharPos breakFrom = std::max(from, breakStart);
        const TCharPos breakTo = std::min(end, next);
        copy(from, std::min(end, breakFrom));
        if (breakFrom == breakStart && breakTo == next && breakStart < next)
            *write++ = u'\n';
        else if (breakFrom < breakTo)
            copy(breakFrom, breakTo);
    }
    out.truncate(qsizetype(write - first));
    return out;
}
