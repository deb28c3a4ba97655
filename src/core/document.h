// The document of the text view: characters in their narrowest form, the line index and
// attributes as runs.
#pragma once

#include "attribute_runs.h"
#include "line_index.h"
#include "pod_buffer.h"
#include "text_attributes.h"
#include "text_position.h"

#include <QtGlobal>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// TDocument holds the text of the view, appended at the end and cleared as a whole. Lines
// are separated by LF; a CR right before the LF belongs to the break.
//
// Every character is stored as one byte. A stretch appended as bytes keeps them: a byte
// above 127 is shown as the character its code page gives it, and the code page is that of
// the character set in the character's attributes, so the same bytes read differently when
// the attributes change. A stretch appended as UTF-16 text beyond ASCII (a UTF-8 line,
// decoded once) is a decoded stretch: its units are kept beside the bytes, where each unit
// above ASCII stands as the byte 0x80. So every ASCII character is its own byte wherever it
// lies, and a search for ASCII runs over the bytes alone.
//
// Invariants (CheckInvariants): the line index starts with 0, is strictly increasing, and
// holds exactly the positions that follow an LF; the attribute runs cover exactly the text;
// the decoded stretches are sorted, do not overlap, lie inside the text, own their units
// in order, and their bytes are their units (0x80 above ASCII).
class TDocument {
public:
    TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    TCharPos Length() const { return TCharPos(m_bytes.Size()); }
    // The character at pos (inside the text), decoded.
    char16_t CharAt(TCharPos pos) const;
    // The characters [start, start + length), clamped to the text, decoded: what is painted,
    // copied and read to a screen reader.
    std::u16string Text(TCharPos start, TCharPos length) const;
    std::u16string Text() const { return Text(0, Length()); }
    // The stored bytes of [start, start + length), clamped (see the class comment).
    std::string_view Bytes(TCharPos start, TCharPos length) const;

    void Clear();
    // Capacity hint for a coming load, so a large file grows the buffers once.
    void Reserve(TCharPos characters);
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
    void AppendUtf8Lines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes);
    // Whole lines at once, each ending in LF or CR LF and holding no other CR (what a reader
    // gives as plain lines), each stored with a CR LF break; chars is what they come to, as
    // stored. All of them go in or, when memory runs out or the attributes cannot be held,
    // none, and the exception goes on.
    void AppendBytesLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes);

    // Lines: there is always at least one (the text after the last LF, maybe empty).
    TLineNo LineCount() const { return TLineNo(m_lineStarts.Size()); }
    // line must be one of them: 0 <= line < LineCount().
    TLineNo LineOf(TCharPos pos) const;  // O(log n); 0 <= pos <= Length()
    TCharPos LineStart(TLineNo line) const
    {
        Q_ASSERT(line >= 0 && line < LineCount());
        return m_lineStarts[std::size_t(line)];
    }
    TCharPos LineEnd(TLineNo line) const;  // where the line's break (CR LF or LF) starts
    TCharPos LineLength(TLineNo line) const { return LineEnd(line) - LineStart(line); }

    // Attributes. pos must lie inside the text.
    const TTextAttributes& AttributesAt(TCharPos pos) const { return m_runs.At(pos); }
    // The end of the run of equal attributes that pos starts or lies in, at most limit.
    TCharPos RunEnd(TCharPos pos, TCharPos limit) const { return m_runs.RunEnd(pos, limit); }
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
    bool RecolourAsciiRange(char lo, char hi, TColor from, TColor to);
    // The last position of the ASCII character c, or -1.
    TCharPos LastOfAscii(char c) const;

    // Bumped by every change of text or attributes; the view caches its layouts by it.
    std::uint64_t Revision() const { return m_revision; }

    // Empty when all invariants hold, else a description of the first one broken.
    std::string CheckInvariants() const;

private:
    struct TDecodedStretch {
        TCharPos Start;
        TCharPos Length;
        std::size_t Offset;  // of its first unit in m_units
    };

    void AppendStored(std::string_view bytes, std::u16string_view units, bool withBreak,
                      const TTextAttributes& attributes, bool mayHoldLf = true);
    const TDecodedStretch* StretchAt(TCharPos pos) const;
    void GrowLineIndex();  // room for at least one more line start
    // Takes an append back (never allocates).
    void RollBack(std::size_t bytes, std::size_t units, std::size_t stretches, TCharPos stretchLength,
                  std::size_t lines);

    TPodBuffer<char> m_bytes;                  // one per character
    TPodBuffer<char16_t> m_units;              // the units of the decoded stretches
    std::vector<TDecodedStretch> m_stretches;  // in order of their start
    TLineIndex m_lineStarts;                   // start of every line; the first is 0
    TAttributeRuns m_runs;
    TPodBuffer<TCharRange> m_ranges;  // RecolourOccurrences's list, kept from pass to pass
    std::uint64_t m_revision = 0;
};
