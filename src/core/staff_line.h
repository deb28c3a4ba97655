// The staff-line rule: a line of tablature is one that holds a "|".
#pragma once

#include "line_facts.h"

#include <string_view>

// True when the line holds byte 124 ("|") at least once; the broken bar (166) is not one.
// The reader finds it for every line in its one pass over the bytes (TLineFacts::Bar).
inline bool IsStaffLine(const TLineFacts& facts)
{
    return facts.Bar;
}

inline bool IsStaffLine(std::string_view line)
{
    return IsStaffLine(ScanLine(line));
}
