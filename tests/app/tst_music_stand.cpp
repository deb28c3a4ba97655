// The commands for playing from the screen on the real main window: zoom as Font Settings
// with only the size changed, hands-free scrolling and what stops it, reload keeping the
// place, and where the next song counts from.
#include "program_fixture.h"

#include "browse/file_list_box.h"
#include "controls/radio_button.h"
#include "controls/status_bar.h"
#include "dialogs/font_dialog.h"
#include "files/dir_listing.h"
#include "files/display_name.h"
#include "music_stand.h"
#include "usage.h"

#include <QDir>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// A tablature of that many staff lines, each under a caption line, numbered.
QByteArray Tab(int verses)
{
    QByteArray text;
    for (int i = 0; i < verses; ++i)
        text += "Verse " + QByteArray::number(i) + "\ne|--" + QByteArray::number(i % 10) + "--|-----|\n";
    return text;
}

// Every character's size, as one value when all agree, else -1.
int UniformSize()
{
    const TDocument& document = Form1->RichEdit1->Document();
    const int size = document.AttributesAt(0).Size;
    for (TCharPos pos = 0; pos < document.Length(); ++pos)
        if (document.AttributesAt(pos).Size != size)
            return -1;
    return size;
}

TRichEdit* View()
{
    return Form1->RichEdit1;
}

void Wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Something done while the scrolling runs, with the path of the song shown.
using TAct = std::function<void(const QByteArray& song)>;
Q_DECLARE_METATYPE(TAct)

class TstMusicStand : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TProgram> m_program;
    QByteArray m_song;

    void Start(const std::vector<QByteArray>& arguments = {})
    {
        m_program = std::make_unique<TProgram>(arguments);
        Form1->Show();
    }

private slots:
    void initTestCase()
    {
        // No session bus: the screen saver is never asked, and no bus is started for it.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_song = WriteTestFile(*m_dir, QStringLiteral("song.txt"), Tab(200));
    }

    void cleanup()
    {
        m_program.reset();
        m_dir.reset();
    }

    // A step restyles as Font Settings does after OK with that size, in the current mode,
    // and leaves the caret, the selection (its direction too) and the top line in place.
    void zoomSteps_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::addColumn<int>("startSize");
        QTest::addColumn<int>("step");  // 1 larger, -1 smaller, 0 normal size
        QTest::addColumn<int>("expected");
        QTest::newRow("tablature, larger") << false << 10 << 1 << 11;
        QTest::newRow("tablature, smaller") << false << 10 << -1 << 9;
        QTest::newRow("text viewer, larger past 12") << true << 12 << 1 << 14;
        QTest::newRow("between offered sizes, larger") << false << 13 << 1 << 14;
        QTest::newRow("between offered sizes, smaller") << true << 13 << -1 << 12;
        QTest::newRow("largest offered, larger: nothing") << false << 72 << 1 << 72;
        QTest::newRow("smallest offered, smaller: nothing") << true << 6 << -1 << 6;
        QTest::newRow("normal size from 20") << true << 20 << 0 << 10;
    }

    void zoomSteps()
    {
        QFETCH(bool, textViewer);
        QFETCH(int, startSize);
        QFETCH(int, step);
        QFETCH(int, expected);
        Start();
        if (textViewer)
            QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 8));
        Form1->FontDialog1->Font().SetSize(startSize);
        Form1->LoadTextFile(m_song);
        const QString colours = ColourMask();
        const int sizeBefore = UniformSize();
        View()->Select(900, 700);  // made backwards: the caret before the anchor
        View()->SetFirstVisibleLine(120);

        TZoom& zoom = MusicStand().Zoom;
        step == 0 ? zoom.NormalSize() : zoom.Step(step);

        QCOMPARE(Form1->FontDialog1->Font().Size(), expected);
        QCOMPARE(UniformSize(), expected == startSize ? sizeBefore : expected);
        if (textViewer) {
            TTextAttributes font = Form1->FontDialog1->Font().Attributes();
            font.Size = UniformSize();
            QCOMPARE(View()->Document().AttributesAt(0), font);
            QCOMPARE(View()->Document().AttributesAt(View()->GetTextLen() - 1), font);
        } else {
            QCOMPARE(ColourMask(), colours);  // staff lines keep their teal
        }
        QCOMPARE(View()->Selection().Anchor(), TCharPos(900));
        QCOMPARE(View()->Selection().Caret(), TCharPos(700));
        QCOMPARE(View()->FirstVisibleLine(), TLineNo(120));
        View()->Document().CheckInvariants();
    }

    // Ctrl+wheel over the view steps by whole notches, gathered from finer wheels, and does
    // not scroll; the wheel without Ctrl scrolls and leaves the size.
    void zoomByWheel()
    {
        Start();
        Form1->LoadTextFile(m_song);
        QWidget* area = View()->TextArea();
        Wheel(area, 60, Qt::ControlModifier);
        QCOMPARE(Form1->FontDialog1->Font().Size(), 10);
        Wheel(area, 60, Qt::ControlModifier);
        QCOMPARE(Form1->FontDialog1->Font().Size(), 11);
        Wheel(area, -240, Qt::ControlModifier);
        QCOMPARE(Form1->FontDialog1->Font().Size(), 9);
        QCOMPARE(View()->FirstVisibleLine(), TLineNo(0));
        Wheel(area, -120, Qt::NoModifier);
        QVERIFY(View()->FirstVisibleLine() > 0);
        QCOMPARE(Form1->FontDialog1->Font().Size(), 9);
    }

    // Each of these stops the scrolling; a zoom and the Ctrl+wheel do not.
    void handsFreeStops_data()
    {
        QTest::addColumn<TAct>("act");
        QTest::addColumn<bool>("stops");
        QTest::newRow("left click") << TAct([](const QByteArray&) {
            QTest::mouseClick(View()->TextArea(), Qt::LeftButton, {}, QPoint(20, 20));
        }) << true;
        QTest::newRow("middle click") << TAct([](const QByteArray&) {
            QTest::mouseClick(View()->TextArea(), Qt::MiddleButton, {}, QPoint(20, 20));
        }) << true;
        QTest::newRow("wheel") << TAct([](const QByteArray&) { Wheel(View()->TextArea(), -120, Qt::NoModifier); })
                               << true;
        QTest::newRow("caret key") << TAct([](const QByteArray&) { QTest::keyClick(View(), Qt::Key_Down); }) << true;
        QTest::newRow("scroll bar") << TAct([](const QByteArray&) {
            View()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        }) << true;
        QTest::newRow("dropped file") << TAct([](const QByteArray& song) { Form1->OnDropFile(Form1, song); })
                                      << true;
        QTest::newRow("reload") << TAct([](const QByteArray&) { MusicStand().Reloading.Action.Execute(); }) << true;
        QTest::newRow("end of the text") << TAct([](const QByteArray&) {
            View()->SetFirstVisibleLine(View()->Document().LineCount());
            QTRY_VERIFY_WITH_TIMEOUT(!MusicStand().HandsFree.Running(), 5000);
        }) << true;
        QTest::newRow("zoom") << TAct([](const QByteArray&) { MusicStand().Zoom.Step(1); }) << false;
        QTest::newRow("Ctrl+wheel") << TAct([](const QByteArray&) {
            Wheel(View()->TextArea(), 120, Qt::ControlModifier);
        }) << false;
    }

    void handsFreeStops()
    {
        QFETCH(TAct, act);
        QFETCH(bool, stops);
        Start({m_song});
        THandsFree& scroll = MusicStand().HandsFree;
        for (int i = 0; i < THandsFree::kSpeeds; ++i)
            scroll.Faster();
        QVERIFY(scroll.Running());
        QTRY_VERIFY(View()->TopOffset() > 0 || View()->FirstVisibleLine() > 0);  // it moves
        act(m_song);
        QCOMPARE(scroll.Running(), !stops);
        QCOMPARE(scroll.NoteText(), stops ? QStringLiteral("Scrolling stopped") : scroll.NoteText());
    }

    // Eight speeds, the note naming each; slower does nothing while stopped, faster starts.
    void handsFreeSpeeds()
    {
        Start({m_song});
        THandsFree& scroll = MusicStand().HandsFree;
        scroll.Slower();
        QVERIFY(!scroll.Running());
        scroll.Faster();
        QVERIFY(scroll.Running());
        QCOMPARE(scroll.Speed(), 1);
        QCOMPARE(scroll.NoteText(), QStringLiteral("Scrolling: speed 1 of 8 \u2014 Ctrl+Shift+Up/Down, Esc stops"));
        for (int i = 0; i < 10; ++i)
            scroll.Faster();
        QCOMPARE(scroll.Speed(), 8);
        scroll.Slower();
        QCOMPARE(scroll.NoteText(), QStringLiteral("Scrolling: speed 7 of 8 \u2014 Ctrl+Shift+Up/Down, Esc stops"));
        scroll.Toggle();
        QVERIFY(!scroll.Running());
        scroll.Toggle();
        QCOMPARE(scroll.Speed(), 7);  // a start takes the speed last chosen
    }

    // Reload keeps the caret and the top line while the file reaches them, and goes to the
    // start when it no longer does; the command line's file reloads as it loaded.
    void reloadKeepsThePlace()
    {
        Start({m_song});
        QCOMPARE(View()->Document().LineCount(), TLineNo(401));
        View()->SetSelStart(3000);
        View()->SetFirstVisibleLine(150);
        WriteTestFile(*m_dir, QStringLiteral("song.txt"), Tab(250));
        MusicStand().Reloading.Reload();
        QCOMPARE(View()->Document().LineCount(), TLineNo(501));
        QCOMPARE(StatusPanel(), DisplayName(m_song + ' '));
        QCOMPARE(View()->SelStart(), TCharPos(3000));
        QCOMPARE(View()->FirstVisibleLine(), TLineNo(150));

        WriteTestFile(*m_dir, QStringLiteral("song.txt"), Tab(5));
        MusicStand().Reloading.Reload();
        QCOMPARE(View()->Document().LineCount(), TLineNo(11));
        QCOMPARE(View()->SelStart(), TCharPos(0));
        QCOMPARE(View()->FirstVisibleLine(), TLineNo(0));
    }

    void reloadWithNothingShownDoesNothing()
    {
        Start();
        const QString welcome = View()->Text();
        QVERIFY(StatusPanel().isEmpty());
        MusicStand().Reloading.Reload();
        QCOMPARE(View()->Text(), welcome);
        QVERIFY(StatusPanel().isEmpty());
    }

    // Where Next counts from: the selected entry; with none, the shown file's entry; with
    // neither, Next takes the first file and Previous does nothing.
    void nextSongCountsFrom_data()
    {
        QTest::addColumn<QString>("selected");  // the entry selected first, empty for none
        QTest::addColumn<bool>("showInList");   // a file of the list shown from the command line
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("loaded");  // the entry loaded, empty for none
        QTest::newRow("from the selection") << "b.txt" << false << 1 << "c.txt";
        QTest::newRow("back from the selection") << "c.txt" << false << -1 << "b.txt";
        QTest::newRow("from the shown file") << "" << true << 1 << "c.txt";
        QTest::newRow("nothing: the first file") << "" << false << 1 << "a.txt";
        QTest::newRow("nothing: no previous") << "" << false << -1 << "";
        QTest::newRow("the last: no next") << "c.txt" << false << 1 << "";
    }

    void nextSongCountsFrom()
    {
        QFETCH(QString, selected);
        QFETCH(bool, showInList);
        QFETCH(int, step);
        QFETCH(QString, loaded);
        const QString songs = m_dir->filePath(QStringLiteral("songs"));
        QVERIFY(QDir().mkpath(songs + QStringLiteral("/sub")));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            WriteTestFile(*m_dir, QStringLiteral("songs/") + QLatin1String(name), QByteArray(name) + " text\n");
        const QByteArray folder = QFile::encodeName(songs);
        const QString start = QDir::currentPath();
        QDir::setCurrent(songs);
        Start(showInList ? std::vector<QByteArray>{"b.txt"} : std::vector<QByteArray>{});
        TFileListBox* list = Form1->FileListBox1;
        if (!selected.isEmpty())
            list->SetItemIndex(list->Items().indexOf(selected));
        const QString before = StatusPanel();
        MusicStand().NextSong.Step(step);
        QDir::setCurrent(start);
        if (loaded.isEmpty()) {
            QCOMPARE(StatusPanel(), before);
        } else {
            QCOMPARE(StatusPanel(), DisplayName(JoinPath(folder, loaded.toUtf8())));
            QCOMPARE(View()->Text(), loaded + QStringLiteral(" text\r\n"));
            QCOMPARE(list->Items().value(list->ItemIndex()), loaded);
        }
    }

    // The README's key table, the man page and --help name every key of every command (and
    // Esc, which stops the scrolling), as people write them.
    void everyKeyIsDocumented()
    {
        Start();
        QStringList keys{QStringLiteral("Esc")};
        for (TAction* action : MusicStand().Actions())
            if (action != nullptr)
                keys << action->Keys();
        QVERIFY(keys.size() > 10);
        const QString sources = qEnvironmentVariable("ONDRIVEL_FIXTURES") + QStringLiteral("/../..");
        const auto read = [&](const QString& name) {
            QFile file(sources + '/' + name);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const struct {
            const char* name;
            QString text;
        } documents[] = {{"README.md", read(QStringLiteral("README.md"))},
                         {"packaging/ondrivel.1", read(QStringLiteral("packaging/ondrivel.1"))},
                         {"--help", QString::fromStdString(UsageText())}};
        for (const auto& document : documents) {
            QVERIFY2(!document.text.isEmpty(), document.name);
            for (QString key : keys) {
                key.replace(QStringLiteral("Ctrl++"), QStringLiteral("Ctrl+Plus"));
                key.replace(QStringLiteral("Ctrl+-"), QStringLiteral("Ctrl+Minus"));
                QVERIFY2(document.text.contains(key),
                         qPrintable(QStringLiteral("%1 lacks %2").arg(document.name, key)));
            }
        }
    }

private:
    static QString StatusPanel() { return Form1->StatusBar1->Panels(0).Text(); }
};

ONDRIVEL_APP_TEST_MAIN(TstMusicStand)
#include "tst_music_stand.moc"
