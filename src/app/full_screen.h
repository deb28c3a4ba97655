// Full screen and the bare view: the main window over the whole screen, the panes put away.
#pragma once

#include "controls/action.h"

class TForm1;

// Full screen shows the main window over the whole screen and back; the controls' anchoring
// places them for the new size. The bare view collapses the bottom panel (Panel1) to height
// 0, as a drag of Splitter1 down to the status bar does, and opens it again at the height
// it had (its designed height when it was never open in this run of the program); the
// splitter goes on working as it always does.
class TFullScreen {
public:
    explicit TFullScreen(TForm1& form);

    void ToggleFullScreen();
    void ToggleBareView();

    TAction FullScreen;
    TAction BareView;

private:
    TForm1& m_form;
    int m_openHeight;  // the bottom panel's height when last open
};
