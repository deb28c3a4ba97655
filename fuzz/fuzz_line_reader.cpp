// Fuzz target: bytes written to a file and read back through TLineReader must give exactly
// the lines the reading rules give; also for files repeated past the reader's block edge. A
// load into a document's room stores what a load through the reader's own block stores, with
// lines across the blocks everywhere.
#include "decoding.h"
#include "document.h"
#include "line_facts.h"
#include "line_reader.h"
#include "staff_line.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The rules byte by byte: LF or CR LF ends a line, a lone CR is dropped, byte 26 opening a
// line ends the input, a final break adds no line; the BOM of a UTF-8 first line goes.
std::vector<std::string> ReferenceLines(std::string_view bytes, bool fileStart = true)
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
        if (fileStart && lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0
            && IsValidUtf8(std::string_view(line).substr(3)))
            line.erase(0, 3);
        lines.push_back(line);
        atEnd = i == bytes.size() || bytes[i] == 26;
    }
    return lines;
}

// The file the reader reads: a memfd, so nothing is left on disk, also when -fork or a
// crash ends the process. The reader opens it by its /proc path, as it would any file.
int ScratchFile()
{
    static const int fd = [] {
        const int created = ::memfd_create("fuzz_line_reader", MFD_CLOEXEC);
        if (created < 0)
            std::abort();
        return created;
    }();
    return fd;
}

void WriteAll(int fd, std::string_view bytes)
{
    if (::ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (wrote <= 0)
            std::abort();
        done += std::size_t(wrote);
    }
}

constexpr std::size_t kBlock = std::size_t(1) << 20;  // the reader's block

// An input's file and the lines it must read as. The first byte chooses the mode: with the
// low bit clear, the rest as it is; with it set, a first line of filler ends just before the
// reader's 1 MiB block edge (which the length limit of a run never reaches), the next byte's
// value before it, and the rest follows three times, so the edge falls at every place of a
// line in turn. The filler line is known; only what follows it goes through the reference,
// which keeps a run fast.
struct TCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TCase CaseOf(std::string_view input)
{
    const bool repeat = !input.empty() && (static_cast<unsigned char>(input[0]) & 1) != 0;
    std::string_view rest = input.empty() ? input : input.substr(1);
    if (!repeat || rest.empty())
        return {std::string(rest), ReferenceLines(rest)};
    const std::size_t before = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(1);
    std::string tail;
    for (int i = 0; i < 3; ++i)
        tail.append(rest);
    TCase result;
    result.bytes.assign(kBlock - 1 - before, 'f');
    result.lines.push_back(result.bytes);
    result.bytes.push_back('\n');
    result.bytes.append(tail);
    // After the filler's break the rest reads as a file of its own, but for the byte-order
    // mark, which only the file's first line may drop, and Ctrl+Z right after the break,
    // which ends the input with no further line.
    if (!tail.empty() && tail[0] != 26) {
        const std::vector<std::string> more = ReferenceLines(tail, false);
        result.lines.insert(result.lines.end(), more.begin(), more.end());
    }
    return result;
}

// A room of a document that holds no more than Most bytes, so that blocks end often.
struct TClippedRoom {
    TDocument* Document = nullptr;
    std::size_t Most = 0;
    static std::span<char> Spare(void* owner)
    {
        const auto* room = static_cast<TClippedRoom*>(owner);
        const std::span<char> spare = room->Document->SpareRoom();
        return spare.first(std::min(spare.size(), room->Most));
    }
};

// Loads the file as the view does (every line in no more bytes than it came in), into the
// reader's own block or, with most, into the document's room, most bytes at a time, with
// reads of no more than block bytes (0: the reader's own choice); the loads into the room
// take the LFs the reader found, the other finds them itself. Returns the bytes read into
// the reader's own block.
std::uint64_t LoadInto(TDocument& document, int fd, std::size_t most, std::size_t block = 0)
{
    TLineReader reader("/proc/self/fd/" + QByteArray::number(fd));
    reader.SetStopAtNul(true);
    // With small reads the room holds the file and a little more, so that it never runs short.
    if (block > 0)
        reader.SetBlockSize(block);
    document.Reserve(reader.SizeHint() + reader.SizeHint() / 16 + 2 + (block > 0 ? 2 * TLineReader::kLeastRoom : 0));
    TClippedRoom room{&document, most};
    if (most > 0)
        reader.SetRoom({&TClippedRoom::Spare, &room});
    TTextAttributes staff, other;
    staff.Color = 1;
    for (;;) {
        const TPlainLines lines = reader.ReadPlainLines(std::size_t(1) << 40, true, true);
        if (lines.Lines > 0) {
            const std::span<const std::uint32_t> ends = most > 0 ? lines.Ends : std::span<const std::uint32_t>();
            if (lines.Utf8)
                document.AppendUtf8Lines(lines.Bytes, lines.Chars, lines.Staff ? staff : other, ends);
            else
                document.AppendBytesLines(lines.Bytes, lines.Chars, lines.Staff ? staff : other, ends);
        } else {
            const TLine line = reader.ReadLine();
            const TTextAttributes& attributes = IsStaffLine(line.Facts) ? staff : other;
            if (line.Open) {
                document.AppendBytes(line.Bytes, attributes, false);
            } else if (line.Facts.Nul) {
                document.AppendBytes(line.Bytes.substr(0, line.Bytes.find('\0')), attributes, false);
                break;
            } else if (line.Facts.High && IsValidUtf8(line.Bytes)) {
                document.AppendUtf8(line.Bytes, true, attributes);
            } else {
                document.AppendBytesLine(line.Bytes, attributes, false);
            }
        }
        if (reader.AtEnd())
            break;
    }
    return reader.OwnBlockBytes();
}

}  // namespace

// The reader's two scans, where this CPU has one beyond the baseline, find the same LF and the
// same facts: from each of the first bytes and from every line's start. Each scan looks at most
// kScanned bytes, many blocks of either scan, so that an input put across the reader's 1 MiB
// block edge, one long line, is not scanned whole from each of its first bytes.
static void CompareScans(std::string_view bytes)
{
    constexpr std::size_t kScanned = 1024;
    for (std::size_t from = 0; from < bytes.size(); ++from) {
        if (from >= 70 && bytes[from - 1] != '\n')
            continue;
        const std::size_t n = std::min(bytes.size() - from, kScanned);
        TLineFacts fast, baseline;
        UseBaselineScan(false);
        const std::size_t fastLf = ScanToLf(bytes.data() + from, n, fast);
        if (!UseBaselineScan(true))
            break;
        const std::size_t baselineLf = ScanToLf(bytes.data() + from, n, baseline);
        if (fastLf != baselineLf || fast.Cr != baseline.Cr || fast.Nul != baseline.Nul || fast.Tab != baseline.Tab
            || fast.Bar != baseline.Bar || fast.High != baseline.High)
            std::abort();
    }
    UseBaselineScan(false);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TCase test = CaseOf(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& bytes = test.bytes;
    const int fd = ScratchFile();
    WriteAll(fd, bytes);

    TLineReader reader("/proc/self/fd/" + QByteArray::number(fd));
    if (!reader.IsOpen())
        std::abort();
    std::vector<std::string> lines;
    std::string line;
    do {
        reader.ReadLine(line);
        lines.push_back(line);
        if (lines.size() > bytes.size() + 1)
            std::abort();  // more lines than bytes: the reader does not advance
    } while (!reader.AtEnd());

    if (lines != test.lines)
        std::abort();
    CompareScans(bytes);

    // As a load reads it: runs of plain lines, UTF-8 among them, and every other line alone.
    // A run's lines are those of the file, each valid UTF-8, its characters counted right.
    TLineReader load("/proc/self/fd/" + QByteArray::number(fd));
    load.SetStopAtNul(true);
    std::vector<std::string> loaded;
    std::string open;  // the parts of a long line so far
    do {
        const TPlainLines run = load.ReadPlainLines(std::size_t(1) << 40, loaded.size() % 2 == 0, true);
        std::size_t chars = 0, count = 0;
        if (run.Ends.size() > run.Lines)
            std::abort();
        for (std::string_view rest = run.Bytes; !rest.empty(); ++count) {
            std::string_view one = rest.substr(0, rest.find('\n'));
            rest.remove_prefix(std::min(rest.size(), one.size() + 1));
            // The LFs the run gives are its lines' own, each with the CR before it told.
            const std::size_t lf = std::size_t(one.data() - run.Bytes.data()) + one.size();
            const bool crLf = !one.empty() && one.back() == '\r';
            if (count < run.Ends.size() && run.Ends[count] != lf * 2 + (crLf ? 1 : 0))
                std::abort();
            if (crLf)
                one.remove_suffix(1);
            if (one.find('\r') != std::string_view::npos || one.find('\0') != std::string_view::npos
                || !IsValidUtf8(one))
                std::abort();
            chars += Utf16Length(one) + 2;
            loaded.emplace_back(one);
        }
        if (chars != run.Chars)
            std::abort();
        if (run.Lines == 0) {
            const TLine one = load.ReadLine();
            open += one.Bytes;
            if (!one.Open)
                loaded.push_back(std::exchange(open, {}));
        }
        if (loaded.size() > bytes.size() + 1)
            std::abort();
    } while (!load.AtEnd());
    // A NUL ends the input where it stands: the lines before it are the same.
    const bool nul = bytes.find('\0') != std::string::npos;
    if (!nul && loaded != test.lines)
        std::abort();

    // Into a room of a few hundred bytes, and into room for the whole file read a few hundred
    // bytes at a time (past the 1 MiB edge, in whole blocks: each read of this file goes to
    // the reader thread, and a thousand for the filler would make a run slow): then lines
    // span blocks everywhere, and every block, also those after a line that spans blocks,
    // goes into the room (no line comes in parts here).
    TDocument own, lent, whole;
    LoadInto(own, fd, 0);
    LoadInto(lent, fd, TLineReader::kLeastRoom + size % 509);
    const std::size_t block = bytes.size() < kBlock / 2 ? TLineReader::kLeastRoom + size % 509 : 0;
    if (LoadInto(whole, fd, std::size_t(-1), block) != 0)
        std::abort();
    for (const TDocument* document : {&lent, &whole})
        if (document->StoredBytes() != own.StoredBytes() || document->Length() != own.Length()
            || document->LineCount() != own.LineCount() || !document->CheckInvariants().empty())
            std::abort();
    return 0;
}
