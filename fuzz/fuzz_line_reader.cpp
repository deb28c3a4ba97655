// Fuzz target: bytes written to a file and read back through TLineReader must give exactly
// the lines the reading rules give.
#include "decoding.h"
#include "line_reader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The rules byte by byte: LF or CR LF ends a line, a lone CR is dropped, byte 26 opening a
// line ends the input, a final break adds no line; the BOM of a UTF-8 first line goes.
std::vector<std::string> ReferenceLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        if (i < bytes.size() && bytes[i] == 26) {
            i = bytes.size();
        } else {
            while (i < bytes.size() && bytes[i] != '\n') {
                if (bytes[i] != '\r')
                    line.push_back(bytes[i]);
                ++i;
            }
            if (i < bytes.size())
                ++i;
        }
        if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0 && IsValidUtf8(std::string_view(line).substr(3)))
            line.erase(0, 3);
        lines.push_back(line);
        atEnd = i == bytes.size() || bytes[i] == 26;
    }
    return lines;
}

const std::string& ScratchFile()
{
    static const std::string path = [] {
        std::string name = "/tmp/fuzz_line_reader-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(ScratchFile().c_str()); });
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = ScratchFile();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) != 0 || !written)
            std::abort();
    } else {
        std::abort();
    }

    TLineReader reader(QByteArray::fromStdString(path));
    if (!reader.IsOpen())
        std::abort();
    std::vector<std::string> lines;
    std::string line;
    do {
        reader.ReadLine(line);
        lines.push_back(line);
        if (lines.size() > size + 1)
            std::abort();  // more lines than bytes: the reader does not advance
    } while (!reader.AtEnd());

    if (lines != ReferenceLines(bytes))
        std::abort();
    return 0;
}
