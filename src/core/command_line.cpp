// Cutting a command-line string into arguments, and joining arguments into one path.
#include "command_line.h"

#include <filesystem>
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
