// The window system's own answers: the X server's input focus on X11.
#include "platform/window_system.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

#if defined(ONDRIVEL_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The window's parent; none when the window is a child of the root or the server cannot say.
xcb_window_t ParentBelowRoot(xcb_connection_t* connection, xcb_window_t window)
{
    // Each call is a round trip to the server. With no error slot passed, a failed request, such
    // as one for a window already destroyed, shows only as a null reply. A reply belongs to the
    // caller and is released with free.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr)
        return XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent == tree->root ? xcb_window_t(XCB_WINDOW_NONE) : tree->parent;
    std::free(tree);
    return parent;
}

// The X window with the input focus is the window itself or a native child of it: walk up
// from the focus and look for ours.
bool XFocusIsIn(xcb_connection_t* connection, xcb_window_t ours)
{
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection),
                                                                   nullptr);
    if (focus == nullptr)
        return false;
    xcb_window_t window = focus->focus;
    std::free(focus);
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    // The focus may also be None, which is XCB_WINDOW_NONE and ends the loop before its first
    // pass. The limit of 64 bounds the round trips one question can cost.
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE; ++depth) {
        if (window == ours)
            return true;
        window = ParentBelowRoot(connection, window);
    }
    return false;
}

// The window's child of the root: the window itself when nobody reparented it.
xcb_window_t TopAncestor(xcb_connection_t* connection, xcb_window_t window)
{
    // A failed query also reads as no parent, so the walk then ends at the window reached so far.
    // More than 64 levels give none, which WindowManagerFrame takes as not framed.
    for (int depth = 0; depth < 64; ++depth) {
        const xcb_window_t parent = ParentBelowRoot(connection, window);
        if (parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<QPoint> RootPosition(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

// The X server's connection when the program runs on X11 (the offscreen platform may offer
// the interface without one).
xcb_connection_t* XConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace
#endif

bool IsActiveInWindowSystem(const QWidget* widget)
{
    const QWidget* top = widget->window();
#if defined(ONDRIVEL_HAVE_XCB) && QT_CONFIG(xcb)
    // internalWinId only reads the id and is 0 while there is no native window; winId would create
    // one just by being asked.
    if (xcb_connection_t* connection = XConnection(); connection != nullptr && top->internalWinId() != 0)
        return XFocusIsIn(connection, xcb_window_t(top->internalWinId()));
#endif
    // Without the null check, no focus window and a widget without a window handle would compare
    // equal and count as active.
    return QGuiApplication::focusWindow() != nullptr && QGuiApplication::focusWindow() == top->windowHandle();
}

std::optional<TWindowFrame> WindowManagerFrame(const QWidget* widget)
{
#if defined(ONDRIVEL_HAVE_XCB) && QT_CONFIG(xcb)
    const QWidget* top = widget->window();
    xcb_connection_t* connection = XConnection();
    if (connection == nullptr || top->internalWinId() == 0 || !top->isVisible())
        return std::nullopt;
    const auto window = xcb_window_t(top->internalWinId());
    const xcb_window_t frame = TopAncestor(connection, window);
    // A top ancestor that is the window itself means nobody has reparented it, so there is no
    // frame to measure.
    if (frame == XCB_WINDOW_NONE || frame == window)
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame),
                                                                nullptr);
    if (geometry == nullptr)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    // X gives the size without the border, which lies on both sides: 800 wide with a border of 2
    // is 804 outside.
    const QSize size(geometry->width + 2 * geometry->border_width, geometry->height + 2 * geometry->border_width);
    std::free(geometry);
    const std::optional<QPoint> frameAt = RootPosition(connection, frame, root);
    const std::optional<QPoint> clientAt = RootPosition(connection, window, root);
    if (!frameAt || !clientAt)
        return std::nullopt;
    return TWindowFrame{QRect(*frameAt, size), *clientAt};
#else
    (void)widget;
    return std::nullopt;
#endif
}

void CentreFrameOnScreen(QWidget* widget)
{
    constexpr int kInterval = 20;  // ms between looks at the frame
    constexpr int kLooks = 100;
    QWidget* top = widget->window();
    // One centring at a time per window: a new showing starts afresh.
    const QString name = QStringLiteral("ondrivel-frame-centring");
    // Deleting the old timer also drops its connection, so two centrings never pull at the window
    // together.
    delete top->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly);
    // As a child of the window the timer dies with it, so the pointers the handler holds are not
    // used afterwards.
    auto* timer = new QTimer(top);
    timer->setObjectName(name);
    timer->setInterval(kInterval);
    auto looks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, top, [top, timer, looks] {
        // Ticks 1 to 100 look at the frame and the next one gives up, about two seconds after the
        // start.
        if (++*looks > kLooks) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        const std::optional<TWindowFrame> frame = WindowManagerFrame(top);
        const QScreen* screen = top->screen() != nullptr ? top->screen() : QGuiApplication::primaryScreen();
        // Not framed yet: the timer keeps running and the next tick looks again.
        if (!frame || screen == nullptr || top->windowHandle() == nullptr)
            return;
        const QRect area = screen->geometry();
        // A frame 1010 wide on a screen 1920 wide starts 455 from the screen's left edge; one
        // wider than the screen starts at the edge itself.
        const QPoint target(area.x() + std::max(0, (area.width() - frame->frame.width()) / 2),
                            area.y() + std::max(0, (area.height() - frame->frame.height()) / 2));
        if (frame->frame.topLeft() == target) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        // setPosition places the client area, not the frame, so the frame's inset is added: with
        // the frame at 100,100 and the client at 104,128, the client goes to the target plus 4,28.
        // The timer runs on, and a later tick checks where the frame really landed.
        top->windowHandle()->setPosition(target + (frame->client - frame->frame.topLeft()));
    });
    timer->start();
}
