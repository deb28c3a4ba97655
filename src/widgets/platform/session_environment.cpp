// The runtime folder and the session bus, settled before the toolkit starts.
#include "platform/session_environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// What the toolkit accepts as a runtime folder without touching it: a folder (not a link to
// one) of this user's with mode 0700. Anything else makes it try to create a folder.
bool IsUsableRuntimeFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && path.front() == '/' && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

std::string UserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->pw_name;
}

// The toolkit's own fallback: the temporary folder's "runtime-USER".
std::string ToolkitFallbackFolder()
{
    std::string temp = Environment("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    return temp + "/runtime-" + UserName();
}

void SettleRuntimeFolder()
{
    const std::string named = Environment("XDG_RUNTIME_DIR");
    if (IsUsableRuntimeFolder(named))
        return;
    for (const std::string& candidate : {"/run/user/" + std::to_string(::geteuid()), ToolkitFallbackFolder()}) {
        if (IsUsableRuntimeFolder(candidate)) {
            ::setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            return;
        }
    }
    // No folder will do. A name that leads nowhere would be created: it goes; a name of
    // something that exists stays for whoever else reads it, as creating it fails. The
    // toolkit's fallback below the temporary folder must not be created either: below
    // /dev/null nothing can be. The program makes no temporary files and starts no program.
    struct stat info {};
    if (!named.empty() && ::lstat(named.c_str(), &info) != 0)
        ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", "/dev/null", 1);
}

void SettleSessionBus()
{
    if (!Environment("DBUS_SESSION_BUS_ADDRESS").empty())
        return;
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.empty() && ::stat((runtime + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::geteuid())
        return;
    // An address libdbus knows no transport for: connecting fails at once, and nothing is
    // launched.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

void SettleSessionEnvironment()
{
    SettleRuntimeFolder();
    SettleSessionBus();
}
