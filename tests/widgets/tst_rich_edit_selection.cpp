// Tests of the text view's selection model over a bare document: clamping, the insertion
// attributes' rules, the kept column and the invariants.
#include "text_view/rich_edit_selection.h"

#include <QTest>

#include <memory>

// QFETCH and addColumn carry these attributes through QVariant, so the type must be declared to
// the meta-type system, at global scope and before the first column that uses it.
Q_DECLARE_METATYPE(TTextAttributes)

namespace {

// Fields not set here keep their defaults, so two results are equal only if name, size, colour and
// everything left alone agree.
TTextAttributes Attributes(TColor color, int size)
{
    TTextAttributes attributes;
    attributes.Name = QStringLiteral("Courier New");
    attributes.Size = size;
    attributes.Color = color;
    return attributes;
}

const TTextAttributes kDefault = Attributes(clSilver, 10);
// Shares its name and size with kDefault, so colour alone tells the two apart in a comparison.
const TTextAttributes kFirst = Attributes(clTabLine, 10);
const TTextAttributes kSecond = Attributes(clNote, 12);

}  // namespace

// Each test starts from the same six characters: "ab" and a two-character break in kFirst, then
// "cd" in kSecond. Caret places therefore run from 0 to 6, and the runs meet at 4.
class TstRichEditSelection : public QObject {
    Q_OBJECT

private:
    TDocument m_document;
    // Handed to the selection once, in init(), yet a later change is seen by Reset(). init() does
    // not set it back, so appendAndReset, which changes it, is declared after the tests that
    // expect kDefault.
    TTextAttributes m_default = kDefault;
    // Declared after the document and the defaults it works on, so it is destroyed before them.
    std::unique_ptr<TRichEditSelection> m_selection;
    TRichEditSelection& Selection() { return *m_selection; }

private slots:
    void init()
    {
        m_document.Clear();
        m_document.AppendLine(u"ab", kFirst);  // 0..3, the break at 2
        m_document.Append(u"cd", kSecond);     // 4..5
        m_selection = std::make_unique<TRichEditSelection>(m_document, m_default);
    }
    // Runs after every test function and after each data row, so the invariants are checked in
    // whatever state the test left.
    void cleanup() { QCOMPARE(Selection().CheckInvariants(), std::string()); }

    void placementClamps_data();
    void placementClamps();
    void insertionFollowsANewCaret_data();
    void insertionFollowsANewCaret();
    void sameCaretKeepsInsertion();
    void selectionReadsItsFirstCharacter();
    void appendAndReset();
    void keptColumn();
};

void TstRichEditSelection::placementClamps_data()
{
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::newRow("inside") << qint64(1) << qint64(4) << qint64(1) << qint64(3);
    QTest::newRow("backwards") << qint64(5) << qint64(2) << qint64(2) << qint64(3);
    QTest::newRow("before the text") << qint64(-7) << qint64(1) << qint64(0) << qint64(1);
    // The caret at 99 is brought back to 6, the place after the last character, which leaves 6 - 3
    // = 3 characters selected.
    QTest::newRow("past the end") << qint64(3) << qint64(99) << qint64(3) << qint64(3);
    QTest::newRow("both outside") << qint64(-1) << qint64(99) << qint64(0) << qint64(6);
    QTest::newRow("empty, past the end") << qint64(99) << qint64(99) << qint64(6) << qint64(0);
}

void TstRichEditSelection::placementClamps()
{
    QFETCH(qint64, anchor);
    QFETCH(qint64, caret);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    Selection().Place(anchor, caret);
    QCOMPARE(Selection().Start(), start);
    QCOMPARE(Selection().Length(), length);
    QCOMPARE(Selection().End(), start + length);
    QCOMPARE(Selection().Empty(), length == 0);
    // Start and End are ordered, but Anchor and Caret keep their direction: Place(5, 2) gives
    // start 2 and length 3 with the anchor still at 5. The explicit template argument lets the
    // literal 0 stand beside 64-bit positions.
    QCOMPARE(Selection().Caret(), std::clamp<TCharPos>(caret, 0, m_document.Length()));
    QCOMPARE(Selection().Anchor(), std::clamp<TCharPos>(anchor, 0, m_document.Length()));
}

void TstRichEditSelection::insertionFollowsANewCaret_data()
{
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<TTextAttributes>("insertion");
    QTest::newRow("at the start: the defaults") << qint64(0) << kDefault;
    QTest::newRow("after the first character") << qint64(1) << kFirst;
    // The character before 4 is the second half of the break, at 3, which belongs to the first run
    // although "c" follows the caret.
    QTest::newRow("after the break") << qint64(4) << kFirst;
    QTest::newRow("inside the second run") << qint64(5) << kSecond;
    QTest::newRow("at the end") << qint64(6) << kSecond;
}

void TstRichEditSelection::insertionFollowsANewCaret()
{
    QFETCH(qint64, caret);
    QFETCH(TTextAttributes, insertion);
    // Placing an unmoved caret would keep the old insertion attributes. Coming from 3, inside the
    // break, every row is a real move, and the row at 0 has to replace kFirst with the defaults.
    Selection().Place(3, 3);  // somewhere else first
    Selection().Place(caret, caret);
    QCOMPARE(Selection().Insertion(), insertion);
    // With nothing selected, the selection's attributes are the insertion attributes.
    QCOMPARE(Selection().Attributes(), insertion);
}

// Changed insertion attributes stay while the same empty caret is placed again, and while a
// selection is made; a caret at a new place takes those of the character before it.
void TstRichEditSelection::sameCaretKeepsInsertion()
{
    Selection().Place(5, 5);
    TTextAttributes bold;
    bold.Style = TFontStyles{TFontStyle::fsBold};
    // The first argument names the fields to take from the second, here the style alone.
    Selection().ChangeInsertion(TAttributeChange{TAttributeField::Style, bold});
    const TTextAttributes changed = Selection().Insertion();
    QVERIFY(changed.Style.Contains(TFontStyle::fsBold));
    Selection().Place(5, 5);
    QCOMPARE(Selection().Insertion(), changed);
    // The caret end is still at 5, but the selection now starts at 0; neither end's character may
    // overwrite the changed attributes.
    Selection().Place(0, 5);
    QCOMPARE(Selection().Insertion(), changed);
    Selection().Place(4, 4);
    QCOMPARE(Selection().Insertion(), kFirst);
}

void TstRichEditSelection::selectionReadsItsFirstCharacter()
{
    // A backward selection is read at its start, 3, not at its anchor: the character before 6
    // would give kSecond.
    Selection().Place(6, 3);
    QCOMPARE(Selection().Attributes(), kFirst);  // the break's
    Selection().Place(4, 6);
    QCOMPARE(Selection().Attributes(), kSecond);
}

void TstRichEditSelection::appendAndReset()
{
    Selection().Place(1, 1);
    m_document.Append(u"ef", kFirst);
    // The document grew from 6 to 8 characters without the selection being told; this call moves
    // both ends from 1 to 8.
    Selection().FollowAppend();
    QCOMPARE(Selection().Caret(), m_document.Length());
    QCOMPARE(Selection().Anchor(), m_document.Length());
    QCOMPARE(Selection().Insertion(), kFirst);  // not re-read: the text took them
    QCOMPARE(Selection().CheckInvariants(), std::string());

    m_default = kSecond;  // the view's defaults, read at the reset
    m_document.Clear();
    // Must follow Clear(), since until then both ends still stand at 8 in an empty document.
    Selection().Reset();
    QCOMPARE(Selection().Caret(), 0);
    QCOMPARE(Selection().Anchor(), 0);
    QCOMPARE(Selection().Insertion(), kSecond);
}

void TstRichEditSelection::keptColumn()
{
    QVERIFY(!Selection().HasDesiredX());
    // Zero is a real column, so it has to count as kept and not as none.
    Selection().SetDesiredX(0);
    QVERIFY(Selection().HasDesiredX());
    Selection().SetDesiredX(37.5);
    QCOMPARE(Selection().DesiredX(), 37.5);
    Selection().Place(2, 2);  // placing alone keeps it: only the user's own moves forget it
    QVERIFY(Selection().HasDesiredX());
    Selection().ForgetDesiredX();
    QVERIFY(!Selection().HasDesiredX());
    QCOMPARE(Selection().CheckInvariants(), std::string());
}

// No application object is created, which suffices for a document and a selection without a
// widget.
QTEST_APPLESS_MAIN(TstRichEditSelection)
#include "tst_rich_edit_selection.moc"
