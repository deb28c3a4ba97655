// Whether an X server or a Wayland compositor answers, before Qt is started.
#include "platform/display.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(ONDRIVEL_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

#if defined(ONDRIVEL_HAVE_XCB)
// The X server's connection, open; none when DISPLAY names no server that answers.
xcb_connection_t* ConnectXServer()
{
    if (Environment("DISPLAY").empty())
        return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0)
        return connection;
    xcb_disconnect(connection);
    return nullptr;
}
#endif

// As libwayland finds the compositor: the socket handed over in WAYLAND_SOCKET, else the one
// WAYLAND_DISPLAY names, an absolute path or a name in XDG_RUNTIME_DIR.
bool WaylandCompositorReachable()
{
    if (const std::string_view handed = Environment("WAYLAND_SOCKET"); !handed.empty()) {
        char* end = nullptr;
        const std::string text(handed);
        const long fd = std::strtol(text.c_str(), &end, 10);
        return *end == '\0' && fd >= 0 && fd <= 1 << 20 && fcntl(int(fd), F_GETFD) != -1;
    }
    std::string_view name = Environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path;
    if (name.front() == '/') {
        path = name;
    } else {
        const std::string_view runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = std::string(runtime) + "/" + std::string(name);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return false;
    // A socket file left behind by a compositor that has ended refuses the connection.
    const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}

}  // namespace

TDisplayCheck::TDisplayCheck()
{
    bool x = true;
    bool wayland = true;
    if (const std::string_view platforms = Environment("QT_QPA_PLATFORM"); !platforms.empty()) {
        // "name[:options]" entries separated by ';', tried in turn.
        x = wayland = false;
        std::size_t start = 0;
        while (start <= platforms.size()) {
            const std::size_t end = std::min(platforms.find(';', start), platforms.size());
            const std::string_view entry = platforms.substr(start, end - start);
            const std::string_view name = entry.substr(0, entry.find(':'));
            if (name == "xcb")
                x = true;
            else if (name.substr(0, 7) == "wayland")
                wayland = true;
            else if (!name.empty()) {
                m_reachable = true;
                return;
            }
            start = end + 1;
        }
    }
    if (wayland && WaylandCompositorReachable()) {
        m_reachable = true;
        return;
    }
    if (x) {
#if defined(ONDRIVEL_HAVE_XCB)
        m_x = ConnectXServer();
        m_reachable = m_x != nullptr;
#else
        m_reachable = !Environment("DISPLAY").empty();  // nothing to ask the server with
#endif
    }
}

TDisplayCheck::~TDisplayCheck()
{
    Release();
}

void TDisplayCheck::Release()
{
#if defined(ONDRIVEL_HAVE_XCB)
    if (m_x != nullptr)
        xcb_disconnect(m_x);
#endif
    m_x = nullptr;
}
