// Tests of TFontDialog: the real modal chooser, driven with key and mouse events.
#include "dialogs/font_choices.h"
#include "dialogs/font_dialog.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Puts together a font for the data rows. A negative height is a character height in pixels and a
// positive one a cell height. At 96 dots per inch, -13 gives 13 * 72 / 96 = 9.75, shown as 10
// points.
TFont MakeFont(const QString& name, TFontCharset charset, int height, TFontStyles style = {},
               TColor colour = clWindowText, TFontPitch pitch = TFontPitch::fpDefault)
{
    TFont font;
    font.SetName(name);
    font.SetCharset(charset);
    font.SetHeight(height);
    font.SetStyle(style);
    font.SetColor(colour);
    font.SetPitch(pitch);
    return font;
}

// The view's own font as the main window sets it up.
TFont TabFont()
{
    // Greek and silver differ from the defaults on purpose of the rows that use this font: a
    // charset or colour lost on the way through the chooser shows up in the result.
    return MakeFont(QStringLiteral("Courier New"), GREEK_CHARSET, -13, {}, clSilver);
}
// The dialog's design font.
TFont DesignFont()
{
    // -11 is 8.25 points and shows as 8. The colour stays clWindowText, which is not one of the
    // sixteen standard colours.
    return MakeFont(QStringLiteral("MS Sans Serif"), DEFAULT_CHARSET, -11);
}

// Folds six properties into one string, so that a single QCOMPARE checks them together and a
// failure prints both fonts in readable form. The colour is written as eight hexadecimal digits.
QString Describe(const TFont& font)
{
    return QStringLiteral("%1 charset %2 height %3 style %4 colour %5 pitch %6")
        .arg(font.Name())
        .arg(font.Charset())
        .arg(font.Height())
        .arg(font.Style().Bits())
        .arg(font.Color(), 8, 16, QLatin1Char('0'))
        .arg(int(font.Pitch()));
}

// What a user does in the chooser before pressing OK; empty fields are left alone.
struct TUserChoice {
    QString Face;         // chosen from the face box
    // Rows run regular, italic, bold, bold italic. Row 0 is a real choice, hence -1 for leaving
    // the list alone.
    int StyleRow = -1;    // clicked in the style list
    QString Size;         // typed into the size box
    QStringList Scripts;  // chosen one after another
    QStringList Colours;  // chosen one after another
    // A click toggles, so true clears a box that the font had checked.
    bool ClickUnderline = false;
    bool ClickStrikeout = false;
};

// Searches the whole widget tree by object name and type. The result is null when no such child
// exists, which EffectControls() uses to tell whether the effect controls were built.
template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// Asks the button box for its standard button, so the tests depend neither on the button's text
// nor on its place.
QPushButton* Button(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = Child<QDialogButtonBox>(dialog, "buttons");
    return box != nullptr ? box->button(which) : nullptr;
}

// Clicks near the left edge, on the check mark. A check box reacts only over its mark and label,
// and the middle of a wide box may lie beyond both.
void ClickBox(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Item rectangles are in viewport coordinates and the viewport is what receives the mouse, so the
// click goes there and not to the list itself. The row must exist.
void ClickRow(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Replaces the size through key events, so the edit field's own input rules apply: letters sent
// here can be refused, which setting the text directly would not show. An empty text leaves the
// field empty.
void TypeSize(QWidget* dialog, const QString& text)
{
    QLineEdit* edit = Child<QComboBox>(dialog, "sizeBox")->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Applies the choices in a fixed order, the face first, because a new face brings its own styles
// and scripts and the later steps must act on those lists. Colours and the two clicks need a
// chooser opened with fdEffects, since their controls do not exist otherwise.
void Choose(QWidget* dialog, const TUserChoice& choice)
{
    if (!choice.Face.isEmpty())
        Child<QComboBox>(dialog, "faceBox")->setCurrentText(choice.Face);
    if (choice.StyleRow >= 0)
        ClickRow(Child<QListWidget>(dialog, "styleList"), choice.StyleRow);
    if (!choice.Size.isEmpty())
        TypeSize(dialog, choice.Size);
    for (const QString& script : choice.Scripts) {
        auto* box = Child<QComboBox>(dialog, "scriptBox");
        box->setCurrentText(script);
        // A box that is not editable ignores a text it does not list, so this check shows that the
        // entry was there. On failure QCOMPARE leaves Choose() only; the caller goes on, with the
        // failure recorded.
        QCOMPARE(box->currentText(), script);
    }
    for (const QString& colour : choice.Colours) {
        auto* box = Child<QComboBox>(dialog, "colourBox");
        box->setCurrentText(colour);
        QCOMPARE(box->currentText(), colour);
    }
    if (choice.ClickUnderline)
        ClickBox(Child<QCheckBox>(dialog, "underlineBox"));
    if (choice.ClickStrikeout)
        ClickBox(Child<QCheckBox>(dialog, "strikeoutBox"));
}

// Returns the entries in the order shown, which the colour and size tests compare.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

}  // namespace

// Lets both types travel in a QVariant, as addColumn() and QFETCH require. The declarations must
// stand at global scope and before the first use in a data function.
Q_DECLARE_METATYPE(TFont)
Q_DECLARE_METATYPE(TUserChoice)

class TestFontDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, before the tests, and init() and cleanup() around every
    // data row. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void StartsFromFont_data();
    void StartsFromFont();
    void EffectControls_data();
    void EffectControls();
    void OkWritesChoice_data();
    void OkWritesChoice();
    void EnterPressesOk();
    void ClosingLeavesFontAlone_data();
    void ClosingLeavesFontAlone();
    void RegularFaceComesBackWithoutStyle();
    void FaceStylesByWeightAndSlant_data();
    void FaceStylesByWeightAndSlant();
    void ScriptsFollowFace_data();
    void ScriptsFollowFace();
    void SampleShowsChoice();
    void SampleIsTheFontOkApplies_data();
    void SampleIsTheFontOkApplies();
    void FaceListByPlainNames();
    void ListedFacesAndNoAliases_data();
    void ListedFacesAndNoAliases();
    void SizeLimits_data();
    void SizeLimits();
    void BadEntriesKeepChooserOpen_data();
    void BadEntriesKeepChooserOpen();

private:
    // Opens the chooser with Execute and runs act on it once it is the active modal window.
    // A chooser that act leaves open is cancelled, so a failing test never hangs.
    bool Run(const std::function<void(QDialog*)>& act);

    // The window the chooser opens over. It is also the parent given to m_fontDialog, so it must
    // outlive each Run().
    std::unique_ptr<QWidget> m_owner;
    // Not deleted through this pointer. init() hands the dialog its parent, and cleanup() clears
    // the pointer once that parent is gone.
    TFontDialog* m_fontDialog = nullptr;
    // Set when the action has started. Tests check it because a chooser that closed before the
    // action ran could otherwise pass for a cancelled one.
    bool m_acted = false;
};

// Checks what the expected values rest on. A failure or a skip here keeps all the other tests from
// running, so a missing font is reported once and not as many wrong results.
void TestFontDialog::initTestCase()
{
    // The heights below are those of 96 dots per inch, the offscreen screen's resolution.
    QCOMPARE(TFont::PixelsPerInch(), 96);
    for (const char* family : {"DejaVu Sans", "Liberation Mono", "Liberation Serif"})
        if (InstalledFamily(QString::fromLatin1(family)).isEmpty())
            QSKIP("the DejaVu and Liberation fonts are needed");
}

// Every data row gets a new window and a new TFontDialog, so options, size limits and listed faces
// set by one row cannot reach the next.
void TestFontDialog::init()
{
    QuietOffscreenNotices();
    m_owner = std::make_unique<QWidget>();
    m_owner->setGeometry(100, 100, 640, 480);
    m_owner->show();
    m_fontDialog = new TFontDialog(m_owner.get());
    m_acted = false;
}

void TestFontDialog::cleanup()
{
    // The owner goes first and takes the dialog with it; the pointer is then cleared so that it
    // does not dangle between rows.
    m_owner.reset();
    m_fontDialog = nullptr;
}

// Execute() does not return until the chooser closes, so the action has to come from inside its
// event loop. A 10 ms timer looks for the chooser, waits for the focus and then calls act. The
// result is that of Execute(): true after OK, false after any other way of closing.
bool TestFontDialog::Run(const std::function<void(QDialog*)>& act)
{
    QTimer timer;
    timer.setInterval(10);
    // The lambda captures act by reference, which holds because the timer is local and is
    // destroyed when Run() returns.
    connect(&timer, &QTimer::timeout, this, [&] {
        // The object name tells the chooser from other modal windows. A warning box on top of it
        // is not taken for the chooser.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != QLatin1String("fontDialog"))
            return;
        // Active is not yet focused: on a slow run (sanitizers) the focus comes a moment
        // later, and the keys the actions send go to the focused control.
        if (!dialog->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != dialog)
            return;
        // Reached on a later tick when act left the chooser open. Rejecting makes Execute() return
        // false, so a test that expects OK fails at its result check.
        if (m_acted) {
            dialog->reject();
            return;
        }
        // Set before the call, so the action starts at most once. Only init() clears the flag, so
        // a second Run() within the same row would cancel the chooser without acting.
        m_acted = true;
        act(dialog);
    });
    // Must start before Execute(), which blocks until the chooser is closed.
    timer.start();
    return m_fontDialog->Execute();
}

// --- Opening ---------------------------------------------------------------------------

void TestFontDialog::StartsFromFont_data()
{
    // Each row gives a font and what the chooser should show for it before anything is touched.
    // Sizes are the height times 72 / 96, rounded: -19 is 14.25 and shows as 14, -27 is 20.25 and
    // shows as 20.
    QTest::addColumn<TFont>("font");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("styleRow");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("script");

    // A face that is not installed keeps its own name in the face box and is not replaced by the
    // one drawn for it.
    QTest::newRow("tab font: face not installed, Greek") << TabFont() << "Courier New" << 0 << "10"
                                                         << "Greek";
    // DEFAULT_CHARSET names no script, so the box shows "Western". OkWritesChoice() checks that
    // this display alone does not change the charset.
    QTest::newRow("design font: default charset shows the first script")
        << DesignFont() << "MS Sans Serif" << 0 << "8"
        << "Western";
    QTest::newRow("installed face, bold italic, Cyrillic")
        << MakeFont("DejaVu Sans", RUSSIAN_CHARSET, -19, {TFontStyle::fsBold, TFontStyle::fsItalic})
        << "DejaVu Sans" << 3 << "14"
        << "Cyrillic";
    // The face is looked up without regard to case and shown in the installed spelling.
    QTest::newRow("installed face in other case, italic")
        << MakeFont("liberation serif", ANSI_CHARSET, -16, {TFontStyle::fsItalic}) << "Liberation Serif" << 1 << "12"
        << "Western";
    // Thai is shown although the face does not cover it, because it is the font's own script.
    QTest::newRow("bold, character set the face lacks")
        << MakeFont("Liberation Mono", THAI_CHARSET, -27, {TFontStyle::fsBold}) << "Liberation Mono" << 2 << "20"
        << "Thai";
    // A positive height shows by its size alone: 16 * 72 / 96 = 12.
    QTest::newRow("cell height") << MakeFont("DejaVu Sans", ANSI_CHARSET, 16) << "DejaVu Sans" << 0 << "12"
                                 << "Western";
    // 17 * 72 / 96 = 12.75, so the box shows 13 even though its list has no such entry.
    QTest::newRow("size not in the list") << MakeFont("DejaVu Sans", ANSI_CHARSET, -17) << "DejaVu Sans" << 0 << "13"
                                          << "Western";
}

// Opens the chooser on the row's font, reads every control and cancels.
void TestFontDialog::StartsFromFont()
{
    QFETCH(TFont, font);
    QFETCH(QString, face);
    QFETCH(int, styleRow);
    QFETCH(QString, size);
    QFETCH(QString, script);
    m_fontDialog->SetFont(font);
    // The values are only collected inside the action and compared after Run(). A failing QCOMPARE
    // in the lambda would leave just the lambda, before the click that closes the chooser.
    QString seenTitle, seenFace, seenSize, seenScript, okText, cancelText;
    int seenRow = -1;
    bool modal = false;
    QWidget* parent = nullptr;
    const bool result = Run([&](QDialog* dialog) {
        seenTitle = dialog->windowTitle();
        modal = dialog->isModal();
        parent = dialog->parentWidget();
        seenFace = Child<QComboBox>(dialog, "faceBox")->currentText();
        seenRow = Child<QListWidget>(dialog, "styleList")->currentRow();
        seenSize = Child<QComboBox>(dialog, "sizeBox")->currentText();
        seenScript = Child<QComboBox>(dialog, "scriptBox")->currentText();
        okText = Button(dialog, QDialogButtonBox::Ok)->text();
        cancelText = Button(dialog, QDialogButtonBox::Cancel)->text();
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QVERIFY(m_acted);
    QVERIFY(!result);
    QCOMPARE(seenTitle, QStringLiteral("Font"));
    QVERIFY(modal);
    QCOMPARE(parent, m_owner.get());
    QCOMPARE(seenFace, face);
    QCOMPARE(seenRow, styleRow);
    QCOMPARE(seenSize, size);
    QCOMPARE(seenScript, script);
    QCOMPARE(okText, QStringLiteral("OK"));
    QCOMPARE(cancelText, QStringLiteral("Cancel"));
}

// The colour list holds the sixteen standard colours, with one more entry in front when the font's
// colour is not among them. That makes 16 or 17 entries, and 0 when there is no list at all.
void TestFontDialog::EffectControls_data()
{
    QTest::addColumn<bool>("effects");
    QTest::addColumn<TFont>("font");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeout");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("colourCount");

    QTest::newRow("no effects") << false << TabFont() << false << false << "" << 0;
    QTest::newRow("silver is a standard colour") << true << TabFont() << false << false << "Silver" << 16;
    QTest::newRow("underline, strikeout, red")
        << true
        << MakeFont("DejaVu Sans", ANSI_CHARSET, -13, {TFontStyle::fsUnderline, TFontStyle::fsStrikeOut},
                    RGB(255, 0, 0))
        << true << true << "Red" << 16;
    // clWindowText is a system colour and not a fixed value, so it gets an entry of its own.
    QTest::newRow("window text is listed as Automatic")
        << true << DesignFont() << false << false << "Automatic" << 17;
    // clTabLine matches none of the standard colours and appears as "Custom", so opening the
    // chooser does not force another colour on the font.
    QTest::newRow("other colour is listed first")
        << true << MakeFont("DejaVu Sans", ANSI_CHARSET, -13, {TFontStyle::fsUnderline}, clTabLine) << true
        << false << "Custom" << 17;
}

// Checks that fdEffects brings the colour, underline and strikeout controls, or none of them, and
// that they start from the font.
void TestFontDialog::EffectControls()
{
    QFETCH(bool, effects);
    QFETCH(TFont, font);
    QFETCH(bool, underline);
    QFETCH(bool, strikeout);
    QFETCH(QString, colour);
    QFETCH(int, colourCount);
    m_fontDialog->SetFont(font);
    m_fontDialog->SetOptions(effects ? TFontDialogOptions{TFontDialogOption::fdEffects} : TFontDialogOptions{});
    int present = 0;
    bool seenUnderline = false, seenStrikeout = false;
    QString seenColour;
    QStringList colours;
    Run([&](QDialog* dialog) {
        auto* colourBox = Child<QComboBox>(dialog, "colourBox");
        auto* underlineBox = Child<QCheckBox>(dialog, "underlineBox");
        auto* strikeoutBox = Child<QCheckBox>(dialog, "strikeoutBox");
        // Counts the controls that exist. The expected number is 3 or 0, so a chooser with only
        // some of them fails as well.
        present = int(colourBox != nullptr) + int(underlineBox != nullptr) + int(strikeoutBox != nullptr);
        // Without effects the pointers are null and the seen values keep their defaults, which are
        // what the "no effects" row expects.
        if (present == 3) {
            seenColour = colourBox->currentText();
            colours = Items(colourBox);
            seenUnderline = underlineBox->isChecked();
            seenStrikeout = strikeoutBox->isChecked();
        }
        // Escape goes to whichever control has the focus, as a key press would. Run() has made
        // sure that there is one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(m_acted);
    QCOMPARE(present, effects ? 3 : 0);
    QCOMPARE(seenUnderline, underline);
    QCOMPARE(seenStrikeout, strikeout);
    QCOMPARE(seenColour, colour);
    QCOMPARE(colours.size(), colourCount);
    if (effects) {
        const QStringList standard{"Black",  "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Gray",
                                   "Silver", "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
        // Takes the last sixteen entries: from index 1 in a list of 17, skipping "Automatic" or
        // "Custom", and from index 0 in a list of 16.
        QCOMPARE(colours.mid(colourCount - 16), standard);
    }
}

// --- OK ------------------------------------------------------------------------------------

void TestFontDialog::OkWritesChoice_data()
{
    QTest::addColumn<TFont>("font");
    QTest::addColumn<bool>("effects");
    QTest::addColumn<TUserChoice>("choice");
    QTest::addColumn<TFont>("expected");

    // The rows give a starting font, whether effects are on, the user's choice, and the font
    // expected after OK.
    const TFont tab = TabFont();
    const TFontStyles bold{TFontStyle::fsBold};
    const TFontStyles lines{TFontStyle::fsUnderline, TFontStyle::fsStrikeOut};
    // c and e are reused from row to row. Most rows reset c and copy the starting font into e,
    // then set only what should change, so whatever else the chooser altered would fail the
    // comparison.
    TUserChoice c;
    TFont e;

    // OK without any choice must return the font exactly as it came.
    QTest::newRow("unchanged") << tab << false << TUserChoice{} << tab;
    c = {};
    c.Size = "14";
    c.StyleRow = 2;
    e = tab;
    // 14 points are 14 * 96 / 72 = 18.67 pixels, rounded to 19 and stored negative as a character
    // height.
    e.SetHeight(-19);
    e.SetStyle(bold);
    QTest::newRow("14 pt bold keeps colour and charset") << tab << false << c << e;
    QTest::newRow("14 pt bold with effects") << tab << true << c << e;

    c = {};
    c.Face = "DejaVu Sans";
    e = tab;
    e.SetName("DejaVu Sans");
    // The new face has Greek too, so the script stays selected and the charset with it.
    QTest::newRow("face changed, Greek still chosen") << tab << false << c << e;
    c = {};
    c.Face = "Liberation Serif";
    e = DesignFont();
    e.SetName("Liberation Serif");
    // Choosing another face also writes the script on display, so DEFAULT_CHARSET becomes the
    // charset of "Western". Compare the "default charset kept" row, where the face is not touched.
    e.SetCharset(ANSI_CHARSET);
    QTest::newRow("face changed takes the script shown") << DesignFont() << false << c << e;
    c = {};
    c.Scripts = {"Cyrillic"};
    e = tab;
    e.SetCharset(RUSSIAN_CHARSET);
    QTest::newRow("script changed") << tab << false << c << e;
    // Two choices in turn that end at the start: the result depends on the last script and not on
    // the fact that the box was used.
    c.Scripts = {"Cyrillic", "Greek"};
    QTest::newRow("script changed and back") << tab << false << c << tab;
    c = {};
    c.Size = "12";
    e = DesignFont();
    // 12 * 96 / 72 = 16. Only the size was chosen, so the charset stays DEFAULT_CHARSET although
    // the box shows "Western".
    e.SetHeight(-16);
    QTest::newRow("default charset kept") << DesignFont() << false << c << e;
    c = {};
    c.Face = "courier NEW";
    // The name differs in case alone, so the font keeps its old spelling instead of the typed one.
    QTest::newRow("face retyped in other case is no change") << tab << false << c << tab;
    e = tab;
    // This face is installed and differs from the font's, so the result carries the installed
    // spelling and not what was typed.
    c.Face = "liberation mono";
    e.SetName("Liberation Mono");
    QTest::newRow("installed face takes its own spelling") << tab << false << c << e;

    c = {};
    c.Colours = {"Red"};
    e = tab;
    e.SetColor(RGB(255, 0, 0));
    QTest::newRow("colour changed") << tab << true << c << e;
    // The list of two colours ends at the original, and the result must equal the starting font.
    c.Colours = {"Red", "Silver"};
    QTest::newRow("colour changed and back") << tab << true << c << tab;
    c = {};
    c.Size = "9";
    e = DesignFont();
    // 9 * 96 / 72 = 12. The colour list stands at "Automatic", which must come back as
    // clWindowText and not as a fixed colour.
    e.SetHeight(-12);
    QTest::newRow("window text kept when colour untouched") << DesignFont() << true << c << e;
    c = {};
    c.Colours = {"Navy"};
    // Navy is written as its plain RGB value in place of the custom colour.
    e = MakeFont("DejaVu Sans", ANSI_CHARSET, -13, {}, RGB(0, 0, 128));
    QTest::newRow("custom colour replaced")
        << MakeFont("DejaVu Sans", ANSI_CHARSET, -13, {}, clTabLine) << true << c << e;

    c = {};
    c.ClickUnderline = true;
    c.ClickStrikeout = true;
    e = tab;
    e.SetStyle(lines);
    QTest::newRow("underline and strikeout set") << tab << true << c << e;
    // The same two clicks as in the row before, now on a font that has both lines, must take them
    // off.
    TFont lined = tab;
    lined.SetStyle(lines);
    QTest::newRow("underline and strikeout cleared") << lined << true << c << tab;
    c = {};
    // Row 3 sets bold and italic. With effects off there are no boxes to read underline and
    // strikeout from, so both must be carried over from the font.
    c.StyleRow = 3;
    e = lined;
    e.SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
    QTest::newRow("without effects underline and strikeout stay") << lined << false << c << e;

    // The chooser has no control for the pitch, so a fixed pitch must survive even a change to
    // another face.
    const TFont fixed = MakeFont("Liberation Mono", ANSI_CHARSET, -13, {}, clSilver, TFontPitch::fpFixed);
    c = {};
    c.Face = "DejaVu Serif";
    e = fixed;
    e.SetName("DejaVu Serif");
    QTest::newRow("pitch kept") << fixed << true << c << e;

    const TFont odd = MakeFont("DejaVu Sans", ANSI_CHARSET, -14);  // 10.5 pt
    // The box shows whole points, and neither 10 points (-13) nor 11 points (-15) gives back -14.
    // The height must therefore be written only when the size has changed.
    QTest::newRow("height kept when the size is") << odd << false << TUserChoice{} << odd;
    c = {};
    c.Size = "12";
    e = odd;
    e.SetHeight(-16);
    QTest::newRow("height from a new size") << odd << false << c << e;
    const TFont cell = MakeFont("DejaVu Sans", ANSI_CHARSET, 16);
    // A cell height must likewise not turn into a character height just because OK was pressed.
    QTest::newRow("cell height kept") << cell << false << TUserChoice{} << cell;
    e = cell;
    // A newly chosen size is stored as a character height, so the sign changes as well: 16 becomes
    // -19 for 14 points.
    e.SetHeight(-19);
    c.Size = "14";
    QTest::newRow("cell height replaced by a new size") << cell << false << c << e;
    // Height 0 stands for no size of its own, and OK must not put a concrete height in its place.
    const TFont zero = MakeFont("DejaVu Sans", ANSI_CHARSET, 0);
    QTest::newRow("height 0 kept") << zero << false << TUserChoice{} << zero;
}

// Plays the row's choice and clicks OK. Comparing through Describe() covers the properties the
// user did not touch as well as the chosen ones.
void TestFontDialog::OkWritesChoice()
{
    QFETCH(TFont, font);
    QFETCH(bool, effects);
    QFETCH(TUserChoice, choice);
    QFETCH(TFont, expected);
    m_fontDialog->SetFont(font);
    m_fontDialog->SetOptions(effects ? TFontDialogOptions{TFontDialogOption::fdEffects} : TFontDialogOptions{});
    const bool result = Run([&](QDialog* dialog) {
        Choose(dialog, choice);
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_acted);
    QVERIFY(result);
    QCOMPARE(Describe(m_fontDialog->Font()), Describe(expected));
}

// Return is pressed inside the size field and must both take the typed text and accept the
// chooser. 16 points are 21.33 pixels, stored as 21, and 21 * 72 / 96 = 15.75 reads back as 16.
void TestFontDialog::EnterPressesOk()
{
    m_fontDialog->SetFont(TabFont());
    const bool result = Run([](QDialog* dialog) {
        TypeSize(dialog, QStringLiteral("16"));
        QTest::keyClick(Child<QComboBox>(dialog, "sizeBox")->lineEdit(), Qt::Key_Return);
    });
    QVERIFY(m_acted);
    QVERIFY(result);
    QCOMPARE(m_fontDialog->Font().Size(), 16);
}

// --- Cancel --------------------------------------------------------------------------------

void TestFontDialog::ClosingLeavesFontAlone_data()
{
    // The number selects the branch of the switch in ClosingLeavesFontAlone(), where any value
    // other than 0 and 1 means the close box.
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

// Changes everything the chooser offers and then leaves without OK. A control that wrote straight
// into the font, instead of waiting for OK, would show in the comparison.
void TestFontDialog::ClosingLeavesFontAlone()
{
    QFETCH(int, way);
    // The -14 height and the fixed pitch are values the chooser cannot show exactly, so a font
    // rebuilt from the controls would differ.
    const TFont font = MakeFont("Courier New", GREEK_CHARSET, -14, {TFontStyle::fsUnderline}, clSilver,
                                TFontPitch::fpFixed);
    m_fontDialog->SetFont(font);
    TUserChoice choice;
    choice.Face = "DejaVu Sans";
    choice.StyleRow = 3;
    choice.Size = "30";
    choice.Scripts = {"Cyrillic"};
    choice.Colours = {"Red"};
    choice.ClickUnderline = true;
    choice.ClickStrikeout = true;
    const bool result = Run([&](QDialog* dialog) {
        Choose(dialog, choice);
        switch (way) {
        case 0:
            QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        default:
            dialog->close();  // what the window system's close box sends
        }
    });
    QVERIFY(m_acted);
    QVERIFY(!result);
    QCOMPARE(Describe(m_fontDialog->Font()), Describe(font));
}

// --- Styles --------------------------------------------------------------------------------

void TestFontDialog::RegularFaceComesBackWithoutStyle()
{
    // Starts bold and italic so that the empty style at the end can only come from the click on
    // row 0.
    m_fontDialog->SetFont(MakeFont("Liberation Mono", ANSI_CHARSET, -13, {TFontStyle::fsBold, TFontStyle::fsItalic}));
    QStringList styles;
    const bool result = Run([&](QDialog* dialog) {
        Child<QComboBox>(dialog, "faceBox")->setCurrentText(QStringLiteral("DejaVu Sans"));
        auto* list = Child<QListWidget>(dialog, "styleList");
        for (int row = 0; row < list->count(); ++row)
            styles.append(list->item(row)->text());
        // The regular row of this face is called "Book". The result must follow the row's meaning,
        // with neither bold nor italic, and not the word "Regular".
        ClickRow(list, 0);
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(result);
    QCOMPARE(styles, QStringList({"Book", "Oblique", "Bold", "Bold Oblique"}));
    QCOMPARE(m_fontDialog->Font().Name(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(m_fontDialog->Font().Style().Bits(), TFontStyles().Bits());
}

void TestFontDialog::FaceStylesByWeightAndSlant_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("names");
    // DejaVu Sans also has ExtraLight, Condensed and Condensed Oblique of regular weight.
    QTest::newRow("Book and Oblique") << "DejaVu Sans" << QStringList{"Book", "Oblique", "Bold", "Bold Oblique"};
    QTest::newRow("Book and Italic") << "DejaVu Serif" << QStringList{"Book", "Italic", "Bold", "Bold Italic"};
    QTest::newRow("Regular") << "Liberation Mono" << QStringList{"Regular", "Italic", "Bold", "Bold Italic"};
    // An unknown family still gives four rows with general names, so the style list is never
    // empty.
    QTest::newRow("not installed") << "No Such Face" << QStringList{"Regular", "Italic", "Bold", "Bold Italic"};
}

// Calls FaceStyles() directly, without opening the chooser, and checks the names together with the
// flags behind them.
void TestFontDialog::FaceStylesByWeightAndSlant()
{
    QFETCH(QString, family);
    QFETCH(QStringList, names);
    const std::array<TFaceStyle, 4> styles = FaceStyles(family);
    QStringList seen;
    for (const TFaceStyle& style : styles)
        seen.append(style.Name);
    QCOMPARE(seen, names);
    for (int row = 0; row < 4; ++row) {
        // The row number encodes the style: rows 2 and 3 are bold, odd rows are italic, so row 3
        // is both. The style rows used in the other tests rely on this order.
        QCOMPARE(styles[std::size_t(row)].Bold, row >= 2);
        QCOMPARE(styles[std::size_t(row)].Italic, row % 2 == 1);
    }
}

// --- Scripts -------------------------------------------------------------------------------

void TestFontDialog::ScriptsFollowFace_data()
{
    // Each row switches to another face and names scripts that must be listed and scripts that
    // must not. Neither list is complete, so other scripts may appear without failing the row.
    QTest::addColumn<TFont>("font");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("charset");  // written back, as the face changed

    // Together with the next row this shows that the list follows the face: Arabic is there for
    // one face and missing for the other.
    QTest::newRow("DejaVu Sans covers Arabic")
        << TabFont() << "DejaVu Sans" << QStringList{"Western", "Greek", "Cyrillic", "Arabic"}
        << QStringList{"Thai", "Japanese"} << "Greek" << int(GREEK_CHARSET);
    QTest::newRow("Liberation Mono lacks Arabic")
        << TabFont() << "Liberation Mono" << QStringList{"Western", "Greek", "Hebrew"}
        << QStringList{"Arabic", "Thai"} << "Greek" << int(GREEK_CHARSET);
    // The font's own script stays listed and selected after the face changes, so changing the face
    // does not silently change the charset.
    QTest::newRow("the font's own Thai stays")
        << MakeFont("Liberation Mono", THAI_CHARSET, -13) << "DejaVu Sans" << QStringList{"Western", "Thai"}
        << QStringList{"Japanese"} << "Thai" << int(THAI_CHARSET);
    // "Default" must not be offered as a script. The font starts with DEFAULT_CHARSET, shows
    // "Western", and gets ANSI_CHARSET because its face changed.
    QTest::newRow("Baltic and Central European are Latin")
        << DesignFont() << "Liberation Serif"
        << QStringList{"Western", "Turkish", "Baltic", "Central European", "Vietnamese"} << QStringList{"Default"}
        << "Western" << int(ANSI_CHARSET);
}

// Reads the script box after the new face is chosen, then presses OK to see which charset is
// written back.
void TestFontDialog::ScriptsFollowFace()
{
    QFETCH(TFont, font);
    QFETCH(QString, face);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, absent);
    QFETCH(QString, shown);
    QFETCH(int, charset);
    m_fontDialog->SetFont(font);
    QStringList scripts;
    QString current;
    Run([&](QDialog* dialog) {
        Child<QComboBox>(dialog, "faceBox")->setCurrentText(face);
        scripts = Items(Child<QComboBox>(dialog, "scriptBox"));
        current = Child<QComboBox>(dialog, "scriptBox")->currentText();
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The message prints the whole list found, since contains() alone would not say what was there
    // instead.
    for (const QString& script : listed)
        QVERIFY2(scripts.contains(script), qPrintable(script + " in " + scripts.join(", ")));
    for (const QString& script : absent)
        QVERIFY2(!scripts.contains(script), qPrintable(script + " in " + scripts.join(", ")));
    QCOMPARE(current, shown);
    QCOMPARE(int(m_fontDialog->Font().Charset()), charset);
}

// --- Sample --------------------------------------------------------------------------------

void TestFontDialog::SampleShowsChoice()
{
    // Starts from Greek in a face that is not installed, so the sample's letters and its font can
    // both be told apart after the choices.
    m_fontDialog->SetFont(TabFont());
    QFont before, after;
    QString greek, cyrillic;
    QColor colour;
    Run([&](QDialog* dialog) {
        auto* sample = Child<QLabel>(dialog, "sample");
        // The sample is read before and after the choices while the same chooser is open, which
        // shows that it follows the controls at once and does not wait for OK.
        before = sample->font();
        greek = sample->text();
        TUserChoice choice;
        choice.Face = "DejaVu Serif";
        choice.StyleRow = 3;
        choice.Size = "24";
        choice.Scripts = {"Cyrillic"};
        choice.Colours = {"Red"};
        choice.ClickUnderline = true;
        Choose(dialog, choice);
        after = sample->font();
        cyrillic = sample->text();
        colour = sample->palette().color(QPalette::WindowText);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // Drawn in the face that stands for Courier New, by its own name.
    QCOMPARE(before.family(), QStringLiteral("Liberation Mono"));
    QCOMPARE(before.pointSize(), 10);
    QVERIFY(!before.bold());
    // U+03B1 is the Greek small alpha and U+0431, checked below, the Cyrillic small be. The sample
    // text must contain letters of the chosen script.
    QVERIFY(greek.contains(QChar(0x03b1)));
    QCOMPARE(after.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(after.pointSize(), 24);
    QVERIFY(after.bold());
    QVERIFY(after.italic());
    QVERIFY(after.underline());
    // Strikeout was not clicked, so the sample must show underline alone.
    QVERIFY(!after.strikeOut());
    QVERIFY(cyrillic.contains(QChar(0x0431)));
    QCOMPARE(colour, QColor(255, 0, 0));
}

void TestFontDialog::SampleIsTheFontOkApplies_data()
{
    QTest::addColumn<TFont>("font");
    QTest::addColumn<bool>("effects");
    QTest::addColumn<QString>("script");  // chosen before looking; empty: as it opens
    QTest::addColumn<QString>("family");  // the one every letter of the sample is drawn in
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeout");

    // The same marked font is used with and without effects. Underline and strikeout must reach
    // the sample in both cases, from the font in one and from the check boxes in the other.
    const TFont marked = MakeFont("DejaVu Sans", ANSI_CHARSET, -13,
                                  {TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
    QTest::newRow("Courier New, Greek") << TabFont() << false << ""
                                        << "Liberation Mono" << false << false;
    QTest::newRow("Courier New, Western") << TabFont() << false << "Western"
                                          << "Liberation Mono" << false << false;
    QTest::newRow("Courier New, Greek, effects") << TabFont() << true << ""
                                                 << "Liberation Mono" << false << false;
    QTest::newRow("no effects: the font's underline and strikeout stay") << marked << false << ""
                                                                         << "DejaVu Sans" << true << true;
    QTest::newRow("effects: as the boxes show them") << marked << true << ""
                                                     << "DejaVu Sans" << true << true;
}

// The sample shows the font as OK will apply it: every letter in the face drawn for the chosen
// one, whatever the script, and the style the font will carry.
void TestFontDialog::SampleIsTheFontOkApplies()
{
    // Reads the sample just before OK, then compares it with the font that OK stored.
    QFETCH(TFont, font);
    QFETCH(bool, effects);
    QFETCH(QString, script);
    QFETCH(QString, family);
    QFETCH(bool, underline);
    QFETCH(bool, strikeout);
    m_fontDialog->SetFont(font);
    m_fontDialog->SetOptions(effects ? TFontDialogOptions{TFontDialogOption::fdEffects} : TFontDialogOptions{});
    QFont shown;
    QString text;
    Run([&](QDialog* dialog) {
        if (!script.isEmpty())
            Child<QComboBox>(dialog, "scriptBox")->setCurrentText(script);
        auto* sample = Child<QLabel>(dialog, "sample");
        shown = sample->font();
        text = sample->text();
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_acted);
    QCOMPARE(shown.family(), family);
    // QFont::family() gives the name asked for, while single letters may still come from a
    // fallback font. Laying the text out again yields glyph runs that name the font each letter is
    // really drawn in.
    QTextLayout layout(text, shown);
    layout.beginLayout();
    // Glyph runs exist only for text placed on a line. No width is set, so one line is enough.
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Without this check the loop below would pass on an empty sample.
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs)
        QCOMPARE(run.rawFont().familyName(), family);
    QCOMPARE(shown.underline(), underline);
    QCOMPARE(shown.strikeOut(), strikeout);
    // The style after OK must match what the sample showed, with the same two expected values used
    // for both.
    QCOMPARE(m_fontDialog->Font().Style().Contains(TFontStyle::fsUnderline), underline);
    QCOMPARE(m_fontDialog->Font().Style().Contains(TFontStyle::fsStrikeOut), strikeout);
}

// One entry per family by its plain name; the font's own face, which fontconfig draws with
// another, is listed and selected, with the styles and sizes of the face drawn for it.
void TestFontDialog::FaceListByPlainNames()
{
    // Courier New is not installed, so its entry in the list comes from the font and not from the
    // font database.
    m_fontDialog->SetFont(TabFont());
    QStringList faces;
    QString current, tip;
    QStringList styles, sizes;
    Run([&](QDialog* dialog) {
        auto* faceBox = Child<QComboBox>(dialog, "faceBox");
        faces = Items(faceBox);
        // Reads the text of the selected entry and not the edit text, which could show the name
        // with nothing selected. An index of -1 gives an empty string and fails below.
        current = faceBox->currentIndex() >= 0 ? faceBox->itemText(faceBox->currentIndex()) : QString();
        tip = faceBox->itemData(faceBox->currentIndex(), Qt::ToolTipRole).toString();
        auto* styleList = Child<QListWidget>(dialog, "styleList");
        for (int row = 0; row < styleList->count(); ++row)
            styles << styleList->item(row)->text();
        sizes = Items(Child<QComboBox>(dialog, "sizeBox"));
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // Qt adds the foundry in square brackets when several foundries offer the same family. Such
    // names must not reach the list.
    for (const QString& face : faces)
        QVERIFY2(!face.endsWith(u']'), qPrintable(face));
    // A set drops duplicates, so equal sizes mean that no face is listed twice.
    QCOMPARE(QSet<QString>(faces.begin(), faces.end()).size(), faces.size());
    QVERIFY(faces.contains(QStringLiteral("Liberation Mono")));
    QCOMPARE(current, QStringLiteral("Courier New"));
    // The tool tip of a substituted face names the one drawn in its place.
    QVERIFY2(tip.contains(QStringLiteral("Liberation Mono")), qPrintable(tip));
    QStringList expectedStyles;
    for (const TFaceStyle& style : FaceStyles(QStringLiteral("Liberation Mono")))
        expectedStyles << style.Name;
    // Courier New has no styles or sizes of its own to show, so both lists must equal those of
    // Liberation Mono.
    QCOMPARE(styles, expectedStyles);
    QStringList expectedSizes;
    for (int size : SizesOfFamily(QStringLiteral("Liberation Mono"), 1, TFontDialog::LargestSize))
        expectedSizes << QString::number(size);
    QCOMPARE(sizes, expectedSizes);
}

void TestFontDialog::ListedFacesAndNoAliases_data()
{
    // The listed face is Courier New in each row; what varies is whether the font has another
    // face, the same face, or the same face in other case.
    QTest::addColumn<TFont>("font");
    QTest::newRow("another face chosen") << MakeFont(QStringLiteral("DejaVu Sans"), ANSI_CHARSET, -13);
    QTest::newRow("the listed face itself") << TabFont();
    QTest::newRow("listed face in other case") << MakeFont(QStringLiteral("COURIER NEW"), ANSI_CHARSET, -13);
}

// A face the dialog is told to list is there once, marked as substituted, whatever the
// font's face; fontconfig's generic aliases, which Qt reports as families, are not.
void TestFontDialog::ListedFacesAndNoAliases()
{
    QFETCH(TFont, font);
    const QStringList aliases{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"), QStringLiteral("Serif")};
    // Checks first that Qt does report these aliases as families. Otherwise their absence from the
    // chooser would prove nothing.
    for (const QString& alias : aliases)
        QVERIFY2(QFontDatabase::families().contains(alias), qPrintable(alias));
    m_fontDialog->SetFont(font);
    m_fontDialog->SetListedFaces({QStringLiteral("Courier New")});
    QStringList faces;
    QString tip;
    Run([&](QDialog* dialog) {
        auto* faceBox = Child<QComboBox>(dialog, "faceBox");
        faces = Items(faceBox);
        // The search is case-sensitive, so the entry must have the spelling given to
        // SetListedFaces(), even in the row whose font says COURIER NEW. If it is not found, the
        // tip is empty and fails below.
        tip = faceBox->itemData(faces.indexOf(QStringLiteral("Courier New")), Qt::ToolTipRole).toString();
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // Counts without regard to case, so a second entry in the font's own spelling would be
    // noticed.
    QCOMPARE(faces.filter(QStringLiteral("courier new"), Qt::CaseInsensitive).size(), 1);
    QVERIFY2(tip.contains(QStringLiteral("Liberation Mono")), qPrintable(tip));
    for (const QString& alias : aliases)
        QVERIFY2(!faces.contains(alias), qPrintable(alias));
}

// --- Sizes ---------------------------------------------------------------------------------

void TestFontDialog::SizeLimits_data()
{
    // A limit of 0 means none. first and last are the ends of the size list, which runs from 6 to
    // 72 when nothing limits it.
    QTest::addColumn<int>("minSize");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("no limits") << 0 << 0 << -13 << "10" << 6 << 72;
    QTest::newRow("8 to 20, inside") << 8 << 20 << -16 << "12" << 8 << 20;
    // 48 * 72 / 96 = 36 points, above the maximum, so the box opens at 20.
    QTest::newRow("8 to 20, too large") << 8 << 20 << -48 << "20" << 8 << 20;
    // The font has 10 points, below the minimum, so the box opens at 12. The list keeps its usual
    // upper end of 72.
    QTest::newRow("12 up, too small") << 12 << 0 << -13 << "12" << 12 << 72;
    QTest::newRow("up to 9") << 0 << 9 << -13 << "9" << 6 << 9;
    // When the limits contradict each other the minimum wins, and it is the only size listed.
    QTest::newRow("maximum below minimum") << 14 << 10 << -13 << "14" << 14 << 14;
}

// Presses OK without touching the size, so the last check shows that a size moved into the limits
// is also written to the font.
void TestFontDialog::SizeLimits()
{
    QFETCH(int, minSize);
    QFETCH(int, maxSize);
    QFETCH(int, height);
    QFETCH(QString, shown);
    QFETCH(int, first);
    QFETCH(int, last);
    m_fontDialog->SetFont(MakeFont("DejaVu Sans", ANSI_CHARSET, height));
    m_fontDialog->SetMinFontSize(minSize);
    m_fontDialog->SetMaxFontSize(maxSize);
    QString seen;
    QStringList sizes;
    const bool result = Run([&](QDialog* dialog) {
        auto* box = Child<QComboBox>(dialog, "sizeBox");
        seen = box->currentText();
        sizes = Items(box);
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(result);
    QCOMPARE(seen, shown);
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.first().toInt(), first);
    QCOMPARE(sizes.last().toInt(), last);
    // Compares in points: 20 points are stored as -27, which is 20.25 and reads back as 20.
    QCOMPARE(m_fontDialog->Font().Size(), shown.toInt());
}

void TestFontDialog::BadEntriesKeepChooserOpen_data()
{
    // Each row gives what is entered, what the size box then holds, and the warning expected. With
    // no maximum set, the warning names 999 as the upper bound.
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("inBox");
    QTest::addColumn<QString>("message");

    QTest::newRow("size above the limit") << 20 << ""
                                          << "99"
                                          << "99"
                                          << "Size must be between 1 and 20 points.";
    QTest::newRow("size 0") << 0 << ""
                            << "0"
                            << "0"
                            << "Size must be between 1 and 999 points.";
    QTest::newRow("empty size") << 0 << ""
                                << ""
                                << ""
                                << "Size must be between 1 and 999 points.";
    // The letters never reach the box, so this row ends with an empty size and the same warning as
    // the row above.
    QTest::newRow("letters are not taken") << 0 << ""
                                           << "ab"
                                           << ""
                                           << "Size must be between 1 and 999 points.";
    // The face is a single blank because the test takes an empty string as leaving the face alone.
    // A blank name counts as no name.
    QTest::newRow("empty face") << 0 << " "
                                << "12"
                                << "12"
                                << "Type a font name or choose one from the list.";
    // A number in the face box is a name like any other and must not be taken for a size.
    QTest::newRow("a face no font has") << 0 << "16"
                                        << "12"
                                        << "12"
                                        << "There is no font named \"16\".\nChoose a font from the list of fonts.";
    QTest::newRow("a face that is not listed")
        << 0 << "Nonexistent Face"
        << "12"
        << "12"
        << "There is no font named \"Nonexistent Face\".\nChoose a font from "
           "the list of fonts.";
}

// OK with a bad entry shows a warning over the chooser, which stays open; after the entry is
// put right, OK goes through.
void TestFontDialog::BadEntriesKeepChooserOpen()
{
    QFETCH(int, maxSize);
    QFETCH(QString, face);
    QFETCH(QString, typed);
    QFETCH(QString, inBox);
    QFETCH(QString, message);
    const TFont font = TabFont();
    m_fontDialog->SetFont(font);
    m_fontDialog->SetMaxFontSize(maxSize);
    QString warning, warningTitle, seenInBox;
    bool stayedOpen = false;
    const bool result = Run([&](QDialog* dialog) {
        if (!face.isEmpty())
            Child<QComboBox>(dialog, "faceBox")->setCurrentText(face);
        // Runs in every row, also with an empty text, which clears the size box.
        TypeSize(dialog, typed);
        seenInBox = Child<QComboBox>(dialog, "sizeBox")->currentText();
        // The click on OK below does not return while the warning is open, so a second timer has
        // to read the warning and close it.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            // Until the warning appears the active modal window is the chooser itself, so the cast
            // gives null and the timer tries again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            warning = box->text();
            warningTitle = box->windowTitle();
            // Return presses the warning's default button, which closes it and lets the click on
            // OK return.
            QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start();
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        answer.stop();
        // The chooser must be visible and again the active modal window, so that the corrected
        // entries can be typed.
        stayedOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        // Both fields are put right in every row, whichever was wrong, so the second OK has
        // nothing left to object to.
        Child<QComboBox>(dialog, "faceBox")->setCurrentText(QStringLiteral("Courier New"));
        TypeSize(dialog, QStringLiteral("11"));
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(seenInBox, inBox);
    QCOMPARE(warning, message);
    QCOMPARE(warningTitle, QStringLiteral("Font"));
    QVERIFY(stayedOpen);
    QVERIFY(result);
    // Only the size differs from the starting font. The rejected face and size must leave no
    // trace, and the return to Courier New must keep the Greek charset.
    TFont expected = font;
    expected.SetSize(11);
    QCOMPARE(Describe(m_fontDialog->Font()), Describe(expected));
}

QTEST_MAIN(TestFontDialog)
#include "tst_font_dialog.moc"
