// Colour values to Qt colours; the system colours come from the desktop's palette.
#include "controls/colour_map.h"

#include <QGuiApplication>

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    if (!IsSystemColor(color))
        return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
    const QPalette& pal = qGuiApp != nullptr && palette == QPalette() ? QGuiApplication::palette() : palette;
    switch (color) {
    case clWindowText:
        return pal.color(QPalette::WindowText);
    case clBtnFace:
        return pal.color(QPalette::Button);
    default:  // clMenu and the rest
        return pal.color(QPalette::Window);
    }
}
