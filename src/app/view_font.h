// The font of the program's text view, shared by the main window, its tests and benchmarks.
#pragma once

#include "controls/font.h"

// Courier New at 10 points (height -13), the Greek character set, silver.
inline TFont ViewFont()
{
    TFont font;
    font.SetName(QStringLiteral("Courier New"));
    font.SetCharset(GREEK_CHARSET);
    font.SetColor(clSilver);
    font.SetHeight(-13);
    return font;
}
