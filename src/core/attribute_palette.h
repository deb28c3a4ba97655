// The distinct sets of attributes a text's runs name, each by a small index.
#pragma once

#include "text_attributes.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// TAttributePalette holds at most kLimit sets, no two equal. The room for all of them is
// made at construction, so adding a set never allocates and never fails halfway; a palette
// that is full refuses (-1) and its owner decides (compact it, or refuse the change).
class TAttributePalette {
public:
    using TIndex = std::uint8_t;
    static constexpr std::size_t kLimit = 256;
    using TUsed = std::array<bool, kLimit>;
    using TRenumber = std::array<TIndex, kLimit>;

    TAttributePalette() { m_entries.reserve(kLimit); }

    std::size_t Size() const { return m_entries.size(); }
    const TTextAttributes& operator[](std::size_t index) const
    {
        Q_ASSERT(index < m_entries.size());
        return m_entries[index];
    }

    // Equal attributes. A load hands in the same face name line after line, and an entry
    // holds a copy of it: a name that shares its characters is the same name without
    // comparing them.
    static bool Same(const TTextAttributes& a, const TTextAttributes& b)
    {
        const auto& [color, name, charset, size, style, pitch] = a;  // every field: none is missed
        return color == b.Color && charset == b.Charset && size == b.Size && style == b.Style && pitch == b.Pitch
            && ((name.constData() == b.Name.constData() && name.size() == b.Name.size()) || name == b.Name);
    }

    // The index of the set equal to attributes, or -1.
    int Find(const TTextAttributes& attributes) const;
    // The same, adding the set when it is not there; -1 when it is not and the palette is full.
    int FindOrAdd(const TTextAttributes& attributes);
    // FindOrAdd for appends: the set found is remembered, since a load's lines alternate
    // between two sets (staff lines and the others) more often than not, and Find tries the
    // last two remembered first.
    int Intern(const TTextAttributes& attributes);

    // Takes back the sets added after the first size (never allocates).
    void Truncate(std::size_t size);
    // Keeps the sets marked used, in their order, and gives each kept one its new index
    // (never allocates).
    TRenumber Compact(const TUsed& used);
    // The sets marked used into the empty palette into, in their order, with their indices there.
    TRenumber CopyUsed(const TUsed& used, TAttributePalette& into) const;
    void Clear();
    void Swap(TAttributePalette& other) noexcept;

    std::string CheckInvariants() const;

private:
    void ForgetFound() { m_lastFound = m_lastButOne = 0; }

    std::vector<TTextAttributes> m_entries;
    std::size_t m_lastFound = 0;
    std::size_t m_lastButOne = 0;
};

// The set each entry of a palette becomes under one change, worked out once for each entry:
// a change over many runs meets the same few entries again and again.
class TChangedEntries {
public:
    explicit TChangedEntries(const TAttributeChange& change) : m_change(change) { m_entry.fill(kUnknown); }

    // The index in into of what entry of from becomes (from may be into); -1 when into is full.
    int Of(const TAttributePalette& from, TAttributePalette::TIndex entry, TAttributePalette& into)
    {
        if (m_entry[entry] == kUnknown) {
            TTextAttributes changed = from[entry];
            m_change.ApplyTo(changed);
            m_entry[entry] = std::int16_t(into.FindOrAdd(changed));
        }
        return m_entry[entry];
    }

private:
    static constexpr std::int16_t kUnknown = -2;
    const TAttributeChange& m_change;
    std::array<std::int16_t, TAttributePalette::kLimit> m_entry;
};
