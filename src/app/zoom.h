// Zoom: the view's text one size larger or smaller, or back to the size the program starts with.
#pragma once

#include "controls/action.h"

class TForm1;

// A step takes the next larger or smaller of the sizes the font chooser offers for the
// font-settings font's face, and applies it as Font Settings does after OK in the current
// mode (in Tablature Mode size and style only, so colours and marked notes stay; in Text
// Viewer Mode the whole font-settings font), except that the caret, the selection and the
// line at the top stay where they were. Normal size is the 10 points the program starts
// with. At either end of the sizes a step does nothing.
class TZoom {
public:
    explicit TZoom(TForm1& form);

    void Step(int direction);  // 1 larger, -1 smaller
    void NormalSize();
    // The wheel over the view with Ctrl held: a step for each notch (120 eighths of a
    // degree, gathered from finer wheels), larger when turned away from the user.
    void Wheel(int wheelDelta);

    TAction Larger;
    TAction Smaller;
    TAction Normal;

private:
    void Apply(int size);

    TForm1& m_form;
    int m_wheel = 0;  // eighths of a degree turned but not yet stepped
};
