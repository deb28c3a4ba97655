// Cutting a command-line string into arguments, and joining arguments into one path.
#include "command_line.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

bool IsBlank(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    for (;;) {
        // Blanks, control characters and pairs of quotes before an argument are skipped.
        for (;;) {
            if (i < n && IsBlank(commandLine[i]))
                ++i;
            else if (i + 1 < n && commandLine[i] == '"' && commandLine[i + 1] == '"')
                i += 2;
            else
                break;
        }
        // A NUL ends the string as the system hands it over.
        if (i >= n || commandLine[i] == '\0')
            break;
        std::string argument;
        bool quoted = false;
        while (i < n) {
            const char c = commandLine[i];
            if (c == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && static_cast<unsigned char>(c) <= 32)
                break;
            argument.push_back(c);
            ++i;
        }
        // A lone quote at the very end adds no argument.
        if (argument.empty() && i >= n && commandLine.back() == '"')
            break;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int ParamCount(std::string_view commandLine)
{
    const auto arguments = SplitCommandLine(commandLine);
    return arguments.empty() ? 0 : int(arguments.size()) - 1;
}

std::string ParamStr(std::string_view commandLine, int index)
{
    const auto arguments = SplitCommandLine(commandLine);
    if (index < 0 || std::size_t(index) >= arguments.size())
        return {};
    return arguments[std::size_t(index)];
}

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
    if (argument == "--help")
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
