// The view's search over a document: exact or case-folded, anywhere or as a whole word.
#pragma once

#include "document.h"

#include <string_view>

struct TFindOptions {
    bool MatchCase = false;  // else letters are compared case-folded
    bool WholeWord = false;  // an occurrence must not touch a letter, digit or "_" either side
};

// The first occurrence of needle lying wholly in [start, start + length) of the document's
// decoded characters (start clamped to the text; a negative length reaches to the end), or
// -1; -1 too for an empty needle. A whole word is judged by the text on either side of the
// occurrence, even where that lies outside the range. Exact searches are linear in the range
// and the needle (TDocument::Find); case-folded ones compare at every position, linear in
// the range times the needle.
TCharPos FindText(const TDocument& document, std::u16string_view needle, TCharPos start, TCharPos length,
                  TFindOptions options);
