// Find Notes on the real main window: the two messages, the digits it marks and leaves, the
// progress bar, the selection and focus afterwards, and the button in Text Viewer Mode.
#include "program_fixture.h"

#include "controls/button.h"
#include "dialogs/find_dialog.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"

#include <QFile>

namespace {

bool HasIcon(QWidget* box)
{
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            return true;
    }
    return false;
}

void PressOk(QWidget* box)
{
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("OK")) {
            button->click();
            return;
        }
    }
}

const QStringList kBothMessages = {QStringLiteral("Processing Tablature"), QStringLiteral("Processing Completed")};

// Records the bar's position and the colours each time the bar is painted: the bar paints
// itself at once on every step, also while the run keeps the event loop waiting.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QWidget* bar) : m_bar(bar) { bar->installEventFilter(this); }
    ~TPaintRecorder() override { m_bar->removeEventFilter(this); }

    // (position, colour mask) at each paint that showed a new position.
    QList<QPair<int, QString>> steps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            const int position = Form1->ProgressBar1->Position();
            if (steps.isEmpty() || steps.back().first != position)
                steps.append({position, ColourMask()});
        }
        return false;
    }

private:
    QWidget* m_bar;
};

}  // namespace

class TestFindNotes : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;

    QByteArray WriteFile(const QByteArray& bytes)
    {
        return WriteTestFile(m_dir, QStringLiteral("tab.txt"), bytes);
    }

    void Load(const QByteArray& bytes) { Form1->LoadTextFile(WriteFile(bytes)); }

    // Presses Find Notes with the mouse as a person would; the watcher answers each message.
    static void PressFindNotes() { QTest::mouseClick(Form1->Button2, Qt::LeftButton); }

    static void ActivateMainWindow()
    {
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

private slots:
    void init() { m_program = std::make_unique<TProgram>(); }
    void cleanup() { m_program.reset(); }

    void messages()
    {
        Load("e|-3-|\n");
        QList<bool> icons;
        TModalWatcher watcher([&](QWidget* box, const TSeenBox&) {
            icons << HasIcon(box);
            PressOk(box);
        });
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        for (const TSeenBox& box : watcher.seen) {
            QCOMPARE(box.title, QStringLiteral("Ondrivel V1.0"));
            QVERIFY(!box.critical);
            QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        }
        QCOMPARE(icons, (QList<bool>{false, false}));
    }

    void marksDigitsOnStaffLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mask");  // of the whole text, CR LF included

        QTest::newRow("fret number 12") << QByteArray("e|-12-|\n") << QStringLiteral("tttnntttt");
        QTest::newRow("two equal digits side by side") << QByteArray("e|-11-|\n") << QStringLiteral("tttnntttt");
        QTest::newRow("every digit") << QByteArray("|9876543210|\n") << QStringLiteral("tnnnnnnnnnnttt");
        QTest::newRow("digit on a line without a bar stays silver") << QByteArray("E-3-5-\ne|-3-|\n")
                                                                    << QStringLiteral("ssssssss"
                                                                                      "tttntttt");
        QTest::newRow("label between bar lines") << QByteArray("|Part 2|\n") << QStringLiteral("ttttttnttt");
        QTest::newRow("letters and marks around frets")
            << QByteArray("B|5h7p5/10\\b|\n") << QStringLiteral("ttntntntnnttttt");
        QTest::newRow("text without staff lines") << QByteArray("lyrics 12\nchorus 3\n")
                                                  << QStringLiteral("sssssssssss"
                                                                    "ssssssssss");
        QTest::newRow("empty file: one empty line") << QByteArray() << QStringLiteral("ss");
        QTest::newRow("digits after the bar on a staff line") << QByteArray("x 1 |\n") << QStringLiteral("ttntttt");
    }

    // Each row is run twice: the second run finds the digits already in the note colour and
    // changes nothing, yet shows both messages again.
    void marksDigitsOnStaffLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mask);
        Load(bytes);
        for (int run = 1; run <= 2; ++run) {
            TModalWatcher watcher;
            PressFindNotes();
            QCOMPARE(watcher.Texts(), kBothMessages);
            QCOMPARE(ColourMask(), mask);
            QCOMPARE(Form1->ProgressBar1->Position(), 0);
            QCOMPARE(Form1->RichEdit1->SelStart(), TCharPos(0));
            QCOMPARE(Form1->RichEdit1->SelLength(), TCharPos(0));
        }
    }

    void welcomeTextStaysSilver()
    {
        const QString before = ColourMask();
        QVERIFY(!before.isEmpty());
        QCOMPARE(before, QString(before.size(), u's'));
        TModalWatcher watcher;
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(ColourMask(), before);
    }

    // A document that ends without a break: the view took only part of the file's only line
    // (its capacity reached, which the loader reports), so a digit is its last character.
    void digitAsLastCharacter()
    {
        Form1->RichEdit1->SetMaxLength(4);
        const QByteArray path = WriteFile("e|-3-|\n");
        {
            TModalWatcher watcher;
            Application->Dispatch([&] { Form1->LoadTextFile(path); });
            QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        }
        QCOMPARE(Form1->RichEdit1->Text(), QStringLiteral("e|-3"));
        QCOMPARE(ColourMask(), QStringLiteral("tttt"));
        TModalWatcher watcher;
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(ColourMask(), QStringLiteral("tttn"));
    }

    // Real files: every digit that stood on a staff line ends as a note and nothing else
    // changes colour; while "Processing Completed" is up the last 9 of the text is selected.
    void realFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("tablature") << "real/tabro-test.txt";
        QTest::newRow("tablature, CR LF") << "derived/tabro-test-crlf.txt";
        QTest::newRow("chord sheet") << "real/chordpro-a2crd-t113.crd";
        QTest::newRow("Windows-1252 song") << "derived/mollymalone-cp1252.cho";
        QTest::newRow("UTF-8 bass lines") << "real/bass-fretboard-diagrams.md";
    }

    void realFiles()
    {
        QFETCH(QString, fixture);
        Form1->LoadTextFile(QFile::encodeName(qEnvironmentVariable("ONDRIVEL_FIXTURES") + u'/' + fixture));
        const QString text = Form1->RichEdit1->Text();
        QString expected = ColourMask();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isDigit() && text[i].unicode() < 0x80 && expected[i] == u't')
                expected[i] = u'n';
        }
        QVERIFY(expected.contains(u'n'));
        QPair<TCharPos, TCharPos> selection;
        TModalWatcher watcher;
        watcher.onBox = [&](const TSeenBox&) {
            selection = {Form1->RichEdit1->SelStart(), Form1->RichEdit1->SelLength()};
        };
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(ColourMask(), expected);
        QCOMPARE(selection, (QPair<TCharPos, TCharPos>(text.lastIndexOf(u'9'), 1)));
        QCOMPARE(Form1->RichEdit1->SelStart(), TCharPos(0));
        QCOMPARE(Form1->RichEdit1->SelLength(), TCharPos(0));
        QCOMPARE(Form1->RichEdit1->Text(), text);
    }

    // The bar stands still while the first message is up, steps by 10 for each pass, is full
    // during the second message and empty after it; the find text is the last digit's and
    // every digit on the staff line is marked.
    void progressOfThePasses()
    {
        Load("|0123456789|\n");
        QList<int> shownAt;
        QList<QPair<TCharPos, TCharPos>> selectionAt;
        TModalWatcher watcher;
        watcher.onBox = [&](const TSeenBox&) {
            shownAt << Form1->ProgressBar1->Position();
            selectionAt.append({Form1->RichEdit1->SelStart(), Form1->RichEdit1->SelLength()});
        };
        TPaintRecorder recorder(Form1->ProgressBar1);
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(shownAt, (QList<int>{0, 100}));
        // While "Processing Completed" is up, the last 9 is selected.
        QCOMPARE(selectionAt.back(), (QPair<TCharPos, TCharPos>(10, 1)));
        QCOMPARE(Form1->ProgressBar1->Position(), 0);
        QCOMPARE(Form1->FindDialog1->FindText(), QStringLiteral("9"));

        QList<int> positions;
        for (const auto& step : recorder.steps)
            positions << step.first;
        while (!positions.isEmpty() && positions.front() == 0)  // painted before the run
            positions.removeFirst();
        QCOMPARE(positions, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));
        QCOMPARE(ColourMask(), QStringLiteral("tnnnnnnnnnnttt"));
    }

    void selectionBeforeTheRun_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");  // pressed with Shift after Ctrl+Home
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("part of the first line")
            << QList<Qt::Key>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << false;
        QTest::newRow("over two lines") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Right} << false;
        QTest::newRow("all of it") << QList<Qt::Key>{} << true;
        QTest::newRow("a caret only") << QList<Qt::Key>{} << false;
    }

    void selectionBeforeTheRun()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(bool, selectAll);
        Load("e|-1-|\nx 2\ne|-3-|\n");
        ActivateMainWindow();
        TRichEdit* view = Form1->RichEdit1;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Right);
        for (Qt::Key key : keys)
            QTest::keyClick(view, key, Qt::ShiftModifier);
        if (selectAll)
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->SelLength() > 0, !keys.isEmpty() || selectAll);
        TModalWatcher watcher;
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(ColourMask(),
                 QStringLiteral("tttntttt"
                                "sssss"
                                "tttntttt"));
        QCOMPARE(view->SelStart(), TCharPos(0));
        QCOMPARE(view->SelLength(), TCharPos(0));
    }

    void focusAfterTheRun_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("viewFocused");
        QTest::newRow("digits on a staff line") << QByteArray("e|-3-|\n") << true;
        // Found, though not marked: the focus goes to the view all the same.
        QTest::newRow("digit on a plain line") << QByteArray("verse 2\ne|---|\n") << true;
        QTest::newRow("no digit at all") << QByteArray("e|---|\n") << false;
    }

    void focusAfterTheRun()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, viewFocused);
        Load(bytes);
        ActivateMainWindow();
        TModalWatcher watcher;
        PressFindNotes();  // the click moves the focus to Find Notes
        QCOMPARE(watcher.Texts(), kBothMessages);
        QTRY_VERIFY(Form1->isActiveWindow());
        QWidget* expected = viewFocused ? static_cast<QWidget*>(Form1->RichEdit1) : Form1->Button2;
        QTRY_COMPARE(QApplication::focusWidget(), expected);
    }

    // Text Viewer Mode disables the command; back in Tablature Mode all text is silver, so
    // nothing is marked until the file is loaded again.
    void textViewerModeAndBack()
    {
        const QByteArray path = WriteFile("e|-3-|\n");
        Form1->LoadTextFile(path);
        TModalWatcher watcher;
        QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Form1->RadioButton2->Checked());
        QVERIFY(!Form1->Button2->Enabled());
        PressFindNotes();
        Form1->Button2->Click();
        QVERIFY(watcher.seen.empty());
        QCOMPARE(Form1->ProgressBar1->Position(), 0);

        QTest::mouseClick(Form1->RadioButton1, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Form1->RadioButton1->Checked());
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(ColourMask(), QStringLiteral("ssssssss"));
        PressFindNotes();
        QCOMPARE(watcher.Texts(), kBothMessages);
        QCOMPARE(ColourMask(), QStringLiteral("ssssssss"));

        Form1->LoadTextFile(path);
        PressFindNotes();
        QCOMPARE(ColourMask(), QStringLiteral("tttntttt"));
    }
};

ONDRIVEL_APP_TEST_MAIN(TestFindNotes)
#include "tst_find_notes.moc"
