// Joining the arguments into one path, and the information a lone option asks for.
#include "command_line.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

QByteArray JoinArguments(const std::vector<QByteArray>& arguments)
{
    QByteArray path;
    for (const QByteArray& argument : arguments) {
        path += argument;
        path += ' ';
    }
    return path;
}

namespace {

// A name that cannot be looked at for another reason than its absence (no permission to
// search a folder on the way) may exist: it is opened as it is.
bool EntryMayExist(const QByteArray& name)
{
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

QByteArray CommandLineFileName(const QByteArray& joined)
{
    const QByteArray exact = joined.endsWith(' ') ? joined.chopped(1) : joined;
    if (exact.isEmpty() || exact.contains('\0') || EntryMayExist(exact))
        return exact;
    qsizetype length = exact.size();
    while (length > 0 && exact.at(length - 1) == ' ')
        --length;
    return length > 0 ? exact.left(length) : exact;
}

TInfoRequest InfoRequest(const std::vector<QByteArray>& arguments)
{
    if (arguments.size() != 1)
        return TInfoRequest::None;
    const QByteArray& argument = arguments.front();
    TInfoRequest request = TInfoRequest::None;
    if (argument == "--help" || argument == "-h")
        request = TInfoRequest::Help;
    else if (argument == "--version")
        request = TInfoRequest::Version;
    if (request == TInfoRequest::None)
        return request;
    // Any directory entry of that name counts, a dangling link too: the user may mean it.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(argument.toStdString(), error);
    return std::filesystem::exists(status) ? TInfoRequest::None : request;
}
