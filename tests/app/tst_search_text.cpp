// Search Text on the real main window: where the find dialog opens, where each search starts
// and what it selects, the not-found message, the options it ignores, focus and colours.
#include "program_fixture.h"

#include "controls/button.h"
#include "dialogs/find_dialog.h"
#include "controls/radio_button.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using TSelection = QPair<TCharPos, TCharPos>;  // SelStart, SelLength

const QString kNotFound = QStringLiteral("Search String not Found");

// Offsets count a line break as two characters, although the test files are written with a single
// \n; the expected positions below rely on that.
TSelection Selection()
{
    return {Form1->RichEdit1->SelStart(), Form1->RichEdit1->SelLength()};
}

// Looks a control up by object name and type. Null comes back both before the dialog has first
// been opened and when no child matches, so a test opens the dialog with PressSearchText before
// using the result.
template <typename T>
T* DialogChild(const char* name)
{
    QDialog* dialog = Form1->FindDialog2->Dialog();
    return dialog != nullptr ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The point the dialog is put at: a quarter into the main window's outer bounds.
QPoint QuarterPoint()
{
    // Integer division drops the fraction, so a width of 607 gives 151.
    return {Form1->Left() + Form1->Width() / 4, Form1->Top() + Form1->Height() / 4};
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every row starts
// with a fresh program: default options, an empty search box and no dialog yet. The helpers reach
// the program through the global Form1, which is why most of them can be static.
class TestSearchText : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;

    // Returns the path as bytes, the form LoadTextFile takes. The fixed name lets emptyDocument
    // refer to the same file by its own row data.
    QByteArray WriteFile(const QByteArray& bytes)
    {
        return WriteTestFile(m_dir, QStringLiteral("text.txt"), bytes);
    }

    void Load(const QByteArray& bytes) { Form1->LoadTextFile(WriteFile(bytes)); }

    // A QVERIFY that fails in a helper returns from that helper alone; the test is marked failed,
    // but the calling function carries on.
    static void PressSearchText()
    {
        QTest::mouseClick(Form1->Button5, Qt::LeftButton);
        QVERIFY(Form1->FindDialog2->IsOpen());
    }

    // Replaces what the search box holds by typing.
    static void Type(const QString& text)
    {
        auto* box = DialogChild<QLineEdit>("searchBox");
        QVERIFY(box != nullptr);
        // Real key events pass through the line edit's own input handling, so its length limit
        // applies as it would for a user. Select-all and Delete come first because the box may
        // still hold an earlier string.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    static void PressFindNext()
    {
        auto* findNext = DialogChild<QPushButton>("findNext");
        QVERIFY(findNext != nullptr);
        // A disabled button would swallow the click, and a test expecting an unchanged selection
        // could then pass without any search.
        QVERIFY(findNext->isEnabled());
        QTest::mouseClick(findNext, Qt::LeftButton);
    }

    // Selects by the keyboard in the view's first line: the caret to `start`, then Shift+Right.
    static void SelectByHand(TCharPos start, TCharPos length)
    {
        TRichEdit* view = Form1->RichEdit1;
        // Ctrl+Home also drops any earlier selection, so the count starts from offset 0.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        // One key press equals one offset only within the first line, since a break is passed in
        // one press but counts as two characters.
        for (TCharPos i = 0; i < start; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        for (TCharPos i = 0; i < length; ++i)
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        // Confirms the starting state, so that a later mismatch can be put down to the search and
        // not to the key presses.
        QCOMPARE(Selection(), TSelection(start, length));
    }

private slots:
    void init() { m_program = std::make_unique<TProgram>(); }
    void cleanup() { m_program.reset(); }

    void opensAQuarterIntoTheMainWindow()
    {
        // Odd sizes: each quarter drops its fraction.
        Form1->SetBounds(121, 93, 607, 443);
        // Window moves may be reported with a delay, so the position is polled before anything is
        // derived from it.
        QTRY_COMPARE(Form1->frameGeometry().topLeft(), QPoint(121, 93));
        QCOMPARE(QuarterPoint(), QPoint(121 + 151, 93 + 110));
        // The dialog is created by the first Search Text, not together with the main window.
        QVERIFY(Form1->FindDialog2->Dialog() == nullptr);
        PressSearchText();
        QDialog* dialog = Form1->FindDialog2->Dialog();
        QCOMPARE(dialog->frameGeometry().topLeft(), QuarterPoint());
        // Modeless: the click came back at once and nothing else is blocked.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
        // The defaults of a new dialog; with an empty box there is nothing to search for, so Find
        // Next is disabled.
        QVERIFY(DialogChild<QLineEdit>("searchBox")->text().isEmpty());
        QVERIFY(!DialogChild<QPushButton>("findNext")->isEnabled());
        QVERIFY(DialogChild<QRadioButton>("down")->isChecked());
        QVERIFY(!DialogChild<QCheckBox>("matchCase")->isChecked());
        QVERIFY(!DialogChild<QCheckBox>("wholeWord")->isChecked());
        QVERIFY(DialogChild<QPushButton>("cancel") != nullptr);
    }

    // The rule behind the rows: without a selection the search starts at the top, wherever the
    // caret is; with one it starts at the selection's end. It runs forward, matches case exactly
    // and does not wrap, whatever the boxes say.
    void oneSearch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Qt Test checks the type of each value against its column, hence the LL suffixes in the
        // rows.
        QTest::addColumn<qint64>("selStart");  // the selection made by hand before
        QTest::addColumn<qint64>("selLength");
        QTest::addColumn<QString>("options");  // the dialog's boxes clicked: u up, c case, w word
        QTest::addColumn<QString>("search");
        QTest::addColumn<qint64>("foundAt");  // -1: "Search String not Found"

        QTest::newRow("caret at the start") << QByteArray("abc abc\n") << 0LL << 0LL << ""
                                            << "abc" << 0LL;
        // From offset 5 onwards there is no further "abc", so a hit at 0 shows that the caret was
        // ignored.
        QTest::newRow("caret in the middle: from the top") << QByteArray("abc abc\n") << 5LL << 0LL << ""
                                                           << "abc" << 0LL;
        QTest::newRow("caret at the line's end: from the top") << QByteArray("abc abc\n") << 7LL << 0LL << ""
                                                               << "abc" << 0LL;
        // The search starts at 0 + 3 = 3 and meets the second "abc" at 4.
        QTest::newRow("just after a selection") << QByteArray("abc abc\n") << 0LL << 3LL << ""
                                                << "abc" << 4LL;
        // The selection's end, offset 2, is itself the first place tried.
        QTest::newRow("right after the selection") << QByteArray("xxabc\n") << 0LL << 2LL << ""
                                                   << "abc" << 2LL;
        QTest::newRow("inside the selection: not found") << QByteArray("xabcx\n") << 0LL << 5LL << ""
                                                         << "abc" << -1LL;
        // The search starts at 3, where only "bc" is left of the word.
        QTest::newRow("beginning inside the selection: not found") << QByteArray("xxabc\n") << 0LL << 3LL << ""
                                                                   << "abc" << -1LL;
        QTest::newRow("case differs, match case off") << QByteArray("Tab TAB\n") << 0LL << 0LL << ""
                                                      << "tab" << -1LL;
        QTest::newRow("only the exact case, match case off") << QByteArray("Tab tab\n") << 0LL << 0LL << ""
                                                             << "tab" << 4LL;
        QTest::newRow("match case on") << QByteArray("Tab tab\n") << 0LL << 0LL << "c"
                                       << "tab" << 4LL;
        QTest::newRow("inside a longer word, whole word on") << QByteArray("guitarist\n") << 0LL << 0LL << "w"
                                                             << "tar" << 3LL;
        // The search starts at 2 and finds the pair at 3; going up from the selection would find
        // nothing.
        QTest::newRow("direction up: still forward") << QByteArray("ab ab\n") << 0LL << 2LL << "u"
                                                     << "ab" << 3LL;
        // Going up would have found the "ab" at 0.
        QTest::newRow("direction up after the last: not found") << QByteArray("ab ab\n") << 3LL << 2LL << "u"
                                                                << "ab" << -1LL;
        // The "b" at 1 ends a longer word and lies after the caret, so a working whole word or up
        // option would have refused it.
        QTest::newRow("all boxes changed") << QByteArray("Ab ab\n") << 0LL << 0LL << "ucw"
                                           << "b" << 1LL;
        // Two lines of three letters and two breaks of two: 3 + 2 + 3 + 2 = 10.
        QTest::newRow("on a later line") << QByteArray("one\ntwo\nthree\n") << 0LL << 0LL << ""
                                         << "three" << 10LL;
    }

    void oneSearch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, selStart);
        QFETCH(qint64, selLength);
        QFETCH(QString, options);
        QFETCH(QString, search);
        QFETCH(qint64, foundAt);
        Load(bytes);
        PressSearchText();
        // Clicked on their indicators, as a person would.
        const auto click = [](QWidget* box) {
            // The indicator sits at the left edge, while the default click position is the
            // widget's centre, which can lie beyond the label.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        };
        if (options.contains(u'u'))
            click(DialogChild<QRadioButton>("up"));
        if (options.contains(u'c'))
            click(DialogChild<QCheckBox>("matchCase"));
        if (options.contains(u'w'))
            click(DialogChild<QCheckBox>("wholeWord"));
        // All three are compared in both directions, so a click that missed, or that changed
        // another box, is caught before the search.
        QCOMPARE(DialogChild<QRadioButton>("up")->isChecked(), options.contains(u'u'));
        QCOMPARE(DialogChild<QCheckBox>("matchCase")->isChecked(), options.contains(u'c'));
        QCOMPARE(DialogChild<QCheckBox>("wholeWord")->isChecked(), options.contains(u'w'));
        Type(search);
        // Done last, after loading and typing, so that the selection is exactly the row's when
        // Find Next is pressed.
        SelectByHand(selStart, selLength);

        // Created before the press because the message box appears while the click is still being
        // handled.
        TModalWatcher watcher;
        PressFindNext();
        if (foundAt < 0) {
            QCOMPARE(watcher.Texts(), QStringList{kNotFound});
            // A failed search leaves the selection as it was.
            QCOMPARE(Selection(), TSelection(selStart, selLength));
        } else {
            QVERIFY(watcher.seen.empty());
            QCOMPARE(Selection(), TSelection(foundAt, search.size()));
            QCOMPARE(Form1->RichEdit1->SelText(), search);
        }
        QVERIFY(Form1->FindDialog2->IsOpen());
    }

    // Four equal letters hold two pairs, found one after the other and never the middle one;
    // after the last, each Find Next says so and the last stays selected.
    void walksThroughToTheEnd()
    {
        Load("xaaaax\naa\n");
        PressSearchText();
        Type(QStringLiteral("aa"));
        QList<bool> icons;
        // This handler has to close the box itself by clicking its button; until then the press
        // that brought it up does not return.
        TModalWatcher watcher([&](QWidget* box, const TSeenBox&) {
            bool icon = false;
            // A message box shows its icon as a pixmap in a label, so a label with a pixmap means
            // an icon.
            for (QLabel* label : box->findChildren<QLabel*>())
                icon = icon || !label->pixmap().isNull();
            icons << icon;
            for (QPushButton* button : box->findChildren<QPushButton*>())
                button->click();
        });
        QList<TSelection> selections;
        // Three presses find something and two run past the end.
        for (int press = 0; press < 5; ++press) {
            PressFindNext();
            selections << Selection();
        }
        // "xaaaax" takes offsets 0 to 5 and its break 6 and 7, so the second line begins at 8.
        const TSelection last(8, 2);
        QCOMPARE(selections, (QList<TSelection>{{1, 2}, {3, 2}, last, last, last}));
        QCOMPARE(watcher.Texts(), (QStringList{kNotFound, kNotFound}));
        for (const TSeenBox& box : watcher.seen) {
            QCOMPARE(box.title, QStringLiteral("Ondrivel V1.0"));
            QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
            QVERIFY(!box.critical);
        }
        QCOMPARE(icons, (QList<bool>{false, false}));
    }

    // The view took the file's line only up to its capacity, so the text ends without a
    // break and the occurrence with it.
    void occurrenceEndingTheDocument()
    {
        // Seven characters are exactly "tab end", which cuts the line right after the word
        // searched for.
        Form1->RichEdit1->SetMaxLength(7);
        const QByteArray path = WriteFile("tab end and more\n");
        {
            TModalWatcher watcher;
            // Run through Dispatch, the failing load ends in a message box that the watcher can
            // record.
            Application->Dispatch([&] { Form1->LoadTextFile(path); });
            QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        }
        QCOMPARE(Form1->RichEdit1->Text(), QStringLiteral("tab end"));
        PressSearchText();
        Type(QStringLiteral("end"));
        TModalWatcher watcher;
        PressFindNext();
        QCOMPARE(Selection(), TSelection(4, 3));
        QVERIFY(watcher.seen.empty());
        PressFindNext();  // the range after it is empty
        QCOMPARE(watcher.Texts(), QStringList{kNotFound});
        QCOMPARE(Selection(), TSelection(4, 3));
    }

    // The box holds at most 255 characters, and all of them are searched: the first line
    // holds all but the last, the second all of them.
    void longestSearchString()
    {
        QString search;
        // Repeats the alphabet until the box's limit is reached.
        for (int i = 0; search.size() < TFindDialog::MaxFindTextLength; ++i)
            search += QChar(u'a' + i % 26);
        // The first line differs from the search string in its last character only. A search that
        // dropped that character would stop at 0 instead of 257, which is 254 letters, the # and a
        // break of two.
        const QByteArray bytes = search.left(254).toLatin1() + "#\n" + search.toLatin1() + "\n";
        Load(bytes);
        PressSearchText();
        // The three extra characters are typed past the limit and must not get in.
        Type(search + QStringLiteral("xyz"));
        QCOMPARE(DialogChild<QLineEdit>("searchBox")->text(), search);
        TModalWatcher watcher;
        PressFindNext();
        QVERIFY(watcher.seen.empty());
        QCOMPARE(Selection(), TSelection(257, 255));
        QCOMPARE(Form1->FindDialog2->FindText(), search);
    }

    void emptyDocument_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<TCharPos>("length");
        // The length of 2 is the one line break.
        QTest::newRow("empty file: one empty line") << QByteArray("text.txt") << TCharPos(2);
        QTest::newRow("folder entry: no text at all") << QByteArray("[folder]") << TCharPos(0);
    }

    void emptyDocument()
    {
        QFETCH(QByteArray, name);
        QFETCH(TCharPos, length);
        WriteFile(QByteArray());
        // The second row's name is never written to disk; the bracketed form stands for a folder
        // entry in the list.
        Form1->LoadTextFile(QFile::encodeName(m_dir.path()) + '/' + name);
        QCOMPARE(Form1->RichEdit1->GetTextLen(), length);
        PressSearchText();
        Type(QStringLiteral("a"));
        TModalWatcher watcher;
        PressFindNext();
        // The second press starts from the same empty selection and must give the message again.
        PressFindNext();
        QCOMPARE(watcher.Texts(), (QStringList{kNotFound, kNotFound}));
        QCOMPARE(Selection(), TSelection(0, 0));
    }

    void dialogPlacementWhileOpen()
    {
        Form1->SetBounds(100, 80, 640, 480);
        QTRY_COMPARE(Form1->frameGeometry().topLeft(), QPoint(100, 80));
        PressSearchText();
        QDialog* dialog = Form1->FindDialog2->Dialog();
        // With these bounds the point is (100 + 160, 80 + 120) = (260, 200), well away from the
        // dragged position.
        const QPoint first = QuarterPoint();
        QCOMPARE(dialog->frameGeometry().topLeft(), first);

        // Dragged away by the user; Search Text with the main window unmoved leaves it there.
        const QPoint dragged(500, 420);
        dialog->move(dragged);
        QTRY_COMPARE(dialog->frameGeometry().topLeft(), dragged);
        // Makes the main window active first, so that the dialog becoming active again is the
        // doing of Search Text.
        Form1->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
        PressSearchText();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
        QCOMPARE(dialog->frameGeometry().topLeft(), dragged);

        // The main window moved: the dialog jumps to the new point.
        Form1->SetLeft(Form1->Left() + 40);
        Form1->SetTop(Form1->Top() + 30);
        QTRY_COMPARE(Form1->frameGeometry().topLeft(), QPoint(140, 110));
        PressSearchText();
        // The size is unchanged, so the point moves by the same 40 and 30 as the window.
        QCOMPARE(QuarterPoint(), first + QPoint(40, 30));
        QTRY_COMPARE(dialog->frameGeometry().topLeft(), QuarterPoint());

        // Closed after another drag and opened again: at the point, not where it was left.
        dialog->move(dragged);
        // Cancel closes the dialog without destroying it; the same pointer is used after
        // reopening.
        QTest::mouseClick(DialogChild<QPushButton>("cancel"), Qt::LeftButton);
        QVERIFY(!Form1->FindDialog2->IsOpen());
        PressSearchText();
        // The main window has not moved since the last placement, so it is the reopening that puts
        // the dialog back.
        QTRY_COMPARE(dialog->frameGeometry().topLeft(), QuarterPoint());
    }

    void searchingChangesNoColour_data()
    {
        QTest::addColumn<bool>("textViewerMode");
        QTest::newRow("Tablature Mode") << false;
        QTest::newRow("Text Viewer Mode") << true;
    }

    void searchingChangesNoColour()
    {
        QFETCH(bool, textViewerMode);
        Load("e|-12-|\nwords\nB|-3--|\n");
        if (textViewerMode) {
            QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 8));
            QVERIFY(Form1->RadioButton2->Checked());
        }
        const QString text = Form1->RichEdit1->Text();
        const QString mask = ColourMask();
        // The mask must differ between the modes; otherwise comparing it before and after would
        // prove little.
        QCOMPARE(mask.contains(u't'), !textViewerMode);
        PressSearchText();
        Type(QStringLiteral("|"));
        TModalWatcher watcher;
        // The bars are at 1, 6, 17 and 22, so the fifth press gives the one message and leaves 22
        // selected.
        for (int press = 0; press < 5; ++press)
            PressFindNext();
        QCOMPARE(watcher.Texts(), QStringList{kNotFound});
        QCOMPARE(Selection(), TSelection(22, 1));
        QCOMPARE(Form1->RichEdit1->Text(), text);
        QCOMPARE(ColourMask(), mask);
    }

    void focusAfterAFoundOccurrence()
    {
        Load("find me\n");
        PressSearchText();
        QDialog* dialog = Form1->FindDialog2->Dialog();
        // The dialog must be active before the search, or the main window being active afterwards
        // would show nothing.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
        Type(QStringLiteral("me"));
        PressFindNext();
        QCOMPARE(Selection(), TSelection(5, 2));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->RichEdit1));
        // A find hands the keyboard to the view with its selection visible, yet keeps the dialog
        // open for the next press.
        QVERIFY(Form1->RichEdit1->SelectionShown());
        QVERIFY(Form1->FindDialog2->IsOpen());
    }
};

// The class is declared in this .cpp with Q_OBJECT, so its moc output has to be included here,
// after the class.
ONDRIVEL_APP_TEST_MAIN(TestSearchText)
#include "tst_search_text.moc"
