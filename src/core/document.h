// The document of the text view: characters in their narrowest form, the line index and
// attributes as runs.
#pragma once

#include "attribute_runs.h"
#include "line_index.h"
#include "pod_buffer.h"
#include "text_attributes.h"
#include "text_position.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// TDocument holds the text of the view, appended at the end and cleared as a whole. Lines
// are separated by LF; a CR right before the LF belongs to the break.
//
// Positions count the characters of the text as UTF-16 units, every CR LF break as two. The
// store keeps each line's characters as bytes followed by one LF for its break: the CR of a
// CR LF break is not stored, and the rare break that is an LF alone is noted in the line
// index (so a CR stored right before an LF is the line's own). A stretch appended as bytes
// keeps them, one character each: a byte above 127 is shown as the character its code page
// gives it, and the code page is that of the character set in the character's attributes,
// so the same bytes read differently when the attributes change. Text appended as UTF-8, or
// as UTF-16 beyond ASCII (which is stored encoded, a lone surrogate in its three-byte form),
// lies in a UTF-8 stretch: its bytes read as what they decode to. Long lines with UTF-8 keep
// checkpoints, so a position maps to its byte with a short scan. So every ASCII character is
// its own byte wherever it lies, and a search for ASCII without CR or LF runs over the
// stored bytes alone.
//
// Invariants (CheckInvariants): the line index holds exactly one line after every stored
// LF, with the positions its breaks and characters give; the attribute runs cover exactly
// the text; the UTF-8 stretches are sorted, apart, inside the store and hold whole
// characters; the checkpoints lie in order at characters' starts with their positions.
class TDocument {
public:
    TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    TCharPos Length() const { return m_length; }
    // The character at pos (inside the text), decoded.
    char16_t CharAt(TCharPos pos) const;
    // The characters [start, start + length), clamped to the text, decoded: what is painted,
    // copied and read to a screen reader.
    std::u16string Text(TCharPos start, TCharPos length) const;
    std::u16string Text() const { return Text(0, Length()); }
    // The characters of [start, start + length), clamped, one byte each: ASCII as itself, a
    // byte of a stretch appended as bytes as it came, a decoded unit above ASCII as 0x80, a
    // break as CR LF or LF. A copy, made line by line.
    std::string Bytes(TCharPos start, TCharPos length) const;
    // The stored bytes of [start, start + length), which must lie inside one line's
    // characters (no break), without a copy: one a character where their size is length
    // (and then as Bytes gives them where they are ASCII).
    std::string_view BytesInLine(TCharPos start, TCharPos length) const;
    // The stored bytes of [start, start + length), inside one line's characters as for
    // BytesInLine, when they are already that text's UTF-8 as Text would encode it: ASCII,
    // or UTF-8 as it came. False where they are not (code-page bytes, a surrogate kept alone,
    // an edge inside a pair); then utf8 is left as it was.
    bool Utf8InLine(TCharPos start, TCharPos length, std::string_view& utf8) const;
    // One line of a range, as WalkLines hands it on: the line's characters in the range
    // [Start, End) and the part of its break in it [End, BreakEnd) (Whole when that is the
    // whole CR LF or LF). Bytes are the stored bytes of [Start, End), and BreakBytes those of
    // the break's part as the text reads (a CR LF as two bytes); Cut when an edge lies inside a surrogate pair (Bytes then empty).
    // OneEach: one byte a character (no UTF-8 in the line).
    struct TLinePiece {
        TCharPos Start = 0;
        TCharPos End = 0;
        TCharPos BreakEnd = 0;
        bool Whole = false;
        bool Cut = false;
        bool OneEach = false;
        std::string_view Bytes;
        std::string_view BreakBytes;
    };
    // Hands on the lines of [start, start + length), clamped, in order, one piece a line,
    // without asking the line index for each.
    template <typename TFunction>
    void WalkLines(TCharPos start, TCharPos length, TFunction&& piece) const;
    // Whether a piece's Bytes already are its text's UTF-8, as for Utf8InLine.
    bool IsUtf8(const TLinePiece& piece) const;
    // The whole store as it is kept (see the class comment).
    std::string_view StoredBytes() const { return {m_bytes.Data(), m_bytes.Size()}; }
    // The memory the text and its line index hold (not the attributes), in bytes.
    std::size_t HeldBytes() const;

    void Clear();
    // Capacity hint for a coming load, so a large file grows the buffers once.
    void Reserve(TCharPos characters);
    // The room reserved beyond the text, unwritten, that a reader may read a load's lines into
    // (see TLineReader::SetRoom): every append of lines that lie in it, at or after where they
    // are stored, takes them from there, and no append that stores no more bytes than it is
    // given moves the store. So a load whose every line is stored in no more bytes than it
    // came in (as bytes, as UTF-8, a CR LF break as one byte) keeps the lines where they lie.
    std::span<char> SpareRoom();
    static std::span<char> SpareRoomOf(void* document);  // for a TReadRoom
    // Gives back the room reserved beyond the text (after a load that failed).
    void ShrinkToFit();
    // Appends text at the end, all with the same attributes, in its narrowest form; the
    // Line forms add a CR LF break. When memory runs out, or the attributes cannot be
    // held, the document stays as it was and the exception goes on to the caller.
    void Append(std::u16string_view text, const TTextAttributes& attributes);
    void AppendLine(std::u16string_view text, const TTextAttributes& attributes);
    // The same for bytes, one character each.
    // mayHoldLf false: the caller knows the bytes hold no LF, so they are not looked through.
    void AppendBytes(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf = true);
    void AppendBytesLine(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf = true);
    // Bytes that are valid UTF-8 (IsValidUtf8) and hold no LF, read as what they decode to;
    // with withBreak a CR LF break follows. All or nothing, as Append.
    void AppendUtf8(std::string_view utf8, bool withBreak, const TTextAttributes& attributes);
    // Whole lines of valid UTF-8, each ending in LF or CR LF and holding no other CR (a
    // reader's plain lines beyond ASCII), each stored with a CR LF break; chars is the UTF-16
    // units they come to, each break as two. All or none, as AppendBytesLines.
    void AppendUtf8Lines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                         std::span<const std::uint32_t> ends = {});
    // Whole lines at once, each ending in LF or CR LF and holding no other CR (what a reader
    // gives as plain lines), each stored with a CR LF break; chars is what they come to, as
    // stored. All of them go in or, when memory runs out or the attributes cannot be held,
    // none, and the exception goes on. ends: where the first lines' LFs lie, when the caller
    // found them already (TPlainLines::Ends: each offset times two, plus one for a CR before
    // it), so that they are not looked for again; those of the lines after are found here.
    // ascii: the caller knows the lines hold no byte above 127 (a reader's plain lines that
    // are not UTF-8), so that a UTF-8 stretch after them joins the one before without a scan.
    void AppendBytesLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                          std::span<const std::uint32_t> ends = {}, bool ascii = false);

    // Lines: there is always at least one (the text after the last LF, maybe empty).
    TLineNo LineCount() const { return TLineNo(std::int64_t(m_lineStarts.Size())); }
    // line must be one of them: 0 <= line < LineCount().
    TLineNo LineOf(TCharPos pos) const;  // O(log n) and a bounded scan; 0 <= pos <= Length()
    TCharPos LineStart(TLineNo line) const;
    TCharPos LineEnd(TLineNo line) const;  // where the line's break (CR LF or LF) starts
    TCharPos LineLength(TLineNo line) const { return LineEnd(line) - LineStart(line); }

    // Attributes. pos must lie inside the text.
    const TTextAttributes& AttributesAt(TCharPos pos) const { return m_runs.At(pos); }
    // The end of the run of equal attributes that pos starts or lies in, at most limit.
    TCharPos RunEnd(TCharPos pos, TCharPos limit) const { return m_runs.RunEnd(pos, limit); }
    // The end of the stretch that pos lies in whose attributes differ at most in colour, at
    // most limit (not always the longest such): a walk over the fonts, which need not visit
    // every note.
    TCharPos FontRunEnd(TCharPos pos, TCharPos limit) const { return m_runs.PlainRunEnd(pos, limit); }
    const TAttributeRuns& Runs() const { return m_runs; }

    // Applies the change over [start, start + length), clamped.
    void Change(TCharPos start, TCharPos length, const TAttributeChange& change);
    void SetColor(TCharPos start, TCharPos length, TColor color);
    void SetName(TCharPos start, TCharPos length, const QString& name);
    void SetCharset(TCharPos start, TCharPos length, TFontCharset charset);
    void SetSize(TCharPos start, TCharPos length, int size);
    void SetStyle(TCharPos start, TCharPos length, TFontStyles style);
    void SetPitch(TCharPos start, TCharPos length, TFontPitch pitch);
    // Gives every character of the range exactly these attributes.
    void Assign(TCharPos start, TCharPos length, const TTextAttributes& attributes);

    // The first occurrence of needle that lies wholly inside [start, start + length),
    // compared exactly with the decoded characters (case-sensitive, anywhere in a word); -1
    // when there is none or the needle is empty. Linear in the range and the needle.
    TCharPos Find(std::u16string_view needle, TCharPos start, TCharPos length) const;
    // Finds the occurrences of needle one after the other from the start of the text (each
    // search starting just after the occurrence found before) and gives those whose first
    // character has the colour from the colour to, all in one pass and one change. Returns
    // the last occurrence found, whatever its colour, or -1.
    TCharPos RecolourOccurrences(std::u16string_view needle, TColor from, TColor to);
    // Gives the colour to to every character of colour from that is one of the ASCII
    // characters [lo, hi], in one walk over the runs and the bytes. Returns whether any changed.
    // With byStretch, the walk takes the stretches one at a time, as it does for a range that
    // holds characters of the breaks, rather than the edges a block of bytes at a time; both
    // make the same runs.
    bool RecolourAsciiRange(char lo, char hi, TColor from, TColor to, bool byStretch = false);
    // The same as every reader sees it (AttributesAt, RunEnd), kept as notes apart from the
    // runs (TAttributeRuns::NoteBits): one bit a position, where Find Notes would otherwise
    // split the runs at every digit. Where the notes cannot be kept (no memory for them, a
    // full palette, a range that holds characters of the breaks), as RecolourAsciiRange.
    bool NoteAsciiRange(char lo, char hi, TColor from, TColor to);
    // The last position of the ASCII character c, or -1.
    TCharPos LastOfAscii(char c) const;

    // Bumped by every change of text or attributes; the view caches its layouts by it.
    std::uint64_t Revision() const { return m_revision; }

    // Empty when all invariants hold, else a description of the first one broken.
    std::string CheckInvariants() const;

private:
    struct TByteRange {
        std::uint64_t Start;
        std::uint64_t End;
    };
    // A line as the store holds it: its first position and stored byte, where its characters
    // end (its break starts), where the next line starts (Length() for the last), and
    // whether any of its bytes lie in a UTF-8 stretch.
    struct TLineSpan {
        TLineNo Line = -1;
        TCharPos Start = 0;
        std::uint64_t Byte = 0;
        TCharPos End = 0;
        TCharPos Next = 0;
        std::uint64_t NextByte = 0;  // where the next line starts in the store (its size for the last)
        bool Utf8 = false;
    };
    // Where a position lies in the store: the byte its character starts at, and whether it
    // is the low half of the surrogate pair that character decodes to.
    struct TLocated {
        std::uint64_t Byte;
        bool Low;
    };
    // Everything an append may change, to be put back.
    struct TAppendState {
        std::size_t Bytes;
        std::size_t Utf8;
        TByteRange LastUtf8;
        std::size_t Checkpoints;
        std::size_t Lines;
        TCharPos Length;
        bool TookCr;  // a stored CR at the end became the CR of a break
    };

    TAppendState StateNow() const;
    template <bool kUtf8>
    void AppendLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                     std::span<const std::uint32_t> ends, bool ascii);
    // The stored bytes [from, to), just appended, are ASCII.
    void NoteAscii(std::uint64_t from, std::uint64_t to) noexcept
    {
        if (m_asciiTo != from)
            m_asciiFrom = from;
        m_asciiTo = to;
    }
    void PutBackInRoom(std::size_t base, std::string_view lines, std::size_t copied, std::size_t crs) noexcept;
    template <typename TChar>
    void AppendStored(const TChar* text, std::size_t n, bool withBreak, const TTextAttributes& attributes,
                      bool mayHoldLf = true);
    // Stores a UTF-8 append's bytes [from, to) as a UTF-8 stretch, joined to the last one
    // when they meet.
    void AddUtf8(std::uint64_t from, std::uint64_t to);
    // Checkpoints for the long line that starts at start, up to the stored byte end.
    void AddCheckpoints(TLineMark start, std::uint64_t end);
    TStoredText Stored() const { return {m_bytes.Data(), &UnitsOf, this}; }
    static std::uint64_t UnitsOf(const void* document, std::uint64_t from, std::uint64_t to);
    // The positions of the stored bytes [from, to) of one line.
    std::uint64_t Units(std::uint64_t from, std::uint64_t to) const;
    // The first UTF-8 stretch that ends after byte, or none (m_utf8.Size()).
    std::size_t Utf8After(std::uint64_t byte) const;
    // The line that holds pos (0 <= pos <= Length()), from a one-line cache when it can.
    const TLineSpan& SpanAt(TCharPos pos) const;
    // Whether the stored bytes [from, to) of a line (utf8Line: one with UTF-8) read as Text's UTF-8.
    bool ReadsAsUtf8(bool utf8Line, std::uint64_t from, std::uint64_t to) const;
    TLineSpan SpanOfLine(TLineNo line, TLineMark start) const;
    // The start of line, from the line found last when it is that one or the next.
    TLineMark StartOf(TLineNo line) const;
    // pos in [span.Start, span.End].
    TLocated Locate(const TLineSpan& span, TCharPos pos) const;
    TCharPos PosOfByte(std::uint64_t byte) const;
    // The ASCII occurrence Find found last: its position, its first stored byte and its
    // length (0: none, as every change of the text makes it).
    struct THit {
        TCharPos Pos = 0;
        std::uint64_t Byte = 0;
        std::uint64_t Length = 0;
    };
    // The stored byte of pos when it lies in or right after the last hit, else none (~0).
    std::uint64_t ByteNearHit(TCharPos pos) const;
    // The position of the stored byte at a character's start a little after the last hit,
    // counted from it, or -1 when there is no hit before it near enough.
    TCharPos PosAfterHit(std::uint64_t byte) const;
    // The characters [start, end) as units and, each one byte, as Bytes gives them; either
    // may be null.
    void Decode(TCharPos start, TCharPos end, char16_t* units, char* bytes) const;
    // Takes an append back (never allocates).
    void RollBack(const TAppendState& state);
    void Changed()
    {
        m_span.Line = -1;
        m_hit.Length = 0;
        ++m_revision;
    }

    TPodBuffer<char> m_bytes;             // the lines, each break one LF
    TPodBuffer<TByteRange> m_utf8;        // the UTF-8 stretches, in order, apart
    TPodBuffer<TLineMark> m_checkpoints;  // inside long lines with UTF-8, a character's start every so often
    TLineIndex m_lineStarts;              // where every line starts; the first at 0
    TCharPos m_length = 0;
    TAttributeRuns m_runs;
    TPodBuffer<TCharRange> m_ranges;     // RecolourOccurrences's list, kept from pass to pass
    mutable TLineSpan m_span;            // the line found last
    mutable std::size_t m_utf8Hint = 0;  // the stretch Utf8After found last
    mutable THit m_hit;
    // Stored bytes known to be ASCII, as the appends that know it note them (at most the
    // stored bytes): a UTF-8 stretch joins the one before across them without a scan.
    std::uint64_t m_asciiFrom = 0;
    std::uint64_t m_asciiTo = 0;
    std::uint64_t m_revision = 0;
};

template <typename TFunction>
void TDocument::WalkLines(TCharPos start, TCharPos length, TFunction&& piece) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    if (start >= end)
        return;
    // A copy: what piece asks of the document may move the line found last.
    TLineSpan span = SpanAt(start);
    const char* data = m_bytes.Data();
    for (;;) {
        TLinePiece p;
        p.Start = std::max(start, span.Start);
        const TCharPos breakFrom = std::max(p.Start, span.End);
        p.End = std::min(end, breakFrom);
        p.BreakEnd = std::min(end, span.Next);
        p.Whole = breakFrom == span.End && p.BreakEnd == span.Next && span.End < span.Next;
        p.OneEach = !span.Utf8;
        if (p.Start < p.End) {
            const TLocated from = Locate(span, p.Start);
            const TLocated to = Locate(span, p.End);
            p.Cut = from.Low || to.Low;
            if (!p.Cut)
                p.Bytes = {data + from.Byte, std::size_t(to.Byte - from.Byte)};
        }
        // A break is stored as one LF; a part of one cut by the range is the CR or the LF of a CR LF.
        if (p.Whole)
            p.BreakBytes = span.Next - span.End == 2 ? std::string_view("\r\n") : std::string_view("\n");
        else if (breakFrom < p.BreakEnd)
            p.BreakBytes = breakFrom == span.End ? std::string_view("\r") : std::string_view("\n");
        piece(static_cast<const TLinePiece&>(p));
        if (span.Next >= end || span.Line + 1 >= LineCount())
            return;
        span = SpanOfLine(span.Line + 1, {span.NextByte, span.Next});
    }
}
