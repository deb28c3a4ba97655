// Turning the program's colour values into Qt colours.
#pragma once

#include "colour.h"

#include <QColor>
#include <QPalette>

// An RGB value as it stands; a system colour as the application palette has it.
QColor ColorToQColor(TColor color, const QPalette& palette = QPalette());
