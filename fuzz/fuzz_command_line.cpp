// Fuzz target: splitting a command line never crashes and takes every character of every
// argument, in order, from the command line itself.
#include "command_line.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = SplitCommandLine(line);

    // All arguments together are a subsequence of the input, and no quote survives.
    std::size_t at = 0;
    for (const std::string& argument : arguments) {
        for (char c : argument) {
            if (c == '"')
                std::abort();
            while (at < line.size() && line[at] != c)
                ++at;
            if (at == line.size())
                std::abort();
            ++at;
        }
    }
    // Without quotes, an argument is a run of characters above 32 and never empty.
    if (line.find('"') == std::string_view::npos) {
        for (const std::string& argument : arguments) {
            if (argument.empty())
                std::abort();
            for (char c : argument) {
                if (static_cast<unsigned char>(c) <= 32)
                    std::abort();
            }
        }
    }

    const int count = ParamCount(line);
    if (count != (arguments.empty() ? 0 : int(arguments.size()) - 1))
        std::abort();
    // Each ParamStr splits the whole line again, so only a few indices are compared.
    for (int i : {0, 1, 2, count}) {
        if (i <= count && !arguments.empty() && ParamStr(line, i) != arguments[std::size_t(i)])
            std::abort();
    }
    std::vector<QByteArray> joined;
    std::size_t expected = 0;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        joined.push_back(QByteArray::fromStdString(arguments[i]));
        expected += arguments[i].size() + 1;
    }
    const QByteArray path = JoinArguments(joined);
    if (std::size_t(path.size()) != expected || (expected > 0 && !path.endsWith(' ')))
        std::abort();
    return 0;
}
