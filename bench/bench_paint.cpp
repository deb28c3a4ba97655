// Benchmarks of painting the text view: a page of a large document, and a line of 50 MB.
#include "offscreen_main.h"
#include "text_view/rich_edit.h"
#include "staff_line.h"
#include "tab_generator.h"
#include "view_font.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

// The view as the main window has it: Courier New 10 points, silver on black, 800 × 600.
class TPaintFixture {
public:
    TPaintFixture()
    {
        m_edit.SetFont(ViewFont());
        m_edit.resize(800, 600);
        m_edit.show();
    }

    TRichEdit& Edit() { return m_edit; }

    // Appends the text line by line as the loader does in Tablature Mode: staff lines teal,
    // the others silver.
    void Load(const std::string& text)
    {
        m_edit.Clear();
        m_edit.DefAttributes().SetColor(clSilver);
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            m_edit.SelAttributes().SetColor(clSilver);
            if (IsStaffLine(line))
                m_edit.SelAttributes().SetColor(clTabLine);
            m_edit.Lines().Add(line);
            pos = end + 1;
        }
        m_edit.SetSelStart(0);
        Settle();
    }

    // Lets the view bring its scroll bars up to date, as the event loop would.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_image = QImage(m_edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    void Paint() { m_edit.viewport()->render(&m_image); }

private:
    TRichEdit m_edit;
    QImage m_image;
};

TPaintFixture& PageFixture(int megabytes)
{
    static std::map<int, std::unique_ptr<TPaintFixture>> fixtures;
    [[maybe_unused]] static const bool released = (AtRunsEnd().push_back([] { fixtures.clear(); }), true);
    auto& fixture = fixtures[megabytes];
    if (!fixture) {
        fixtures.clear();  // one large document at a time
        auto fresh = std::make_unique<TPaintFixture>();
        fresh->Load(GenerateTablature(std::size_t(megabytes) * kMegabyte, true, 1));
        fixtures[megabytes] = std::move(fresh);
    }
    return *fixtures[megabytes];
}

TPaintFixture& LongLineFixture()
{
    static std::unique_ptr<TPaintFixture> fixture;
    [[maybe_unused]] static const bool released = (AtRunsEnd().push_back([] { fixture.reset(); }), true);
    if (!fixture) {
        std::string text = GenerateTablature(50 * kMegabyte, false, 7);
        std::replace(text.begin(), text.end(), '\n', ' ');
        fixture = std::make_unique<TPaintFixture>();
        fixture->Load(text);
    }
    return *fixture;
}

// One full repaint of the page in the middle of the document, its lines already laid out
// (an expose, a blink of the selection).
void BM_PaintPage(benchmark::State& state)
{
    TPaintFixture& fixture = PageFixture(int(state.range(0)));
    QScrollBar* bar = fixture.Edit().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    fixture.Paint();
    for (auto _ : state)
        fixture.Paint();
    state.counters["lines"] = double(fixture.Edit().Document().LineCount());
}

// Scrolling page by page from the middle: every repaint lays out the lines it shows afresh.
void BM_ScrollPage(benchmark::State& state)
{
    TPaintFixture& fixture = PageFixture(int(state.range(0)));
    QScrollBar* bar = fixture.Edit().verticalScrollBar();
    const int middle = bar->maximum() / 2;
    const int pages = std::max(1, (bar->maximum() - middle) / bar->pageStep());
    int page = 0;
    for (auto _ : state) {
        bar->setValue(middle + (page++ % pages) * bar->pageStep());
        fixture.Paint();
    }
}

// A 50 MB line without breaks, scrolled sideways to the middle and then thirty screens (a few
// thousand characters) further at every repaint, so each repaint lays out the slice in
// sight afresh.
void BM_PaintLongLine(benchmark::State& state)
{
    TPaintFixture& fixture = LongLineFixture();
    QScrollBar* bar = fixture.Edit().horizontalScrollBar();
    const int middle = bar->maximum() / 2;
    const int step = 30 * bar->pageStep();
    int page = 0;
    for (auto _ : state) {
        bar->setValue(middle + (page++ % 2000) * step);
        fixture.Paint();
    }
    state.counters["chars"] = double(fixture.Edit().GetTextLen());
}

// Appending a document line by line as the loader does, into a view on screen.
void BM_AppendLines(benchmark::State& state)
{
    const std::string text = GenerateTablature(std::size_t(state.range(0)) * kMegabyte, true, 1);
    TPaintFixture fixture;
    for (auto _ : state)
        fixture.Load(text);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// The calls a note-marking run makes for every digit, on a focused view on screen: select
// it, read its colour, recolour it.
void BM_SelectAndColour(benchmark::State& state)
{
    TPaintFixture& fixture = PageFixture(1);
    TRichEdit& edit = fixture.Edit();
    edit.SetFocus();
    fixture.Settle();
    if (!edit.hasFocus())
        state.SkipWithError("the view did not get the focus");
    const TCharPos length = edit.GetTextLen();
    TCharPos pos = 0;
    for (auto _ : state) {
        pos = edit.FindText(QStringLiteral("3"), pos + 1, length - pos - 1, {TSearchType::stMatchCase});
        if (pos < 0)
            pos = 0;
        edit.SetSelStart(pos);
        edit.SetSelLength(1);
        if (edit.SelAttributes().Color() == clTabLine)
            edit.SelAttributes().SetColor(clNote);
        else if (edit.SelAttributes().Color() == clNote)
            edit.SelAttributes().SetColor(clTabLine);
    }
    edit.SetSelStart(0);
}

}  // namespace

BENCHMARK(BM_SelectAndColour);
BENCHMARK(BM_AppendLines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLongLine)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
