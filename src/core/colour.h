// Colours of the program: 32-bit values $00BBGGRR, and the system colours beside them.
#pragma once

#include <cstdint>

// A colour as the form descriptions write it: red in bits 0-7, green in 8-15, blue in
// 16-23. A value with the top byte $FF is a system colour (the low byte names which), so no
// RGB colour ever equals one.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clTabLine = 0x00A8A655;  // muted teal of staff lines
inline constexpr TColor clNote = 0x0075959F;     // khaki of the notes Find Notes marks

inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;

constexpr bool IsSystemColor(TColor color)
{
    return (color & 0xFF000000u) == clSystemColor;
}
constexpr TColor RGB(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}
constexpr int GetRValue(TColor color)
{
    return int(color & 0xFF);
}
constexpr int GetGValue(TColor color)
{
    return int(color >> 8 & 0xFF);
}
constexpr int GetBValue(TColor color)
{
    return int(color >> 16 & 0xFF);
}
