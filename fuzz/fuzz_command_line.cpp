// Fuzz target: the arguments the program is started with, as the system hands them over
// (strings without NUL, any bytes else), are joined into the one path it opens with every
// byte kept in order, and only a lone "--help", "-h" or "--version" asks for information.
#include "command_line.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is the argument strings after the program's name, each ended by a NUL as in
    // argv; a last one without its NUL counts too.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<QByteArray> arguments;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.push_back(QByteArray(input.data() + start, qsizetype(end - start)));
        start = end + 1;
    }

    // Each argument, then one blank, in order and nothing else.
    const QByteArray path = JoinArguments(arguments);
    qsizetype at = 0;
    for (const QByteArray& argument : arguments) {
        if (path.mid(at, argument.size()) != argument || path.mid(at + argument.size(), 1) != " ")
            std::abort();
        at += argument.size() + 1;
    }
    if (at != path.size())
        std::abort();

    // Information is asked for by one exact argument alone; a file of that name may still
    // turn it into a path, but nothing else ever asks.
    const TInfoRequest request = InfoRequest(arguments);
    const bool alone = arguments.size() == 1;
    if (request == TInfoRequest::Help && !(alone && (arguments.front() == "--help" || arguments.front() == "-h")))
        std::abort();
    if (request == TInfoRequest::Version && !(alone && arguments.front() == "--version"))
        std::abort();
    return 0;
}
