// The staff-line rule: a line of tablature is one that holds a "|".
#pragma once

#include <cstring>
#include <string_view>

// True when the line holds byte 124 ("|") at least once. The broken bar (166) is not one.
inline bool IsStaffLine(std::string_view line)
{
    return !line.empty() && std::memchr(line.data(), '|', line.size()) != nullptr;
}
