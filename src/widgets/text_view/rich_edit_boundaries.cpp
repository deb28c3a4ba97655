// Items of the text view's text as screen readers ask for them: characters, words, sentences
// and lines around an offset, found in a window of the text.
#include "text_view/rich_edit_boundaries.h"

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Words, sentences and characters are found in a window of this many characters on either
// side of the offset, widened fourfold while the item found reaches a cut edge of it, up to
// kMaxWindow (past which a run of one item is reported in parts).
constexpr TCharPos kWindow = 1024;
constexpr TCharPos kMaxWindow = TCharPos(std::int64_t(1) << 20);

constexpr QTextBoundaryFinder::BoundaryReasons kItemEdge = QTextBoundaryFinder::StartOfItem
    | QTextBoundaryFinder::EndOfItem;

// The rules of Qt's own text interface, run over one window (positions relative to it).
TTextSpan FindInWindow(std::u16string_view window, qsizetype at, QTextBoundaryFinder::BoundaryType type, TWhich which)
{
    const auto length = qsizetype(window.size());
    // The finder reads the window where it lies; it outlives the finder.
    QTextBoundaryFinder finder(type, reinterpret_cast<const QChar*>(window.data()), length);
    finder.setPosition(at);
    const auto onEdge = [&finder] { return (finder.boundaryReasons() & kItemEdge) != 0; };
    const auto back = [&] {
        while (!onEdge() && finder.position() > 0)
            finder.toPreviousBoundary();
    };
    const auto forward = [&] {
        do
            finder.toNextBoundary();
        while (finder.position() > 0 && finder.position() < length && !onEdge());
    };
    TTextSpan span;
    if (which == TWhich::At) {
        back();
        span.Start = std::max<qsizetype>(0, finder.position());
        if (span.Start < length)
            forward();
        span.End = finder.position() < 0 ? length : finder.position();
    } else if (which == TWhich::Before) {
        back();
        span.End = std::max<qsizetype>(0, finder.position());
        if (span.End > 0) {
            do
                finder.toPreviousBoundary();
            while (finder.position() > 0 && !onEdge());
        }
        span.Start = std::max<qsizetype>(0, finder.position());
    } else {
        forward();
        span.Start = finder.position();
        if (span.Start < 0 || span.Start >= length)
            return {};
        forward();
        span.End = finder.position();
    }
    if (span.End < 0 || (which != TWhich::At && span.Start >= span.End))
        return {};
    return span;
}

}  // namespace

TTextSpan FindItem(const TDocument& document, TCharPos pos, QTextBoundaryFinder::BoundaryType type, TWhich which)
{
    Q_ASSERT(pos >= 0 && pos <= document.Length());
    const TCharPos length = document.Length();
    for (TCharPos radius = kWindow;; radius *= 4) {
        const TCharPos from = std::max<TCharPos>(0, pos - radius);
        const TCharPos to = std::min(length, pos + radius);
        const std::u16string window = document.Text(from, to - from);
        const TTextSpan span = FindInWindow(window, qsizetype(pos - from), type, which);
        const TCharPos windowLength = to - from;
        const bool cutBefore = from > 0 && (which != TWhich::After) && (span.Start <= 0);
        const bool cutAfter = to < length && (which != TWhich::Before)
            && (span.Start < 0 || span.End >= windowLength);
        if ((!cutBefore && !cutAfter) || radius >= kMaxWindow) {
            if (span.Start < 0)
                return {};
            return {from + span.Start, from + span.End};
        }
    }
}

TTextSpan FindLine(const TDocument& document, TCharPos pos, TWhich which)
{
    TLineNo line = document.LineOf(pos);
    if (which == TWhich::Before)
        --line;
    else if (which == TWhich::After)
        ++line;
    if (line < 0 || line >= document.LineCount())
        return {};
    const TCharPos end = line + 1 < document.LineCount() ? document.LineStart(line + 1) : document.Length();
    return {document.LineStart(line), end};
}
