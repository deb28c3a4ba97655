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

    std::pair<TCharPos, TCharPos> Clamp(TCharPos start, TCharPos length) const
    {
        const TCharPos size = TCharPos(text.size());
        start = std::clamp<TCharPos>(start, 0, size);
        return {start, start + std::clamp<TCharPos>(length, 0, size - start)};
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TInput input(data, size);
    // A narrow set of attributes never fills the palette, so the model can follow every
    // step; a wide one may, and then only the invariants are checked.
    const bool narrow = input.Byte() % 4 != 0;
    const auto attributes = [&](std::uint8_t a, std::uint8_t b) {
        TTextAttributes result;
        result.Color = narrow ? TColor(a % 8) : TColor(a) << 8 | b;
        result.Size = narrow ? 8 + b % 2 : 8 + b;
        result.Style = TFontStyles::FromBits(narrow ? b / 2 % 2 : b);
        result.Name = narrow || a % 2 ? QStringLiteral("Courier New") : QString::number(b);
        return result;
    };
    TDocument document;
    TModel model;
    bool tracking = true;
    for (int step = 0; !input.Empty() && step < 2000; ++step) {
        const std::uint8_t op = input.Byte() % 10;
        const TCharPos start = input.Position(document.Length());
        const TCharPos length = input.Position(document.Length() / 2 + 4);
        const TTextAttributes a = attributes(input.Byte(), input.Byte());
        const auto [from, to] = model.Clamp(start, length);
        try {
            switch (op) {
            case 0:
            case 1: {
                std::u16string text;
                for (int n = input.Byte() % 24; n > 0; --n) {
                    static constexpr char16_t kChars[] = u"ab|-3\r\n\xe9";
                    text += kChars[input.Byte() % (std::size(kChars) - 1)];
                }
                document.Append(text, a);
                model.text += text;
                model.attrs.insert(model.attrs.end(), text.size(), a);
                break;
            }
            case 2:
                document.SetColor(start, length, a.Color);
                for (TCharPos p = from; p < to; ++p)
                    model.attrs[std::size_t(p)].Color = a.Color;
                break;
            case 3:
                document.SetSize(start, length, a.Size);
                for (TCharPos p = from; p < to; ++p)
                    model.attrs[std::size_t(p)].Size = a.Size;
                break;
            case 4:
                document.SetStyle(start, length, a.Style);
                for (TCharPos p = from; p < to; ++p)
                    model.attrs[std::size_t(p)].Style = a.Style;
                break;
            case 5:
                document.SetName(start, length, a.Name);
                for (TCharPos p = from; p < to; ++p)
                    model.attrs[std::size_t(p)].Name = a.Name;
                break;
            case 6:
                document.Assign(start, length, a);
                for (TCharPos p = from; p < to; ++p)
                    model.attrs[std::size_t(p)] = a;
                break;
            case 7: {
                std::u16string needle;
                for (int n = input.Byte() % 4; n > 0; --n)
                    needle += u"ab|-3\r\n"[input.Byte() % 7];
                const TCharPos found = document.Find(needle, start, length);
                TCharPos expected = -1;
                if (!needle.empty()) {
                    for (TCharPos p = from; p + TCharPos(needle.size()) <= to && expected < 0; ++p) {
                        if (std::u16string_view(model.text).substr(std::size_t(p), needle.size()) == needle)
                            expected = p;
                    }
                }
                Check(found == expected);
                break;
            }
            case 8:
                if (input.Byte() % 8 == 0) {
                    document.Clear();
                    model = TModel();
                    tracking = true;
                }
                break;
            default: {
                const TCharPos pos = std::clamp<TCharPos>(start, 0, document.Length());
                const TLineNo line = document.LineOf(pos);
                Check(line >= 0 && line < document.LineCount());
                Check(document.LineStart(line) <= pos && document.LineEnd(line) >= document.LineStart(line));
                Check(line + 1 == document.LineCount() || document.LineStart(line + 1) > pos);
                if (pos < document.Length()) {
                    const TCharPos end = document.RunEnd(pos, pos + length);
                    Check(end > pos || length <= 0);
                    for (TCharPos p = pos; p < end; ++p)
                        Check(document.AttributesAt(p) == document.AttributesAt(pos));
                }
                break;
            }
            }
        } catch (const std::length_error&) {
            // Only a wide set of attributes can fill the palette.
            Check(!narrow);
            tracking = false;
        }
        Check(document.CheckInvariants().empty());
        Check(document.Length() == TCharPos(model.text.size()));
    }
    Check(document.Text() == model.text);
    if (tracking) {
        for (TCharPos p = 0; p < document.Length(); ++p)
            Check(document.AttributesAt(p) == model.attrs[std::size_t(p)]);
    }
    return 0;
}
