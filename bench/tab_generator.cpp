// A deterministic generator of guitar tablature, the input of the load and view benchmarks.
#include "tab_generator.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>

namespace {

// A small fixed PRNG (xorshift32): the standard engines' distributions differ between
// library versions, and the benchmark input must not.
class TRandom {
public:
    // Zero is replaced because xorshift maps a zero state to zero again, so every draw would be 0.
    explicit TRandom(std::uint32_t seed) : m_state(seed == 0 ? 0x9E3779B9u : seed) {}
    std::uint32_t Next()
    {
        // The three steps depend on their order: swapping them or changing a shift gives another
        // sequence, and with it another text for the same seed.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Takes one draw and gives 0 to n - 1. n must be positive; the remainder is taken unsigned, so
    // the result is never negative.
    int Below(int n) { return int(Next() % std::uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N>
    const T& Pick(const std::array<T, N>& items)
    {
        return items[std::size_t(Below(int(N)))];
    }

private:
    std::uint32_t m_state;
};

// Order and length of these tables are part of the output, because Pick() indexes them by a draw.
// An edit changes the text for every seed but not its size, so a cached file would still be taken
// as current.
constexpr std::array<std::string_view, 12> kWords = {"love", "road", "night", "river", "home",  "heart",
                                                     "rain", "fire", "light", "down",  "again", "away"};
// These letters take two or three bytes each in UTF-8, so a lyric line has more bytes than
// letters.
constexpr std::array<std::string_view, 6> kForeignWords = {"café", "señorita", "über", "naïve", "déjà", "ἀγάπη"};
constexpr std::array<std::string_view, 10> kChords = {"Am", "C", "G", "D", "Em", "F", "E7", "Dm", "G/B", "Cadd9"};
constexpr std::array<std::string_view, 6> kSections = {"[Intro]",   "[Verse 1]", "[Chorus]",
                                                       "[Verse 2]", "[Bridge]",  "[Solo]"};
constexpr std::array<char, 6> kStrings = {'e', 'B', 'G', 'D', 'A', 'E'};
constexpr std::array<char, 5> kTechniques = {'h', 'p', '/', '\\', 'b'};

// Writes one text and gives it away: the draws come from a single generator, so adding, dropping
// or reordering any draw changes everything after it.
class TTabWriter {
public:
    TTabWriter(std::size_t bytes, bool crlf, std::uint32_t seed)
        : m_random(seed), m_bytes(bytes), m_break(crlf ? "\r\n" : "\n")
    {
        // The slack is for text written past the size, since Song() tests the size only between
        // sections. A longer overshoot merely makes the string grow.
        m_out.reserve(bytes + 4096);
    }

    std::string Take()
    {
        // Whole songs are written until the size is reached, then the surplus is cut off. The cut
        // goes by bytes, so the text may end inside a line, between CR and LF or within a UTF-8
        // letter.
        while (m_out.size() < m_bytes)
            Song();
        m_out.resize(m_bytes);
        // A member is not moved from implicitly on return; without the move the whole text would
        // be copied. Call this once, as the writer is spent afterwards.
        return std::move(m_out);
    }

private:
    void Line(std::string_view text)
    {
        m_out += text;
        m_out += m_break;
    }

    void Song()
    {
        std::string title = "Song " + std::to_string(++m_songs) + " - The ";
        title += m_random.Pick(kWords);
        title += " Band";
        Line(title);
        Line("Tuning: E A D G B E");
        Line("");
        const int sections = 3 + m_random.Below(4);
        // Three to six sections are drawn, but none is begun once the size is reached, which keeps
        // the overshoot to about one section.
        for (int i = 0; i < sections && m_out.size() < m_bytes; ++i) {
            Line(m_random.Pick(kSections));
            const int blocks = 1 + m_random.Below(3);
            for (int b = 0; b < blocks; ++b) {
                ChordLine();
                Staff();
                LyricLine();
                Line("");
            }
        }
        Line("");
    }

    void ChordLine()
    {
        std::string line;
        // Two to five chords, each after one to eight blanks, so the line itself starts with a
        // blank.
        const int chords = 2 + m_random.Below(4);
        for (int i = 0; i < chords; ++i) {
            line.append(std::size_t(1 + m_random.Below(8)), ' ');
            line += m_random.Pick(kChords);
        }
        Line(line);
    }

    void LyricLine()
    {
        std::string line;
        const int words = 4 + m_random.Below(8);
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                line += ' ';
            line += m_random.Chance(3) ? m_random.Pick(kForeignWords) : m_random.Pick(kWords);
        }
        Line(line);
    }

    // One column of the staff: a rest, a single note, or a chord, padded to one width.
    void Column(std::array<std::string, 6>& strings)
    {
        // A cell left empty is a string that does not sound; it becomes dashes below.
        std::array<std::string, 6> cells;
        // Of the ten kinds, 0 and 1 are rests, 2 and 3 chords on all six strings, and 4 to 9
        // single notes.
        const int kind = m_random.Below(10);
        if (kind >= 4) {
            const int string = m_random.Below(6);
            // The inner draw picks the range: one time in four frets 0 to 23, otherwise 0 to 9.
            cells[std::size_t(string)] = std::to_string(m_random.Below(m_random.Chance(25) ? 24 : 10));
            if (m_random.Chance(20)) {
                // A technique joins a second fret to the first: "5", 'h' and "7" make "5h7", a
                // cell three wide.
                cells[std::size_t(string)] += m_random.Pick(kTechniques);
                cells[std::size_t(string)] += std::to_string(m_random.Below(15));
            }
        } else if (kind >= 2) {
            const int root = m_random.Below(8);
            for (std::size_t s = 0; s < 6; ++s)
                cells[s] = std::to_string(root + m_random.Below(4));
        }
        std::size_t width = 0;
        for (const auto& cell : cells)
            width = std::max(width, cell.size());
        const std::size_t gap = 1 + std::size_t(m_random.Below(3));
        for (std::size_t s = 0; s < 6; ++s) {
            strings[s] += cells[s];
            // Pads every string by the same total, which keeps the staff aligned. With width 3 and
            // gap 2, "5h7" gets two dashes and an empty cell five. In a rest the width is 0 and
            // only the gap is written.
            strings[s].append(width - cells[s].size() + gap, '-');
        }
    }

    void Staff()
    {
        std::array<std::string, 6> strings;
        for (std::size_t s = 0; s < 6; ++s) {
            strings[s] = kStrings[s];
            strings[s] += "|-";
        }
        const int bars = 2 + m_random.Below(3);
        for (int bar = 0; bar < bars; ++bar) {
            const int columns = 6 + m_random.Below(6);
            for (int c = 0; c < columns; ++c)
                Column(strings);
            // Inner bar lines are followed by a dash that opens the next bar; the last one ends
            // the line.
            for (auto& string : strings)
                string += bar + 1 == bars ? "|" : "|-";
        }
        for (const auto& string : strings)
            Line(string);
    }

    TRandom m_random;
    std::size_t m_bytes;
    std::string_view m_break;
    std::string m_out;
    int m_songs = 0;
};

}  // namespace

std::string GenerateTablature(std::size_t bytes, bool crlf, std::uint32_t seed)
{
    return TTabWriter(bytes, crlf, seed).Take();
}

namespace {

// The file of that name in the temporary folder, written once from generate() and reused by
// later calls and later runs while its size is right.
std::string CachedFile(const std::string& name, std::size_t bytes, const std::function<std::string()>& generate)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code error;
    // Only the size is compared, not the content, so the name has to tell apart all texts of equal
    // size.
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) == bytes && !error)
        return path.string();
    // Written beside and renamed into place, so a concurrent run never reads half a file.
    const fs::path partial = path.string() + "." + std::to_string(::getpid()) + ".part";
    {
        const std::string text = generate();
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        // Flushing brings out write errors such as a full disk before the rename. The empty path
        // returned is how callers learn of a failure.
        if (!out.flush())
            return {};
    }
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return {};
    }
    return path.string();
}

// Tablature whose lines nearly all hold a character beyond ASCII: "\u266A " opens every
// line but every eighth; the end is filled up to the size with CR LF breaks.
std::string Utf8Tablature(std::size_t bytes)
{
    const std::string tab = GenerateTablature(bytes, true, 1);
    std::string out;
    out.reserve(bytes);
    std::size_t line = 0;
    for (std::size_t at = 0; at < tab.size();) {
        // The slice includes its line break. When no LF is left, find() gives npos and the minimum
        // makes the slice end with the text.
        const std::size_t end = std::min(tab.find('\n', at), tab.size() - 1) + 1;
        const std::string_view text(tab.data() + at, end - at);
        // Four bytes are three for the note sign and one blank. Lines are counted from 0, so those
        // numbered 7, 15, 23 and so on stay without it.
        const std::size_t prefix = line++ % 8 != 7 ? 4 : 0;
        if (out.size() + prefix + text.size() > bytes)
            break;
        if (prefix > 0)
            out += "\xE2\x99\xAA ";
        out += text;
        at = end;
    }
    // The size must come out exact, or CachedFile() would write the file anew on every call. CR LF
    // pairs fill the gap, and an odd byte left over becomes a dash.
    while (out.size() + 2 <= bytes)
        out += "\r\n";
    if (out.size() < bytes)
        out += '-';
    return out;
}

}  // namespace

std::string TablatureFile(std::size_t bytes, bool crlf, std::uint32_t seed)
{
    // The version in the name retires files written by an older generator.
    return CachedFile("ondrivel-bench-tab-v1-" + std::to_string(bytes) + (crlf ? "-crlf-" : "-lf-")
                          + std::to_string(seed) + ".txt",
                      bytes, [=] { return GenerateTablature(bytes, crlf, seed); });
}

std::string Utf8TablatureFile(std::size_t bytes)
{
    return CachedFile("ondrivel-bench-utf8-tab-v1-" + std::to_string(bytes) + ".txt", bytes,
                      [=] { return Utf8Tablature(bytes); });
}

std::string EmptyLinesFile(std::size_t bytes)
{
    // The content follows from the size alone, so the name needs neither a seed nor a version.
    return CachedFile("ondrivel-bench-empty-lines-" + std::to_string(bytes) + ".txt", bytes,
                      [=] { return std::string(bytes, '\n'); });
}
