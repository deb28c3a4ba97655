// The display modes, Font Settings and Default on the real main window and its real chooser.
#include "chooser_driver.h"
#include "program_fixture.h"

#include "controls/button.h"
#include "dialogs/font_dialog.h"
#include "controls/radio_button.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>

#include <memory>

namespace {

// One line of text for a full set of attributes, so a failed comparison prints what differs. The
// colour is eight hex digits padded with zeros and the style is its bit value, so plain silver
// text gives "00c0c0c0 Courier New charset 161 10 pt style 0 pitch 0". defaultRestores compares
// against that literal, so a change of wording or order here must be made there too.
QString Describe(const TTextAttributes& a)
{
    return QStringLiteral("%1 %2 charset %3 %4 pt style %5 pitch %6")
        .arg(a.Color, 8, 16, QLatin1Char('0'))
        .arg(a.Name)
        .arg(a.Charset)
        .arg(a.Size)
        .arg(a.Style.Bits())
        .arg(int(a.Pitch));
}

// The height goes in beside the attributes, so two fonts that agree on point size but not on
// height still read as different.
QString Describe(const TFont& font)
{
    return QStringLiteral("%1 height %2 (%3)").arg(font.Name()).arg(font.Height()).arg(Describe(font.Attributes()));
}

// The styling of the whole text as runs of equal attributes: "[from,to) attributes".
QStringList Runs()
{
    // Walks the text once, with start at the first character of the open run, and writes a run
    // when the attributes change or the text ends. An empty document gives an empty list, not a
    // run of length 0.
    const TDocument& document = Form1->RichEdit1->Document();
    QStringList runs;
    TCharPos start = 0;
    // The loop goes one past the last character so that the last run is closed as well. With 5
    // characters of which the first 2 differ from the rest, pos 2 writes "[0,2)" and pos 5 writes
    // "[2,5)".
    for (TCharPos pos = 1; pos <= document.Length(); ++pos) {
        // The end test stands first so that the attributes are not read at Length(), where there
        // is no character.
        if (pos == document.Length() || !(document.AttributesAt(pos) == document.AttributesAt(start))) {
            runs << QStringLiteral("[%1,%2) %3")
                        .arg(start.Value())
                        .arg(pos.Value())
                        .arg(Describe(document.AttributesAt(start)));
            start = pos;
        }
    }
    return runs;
}

// The whole text as one run of these attributes.
QStringList Uniform(const TTextAttributes& attributes)
{
    // Has the same format as an entry of Runs(), so comparing the two demands a single run from 0
    // to the end of the text. On an empty view they differ: this gives "[0,0)" and Runs() gives
    // nothing.
    return {QStringLiteral("[0,%1) %2").arg(Form1->RichEdit1->GetTextLen().Value()).arg(Describe(attributes))};
}

// Tablature Mode styling: TabFont's colour-independent parts with the font-settings size and
// style (the colour is checked separately).
TTextAttributes TablatureAttributes(TColor colour)
{
    // Face, character set and pitch come from TabFont, while size and style are read from the font
    // settings at the moment of the call. Call it after Font Settings or Default has done its
    // work, or the expectation is built from the old size.
    TTextAttributes a = TabFont->Attributes();
    a.Color = colour;
    a.Size = Form1->FontDialog1->Font().Size();
    a.Style = Form1->FontDialog1->Font().Style();
    return a;
}

// Every character in Tablature Mode styling, whatever its colour.
QString NotInTablatureStyle()
{
    // Returns the first character out of style with its position, or an empty string when there is
    // none. Tests compare with an empty QString, so the failure message names the place.
    const TDocument& document = Form1->RichEdit1->Document();
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        const TTextAttributes& a = document.AttributesAt(pos);
        // The expectation is built with the character's own colour, which makes the colour part
        // equal by construction and leaves the other attributes to decide.
        if (!(a == TablatureAttributes(a.Color)))
            return QStringLiteral("at %1: %2").arg(pos.Value()).arg(Describe(a));
    }
    return QString();
}

// Presses Font Settings with the mouse; the driver answers the chooser.
TChooserSeen FontSettings(const TUserChoice& choice, TClose close = TClose::Ok)
{
    // The driver has to exist before the click, because the chooser is answered while the click is
    // still being handled. What it saw is read as soon as the click returns.
    TChooserDriver driver(choice, close);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    return driver.seen;
}

// Font Settings as a step on the way: true when the chooser came up and took the choice.
bool Chosen(const TUserChoice& choice)
{
    // Gives a bool for the caller to wrap in QVERIFY, since that macro leaves the function with a
    // plain return and so cannot stand in a function that returns a value.
    const TChooserSeen seen = FontSettings(choice);
    return seen.Shown && seen.Problems.isEmpty();
}

void ClickRadio(TRadioButton* button)
{
    // A point near the left edge of the button. Without one, QTest would click the centre of the
    // widget.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 8));
}

QByteArray Tablature()
{
    // The fixture folder comes from the environment. If the variable is not set, the path starts
    // at "/real" and the file is looked for there.
    return QFile::encodeName(qEnvironmentVariable("ONDRIVEL_FIXTURES")) + "/real/chordpro-a2crd-t113.crd";
}

// The colour each line of the tablature fixture takes when loaded in Tablature Mode, as a
// mask of the whole text (each line with its CR LF).
QString StaffLineMask()
{
    QFile file(QString::fromLocal8Bit(Tablature()));
    // The sentence cannot equal a mask of colour letters, so the comparison in the calling test
    // fails and shows the reason.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the fixture");
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last break. Left in, that
    // piece would add two letters to the mask for a line the view does not have.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.back().isEmpty())
        lines.removeLast();  // a final break adds no line
    QString mask;
    for (QByteArray line : lines) {
        // The CR is taken off because the break is counted as two characters below, whether the
        // file ends its lines with LF or CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        // Latin-1 turns each byte into one character, so "e|-1-|" is 6 characters plus 2 for the
        // break and gives eight letters 't'. The lengths match the view as long as each byte of
        // the fixture's lines is one character there.
        mask += QString(QString::fromLatin1(line).size() + 2, line.contains('|') ? u't' : u's');
    }
    return mask;
}

// The text of the view as a person gets it out: copied with Ctrl+C (line breaks as LF), and
// as a screen reader reads it.
QString CopiedText()
{
    // Goes through the keyboard, so the view needs the focus first. It overwrites the clipboard
    // and moves the caret to the start, so a test that checks the selection must set it after this
    // call.
    Form1->RichEdit1->SetFocus();
    Form1->RichEdit1->SelectAll();
    QTest::keyClick(Form1->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    Form1->RichEdit1->SetSelStart(0);
    return text;
}

QString AccessibleText()
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(Form1->RichEdit1);
    // The text returned here holds none of the words the tests look for, so a view without an
    // accessible text fails the check and the message says why.
    if (view == nullptr || view->textInterface() == nullptr)
        return QStringLiteral("no accessible text");
    return view->textInterface()->text(0, view->textInterface()->characterCount());
}

// Find Notes through its handler, both of its messages answered.
void MarkNotes()
{
    // The watcher is set up before the handler runs, as the messages appear during the call.
    // Calling the handler directly does not depend on the state of the button.
    TModalWatcher watcher;
    Form1->Button2Click(Form1->Button2);
    const QStringList messages = {QStringLiteral("Processing Tablature"), QStringLiteral("Processing Completed")};
    // Demands exactly these two messages in this order. A failure here leaves only this helper:
    // the calling test is marked as failed but runs on.
    QCOMPARE(watcher.Texts(), messages);
}

}  // namespace

// Lets the two types travel in test data columns through QFETCH. The macro specialises a template,
// so it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(TUserChoice)
Q_DECLARE_METATYPE(TClose)

class TestModes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TProgram> m_program;

    static TRichEdit* View() { return Form1->RichEdit1; }

    // Checks all the parts that switch together: both radio buttons, the Find Notes button and the
    // chooser's options, which are empty here so that it offers no effects. A form switched only
    // halfway satisfies neither this nor InTextViewerMode.
    static bool InTablatureMode()
    {
        return Form1->RadioButton1->Checked() && !Form1->RadioButton2->Checked() && Form1->Button2->Enabled()
            && Form1->FontDialog1->Options().Empty();
    }

    static bool InTextViewerMode()
    {
        return !Form1->RadioButton1->Checked() && Form1->RadioButton2->Checked() && !Form1->Button2->Enabled()
            && Form1->FontDialog1->Options() == TFontDialogOptions{TFontDialogOption::fdEffects};
    }

    // The tablature loaded in Tablature Mode with some notes marked.
    static void LoadAndMark()
    {
        // The order matters: loading in Tablature Mode colours the staff lines, and Find Notes
        // marks only what has that colour.
        Form1->LoadTextFile(Tablature());
        MarkNotes();
        // Both colours must be present, or later checks that a step keeps or removes them would
        // pass without proving anything.
        QVERIFY(ColourMask().contains(u'n'));
        QVERIFY(ColourMask().contains(u't'));
    }

    static void CaretAt(TCharPos start, TCharPos length)
    {
        // The start goes first because the length counts from it. Both are read back, so a
        // position outside the text fails here and not in a later comparison.
        View()->SetSelStart(start);
        View()->SetSelLength(length);
        QCOMPARE(View()->SelStart(), start);
        QCOMPARE(View()->SelLength(), length);
    }

    static void CheckCaretAtStart()
    {
        QCOMPARE(View()->SelStart(), TCharPos(0));
        QCOMPARE(View()->SelLength(), TCharPos(0));
    }

private slots:
    // QTest runs init and cleanup around each data row as well as each plain test, so no row sees
    // the mode, font or text left by another.
    void init() { m_program = std::make_unique<TProgram>(); }
    void cleanup() { m_program.reset(); }

    void startUpState()
    {
        QVERIFY(InTablatureMode());
        // Since an empty view has no runs, this also requires the view to hold some text at
        // start-up.
        QCOMPARE(Runs(), Uniform(TabFont->Attributes()));
        QCOMPARE(TabFont->Name(), QStringLiteral("Courier New"));
        QCOMPARE(TabFont->Color(), clSilver);
        CheckCaretAtStart();
        QCOMPARE(Describe(Form1->FontDialog1->Font()), Describe(*TabFont));
    }

    // From the bottom right of a marked tablature, a click on "Text Viewer Mode".
    void textViewerModeByClick()
    {
        LoadAndMark();
        View()->verticalScrollBar()->setValue(View()->verticalScrollBar()->maximum());
        View()->horizontalScrollBar()->setValue(View()->horizontalScrollBar()->maximum());
        QVERIFY(View()->FirstVisibleLine() > 0);
        CaretAt(View()->GetTextLen() - 5, 3);
        ClickRadio(Form1->RadioButton2);
        QVERIFY(InTextViewerMode());
        QCOMPARE(Runs(), Uniform(Form1->FontDialog1->Font().Attributes()));
        QCOMPARE(Runs(), Uniform(TabFont->Attributes()));  // the font-settings font is still TabFont's copy
        CheckCaretAtStart();
        // Retried rather than checked once, because scrolling may settle only after further
        // events.
        QTRY_COMPARE(View()->FirstVisibleLine(), TLineNo(0));
        QTRY_COMPARE(View()->horizontalScrollBar()->value(), 0);
    }

    void clickOnTheSelectedModeChangesNothing_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::addColumn<bool>("byKey");  // Space on the focused button instead of the mouse
        QTest::newRow("Tablature Mode, mouse") << false << false;
        QTest::newRow("Tablature Mode, Space") << false << true;
        QTest::newRow("Text Viewer Mode, mouse") << true << false;
        QTest::newRow("Text Viewer Mode, Space") << true << true;
    }

    void clickOnTheSelectedModeChangesNothing()
    {
        QFETCH(bool, textViewer);
        QFETCH(bool, byKey);
        LoadAndMark();
        if (textViewer) {
            ClickRadio(Form1->RadioButton2);
            // Text that a restyle would visibly change: loaded in this mode with the view's
            // default attributes while the font-settings font is larger.
            QVERIFY(Chosen({.Size = QStringLiteral("16")}));
            Form1->LoadTextFile(Tablature());
            QCOMPARE(View()->Document().AttributesAt(0).Size, 10);
        }
        TRadioButton* selected = textViewer ? Form1->RadioButton2 : Form1->RadioButton1;
        // Away from the start on purpose: a restyle puts the caret at 0, so an unwanted one shows
        // even where the attributes stay equal.
        CaretAt(40, 25);
        // In Tablature Mode the staff-line and note colours serve as the sign of a restyle, since
        // entering the mode afresh would turn them silver.
        const QStringList runs = Runs();
        const QString font = Describe(Form1->FontDialog1->Font());
        if (byKey) {
            // A widget has the keyboard focus only while its window is active, so the window is
            // activated and waited for before the key is sent.
            Form1->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Form1));
            selected->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(selected, Qt::Key_Space);
        } else {
            ClickRadio(selected);
        }
        QVERIFY(selected->Checked());
        QVERIFY(textViewer ? InTextViewerMode() : InTablatureMode());
        QCOMPARE(Runs(), runs);
        QCOMPARE(Describe(Form1->FontDialog1->Font()), font);
        QCOMPARE(View()->SelStart(), TCharPos(40));
        QCOMPARE(View()->SelLength(), TCharPos(25));
    }

    void tablatureTextTablatureLeavesEveryLineSilver_data()
    {
        QTest::addColumn<TUserChoice>("choice");  // made in Font Settings first, if any
        QTest::newRow("font settings as at start") << TUserChoice{};
        QTest::newRow("after 14 pt bold in another face")
            << TUserChoice{.Face = QStringLiteral("DejaVu Serif"), .StyleRow = 2, .Size = QStringLiteral("14")};
    }

    void tablatureTextTablatureLeavesEveryLineSilver()
    {
        QFETCH(TUserChoice, choice);
        // The face tells whether there is a choice at all. A row that sets only a size or style
        // would skip Font Settings, so a new row must name a face.
        if (!choice.Face.isEmpty())
            QVERIFY(Chosen(choice));
        LoadAndMark();
        ClickRadio(Form1->RadioButton2);
        ClickRadio(Form1->RadioButton1);
        QVERIFY(InTablatureMode());
        // Silver Courier New everywhere, in the size and style of the font-settings font.
        const QStringList silver = Uniform(TablatureAttributes(clSilver));
        QCOMPARE(Runs(), silver);
        CheckCaretAtStart();
        // No staff-line colour is left, so Find Notes has nothing to mark ...
        MarkNotes();
        // The expected value from before Find Notes is used again: with no staff line to work on,
        // it must still show its messages but change nothing.
        QCOMPARE(Runs(), silver);
        // ... until the file is loaded again.
        Form1->LoadTextFile(Tablature());
        QCOMPARE(ColourMask(), StaffLineMask());
    }

    void fontSettings_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::addColumn<TUserChoice>("choice");
        QTest::addColumn<QString>("face");  // of the font-settings font afterwards
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("style");  // TFontStyles bits
        QTest::addColumn<TColor>("colour");

        // The bit values of TFontStyles. The rows below also show how the chooser's style list is
        // numbered: row 1 is italic, 2 is bold and 3 is both, while 0 is the plain style it opens
        // on.
        constexpr int bold = 1, italic = 2, underline = 4, strikeout = 8;
        QTest::newRow("Tablature: 14 pt bold in another face")
            << false
            << TUserChoice{.Face = QStringLiteral("DejaVu Sans"), .StyleRow = 2, .Size = QStringLiteral("14")}
            << QStringLiteral("DejaVu Sans") << 14 << bold << clSilver;
        QTest::newRow("Tablature: 8 pt italic") << false << TUserChoice{.StyleRow = 1, .Size = QStringLiteral("8")}
                                                << QStringLiteral("Courier New") << 8 << italic << clSilver;
        // A TColor has red in its lowest byte, so Red is 0x000000FF and Lime in the next row is
        // 0x0000FF00.
        QTest::newRow("Text Viewer: face, size, style and colour")
            << true
            << TUserChoice{.Face = QStringLiteral("Liberation Serif"),
                           .StyleRow = 3,
                           .Size = QStringLiteral("12"),
                           .Colour = QStringLiteral("Red")}
            << QStringLiteral("Liberation Serif") << 12 << (bold | italic) << TColor(0x000000FF);
        QTest::newRow("Text Viewer: underline, strikeout and colour")
            << true << TUserChoice{.Colour = QStringLiteral("Lime"), .ClickUnderline = true, .ClickStrikeout = true}
            << QStringLiteral("Courier New") << 10 << (underline | strikeout) << TColor(0x0000FF00);
    }

    void fontSettings()
    {
        QFETCH(bool, textViewer);
        QFETCH(TUserChoice, choice);
        QFETCH(QString, face);
        QFETCH(int, size);
        QFETCH(int, style);
        QFETCH(TColor, colour);
        LoadAndMark();
        if (textViewer)
            ClickRadio(Form1->RadioButton2);
        // Taken after the mode switch and before the chooser, so it holds the colours that
        // Tablature Mode must keep.
        const QString mask = ColourMask();
        CaretAt(100, 20);

        const TChooserSeen seen = FontSettings(choice);
        QVERIFY(seen.Shown);
        QCOMPARE(seen.Title, QStringLiteral("Font"));
        QCOMPARE(seen.Problems, QStringList());
        // What the chooser showed on opening, before the choice was made, which is why these
        // values are the same for every row.
        QCOMPARE(seen.Face, QStringLiteral("Courier New"));
        QCOMPARE(seen.Size, QStringLiteral("10"));
        QCOMPARE(seen.StyleRow, 0);
        // Colour, underline and strikeout are offered in Text Viewer Mode only, matching the
        // fdEffects option checked by the mode helpers.
        QCOMPARE(seen.OffersColour, textViewer);
        QCOMPARE(seen.OffersUnderline, textViewer);
        QCOMPARE(seen.OffersStrikeout, textViewer);
        if (textViewer)
            QCOMPARE(seen.Colour, QStringLiteral("Silver"));

        const TFont& font = Form1->FontDialog1->Font();
        QCOMPARE(font.Name(), face);
        QCOMPARE(font.Size(), size);
        QCOMPARE(int(font.Style().Bits()), style);
        QCOMPARE(font.Color(), colour);
        if (textViewer) {
            QVERIFY(InTextViewerMode());
            QCOMPARE(Runs(), Uniform(font.Attributes()));
        } else {
            // Size and style only: the staff-line and note colours and Courier New stay.
            QVERIFY(InTablatureMode());
            QCOMPARE(NotInTablatureStyle(), QString());
            QCOMPARE(ColourMask(), mask);
        }
        CheckCaretAtStart();
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::addColumn<TClose>("close");
        const TUserChoice everything{
            .Face = QStringLiteral("DejaVu Serif"), .StyleRow = 3, .Size = QStringLiteral("20")};
        // The effects are kept for the Text Viewer rows, as the chooser does not offer them in
        // Tablature Mode and the driver could not set them there.
        TUserChoice withEffects = everything;
        withEffects.Colour = QStringLiteral("Navy");
        withEffects.ClickUnderline = true;
        withEffects.ClickStrikeout = true;
        QTest::addColumn<TUserChoice>("choice");
        QTest::newRow("Tablature, Cancel") << false << TClose::Cancel << everything;
        QTest::newRow("Tablature, Esc") << false << TClose::Escape << everything;
        QTest::newRow("Text Viewer, Cancel") << true << TClose::Cancel << withEffects;
        QTest::newRow("Text Viewer, close box") << true << TClose::CloseBox << withEffects;
    }

    void cancelChangesNothing()
    {
        QFETCH(bool, textViewer);
        QFETCH(TClose, close);
        QFETCH(TUserChoice, choice);
        LoadAndMark();
        if (textViewer)
            ClickRadio(Form1->RadioButton2);
        CaretAt(120, 7);
        const QStringList runs = Runs();
        // A copy, not a reference: a reference would follow any change to the dialog's font and
        // the comparison below would hold whatever happened.
        const TFont font = Form1->FontDialog1->Font();

        const TChooserSeen seen = FontSettings(choice, close);
        QVERIFY(seen.Shown);
        QCOMPARE(seen.Problems, QStringList());
        QCOMPARE(Runs(), runs);
        // The text form comes first for a readable failure. The comparison of the fonts themselves
        // then covers anything the text leaves out.
        QCOMPARE(Describe(Form1->FontDialog1->Font()), Describe(font));
        QVERIFY(Form1->FontDialog1->Font() == font);
        QCOMPARE(View()->SelStart(), TCharPos(120));
        QCOMPARE(View()->SelLength(), TCharPos(7));
        QVERIFY(textViewer ? InTextViewerMode() : InTablatureMode());
    }

    void okWithoutChangeRestylesAnyway_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::newRow("Tablature Mode") << false;
        QTest::newRow("Text Viewer Mode") << true;
    }

    void okWithoutChangeRestylesAnyway()
    {
        QFETCH(bool, textViewer);
        if (textViewer) {
            ClickRadio(Form1->RadioButton2);
            QVERIFY(Chosen({.Face = QStringLiteral("Liberation Sans"),
                            .StyleRow = 2,
                            .Size = QStringLiteral("12"),
                            .Colour = QStringLiteral("Red")}));
        } else {
            QVERIFY(Chosen({.StyleRow = 1, .Size = QStringLiteral("12")}));
        }
        // Loaded in Text Viewer Mode the text takes the view's default attributes, which are
        // not the font-settings font.
        Form1->LoadTextFile(Tablature());
        if (textViewer)
            QVERIFY(Runs() != Uniform(Form1->FontDialog1->Font().Attributes()));
        // Used for Tablature Mode only. In Text Viewer Mode the whole text is expected to take the
        // font's own colour.
        const QString mask = ColourMask();
        const TFont font = Form1->FontDialog1->Font();
        CaretAt(300, 12);

        // An empty choice with the default way of closing: the chooser is opened and answered with
        // OK, nothing in it touched.
        const TChooserSeen seen = FontSettings({});
        QVERIFY(seen.Shown);
        QCOMPARE(seen.Problems, QStringList());
        QCOMPARE(Describe(Form1->FontDialog1->Font()), Describe(font));
        QVERIFY(Form1->FontDialog1->Font() == font);
        if (textViewer) {
            QCOMPARE(Runs(), Uniform(font.Attributes()));
        } else {
            QCOMPARE(NotInTablatureStyle(), QString());
            QCOMPARE(ColourMask(), mask);
        }
        // In Tablature Mode the loaded text already had this styling, so the caret going from 300
        // to 0 is what shows that the restyle ran.
        CheckCaretAtStart();
    }

    void defaultRestores_data()
    {
        QTest::addColumn<bool>("textViewer");
        QTest::newRow("from Tablature Mode after Font Settings and Find Notes") << false;
        QTest::newRow("from Text Viewer Mode after Font Settings with effects") << true;
    }

    void defaultRestores()
    {
        QFETCH(bool, textViewer);
        Form1->LoadTextFile(Tablature());
        if (textViewer) {
            ClickRadio(Form1->RadioButton2);
            QVERIFY(Chosen({.Face = QStringLiteral("Liberation Serif"),
                            .StyleRow = 1,
                            .Size = QStringLiteral("12"),
                            .Colour = QStringLiteral("Red"),
                            .ClickUnderline = true,
                            .ClickStrikeout = true}));
            QCOMPARE(Form1->FontDialog1->Font().Color(), TColor(0x000000FF));
        } else {
            QVERIFY(Chosen({.Face = QStringLiteral("DejaVu Sans"), .StyleRow = 2, .Size = QStringLiteral("14")}));
            MarkNotes();
        }
        // Guards against a test that proves nothing: the text must differ from the start-up
        // styling before Default is pressed.
        QVERIFY(Runs() != Uniform(TabFont->Attributes()));
        CaretAt(200, 30);

        QTest::mouseClick(Form1->Button6, Qt::LeftButton);
        QVERIFY(InTablatureMode());
        QCOMPARE(Runs(), Uniform(TabFont->Attributes()));
        // Drops the "[0,n)" field in front of the first space and compares the rest with fixed
        // values. The check above would still pass if TabFont itself had changed; this one would
        // not.
        QCOMPARE(Runs().front().section(u' ', 1),
                 QStringLiteral("00c0c0c0 Courier New charset 161 10 pt style 0 pitch 0"));
        CheckCaretAtStart();
        QCOMPARE(Describe(Form1->FontDialog1->Font()), Describe(*TabFont));

        // Opened once more and cancelled, to see that the chooser too starts from the restored
        // font and has lost its effects.
        const TChooserSeen seen = FontSettings({}, TClose::Cancel);
        QVERIFY(seen.Shown);
        QCOMPARE(seen.Face, QStringLiteral("Courier New"));
        QCOMPARE(seen.Size, QStringLiteral("10"));
        QCOMPARE(seen.StyleRow, 0);
        QVERIFY(!seen.OffersColour);
        QVERIFY(!seen.OffersUnderline);
        QVERIFY(!seen.OffersStrikeout);
    }

    void faceChosenInTablatureShowsInTextViewer()
    {
        QVERIFY(Chosen({.Face = QStringLiteral("Liberation Serif")}));
        QCOMPARE(Form1->FontDialog1->Font().Name(), QStringLiteral("Liberation Serif"));
        // The face is stored in the font settings but the text keeps Courier New, as Tablature
        // Mode takes only size and style from them. The mode switch below is what brings the face
        // into the text.
        QCOMPARE(Runs(), Uniform(TabFont->Attributes()));
        ClickRadio(Form1->RadioButton2);
        QCOMPARE(Runs().size(), 1);
        QCOMPARE(View()->Document().AttributesAt(0).Name, QStringLiteral("Liberation Serif"));
        QCOMPARE(Runs(), Uniform(Form1->FontDialog1->Font().Attributes()));
        // The chooser now opens on it, with the effects, and still lists the view's face,
        // which can be chosen again.
        const TChooserSeen seen = FontSettings({}, TClose::Cancel);
        QCOMPARE(seen.Face, QStringLiteral("Liberation Serif"));
        QVERIFY(seen.OffersColour);
        // Exactly one entry: the view's face must be neither missing from the list nor listed
        // twice.
        QCOMPARE(seen.Faces.count(QStringLiteral("Courier New")), 1);
        QVERIFY(Chosen({.Face = QStringLiteral("Courier New")}));
        QCOMPARE(Form1->FontDialog1->Font().Name(), QStringLiteral("Courier New"));
    }

    void fileLoadedAfterDefault()
    {
        QVERIFY(Chosen({.StyleRow = 3, .Size = QStringLiteral("18")}));
        Form1->LoadTextFile(Tablature());
        // Shows that the chosen size reached a load, so that the 10 pt expected after Default is a
        // real change.
        QCOMPARE(View()->Document().AttributesAt(0).Size, 18);
        ClickRadio(Form1->RadioButton2);
        QTest::mouseClick(Form1->Button6, Qt::LeftButton);
        Form1->LoadTextFile(Tablature());
        QCOMPARE(ColourMask(), StaffLineMask());
        QCOMPARE(NotInTablatureStyle(), QString());
        // Needed beside the style check above, which takes its size from the font settings and
        // would also pass if these had stayed at 18.
        QCOMPARE(View()->Document().AttributesAt(0).Size, 10);
        QVERIFY(View()->Document().AttributesAt(0).Style.Empty());
    }

    // A Latin-1 hymn: its bytes are kept, and the character set of the text decides how a
    // byte above 127 reads, in the view, on the clipboard and to a screen reader. Under the
    // view's own Greek font 0xFC is omicron with tonos; under a Western script it is u umlaut.
    void latin1UnderEachScript_data()
    {
        QTest::addColumn<int>("charset");  // of the font-settings font; -1: Tablature Mode only
        QTest::addColumn<QString>("word");
        // The same byte 0xFC gives a different letter in each script, so one word of the file
        // tells which character set the text has.
        QTest::newRow("Tablature Mode") << -1 << QStringLiteral(u"gebόhret");
        QTest::newRow("Text Viewer Mode, Western") << int(ANSI_CHARSET) << QStringLiteral(u"gebühret");
        QTest::newRow("Text Viewer Mode, Greek") << int(GREEK_CHARSET) << QStringLiteral(u"gebόhret");
        QTest::newRow("Text Viewer Mode, Cyrillic") << int(RUSSIAN_CHARSET) << QStringLiteral(u"gebьhret");
    }

    void latin1UnderEachScript()
    {
        QFETCH(int, charset);
        QFETCH(QString, word);
        Form1->LoadTextFile(QFile::encodeName(qEnvironmentVariable("ONDRIVEL_FIXTURES"))
                            + "/real/openlp-lobsinget-dem-herrn-latin1-crlf.sng");
        if (charset >= 0) {
            // Set on the dialog's font directly and before the click, since entering Text Viewer
            // Mode is what applies that font to the text.
            Form1->FontDialog1->Font().SetCharset(TFontCharset(charset));
            ClickRadio(Form1->RadioButton2);
            QVERIFY(InTextViewerMode());
        }
        QVERIFY2(View()->Text().contains(word), qPrintable(View()->Lines().Strings(13)));
        // The word ends its line with a full stop, so this also checks that the copied break is a
        // single LF.
        QVERIFY2(CopiedText().contains(word + QStringLiteral(".\n")), qPrintable(CopiedText().left(200)));
        QVERIFY2(AccessibleText().contains(word), qPrintable(AccessibleText().left(200)));
        // Back in Tablature Mode the view's own font, and with it Greek, covers the text again.
        ClickRadio(Form1->RadioButton1);
        // For the row that stayed in Tablature Mode, the click lands on the button already
        // checked, and the Greek reading is the one from the load.
        QVERIFY(AccessibleText().contains(QStringLiteral(u"gebόhret")));
        QVERIFY(!CopiedText().contains(QStringLiteral(u"gebühret")));
    }

    void keyboard()
    {
        LoadAndMark();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // Default is the stop just before the mode buttons in the tab order, so a single Tab
        // should reach the checked one.
        Form1->Button6->setFocus();
        QTest::keyClick(Form1->Button6, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->RadioButton1));
        QVERIFY(InTablatureMode());
        QVERIFY(ColourMask().contains(u'n'));  // reaching the checked button by Tab restyles nothing

        // An arrow key moves the focus and checks the button it reaches, so the mode changes
        // without a click and must restyle the text as a click does.
        QTest::keyClick(Form1->RadioButton1, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->RadioButton2));
        QVERIFY(InTextViewerMode());
        QCOMPARE(Runs(), Uniform(Form1->FontDialog1->Font().Attributes()));
        CheckCaretAtStart();

        QTest::keyClick(Form1->RadioButton2, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->RadioButton1));
        QVERIFY(InTablatureMode());
        // Tab from the mode buttons goes on to Exit: the group is one stop.
        QTest::keyClick(Form1->RadioButton1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Button4));
    }
};

// The test class with its Q_OBJECT is defined in this source file, so the moc output has to be
// included after it.
ONDRIVEL_APP_TEST_MAIN(TestModes)
#include "tst_modes.moc"
