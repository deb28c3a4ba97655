// The commands for playing from the screen: zoom, hands-free scrolling, full screen and the
// bare view, the next song and reload, wired to the main window's keys, mouse and menu.
#pragma once

#include "full_screen.h"
#include "hands_free.h"
#include "next_song.h"
#include "reload.h"
#include "zoom.h"

#include <vector>

#include "controls/form.h"
#include "platform/notify_event.h"

class TForm1;

// Made for the main window once it exists, and destroyed before it. The commands drive the
// window's controls and call its handlers; the window itself, its handlers and its keyboard
// order stay as they are. Every command is in the view's context menu with its key. Every
// load the program starts stops the hands-free scrolling and is remembered for Reload: the
// file list's OnClick and the window's OnDropFile run the window's handlers as before, after
// that.
class TMusicStand {
public:
    explicit TMusicStand(TForm1& form);
    // Gives the window back its own events, untouched by the commands.
    ~TMusicStand();
    TMusicStand(const TMusicStand&) = delete;
    TMusicStand& operator=(const TMusicStand&) = delete;

    // Every command, in the context menu's order: null between groups.
    std::vector<TAction*> Actions();

    TZoom Zoom;
    THandsFree HandsFree;
    TFullScreen Screen;
    TReload Reloading;
    TNextSong NextSong;

private:
    void WireView();
    void WireLoads();

    TForm1& m_form;
    TNotifyEvent m_listClick;  // the window's own handlers of the events the commands watch
    TDropFileEvent m_drop;
};
