// The document of the text view: characters, the line index and per-character attributes.
#pragma once

#include "text_attributes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TCharPos = std::int64_t;  // a character position; each CR LF counts two
using TLineNo = std::int64_t;   // a zero-based line number

// TDocument holds the text of the view as UTF-16 code units, appended at the end and cleared
// as a whole. Lines are separated by LF; a CR right before the LF belongs to the break.
// Every character carries an index into a small palette of distinct attribute sets.
//
// Invariants (CheckInvariants): the line index starts with 0, is strictly increasing, and
// holds exactly the positions that follow an LF; there is one attribute index per character
// and each names a palette entry; the palette holds no two equal entries.
class TDocument {
public:
    TDocument();

    TCharPos Length() const { return TCharPos(m_text.size()); }
    char16_t CharAt(TCharPos pos) const { return m_text[std::size_t(pos)]; }
    // The characters [start, start + length), clamped to the text.
    std::u16string_view View(TCharPos start, TCharPos length) const;
    // A copy of the whole text (linear; for tests and the clipboard, never a hot path).
    std::u16string Text() const { return m_text; }

    void Clear();
    // Capacity hint for a coming load, so a large file grows the buffers once.
    void Reserve(TCharPos characters);
    // Appends the characters at the end, all with the same attributes. When memory runs
    // out the document stays as it was and std::bad_alloc goes on to the caller.
    void Append(std::u16string_view text, const TTextAttributes& attributes);
    // The same, followed by a CR LF break, in one step.
    void AppendLine(std::u16string_view text, const TTextAttributes& attributes);
    // An ASCII line (every byte below 128) and CR LF, widened straight into the text.
    void AppendAsciiLine(std::string_view ascii, const TTextAttributes& attributes);

    // Lines: there is always at least one (the text after the last LF, maybe empty).
    TLineNo LineCount() const { return TLineNo(m_lineStarts.size()); }
    TLineNo LineOf(TCharPos pos) const;           // O(log n); pos may equal Length()
    TCharPos LineStart(TLineNo line) const { return m_lineStarts[std::size_t(line)]; }
    TCharPos LineEnd(TLineNo line) const;         // where the line's break (CR LF or LF) starts
    TCharPos LineLength(TLineNo line) const { return LineEnd(line) - LineStart(line); }

    // Attributes. pos must lie inside the text.
    const TTextAttributes& AttributesAt(TCharPos pos) const;
    // The end of the run of equal attributes that pos starts or lies in, at most limit.
    TCharPos RunEnd(TCharPos pos, TCharPos limit) const;

    // Each changes one attribute over [start, start + length) (clamped) and leaves the rest.
    void SetColor(TCharPos start, TCharPos length, TColor color);
    void SetName(TCharPos start, TCharPos length, const QString& name);
    void SetCharset(TCharPos start, TCharPos length, TFontCharset charset);
    void SetSize(TCharPos start, TCharPos length, int size);
    void SetStyle(TCharPos start, TCharPos length, TFontStyles style);
    void SetPitch(TCharPos start, TCharPos length, TFontPitch pitch);
    // Gives every character of the range exactly these attributes.
    void Assign(TCharPos start, TCharPos length, const TTextAttributes& attributes);

    // The first occurrence of needle that lies wholly inside [start, start + length),
    // compared exactly (case-sensitive, anywhere in a word); -1 when there is none or the
    // needle is empty.
    TCharPos Find(std::u16string_view needle, TCharPos start, TCharPos length) const;

    // Bumped by every change of text or attributes; the view caches its layouts by it.
    std::uint64_t Revision() const { return m_revision; }

    // Empty when all invariants hold, else a description of the first one broken.
    std::string CheckInvariants() const;

private:
    using TAttrIndex = std::uint8_t;
    static constexpr std::size_t kPaletteLimit = 256;

    void AppendText(std::u16string_view text, bool withBreak, const TTextAttributes& attributes);
    template <typename Write>
    void AppendWith(std::size_t count, const TTextAttributes& attributes, Write write);
    TAttrIndex Intern(const TTextAttributes& attributes);
    bool CanIntern(const TTextAttributes& attributes);  // may compact the palette
    template <typename Change>
    void RebuildPalette(TCharPos start, TCharPos end, Change change);
    void CompactPalette();
    template <typename Change>
    void ChangeRange(TCharPos start, TCharPos length, Change change);

    std::u16string m_text;
    std::vector<TAttrIndex> m_attrs;          // one per character
    std::vector<TTextAttributes> m_palette;   // distinct attribute sets
    std::vector<TCharPos> m_lineStarts;       // start of every line; the first is 0
    TAttrIndex m_lastInterned = 0;
    std::uint64_t m_compactions = 0;
    std::array<int, kPaletteLimit> m_memo;      // scratch of ChangeRange, all -1 between calls
    std::vector<TAttrIndex> m_memoTouched;
    std::uint64_t m_revision = 0;
};
