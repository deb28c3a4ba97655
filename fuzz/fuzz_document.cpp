// Fuzz target: the input drives a series of document operations; the invariants hold after
// each, and the document agrees with a plain model of text and attributes.
#include "document.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    TCharPos Position(TCharPos length)
    {
        // Mostly inside the text, sometimes just outside it, rarely far off.
        const std::uint8_t kind = Byte();
        const TCharPos value = TCharPos(Byte()) << 8 | Byte();
        if (kind < 8)
            return kind % 2 ? -value : length + value;
        return length > 0 ? value % (length + 2) - 1 : value % 3 - 1;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

struct TModel {
    std::u16string text;
    std::vector<TTextAttributes> attrs;
};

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
        for (int step = 0; !m_input.Empty() && step < 2000; ++step) {
            try {
                Step();
            } catch (const std::length_error&) {
                Check(!m_narrow);  // only a wide set of attributes can fill the palette
                m_tracking = false;
            }
            Check(m_document.CheckInvariants().empty());
            Check(m_document.Length() == TCharPos(m_model.text.size()));
        }
        Check(m_document.Text() == m_model.text);
        for (TCharPos p = 0; m_tracking && p < m_document.Length(); ++p)
            Check(m_document.AttributesAt(p) == m_model.attrs[std::size_t(p)]);
    }

private:
    TTextAttributes Attributes()
    {
        const std::uint8_t a = m_input.Byte();
        const std::uint8_t b = m_input.Byte();
        TTextAttributes result;
        result.Color = m_narrow ? TColor(a % 8) : TColor(a) << 8 | b;
        result.Size = m_narrow ? 8 + b % 2 : 8 + b;
        result.Style = TFontStyles::FromBits(m_narrow ? b / 2 % 2 : b);
        result.Name = m_narrow || a % 2 ? QStringLiteral("Courier New") : QString::number(b);
        return result;
    }

    std::u16string Text(int longest)
    {
        static constexpr char16_t kChars[] = u"ab|-3\r\n\xe9";
        std::u16string text;
        for (int n = m_input.Byte() % longest; n > 0; --n)
            text += kChars[m_input.Byte() % (std::size(kChars) - 1)];
        return text;
    }

    template <typename Edit>
    void Change(TCharPos start, TCharPos length, Edit edit)
    {
        const TCharPos size = TCharPos(m_model.text.size());
        start = std::clamp<TCharPos>(start, 0, size);
        const TCharPos end = start + std::clamp<TCharPos>(length, 0, size - start);
        for (TCharPos p = start; p < end; ++p)
            edit(m_model.attrs[std::size_t(p)]);
    }

    void Step()
    {
        const std::uint8_t op = m_input.Byte() % 10;
        const TCharPos start = m_input.Position(m_document.Length());
        const TCharPos length = m_input.Position(m_document.Length() / 2 + 4);
        const TTextAttributes a = Attributes();
        switch (op) {
        case 0:
        case 1: {
            const std::u16string text = Text(24);
            m_document.Append(text, a);
            m_model.text += text;
            m_model.attrs.insert(m_model.attrs.end(), text.size(), a);
            break;
        }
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
            if (m_input.Byte() % 8 == 0) {
                m_document.Clear();
                m_model = TModel();
                m_tracking = true;
            }
            break;
        default:
            Probe(start, length);
            break;
        }
    }

    void Find(const std::u16string& needle, TCharPos start, TCharPos length)
    {
        const TCharPos size = TCharPos(m_model.text.size());
        const TCharPos from = std::clamp<TCharPos>(start, 0, size);
        const TCharPos to = from + std::clamp<TCharPos>(length, 0, size - from);
        TCharPos expected = -1;
        for (TCharPos p = from; !needle.empty() && p + TCharPos(needle.size()) <= to && expected < 0; ++p) {
            if (std::u16string_view(m_model.text).substr(std::size_t(p), needle.size()) == needle)
                expected = p;
        }
        Check(m_document.Find(needle, start, length) == expected);
    }

    // The line index and the runs around one position.
    void Probe(TCharPos start, TCharPos length)
    {
        const TCharPos pos = std::clamp<TCharPos>(start, 0, m_document.Length());
        const TLineNo line = m_document.LineOf(pos);
        Check(line >= 0 && line < m_document.LineCount());
        Check(m_document.LineStart(line) <= pos && m_document.LineEnd(line) >= m_document.LineStart(line));
        Check(line + 1 == m_document.LineCount() || m_document.LineStart(line + 1) > pos);
        if (pos < m_document.Length()) {
            const TCharPos end = m_document.RunEnd(pos, pos + length);
            Check(end > pos || length <= 0);
            for (TCharPos p = pos; p < end; ++p)
                Check(m_document.AttributesAt(p) == m_document.AttributesAt(pos));
        }
    }

    TInput m_input;
    TDocument m_document;
    TModel m_model;
    bool m_narrow = true;
    bool m_tracking = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TSession(data, size).Run();
    return 0;
}
