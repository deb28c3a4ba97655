// What a line of bytes holds, found in one pass: the tests a load makes of every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Each field is true when the line holds that byte at least once. A field that is false
// holds for every part of the line too, so a consumer of a cut or shortened line may rely on
// the facts of the whole line for "none of these" and look again only where one was seen.
struct TLineFacts {
    bool Lf = false;
    bool Cr = false;
    bool Nul = false;
    bool Tab = false;
    bool Bar = false;   // "|", the staff-line mark
    bool High = false;  // a byte of 128 or more: the line is not ASCII
};

// A line as the reader hands it out: its bytes, without the break, and what they hold. The
// bytes stay valid until the reader reads on. Open: these are a part of the line, and more of
// it (maybe nothing more) comes next; no break follows them.
struct TLine {
    std::string_view Bytes;
    TLineFacts Facts;
    bool Open = false;
};

// Whole lines read in a row, each with its LF (and the CR of a CR LF break), that a consumer
// may take as they are: no other CR, no NUL, no byte above 127 (or, when asked for, each line
// valid UTF-8), none opening with Ctrl+Z, all of one kind (staff lines or not) when asked.
// Lines: how many; Chars: what they hold as the view keeps them (UTF-16 units: a byte of
// ASCII is one), each break as two characters.
struct TPlainLines {
    std::string_view Bytes;
    std::size_t Lines = 0;
    std::size_t Chars = 0;
    std::size_t Longest = 0;   // the most characters a line holds, its break left out
    bool Tab = false;          // a tab in one of them
    bool Staff = false;        // of the first line; with the same kind asked for, of every line
    bool Utf8 = false;         // a line beyond ASCII among them: the bytes are UTF-8, not one character each
    bool NextNotUtf8 = false;  // the run ends at a line beyond ASCII that is not valid UTF-8
    // Where the LFs of the first lines lie, as the reader found them, so that the consumer
    // need not look for them again: each the LF's offset in Bytes times two, plus one when a
    // CR comes just before it. May hold fewer than Lines (then the rest are not given; a run
    // of short lines gives none), never more; valid as long as Bytes.
    std::span<const std::uint32_t> Ends;
};

// Room a reader may read its blocks into instead of a block of its own: the unused room at
// the end of a store, which its consumer fills from the front as lines are taken. Spare gives
// the room as it stands (empty when there is none); the reader asks anew before every block.
struct TReadRoom {
    std::span<char> (*Spare)(void* owner) = nullptr;
    void* Owner = nullptr;
};

TLineFacts ScanLine(std::string_view line);

// The reader's pass: finds the first LF of the n bytes at data and returns its offset (n when
// there is none). facts are those of the bytes before it, except that a CR just before the
// LF, the CR of a CR LF break, is not counted in Cr.
// Where the CPU has AVX2 the scan runs 32 bytes at a time, else 16, with the same results.
std::size_t ScanToLf(const char* data, std::size_t n, TLineFacts& facts);

// For tests only: makes ScanToLf run the baseline scan (true) or the fastest this CPU has
// (false). Returns whether this CPU has a scan other than the baseline.
bool UseBaselineScan(bool baseline);
