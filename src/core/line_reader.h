// Reads a text file as lines of bytes: LF or CR LF ends a line, a lone CR is dropped,
// Ctrl+Z at the start of a line ends the input.
#pragma once

#include "line_facts.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// TLineReader reads one file from start to end in large blocks with plain read(); it never
// maps the file and never trusts the reported size. Only regular files are read: anything
// else (a FIFO, a socket, a device) and anything that cannot be opened reads as a file of
// no bytes, so it yields one empty line and then the end.
class TLineReader {
public:
    // Opens the path exactly as given.
    explicit TLineReader(const QByteArray& path);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The size the file system reports (0 when unknown); a hint only.
    std::int64_t SizeHint() const { return m_sizeHint; }

    // With this set, a NUL byte ends the line and the input: the line keeps the bytes up to
    // and including the NUL, and nothing after it is read. For a reader whose consumer takes
    // nothing past a NUL, so that a huge file of zeros is not read into memory whole.
    void SetStopAtNul(bool stop) { m_stopAtNul = stop; }
    // A line longer than this many bytes (its CRs removed) is cut while it is read: it comes
    // back with at least limit + 1 and at most limit + 4 of its first bytes, never cutting a
    // UTF-8 sequence, and then the input ends. For a consumer that takes no more, so that a
    // huge line is never held whole.
    void SetLineLimit(std::size_t limit) { m_lineLimit = limit; }
    // Blocks are read into this room when it holds at least kLeastRoom bytes, so that the
    // lines the reader hands on lie where their consumer keeps them. The consumer must store
    // each line it takes, before the next read, in no more bytes than the file gave it (its
    // CRs dropped, its break one byte), from the room's front: then it never writes over bytes
    // not yet handed on. A block that starts at a line's start goes to the room's front. A
    // line that runs past its block has the next block read right after it, so that it lies
    // whole in the room: after the block when that lies in the room and the room goes on,
    // else (when nothing before the line is still to be handed on) with the line moved to the
    // room's front first; where the room is too short, the line reads on in the reader's own
    // block. So do the parts of a long line after its first. The room must stay where it is
    // while a block read into it is not handed on whole.
    void SetRoom(TReadRoom room) { m_room = room; }
    static constexpr std::size_t kLeastRoom = 256;
    // For tests: the bytes read into the reader's own block so far (the rest went into the room).
    std::uint64_t OwnBlockBytes() const { return m_ownBytes; }
    // For tests: no read asks for more than this many bytes (kLeastRoom at the least), so that
    // blocks end as often as wanted. The default is 1 MiB.
    void SetBlockSize(std::size_t bytes) { m_blockSize = std::clamp(bytes, kLeastRoom, kBlockSize); }

    // Reads the next line without its break. A UTF-8 byte-order mark at the very start of
    // the file is dropped when the rest of the first line is valid UTF-8.
    void ReadLine(std::string& line);
    // The same, with what the line holds (found while it was read), its bytes a view that
    // stays valid until the next ReadLine or AtEnd. A line that lies whole inside the block
    // read last, as most do, is not copied. A long line comes in parts (TLine::Open) while it
    // is ASCII, so that it is never held whole here: the limit then counts the part read.
    TLine ReadLine();
    // The lines that follow, as many as lie whole in the block read last, are plain (see
    // TPlainLines) and hold at most chars characters: none when the next line is not such a
    // line (ReadLine takes it). With sameKind the lines are all staff lines or all not; with
    // utf8 a line beyond ASCII is taken too when it is valid UTF-8, its characters counted
    // in UTF-16 units. Never the first line of the file, nor one the line limit would cut.
    TPlainLines ReadPlainLines(std::size_t chars, bool sameKind, bool utf8 = false);
    // True when no byte follows the last line read (with its break), or the next byte is 26;
    // never while a line is open. Inline: a load asks after every line.
    bool AtEnd()
    {
        if (m_open)
            return false;
        if (m_pos == m_end && !Fill())
            return true;
        return m_data[m_pos] == kEndOfText;
    }

private:
    static constexpr char kEndOfText = 26;  // Ctrl+Z: no line after it
    // Reads the next block, into the room when mayLend and it has enough; false at end of
    // file or on a read error.
    bool Fill(bool mayLend = true);
    bool ReadOn(std::size_t from, bool tailOnly);
    bool FarBehind(std::size_t from) const;
    static constexpr std::size_t kFarBehind = std::size_t(1) << 18;
    bool CutAtLimit(std::string& line);
    void ReadPart(std::string& line, bool mayOpen);
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;  // the reader's own block
    std::size_t m_blockSize = kBlockSize;
    static constexpr std::size_t kOpenPart = std::size_t(1) << 20;  // the least a part of an open line holds

    int m_fd = -1;
    std::int64_t m_sizeHint = 0;
    std::vector<char> m_buffer;  // the reader's own block, made when first needed
    char* m_data = nullptr;      // the block read last: m_buffer's or the room's
    TReadRoom m_room;
    bool m_lent = false;  // the block lies in the room
    std::uint64_t m_ownBytes = 0;
    std::uint64_t m_read = 0;  // the bytes read so far
    // The bytes the file is said to hold after those read (a hint: 0 when unknown or passed).
    std::size_t Unread() const
    {
        return m_sizeHint > 0 && std::uint64_t(m_sizeHint) > m_read
            ? std::size_t(std::uint64_t(m_sizeHint) - m_read)
            : 0;
    }
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_firstLine = true;
    bool m_open = false;  // the line read last goes on
    bool m_stopAtNul = false;
    bool m_shortLines = true;  // the plain lines read so far are short, on average
    std::size_t m_plainChars = 0;
    std::size_t m_plainLines = 0;
    static constexpr std::size_t kShortLine = 48;  // the most characters of a short line, on average
    std::size_t m_lineLimit = std::size_t(-1);
    std::string m_line;  // a line that spans blocks or needs CRs removed
    // The LFs of the plain lines read last (TPlainLines::Ends), made when first needed.
    std::unique_ptr<std::uint32_t[]> m_ends;
    static constexpr std::size_t kMostEnds = std::size_t(1) << 16;
};
