// Tests of the text view when memory runs out where no handler runs: painting, the caret's
// blink and what assistive technologies ask.
#include "text_view/rich_edit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QImage>
#include <QTest>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

// Allocation failures on demand, for the program's own code alone: Qt's libraries are built
// without exceptions, and one thrown through them skips their clean-ups, so what they
// allocate never fails here. While g_allocationsLeft is not negative it counts down with
// each allocation of our code, and the one that finds it at 0 fails; while g_failAll is set
// every one fails.
static int g_allocationsLeft = -1;
static bool g_failAll = false;
static const void* g_ownImage = nullptr;  // where the test program is loaded

static bool FromOwnCode(const void* caller)
{
    Dl_info info;
    return g_ownImage != nullptr && dladdr(caller, &info) != 0 && info.dli_fbase == g_ownImage;
}

__attribute__((noinline)) void* operator new(std::size_t size)
{
    if ((g_failAll || g_allocationsLeft >= 0) && FromOwnCode(__builtin_return_address(0))) {
        if (g_failAll)
            throw std::bad_alloc();
        if (g_allocationsLeft == 0) {
            g_allocationsLeft = -1;
            throw std::bad_alloc();
        }
        --g_allocationsLeft;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlue = 0x00FF0000;

bool AllPixels(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
        }
    }
    return true;
}

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

class TstRichEditMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paintShowsTheBackgroundWhenMemoryRunsOut();
    void paintTriesAgainLaterNotAtOnce();
    void caretBlinkSurvivesRunningOutOfMemory();
    void accessibleQueriesAnswerNothingWhenMemoryRunsOut_data();
    void accessibleQueriesAnswerNothingWhenMemoryRunsOut();

private:
    TRichEdit& Edit() { return *m_edit; }
    // Drops the laid-out lines, so the next paint lays them out (and allocates) again.
    void ForgetLayout() { Edit().SetColor(Edit().Color()); }
    QImage Render()
    {
        QImage image(Edit().viewport()->size(), QImage::Format_RGB32);
        Edit().viewport()->render(&image);
        return image;
    }

    std::unique_ptr<TRichEdit> m_edit;
};

void TstRichEditMemory::initTestCase()
{
    Dl_info info;
    QVERIFY(dladdr(reinterpret_cast<const void*>(&FromOwnCode), &info) != 0);
    g_ownImage = info.dli_fbase;
}

// Three short lines in two colours on black, and a hundred more below the view's edge.
void TstRichEditMemory::init()
{
    m_edit = std::make_unique<TRichEdit>();
    Edit().SetBounds(0, 0, 320, 120);
    Edit().SelAttributes().SetColor(kRed);
    Edit().Lines().Add(QStringLiteral("e|--3--5--|"));
    Edit().SelAttributes().SetColor(kBlue);
    Edit().Lines().Add(QStringLiteral("B|--5-----|"));
    Edit().Lines().Add(QStringLiteral("G|--------|"));
    for (int i = 0; i < 100; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
}

void TstRichEditMemory::cleanup()
{
    g_allocationsLeft = -1;
    g_failAll = false;
    m_edit.reset();
}

// A paint that fails at any allocation covers what it drew with the background, and throws
// nothing; the first that does not fail shows the text as before.
void TstRichEditMemory::paintShowsTheBackgroundWhenMemoryRunsOut()
{
    ForgetLayout();
    const QImage text = Render();
    const QRgb background = qRgb(0, 0, 0);
    QVERIFY(!AllPixels(text, background));
    for (int failAt = 0;; ++failAt) {
        QVERIFY2(failAt < 1000, "the paint never succeeded");
        QCoreApplication::processEvents();
        ForgetLayout();
        g_allocationsLeft = failAt;
        const QImage image = Render();
        const bool failed = g_allocationsLeft == -1;
        g_allocationsLeft = -1;
        if (!failed) {
            QVERIFY(failAt > 0);
            QCOMPARE(image, text);
            break;
        }
        QVERIFY2(AllPixels(image, background), qPrintable(QString("failed at allocation %1").arg(failAt)));
    }
}

// While memory stays short the view paints again now and then, not in a loop that keeps the
// event loop busy; once there is memory again the next of those paints shows the text,
// without anything else asking for it.
void TstRichEditMemory::paintTriesAgainLaterNotAtOnce()
{
    TPaintCounter counter(*Edit().viewport());
    QCoreApplication::processEvents();
    const QImage text = Edit().viewport()->grab().toImage();
    ForgetLayout();
    counter.Paints = 0;
    g_failAll = true;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    g_failAll = false;
    QVERIFY(counter.Paints >= 1);
    QVERIFY2(counter.Paints <= 3, qPrintable(QString("%1 paints").arg(counter.Paints)));
    const int paints = counter.Paints;
    QTRY_VERIFY(counter.Paints > paints);
    QCOMPARE(Render(), text);
}

// The blink lays out the caret's line when it is out of sight; failing there, it leaves the
// view to paint again.
void TstRichEditMemory::caretBlinkSurvivesRunningOutOfMemory()
{
    Edit().activateWindow();
    Edit().setFocus();
    QTRY_VERIFY(Edit().hasFocus());
    Edit().SetSelStart(Edit().Document().LineStart(90));  // below the view's edge
    QCoreApplication::processEvents();
    TPaintCounter counter(*Edit().viewport());
    g_allocationsLeft = 0;
    QTRY_COMPARE(g_allocationsLeft, -1);
    QTRY_VERIFY(counter.Paints > 0);
}

// A question to the view's accessible text, its answer written out.
using TQuery = std::function<QString(QAccessibleInterface&)>;
Q_DECLARE_METATYPE(TQuery)

void TstRichEditMemory::accessibleQueriesAnswerNothingWhenMemoryRunsOut_data()
{
    QTest::addColumn<TQuery>("query");
    QTest::addColumn<QString>("nothing");
    const auto span = [](int start, int end, const QString& text) {
        return QString("[%1, %2) %3").arg(start).arg(end).arg(text);
    };
    QTest::newRow("whole text") << TQuery([](QAccessibleInterface& view) {
        return view.textInterface()->text(0, -1);
    }) << QString();
    QTest::newRow("line at an offset") << TQuery([span](QAccessibleInterface& view) {
        int start = 0, end = 0;
        const QString text = view.textInterface()->textAtOffset(13, QAccessible::LineBoundary, &start, &end);
        return span(start, end, text);
    }) << span(-1, -1, QString());
    QTest::newRow("word after an offset") << TQuery([span](QAccessibleInterface& view) {
        int start = 0, end = 0;
        const QString text = view.textInterface()->textAfterOffset(0, QAccessible::WordBoundary, &start, &end);
        return span(start, end, text);
    }) << span(-1, -1, QString());
    QTest::newRow("character rectangle") << TQuery([](QAccessibleInterface& view) {
        const QRect rect = view.textInterface()->characterRect(15);
        return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }) << QString("0,0 0x0");
    QTest::newRow("offset at a point") << TQuery([](QAccessibleInterface& view) {
        const QPoint point = static_cast<QWidget*>(view.object())->mapToGlobal(QPoint(30, 20));
        return QString::number(view.textInterface()->offsetAtPoint(point));
    }) << QString("-1");
}

// Each query, failing at any allocation, answers as one about nothing and throws nothing;
// the first that does not fail answers as without the failures.
void TstRichEditMemory::accessibleQueriesAnswerNothingWhenMemoryRunsOut()
{
    QFETCH(TQuery, query);
    QFETCH(QString, nothing);
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(m_edit.get());
    QVERIFY(view != nullptr && view->textInterface() != nullptr);
    ForgetLayout();
    const QString answer = query(*view);
    QVERIFY(answer != nothing);
    for (int failAt = 0;; ++failAt) {
        QVERIFY2(failAt < 1000, "the query never succeeded");
        ForgetLayout();
        g_allocationsLeft = failAt;
        const QString got = query(*view);
        const bool failed = g_allocationsLeft == -1;
        g_allocationsLeft = -1;
        if (!failed) {
            QVERIFY(failAt > 0);
            QCOMPARE(got, answer);
            break;
        }
        QCOMPARE(got, nothing);
    }
}

QTEST_MAIN(TstRichEditMemory)
#include "tst_rich_edit_memory.moc"
