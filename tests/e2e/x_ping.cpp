// x_ping WINDOW [TIMEOUT_MS]: asks an X client whether its event loop is running, as a window
// manager does (_NET_WM_PING). Exits 0 when the client answers within the time (default
// 10 s), 1 when it does not, 2 on bad arguments or no display. Used by the input monkey to
// tell a hang from a program that is merely idle.
// x_ping --close WINDOW: asks the window to close, as a window manager's close button does
// (WM_DELETE_WINDOW), for a window whose own Exit button may have moved.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool close = argc > 1 && std::strcmp(argv[1], "--close") == 0;
    if (argc < (close ? 3 : 2))
        return 2;
    const Window window = std::strtoul(argv[close ? 2 : 1], nullptr, 0);
    const long timeoutMs = !close && argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 2;
    if (window == 0) {
        XCloseDisplay(display);
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, close ? "WM_DELETE_WINDOW" : "_NET_WM_PING", False);
    // The answer goes to the root window, with the structure-notify mask or the
    // substructure ones (toolkits differ).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const auto stamp = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()
                                                  & 0x7FFFFFFF);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = long(stamp);
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    if (close) {
        XCloseDisplay(display);
        return 0;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ConnectionNumber(display);
    int status = 1;
    while (status != 0) {
        while (status != 0 && XPending(display) > 0) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && Atom(answer.xclient.data.l[0]) == ping
                && static_cast<unsigned long>(answer.xclient.data.l[1]) == stamp)
                status = 0;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline
                                                                                - std::chrono::steady_clock::now())
                              .count();
        if (status == 0 || left <= 0)
            break;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval wait{long(left / 1000000), long(left % 1000000)};
        select(fd + 1, &read, nullptr, nullptr, &wait);
    }
    XCloseDisplay(display);
    return status;
}
