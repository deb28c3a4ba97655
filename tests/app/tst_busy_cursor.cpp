// The busy pointer of the long handlers on the real main window: up while a load or a Find
// Notes run works, the normal pointer over the boxes they show, and gone afterwards, also
// when the handler failed.
#include "program_fixture.h"

#include "platform/busy_cursor.h"
#include "controls/button.h"
#include "controls/progress_bar.h"

#include <QCursor>
#include <QScrollBar>

#include <stdexcept>

namespace {

// The shape of the application's override cursor, or -1 while there is none.
int OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? int(cursor->shape()) : -1;
}

constexpr int kNone = -1;
constexpr int kBusy = int(Qt::WaitCursor);
constexpr int kNormal = int(Qt::ArrowCursor);

// Records the override cursor each time the watched object sees an event of one type while
// no modal box is up.
class TCursorProbe : public QObject {
public:
    TCursorProbe(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    QList<int> shapes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only what is painted outside the boxes, which have the normal pointer.
        if (event->type() == m_type && QApplication::activeModalWidget() == nullptr)
            shapes << OverrideShape();
        return false;
    }

private:
    QEvent::Type m_type;
};

}  // namespace

class TestBusyCursor : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;

    QByteArray WriteFile(const QByteArray& bytes)
    {
        return WriteTestFile(m_dir, QStringLiteral("tab.txt"), bytes);
    }

private slots:
    void init() { m_program = std::make_unique<TProgram>(); }
    void cleanup()
    {
        m_program.reset();
        QCOMPARE(OverrideShape(), kNone);
    }

    // The guard alone: nested guards keep the pointer busy until the outermost goes, an
    // exception takes its guard down with it, and a box shown meanwhile has the normal one.
    void guard()
    {
        QCOMPARE(OverrideShape(), kNone);
        try {
            const TBusyCursor outer;
            QCOMPARE(OverrideShape(), kBusy);
            {
                const TBusyCursor inner;
                QCOMPARE(TBusyCursor::Depth(), 2);
                const TNormalCursorScope box;
                QCOMPARE(OverrideShape(), kNormal);
            }
            QCOMPARE(OverrideShape(), kBusy);
            throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(OverrideShape(), kNone);
        QCOMPARE(TBusyCursor::Depth(), 0);
        const TNormalCursorScope noBusyCursor;  // sets nothing when nothing is busy
        QCOMPARE(OverrideShape(), kNone);
    }

    // Each pass of Find Notes steps the bar, which paints at once: the pointer is busy then;
    // over the two messages it is the normal one; afterwards there is none.
    void findNotes()
    {
        Form1->LoadTextFile(WriteFile("e|-1-2-|\nB|-3-4-|\n"));
        TCursorProbe probe(Form1->ProgressBar1, QEvent::Paint);
        TModalWatcher watcher;
        QList<int> overBoxes;
        watcher.onBox = [&](const TSeenBox&) { overBoxes << OverrideShape(); };
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(watcher.Texts(),
                 (QStringList{QStringLiteral("Processing Tablature"), QStringLiteral("Processing Completed")}));
        QCOMPARE(overBoxes, (QList<int>{kNormal, kNormal}));
        // Ten passes, ten steps of the bar, each painted there and then (and the bar's reset
        // at the end); nothing painted outside the boxes before the handler ended lacked it.
        QVERIFY2(probe.shapes.count(kBusy) >= 10, qPrintable(QString::number(probe.shapes.count(kBusy))));
        QCOMPARE(OverrideShape(), kNone);
    }

    // A load empties the view first, which scrolls a scrolled view back to the top there
    // and then: the pointer is busy by then, and gone when the load is done.
    void load()
    {
        QByteArray longFile;
        for (int i = 0; i < 200; ++i)
            longFile += "e|-" + QByteArray::number(i) + "-|\n";
        Form1->LoadTextFile(WriteFile(longFile));
        QScrollBar* bar = Form1->RichEdit1->verticalScrollBar();
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 10);
        bar->setValue(10);
        QList<int> shapes;
        connect(bar, &QScrollBar::valueChanged, this, [&shapes] { shapes << OverrideShape(); });
        Form1->LoadTextFile(WriteTestFile(m_dir, QStringLiteral("other.txt"), "short\n"));
        QCOMPARE(shapes.value(0, kNone), kBusy);
        QCOMPARE(OverrideShape(), kNone);
    }

    // A load that fails (the view refuses a line) leaves through the dispatch: the pointer
    // is normal again before the error report is up, and stays so.
    void failedLoad()
    {
        Form1->RichEdit1->SetMaxLength(4);
        const QByteArray path = WriteFile("e|-3-|\n");
        TModalWatcher watcher;
        QList<int> overBoxes;
        watcher.onBox = [&](const TSeenBox&) { overBoxes << OverrideShape(); };
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        QCOMPARE(overBoxes, QList<int>{kNone});
        QCOMPARE(OverrideShape(), kNone);
        QCOMPARE(TBusyCursor::Depth(), 0);
    }
};

ONDRIVEL_APP_TEST_MAIN(TestBusyCursor)
#include "tst_busy_cursor.moc"
