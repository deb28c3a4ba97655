// Benchmarks of what a screen reader asks the text view: the line, word and character at an
// offset, a character's attributes and place, in documents of 1 and 100 MB and on a line of
// 50 MB. Each should take the same time whatever the document's size.
#include "offscreen_main.h"
#include "text_view/rich_edit.h"
#include "staff_line.h"
#include "tab_generator.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

// A view loaded as the loader does in Tablature Mode (staff lines teal, the rest silver).
class TViewFixture {
public:
    explicit TViewFixture(const std::string& text)
    {
        m_edit.resize(800, 600);
        m_edit.show();
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            m_edit.SelAttributes().SetColor(IsStaffLine(line) ? clTabLine : clSilver);
            m_edit.Lines().Add(line);
            pos = end + 1;
        }
        m_edit.SetSelStart(0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QAccessibleTextInterface& Text() { return *QAccessible::queryAccessibleInterface(&m_edit)->textInterface(); }
    TRichEdit& Edit() { return m_edit; }

private:
    TRichEdit m_edit;
};

TViewFixture& DocumentFixture(int megabytes)
{
    static std::map<int, std::unique_ptr<TViewFixture>> fixtures;
    [[maybe_unused]] static const bool released = (AtRunsEnd().push_back([] { fixtures.clear(); }), true);
    auto& fixture = fixtures[megabytes];
    if (!fixture) {
        fixtures.clear();  // one large document at a time
        auto fresh = std::make_unique<TViewFixture>(GenerateTablature(std::size_t(megabytes) * kMegabyte, true, 1));
        fixtures[megabytes] = std::move(fresh);
    }
    return *fixtures[megabytes];
}

// Offsets spread over the middle of the document, the same for every run.
int OffsetAt(QAccessibleTextInterface& text, int step)
{
    const int count = text.characterCount();
    return count / 4 + int((std::int64_t(step) * 7919) % std::max(1, count / 2));
}

void BM_LineAtOffset(benchmark::State& state)
{
    QAccessibleTextInterface& text = DocumentFixture(int(state.range(0))).Text();
    int step = 0, start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.textAtOffset(OffsetAt(text, step++), QAccessible::LineBoundary, &start, &end));
}

void BM_WordAtOffset(benchmark::State& state)
{
    QAccessibleTextInterface& text = DocumentFixture(int(state.range(0))).Text();
    int step = 0, start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.textAtOffset(OffsetAt(text, step++), QAccessible::WordBoundary, &start, &end));
}

void BM_LineAfterOffset(benchmark::State& state)
{
    QAccessibleTextInterface& text = DocumentFixture(int(state.range(0))).Text();
    int step = 0, start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            text.textAfterOffset(OffsetAt(text, step++), QAccessible::LineBoundary, &start, &end));
}

void BM_Attributes(benchmark::State& state)
{
    QAccessibleTextInterface& text = DocumentFixture(int(state.range(0))).Text();
    int step = 0, start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.attributes(OffsetAt(text, step++), &start, &end));
}

void BM_CharacterRect(benchmark::State& state)
{
    QAccessibleTextInterface& text = DocumentFixture(int(state.range(0))).Text();
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.characterRect(OffsetAt(text, step++)));
}

// One line of 50 MB, one attribute run: words, characters and attributes inside it.
void BM_InsideALongLine(benchmark::State& state)
{
    static std::unique_ptr<TViewFixture> fixture;
    [[maybe_unused]] static const bool released = (AtRunsEnd().push_back([] { fixture.reset(); }), true);
    if (!fixture) {
        std::string text = GenerateTablature(50 * kMegabyte, false, 7);
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '|', '-');  // one colour throughout
        fixture = std::make_unique<TViewFixture>(text);
    }
    QAccessibleTextInterface& text = fixture->Text();
    int step = 0, start = 0, end = 0;
    for (auto _ : state) {
        const int offset = OffsetAt(text, step++);
        benchmark::DoNotOptimize(text.textAtOffset(offset, QAccessible::WordBoundary, &start, &end));
        benchmark::DoNotOptimize(text.textAtOffset(offset, QAccessible::CharBoundary, &start, &end));
        benchmark::DoNotOptimize(text.attributes(offset, &start, &end));
    }
}

}  // namespace

BENCHMARK(BM_LineAtOffset)->Arg(1)->Arg(100);
BENCHMARK(BM_LineAfterOffset)->Arg(1)->Arg(100);
BENCHMARK(BM_WordAtOffset)->Arg(1)->Arg(100);
BENCHMARK(BM_Attributes)->Arg(1)->Arg(100);
BENCHMARK(BM_CharacterRect)->Arg(1)->Arg(100);
BENCHMARK(BM_InsideALongLine);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
