// Tests of the text view: appending, insertion attributes, search, selection, scrolling,
// painting, keyboard and mouse.
#include "text_view/rich_edit.h"
#include "text_view/rich_edit_clipboard.h"
#include "view_font.h"

#include "../document_pieces.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

// Lets these types be columns of the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(TCharPos)
Q_DECLARE_METATYPE(TSearchTypes)

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of QRgb: kBlue given to SetColor
// is expected on screen as QColor(0, 0, 255).
constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlue = 0x00FF0000;

// Pixels of exactly this colour in the image.
int CountPixels(const QImage& image, const QColor& colour)
{
    // RGB32 makes each pixel one 32-bit QRgb, which the cast of the scan line below relies on. The
    // mask then drops the top byte, so alpha plays no part in the comparison.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    }
    return count;
}

// Pixels that are not the background colour.
int CountLit(const QImage& image, const QColor& background)
{
    // Everything that is not exactly the background counts, the half-lit edges of antialiased
    // glyphs included.
    return image.width() * image.height() - CountPixels(image, background);
}

// Runs a script of steps on the view: "+text" adds the line, "red"/"blue" set the insertion
// colour, "@n" puts the caret at n, "clear" clears, "(" and ")" begin and end an update.
// Stops at the first step that throws: returns its index and what it said, or -1.
std::pair<int, QString> RunScript(TRichEdit& edit, const QStringList& script, bool updates)
{
    // The number of updates begun and not yet ended.
    int depth = 0;
    std::pair<int, QString> failure{-1, QString()};
    try {
        for (int i = 0; i < script.size(); ++i) {
            const QString& step = script[i];
            // Set before the step runs, so that the handler below finds the index of the step that
            // threw.
            failure.first = i;
            // "+" alone adds an empty line, and "~" lets the event loop run once. The depth is
            // changed inside the conditions for the brackets, which && reaches only when updates
            // is set; without it the brackets match no branch and are passed over, so step numbers
            // agree between the two kinds of run.
            if (step.startsWith(u'+'))
                edit.Lines().Add(step.mid(1));
            else if (step == QLatin1String("red"))
                edit.SelAttributes().SetColor(kRed);
            else if (step == QLatin1String("blue"))
                edit.SelAttributes().SetColor(kBlue);
            else if (step.startsWith(u'@'))
                edit.SetSelStart(TCharPos(step.mid(1).toLongLong()));
            else if (step == QLatin1String("~"))
                QCoreApplication::processEvents();
            else if (step == QLatin1String("clear"))
                edit.Clear();
            else if (step == QLatin1String("(") && updates && ++depth > 0)
                edit.Lines().BeginUpdate();
            else if (step == QLatin1String(")") && updates && depth-- > 0)
                edit.Lines().EndUpdate();
        }
        // Reached when no step threw; it takes back the index of the last step.
        failure = {-1, QString()};
    } catch (const std::exception& e) {
        failure.second = QString::fromUtf8(e.what());
    }
    // A step that throws leaves the closing brackets unread. Ending the open updates here lets the
    // caller compare and paint a view that is in no update; after a balanced script that ran
    // through, the depth is 0 and nothing happens.
    while (depth-- > 0)
        edit.Lines().EndUpdate();
    return failure;
}

}  // namespace

// Each test, and each row of a table, gets a view of its own: init() builds it and cleanup()
// checks and destroys it.
class TstRichEdit : public QObject {
    Q_OBJECT

private:
    // A pointer, so that a test can destroy the view early, as copyOutlivesTheText does, or take
    // it out and put another in, as appendsInAnUpdateEndAsAppendsAlone does.
    std::unique_ptr<TRichEdit> m_edit;
    TRichEdit& Edit() { return *m_edit; }
    // Every line brings its CR LF, so Load({"ab", "cd"}) leaves 8 characters. The positions in the
    // tests below count both characters of a break.
    void Load(const QStringList& lines)
    {
        for (const QString& line : lines)
            Edit().Lines().Add(line);
    }
    // Needed before keys are sent or the selection is to be painted. A failed check returns from
    // this helper only: the test is marked as failed, but its remaining lines still run.
    void ShowFocused()
    {
        Edit().show();
        Edit().activateWindow();
        Edit().setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&Edit()));
        QTRY_VERIFY(Edit().hasFocus());
    }
    // The viewport without frame and scroll bars, so image coordinates match those of
    // PositionToPoint. It also works on a view that has not been shown.
    QImage Render() { return Edit().viewport()->grab().toImage(); }

private slots:
    // QtTest calls this before every test and every data row. appendsInAnUpdateEndAsAppendsAlone
    // also calls it by hand to get a second view built the same way.
    void init()
    {
        QuietOffscreenNotices();
        m_edit = std::make_unique<TRichEdit>();
        m_edit->resize(400, 300);
        // Set while the view is empty, so the font reaches the default and the insertion
        // attributes alike; setFontOnEmptyAndFilledView shows the difference once there is text.
        m_edit->SetFont(ViewFont());
    }
    void cleanup()
    {
        // Read before the view goes but compared after, because a failing QCOMPARE returns at once
        // and would leave the view alive. The pointer may be null if the test has already
        // destroyed the view.
        const std::string broken = m_edit ? m_edit->Selection().CheckInvariants() : std::string();
        m_edit.reset();
        QCOMPARE(broken, std::string());
    }

    // A slot with _data added to a test's name fills that test's table; QtTest runs it first and
    // then the test once per row.
    void addAppendsLineAndBreak_data();
    void addAppendsLineAndBreak();
    void addStopsAtNul();
    void addBeyondCapacity_data();
    void addBeyondCapacity();
    void addUtf8AsItsDecodedLine_data();
    void addUtf8AsItsDecodedLine();
    void addDecodesWithInsertionCharset_data();
    void addDecodesWithInsertionCharset();
    void clearResetsEverything();

    void loaderSequenceColoursEachLine();
    void appendsInAnUpdateEndAsAppendsAlone_data();
    void appendsInAnUpdateEndAsAppendsAlone();
    void insertionAttributesFollowCaret();
    void defAttributesReachInsertionOnlyWhenEmpty();
    void setFontOnEmptyAndFilledView();
    void selAttributesChangeOneAttribute_data();
    void selAttributesChangeOneAttribute();
    void selColourReachesAllOfASelectionThatStartsInIt();
    void assignFontOverSelection();

    void findText_data();
    void findText();

    void selectionClamps_data();
    void selectionClamps();
    void selLengthScrollsCaretIntoView();
    void selStartDoesNotScroll();
    void selLengthScrollsSideways();

    void selectionShownOnlyWithFocus();
    void tabStopsEvery48Pixels_data();
    void tabStopsEvery48Pixels();
    void longLineShowsItsEnd();
    void backgroundAndTextColours();

    void keyboardMovesAndSelects_data();
    void keyboardMovesAndSelects();
    void mouseClickDragAndDoubleClick();
    void mouseClickOnALongLineLandsThere_data();
    void mouseClickOnALongLineLandsThere();
    void mouseDragBelowAutoscrolls();
    void copyPutsSelectionOnClipboard();
    void clipboardText_data();
    void clipboardText();
    void clipboardUtf8IsTheTextsUtf8_data();
    void clipboardUtf8IsTheTextsUtf8();
    void copyIsMadeAtOnceAsUtf8();
    void copyOutlivesTheText();
    void contextMenuOffersCopyAndSelectAll();
    void wheelScrollsByLines();
    void scrollBarBeyondItsLimit_data();
    void scrollBarBeyondItsLimit();
    void typingChangesNothing();
};

// ---- Appending --------------------------------------------------------------------------

void TstRichEdit::addAppendsLineAndBreak_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TLineNo>("count");
    QTest::newRow("one line") << QStringList{"abc"} << "abc\r\n" << TLineNo(1);
    QTest::newRow("one empty line") << QStringList{""} << "\r\n" << TLineNo(1);
    QTest::newRow("two lines") << QStringList{"a", "bc"} << "a\r\nbc\r\n" << TLineNo(2);
    QTest::newRow("empty line between") << QStringList{"a", "", "b"} << "a\r\n\r\nb\r\n" << TLineNo(3);
    // The four bytes are one character but two UTF-16 units. Positions count units, so this text
    // has length 5: the x, the pair and the break.
    QTest::newRow("surrogate pair") << QStringList{QString::fromUtf8("x\xF0\x9F\x8E\xB8")}
                                    << QString::fromUtf8("x\xF0\x9F\x8E\xB8\r\n") << TLineNo(1);
    QTest::newRow("tab kept") << QStringList{"e|\t-3-|"} << "e|\t-3-|\r\n" << TLineNo(1);
}

void TstRichEdit::addAppendsLineAndBreak()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QFETCH(TLineNo, count);
    Load(lines);
    QCOMPARE(Edit().Text(), text);
    QCOMPARE(Edit().GetTextLen(), TCharPos(text.size()));
    // Adding leaves the caret at the end of the text, behind the new break.
    QCOMPARE(Edit().SelStart(), TCharPos(text.size()));
    QCOMPARE(Edit().SelLength(), TCharPos(0));
    QCOMPARE(Edit().Lines().Count(), count);
    // Strings() returns a line without its break.
    for (TLineNo i = 0; i < count; ++i)
        QCOMPARE(Edit().Lines().Strings(i), lines[int(i)]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Edit().Lines().Strings(count));
    QCOMPARE(QString::fromStdString(Edit().Document().CheckInvariants()), QString());
}

// The part before the NUL is kept without a break, and then the error is thrown: "ab" and its
// break take 4 characters, "cd" two more, so the caret ends at 6.
void TstRichEdit::addStopsAtNul()
{
    Edit().Lines().Add(QStringLiteral("ab"));
    const QString withNul = QStringLiteral("cd") + QChar(0) + QStringLiteral("ef");
    try {
        Edit().Lines().Add(withNul);
        QFAIL("no error for a line with NUL");
    } catch (const EOutOfResources& error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("RichEdit line insertion error"));
    }
    QCOMPARE(Edit().Text(), QStringLiteral("ab\r\ncd"));
    QCOMPARE(Edit().SelStart(), TCharPos(6));

    // The bytes of a file line behave the same.
    Edit().Clear();
    // The length is given because a string_view made from the literal alone would end at the NUL
    // and the error would not arise.
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, Edit().Lines().Add(std::string_view("x\0y", 3)));
    QCOMPARE(Edit().Text(), QStringLiteral("x"));
    QCOMPARE(Edit().SelStart(), TCharPos(1));
}

void TstRichEdit::addBeyondCapacity_data()
{
    QTest::addColumn<TCharPos>("maxLength");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("text");
    // The first line "abc" takes 5; the second "defg" needs 6 more.
    QTest::newRow("exact fit") << TCharPos(11) << false << "abc\r\ndefg\r\n";
    // One character of room is left after "defg", but a break goes in whole or not at all: the
    // text stays at 9 characters under a limit of 10.
    QTest::newRow("break does not fit") << TCharPos(10) << true << "abc\r\ndefg";
    // After the first line's 5 characters there is room for 2, so "de" goes in before the error.
    QTest::newRow("line cut") << TCharPos(7) << true << "abc\r\nde";
    QTest::newRow("already full") << TCharPos(5) << true << "abc\r\n";
}

void TstRichEdit::addBeyondCapacity()
{
    // A line that does not fit throws, yet what fitted stays in the text with the caret behind it,
    // so text and caret are checked for failing rows too.
    QFETCH(TCharPos, maxLength);
    QFETCH(bool, fails);
    QFETCH(QString, text);
    Edit().SetMaxLength(maxLength);
    QCOMPARE(Edit().MaxLength(), maxLength);
    Edit().Lines().Add(QStringLiteral("abc"));
    bool failed = false;
    try {
        Edit().Lines().Add(QStringLiteral("defg"));
    } catch (const EOutOfResources&) {
        failed = true;
    }
    QCOMPARE(failed, fails);
    QCOMPARE(Edit().Text(), text);
    QCOMPARE(Edit().SelStart(), TCharPos(text.size()));
}

// Bytes of valid UTF-8 go in as the line they decode to would: the same text, caret, line
// count and failure, at the NUL, in the room left and across a pair the room cuts.
void TstRichEdit::addUtf8AsItsDecodedLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TCharPos>("maxLength");
    // In UTF-16 units e is 1 and guitar 2, against 2 and 4 bytes. The limits below count units: 4
    // for "ab" and its break, 3 for e + guitar, 2 for the second break. Rows with 0 are not about
    // the limit.
    const QByteArray e = "\xC3\xA9", guitar = "\xF0\x9F\x8E\xB8";
    QTest::newRow("two bytes") << "caf" + e << TCharPos(0);
    QTest::newRow("four bytes") << "x" + guitar + "y" << TCharPos(0);
    QTest::newRow("tab") << e + "\t" + e << TCharPos(0);
    // The length is passed explicitly, as QByteArray("\0") would be empty.
    QTest::newRow("NUL") << e + QByteArray("\0", 1) + "z" << TCharPos(0);
    QTest::newRow("CR inside") << e + "\r" + e << TCharPos(0);
    QTest::newRow("LF inside") << e + "\n" + e << TCharPos(0);
    QTest::newRow("fits with its break") << e + guitar << TCharPos(4 + 3 + 2);
    QTest::newRow("break does not fit") << e + guitar << TCharPos(4 + 3 + 1);
    QTest::newRow("fits without its break") << e + guitar << TCharPos(4 + 3);
    // Two units are left: one for e and one that would hold just the first half of the pair.
    QTest::newRow("room cuts a pair") << e + guitar << TCharPos(4 + 2);
    QTest::newRow("room cuts before") << e + guitar + e << TCharPos(4 + 1);
    QTest::newRow("no room") << e << TCharPos(4);
}

void TstRichEdit::addUtf8AsItsDecodedLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TCharPos, maxLength);
    // Takes either bytes or a QString, so the same steps run through both overloads of Add. It
    // returns the error's text, or an empty string on success. "ab" is added outside the try block
    // and must fit, so a limit in the table has to be 0 or at least 4.
    const auto add = [&](TRichEdit& edit, const auto& line) {
        edit.SetMaxLength(maxLength);
        edit.Lines().Add(QStringLiteral("ab"));
        try {
            edit.Lines().Add(line);
        } catch (const EOutOfResources& error) {
            return QString::fromLatin1(error.what());
        }
        return QString();
    };
    const QString failed = add(Edit(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // The yardstick is a second view that gets the decoded line. The expected values come from it
    // and not from the table, so the rows with a CR or LF inside need no stated result.
    TRichEdit decoded;
    decoded.SetFont(ViewFont());
    // The second add runs inside this comparison; the checks below rely on it having happened.
    QCOMPARE(add(decoded, QString::fromUtf8(bytes)), failed);
    QCOMPARE(Edit().Text(), decoded.Text());
    QCOMPARE(Edit().SelStart(), decoded.SelStart());
    QCOMPARE(Edit().Lines().Count(), decoded.Lines().Count());
    QCOMPARE(Edit().Document().LineCount(), decoded.Document().LineCount());
    QCOMPARE(QString::fromStdString(Edit().Document().CheckInvariants()), QString());
}

void TstRichEdit::addDecodesWithInsertionCharset_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // E1 begins a three-byte sequence in UTF-8 and E2 cannot continue it, so these bytes are not
    // UTF-8 and the character set decides. C3 A1 in the last row is valid UTF-8 and is read as
    // such in spite of the Greek set.
    QTest::newRow("Greek code page") << int(GREEK_CHARSET) << QByteArray("\xE1\xE2") << QString::fromUtf8("αβ");
    QTest::newRow("Western code page") << int(ANSI_CHARSET) << QByteArray("\xE1\xE2") << QString::fromUtf8("áâ");
    QTest::newRow("UTF-8 whatever the set")
        << int(GREEK_CHARSET) << QByteArray("\xC3\xA1") << QString::fromUtf8("á");
}

void TstRichEdit::addDecodesWithInsertionCharset()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    // Set at the caret before the bytes are added: with no text in the view, this is the set the
    // new line is decoded with.
    Edit().SelAttributes().SetCharset(TFontCharset(charset));
    Edit().Lines().Add(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(Edit().Lines().Strings(0), line);
}

void TstRichEdit::clearResetsEverything()
{
    // Enough lines for the view to have something to scroll.
    for (int i = 0; i < 200; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().SelAttributes().SetColor(kRed);
    Edit().SetSelStart(Edit().Document().LineStart(150));
    Edit().SetSelLength(5);
    QTRY_VERIFY(Edit().FirstVisibleLine() > 0);
    Edit().Clear();
    QCOMPARE(Edit().GetTextLen(), TCharPos(0));
    QCOMPARE(Edit().SelStart(), TCharPos(0));
    QCOMPARE(Edit().SelLength(), TCharPos(0));
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(0));
    // The red set for the next insertion is dropped, and the default colour is back.
    QCOMPARE(Edit().SelAttributes().Color(), clSilver);
    QCOMPARE(Edit().Lines().Count(), TLineNo(0));
}

// ---- Attributes -------------------------------------------------------------------------

// What the loader does in Tablature Mode: default attributes on the emptied view, then a
// colour at the end before every line.
void TstRichEdit::loaderSequenceColoursEachLine()
{
    const QStringList lines{"Title", "e|---3---|", "", "B|-1-|", "chorus"};
    // The view is filled and cleared first, so the defaults below meet an emptied view and not a
    // fresh one.
    Edit().Lines().Add(QStringLiteral("welcome text"));
    Edit().Clear();
    // With no text in the view these defaults also become the insertion attributes. Size and style
    // are set nowhere else in this test, so finding them on every line shows that they carry
    // through the appends.
    Edit().DefAttributes().SetColor(clSilver);
    Edit().DefAttributes().SetSize(14);
    Edit().DefAttributes().SetStyle({TFontStyle::fsBold});
    for (const QString& line : lines) {
        // Silver is set anew for each line because an append otherwise continues with the
        // attributes of the last character: the empty line after "e|---3---|" would take the tab
        // colour.
        Edit().SelAttributes().SetColor(clSilver);
        if (line.contains(QLatin1Char('|')))
            Edit().SelAttributes().SetColor(clTabLine);
        Edit().Lines().Add(line);
    }
    Edit().SetSelStart(0);
    const TDocument& document = Edit().Document();
    for (TLineNo line = 0; line < TLineNo(lines.size()); ++line) {
        const TColor expected = lines[int(line)].contains(QLatin1Char('|')) ? clTabLine : clSilver;
        // Every character of the line and of its break.
        for (TCharPos pos = document.LineStart(line); pos < document.LineStart(line + 1); ++pos) {
            const TTextAttributes& a = document.AttributesAt(pos);
            QCOMPARE(a.Color, expected);
            QCOMPARE(a.Size, 14);
            QCOMPARE(a.Style, TFontStyles{TFontStyle::fsBold});
            // Face and character set are not touched by this test; they come from the font init()
            // gave the view.
            QCOMPARE(a.Name, QStringLiteral("Courier New"));
            QCOMPARE(a.Charset, GREEK_CHARSET);
        }
    }
}

void TstRichEdit::appendsInAnUpdateEndAsAppendsAlone_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<TCharPos>("maxLength");
    QTest::addColumn<bool>("focused");
    // The steps before "(" leave a view that has been used and cleared. "@0" comes after the
    // update, so a run that does not fail ends with the caret at the start.
    const QStringList load{"+welcome", "clear", "(", "red",     "+Title", "blue", "+e|---3---|",
                           "+B|-1-|",  "red",   "+", "+chorus", ")",      "@0"};
    QTest::newRow("a load") << load << TCharPos(0) << false;
    QTest::newRow("a load, focused") << load << TCharPos(0) << true;
    // The room ends inside the fourth line: its start is kept and the error stops the load.
    QTest::newRow("capacity reached inside the update") << load << TCharPos(32) << true;
    // With breaks counted, "Title" ends at 7, the two tab lines at 19 and 27 and the empty line at
    // 29. A limit of 28 leaves one character for the empty line's break, so step 9 fails. A limit
    // of 32, as in the row above, leaves three characters of "chorus", and step 10 fails.
    QTest::newRow("capacity reached at a break") << load << TCharPos(28) << false;
    QTest::newRow("caret placed inside the update")
        << QStringList{"(", "+abc", "@1", "red", "+def", "@0", "+ghi", ")"} << TCharPos(0) << true;
    QTest::newRow("cleared inside the update")
        << QStringList{"(", "+abc", "+def", "clear", "blue", "+ghi", ")", "@2"} << TCharPos(0) << false;
    QTest::newRow("nested updates") << QStringList{"(", "+abc", "(", "red", "+def", ")", "+ghi", ")", "+jkl"}
                                    << TCharPos(0) << true;
    // The event loop runs after one line with the update still open, so whatever the view has
    // pending is handled in the middle; 40 more lines follow.
    QStringList turn{"(", "+a", "~"};
    for (int i = 0; i < 40; ++i)
        turn << QStringLiteral("+b%1").arg(i);
    turn << ")";
    QTest::newRow("the event loop run inside the update") << turn << TCharPos(0) << true;
    QTest::newRow("an update with no line") << QStringList{"+abc", "(", ")", "@1"} << TCharPos(0) << false;
}

// Whatever happens inside an update, the view ends as the same steps without one leave it:
// text, attributes, selection, insertion attributes, the error, what is painted.
void TstRichEdit::appendsInAnUpdateEndAsAppendsAlone()
{
    QFETCH(QStringList, script);
    QFETCH(TCharPos, maxLength);
    QFETCH(bool, focused);
    // init() has already made one view; it is moved aside and a second is made by the same code,
    // so the two differ only in how the script is run.
    std::unique_ptr<TRichEdit> alone = std::move(m_edit);
    init();
    std::unique_ptr<TRichEdit> updated = std::move(m_edit);
    std::pair<int, QString> failures[2];
    QImage images[2];
    int scrollRanges[2];
    for (int run = 0; run < 2; ++run) {
        // The view under test is put into m_edit because Edit() and ShowFocused() work on that. At
        // the end of the pass it goes back to its own pointer.
        m_edit = std::move(run == 0 ? alone : updated);
        Edit().SetMaxLength(maxLength);
        if (focused)
            ShowFocused();
        // The second pass honours the brackets, the first skips them.
        failures[run] = RunScript(Edit(), script, run == 1);
        // Pending events are handled before the picture and the scroll range are taken, so that
        // both views are compared settled.
        QCoreApplication::processEvents();
        // The whole widget is grabbed, unlike in Render(), so the scroll bars are compared as
        // well.
        images[run] = Edit().grab().toImage();
        scrollRanges[run] = Edit().verticalScrollBar()->maximum();
        (run == 0 ? alone : updated) = std::move(m_edit);
    }
    // Puts one view back for cleanup() to check and destroy. The other is out of its reach, so its
    // selection is checked further down.
    m_edit = std::move(updated);
    // Compares the index of the failing step as well as the message.
    QCOMPARE(failures[1], failures[0]);
    QCOMPARE(Edit().Text(), alone->Text());
    QCOMPARE(Edit().SelStart(), alone->SelStart());
    QCOMPARE(Edit().SelLength(), alone->SelLength());
    QCOMPARE(Edit().SelAttributes().Color(), alone->SelAttributes().Color());
    for (TCharPos pos = 0; pos < Edit().GetTextLen(); ++pos)
        QVERIFY(Edit().Document().AttributesAt(pos) == alone->Document().AttributesAt(pos));
    QCOMPARE(scrollRanges[1], scrollRanges[0]);
    QCOMPARE(images[1], images[0]);
    QCOMPARE(alone->Selection().CheckInvariants(), std::string());
    // Two runs that both succeeded would agree as well, so the rows with a limit must show that
    // the error really came.
    if (maxLength > 0)
        QCOMPARE(failures[0].second, QStringLiteral("RichEdit line insertion error"));
}

void TstRichEdit::insertionAttributesFollowCaret()
{
    Edit().SelAttributes().SetColor(kRed);
    Edit().Lines().Add(QStringLiteral("red"));
    Edit().SelAttributes().SetColor(kBlue);
    Edit().Lines().Add(QStringLiteral("blue"));
    // Kept to show that setters on an empty selection leave the document alone.
    const std::uint64_t revision = Edit().Document().Revision();

    // The text is "red", break, "blue", break: 0 to 4 are red and 5 to 10 blue.
    Edit().SetSelStart(7);  // inside "blue"
    QCOMPARE(Edit().SelAttributes().Color(), kBlue);
    Edit().SetSelStart(2);  // inside "red"
    QCOMPARE(Edit().SelAttributes().Color(), kRed);
    // There is no character before position 0 to take attributes from.
    Edit().SetSelStart(0);
    QCOMPARE(Edit().SelAttributes().Color(), clSilver);  // the default attributes

    // A setter on the empty selection changes only what is inserted next there...
    Edit().SetSelStart(2);
    Edit().SelAttributes().SetSize(20);
    // The size is held for the next insertion at this place and is not written to the document.
    QCOMPARE(Edit().Document().Revision(), revision);
    QCOMPARE(Edit().SelAttributes().Size(), 20);
    // ... survives re-selecting the same place (SetSelLength(0) included) ...
    Edit().SetSelStart(2);
    Edit().SetSelLength(0);
    QCOMPARE(Edit().SelAttributes().Size(), 20);
    // ... and is gone once the caret has been elsewhere.
    Edit().SetSelStart(3);
    Edit().SetSelStart(2);
    // Back at 2 the attributes are read from the text again, which was stored with size 10.
    QCOMPARE(Edit().SelAttributes().Size(), 10);

    // Appending moves to the end afresh: the attributes of the last character apply.
    Edit().Lines().Add(QStringLiteral("more"));
    // The caret was at 2, among the red characters, yet the new line is blue like the character at
    // the old end of the text.
    QCOMPARE(Edit().Document().AttributesAt(Edit().GetTextLen() - 1).Color, kBlue);
    // A selection collapsed to its start takes the character before it.
    Edit().SetSelStart(5);
    Edit().SetSelLength(3);
    Edit().SetSelLength(0);
    // Position 5 is the first letter of "blue". With the selection empty, the LF before it counts,
    // and that belongs to the red line.
    QCOMPARE(Edit().SelAttributes().Color(), kRed);
}

void TstRichEdit::defAttributesReachInsertionOnlyWhenEmpty()
{
    Edit().Lines().Add(QStringLiteral("x"));
    // With text in the view, a new default does not touch the insertion attributes: the line added
    // next stays silver.
    Edit().DefAttributes().SetColor(kRed);
    QCOMPARE(Edit().DefAttributes().Color(), kRed);
    QCOMPARE(Edit().SelAttributes().Color(), clSilver);
    Edit().Lines().Add(QStringLiteral("y"));
    // "x" and its break take 0 to 2, so "y" is at 3.
    QCOMPARE(Edit().Document().AttributesAt(3).Color, clSilver);

    Edit().Clear();
    // Clearing lets the default set earlier take effect.
    QCOMPARE(Edit().SelAttributes().Color(), kRed);
    Edit().DefAttributes().SetSize(16);
    QCOMPARE(Edit().SelAttributes().Size(), 16);
    Edit().Lines().Add(QStringLiteral("z"));
    QCOMPARE(Edit().Document().AttributesAt(0).Color, kRed);
    QCOMPARE(Edit().Document().AttributesAt(0).Size, 16);
}

void TstRichEdit::setFontOnEmptyAndFilledView()
{
    TFont font = ViewFont();
    font.SetColor(kBlue);
    font.SetSize(12);
    // The view is still empty here, so the font reaches both the default and the insertion
    // attributes.
    Edit().SetFont(font);
    QCOMPARE(Edit().Font(), font);
    QCOMPARE(Edit().DefAttributes().Color(), kBlue);
    QCOMPARE(Edit().SelAttributes().Size(), 12);

    Edit().Lines().Add(QStringLiteral("a"));
    font.SetColor(kRed);
    Edit().SetFont(font);
    QCOMPARE(Edit().DefAttributes().Color(), kRed);
    // The font set over existing text changed the defaults; the caret at the end still takes the
    // blue of the last character.
    QCOMPARE(Edit().SelAttributes().Color(), kBlue);
}

// The colour of a selection reads as that of its first character; setting that colour
// still reaches the characters after it that have another.
void TstRichEdit::selColourReachesAllOfASelectionThatStartsInIt()
{
    Edit().SelAttributes().SetColor(kBlue);
    Edit().Lines().Add(QStringLiteral("a"));
    Edit().SelAttributes().SetColor(kRed);
    Edit().Lines().Add(QStringLiteral("bcd"));
    Edit().SetSelStart(0);
    // "a" and its break are blue at 0 to 2 and "bcd" is red at 3 to 5, so the selection holds both
    // colours.
    Edit().SetSelLength(6);
    QCOMPARE(Edit().SelAttributes().Color(), kBlue);
    // The colour set equals the one just read. A setter that returned early on equal values would
    // leave 3 to 5 red.
    Edit().SelAttributes().SetColor(kBlue);
    for (TCharPos pos = 0; pos < 6; ++pos)
        QCOMPARE(Edit().Document().AttributesAt(pos).Color, kBlue);
}

void TstRichEdit::selAttributesChangeOneAttribute_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("colour") << int(TAttributeField::Color);
    QTest::newRow("face") << int(TAttributeField::Name);
    QTest::newRow("character set") << int(TAttributeField::Charset);
    QTest::newRow("size") << int(TAttributeField::Size);
    QTest::newRow("style") << int(TAttributeField::Style);
    QTest::newRow("pitch") << int(TAttributeField::Pitch);
}

void TstRichEdit::selAttributesChangeOneAttribute()
{
    QFETCH(int, field);
    Edit().SelAttributes().SetColor(kBlue);
    Edit().Lines().Add(QStringLiteral("0123456789"));
    // A copy, because the setters below change the document.
    const TTextAttributes before = Edit().Document().AttributesAt(0);
    TTextAttributes expected = before;
    Edit().SetSelStart(3);
    // Selects positions 3 to 6 of a text of 12 characters with the break; the loop below expects
    // the change there and the old attributes elsewhere.
    Edit().SetSelLength(4);
    // The setters and getters act on whatever is selected at the time, so this reference serves
    // for the change and for reading it back.
    TRichEditAttributes& sel = Edit().SelAttributes();
    switch (TAttributeField(field)) {
    case TAttributeField::Color:
        sel.SetColor(kRed);
        expected.Color = kRed;
        break;
    case TAttributeField::Name:
        sel.SetName("DejaVu Sans");
        expected.Name = "DejaVu Sans";
        break;
    case TAttributeField::Charset:
        sel.SetCharset(ANSI_CHARSET);
        expected.Charset = ANSI_CHARSET;
        break;
    case TAttributeField::Size:
        sel.SetSize(18);
        expected.Size = 18;
        break;
    case TAttributeField::Style:
        sel.SetStyle({TFontStyle::fsItalic, TFontStyle::fsUnderline});
        expected.Style = {TFontStyle::fsItalic, TFontStyle::fsUnderline};
        break;
    case TAttributeField::Pitch:
        sel.SetPitch(TFontPitch::fpFixed);
        expected.Pitch = TFontPitch::fpFixed;
        break;
    // No row uses All; the case changes nothing.
    case TAttributeField::All:
        break;
    }
    for (TCharPos pos = 0; pos < Edit().GetTextLen(); ++pos)
        QVERIFY(Edit().Document().AttributesAt(pos) == (pos >= 3 && pos < 7 ? expected : before));
    QCOMPARE(sel.Color(), expected.Color);
    QCOMPARE(sel.Name(), expected.Name);
    QCOMPARE(sel.Size(), expected.Size);
    QCOMPARE(sel.Style(), expected.Style);
}

void TstRichEdit::assignFontOverSelection()
{
    Load({"abc", "def"});
    TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetCharset(ANSI_CHARSET);
    font.SetColor(clTabLine);
    font.SetSize(14);
    font.SetStyle({TFontStyle::fsBold});
    font.SetPitch(TFontPitch::fpVariable);
    Edit().SelectAll();
    Edit().SelAttributes().Assign(font);
    // Collapsing the selection leaves the caret at its start, 0, and must not disturb the
    // attributes just assigned.
    Edit().SetSelLength(0);
    QCOMPARE(Edit().SelStart(), TCharPos(0));
    for (TCharPos pos = 0; pos < Edit().GetTextLen(); ++pos)
        QVERIFY(Edit().Document().AttributesAt(pos) == font.Attributes());
    // The taller font makes the lines taller.
    const int height = Edit().LineHeight();
    font.SetSize(28);
    Edit().SelectAll();
    Edit().SelAttributes().SetSize(28);
    QVERIFY(Edit().LineHeight() > height);
}

// ---- Search -----------------------------------------------------------------------------

void TstRichEdit::findText_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<TCharPos>("start");
    QTest::addColumn<TCharPos>("length");
    QTest::addColumn<TSearchTypes>("options");
    QTest::addColumn<TCharPos>("found");
    // The text: "one Two one\r\nxonex\r\nend" followed by CR LF: 25 characters.
    const TSearchTypes exact{TSearchType::stMatchCase};
    // "one" starts at 0 and 8, "xonex" at 13, "end" at 20 and the last break at 23. Results are
    // positions in the whole text, not relative to the start of the search: from 9 on, the "one"
    // inside "xonex" is found at 14.
    QTest::newRow("first") << "one" << TCharPos(0) << TCharPos(25) << exact << TCharPos(0);
    QTest::newRow("after start") << "one" << TCharPos(1) << TCharPos(24) << exact << TCharPos(8);
    QTest::newRow("inside a word") << "one" << TCharPos(9) << TCharPos(16) << exact << TCharPos(14);
    QTest::newRow("break at the very end") << "\r\n" << TCharPos(20) << TCharPos(5) << exact << TCharPos(23);
    // The range is 20 to 22 and the match fills it exactly; with a length of 2 in the next row the
    // match would reach past the end and does not count.
    QTest::newRow("last word ends at end of range") << "end" << TCharPos(20) << TCharPos(3) << exact << TCharPos(20);
    QTest::newRow("straddles end of range") << "end" << TCharPos(20) << TCharPos(2) << exact << TCharPos(-1);
    QTest::newRow("empty range") << "end" << TCharPos(20) << TCharPos(0) << exact << TCharPos(-1);
    // Starting at the very end of the text is allowed and finds nothing.
    QTest::newRow("start at the end") << "d" << TCharPos(25) << TCharPos(0) << exact << TCharPos(-1);
    QTest::newRow("differs in case") << "two" << TCharPos(0) << TCharPos(25) << exact << TCharPos(-1);
    QTest::newRow("case folded") << "two" << TCharPos(0) << TCharPos(25) << TSearchTypes{} << TCharPos(4);
    // A negative length searches to the end of the text.
    QTest::newRow("negative length to the end") << "end" << TCharPos(0) << TCharPos(-1) << exact << TCharPos(20);
    QTest::newRow("whole word skips xonex")
        << "one" << TCharPos(9) << TCharPos(16) << TSearchTypes{TSearchType::stMatchCase, TSearchType::stWholeWord}
        << TCharPos(-1);
    QTest::newRow("whole word") << "one" << TCharPos(1) << TCharPos(24)
                                << TSearchTypes{TSearchType::stMatchCase, TSearchType::stWholeWord} << TCharPos(8);
    // An empty needle is not found, rather than matching at the start.
    QTest::newRow("empty needle") << "" << TCharPos(0) << TCharPos(25) << exact << TCharPos(-1);
}

void TstRichEdit::findText()
{
    QFETCH(QString, needle);
    QFETCH(TCharPos, start);
    QFETCH(TCharPos, length);
    QFETCH(TSearchTypes, options);
    QFETCH(TCharPos, found);
    Load({"one Two one", "xonex", "end"});
    // The rows are written for these 25 characters, so a change in how lines are stored fails here
    // first.
    QCOMPARE(Edit().GetTextLen(), TCharPos(25));
    QCOMPARE(Edit().FindText(needle, start, length, options), found);
}

// ---- Selection and scrolling ------------------------------------------------------------

void TstRichEdit::selectionClamps_data()
{
    QTest::addColumn<TCharPos>("selStart");
    QTest::addColumn<TCharPos>("selLength");
    QTest::addColumn<TCharPos>("expectedStart");
    QTest::addColumn<TCharPos>("expectedLength");
    // The text is "abc\r\ndef\r\n", 10 characters.
    QTest::newRow("inside") << TCharPos(2) << TCharPos(3) << TCharPos(2) << TCharPos(3);
    QTest::newRow("start below 0") << TCharPos(-5) << TCharPos(1) << TCharPos(0) << TCharPos(1);
    // The start is brought back to 10, the end of the text, where no character is left to select.
    QTest::newRow("start past the end") << TCharPos(99) << TCharPos(1) << TCharPos(10) << TCharPos(0);
    // From 7 on there are 3 characters, so 50 becomes 3.
    QTest::newRow("length past the end") << TCharPos(7) << TCharPos(50) << TCharPos(7) << TCharPos(3);
    // A negative length gives an empty selection and does not select backwards.
    QTest::newRow("negative length") << TCharPos(4) << TCharPos(-3) << TCharPos(4) << TCharPos(0);
}

void TstRichEdit::selectionClamps()
{
    QFETCH(TCharPos, selStart);
    QFETCH(TCharPos, selLength);
    QFETCH(TCharPos, expectedStart);
    QFETCH(TCharPos, expectedLength);
    Load({"abc", "def"});
    Edit().SetSelStart(selStart);
    // Setting the start also collapses the selection, so the start has to be set before the
    // length.
    QCOMPARE(Edit().SelLength(), TCharPos(0));
    Edit().SetSelLength(selLength);
    QCOMPARE(Edit().SelStart(), expectedStart);
    QCOMPARE(Edit().SelLength(), expectedLength);
    // SelText() keeps breaks as CR LF, unlike the text put on the clipboard.
    QCOMPARE(Edit().SelText(), Edit().Text().mid(qsizetype(expectedStart), qsizetype(expectedLength)));
}

void TstRichEdit::selLengthScrollsCaretIntoView()
{
    for (int i = 0; i < 300; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Edit()));
    // Adding 300 lines moved the caret to the end but did not scroll.
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(0));
    const TLineNo target = 200;
    // This alone does not scroll, as selStartDoesNotScroll checks; the call that sets the length
    // does.
    Edit().SetSelStart(Edit().Document().LineStart(target));
    Edit().SetSelLength(4);
    QTRY_VERIFY(Edit().FirstVisibleLine() <= target
                && target < Edit().FirstVisibleLine() + Edit().VisibleLineCount());
    // Back up: the caret's line comes into view at the top.
    Edit().SetSelStart(Edit().Document().LineStart(10));
    Edit().SetSelLength(1);
    // Scrolling up stops as soon as the line is the first one shown, hence an exact 10 and not a
    // range.
    QTRY_COMPARE(Edit().FirstVisibleLine(), TLineNo(10));
    // The caret's line can be shown at the bottom, with the last line of the text.
    Edit().SetSelStart(Edit().GetTextLen());
    Edit().SetSelLength(0);
    // At the end of the text the last page is full: the first line shown plus the lines that fit
    // make up the document's line count.
    QTRY_COMPARE(Edit().FirstVisibleLine() + Edit().VisibleLineCount(), Edit().Document().LineCount());
}

void TstRichEdit::selStartDoesNotScroll()
{
    for (int i = 0; i < 300; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Edit()));
    Edit().SetSelStart(Edit().Document().LineStart(250));
    // Once the scroll bar is there the view has taken in its lines, so the first line being 0 is
    // not just a view that has yet to catch up.
    QTRY_VERIFY(Edit().verticalScrollBar()->isVisible());
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(0));
}

void TstRichEdit::selLengthScrollsSideways()
{
    // The first line has 603 characters, so the end of the selection below is the end of that
    // line.
    Load({QString(600, QLatin1Char('a')) + QStringLiteral("XYZ"), "short"});
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Edit()));
    QTRY_VERIFY(Edit().horizontalScrollBar()->isVisible());
    Edit().SetSelStart(600);
    Edit().SetSelLength(3);
    QTRY_VERIFY(Edit().horizontalScrollBar()->value() > 0);
    // Points are relative to the viewport, so a caret in view has an x between 0 and the
    // viewport's width.
    const QPoint caret = Edit().PositionToPoint(603);
    QVERIFY2(caret.x() >= 0 && caret.x() < Edit().viewport()->width(), qPrintable(QString::number(caret.x())));
    // Back to the start of the next line: the view returns to the left edge.
    Edit().SetSelStart(Edit().Document().LineStart(1));
    Edit().SetSelLength(1);
    QTRY_COMPARE(Edit().horizontalScrollBar()->value(), 0);
}

// ---- Painting ---------------------------------------------------------------------------

void TstRichEdit::selectionShownOnlyWithFocus()
{
    Load({"selected text", "more selected text"});
    Edit().SelectAll();
    // The colour is compared exactly, so it is taken from the palette group the view paints with
    // while it is active.
    const QColor highlight = Edit().palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(!Edit().SelectionShown());
    // Rendering needs no shown window, so the selection can be looked for before the view has ever
    // had the focus.
    QCOMPARE(CountPixels(Render(), highlight), 0);
    ShowFocused();
    QVERIFY(Edit().SelectionShown());
    QVERIFY(CountPixels(Render(), highlight) > 100);
    // The selection itself stays; only its display goes with the focus.
    Edit().clearFocus();
    QTRY_VERIFY(!Edit().hasFocus());
    QCOMPARE(CountPixels(Render(), highlight), 0);
}

void TstRichEdit::tabStopsEvery48Pixels_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TCharPos>("pos");
    QTest::addColumn<int>("stops");
    // stops is the number of the tab stop at which the X is expected. "ab" is narrower than one
    // stop, so its tab still leads to the first; "abcdefg" is wider, so its tab leads to the
    // second.
    QTest::newRow("tab first") << "\tX" << TCharPos(1) << 1;
    QTest::newRow("tab after two characters") << "ab\tX" << TCharPos(3) << 1;
    QTest::newRow("two tabs") << "\t\tX" << TCharPos(2) << 2;
    QTest::newRow("tab after more than a stop") << "abcdefg\tX" << TCharPos(8) << 2;
}

void TstRichEdit::tabStopsEvery48Pixels()
{
    QFETCH(QString, line);
    QFETCH(TCharPos, pos);
    QFETCH(int, stops);
    Load({line});
    // The 48 pixels hold at 96 dpi and grow with the resolution: 60 at 120 dpi.
    const qreal stop = 48.0 * Edit().logicalDpiX() / 96.0;
    // Taken as a distance from the line's start, which removes the left margin and any scrolling.
    // The check below allows one pixel for rounding.
    const int x = Edit().PositionToPoint(pos).x() - Edit().PositionToPoint(0).x();
    QVERIFY2(std::abs(x - stops * stop) <= 1, qPrintable(QString::number(x)));
}

void TstRichEdit::longLineShowsItsEnd()
{
    // A line far longer than is ever laid out whole, ending in something recognisable.
    Load({QString(3'000'000, QLatin1Char('-')) + QStringLiteral("END")});
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Edit()));
    QScrollBar* bar = Edit().horizontalScrollBar();
    // The range must exceed one unit for each of the 3,000,000 dashes before the line's end can be
    // reached.
    QTRY_VERIFY(bar->maximum() > 3'000'000);
    bar->setValue(bar->maximum());
    // 3,000,003 is the position behind the D, which must lie inside the viewport with the bar at
    // its maximum.
    const QPoint end = Edit().PositionToPoint(3'000'003);
    QVERIFY2(end.x() > 0 && end.x() <= Edit().viewport()->width(), qPrintable(QString::number(end.x())));
    // "END" is drawn left of the line's end point: far more lit pixels than on as many dashes.
    const QImage image = Render();
    // The width of the three letters. The picture is cut into two strips this wide: one ending at
    // the line's end, with "END", and one just left of it, with dashes.
    const int width = end.x() - Edit().PositionToPoint(3'000'000).x();
    const int letters = CountLit(image.copy(end.x() - width, 0, width, Edit().LineHeight()), Qt::black);
    const int dashes = CountLit(image.copy(end.x() - 2 * width, 0, width, Edit().LineHeight()), Qt::black);
    // Requiring some lit pixels in the dash strip shows that the line is drawn there too, and that
    // the letters are not compared with an empty area.
    QVERIFY2(letters > 2 * dashes && dashes > 0, qPrintable(QStringLiteral("%1 %2").arg(letters).arg(dashes)));
    // A click there lands on the letters, and End goes to the very end.
    const TCharPos hit = Edit().PointToPosition(QPoint(end.x() - 12, 2));
    QVERIFY2(hit >= 3'000'000 && hit <= 3'000'003, qPrintable(QString::number(hit.Value())));
}

void TstRichEdit::backgroundAndTextColours()
{
    Edit().SelAttributes().SetColor(0x0000FF00);  // pure green
    Edit().Lines().Add(QStringLiteral("MMMM"));
    const QImage image = Render().convertToFormat(QImage::Format_RGB32);
    int green = 0;  // glyphs are antialiased: count the strongly green pixels
    // Only the rows of the first line are searched.
    for (int y = 0; y < Edit().LineHeight(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            green += c.green() > 160 && c.red() < 40 && c.blue() < 40;
        }
    }
    QVERIFY2(green > 10, qPrintable(QString::number(green)));
    // Two pixels in from the lower right corner, far from the four letters, only the background is
    // painted.
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::black));
    // This is the view's own colour, its background, not the text colour set through
    // SelAttributes().
    Edit().SetColor(kBlue);
    QCOMPARE(Render().pixelColor(image.width() - 2, image.height() - 2), QColor(0, 0, 255));
}

// ---- The user's side --------------------------------------------------------------------

void TstRichEdit::keyboardMovesAndSelects_data()
{
    QTest::addColumn<TCharPos>("from");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<TCharPos>("selStart");
    QTest::addColumn<TCharPos>("selLength");
    // "ab cd" CR LF "x" CR LF "long line" CR LF: lines start at 0, 7 and 10.
    QTest::newRow("Right over a break") << TCharPos(5) << QKeySequence("Right") << TCharPos(7) << TCharPos(0);
    // A break counts as one step in either direction: the caret goes between 5 and 7 and does not
    // stop at 6, between CR and LF.
    QTest::newRow("Left over a break") << TCharPos(7) << QKeySequence("Left") << TCharPos(5) << TCharPos(0);
    // The moving end goes from 4 to 5 and then over the break to 7, which makes 3 characters.
    QTest::newRow("Shift+Right over a break")
        << TCharPos(4) << QKeySequence("Shift+Right, Shift+Right") << TCharPos(4) << TCharPos(3);
    // Shift+Left twice selects 2 to 4. A plain Left then goes to the start of the selection, 2,
    // and not one further to 1.
    QTest::newRow("Shift+Left then Left collapses")
        << TCharPos(4) << QKeySequence("Shift+Left, Shift+Left, Left") << TCharPos(2) << TCharPos(0);
    QTest::newRow("Home") << TCharPos(13) << QKeySequence("Home") << TCharPos(10) << TCharPos(0);
    QTest::newRow("End") << TCharPos(1) << QKeySequence("End") << TCharPos(5) << TCharPos(0);
    QTest::newRow("Shift+End") << TCharPos(1) << QKeySequence("Shift+End") << TCharPos(1) << TCharPos(4);
    QTest::newRow("Ctrl+Home") << TCharPos(13) << QKeySequence("Ctrl+Home") << TCharPos(0) << TCharPos(0);
    QTest::newRow("Ctrl+End") << TCharPos(1) << QKeySequence("Ctrl+End") << TCharPos(21) << TCharPos(0);
    QTest::newRow("Ctrl+Shift+End") << TCharPos(19) << QKeySequence("Ctrl+Shift+End") << TCharPos(19) << TCharPos(2);
    // Column 4 does not exist in "x", so the caret goes to that line's end at 8.
    QTest::newRow("Down to a shorter line") << TCharPos(4) << QKeySequence("Down") << TCharPos(8) << TCharPos(0);
    // The column aimed at survives the short line: column 4 of "long line" is 10 + 4 = 14.
    QTest::newRow("Down keeps the column")
        << TCharPos(4) << QKeySequence("Down, Down") << TCharPos(14) << TCharPos(0);
    QTest::newRow("Up at the top stays") << TCharPos(2) << QKeySequence("Up") << TCharPos(2) << TCharPos(0);
    // Column 1 of the second line is position 8, 7 characters from the anchor at 1.
    QTest::newRow("Shift+Down") << TCharPos(1) << QKeySequence("Shift+Down") << TCharPos(1) << TCharPos(7);
    QTest::newRow("Ctrl+Right by words") << TCharPos(0) << QKeySequence("Ctrl+Right") << TCharPos(3) << TCharPos(0);
    // The end of a line is a stop of its own: 3 to 5, then over the break to 7.
    QTest::newRow("Ctrl+Right to line end then next")
        << TCharPos(3) << QKeySequence("Ctrl+Right, Ctrl+Right") << TCharPos(7) << TCharPos(0);
    QTest::newRow("Ctrl+Left by words") << TCharPos(19) << QKeySequence("Ctrl+Left") << TCharPos(15) << TCharPos(0);
    // Going back from the start of a line stops at the end of the one before, 8, not at the start
    // of its word, 7.
    QTest::newRow("Ctrl+Left over a break")
        << TCharPos(10) << QKeySequence("Ctrl+Left") << TCharPos(8) << TCharPos(0);
    QTest::newRow("Ctrl+Shift+Left") << TCharPos(5) << QKeySequence("Ctrl+Shift+Left") << TCharPos(3) << TCharPos(2);
    QTest::newRow("Ctrl+A") << TCharPos(3) << QKeySequence("Ctrl+A") << TCharPos(0) << TCharPos(21);
    // The page is longer than the text, so the caret reaches the last line, the empty one behind
    // the final break at 21.
    QTest::newRow("PgDown to the last line") << TCharPos(1) << QKeySequence("PgDown") << TCharPos(21) << TCharPos(0);
}

void TstRichEdit::keyboardMovesAndSelects()
{
    QFETCH(TCharPos, from);
    QFETCH(QKeySequence, keys);
    QFETCH(TCharPos, selStart);
    QFETCH(TCharPos, selLength);
    Load({"ab cd", "x", "long line"});
    // The keys need a view with the focus, and the caret is placed after that, just before they
    // are sent.
    ShowFocused();
    Edit().SetSelStart(from);
    QTest::keySequence(&Edit(), keys);
    QCOMPARE(Edit().SelStart(), selStart);
    QCOMPARE(Edit().SelLength(), selLength);
    QCOMPARE(Edit().GetTextLen(), TCharPos(21));
}

void TstRichEdit::mouseClickDragAndDoubleClick()
{
    Load({"alpha beta gamma", "second line"});
    ShowFocused();
    QWidget* viewport = Edit().viewport();
    // One pixel right of a character's left edge and halfway down its line, so a click there falls
    // in the near part of the character and puts the caret before it.
    const auto pointBefore = [this](TCharPos pos) {
        return Edit().PositionToPoint(pos) + QPoint(1, Edit().LineHeight() / 2);
    };

    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointBefore(6));
    QCOMPARE(Edit().SelStart(), TCharPos(6));
    QCOMPARE(Edit().SelLength(), TCharPos(0));

    // Right of a line's end lands before its break, never between CR and LF.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 5, pointBefore(0).y()));
    QCOMPARE(Edit().SelStart(), TCharPos(16));

    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointBefore(2));
    // With Shift the caret of the click before stays as the anchor: from 2 to 20, across the
    // break, is 18 characters.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, pointBefore(20));
    QCOMPARE(Edit().SelStart(), TCharPos(2));
    QCOMPARE(Edit().SelLength(), TCharPos(18));

    QTest::mousePress(viewport, Qt::LeftButton, {}, pointBefore(8));
    QTest::mouseMove(viewport, pointBefore(12));
    // The drag goes right to 12 and then left past where it began. The anchor stays at 8, so the
    // selection is 3 to 8.
    QTest::mouseMove(viewport, pointBefore(3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointBefore(3));
    QCOMPARE(Edit().SelStart(), TCharPos(3));
    QCOMPARE(Edit().SelLength(), TCharPos(5));

    // A double click selects the word and the blank after it.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointBefore(7));
    // "beta" takes 6 to 9 and the blank is at 10.
    QCOMPARE(Edit().SelStart(), TCharPos(6));
    QCOMPARE(Edit().SelLength(), TCharPos(5));
    QCOMPARE(Edit().SelText(), QStringLiteral("beta "));
}

// A long line, in the view's font and in a proportional one, its glyphs narrower or wider
// than the view's estimate: scrolled to a position, a click at that position's point puts
// the caret there, however far from the line's start and on either side of the cuts where
// the line is laid out in pieces.
void TstRichEdit::mouseClickOnALongLineLandsThere_data()
{
    QTest::addColumn<QString>("face");  // empty: the view's font
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("view font, tablature")
        << QString() << "e|--3--5---7-|" << 20000 << QList<int>{5, 2047, 2048, 3072, 10001, 20000};
    QTest::newRow("proportional, narrow glyphs")
        << "MS Sans Serif"
        << "i" << 20000 << QList<int>{2048, 2049, 3000, 3072, 4095, 15000};
    QTest::newRow("proportional, wide glyphs") << "MS Sans Serif"
                                               << "W" << 9000 << QList<int>{1000, 1023, 1024, 2048, 8999};
    QTest::newRow("proportional, just below the cut") << "MS Sans Serif"
                                                      << "i" << 4095 << QList<int>{1024, 2048, 3072, 4095};
}

void TstRichEdit::mouseClickOnALongLineLandsThere()
{
    QFETCH(QString, face);
    QFETCH(QString, pattern);
    QFETCH(int, length);
    QFETCH(QList<int>, offsets);
    // The font has to be set before the text is loaded, because on a filled view SetFont leaves
    // the existing text as it is.
    if (!face.isEmpty()) {
        TFont font;
        font.SetName(face);
        font.SetHeight(-11);
        Edit().SetFont(font);
    }
    QString line;
    // The pattern is repeated past the length and then cut to it: 14 characters go 1429 times into
    // 20006, of which 20000 are kept.
    while (line.size() < length)
        line += pattern;
    line.truncate(length);
    Load({QStringLiteral("first"), line, QStringLiteral("last")});
    ShowFocused();
    const TCharPos lineStart = 7;  // "first" and its break
    for (const int offset : offsets) {
        const TCharPos pos = lineStart + offset;
        // The point is worked out after the scrolling, since it depends on where the view stands.
        // The check below makes sure that the click will hit the viewport.
        Edit().ScrollToPosition(pos);
        const QPoint point = Edit().PositionToPoint(pos) + QPoint(1, Edit().LineHeight() / 2);
        QVERIFY2(point.x() > 0 && point.x() < Edit().viewport()->width(), qPrintable(QString::number(point.x())));
        QTest::mouseClick(Edit().viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(Edit().SelLength(), TCharPos(0));
        QCOMPARE(Edit().SelStart() - lineStart, TCharPos(offset));
        // The caret is drawn where it was clicked, less the one pixel added above, so the click
        // did not scroll the view sideways either.
        QCOMPARE(Edit().PositionToPoint(Edit().SelStart()).x(), point.x() - 1);
    }
}

void TstRichEdit::mouseDragBelowAutoscrolls()
{
    for (int i = 0; i < 200; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    ShowFocused();
    QWidget* viewport = Edit().viewport();
    // In the first line, left of the middle of its first character, so the anchor is 0.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(viewport, QPoint(5, viewport->height() + 20));
    QTRY_VERIFY(Edit().FirstVisibleLine() > 5);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() + 20));
    QCOMPARE(Edit().SelStart(), TCharPos(0));
    // The selection starts at 0, so its length is also the position of the caret.
    const TLineNo caretLine = Edit().Document().LineOf(Edit().SelLength());
    QVERIFY(caretLine >= Edit().FirstVisibleLine());
    // One line more than fits is allowed, for the line that is cut off at the bottom.
    QVERIFY(caretLine < Edit().FirstVisibleLine() + Edit().VisibleLineCount() + 1);
    // Released: scrolling stops. There is no event to wait for here: four autoscroll steps'
    // worth of time pass without a step.
    const TLineNo first = Edit().FirstVisibleLine();
    QTest::qWait(200);
    QCOMPARE(Edit().FirstVisibleLine(), first);
}

void TstRichEdit::copyPutsSelectionOnClipboard()
{
    Load({"ab", "cd"});
    ShowFocused();
    // A marker: copying with nothing selected must leave the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&Edit(), Qt::Key_C, Qt::ControlModifier);  // nothing selected
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Positions 1 to 4 are b, CR, LF and c; the whole break becomes a single LF.
    Edit().SetSelStart(1);
    Edit().SetSelLength(4);
    QTest::keyClick(&Edit(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));
    Edit().SelectAll();
    // Ctrl+Insert copies as Ctrl+C does.
    QTest::keyClick(&Edit(), Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd\n"));
}

void TstRichEdit::clipboardText_data()
{
    // Over "ab\r\ncd\r\n", CR LF at 2 and 6.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << 0 << 8 << "ab\ncd\n";
    QTest::newRow("inside a line") << 1 << 1 << "b";
    QTest::newRow("a break alone") << 2 << 2 << "\n";
    // The range stops between CR and LF. A CR without its LF is no whole break and is kept as it
    // is.
    QTest::newRow("ends after the CR") << 0 << 3 << "ab\r";
    QTest::newRow("starts at the LF") << 3 << 3 << "\ncd";
    QTest::newRow("the last break cut") << 5 << 2 << "d\r";
    QTest::newRow("nothing") << 4 << 0 << "";
    // The length is cut at the end of the text, which leaves just the last break.
    QTest::newRow("past the end") << 6 << 50 << "\n";
}

// The text of a range as it is pasted: whole breaks as LF, a cut break as what is inside.
void TstRichEdit::clipboardText()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, text);
    Load({"ab", "cd"});
    QCOMPARE(Edit().ClipboardText(start, length), text);
    // Lines beyond ASCII are copied as the view shows them, in whole and in part.
    Edit().Clear();
    Load({QStringLiteral(u"\u03B1b"), QStringLiteral(u"c\u00E9")});
    // Each letter put in is one UTF-16 unit, like the one it replaces, so the same ranges apply
    // and the expected text follows by swapping the letters.
    QCOMPARE(Edit().ClipboardText(start, length), QString(text).replace(u'a', u'\u03B1').replace(u'd', u'\u00E9'));
}

void TstRichEdit::clipboardUtf8IsTheTextsUtf8_data()
{
    // "u:" Append, "l:" AppendLine, "8:"/"8l:" AppendUtf8 without and with a break, "L:"
    // AppendUtf8Lines, "b:"/"B:" AppendBytes and AppendBytesLine of Latin-1.
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("step");  // ranges tried: every start and length that are multiples
    const QString e = QStringLiteral(u"\u00E9");
    const QString pair = QStringLiteral(u"\U0001F600");
    QTest::newRow("ASCII lines") << QStringList{"l:ab", "B:c d", "u:e\nf"} << 1;
    QTest::newRow("UTF-8 lines as they came")
        << QStringList{"L:" + e + "1\r\n" + pair + "x\n\nab\r\n", "u:" + e} << 1;
    QTest::newRow("UTF-16 beyond ASCII") << QStringList{"l:a" + e + pair + "b", "u:" + pair + "c"} << 1;
    QTest::newRow("code-page bytes") << QStringList{"B:a" + e + "b", "b:" + QStringLiteral(u"\u00FC")} << 1;
    QTest::newRow("code-page bytes beside UTF-8 in a line")
        << QStringList{"b:x" + e, "8:" + e + "y", "b:" + QStringLiteral(u"\u00FC") + "z", "B:" + e} << 1;
    QTest::newRow("lone surrogates") << QStringList{"l:x" + QString(QChar(0xD800)) + "y",
                                                    "u:" + QString(QChar(0xDC00))}
                                     << 1;
    // The two halves come in separate appends but stand side by side in the text, so a range that
    // covers both must give one four-byte character.
    QTest::newRow("a pair split over two appends")
        << QStringList{"u:a" + pair.left(1), "u:" + pair.right(1) + "b"} << 1;
    // Groups of five units: the a, the pair, the accented letter and a digit.
    QString longLine;
    for (int i = 0; i < 2000; ++i)
        longLine += "a" + pair + e + QString::number(i % 10);
    // With the break the text has 20,004 units, far too many for trying every range; steps of 997
    // leave 231. As 997 is 2 more than a multiple of 5, the cuts fall at different places in a
    // group, inside the pair too.
    QTest::newRow("a long UTF-8 line") << QStringList{"8l:" + longLine, "u:" + longLine, "b:" + e + "7"} << 997;
}

// The copy other programs paste is, for every range, the UTF-8 of the text the program
// itself pastes: stored bytes go as they are only where they are that UTF-8.
void TstRichEdit::clipboardUtf8IsTheTextsUtf8()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, step);
    // The test works on a document without a view and calls the clipboard functions directly.
    TDocument document;
    TTextAttributes western;
    western.Color = clSilver;
    western.Name = QStringLiteral("Courier New");
    western.Charset = ANSI_CHARSET;  // bytes from 0xA0 on read as Latin-1
    for (const QString& piece : pieces)
        AppendPiece(document, piece, western);
    const TCharPos length = document.Length();
    QVERIFY(length > 0);
    const QString text = QString::fromStdU16String(document.Text());
    // Starts run up to the length itself and n begins at 0, so empty ranges are tried, the one at
    // the very end included.
    for (TCharPos start = 0; start <= length; start += step) {
        for (TCharPos n = 0; start + n <= length; n += step) {
            // No CR here but those of breaks: a whole CR LF pastes as LF.
            const QString pasted = text.mid(qsizetype(start.Value()), qsizetype(n.Value())).replace("\r\n", "\n");
            QCOMPARE(ClipboardText(document, start, n), pasted);
            const QByteArray expected = QStringView(pasted).toUtf8();
            // Compared by hand so that a failure names the range and shows both byte strings in
            // hex; QCOMPARE would not say which range it was.
            if (ClipboardUtf8(document, start, n) != expected)
                QFAIL(qPrintable(QStringLiteral("[%1, +%2): %3 for %4")
                                     .arg(start.Value())
                                     .arg(n.Value())
                                     .arg(QString::fromLatin1(ClipboardUtf8(document, start, n).toHex()),
                                          QString::fromLatin1(expected.toHex()))));
        }
    }
    // Read backwards, as a second selection before the first may be.
    QCOMPARE(ClipboardUtf8(document, length / 2, length - length / 2),
             QStringView(ClipboardText(document, length / 2, length - length / 2)).toUtf8());
    QCOMPARE(ClipboardUtf8(document, 0, length), QStringView(ClipboardText(document, 0, length)).toUtf8());
}

// Select All and Copy on 100 MB make the copy at once, as UTF-8 (one byte per ASCII
// character, the rest encoded), and keep nothing else; a paste by another program is served
// those very bytes, with no conversion and no copy; one within the program gets the text.
void TstRichEdit::copyIsMadeAtOnceAsUtf8()
{
    // 2^20 characters a line, 100 lines. The short line added after them has two letters of two
    // bytes each, so byte and character counts differ at the end.
    const QString line(1 << 20, u'x');
    for (int i = 0; i < 100; ++i)
        Edit().Lines().Add(line);
    Edit().Lines().Add(QStringLiteral(u"\u03B1\u00E9"));
    ShowFocused();
    QTest::keyClick(&Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Edit(), Qt::Key_C, Qt::ControlModifier);
    // The clipboard owns this object once it is set, so the pointer is good as long as nothing
    // else is copied.
    const TLazyMimeData* offer = Edit().ClipboardOffers().Offered(QClipboard::Clipboard);
    QVERIFY(offer != nullptr);
    // The clipboard hands back the very object the view offered, so what is checked on offer below
    // is what a paste is served from.
    QCOMPARE(QGuiApplication::clipboard()->mimeData(), offer);
    QCOMPARE(offer->Productions(), 0);
    // Each long line with its LF takes 1,048,577 bytes; the last line adds 4 for its letters and 1
    // for its LF: 104,857,705 in all.
    const qsizetype bytes = qsizetype(100) * ((1 << 20) + 1) + 4 + 1;
    QCOMPARE(offer->Kept().size(), bytes);
    QVERIFY(offer->Kept().endsWith("x\n\xCE\xB1\xC3\xA9\n"));
    const QByteArray served = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    // The pointers are compared, not the contents: the same address means that the bytes are
    // shared.
    QCOMPARE(served.constData(), offer->Kept().constData());
    const QString pasted = QGuiApplication::clipboard()->text();
    // In characters the last line counts 3, two letters and the LF, so the total is 2 less than in
    // bytes.
    QCOMPARE(pasted.size(), qsizetype(100) * ((1 << 20) + 1) + 3);
    QVERIFY(pasted.startsWith(line + u'\n'));
    QVERIFY(pasted.endsWith(QStringLiteral(u"x\n\u03B1\u00E9\n")));
    QCOMPARE(offer->Productions(), 0);
}

// A copy is kept when the view's text goes: Clear makes the copied text first.
void TstRichEdit::copyOutlivesTheText()
{
    Load({"ab", "cd"});
    ShowFocused();
    Edit().SetSelStart(1);
    Edit().SetSelLength(4);
    QTest::keyClick(&Edit(), Qt::Key_C, Qt::ControlModifier);
    Edit().Clear();
    Load({"other"});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));
    // The view is destroyed while the clipboard still holds its copy. cleanup() allows for the
    // null pointer this leaves.
    m_edit.reset();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b\nc"));
}

void TstRichEdit::contextMenuOffersCopyAndSelectAll()
{
    Load({"ab", "cd"});
    ShowFocused();
    QStringList offered;
    QTimer timer;
    // sendEvent below does not return while the menu is open, so the menu is read and closed from
    // a timer that fires inside it. The captured locals outlive that call.
    connect(&timer, &QTimer::timeout, this, [&] {
        // Null until the menu is up; the timer then simply tries again 20 ms later.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        // Stopped before anything is done, so that the entries are not gathered twice.
        timer.stop();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                offered << action->text() + (action->isEnabled() ? "" : " (disabled)");
        }
        // Return on the last entry triggers Select All and closes the menu, which lets sendEvent
        // come back. The checks after it look for that entry's effect.
        menu->setActiveAction(menu->actions().last());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer.start(20);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Edit().viewport()->mapToGlobal(at));
    QApplication::sendEvent(Edit().viewport(), &event);
    // Copy is disabled because nothing was selected when the menu opened. Had no menu appeared,
    // the list would be empty and fail here.
    QCOMPARE(offered, QStringList({"&Copy (disabled)", "Select &All"}));
    QCOMPARE(Edit().SelStart(), TCharPos(0));
    QCOMPARE(Edit().SelLength(), Edit().GetTextLen());
}

void TstRichEdit::wheelScrollsByLines()
{
    for (int i = 0; i < 200; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Edit()));
    // Waits until the range is known; before that there would be nothing to scroll.
    QTRY_VERIFY(Edit().verticalScrollBar()->maximum() > 100);
    const QPointF at(10, 10);
    // An angle of 120 is one notch of an ordinary wheel, and a negative y scrolls towards the end
    // of the text.
    QWheelEvent wheel(at, Edit().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Edit().viewport(), &wheel);
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(QApplication::wheelScrollLines()));
}

void TstRichEdit::scrollBarBeyondItsLimit_data()
{
    QTest::addColumn<int>("limit");  // the bar's largest maximum
    // Far more than the 1000 lines need, so this row has the bar in its ordinary state; the others
    // force it to stand for groups of lines.
    QTest::newRow("lines counted one by one") << (1 << 30);
    QTest::newRow("ten units") << 10;
    QTest::newRow("seven units") << 7;
    QTest::newRow("one unit") << 1;
}

// More lines than the bar can count (2^31 and more; here its limit is lowered): the bar
// stands for groups of lines, and still every line can be shown, top to bottom. Its ends
// are the first and the last page, its steps never go back, and the keys and the wheel
// scroll by lines, not by the bar's units.
void TstRichEdit::scrollBarBeyondItsLimit()
{
    QFETCH(int, limit);
    for (int i = 0; i < 1000; ++i)
        Edit().Lines().Add(QStringLiteral("line %1").arg(i));
    Edit().SetScrollBarLimit(limit);
    ShowFocused();
    QScrollBar* bar = Edit().verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // The first line shown on the last page, the furthest the view can scroll.
    const TLineNo lastTop = Edit().Document().LineCount() - Edit().VisibleLineCount();
    QVERIFY(bar->maximum() <= limit);
    TLineNo before(-1);
    for (int value = bar->minimum(); value <= bar->maximum(); ++value) {
        bar->setValue(value);
        // Stricter than not going back: each unit of the bar must move the view on by at least one
        // line.
        QVERIFY(Edit().FirstVisibleLine() > before);
        before = Edit().FirstVisibleLine();
    }
    QCOMPARE(Edit().FirstVisibleLine(), lastTop);
    // The bar's middle is the text's middle, to within one of its units.
    const std::int64_t units = bar->maximum();
    const std::int64_t linesPerUnit = (lastTop.Value() + units - 1) / units;
    bar->setValue(int(units / 2));
    QVERIFY(std::abs(Edit().FirstVisibleLine().Value() - lastTop.Value() * (units / 2) / units) <= linesPerUnit);
    bar->setValue(0);
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(0));

    // Ctrl+Down scrolls by one line, less than a unit of the coarser bars, so the first line shown
    // cannot be worked out from the bar's value alone.
    QTest::keyClick(&Edit(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(1));
    const QPointF at(10, 10);
    QWheelEvent wheel(at, Edit().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Edit().viewport(), &wheel);
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(1 + QApplication::wheelScrollLines()));
    QTest::keyClick(&Edit(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Edit().FirstVisibleLine(), lastTop);
    QCOMPARE(bar->value(), bar->maximum());
    // A line up from the very end must count even where the bar is too coarse to show it.
    QTest::keyClick(&Edit(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(Edit().FirstVisibleLine(), lastTop - 1);
    QTest::keyClick(&Edit(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Edit().FirstVisibleLine(), TLineNo(0));
    QCOMPARE(bar->value(), 0);
}

void TstRichEdit::typingChangesNothing()
{
    Load({"fixed", "text"});
    ShowFocused();
    const QString text = Edit().Text();
    // Text that was changed and then put back would compare equal; the revision would still tell.
    const std::uint64_t revision = Edit().Document().Revision();
    // Three characters are selected, so a key that replaced, cut or deleted the selection would
    // show in the text.
    Edit().SetSelStart(2);
    Edit().SetSelLength(3);
    QTest::keyClicks(&Edit(), QStringLiteral("typed"));
    QTest::keyClick(&Edit(), Qt::Key_Backspace);
    QTest::keyClick(&Edit(), Qt::Key_Delete);
    QTest::keyClick(&Edit(), Qt::Key_Return);
    QTest::keyClick(&Edit(), Qt::Key_Tab, Qt::ControlModifier);
    // Gives the two paste shortcuts something to insert.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // A QKeySequence holds at most four combinations, so another shortcut needs a sequence of its
    // own.
    QTest::keySequence(&Edit(), QKeySequence("Ctrl+V, Ctrl+X, Ctrl+Z, Shift+Insert"));
    QCOMPARE(Edit().Text(), text);
    QCOMPARE(Edit().Document().Revision(), revision);
}

QTEST_MAIN(TstRichEdit)
#include "tst_rich_edit.moc"
