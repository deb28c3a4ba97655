// Items of the text view's text as screen readers ask for them: characters, words, sentences
// and lines around an offset.
#pragma once

#include "document.h"

#include <QTextBoundaryFinder>

#include <cstdint>

// Which item a search asks for: the one that ends before the offset, the one the offset lies
// in, or the one that starts after it.
enum class TWhich : std::uint8_t { Before, At, After };

// A range [Start, End) of the text; Start -1 when there is none.
struct TTextSpan {
    TCharPos Start = -1;
    TCharPos End = -1;
};

// The item of that kind (grapheme, word or sentence, by Qt's rules as its own text interface
// applies them) before, at or after pos, which must lie in [0, Length()]. It is found in a
// window of the text around pos, widened while the item reaches a cut edge of the window up
// to a bound, past which one long item is reported in parts: the cost never grows with the
// document's size.
TTextSpan FindItem(const TDocument& document, TCharPos pos, QTextBoundaryFinder::BoundaryType type, TWhich which);

// The line (a paragraph is the same here) before, at or after the one pos lies in, through
// the line index; a line's item ends after its break, as Qt's own text interface has it.
TTextSpan FindLine(const TDocument& document, TCharPos pos, TWhich which);
