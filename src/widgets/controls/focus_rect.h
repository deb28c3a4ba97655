// The keyboard-focus mark of the controls: a dotted rectangle inside the control.
#pragma once

#include <QRect>

class QPainter;
class QWidget;

// Draws the one-pixel dotted focus rectangle along the inside of rect: its pixels alternate
// black and white, so the mark shows on every background (steel blue, button face, the
// white of a list, the highlight of a selected entry).
void DrawFocusRect(QPainter& painter, const QRect& rect);

// Gives a control the focus rectangle, drawn over its own painting while it has the keyboard
// focus and repainted as the focus comes and goes: on a button inside its bevel, on a radio
// button around its caption, on the drive box inside its text field, and on the tree and
// the list around the current entry (the first row's place while there is none). One call,
// from the control's constructor.
void InstallFocusRect(QWidget* control);
