// The view's text as programs that paste take it.
#include "text_view/rich_edit_clipboard.h"

#include "decoding.h"
#include "utf16.h"

#include <algorithm>

namespace {

// Walks the characters [start, end) as programs that paste take them and hands them on in
// order: a stretch of ASCII as its stored bytes, any other stretch decoded by the document,
// as the view shows it, and each whole line break as one LF.
template <typename TStored, typename TAscii, typename TOther, typename TBreak>
void WalkPasted(const TDocument& document, TCharPos start, TCharPos end, TStored stored, TAscii ascii,
                TOther other, TBreak lf)
{
    // Inside a line, stored bytes that already read as wanted go as they are.
    const auto copy = [&](TCharPos from, TCharPos to) {
        if (!stored(from, std::max<TCharPos>(0, to - from)))
            other(document.Text(from, to - from));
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
        const TCharPos breakStart = document.LineEnd(line);  // the CR LF or LF
        const TCharPos next = line + 1 < lines ? document.LineStart(line + 1) : document.Length();
        const TCharPos breakFrom = std::max(from, breakStart);
        const TCharPos breakTo = std::min(end, next);
        copy(from, std::min(end, breakFrom));
        if (breakFrom == breakStart && breakTo == next && breakStart < next)
            lf();
        else if (breakFrom < breakTo)
            ascii(document.Bytes(breakFrom, breakTo - breakFrom));
    }
}

}  // namespace

QString ClipboardText(const TDocument& document, TCharPos start, TCharPos length)
{
    start = std::clamp<TCharPos>(start, 0, document.Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, document.Length() - start);
    QString out(qsizetype(end - start), Qt::Uninitialized);
    char16_t* const first = WritableUtf16(out);
    char16_t* write = first;
    const auto ascii = [&](std::string_view bytes) {
        const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            write[i] = char16_t(source[i]);
        write += bytes.size();
    };
    WalkPasted(
        document, start, end,
        [&](TCharPos from, TCharPos length) {
            // ASCII is its own stored byte wherever it lies (an edge inside a pair gives no bytes).
            const std::string_view bytes = document.BytesInLine(from, length);
            if (bytes.size() != std::size_t(length.Value()) || !IsAscii(bytes))
                return false;
            ascii(bytes);
            return true;
        },
        ascii, [&](const std::u16string& text) { write = std::copy(text.begin(), text.end(), write); },
        [&] { *write++ = u'\n'; });
    out.truncate(qsizetype(write - first));
    return out;
}

QByteArray ClipboardUtf8(const TDocument& document, TCharPos start, TCharPos length)
{
    start = std::clamp<TCharPos>(start, 0, document.Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, document.Length() - start);
    // As many bytes as characters: exact for ASCII, which needs no more; other text grows it.
    QByteArray out;
    out.reserve(qsizetype(end - start));
    document.WalkLines(start, end - start, [&](const TDocument::TLinePiece& piece) {
        // ASCII and UTF-8 kept as it came are their own UTF-8; the rest is decoded.
        if (document.IsUtf8(piece)) {
            out.append(piece.Bytes.data(), qsizetype(piece.Bytes.size()));
        } else {
            const std::u16string text = document.Text(piece.Start, piece.End - piece.Start);
            out.append(QStringView(text.data(), qsizetype(text.size())).toUtf8());
        }
        // A whole break is one LF; a break cut by the range's edge keeps the part inside.
        if (piece.Whole)
            out.append('\n');
        else
            out.append(piece.BreakBytes.data(), qsizetype(piece.BreakBytes.size()));
    });
    return out;
}
