// The document of the text view: append-only text, line index and attribute palette.
#include "document.h"

#include "char_scan.h"
#include "huge_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// The first unit equal to unit in [first, last), or last. memchr looks for its low byte
// many bytes at a time; a hit on the wrong byte of a unit, or on a unit whose other byte
// differs, is skipped. Find Notes calls this for every digit of the text.
const char16_t* FindChar(const char16_t* first, const char16_t* last, char16_t unit)
{
    if constexpr (std::endian::native != std::endian::little) {
        const std::size_t i = FindUnit(std::u16string_view(first, std::size_t(last - first)), unit);
        return first + i;
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(first);
    const auto* end = reinterpret_cast<const unsigned char*>(last);
    const auto low = static_cast<unsigned char>(unit & 0xFF);
    for (const unsigned char* p = begin; p < end;) {
        const void* hit = std::memchr(p, low, std::size_t(end - p));
        if (hit == nullptr)
            return last;
        const auto offset = std::size_t(static_cast<const unsigned char*>(hit) - begin);
        if (offset % 2 == 0 && first[offset / 2] == unit)
            return first + offset / 2;
        p = begin + offset + 1;
    }
    return last;
}

}  // namespace

TDocument::TDocument()
{
    m_lineStarts.push_back(0);
    m_memo.fill(-1);
}

std::u16string_view TDocument::View(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    return std::u16string_view(m_text).substr(std::size_t(start), std::size_t(length));
}

void TDocument::Clear()
{
    // Give the memory of a large document back rather than keep it for the next one.
    std::u16string().swap(m_text);
    std::vector<TAttrIndex>().swap(m_attrs);
    m_palette.clear();
    std::vector<TCharPos>(1, 0).swap(m_lineStarts);
    m_lastInterned = 0;
    ++m_revision;
}

void TDocument::Reserve(TCharPos characters)
{
    if (characters <= 0)
        return;
    // Only a hint: when the memory is not there, the buffers grow as the text comes.
    try {
        m_text.reserve(std::size_t(characters));
        m_attrs.reserve(std::size_t(characters));
        AdviseHugePages(m_text.data(), m_text.capacity() * sizeof(char16_t));
        AdviseHugePages(m_attrs.data(), m_attrs.capacity());
    } catch (const std::bad_alloc&) {
        m_text.shrink_to_fit();
        m_attrs.shrink_to_fit();
    }
}

void TDocument::Append(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendText(text, false, attributes);
}

void TDocument::AppendLine(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendText(text, true, attributes);
}

void TDocument::AppendText(std::u16string_view text, bool withBreak, const TTextAttributes& attributes)
{
    AppendWith(text.size() + (withBreak ? 2 : 0), attributes, [&](char16_t* out) {
        std::copy(text.begin(), text.end(), out);
        if (withBreak) {
            out[text.size()] = u'\r';
            out[text.size() + 1] = u'\n';
        }
    });
}

void TDocument::AppendAsciiLine(std::string_view ascii, const TTextAttributes& attributes)
{
    AppendWith(ascii.size() + 2, attributes, [&](char16_t* out) {
        for (std::size_t i = 0; i < ascii.size(); ++i)
            out[i] = char16_t(static_cast<unsigned char>(ascii[i]));
        out[ascii.size()] = u'\r';
        out[ascii.size() + 1] = u'\n';
    });
}

// Appends count characters, which write puts in place, with one set of attributes, and
// indexes the lines they start. Memory running out part-way must not leave text without
// attributes or line starts: the document is put back as it was and the failure goes on.
template <typename Write>
void TDocument::AppendWith(std::size_t count, const TTextAttributes& attributes, Write write)
{
    if (count == 0)
        return;
    const TAttrIndex index = Intern(attributes);
    const std::size_t base = m_text.size();
    const std::size_t lines = m_lineStarts.size();
    try {
        m_text.resize(base + count);
        write(m_text.data() + base);
        m_attrs.insert(m_attrs.end(), count, index);
        const std::u16string_view added(m_text.data() + base, count);
        for (std::size_t i = FindUnit(added, u'\n'); i < count; i = FindUnit(added, u'\n', i + 1))
            m_lineStarts.push_back(TCharPos(base + i + 1));
    } catch (...) {
        m_text.resize(base);
        m_attrs.resize(base);
        m_lineStarts.resize(lines);
        throw;
    }
    ++m_revision;
}

TLineNo TDocument::LineOf(TCharPos pos) const
{
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return TLineNo(it - m_lineStarts.begin()) - 1;
}

TCharPos TDocument::LineEnd(TLineNo line) const
{
    if (line + 1 >= LineCount())
        return Length();
    TCharPos end = m_lineStarts[std::size_t(line + 1)] - 1;  // the LF
    if (end > LineStart(line) && m_text[std::size_t(end - 1)] == u'\r')
        --end;
    return end;
}

const TTextAttributes& TDocument::AttributesAt(TCharPos pos) const
{
    return m_palette[m_attrs[std::size_t(pos)]];
}

TCharPos TDocument::RunEnd(TCharPos pos, TCharPos limit) const
{
    limit = std::min(limit, Length());
    if (pos >= limit)
        return limit;
    const TAttrIndex index = m_attrs[std::size_t(pos)];
    const auto begin = m_attrs.begin() + std::ptrdiff_t(pos);
    const auto end = m_attrs.begin() + std::ptrdiff_t(limit);
    return TCharPos(std::find_if(begin, end, [index](TAttrIndex i) { return i != index; }) - m_attrs.begin());
}

TDocument::TAttrIndex TDocument::Intern(const TTextAttributes& attributes)
{
    if (m_lastInterned < m_palette.size() && m_palette[m_lastInterned] == attributes)
        return m_lastInterned;
    auto found = std::find(m_palette.begin(), m_palette.end(), attributes);
    if (found == m_palette.end()) {
        if (m_palette.size() >= kPaletteLimit) {
            CompactPalette();
            if (m_palette.size() >= kPaletteLimit)
                throw std::length_error("Too many different text attributes");
        }
        m_palette.push_back(attributes);
        found = m_palette.end() - 1;
    }
    m_lastInterned = TAttrIndex(found - m_palette.begin());
    return m_lastInterned;
}

// Drops the palette entries no character uses and renumbers the rest; linear in the text.
void TDocument::CompactPalette()
{
    std::array<bool, kPaletteLimit> used{};
    for (TAttrIndex index : m_attrs)
        used[index] = true;
    std::array<TAttrIndex, kPaletteLimit> renumber{};
    std::vector<TTextAttributes> kept;
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        if (used[i]) {
            renumber[i] = TAttrIndex(kept.size());
            kept.push_back(std::move(m_palette[i]));
        }
    }
    for (TAttrIndex& index : m_attrs)
        index = renumber[index];
    m_palette = std::move(kept);
    m_lastInterned = 0;
    ++m_compactions;
}

// Applies change to the attributes of every character in the range, in one pass over the
// index array: each distinct old entry is changed and interned once.
template <typename Change>
void TDocument::ChangeRange(TCharPos start, TCharPos length, Change change)
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    if (start == end)
        return;
    if (end - start == 1) {
        // The common case of Find Notes: one character, no memo needed.
        TAttrIndex& index = m_attrs[std::size_t(start)];
        TTextAttributes changed = m_palette[index];
        change(changed);
        if (changed == m_palette[index])
            return;
        if (!CanIntern(changed)) {
            RebuildPalette(start, end, change);
        } else {
            const TAttrIndex fresh = Intern(changed);
            m_attrs[std::size_t(start)] = fresh;  // Intern may have renumbered: index again
        }
        ++m_revision;
        return;
    }
    // The memo maps an old palette entry to its changed one. Only the entries this call
    // touches are reset afterwards, so a one-character change costs no more than it needs
    // (Find Notes changes millions of single characters).
    std::array<int, kPaletteLimit>& memo = m_memo;
    std::vector<TAttrIndex>& touched = m_memoTouched;
    const auto resetMemo = [&] {
        for (TAttrIndex t : touched)
            memo[t] = -1;
        touched.clear();
    };
    for (TCharPos pos = start; pos < end; ++pos) {
        TAttrIndex& index = m_attrs[std::size_t(pos)];
        if (memo[index] < 0) {
            TTextAttributes changed = m_palette[index];
            change(changed);
            const std::uint64_t compactions = m_compactions;
            if (!CanIntern(changed)) {
                // Every palette entry is in use: rebuild the palette for the rest of the range.
                RebuildPalette(pos, end, change);
                resetMemo();
                ++m_revision;
                return;
            }
            const TAttrIndex fresh = Intern(changed);
            if (m_compactions != compactions) {
                // Every index was renumbered, so the memo no longer applies: start it afresh
                // and redo this character.
                resetMemo();
                --pos;
                continue;
            }
            memo[index] = fresh;
            touched.push_back(index);
        }
        index = TAttrIndex(memo[index]);
    }
    resetMemo();
    ++m_revision;
}

bool TDocument::CanIntern(const TTextAttributes& attributes)
{
    if (m_palette.size() < kPaletteLimit
        || std::find(m_palette.begin(), m_palette.end(), attributes) != m_palette.end())
        return true;
    CompactPalette();
    return m_palette.size() < kPaletteLimit;
}

// The slow path of a change while all 256 entries are in use: a new palette of the entries
// used outside [start, end) and the changed entries of the range, in two linear passes.
template <typename Change>
void TDocument::RebuildPalette(TCharPos start, TCharPos end, Change change)
{
    std::array<bool, kPaletteLimit> usedOutside{};
    std::array<bool, kPaletteLimit> usedInside{};
    for (TCharPos pos = 0; pos < Length(); ++pos)
        (pos >= start && pos < end ? usedInside : usedOutside)[m_attrs[std::size_t(pos)]] = true;
    std::vector<TTextAttributes> palette;
    std::array<TAttrIndex, kPaletteLimit> outside{};
    std::array<TAttrIndex, kPaletteLimit> inside{};
    const auto place = [&palette](const TTextAttributes& attributes) {
        auto found = std::find(palette.begin(), palette.end(), attributes);
        if (found != palette.end())
            return TAttrIndex(found - palette.begin());
        if (palette.size() >= kPaletteLimit)
            throw std::length_error("Too many different text attributes");
        palette.push_back(attributes);
        return TAttrIndex(palette.size() - 1);
    };
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        if (usedOutside[i])
            outside[i] = place(m_palette[i]);
    }
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        if (usedInside[i]) {
            TTextAttributes changed = m_palette[i];
            change(changed);
            inside[i] = place(changed);
        }
    }
    for (TCharPos pos = 0; pos < Length(); ++pos) {
        TAttrIndex& index = m_attrs[std::size_t(pos)];
        index = pos >= start && pos < end ? inside[index] : outside[index];
    }
    m_palette = std::move(palette);
    m_lastInterned = 0;
    ++m_compactions;
}

void TDocument::SetColor(TCharPos start, TCharPos length, TColor color)
{
    ChangeRange(start, length, [color](TTextAttributes& a) { a.Color = color; });
}

void TDocument::SetName(TCharPos start, TCharPos length, const QString& name)
{
    ChangeRange(start, length, [&name](TTextAttributes& a) { a.Name = name; });
}

void TDocument::SetCharset(TCharPos start, TCharPos length, TFontCharset charset)
{
    ChangeRange(start, length, [charset](TTextAttributes& a) { a.Charset = charset; });
}

void TDocument::SetSize(TCharPos start, TCharPos length, int size)
{
    ChangeRange(start, length, [size](TTextAttributes& a) { a.Size = size; });
}

void TDocument::SetStyle(TCharPos start, TCharPos length, TFontStyles style)
{
    ChangeRange(start, length, [style](TTextAttributes& a) { a.Style = style; });
}

void TDocument::SetPitch(TCharPos start, TCharPos length, TFontPitch pitch)
{
    ChangeRange(start, length, [pitch](TTextAttributes& a) { a.Pitch = pitch; });
}

void TDocument::Assign(TCharPos start, TCharPos length, const TTextAttributes& attributes)
{
    ChangeRange(start, length, [&attributes](TTextAttributes& a) { a = attributes; });
}

TCharPos TDocument::Find(std::u16string_view needle, TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    if (needle.empty() || TCharPos(needle.size()) > length)
        return -1;
    if (needle.size() == 1) {
        const char16_t* first = m_text.data() + start;
        const char16_t* found = FindChar(first, first + length, needle[0]);
        return found == first + length ? -1 : TCharPos(found - m_text.data());
    }
    const auto first = m_text.begin() + std::ptrdiff_t(start);
    const auto last = first + std::ptrdiff_t(length);
    const auto found = std::search(first, last, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return found == last ? -1 : TCharPos(found - m_text.begin());
}

std::string TDocument::CheckInvariants() const
{
    if (m_attrs.size() != m_text.size())
        return "attribute count differs from character count";
    if (m_lineStarts.empty() || m_lineStarts.front() != 0)
        return "line index does not start with 0";
    std::size_t line = 1;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] != u'\n')
            continue;
        if (line >= m_lineStarts.size() || m_lineStarts[line] != TCharPos(i + 1))
            return "line index misses the line after position " + std::to_string(i);
        ++line;
    }
    if (line != m_lineStarts.size())
        return "line index holds starts that follow no LF";
    for (TAttrIndex index : m_attrs) {
        if (index >= m_palette.size())
            return "attribute index outside the palette";
    }
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        for (std::size_t j = i + 1; j < m_palette.size(); ++j) {
            if (m_palette[i] == m_palette[j])
                return "palette holds two equal entries";
        }
    }
    return {};
}
