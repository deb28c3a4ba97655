// Caret movement over a document by characters and words.
#include "text_view/rich_edit_words.h"

#include "utf16.h"

#include <QChar>

#include <algorithm>

namespace {

TCharClass ClassAt(const TDocument& document, TCharPos pos)
{
    return ClassOf(document.CharAt(pos));
}

}  // namespace

TCharClass ClassOf(char16_t c)
{
    // Tested first because isSpace below also holds for CR and LF and would make them Blank.
    if (c == u'\r' || c == u'\n')
        return TCharClass::Break;
    if (c == u' ' || c == u'\t')
        return TCharClass::Blank;
    // Either half of a surrogate pair counts as Word, so the word walks, which step one unit at a
    // time, never stop between the two halves.
    if (c == u'_' || IsHighSurrogate(c) || IsLowSurrogate(c) || QChar(c).isLetterOrNumber())
        return TCharClass::Word;
    if (QChar(c).isSpace())
        return TCharClass::Blank;
    return TCharClass::Punctuation;
}

TCharPos NextCharPos(const TDocument& document, TCharPos pos)
{
    const TCharPos length = document.Length();
    if (pos >= length)
        return length;
    pos = std::max<TCharPos>(pos, 0);
    const TLineNo line = document.LineOf(pos);
    // A break is one step: in "ab" CR LF "c", both 2 and 3 lead to 4. The last line has no next
    // start, so the text's end is taken.
    if (pos >= document.LineEnd(line))
        return line + 1 < document.LineCount() ? document.LineStart(line + 1) : length;
    if (pos + 1 < length && IsHighSurrogate(document.CharAt(pos)) && IsLowSurrogate(document.CharAt(pos + 1)))
        return pos + 2;
    return pos + 1;
}

TCharPos PrevCharPos(const TDocument& document, TCharPos pos)
{
    pos = std::min(pos, document.Length());
    if (pos <= 0)
        return 0;
    const TLineNo line = document.LineOf(pos);
    if (pos == document.LineStart(line))
        return document.LineEnd(line - 1);
    if (pos > document.LineEnd(line))  // between CR and LF
        return document.LineEnd(line);
    if (pos >= 2 && IsLowSurrogate(document.CharAt(pos - 1)) && IsHighSurrogate(document.CharAt(pos - 2)))
        return pos - 2;
    return pos - 1;
}

TCharPos NextWordPos(const TDocument& document, TCharPos pos)
{
    pos = std::max<TCharPos>(pos, 0);
    if (pos >= document.Length())
        return document.Length();
    const TCharPos end = document.LineEnd(document.LineOf(pos));
    // At a line's end the break is a stop of its own; the loops below never cross into the next
    // line.
    if (pos >= end)
        return NextCharPos(document, pos);
    const TCharClass start = ClassAt(document, pos);
    // Starting on a blank skips only the blanks. In "foo, bar", 0 leads to 3, since the comma is
    // another class, and 3 leads to 5, past the comma and the space.
    if (start != TCharClass::Blank) {
        while (pos < end && ClassAt(document, pos) == start)
            ++pos;
    }
    while (pos < end && ClassAt(document, pos) == TCharClass::Blank)
        ++pos;
    return pos;
}

TCharPos PrevWordPos(const TDocument& document, TCharPos pos)
{
    pos = std::min(pos, document.Length());
    if (pos <= 0)
        return 0;
    const TLineNo line = document.LineOf(pos);
    const TCharPos start = document.LineStart(line);
    if (pos == start || pos > document.LineEnd(line))
        return PrevCharPos(document, pos);
    // Blanks before pos go first, then one run of a single class: in "foo, bar", 8 leads to 5, 5
    // to 3 and 3 to 0. A line that begins with blanks stops at its start.
    while (pos > start && ClassAt(document, pos - 1) == TCharClass::Blank)
        --pos;
    if (pos > start) {
        const TCharClass word = ClassAt(document, pos - 1);
        while (pos > start && ClassAt(document, pos - 1) == word)
            --pos;
    }
    return pos;
}

std::pair<TCharPos, TCharPos> WordAt(const TDocument& document, TCharPos pos)
{
    pos = std::clamp<TCharPos>(pos, 0, document.Length());
    const TLineNo line = document.LineOf(pos);
    const TCharPos start = document.LineStart(line);
    const TCharPos end = document.LineEnd(line);
    if (start == end)
        return {start, start};
    // At the line's end, or inside its break, the last character is taken; the line is not empty
    // here, so end - 1 is at least start.
    const TCharPos at = std::clamp(pos, start, end - 1);
    const TCharClass word = ClassAt(document, at);
    TCharPos first = at;
    while (first > start && ClassAt(document, first - 1) == word)
        --first;
    TCharPos last = at + 1;
    while (last < end && ClassAt(document, last) == word)
        ++last;
    // Only a word takes the blanks after it: in "foo  bar", position 1 gives {0, 5}, while
    // position 3 gives just the blanks, {3, 5}.
    if (word == TCharClass::Word) {
        while (last < end && ClassAt(document, last) == TCharClass::Blank)
            ++last;
    }
    return {first, last};
}
