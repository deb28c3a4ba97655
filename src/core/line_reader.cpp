// Reading a file as lines of bytes, in large blocks, from regular files only.
#include "line_reader.h"

#include "decoding.h"
#include "files/dir_listing.h"
#include "put_in_pages.h"
#include "staff_line.h"
#include "waited_read.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Opens a regular file for reading, at any depth. O_NONBLOCK keeps open() from waiting for the writer of
// a FIFO; fstat then turns away everything that is not a regular file. The flag stays for
// the whole read: some "regular" files block (/proc/kmsg waits for kernel messages), and
// with it their read fails with EAGAIN instead, which ends the input like any read error.
int OpenRegularFile(const QByteArray& path, std::int64_t& size)
{
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = std::int64_t(info.st_size);
    return fd;
}

}  // namespace

TLineReader::TLineReader(const QByteArray& path)
{
    if (path.isEmpty() || path.contains('\0'))
        return;
    m_fd = OpenRegularFile(path, m_sizeHint);
}

TLineReader::~TLineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TLineReader::Fill(bool mayLend)
{
    if (m_eof || m_fd < 0)
        return false;
    m_pos = 0;
    m_end = 0;
    std::span<char> into;
    if (mayLend && m_room.Spare != nullptr) {
        into = m_room.Spare(m_room.Owner);
        if (into.size() < kLeastRoom)
            into = {};
    }
    m_lent = !into.empty();
    if (!m_lent) {
        if (m_buffer.empty())
            m_buffer.resize(kBlockSize);
        into = m_buffer;
    }
    m_data = into.data();
    const std::size_t size = std::min(into.size(), m_blockSize);
    if (m_lent)
        PutInPages(m_data, std::min(size, Unread()));
    for (;;) {
        // On the reader thread: a read that stalls (a FUSE or network file) leaves the
        // window painted and closable meanwhile.
        const ssize_t got = WaitedRead(m_fd, m_data, size);
        if (got > 0) {
            m_end = std::size_t(got);
            m_read += std::uint64_t(got);
            if (!m_lent)
                m_ownBytes += m_end;
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, a read error, or EAGAIN from a file that would block: either way the
        // input ends here.
        m_eof = true;
        return false;
    }
}

// The bytes [from, m_end), the end of the block, begin a line that goes on: reads the next
// block so that it follows them in the room (see SetRoom). Right after them when the block
// lies in the room and the room goes on at least kLeastRoom bytes past it: the lines before
// them may still be waiting to be handed on. Else, when tailOnly (nothing before from is
// still to be handed on), they are moved to the room's front and the block read after them.
// The store's write position then never passes them: it is at most where the line starts.
// The line is moved to the front also when it lies FarBehind, so that the room the dropped
// CRs leave between the two is written over rather than left behind.
// False when the room is too short for either or no byte more comes (m_eof then); the bytes
// are where they were unless moved to the room's front.
bool TLineReader::ReadOn(std::size_t from, bool tailOnly)
{
    if (m_eof || m_fd < 0 || m_room.Spare == nullptr)
        return false;
    const std::span<char> spare = m_room.Spare(m_room.Owner);
    const auto address = [](const char* at) { return reinterpret_cast<std::uintptr_t>(at); };
    const std::uintptr_t begin = address(spare.data());
    const std::uintptr_t finish = begin + spare.size();
    const std::uintptr_t after = address(m_data) + m_end;
    const bool inRoom = m_lent && address(m_data) + from >= begin && after <= finish;
    char* into = nullptr;
    std::size_t size = 0;
    if (inRoom && finish - after >= kLeastRoom && !(tailOnly && address(m_data) + from - begin >= kFarBehind)) {
        into = m_data + m_end;
        size = finish - after;
    } else if (tailOnly && spare.size() >= kLeastRoom && spare.size() - kLeastRoom >= m_end - from) {
        const std::size_t tail = m_end - from;
        std::memmove(spare.data(), m_data + from, tail);
        m_data = spare.data();
        m_lent = true;
        m_pos = 0;
        m_end = tail;
        into = m_data + tail;
        size = spare.size() - tail;
    } else {
        return false;
    }
    size = std::min(size, m_blockSize);
    PutInPages(into, std::min(size, Unread()));
    for (;;) {
        const ssize_t got = WaitedRead(m_fd, into, size);
        if (got > 0) {
            m_end += std::size_t(got);
            m_read += std::uint64_t(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        m_eof = true;
        return false;
    }
}

// The lent block's bytes from from on lie kFarBehind bytes or more past the room's front:
// so many CRs were dropped since the block was read to the front.
bool TLineReader::FarBehind(std::size_t from) const
{
    if (!m_lent || m_room.Spare == nullptr)
        return false;
    const std::span<char> spare = m_room.Spare(m_room.Owner);
    const auto at = reinterpret_cast<std::uintptr_t>(m_data + from);
    const auto begin = reinterpret_cast<std::uintptr_t>(spare.data());
    return at >= begin + kFarBehind && at <= begin + spare.size();
}

void TLineReader::ReadLine(std::string& line)
{
    ReadPart(line, false);
}

// Reads what is left of the line into line, or with mayOpen only a first part of it while it
// is ASCII: once that part holds kOpenPart bytes and the line goes on, it is given as it is
// and the line stays open (the next call reads on in it). A part of ASCII without its CRs is
// the same characters however the line goes on, and the consumer holds no line twice.
void TLineReader::ReadPart(std::string& line, bool mayOpen)
{
    line.clear();
    const bool continuing = std::exchange(m_open, false);
    // Ctrl+Z opening a line ends the input; that line is not read.
    // A block that starts a line may be read into the room's front; the next part of an open
    // line may not: the consumer stores the part before it from a copy, at the room's front.
    if (m_pos == m_end && !Fill(!continuing))
        return;
    if (!continuing && m_data[m_pos] == kEndOfText) {
        m_eof = true;
        m_pos = m_end;
        return;
    }
    for (;;) {
        // A line that goes on past the block reads on after it in the room, where it can: its
        // copy is stored from where the line starts, at the latest.
        if (m_pos == m_end && !ReadOn(m_pos, false) && !Fill(false))
            break;
        const char* data = m_data + m_pos;
        const std::size_t available = m_end - m_pos;
        const void* lf = std::memchr(data, '\n', available);
        const std::size_t chunk = lf ? std::size_t(static_cast<const char*>(lf) - data) : available;
        const void* nul = m_stopAtNul ? std::memchr(data, '\0', chunk) : nullptr;
        if (nul != nullptr) {
            line.append(data, std::size_t(static_cast<const char*>(nul) - data) + 1);
            m_eof = true;
            m_pos = m_end;
            break;
        }
        line.append(data, chunk);
        m_pos += chunk + (lf ? 1 : 0);
        if (line.size() > m_lineLimit && CutAtLimit(line))
            break;
        if (lf)
            break;
        if (mayOpen) {
            mayOpen = IsAscii(std::string_view(data, chunk));
            if (mayOpen && line.size() >= kOpenPart) {
                m_open = true;
                break;
            }
        }
    }
    // Every CR goes: before the LF it is part of the break, anywhere else it is dropped.
    // The one before the LF is by far the most common, so it goes first and cheaply.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (std::memchr(line.data(), '\r', line.size()) != nullptr)
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (m_firstLine) {
        m_firstLine = false;
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0
            && IsValidUtf8(std::string_view(line).substr(3)))
            line.erase(0, 3);
    }
}

// Past the limit: the CRs go first (they are no part of the line), and when the line is
// still longer it is cut and the input ends.
bool TLineReader::CutAtLimit(std::string& line)
{
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line.size() <= m_lineLimit)
        return false;
    std::size_t keep = std::min(line.size(), m_lineLimit + 4);
    for (int back = 0;
         back < 3 && keep > m_lineLimit + 1 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80; ++back)
        --keep;
    line.resize(keep);
    line.shrink_to_fit();
    m_eof = true;
    m_pos = m_end;
    return true;
}

TLine TLineReader::ReadLine()
{
    // One line object, returned in place: the scan writes the facts where the caller reads them.
    TLine line;
    if (!m_firstLine && !m_open && m_pos < m_end && m_data[m_pos] != kEndOfText) {
        for (;;) {
            const char* data = m_data + m_pos;
            // One pass finds the break and what this test and the consumer of the line look for.
            const std::size_t chunk = ScanToLf(data, m_end - m_pos, line.Facts);
            if (chunk < m_end - m_pos) {
                // The CR of a CR LF break is no part of the line, nor counted in its facts.
                const std::size_t length = chunk > 0 && data[chunk - 1] == '\r' ? chunk - 1 : chunk;
                const bool plain = !line.Facts.Cr && length <= m_lineLimit && !(m_stopAtNul && line.Facts.Nul);
                if (plain) {
                    m_pos += chunk + 1;
                    line.Bytes = std::string_view(data, length);
                    return line;
                }
                break;
            }
            // The line goes on in the next block, read after it into the room; a long one
            // comes in parts instead.
            if (chunk >= kOpenPart || !ReadOn(m_pos, true))
                break;
        }
    }
    ReadPart(m_line, true);
    line.Bytes = m_line;
    line.Facts = ScanLine(m_line);
    line.Open = m_open;
    return line;
}

namespace {

#ifdef __SSE2__
// Which of the 64 bytes at data are c, one bit each.
inline std::uint64_t Equal64(const char* data, __m128i c)
{
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        mask |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, c)))) << (16 * k);
    }
    return mask;
}

// Which of the 64 bytes at data are NUL or above 127.
inline std::uint64_t NulOrHigh64(const char* data)
{
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        const unsigned bits = unsigned(_mm_movemask_epi8(_mm_or_si128(b, _mm_cmpeq_epi8(b, _mm_setzero_si128()))));
        mask |= std::uint64_t(bits) << (16 * k);
    }
    return mask;
}

// Which of the 64 bytes at data are above 127.
inline std::uint64_t High64(const char* data)
{
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        mask |= std::uint64_t(unsigned(_mm_movemask_epi8(b))) << (16 * k);
    }
    return mask;
}
#endif

// The bits [from, to) of a 64-bit mask, 0 <= from <= to <= 64.
inline std::uint64_t Bits(unsigned from, unsigned to)
{
    const std::uint64_t below = to >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
    return from >= 64 ? 0 : below & (~std::uint64_t(0) << from);
}

}  // namespace

// Short lines are found 64 bytes at a time: a mask each of the LFs, the CRs, the NULs and
// bytes above 127, the bars and the tabs, and every LF ends a line whose bits tell what it
// holds. Longer lines, and what is left of the block when fewer than 64 bytes remain, go line
// by line.
TPlainLines TLineReader::ReadPlainLines(std::size_t chars, bool sameKind, bool utf8)
{
    TPlainLines lines;
    if (m_firstLine || m_open)
        return lines;
    // The run's counts are kept apart from the object returned and from the reader, whose
    // fields the compiler must take any store through a char to touch: they stay in registers.
    std::size_t count = 0, total = 0, longest = 0;
    bool anyTab = false, staffKind = false, anyUtf8 = false, nextNotUtf8 = false;
    const std::size_t limit = m_lineLimit;
    const char* buffer = m_data;
    // Lines found one scan each have their LFs put down as they are taken, as far as there is
    // room and the offsets fit, so that the consumer does not look for them again. Short
    // lines, found by the masks, are not: the consumer finds their LFs as cheaply again.
    if (!m_ends)
        m_ends.reset(new std::uint32_t[kMostEnds]);
    std::uint32_t* const ends = m_ends.get();
    const std::size_t mostEnds = m_shortLines ? 0 : kMostEnds;
    std::size_t given = 0;
    std::size_t start = m_pos;
    // Takes the line [from, lf) when it is plain and fits; false where the run ends. high: the
    // line holds a byte above 127 (only asked for with utf8), which it must be valid UTF-8 for.
    const auto take = [&](std::size_t from, std::size_t lf, bool bar, bool tab, bool high) {
        if (buffer[from] == kEndOfText)
            return false;
        const std::size_t length = lf - from - (lf > from && buffer[lf - 1] == '\r' ? 1 : 0);
        if (length > limit)
            return false;
        TLineFacts facts;
        facts.Bar = bar;
        const bool staff = IsStaffLine(facts);
        if (sameKind && count > 0 && staff != staffKind)
            return false;
        // Validated last: a line the run ends at is read again.
        std::size_t units = length;
        if (high) {
            units = Utf8Units(std::string_view(buffer + from, length));
            if (units == kNotUtf8) {
                nextNotUtf8 = true;
                return false;
            }
        }
        if (units + 2 > chars - total)
            return false;
        if (count == 0)
            staffKind = staff;
        total += units + 2;
        anyTab = anyTab || tab;
        anyUtf8 = anyUtf8 || high;
        longest = std::max(longest, units);
        ++count;
        return true;
    };
    std::size_t line = m_pos;  // where the next line starts
    bool ended = false;
    // Scans the block from the line under way; where the block ends inside a line, the next
    // is read after it and the scan starts again at that line.
    for (;;) {
#ifdef __SSE2__
        const __m128i cLf = _mm_set1_epi8('\n');
        const __m128i cCr = _mm_set1_epi8('\r');
        const __m128i cBar = _mm_set1_epi8('|');
        const __m128i cTab = _mm_set1_epi8('\t');
        // What the line under way holds in the blocks before; a CR ending the block before is
        // held apart, since it is the break's when the LF opens this block.
        bool heldBad = false, heldHigh = false, heldBar = false, heldTab = false, lastCr = false;
        for (std::size_t p = line; m_shortLines && !ended && p + 64 <= m_end; p += 64) {
            const char* data = buffer + p;
            std::uint64_t lfs = Equal64(data, cLf);
            const std::uint64_t crs = Equal64(data, cCr);
            // Without utf8 a high byte ends the run as a NUL does; with it, only where one is
            // seen are the two told apart.
            std::uint64_t bad = NulOrHigh64(data);
            std::uint64_t high = 0;
            if (utf8 && bad != 0) {
                high = High64(data);
                bad &= ~high;
            }
            const std::uint64_t bars = Equal64(data, cBar);
            const std::uint64_t tabs = Equal64(data, cTab);
            auto from = unsigned(line > p ? line - p : 0);  // the line's first bit here
            // The lines ending here, one per LF; a block of ASCII (as most are) has a walk of its
            // own that meets no UTF-8 test and holds no more in registers than it needs.
            const auto walk = [&](auto beyondAscii) {
                for (; lfs != 0; lfs &= lfs - 1) {
                    const auto at = unsigned(std::countr_zero(lfs));
                    const std::uint64_t own = Bits(from, at);
                    // A CR just before the LF is the break's; any other is not plain.
                    const std::uint64_t breakCr = at > 0 ? std::uint64_t(1) << (at - 1) : 0;
                    const bool crInside = (crs & own & ~breakCr) != 0 || (at > 0 && lastCr);
                    const bool bar = heldBar || (bars & own) != 0;
                    const bool tab = heldTab || (tabs & own) != 0;
                    bool taken = false;
                    if constexpr (beyondAscii)
                        taken = !heldBad && !crInside && (bad & own) == 0
                            && take(line, p + at, bar, tab, heldHigh || (high & own) != 0);
                    else
                        taken = !heldBad && !crInside && (bad & own) == 0 && take(line, p + at, bar, tab, false);
                    if (!taken) {
                        ended = true;
                        return;
                    }
                    line = p + at + 1;
                    from = at + 1;
                    heldBad = heldHigh = heldBar = heldTab = lastCr = false;
                }
            };
            if (high == 0 && !heldHigh)
                walk(std::false_type());
            else
                walk(std::true_type());
            if (ended)
                break;
            // The rest of the block belongs to the line under way.
            const std::uint64_t rest = Bits(from, 64);
            heldBad = heldBad || lastCr || (bad & rest) != 0 || (crs & rest & ~(std::uint64_t(1) << 63)) != 0;
            heldHigh = heldHigh || (high & rest) != 0;
            heldBar = heldBar || (bars & rest) != 0;
            heldTab = heldTab || (tabs & rest) != 0;
            lastCr = (crs & rest) >> 63 != 0;
        }
#endif
        while (!ended && line < m_end) {
            TLineFacts facts;
            const std::size_t chunk = ScanToLf(buffer + line, m_end - line, facts);
            if (chunk == m_end - line)
                break;  // the block ends inside the line
            if (facts.Cr || facts.Nul || (facts.High && !utf8)
                || !take(line, line + chunk, facts.Bar, facts.Tab, facts.High)) {
                ended = true;
                break;
            }
            // Without the masks every line so far was taken here: this one is line count - 1.
            const std::size_t lf = line + chunk;
            if (given + 1 == count && given < mostEnds && lf - start < (std::size_t(1) << 31))
                ends[given++] = std::uint32_t((lf - start) << 1 | (chunk > 0 && buffer[lf - 1] == '\r' ? 1 : 0));
            line = lf + 1;
        }
        // A line that goes on past the block: the next block follows it in the room, unless
        // the line is long (it comes in parts then) or the room is too short.
        // With the room's front far behind, the run is handed on first, and the next run
        // moves the line to the front.
        if (ended || line == m_end || m_end - line >= kOpenPart || (count > 0 && FarBehind(m_pos)))
            break;
        const bool more = ReadOn(line, count == 0);
        if (count == 0)
            line = start = m_pos;  // the line may have moved to the room's front
        buffer = m_data;
        if (!more)
            break;
    }
    // Lines of a few dozen bytes go faster by the masks, longer ones one scan each: the lines
    // read so far tell which the next are likely to be.
    m_plainChars += total;
    m_plainLines += count;
    m_shortLines = m_plainChars < kShortLine * m_plainLines;
    lines.Bytes = std::string_view(buffer + m_pos, line - m_pos);
    lines.Lines = count;
    lines.Chars = total;
    lines.Longest = longest;
    lines.Tab = anyTab;
    lines.Staff = staffKind;
    lines.Utf8 = anyUtf8;
    lines.NextNotUtf8 = nextNotUtf8;
    lines.Ends = std::span<const std::uint32_t>(ends, given);
    m_pos = line;
    return lines;
}
