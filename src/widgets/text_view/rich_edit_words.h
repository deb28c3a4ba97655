// Caret movement over a document by characters and words, as the text view's keys use it.
#pragma once

#include "document.h"

#include <utility>

// Character classes for word movement: a word is a run of letters, digits and "_", or a run
// of other visible characters; blanks (space, tab) separate them; a break ends a line.
enum class TCharClass : std::uint8_t { Blank, Word, Punctuation, Break };
TCharClass ClassOf(char16_t c);

// Each gives a position that is never between the CR and LF of a break nor inside a
// surrogate pair; positions outside [0, Length()] are clamped.
TCharPos NextCharPos(const TDocument& document, TCharPos pos);  // a break counts as one step
TCharPos PrevCharPos(const TDocument& document, TCharPos pos);
// To the start of the next word on the line, or past the break at a line's end.
TCharPos NextWordPos(const TDocument& document, TCharPos pos);
// To the start of this or the previous word on the line, or before the break at its start.
TCharPos PrevWordPos(const TDocument& document, TCharPos pos);
// The run of one class around pos on its line (a word with the blanks after it), for a
// double click; empty on an empty line.
std::pair<TCharPos, TCharPos> WordAt(const TDocument& document, TCharPos pos);
