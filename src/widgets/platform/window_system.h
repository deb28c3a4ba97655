// window_system: questions asked of the window system itself rather than of Qt's copy of
// its state, which follows it only as its events arrive.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// Whether the window system's active window (the one with the keyboard focus) is the
// top-level window of widget. On X11 the X server is asked; elsewhere Qt's focus window is
// the best answer there is.
bool IsActiveInWindowSystem(const QWidget* widget);

// Where the window manager's frame of widget's top-level window stands, and where the
// client area inside it, as the X server has them; nothing while the window is not framed
// (no window manager, not shown or not yet reparented) or where the window system cannot say.
struct TWindowFrame {
    QRect frame;
    QPoint client;
};
std::optional<TWindowFrame> WindowManagerFrame(const QWidget* widget);

// Centres widget's top-level window on its screen by the window manager's frame: left =
// (screen width - frame width) / 2, top likewise, neither above nor left of the screen. The
// window manager frames a window only after it is shown, so the frame is looked at every
// 20 ms for up to two seconds from the call (the window may be shown meanwhile), and the
// window is moved until its frame stands there. Where no window manager frames the window,
// nothing happens: the window's own size is its outer size then, and the caller centres it.
void CentreFrameOnScreen(QWidget* widget);
