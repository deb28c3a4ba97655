// Benchmarks of the main window's handlers on generated tablature: loading, Find Notes and
// Search Text, each beside the least that any implementation of it must do.
#include "Unit1.h"
#include "platform/application.h"
#include "controls/button.h"
#include "dialogs/find_dialog.h"
#include "text_view/rich_edit.h"
#include "music_stand.h"
#include "start_up.h"
#include "tab_generator.h"
#include "colour.h"
#include "decoding.h"
#include "line_facts.h"
#include "staff_line.h"
#include "text_view/rich_edit_strings.h"
#include "../tests/modal_watcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QEvent>

#include <emmintrin.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

// The file of N MB the core benchmarks read too, so the figures compare.
const std::string& FileOf(benchmark::State& state)
{
    static std::string paths[3];
    std::string& path = paths[state.range(0) >= 1000 ? 2 : state.range(0) >= 100 ? 1 : 0];
    if (path.empty())
        path = TablatureFile(std::size_t(state.range(0)) * kMegabyte, true);
    return path;
}

// What the view holds: which file, and whether its staff lines still have no marked notes.
struct TLoaded {
    std::string path;
    bool fresh = false;
};

TLoaded& Loaded()
{
    static TLoaded loaded;
    return loaded;
}

void Load(const std::string& path)
{
    Form1->LoadTextFile(QByteArray::fromStdString(path));
    Loaded() = {path, true};
}

void EnsureLoaded(const std::string& path)
{
    if (Loaded().path != path)
        Load(path);
}

// The view's text as it is stored: its lines' bytes, each break one LF.
std::string_view StoredText()
{
    return Form1->RichEdit1->Document().StoredBytes();
}

// A memory figure of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes; 0 when unknown.
long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long long kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Peak resident memory since the last reset (VmHWM), and resident memory now (VmRSS).
long long PeakResident()
{
    return StatusBytes("VmHWM:");
}

long long Resident()
{
    return StatusBytes("VmRSS:");
}

// Starts a new peak at the present resident size; false where the kernel does not allow it.
bool ResetPeakResident()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The memory the system can still hand out without swapping, in bytes (0 when unknown).
long long AvailableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    while (info >> key) {
        if (key == "MemAvailable:") {
            long long kilobytes = 0;
            info >> kilobytes;
            return kilobytes * 1024;
        }
        info.ignore(1 << 12, '\n');
    }
    return 0;
}

// Loads the file into the main window again and again, with the peak resident memory.
void LoadFile(benchmark::State& state, const std::string& path)
{
    // The file is generated in memory before it is written, and then loaded: about four
    // times its size at once.
    const long long needed = 4 * state.range(0) * (long long)kMegabyte;
    if (state.range(0) >= 1000 && AvailableMemory() < needed) {
        state.SkipWithError(("skipped: " + std::to_string(needed >> 20) + " MB of available memory needed").c_str());
        return;
    }
    if (path.empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // The peak counts from a view emptied of whatever an earlier benchmark left in it.
    Form1->RichEdit1->Clear();
    Loaded() = {};
    ::malloc_trim(0);
    const bool peakReset = ResetPeakResident();
    const long long before = PeakResident();
    for (auto _ : state)
        Load(path);
    const double fileBytes = double(state.range(0)) * double(kMegabyte);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileBytes));
    if (!peakReset) {
        state.SetLabel("peak not measured: /proc/self/clear_refs refused");
        return;
    }
    const long long peak = PeakResident();
    state.counters["peak_MB"] = double(peak) / double(kMegabyte);
    state.counters["peak_per_file_byte"] = double(peak) / fileBytes;
    state.counters["growth_per_file_byte"] = double(peak - before) / fileBytes;
}

void BM_LoadTextFile(benchmark::State& state)
{
    LoadFile(state, FileOf(state));
}

// Tablature with a character beyond ASCII on nearly every line.
void BM_LoadTextFile_Utf8(benchmark::State& state)
{
    LoadFile(state, Utf8TablatureFile(std::size_t(state.range(0)) * kMegabyte));
}

// Nothing but LF breaks: a line for every byte.
void BM_LoadTextFile_EmptyLines(benchmark::State& state)
{
    LoadFile(state, EmptyLinesFile(std::size_t(state.range(0)) * kMegabyte));
}

// A file's plain lines cut into runs as a load reads them: a run ends where the line kind
// (staff or other) flips, and where the reader's block of 1 MiB ends (a block starts at a
// line's start). Lines of more than 48 characters on average come with their LFs found (the
// reader's Ends), shorter ones without, as the reader hands them on.
struct TRoomRun {
    std::size_t From = 0;
    TPlainLines Lines;
    std::size_t EndsFrom = 0;
    std::size_t EndsCount = 0;
};

struct TRoomBlock {
    std::size_t From = 0;
    std::size_t To = 0;
    std::size_t FirstRun = 0;
    std::size_t EndRun = 0;
};

struct TRoomFile {
    std::string Bytes;
    std::vector<TRoomRun> Runs;
    std::vector<TRoomBlock> Blocks;
    std::vector<std::uint32_t> Ends;
};

TRoomFile CutIntoRuns(const std::string& path)
{
    TRoomFile file;
    std::ifstream in(path, std::ios::binary);
    file.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string_view bytes = file.Bytes;
    const auto lines = std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    const bool withEnds = lines > 0 && bytes.size() > 48 * lines;
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    TRoomRun run;
    TRoomBlock block;
    const auto close = [&](std::size_t to) {
        if (run.Lines.Lines > 0) {
            run.Lines.Bytes = bytes.substr(run.From, to - run.From);
            file.Runs.push_back(run);
        }
        run = {};
        run.From = to;
        run.EndsFrom = file.Ends.size();
    };
    const auto closeBlock = [&](std::size_t to) {
        close(to);
        block.To = to;
        block.EndRun = file.Runs.size();
        if (block.EndRun > block.FirstRun)
            file.Blocks.push_back(block);
        block = {to, to, file.Runs.size(), file.Runs.size()};
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t lf = bytes.find('\n', at);
        if (lf == std::string_view::npos)
            break;
        if (lf >= block.From + kBlock)
            closeBlock(at);
        const bool cr = lf > at && bytes[lf - 1] == '\r';
        const std::string_view line = bytes.substr(at, lf - at - (cr ? 1 : 0));
        const bool staff = IsStaffLine(line);
        if (run.Lines.Lines > 0 && staff != run.Lines.Staff)
            close(at);
        run.Lines.Staff = staff;
        run.Lines.Tab = run.Lines.Tab || line.find('\t') != std::string_view::npos;
        // A line beyond ASCII (the tablature's lyrics have some) counts the units it decodes to.
        const bool high = !IsAscii(line);
        const std::size_t units = high ? Utf16Length(line) : line.size();
        run.Lines.Utf8 = run.Lines.Utf8 || high;
        run.Lines.Longest = std::max(run.Lines.Longest, units);
        run.Lines.Chars += units + 2;
        ++run.Lines.Lines;
        if (withEnds) {
            file.Ends.push_back(std::uint32_t((lf - run.From) * 2 + (cr ? 1 : 0)));
            ++run.EndsCount;
        }
        at = lf + 1;
    }
    closeBlock(at);  // a last line without a break is no plain line
    for (TRoomRun& r : file.Runs)
        r.Lines.Ends = std::span<const std::uint32_t>(file.Ends.data() + r.EndsFrom, r.EndsCount);
    return file;
}

// The load's appends as they are once every block is read into the view's room: each block
// is put into the room (untimed, as the read would) just before its runs go in, as the loader
// hands them on, each in its colour. Measures the document's and the view's part of a load.
void AppendInRoom(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    const TRoomFile file = CutIntoRuns(path);
    TRichEdit* view = Form1->RichEdit1;
    Loaded() = {};
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view->Clear();
        view->Reserve(TCharPos(file.Bytes.size() + file.Bytes.size() / 16 + 2));
        const TReadRoom room = view->ReadRoom();
        state.ResumeTiming();
        {
            const TRichEditStrings::TUpdate update(view->Lines());
            for (const TRoomBlock& block : file.Blocks) {
                state.PauseTiming();
                const std::span<char> spare = room.Spare(room.Owner);
                if (spare.size() < block.To - block.From) {
                    state.SkipWithError("no room reserved for the file");
                    return;
                }
                std::memcpy(spare.data(), file.Bytes.data() + block.From, block.To - block.From);
                state.ResumeTiming();
                for (std::size_t r = block.FirstRun; r < block.EndRun; ++r) {
                    const TRoomRun& run = file.Runs[r];
                    TPlainLines lines = run.Lines;
                    lines.Bytes = std::string_view(spare.data() + (run.From - block.From), run.Lines.Bytes.size());
                    view->SelAttributes().SetColor(lines.Staff ? clTabLine : LineColour);
                    view->Lines().Add(lines);
                }
            }
        }
        lines = std::size_t(view->Lines().Count());
    }
    if (lines == 0)
        state.SkipWithError("nothing went in");
    view->Clear();
    state.counters["runs"] = double(file.Runs.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.Bytes.size()));
}

void BM_AppendInRoom(benchmark::State& state)
{
    AppendInRoom(state, FileOf(state));
}

void BM_AppendInRoom_EmptyLines(benchmark::State& state)
{
    AppendInRoom(state, EmptyLinesFile(std::size_t(state.range(0)) * kMegabyte));
}

// The floor of Find Notes: one pass over the view's text that counts its digits, sixteen
// bytes at a time (marking them can be no cheaper than finding them).
void BM_DigitScanLimit(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    EnsureLoaded(path);
    const std::string_view text = StoredText();
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (auto _ : state) {
        std::size_t digits = 0;
        std::size_t i = 0;
        for (; i + 16 <= text.size(); i += 16) {
            // b - '0' <= 9, unsigned: min(b - '0', 9) == b - '0'.
            const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), zero);
            digits += std::size_t(
                std::popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, nine), x)))));
        }
        for (; i < text.size(); ++i)
            digits += text[i] >= '0' && text[i] <= '9' ? 1 : 0;
        benchmark::DoNotOptimize(digits);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// The floor of marking the notes: the edges of the stored text's digit stretches found 64
// bytes at a time, and a 16-bit run written for each into a fresh list (its pages faulted in
// as the run list's are), with nothing of positions, groups or the runs before.
void BM_NoteRunsLimit(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    EnsureLoaded(path);
    const std::string_view text = StoredText();
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    std::size_t runs = 0;
    for (auto _ : state) {
        auto* const out = static_cast<std::uint16_t*>(std::malloc((text.size() + 80) * sizeof(std::uint16_t)));
        if (out == nullptr) {
            state.SkipWithError("no memory for the runs");
            return;
        }
        std::size_t written = 0;
        std::uint64_t inside = 0;
        for (std::size_t at = 0; at + 64 <= text.size(); at += 64) {
            std::uint64_t hits = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i x = _mm_sub_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + std::size_t(16 * k))), zero);
                hits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, nine), x))))
                    << (16 * k);
            }
            std::uint64_t edges = hits ^ ((hits << 1) | inside);
            inside = hits >> 63;
            const int count = std::popcount(edges);
            for (int done = 0; done < count; done += 16) {
                for (int k = 0; k < 16; ++k) {
                    out[written + std::size_t(done + k)] = std::uint16_t(
                        (at + std::size_t(__builtin_ctzll(edges | (std::uint64_t(1) << 63)))) << 4);
                    edges &= edges - 1;
                }
            }
            written += std::size_t(count);
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
        runs = written;
    }
    state.counters["runs"] = double(runs);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// A whole run of Find Notes as the button gives it, both messages answered at once, on a
// view freshly loaded for every run (the notes of the run before are no longer teal).
void BM_FindNotes(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    TModalWatcher watcher;
    std::size_t characters = 0;
    long long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (Loaded().path != path || !Loaded().fresh)
            Load(path);
        characters = std::size_t(Form1->RichEdit1->GetTextLen());
        ::malloc_trim(0);
        before = Resident();
        state.ResumeTiming();
        Form1->Button2->Click();
        Loaded().fresh = false;
    }
    if (watcher.seen.size() != 2 * std::size_t(state.iterations()))
        state.SkipWithError("Find Notes did not show its two messages");
    // What the marks cost in memory: resident before the last run and after it.
    ::malloc_trim(0);
    state.counters["resident_before_MB"] = double(before) / double(kMegabyte);
    state.counters["resident_after_MB"] = double(Resident()) / double(kMegabyte);
    state.counters["runs"] = double(Form1->RichEdit1->Document().Runs().RunCount());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(characters));
}

// The search string of the search benchmarks: the last line of the text, which occurs
// nowhere before it (checked). Empty when that does not hold.
QString LastLine(std::size_t* lineStart)
{
    const TDocument& document = Form1->RichEdit1->Document();
    TLineNo line = document.LineCount() - 1;
    while (line > 0 && document.LineLength(line) == 0)
        --line;
    const TCharPos start = document.LineStart(line);
    const TCharPos length = std::min<TCharPos>(document.LineLength(line), TFindDialog::MaxFindTextLength);
    const std::u16string needle = document.Text(start, length);
    if (needle.size() < 2 || document.Find(needle, 0, document.Length()) != start)
        return {};
    *lineStart = std::size_t(start);
    return QString::fromStdU16String(needle);
}

// Both search benchmarks: the document loaded, and the text of its last line, which is what
// they look for (empty, with the benchmark skipped, when that cannot be had).
QString SearchSetUp(benchmark::State& state, std::size_t* lineStart)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return {};
    }
    EnsureLoaded(path);
    const QString needle = LastLine(lineStart);
    if (needle.isEmpty())
        state.SkipWithError("the last line also occurs earlier");
    return needle;
}

// One Find Next from the top of the document for the last line's text.
void BM_SearchText(benchmark::State& state)
{
    std::size_t expected = 0;
    const QString needle = SearchSetUp(state, &expected);
    if (needle.isEmpty())
        return;
    TModalWatcher watcher;
    Form1->FindDialog2->SetFindText(needle);
    for (auto _ : state) {
        state.PauseTiming();
        Form1->RichEdit1->SetSelStart(0);
        state.ResumeTiming();
        Form1->FindDialog2Find(Form1->FindDialog2);
    }
    if (!watcher.seen.empty() || Form1->RichEdit1->SelStart() != TCharPos(expected))
        state.SkipWithError("the search did not select the last line");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(expected));
}

// The floor of Search Text: the C library's memmem over the file's own bytes, for the bytes
// of the same last line.
void BM_SearchLimit(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (path.empty() || bytes.empty()) {
        state.SkipWithError("cannot read the tablature file");
        return;
    }
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
        --end;
    const std::size_t lineStart = bytes.rfind('\n', end == 0 ? 0 : end - 1) + 1;
    const std::string needle = bytes.substr(lineStart,
                                            std::min<std::size_t>(end - lineStart, TFindDialog::MaxFindTextLength));
    const void* found = nullptr;
    for (auto _ : state) {
        found = ::memmem(bytes.data(), bytes.size(), needle.data(), needle.size());
        benchmark::DoNotOptimize(found);
    }
    if (found != bytes.data() + lineStart)
        state.SkipWithError("memmem did not find the last line where it starts");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(lineStart));
}

// The Default button on a freshly loaded document (its staff lines in their own colour, so
// the restyle has every run of the load to remove).
void BM_Restyle(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    std::size_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (Loaded().path != path || !Loaded().fresh)
            Load(path);
        runs = Form1->RichEdit1->Document().Runs().RunCount();
        state.ResumeTiming();
        Form1->Button6->Click();
        Loaded().fresh = false;
    }
    state.counters["runs"] = double(runs);
}

// One zoom step on a loaded document, up and down by turns (10 and 11 points, Tablature
// Mode), with the page in sight painted: what Ctrl+= or Ctrl+Minus costs until it shows.
void BM_Zoom(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    EnsureLoaded(path);
    // Painting needs the window on the (offscreen) screen; the benchmarks before this one
    // never show it.
    Form1->Show();
    QCoreApplication::processEvents();
    TRichEdit* view = Form1->RichEdit1;
    if (!view->viewport()->isVisible()) {
        state.SkipWithError("the view is not shown, so nothing would be painted");
        return;
    }
    view->SetFirstVisibleLine(TLineNo(view->Document().LineCount().Value() / 2));
    int direction = 1;
    for (auto _ : state) {
        MusicStand().Zoom.Step(direction);
        view->viewport()->repaint();
        direction = -direction;
    }
    state.counters["runs"] = double(view->Document().Runs().RunCount());
}

// Scrolling page by page from the middle after Find Notes, each repaint laying out the lines
// it shows afresh: with the notes as the button leaves them, kept apart from the runs (0),
// and folded into the runs by a change of one character to its own colour (1), as the runs
// held them before.
void BM_ScrollAfterFindNotes(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    TModalWatcher watcher;
    Load(path);
    Form1->Button2->Click();
    Loaded().fresh = false;
    TRichEdit* view = Form1->RichEdit1;
    if (state.range(1) == 1) {
        view->SetSelStart(0);
        view->SetSelLength(1);
        view->SelAttributes().SetColor(view->SelAttributes().Color());
    }
    Form1->Show();
    QCoreApplication::processEvents();
    if (!view->viewport()->isVisible()) {
        state.SkipWithError("the view is not shown, so nothing would be painted");
        return;
    }
    QScrollBar* bar = view->verticalScrollBar();
    const int middle = bar->maximum() / 2;
    const int pages = std::max(1, (bar->maximum() - middle) / bar->pageStep());
    int page = 0;
    for (auto _ : state) {
        bar->setValue(middle + (page++ % pages) * bar->pageStep());
        view->viewport()->repaint();
    }
    state.counters["runs"] = double(view->Document().Runs().RunCount());
    state.counters["notes_apart"] = double(view->Document().Runs().HasNotes());
}

// Select All and Copy by their keys in the view, and a program asking for the text once:
// what a paste of the whole document costs.
void BM_CopyAll(benchmark::State& state)
{
    const std::string& path = FileOf(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the tablature file");
        return;
    }
    EnsureLoaded(path);
    TRichEdit* view = Form1->RichEdit1;
    const auto press = [view](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(view, &event);
    };
    qsizetype size = 0;
    for (auto _ : state) {
        press(Qt::Key_A);
        press(Qt::Key_C);
        size = QGuiApplication::clipboard()->text().size();
        benchmark::DoNotOptimize(size);
    }
    if (size == 0 || size >= view->GetTextLen())
        state.SkipWithError("the clipboard did not get the text with LF breaks");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMegabyte));
}

}  // namespace

BENCHMARK(BM_CopyAll)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_Utf8)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile_EmptyLines)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendInRoom)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendInRoom_EmptyLines)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitScanLimit)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteRunsLimit)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNotes)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLimit)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchText)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
// Every run loads afresh (untimed), so a fixed count keeps the benchmark short.
BENCHMARK(BM_Restyle)->Arg(1)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAfterFindNotes)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No display is needed: the main window is built and painted offscreen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qtApplication(argc, argv);
    TApplication application;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The program as main starts it, with no file to open: the benchmark's own arguments
    // are not the program's.
    char* programOnly[] = {argv[0], nullptr};
    StartProgram(application, 1, programOnly);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndProgram();
    return 0;
}
