// What a line of bytes holds, found in one pass: the tests a load makes of every line.
#pragma once

#include <string_view>

// Each field is true when the line holds that byte at least once. A field that is false
// holds for every part of the line too, so a consumer of a cut or shortened line may rely on
// the facts of the whole line for "none of these" and look again only where one was seen.
struct TLineFacts {
    bool Lf = false;
    bool Cr = false;
    bool Nul = false;
    bool Tab = false;
    bool Bar = false;   // "|", the staff-line mark
    bool High = false;  // a byte of 128 or more: the line is not ASCII
};

TLineFacts ScanLine(std::string_view line);
