// Joining the arguments into one path, and the information a lone option asks for.
#include "command_line.h"

#include <filesystem>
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
