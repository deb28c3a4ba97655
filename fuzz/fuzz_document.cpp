// Fuzz target: the input drives a series of document operations; the invariants hold after
// each, and the document agrees with a plain model of text and attributes, also after a
// change it refused.
#include "decoding.h"
#include "document.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns the fuzzer's bytes into choices. Past the end it yields zeros, so a step begun on the last
// bytes still runs to its end.
class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    TCharPos Position(TCharPos length)
    {
        // Mostly inside the text, sometimes just outside it, rarely far off.
        const std::uint8_t kind = Byte();
        const TCharPos value = TCharPos(std::int64_t(Byte()) << 8 | Byte());
        // Eight kinds of 256 go far off: odd ones give a negative position, even ones a position
        // at or past the end, by up to 65535.
        if (kind < 8)
            return kind % 2 ? -value : length + value;
        // Gives -1 up to the length itself: for length 10 the remainder by 12 is 0 to 11, less
        // one. An empty text gives -1 to 1.
        return length > 0 ? value % (length + 2) - 1 : value % 3 - 1;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Per character: its unit as appended, its stored byte (-1 when appended decoded), its set.
struct TModel {
    // The three vectors run in parallel, one entry per character, so each append must extend all
    // of them equally.
    std::u16string units;
    std::vector<int> raw;
    std::vector<TTextAttributes> attrs;

    // Only stored bytes from 0x80 up depend on the charset: 0xE9 reads entry 0x69 of the high
    // half. The charset is the one the character has now, so a change of charset also changes the
    // text. Characters appended decoded carry -1 and stay as they are.
    std::u16string Decoded() const
    {
        std::u16string text = units;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] >= 0x80)
                text[i] = HighHalf(attrs[i].Charset)[std::size_t(raw[i] - 0x80)];
        }
        return text;
    }
};

// Aborts rather than asserts, so the checks also hold in builds with NDEBUG, and the fuzzer
// records the input as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One run: a document, its model, and the input that drives both.
class TSession {
public:
    TSession(const std::uint8_t* data, std::size_t size) : m_input(data, size)
    {
        // A narrow set of attributes never fills the palette, so the model can follow every
        // step; a wide one may, and then the model stops at the first refusal.
        m_narrow = m_input.Byte() % 4 != 0;
    }

    void Run()
    {
        // The cap bounds the time of a long input, as the invariants are checked after every step.
        for (int step = 0; !m_input.Empty() && step < 2000; ++step) {
            try {
                Step();
            } catch (const std::length_error&) {
                // Only a wide set of attributes can fill the palette; the refused change
                // was not made, so the model, which skipped it, still holds.
                Check(!m_narrow);
            }
            Check(m_document.CheckInvariants().empty());
            Check(m_document.Length() == TCharPos(m_model.units.size()));
        }
        // Text and attributes are compared in full only here, at the end; after each step the
        // length has to do.
        Check(m_document.Text() == m_model.Decoded());
        for (TCharPos p = 0; p < m_document.Length(); ++p)
            Check(m_document.AttributesAt(p) == m_model.attrs[std::size_t(p)]);
    }

private:
    TTextAttributes Attributes()
    {
        const std::uint8_t a = m_input.Byte();
        const std::uint8_t b = m_input.Byte();
        TTextAttributes result;
        // Narrow draws combine into at most 96 sets: 8 colours, 2 sizes, 2 styles, 3 charsets and
        // a single name. Wide ones spread over 65536 colours and many names and sizes.
        result.Color = m_narrow ? TColor(a % 8) : TColor(a) << 8 | b;
        result.Size = m_narrow ? 8 + b % 2 : 8 + b;
        // The narrow style comes from the second bit of b, as the size uses the lowest, so the two
        // vary independently: b = 2 gives size 8 with style bits 1, b = 3 gives size 9 with the
        // same style.
        result.Style = TFontStyles::FromBits(m_narrow ? b / 2 % 2 : b);
        result.Name = m_narrow || a % 2 ? QStringLiteral("Courier New") : QString::number(b);
        result.Charset = a % 4 == 0 ? ANSI_CHARSET : a % 4 == 1 ? RUSSIAN_CHARSET : GREEK_CHARSET;
        return result;
    }

    // Draws at most longest - 1 characters, possibly none; longest must not be 0, being a divisor.
    std::u16string Text(int longest)
    {
        // So few characters make searches hit often and produce CR and LF alone, paired and
        // reversed. The last two lie beyond ASCII. The draw leaves out the literal's closing NUL.
        static constexpr char16_t kChars[] = u"ab|-3\r\n\xe9\xfc";
        std::u16string text;
        for (int n = m_input.Byte() % longest; n > 0; --n)
            text += kChars[m_input.Byte() % (std::size(kChars) - 1)];
        return text;
    }

    // Applies an edit to the model over the range the document is expected to touch. The start is
    // clamped first and the length then counts from there: in ten characters, start -3 and length
    // 4 cover positions 0 to 3, not just 0.
    template <typename Edit>
    void Change(TCharPos start, TCharPos length, Edit edit)
    {
        const TCharPos size = TCharPos(m_model.units.size());
        start = std::clamp<TCharPos>(start, 0, size);
        const TCharPos end = start + std::clamp<TCharPos>(length, 0, size - start);
        for (TCharPos p = start; p < end; ++p)
            edit(m_model.attrs[std::size_t(p)]);
    }

    void Step()
    {
        // Operation, range and attributes are read for every step, needed or not: nine bytes
        // before the switch, after which some cases read more.
        const std::uint8_t op = m_input.Byte() % 14;
        const TCharPos start = m_input.Position(m_document.Length());
        const TCharPos length = m_input.Position(m_document.Length() / 2 + 4);
        const TTextAttributes a = Attributes();
        switch (op) {
        case 0:
        case 1: {
            const std::u16string text = Text(24);
            // The document goes first: if it refuses by throwing, the lines that update the model
            // are never reached. The other appends and the attribute setters keep the same order.
            m_document.Append(text, a);
            m_model.units += text;
            m_model.raw.insert(m_model.raw.end(), text.size(), -1);
            m_model.attrs.insert(m_model.attrs.end(), text.size(), a);
            break;
        }
        case 10: {
            // Bytes as a line is stored: one character each, whatever their value.
            std::string bytes;
            for (int n = m_input.Byte() % 24; n > 0; --n)
                bytes += char(m_input.Byte());
            const bool line = m_input.Byte() % 2 == 0;
            if (line)
                m_document.AppendBytesLine(bytes, a);
            else
                m_document.AppendBytes(bytes, a);
            // AppendBytesLine() adds the break itself, so the model adds it here, as stored bytes
            // like the rest.
            if (line)
                bytes += "\r\n";
            // Without the cast, a signed char would turn 0xE9 into a negative number, which the
            // model would take for a character appended decoded.
            for (char c : bytes) {
                m_model.units += char16_t(static_cast<unsigned char>(c));
                m_model.raw.push_back(static_cast<unsigned char>(c));
            }
            m_model.attrs.insert(m_model.attrs.end(), bytes.size(), a);
            break;
        }
        case 11:
            m_document.SetCharset(start, length, a.Charset);
            Change(start, length, [&a](TTextAttributes& x) { x.Charset = a.Charset; });
            break;
        case 12:
            Recolour(Text(3), a.Color, TColor(m_input.Byte() % 8));
            break;
        case 13:
            Note(a.Color, TColor(m_input.Byte() % 8));
            break;
        case 2:
            m_document.SetColor(start, length, a.Color);
            Change(start, length, [&a](TTextAttributes& x) { x.Color = a.Color; });
            break;
        case 3:
            m_document.SetSize(start, length, a.Size);
            Change(start, length, [&a](TTextAttributes& x) { x.Size = a.Size; });
            break;
        case 4:
            m_document.SetStyle(start, length, a.Style);
            Change(start, length, [&a](TTextAttributes& x) { x.Style = a.Style; });
            break;
        case 5:
            m_document.SetName(start, length, a.Name);
            Change(start, length, [&a](TTextAttributes& x) { x.Name = a.Name; });
            break;
        case 6:
            m_document.Assign(start, length, a);
            Change(start, length, [&a](TTextAttributes& x) { x = a; });
            break;
        case 7:
            Find(Text(4), start, length);
            break;
        case 8:
            // Clears only one time in eight, so that documents get a chance to grow.
            if (m_input.Byte() % 8 == 0) {
                m_document.Clear();
                m_model = TModel();
            }
            break;
        // Reached by operation 9 alone; it changes nothing and only queries.
        default:
            Probe(start, length);
            break;
        }
    }

    // Occurrences one after the other, as Find Notes walks them.
    void Recolour(const std::u16string& needle, TColor from, TColor to)
    {
        const std::u16string text = m_model.Decoded();
        const std::size_t m = needle.size();
        std::vector<std::size_t> marked;
        TCharPos last = -1;
        // Matches do not overlap: in "aaa" the needle "aa" is found at 0 only. An empty needle
        // finds nothing and leaves last at -1.
        for (std::size_t p = 0; m > 0 && p + m <= text.size();) {
            if (text.compare(p, m, needle) != 0) {
                ++p;
                continue;
            }
            // The position returned is that of the last match of whatever colour; only matches
            // whose first character has the colour from are recoloured, and then over their full
            // length.
            last = TCharPos(p);
            if (m_model.attrs[p].Color == from)
                marked.push_back(p);
            p += m;
        }
        Check(m_document.RecolourOccurrences(needle, from, to) == last);
        for (std::size_t p : marked) {
            for (std::size_t i = p; i < p + m; ++i)
                m_model.attrs[i].Color = to;
        }
    }

    // A range of ASCII characters marked as Find Notes marks the digits, kept as notes.
    void Note(TColor from, TColor to)
    {
        const char lo = char(m_input.Byte() % 128);
        // At most 11 above lo and never beyond 127, so the range stays within ASCII.
        const char hi = char(std::min(127, lo + m_input.Byte() % 12));
        bool changed = false;
        for (std::size_t p = 0; p < m_model.units.size(); ++p) {
            // The undecoded units suffice here: below 0x80 every charset reads alike, and any unit
            // above lies outside the range.
            const char16_t c = m_model.units[p];
            // Recolouring to the same colour does not count as a change, so false is then expected
            // from the document.
            if (c >= char16_t(lo) && c <= char16_t(hi) && m_model.attrs[p].Color == from && from != to) {
                m_model.attrs[p].Color = to;
                changed = true;
            }
        }
        Check(m_document.NoteAsciiRange(lo, hi, from, to) == changed);
    }

    void Find(const std::u16string& needle, TCharPos start, TCharPos length)
    {
        const std::u16string text = m_model.Decoded();
        const TCharPos size = TCharPos(text.size());
        const TCharPos from = std::clamp<TCharPos>(start, 0, size);
        const TCharPos to = from + std::clamp<TCharPos>(length, 0, size - from);
        TCharPos expected = -1;
        // A plain scan for the first match lying wholly inside the range. In ten characters, start
        // 8 and length 5 end at 10, so a needle of three cannot fit and -1 is expected.
        for (TCharPos p = from; !needle.empty() && p + TCharPos(needle.size()) <= to && expected < 0; ++p) {
            if (std::u16string_view(text).substr(std::size_t(p), needle.size()) == needle)
                expected = p;
        }
        Check(m_document.Find(needle, start, length) == expected);
    }

    // The line index and the runs around one position.
    void Probe(TCharPos start, TCharPos length)
    {
        // The position after the last character is allowed too and must belong to a line, so even
        // an empty document has to report at least one.
        const TCharPos pos = std::clamp<TCharPos>(start, 0, m_document.Length());
        const TLineNo line = m_document.LineOf(pos);
        Check(line >= 0 && line < m_document.LineCount());
        Check(m_document.LineStart(line) <= pos && m_document.LineEnd(line) >= m_document.LineStart(line));
        // The next line has to start beyond the position; the last line has no next one to ask
        // for.
        Check(line + 1 == m_document.LineCount() || m_document.LineStart(line + 1) > pos);
        if (pos < m_document.Length()) {
            const TCharPos end = m_document.RunEnd(pos, pos + length);
            // The length may be zero or negative, which puts the limit at or before the position;
            // progress is demanded only for a positive one.
            Check(end > pos || length <= 0);
            for (TCharPos p = pos; p < end; ++p)
                Check(m_document.AttributesAt(p) == m_document.AttributesAt(pos));
            // The stretch is the longest: notes read as runs.
            if (end < std::min(pos + length, m_document.Length()))
                Check(!(m_document.AttributesAt(end) == m_document.AttributesAt(pos)));
            // The fonts' walk: a stretch of one font.
            const TCharPos fontEnd = m_document.FontRunEnd(pos, pos + length);
            Check(fontEnd > pos || length <= 0);
            for (TCharPos p = pos; p < fontEnd; ++p) {
                TTextAttributes font = m_document.AttributesAt(p);
                // Levelling the colour lets the comparison test everything else: a font run may
                // cross colours but no other attribute.
                font.Color = m_document.AttributesAt(pos).Color;
                Check(font == m_document.AttributesAt(pos));
            }
        }
    }

    TInput m_input;
    TDocument m_document;
    TModel m_model;
    bool m_narrow = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input gets a session of its own, so no text or attributes carry over from the input
    // before.
    TSession(data, size).Run();
    return 0;
}
