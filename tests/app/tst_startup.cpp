// Start-up, the main window's layout and keyboard order, the error report, Exit and About.
#include "program_fixture.h"

#include "controls/button.h"
#include "browse/directory_outline.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "controls/image.h"
#include "controls/label.h"
#include "dialogs/font_dialog.h"
#include "controls/panel.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "controls/splitter.h"
#include "controls/status_bar.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>

#include <memory>

// Starts the whole program inside the test process and checks what a user would first meet: text,
// colours, geometry, focus order, boxes and icon. Each test function builds its own TProgram on
// the stack, then reaches the windows through the globals Form1, AboutBox and TabFont, which are
// used only while that object lives. A TModalWatcher, where there is one, is created before the
// program, because start-up runs inside TProgram's constructor and may already raise a box there.
// The _data functions fill the tables that the functions of the same name read with QFETCH, one
// program per row.
class TestStartup : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run: files written by one test or row are still there for the next,
    // so a row that needs a file to be missing must use a name nobody writes.
    QTemporaryDir m_dir;

    // The returned bytes are the path of the new file, ready to be passed to TProgram as an
    // argument.
    QByteArray WriteFile(const QString& name, const QByteArray& bytes)
    {
        return WriteTestFile(m_dir, name, bytes);
    }

    // Puts controls nested in panels on the same origin as the form, so their edges can be added
    // up across parents. Form1 must be an ancestor of the control, which rules out the controls of
    // AboutBox.
    static QRect InForm(QWidget* control) { return QRect(control->mapTo(Form1, QPoint(0, 0)), control->size()); }

private slots:
    void withoutArguments()
    {
        TProgram program;
        TRichEdit* view = Form1->RichEdit1;
        QCOMPARE(view->Lines().Count(), 10);
        QCOMPARE(view->Lines().Strings(0), QStringLiteral("Welcome to Ondrivel v1.0"));
        QCOMPARE(view->Lines().Strings(3), QStringLiteral("  This program attempts to be an alternative "));
        QCOMPARE(view->Lines().Strings(6), QStringLiteral("  Thanks for reading this text."));
        QVERIFY(view->Lines().Strings(9).startsWith(QString(17, u' ') + u'h'));
        QVERIFY(view->Text().endsWith(QStringLiteral("\r\n")));
        const TDocument& document = view->Document();
        // Positions include the line breaks, so a break with another colour or font fails here as
        // well.
        for (TCharPos pos = 0; pos < document.Length(); ++pos) {
            const TTextAttributes& a = document.AttributesAt(pos);
            QCOMPARE(a.Color, clSilver);
            QCOMPARE(a.Name, QStringLiteral("Courier New"));
            QCOMPARE(int(a.Charset), int(GREEK_CHARSET));
            QCOMPARE(a.Size, 10);
            QVERIFY(a.Style.Empty());
        }
        // The caret must be back at the top with nothing selected once the text is in.
        QCOMPARE(view->SelStart(), TCharPos(0));
        QCOMPARE(view->SelLength(), TCharPos(0));
        QVERIFY(Form1->RadioButton1->Checked());
        QVERIFY(!Form1->RadioButton2->Checked());
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(Form1->ProgressBar1->Position(), 0);
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString());
        // Compares addresses: TabFont must point at the view's own font, not at an equal copy. The
        // dialog's font below is compared by value.
        QCOMPARE(TabFont, &view->Font());
        QVERIFY(Form1->FontDialog1->Font() == *TabFont);
        QVERIFY(!Form1->FontDialog1->Options().Contains(TFontDialogOption::fdEffects));
        QVERIFY(Form1->isVisible());
        QVERIFY(!AboutBox->isVisible());
        // A widget has the focus only while its window is active, and activation arrives through
        // the event loop, hence the wait and then the retrying check.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTRY_VERIFY(view->hasFocus());
    }

    void withFileArgument()
    {
        const QByteArray path = WriteFile(QStringLiteral("song.txt"),
                                          "Intro\r\ne|--3--|\r\nB|-1---|\r\n\r\nlyrics 12\r\n");
        TModalWatcher watcher;
        TProgram program({path});
        QVERIFY(watcher.seen.empty());
        TRichEdit* view = Form1->RichEdit1;
        // The status text is the joined command line, and joining puts a blank after each word,
        // the last one included.
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString::fromLocal8Bit(path) + u' ');
        QCOMPARE(view->Text(), QStringLiteral("Intro\r\ne|--3--|\r\nB|-1---|\r\n\r\nlyrics 12\r\n"));
        const TColor expected[] = {clSilver, clTabLine, clTabLine, clSilver, clSilver};
        for (int line = 0; line < 5; ++line) {
            const TDocument& document = view->Document();
            // The colour covers the line and its break.
            for (TCharPos pos = document.LineStart(line); pos < document.LineEnd(line) + 2; ++pos)
                QCOMPARE(document.AttributesAt(pos).Color, expected[line]);
        }
        QCOMPARE(view->SelStart(), TCharPos(0));
        QCOMPARE(view->SelLength(), TCharPos(0));
    }

    void commandLinePath_data()
    {
        // The values streamed into a row must follow the order and the exact types of these
        // columns.
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QString>("fileName");  // created in the folder, or empty
        QTest::addColumn<QString>("expected");  // the view's text

        QTest::newRow("words joined by one blank")
            << QByteArrayList{"my", "song.txt"} << QStringLiteral("my song.txt") << QStringLiteral("joined\r\n");
        QTest::newRow("name ending in ] is read")
            << QByteArrayList{"tab]"} << QStringLiteral("tab]") << QStringLiteral("joined\r\n");
        // An empty fileName keeps the test from creating anything, so the path leads nowhere. The
        // view then holds a single empty line instead of the welcome text, and no box appears.
        QTest::newRow("missing file: one empty line")
            << QByteArrayList{"nothing.txt"} << QString() << QStringLiteral("\r\n");
    }

    void commandLinePath()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // The file is written with a bare LF, while the rows expect "\r\n": the view holds its
        // breaks as CR LF whatever the file had.
        if (!fileName.isEmpty())
            WriteFile(fileName, "joined\n");
        // The folder goes in front of the first argument only: the rest are further words.
        std::vector<QByteArray> full(arguments.begin(), arguments.end());
        // Needs at least one argument in the row. For "my" and "song.txt" the program gets
        // "<folder>/my" and "song.txt", which it joins to "<folder>/my song.txt".
        full.front().prepend(QFile::encodeName(m_dir.path()) + '/');
        TModalWatcher watcher;
        TProgram program(full);
        QCOMPARE(Form1->RichEdit1->Text(), expected);
        QVERIFY(Form1->StatusBar1->Panels(0).Text().endsWith(u' '));
        QVERIFY(watcher.seen.empty());
    }

    // Which file start-up opens: an empty argument adds none, and the joined path names the
    // file without the blank its joining added, or when there is none, without any of the
    // blanks at its end; a path from the list names itself.
    void commandLineNames_data()
    {
        QTest::addColumn<QByteArrayList>("files");      // created in the folder, each holding its name
        QTest::addColumn<QByteArrayList>("arguments");  // relative to the folder; empty: a list click
        QTest::addColumn<QByteArray>("listPath");       // loaded as a list click after start-up
        QTest::addColumn<QString>("text");              // the view's text; empty: the welcome text
        QTest::addColumn<QByteArray>("status");

        // Two files whose names differ only by a blank at the end. As each holds its own name, the
        // text in the view tells which one was opened.
        const QByteArrayList both{"t", "t "};
        // Had the empty argument added its own blank, the status would begin with one.
        QTest::newRow("empty argument before a name")
            << QByteArrayList{"a.txt"} << QByteArrayList{"", "a.txt"} << QByteArray() << "a.txt\r\n"
            << QByteArray("a.txt ");
        QTest::newRow("empty argument after a name")
            << QByteArrayList{"a.txt"} << QByteArrayList{"a.txt", ""} << QByteArray() << "a.txt\r\n"
            << QByteArray("a.txt ");
        // No path results at all, so the welcome text stays and the status is empty.
        QTest::newRow("empty argument alone")
            << QByteArrayList{} << QByteArrayList{""} << QByteArray() << QString() << QByteArray();
        QTest::newRow("two empty arguments")
            << QByteArrayList{} << QByteArrayList{"", ""} << QByteArray() << QString() << QByteArray();
        QTest::newRow("t opens t, not t blank") << both << QByteArrayList{"t"} << QByteArray() << "t\r\n"
                                                << QByteArray("t ");
        // The argument "t " is joined to "t" and two blanks, as the status shows; taking off the
        // one added blank gives "t ", which exists and wins over "t".
        QTest::newRow("t blank opens t blank") << both << QByteArrayList{"t "} << QByteArray() << "t \r\n"
                                               << QByteArray("t  ");
        // Both tries, without the added blank and without any blank, give "t", so the file "t " is
        // out of reach from this argument.
        QTest::newRow("only t blank exists: t opens nothing")
            << QByteArrayList{"t "} << QByteArrayList{"t"} << QByteArray() << "\r\n"
            << QByteArray("t ");
        QTest::newRow("typed blank, only the name exists")
            << QByteArrayList{"song.txt"} << QByteArrayList{"song.txt "} << QByteArray() << "song.txt\r\n"
            << QByteArray("song.txt  ");
        // The joined path ends in four blanks. With three the name does not exist; with none it is
        // "my song", and the blank between the words stays.
        QTest::newRow("typed blanks, words, only the name exists")
            << QByteArrayList{"my song"} << QByteArrayList{"my", "song   "} << QByteArray() << "my song\r\n"
            << QByteArray("my song    ");
        // After the try with three blanks fails, the next is "t" with none. Blanks are not taken
        // off one at a time, or "t " would be opened.
        QTest::newRow("typed blanks, t blank exists: all blanks go")
            << both << QByteArrayList{"t   "} << QByteArray() << "t\r\n"
            << QByteArray("t    ");
        // Unlike an empty argument, blanks count as a path: the welcome text gives way to one
        // empty line, as for a missing file.
        QTest::newRow("blanks alone open nothing")
            << QByteArrayList{"t"} << QByteArrayList{"  "} << QByteArray() << "\r\n"
            << QByteArray("   ");
        // A path from the list has no added blank, so none is taken off and the status shows it
        // exactly as given.
        QTest::newRow("list: t blank opens itself") << both << QByteArrayList{} << QByteArray("t ") << "t \r\n"
                                                    << QByteArray("t ");
        QTest::newRow("list: t blank gone, t not tried")
            << QByteArrayList{"t"} << QByteArrayList{} << QByteArray("t ") << "\r\n"
            << QByteArray("t ");
    }

    void commandLineNames()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, listPath);
        QFETCH(QString, text);
        // Used as a scope guard: the deleter sets the folder back and frees the string. Declared
        // before the temporary folder and the program, it is destroyed after them, so nothing the
        // program does while closing can move the current folder again.
        QFETCH(QByteArray, status);
        // The panes move the process's current folder; the next test starts where this one did.
        const std::unique_ptr<const QString, void (*)(const QString*)> restore(new QString(QDir::currentPath()),
                                                                               [](const QString* before) {
                                                                                   QDir::setCurrent(*before);
                                                                                   delete before;
                                                                               });
        // A fresh folder for each row, not m_dir: rows such as "only t blank exists" would
        // otherwise find the "t" left by an earlier row.
        QTemporaryDir folder;
        for (const QByteArray& name : files)
            WriteTestFile(folder, QString::fromLocal8Bit(name), name + '\n');
        // The arguments are relative names, so the current folder has to be set before the program
        // starts and opens them.
        QVERIFY(QDir::setCurrent(folder.path()));
        TModalWatcher watcher;
        TProgram program(std::vector<QByteArray>(arguments.begin(), arguments.end()));
        // Takes the path as it is, without the joining of the command line.
        if (!listPath.isEmpty())
            Form1->LoadTextFile(listPath);
        // An empty text column stands for the welcome text; an empty file view would be "\r\n", so
        // the two cannot be confused.
        if (text.isEmpty())
            QCOMPARE(Form1->RichEdit1->Lines().Strings(0), QStringLiteral("Welcome to Ondrivel v1.0"));
        else
            QCOMPARE(Form1->RichEdit1->Text(), text);
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString::fromLatin1(status));
        QVERIFY(watcher.seen.empty());
    }

    void insertionErrorAtStartup()
    {
        // The length is given because the bytes hold a zero: 6 for "first" and its break, 8 for
        // the second line and its break, 6 for the third. Without it the array would end after
        // "sec".
        const QByteArray path = WriteFile(QStringLiteral("binary.dat"), QByteArray("first\nsec\0ond\nthird\n", 20));
        // Starts as true so that the check below can pass only if the callback ran and found the
        // window not shown.
        bool shownBehind = true;
        TModalWatcher watcher;
        // Set before the program is built, as the box comes up during its construction; Form1 may
        // still be null at that moment.
        watcher.onBox = [&](const TSeenBox&) { shownBehind = Form1 != nullptr && Form1->isVisible(); };
        TProgram program({path});
        // One box only: loading stops at the first failed insertion, so the third line is neither
        // inserted nor reported.
        QCOMPARE(watcher.seen.size(), std::size_t(1));
        const TSeenBox& box = watcher.seen.front();
        QCOMPARE(box.text, QStringLiteral("RichEdit line insertion error."));
        QCOMPARE(box.title, QStringLiteral("Ondrivel V1.0"));
        QVERIFY(box.critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!shownBehind);  // reported before the window is first shown
        // The part of the line before the zero byte stays in the view, without a break after it.
        QCOMPARE(Form1->RichEdit1->Text(), QStringLiteral("first\r\nsec"));
        // The caret is left at the end of what was inserted, whereas a load that succeeds puts it
        // back to 0.
        QCOMPARE(Form1->RichEdit1->SelStart(), Form1->RichEdit1->GetTextLen());
        QVERIFY(Form1->isVisible());
    }

    void layoutAtDesignSize()
    {
        TProgram program;
        // The rectangles below add up to this size. Down: 10 + 267 + 5 + 128 + 19 + 10 = 439.
        // Across: 10 + 588 + 10 = 608.
        Form1->SetClientSize(608, 439);
        QCOMPARE(InForm(Form1->RichEdit1), QRect(10, 10, 588, 267));
        QCOMPARE(InForm(Form1->Splitter1), QRect(10, 277, 588, 5));
        QCOMPARE(InForm(Form1->Panel1), QRect(10, 282, 588, 128));
        QCOMPARE(InForm(Form1->StatusBar1), QRect(10, 410, 588, 19));
        // The row inside Panel1 is inset by 4 pixels on each side: 14 + 201 + 3 + 126 + 3 + 247 =
        // 594, which is 4 short of the panel's right edge at 598.
        QCOMPARE(InForm(Form1->DirectoryOutLine1), QRect(14, 286, 201, 120));
        QCOMPARE(InForm(Form1->Splitter2), QRect(215, 286, 3, 120));
        QCOMPARE(InForm(Form1->Panel4), QRect(218, 286, 126, 120));
        QCOMPARE(InForm(Form1->Splitter3), QRect(344, 286, 3, 120));
        QCOMPARE(InForm(Form1->Panel2), QRect(347, 286, 247, 120));
        // From here on geometry() is relative to the control's own parent, not to the form.
        QCOMPARE(Form1->Button4->geometry(), QRect(148, 74, 75, 25));
        QCOMPARE(Form1->ProgressBar1->geometry(), QRect(0, 105, 247, 15));
        QCOMPARE(Form1->DriveComboBox1->geometry().topLeft(), QPoint(2, 3));
        QCOMPARE(Form1->StatusBar1->PanelRect(0).width(), 438);
    }

    // The substitute of the forms' face fits every caption and label in its designed box,
    // measured in the fonts the controls draw with.
    void captionsFitTheirBoxes()
    {
        TProgram program;
        // A failed QVERIFY2 returns from the lambda only, so the remaining captions are still
        // measured and reported.
        const auto fits = [](QWidget* control, const QString& text, int room) {
            const int width = control->fontMetrics().horizontalAdvance(text);
            QVERIFY2(
                width <= room,
                qPrintable(QStringLiteral("\"%1\" is %2 pixels wide, %3 designed").arg(text).arg(width).arg(room)));
        };
        for (TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4, Form1->Button5,
                                Form1->Button6, AboutBox->OKButton}) {
            QCOMPARE(button->width(), 75);
            // The caption keeps the style's margin clear on either side.
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            fits(button, button->Caption(), 75 - 2 * margin);
        }
        for (TRadioButton* radio : {Form1->RadioButton1, Form1->RadioButton2}) {
            QCOMPARE(radio->width(), 105);
            // The size hint is used instead of the caption's width because it also counts the
            // round indicator and the gap beside it.
            QVERIFY2(radio->sizeHint().width() <= 105, qPrintable(radio->Caption()));
        }
        fits(AboutBox->ProductName, AboutBox->ProductName->Caption(), 112);
        fits(AboutBox->Notice, AboutBox->Notice->Caption(), 154);
        fits(AboutBox->Label1, AboutBox->Label1->Caption(), 229);
        for (TLabel* label : {AboutBox->ProductName, AboutBox->Version, AboutBox->Notice, AboutBox->Label1})
            QVERIFY2(label->height() <= 13 + 3, qPrintable(label->Caption()));

        // The comment: three lines within its 243 pixels, ending above the line under it.
        TLabel* comments = AboutBox->Comments;
        QCOMPARE(comments->geometry().topLeft(), QPoint(16, 88));
        QCOMPARE(comments->width(), 243);
        const QFontMetrics metrics = comments->fontMetrics();
        // The 1000 pixels of height leave the wrapping free to take as many lines as it needs at
        // this width.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, 243, 1000), Qt::TextWordWrap, comments->Caption());
        // Whole-number division: a height from three up to just under four line spacings counts as
        // three lines.
        QCOMPARE(wrapped.height() / metrics.lineSpacing(), 3);
        QVERIFY(comments->height() <= 39);
        QCOMPARE(AboutBox->Label1->geometry().topLeft(), QPoint(24, 136));
        // bottom() is the last row inside the label: at the full 39 pixels it is 88 + 39 - 1 =
        // 126, above the 136 where Label1 starts.
        QVERIFY(comments->geometry().bottom() < AboutBox->Label1->geometry().top());
        QVERIFY(AboutBox->Label1->geometry().right() < AboutBox->Panel1->width() - 2);
    }

    // The tree, the list and the drive box take the window's steel blue, with a flat border
    // of one line in the window-text colour; the text keeps the window-text colour.
    void panesTakeTheParentColour()
    {
        TProgram program;
        Form1->SetClientSize(608, 439);
        const QColor steelBlue(48, 145, 177);
        const QColor text = Form1->palette().color(QPalette::WindowText);
        // TColor keeps red in the lowest byte: 0x30, 0x91, 0xB1 are 48, 145, 177, the steel blue
        // above.
        QCOMPARE(Form1->DirectoryOutLine1->Color(), TColor(0x00B19130));
        QCOMPARE(Form1->FileListBox1->Color(), TColor(0x00B19130));
        QCOMPARE(Form1->DriveComboBox1->Color(), TColor(0x00B19130));
        // The casts give both entries one pointer type, without which the braced list has no
        // common type to loop over.
        for (QAbstractScrollArea* pane : {static_cast<QAbstractScrollArea*>(Form1->DirectoryOutLine1),
                                          static_cast<QAbstractScrollArea*>(Form1->FileListBox1)}) {
            const QImage image = pane->grab().toImage();
            const int frame = pane->frameWidth();
            QCOMPARE(frame, 1);
            // The middle of the left and of the top edge, where only the border can be drawn.
            QCOMPARE(image.pixelColor(0, image.height() / 2), text);
            QCOMPARE(image.pixelColor(image.width() / 2, 0), text);
            // The viewport's corner far from any text.
            const QRect viewport = pane->viewport()->geometry();
            // The viewport's rectangle is in the pane's coordinates, the same as those of the
            // grabbed image.
            QCOMPARE(image.pixelColor(viewport.right() - 1, viewport.bottom() - 1), steelBlue);
            QCOMPARE(image.pixelColor(frame, frame), steelBlue);  // no second, sunken line
            QCOMPARE(pane->viewport()->palette().color(QPalette::Text), text);
        }
        TDriveComboBox* box = Form1->DriveComboBox1;
        const QImage image = box->grab().toImage();
        QCOMPARE(image.pixelColor(0, image.height() / 2), text);
        // One pixel inside the border on the left, top and bottom, so a thicker or sunken edge
        // would show.
        QCOMPARE(image.pixelColor(1, image.height() / 2), steelBlue);
        QCOMPARE(image.pixelColor(image.width() / 2, 1), steelBlue);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 2), steelBlue);
    }

    void layoutAfterResize()
    {
        TProgram program;
        // The extra 100 by 50 pixels go to the text view and, across, to Panel2 and its progress
        // bar, 247 to 347. Panel1 keeps its height of 128 and only moves down, from 282 to 332;
        // the tree, Panel4 and Button4 keep their sizes.
        Form1->SetClientSize(608 + 100, 439 + 50);
        QCOMPARE(InForm(Form1->RichEdit1), QRect(10, 10, 688, 317));
        QCOMPARE(InForm(Form1->Panel1), QRect(10, 332, 688, 128));
        QCOMPARE(InForm(Form1->StatusBar1), QRect(10, 460, 688, 19));
        QCOMPARE(Form1->DirectoryOutLine1->width(), 201);
        QCOMPARE(Form1->Panel4->Width(), 126);
        QCOMPARE(Form1->Panel2->Width(), 347);
        QCOMPARE(Form1->Button4->geometry(), QRect(148, 74, 75, 25));
        QCOMPARE(Form1->ProgressBar1->geometry(), QRect(0, 105, 347, 15));
    }

    void keyboardOrder()
    {
        TProgram program;
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->RichEdit1->setFocus();
        // A closed round: it starts from RichEdit1 and has to come back to it, which also shows
        // that Tab leaves the text view. RadioButton2 is no stop of its own.
        const QList<QWidget*> expected = {Form1->DirectoryOutLine1, Form1->Button3,  Form1->Button5,
                                          Form1->Button1,           Form1->Button2,  Form1->Button6,
                                          Form1->RadioButton1,      Form1->Button4,  Form1->FileListBox1,
                                          Form1->DriveComboBox1,    Form1->RichEdit1};
        for (QWidget* next : expected) {
            // Sent to whichever control has the focus now, so each step starts where the one
            // before ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // A disabled Find Notes is passed over.
        Form1->Button2->SetEnabled(false);
        Form1->Button1->setFocus();
        QTest::keyClick(Form1->Button1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Button6));
    }

    void exitClosesTheWindow()
    {
        TProgram program;
        // With the About box open as well, Exit still has to close the main window.
        AboutBox->Show();
        QTest::mouseClick(Form1->Button4, Qt::LeftButton);
        QVERIFY(!Form1->isVisible());
    }

    void aboutBox()
    {
        TProgram program;
        QTest::mouseClick(Form1->Button3, Qt::LeftButton);
        QVERIFY(AboutBox->isVisible());
        QCOMPARE(AboutBox->Caption(), QStringLiteral("About"));
        QCOMPARE(AboutBox->ClientWidth(), 298);
        QCOMPARE(AboutBox->ClientHeight(), 213);
        QCOMPARE(AboutBox->ProductName->Caption(), QStringLiteral("Ondrivel "));
        QVERIFY(AboutBox->Version->Caption().contains(QStringLiteral("1.0")));
        QCOMPARE(AboutBox->OKButton->geometry(), QRect(111, 180, 75, 25));
        QVERIFY(AboutBox->OKButton->Default());
        QVERIFY(!AboutBox->ProgramIcon->Picture().isNull());
        QCOMPARE(AboutBox->ProgramIcon->Picture().size(), QSize(64, 64));

        // Moved away from where it first came up, so that the position check after reopening can
        // tell a kept position from a fresh one.
        const QPoint moved = AboutBox->pos() + QPoint(30, 20);
        AboutBox->move(moved);
        QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
        QVERIFY(!AboutBox->isVisible());
        QTest::mouseClick(Form1->Button3, Qt::LeftButton);
        // The second click finds the box already open and must neither hide nor move it.
        QTest::mouseClick(Form1->Button3, Qt::LeftButton);
        QVERIFY(AboutBox->isVisible());
        QCOMPARE(AboutBox->pos(), moved);
        QCOMPARE(QApplication::topLevelWidgets().count(AboutBox), 1);

        AboutBox->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(AboutBox));
        // Escape is tried before Return, because Return presses the default button and closes the
        // box.
        QTest::keyClick(AboutBox, Qt::Key_Escape);
        QVERIFY(AboutBox->isVisible());  // the box has no cancel button
        QTest::keyClick(AboutBox, Qt::Key_Return);
        QVERIFY(!AboutBox->isVisible());
    }

    // The main window's icon has a picture of its own for every size a task bar or switcher
    // asks for, the 16-pixel one included, rather than one picture scaled.
    void windowIconSizes()
    {
        TProgram program;
        const QIcon icon = Form1->windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : {16, 32, 48, 64, 128}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QImage own(QStringLiteral(":/ondrivel/ondrivel%1.png").arg(size));
            const QImage shown = icon.pixmap(QSize(size, size)).toImage();
            // Must come before the pixel loop: a picture that failed to load has size 0 by 0 and
            // would be read out of range.
            QCOMPARE(shown.size(), own.size());
            int differing = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    differing += shown.pixelColor(x, y).rgba() != own.pixelColor(x, y).rgba() ? 1 : 0;
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 px: %2 pixels differ").arg(size).arg(differing)));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the definition.
ONDRIVEL_APP_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
