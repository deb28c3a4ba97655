// display: whether the window system the program is about to start on can be reached at all,
// asked before Qt starts (Qt's platform aborts the program when it finds no display).
#pragma once

struct xcb_connection_t;

// Whether a display of a platform that Qt may load can be reached: the X server that DISPLAY
// names, or the Wayland compositor of WAYLAND_SOCKET or WAYLAND_DISPLAY (by default
// "wayland-0" in XDG_RUNTIME_DIR), each found by connecting to it. QT_QPA_PLATFORM narrows
// the choice to the platforms it lists; when it lists one that needs neither display
// (offscreen, for one), the answer is yes.
//
// An X server found so keeps the connection made to ask it until Release (or the end of
// the object): an X server whose last client leaves resets, and refuses the connections
// made meanwhile, so the connection is let go only once Qt's own stands.
class TDisplayCheck {
public:
    TDisplayCheck();
    ~TDisplayCheck();
    TDisplayCheck(const TDisplayCheck&) = delete;
    TDisplayCheck& operator=(const TDisplayCheck&) = delete;

    bool Reachable() const { return m_reachable; }
    void Release();

private:
    bool m_reachable = false;
    xcb_connection_t* m_x = nullptr;
};
