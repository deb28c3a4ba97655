// A deterministic generator of guitar tablature, the input of the load and view benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Exactly `bytes` bytes of tablature as people post it: songs with a title, a tuning line,
// section headers, chord lines, lyric lines (now and then with UTF-8 letters) and six-string
// staves ("e|---3---5h7---|...") with bar lines and one- and two-digit frets. Lines end in
// LF, or CR LF when `crlf`. The same arguments always give the same text.
std::string GenerateTablature(std::size_t bytes, bool crlf, std::uint32_t seed = 1);

// The path of a file in the temporary folder that holds GenerateTablature(bytes, crlf,
// seed). The file is written once and reused by later calls and later runs; a file of the
// wrong size (an interrupted write) is written anew.
std::string TablatureFile(std::size_t bytes, bool crlf, std::uint32_t seed = 1);

// The same for tablature whose lines nearly all hold a character beyond ASCII (UTF-8, CR LF
// breaks), and for a file of nothing but LF breaks: exactly `bytes` bytes each.
std::string Utf8TablatureFile(std::size_t bytes);
std::string EmptyLinesFile(std::size_t bytes);
