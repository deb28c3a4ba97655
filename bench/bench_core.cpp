// Benchmarks of the core: reading a file into lines and loading it into a document.
#include "decoding.h"
#include "document.h"
#include "line_reader.h"
#include "staff_line.h"
#include "tab_generator.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

const std::string& FileOf(benchmark::State& state)
{
    static std::string paths[2];
    std::string& path = paths[state.range(0) >= 100 ? 1 : 0];
    if (path.empty())
        path = TablatureFile(std::size_t(state.range(0)) * kMegabyte, true);
    return path;
}

// The floor: the least any loader must do is read every byte and find every line break.
void BM_SplitLimit(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    std::vector<char> buffer(kMegabyte);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t breaks = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            const char* p = buffer.data();
            const char* end = p + got;
            while (const void* lf = std::memchr(p, '\n', std::size_t(end - p))) {
                ++breaks;
                p = static_cast<const char*>(lf) + 1;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(breaks);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMegabyte));
}

// The floor of holding the text: the file read whole into a buffer of its size, freshly
// allocated (so its pages are faulted in as a load's are), and every line break found.
void BM_HoldLimit(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    const std::size_t size = std::size_t(state.range(0)) * kMegabyte;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char* held = static_cast<char*>(std::malloc(size));
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, held + got, std::min<std::size_t>(size - got, kMegabyte));
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ::close(fd);
        std::size_t breaks = 0;
        for (const char* p = held; const void* lf = std::memchr(p, '\n', std::size_t(held + got - p));) {
            ++breaks;
            p = static_cast<const char*>(lf) + 1;
        }
        benchmark::DoNotOptimize(breaks);
        std::free(held);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMegabyte));
}

// What a load in Tablature Mode does with every line: read, test for a staff line, validate,
// append with CR LF in the line's colour.
void BM_LoadDocument(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    TTextAttributes silver;
    silver.Color = clSilver;
    silver.Name = QStringLiteral("Courier New");
    silver.Charset = GREEK_CHARSET;
    TTextAttributes teal = silver;
    teal.Color = clTabLine;
    std::u16string decoded;
    for (auto _ : state) {
        TDocument document;
        TLineReader reader(QByteArray::fromStdString(path));
        document.Reserve(reader.SizeHint() + reader.SizeHint() / 16);
        for (;;) {
            // As the view appends: bytes as they are, UTF-8 beyond ASCII decoded.
            // The tests come from the reader's one pass over the line, as the view's do.
            const auto [line, facts, open] = reader.ReadLine();
            const TTextAttributes& attributes = IsStaffLine(facts) ? teal : silver;
            if (open) {
                document.AppendBytes(line, attributes, facts.Lf);
            } else if (!facts.High || !IsValidUtf8(line)) {
                document.AppendBytesLine(line, attributes, facts.Lf);
            } else {
                DecodeUtf8(line, decoded);
                document.AppendLine(decoded, attributes);
            }
            if (reader.AtEnd())
                break;
        }
        benchmark::DoNotOptimize(document.LineCount());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMegabyte));
}

}  // namespace

BENCHMARK(BM_SplitLimit)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoldLimit)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocument)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
