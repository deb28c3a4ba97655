// The view's search over a document: exact through TDocument::Find, case-folded here.
#include "text_search.h"

#include <QChar>

#include <algorithm>

namespace {

bool IsWordChar(char16_t c)
{
    return c == u'_' || QChar(c).isLetterOrNumber();
}

// Folds one UTF-16 unit to one unit, so a match is as long as the needle and callers can find its
// end from the needle's size.
bool FoldedEqual(char16_t a, char16_t b)
{
    return a == b || QChar(a).toCaseFolded() == QChar(b).toCaseFolded();
}

// The first case-folded occurrence lying wholly in [from, end), or -1.
TCharPos FindFolded(const TDocument& document, std::u16string_view needle, TCharPos from, TCharPos end)
{
    for (TCharPos pos = from; pos + TCharPos(needle.size()) <= end; ++pos) {
        std::size_t i = 0;
        while (i < needle.size() && FoldedEqual(document.CharAt(pos + TCharPos(i)), needle[i]))
            ++i;
        if (i == needle.size())
            return pos;
    }
    return -1;
}

}  // namespace

TCharPos FindText(const TDocument& document, std::u16string_view needle, TCharPos start, TCharPos length,
                  TFindOptions options)
{
    const TCharPos textLength = document.Length();
    start = std::clamp<TCharPos>(start, 0, textLength);
    const TCharPos end = length < 0 ? textLength : std::min(textLength, start + length);
    if (needle.empty())
        return -1;
    for (TCharPos from = start; from + TCharPos(needle.size()) <= end; ++from) {
        const TCharPos found = options.MatchCase ? document.Find(needle, from, end - from)
                                                 : FindFolded(document, needle, from, end);
        // The search covered everything up to end, so there is nothing left to retry.
        if (found < 0)
            return -1;
        if (!options.WholeWord)
            return found;
        // Neighbours are judged against textLength, not end, so a range that cuts a word short
        // does not make it whole. The two position tests come first and keep CharAt inside the
        // text.
        const TCharPos after = found + TCharPos(needle.size());
        if ((found == 0 || !IsWordChar(document.CharAt(found - 1)))
            && (after >= textLength || !IsWordChar(document.CharAt(after))))
            return found;
        // The loop then steps to found + 1. Searching "a a" as a whole word in "ba a a" rejects 1
        // because of the "b", then finds 3, which overlaps it.
        from = found;  // the next occurrence may begin inside this one
    }
    return -1;
}
