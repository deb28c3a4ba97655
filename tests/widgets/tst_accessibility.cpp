// What screen readers see of the text view and the painted controls: text, boundaries,
// caret, selection, attributes, geometry, read-only state, and the change events.
#include "accessibility/control_accessible.h"
#include "text_view/rich_edit.h"
#include "text_view/rich_edit_accessible.h"
#include "controls/status_bar.h"
#include "view_font.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>

#ifdef ONDRIVEL_QPA_PRIVATE
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#endif

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// Puts questions to a text view through the interface Qt hands to assistive technology, and checks
// the answers against the view's own state and against Qt's default text code. init gives each
// test a newly shown view and makes it g_watched; RecordEvent, the update handler for the whole
// run, copies that object's events into g_seen, and SeenOf picks them out by type. Queries are
// answered at once, but the view gathers its changes and sends them from the event loop. The event
// tests therefore start from an empty record, change the view, and wait with QTRY macros before
// they look.
Q_DECLARE_METATYPE(TCharPos)
Q_DECLARE_METATYPE(TFontStyles)

namespace {

// One accessibility event as the update handler saw it.
struct TSeenEvent {
    // The fields below keep their defaults when the event's type does not carry them, so a
    // position of -1 on an attribute or name change means that the event has none.
    QAccessible::Event type = QAccessible::InvalidEvent;
    int position = -1;  // change position, or the caret
    QString text;
    // In a selection event -1 also has a meaning of its own: the view reports a selection that
    // went away with a start of -1, which caretAndSelectionEvents relies on.
    int selStart = -1;
    int selEnd = -1;
};

// Global because an accessibility update handler is a plain function pointer, with no place for a
// context. Holds the events in the order they arrived.
std::vector<TSeenEvent> g_seen;
// The one object whose events are recorded; while it is null nothing is. It is only compared by
// address, never followed.
QObject* g_watched = nullptr;

// Copies what the tests need out of the event, because the event belongs to its sender and is not
// kept past this call. The type decides which subclass the casts may assume, so a new case must
// match the class Qt uses for that type.
void RecordEvent(QAccessibleEvent* event)
{
    if (g_watched == nullptr || event->object() != g_watched)
        return;
    TSeenEvent seen;
    seen.type = event->type();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        seen.position = inserted->changePosition();
        seen.text = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        seen.position = removed->changePosition();
        seen.text = removed->textRemoved();
        break;
    }
    case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        seen.selStart = selection->selectionStart();
        seen.selEnd = selection->selectionEnd();
        seen.position = selection->cursorPosition();
        break;
    }
    case QAccessible::TextCaretMoved:
        seen.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    // Other types, such as NameChanged and TextAttributeChanged, are still recorded, by type
    // alone: tests count them.
    default:
        break;
    }
    g_seen.push_back(seen);
}

// Returns copies in order of arrival, so a result stays as it was when g_seen is cleared later.
// Calling front() on an empty result is undefined, hence the comparison of the size before it in
// the tests that read one event.
std::vector<TSeenEvent> SeenOf(QAccessible::Event type)
{
    std::vector<TSeenEvent> result;
    for (const TSeenEvent& seen : g_seen)
        if (seen.type == type)
            result.push_back(seen);
    return result;
}

// The lowest byte is red: attributesOfACharacter expects this value to be reported as
// rgb(255,0,0).
constexpr TColor kRed = 0x000000FF;

// Whether Qt's own textAtOffset returns at all: its search for the item's end never ends
// when the search for its start stopped at the end of the text or before its beginning
// (blanks at the start). Those offsets are left out of the comparison.
bool QtFindsItemAt(const QString& text, int offset, QAccessible::TextBoundaryType type)
{
    QTextBoundaryFinder::BoundaryType finderType = QTextBoundaryFinder::Grapheme;
    if (type == QAccessible::WordBoundary)
        finderType = QTextBoundaryFinder::Word;
    else if (type == QAccessible::SentenceBoundary)
        finderType = QTextBoundaryFinder::Sentence;
    else if (type != QAccessible::CharBoundary)
        return true;  // lines and the whole text are found another way
    // As in the interface itself, -1 stands for the end of the text, so it must be turned into a
    // real offset before the range checks below.
    if (offset == -1)
        offset = int(text.size());
    if (offset == text.size())
        return type == QAccessible::CharBoundary;  // a character at the end is answered at once
    if (offset < 0 || offset > text.size())
        return true;  // answered at once: there is nothing
    QTextBoundaryFinder finder(finderType, text);
    finder.setPosition(offset);
    const auto edges = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    // Walks back to the nearest start or end of an item, as Qt's search does. In "  leading" at
    // offset 0 no word has an edge there, so the step back leaves the finder at -1 and the result
    // is false. At offset 1 the step back reaches 0, which ends the loop with a valid position,
    // and the result is true.
    do {
        if (finder.boundaryReasons() & edges)
            break;
    } while (finder.toPreviousBoundary() > 0);
    return finder.position() >= 0 && finder.position() < text.size();
}

// An item of text as a boundary query gives it; through Qt's own default implementation
// (which reads the whole text) when qt.
struct TItem {
    QString text;
    // Both -1 stand for "no item". The defaulted comparison takes in the text and both ends, so
    // two answers agree only when all three do.
    int start = -1;
    int end = -1;
    friend bool operator==(const TItem&, const TItem&) = default;
};

// The qualified name in the first branch bypasses virtual dispatch and runs Qt's base version on
// the same object. That version fetches its text through the virtual text(), so both answers are
// about the same document. ItemBefore and ItemAfter work the same way.
TItem ItemAt(QAccessibleTextInterface& face, int offset, QAccessible::TextBoundaryType type, bool qt)
{
    TItem item;
    item.text = qt ? face.QAccessibleTextInterface::textAtOffset(offset, type, &item.start, &item.end)
                   : face.textAtOffset(offset, type, &item.start, &item.end);
    return item;
}

TItem ItemBefore(QAccessibleTextInterface& face, int offset, QAccessible::TextBoundaryType type, bool qt)
{
    TItem item;
    item.text = qt ? face.QAccessibleTextInterface::textBeforeOffset(offset, type, &item.start, &item.end)
                   : face.textBeforeOffset(offset, type, &item.start, &item.end);
    return item;
}

TItem ItemAfter(QAccessibleTextInterface& face, int offset, QAccessible::TextBoundaryType type, bool qt)
{
    TItem item;
    item.text = qt ? face.QAccessibleTextInterface::textAfterOffset(offset, type, &item.start, &item.end)
                   : face.textAfterOffset(offset, type, &item.start, &item.end);
    return item;
}

// Gives the two ranges but not the texts, which may run to thousands of characters. When the
// ranges in a failure message are equal, it is the text that differs.
QByteArray Describe(const TItem& ours, const TItem& qt)
{
    return ": ours " + QByteArray::number(ours.start) + ".." + QByteArray::number(ours.end) + ", Qt's "
        + QByteArray::number(qt.start) + ".." + QByteArray::number(qt.end);
}

// Pairs a boundary type with the word that names it in a failure message.
struct TBoundaryCase {
    QAccessible::TextBoundaryType type;
    const char* name;
};

}  // namespace

// Qt Test runs the private slots as tests, calling init and cleanup around every test and every
// row of its data; a slot ending in _data supplies the rows for the slot of the same name. Helpers
// must stay outside the slots section or they would be run as tests.
class TstAccessibility : public QObject {
    Q_OBJECT

private:
    // Made by init and destroyed by cleanup, so Edit(), Interface() and Text() may only be used
    // between the two.
    std::unique_ptr<TRichEdit> m_edit;
    // Stays false unless the build has Qt's private headers and the platform accepted being
    // switched on in initTestCase.
    bool m_eventsActive = false;

    TRichEdit& Edit() { return *m_edit; }
    // Qt caches the interface and owns it: it must not be deleted here, and it goes when the view
    // does. Pointers from Interface() or Text() must therefore not be kept across cleanup.
    QAccessibleInterface* Interface() { return QAccessible::queryAccessibleInterface(m_edit.get()); }
    QAccessibleTextInterface* Text() { return Interface()->textInterface(); }
    // Each line is stored with a CR LF after it, which every offset in these tests counts. "Intro"
    // takes 0 to 7, so a line added after it starts at 7.
    void Load(const QStringList& lines)
    {
        for (const QString& line : lines)
            Edit().Lines().Add(line);
    }
    void SkipWithoutEvents()
    {
        if (!m_eventsActive)
            QSKIP("accessibility cannot be switched on offscreen without Qt's private headers "
                  "(qt6-base-private-dev)");
    }
    // Whether an assistive technology listens (only where events can be switched on).
    static void SetListening(bool on)
    {
#ifdef ONDRIVEL_QPA_PRIVATE
        // The platform may have no accessibility object, and then the state is left alone. init
        // does not switch listening back on, so a test that turns it off has to turn it on again
        // before it ends.
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(on);
#else
        Q_UNUSED(on);
#endif
    }
    // Lets the view send what it gathered, then forgets all events so far.
    void Settle()
    {
        // The order matters: clearing first would let changes still gathered in the view arrive
        // afterwards and be counted as the next step's events.
        QCoreApplication::processEvents();
        g_seen.clear();
    }

private slots:
    void initTestCase()
    {
#ifdef ONDRIVEL_QPA_PRIVATE
        // As an assistive technology connecting would: only then do events reach a handler.
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility()) {
            // The state is read back from QAccessible instead of being taken for granted, so the
            // flag tells whether events really flow.
            platform->setActive(true);
            m_eventsActive = QAccessible::isActive();
        }
#endif
        QAccessible::installUpdateHandler(&RecordEvent);
    }

    void init()
    {
        // The view is watched only once it is on screen, and Settle then drops whatever showing it
        // left behind, so each test starts with an empty g_seen.
        m_edit = std::make_unique<TRichEdit>();
        // Small enough that the 300 lines of caretAndSelectionCommands cannot all be visible,
        // which gives its scrolling checks something to prove.
        m_edit->resize(400, 300);
        m_edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_edit.get()));
        g_watched = m_edit.get();
        Settle();
    }

    void cleanup()
    {
        // Cleared before the view is destroyed so that nothing sent during destruction is
        // recorded. It also drops the address of the status bar that statusBarNamedByItsPanels
        // watches, which is gone by now.
        g_watched = nullptr;
        m_edit.reset();
        g_seen.clear();
    }

    void roleNameAndReadOnlyState()
    {
        QAccessibleInterface* iface = Interface();
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        // The name used while none has been set. The same interface object then gives the new
        // name, so the name is looked up at each query.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Document"));
        Edit().setAccessibleName(QStringLiteral("Song"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Song"));
        QVERIFY(iface->textInterface() != nullptr);
        QVERIFY(iface->editableTextInterface() == nullptr);  // nothing to edit through
        // Focus needs an active window, and activation comes through the event loop, hence the
        // waiting check below instead of a plain one.
        Edit().activateWindow();
        Edit().setFocus();
        QTRY_VERIFY(Edit().hasFocus());
        const QAccessible::State state = iface->state();
        QVERIFY(state.readOnly);
        QVERIFY(!state.editable);
        QVERIFY(state.multiLine);
        QVERIFY(state.focusable);
        QVERIFY(state.focused);
        QVERIFY(state.selectableText);
        // The viewport is the text itself: no child of the text stands over it.
        for (int i = 0; i < iface->childCount(); ++i)
            QVERIFY(iface->child(i)->object() != Edit().viewport());
        const QPoint middle = Edit().viewport()->mapToGlobal(Edit().viewport()->rect().center());
        QVERIFY(iface->childAt(middle.x(), middle.y()) == nullptr);
    }

    void readsTheDocument()
    {
        Load({QStringLiteral("Intro"), QStringLiteral("e|--3--|")});
        QAccessibleTextInterface* text = Text();
        // 5 + 2 for "Intro" and its break, 8 + 2 for the staff line and its break.
        QCOMPARE(text->characterCount(), 17);
        QCOMPARE(text->text(0, text->characterCount()), Edit().Text());
        QCOMPARE(text->text(7, 15), QStringLiteral("e|--3--|"));
        QCOMPARE(text->text(7, -1), QStringLiteral("e|--3--|\r\n"));  // -1: to the end
        // An end past the text is cut to 17, which leaves only the last break.
        QCOMPARE(text->text(15, 99), QStringLiteral("\r\n"));
        // A start after the end gives nothing; the two are not swapped, unlike in setSelection.
        QCOMPARE(text->text(9, 3), QString());
    }

    // Our boundaries come from a window of the text and the line index; Qt's own default
    // implementation reads the whole text. Both must agree at every offset.
    void boundariesAgreeWithQt_data()
    {
        QTest::addColumn<QString>("content");  // split into lines at "\n"
        QTest::newRow("tablature") << QStringLiteral("Intro\ne|--3--|\nB|-1---|\n\nlyrics 12");
        QTest::newRow("sentences") << QStringLiteral("Hello, world. This is it!  Two blanks? Yes.");
        QTest::newRow("blanks and empty lines") << QStringLiteral("  leading\n\n\ntrailing  \n ");
        // An item must not split a surrogate pair, nor part the combining accent from its letter.
        QTest::newRow("surrogates and marks") << QStringLiteral("a\U0001D11E b e\u0301 z\n\U0001F3B8\U0001F3B8");
        QTest::newRow("word longer than the window")
            << QString(3000, u'x') + QStringLiteral(" end\n") + QString(2500, u'y');
        QTest::newRow("blanks longer than the window") << QString(5000, u' ') + QStringLiteral("word");
    }

    void boundariesAgreeWithQt()
    {
        QFETCH(QString, content);
        // Load adds a break after every piece, the last included, so the text is longer than the
        // content. The tablature row has 30 characters in 5 lines, which makes 40 in the view.
        Load(content.split(u'\n'));
        QAccessibleTextInterface* text = Text();
        const TBoundaryCase cases[] = {
            {QAccessible::CharBoundary, "char"},           {QAccessible::WordBoundary, "word"},
            {QAccessible::SentenceBoundary, "sentence"},   {QAccessible::LineBoundary, "line"},
            {QAccessible::ParagraphBoundary, "paragraph"}, {QAccessible::NoBoundary, "none"}};
        const int count = text->characterCount();
        const QString whole = text->text(0, count);
        // Long texts are sampled around the window's edges; short ones at every offset.
        QList<int> offsets{-1};
        // The end itself is an offset too, hence <=. In the row with the 3000-character word the
        // count is 5508: every 97th offset up to 5432 is asked, plus 1021 to 1027, 2997 to 3003
        // and 5505 to 5508. Each question put to Qt's version reads the whole text, so asking at
        // every offset would be slow.
        for (int offset = 0; offset <= count; ++offset)
            if (count < 600 || offset % 97 == 0 || std::abs(offset - 1024) < 4 || std::abs(offset - 3000) < 4
                || count - offset < 4)
                offsets << offset;
        for (const TBoundaryCase& boundary : cases) {
            for (int offset : offsets) {
                const QByteArray where = QByteArray(boundary.name) + " at " + QByteArray::number(offset);
                // Only the question for the item at an offset needs this guard; those for the
                // items before and after are compared at every offset in the list.
                if (QtFindsItemAt(whole, offset, boundary.type)) {
                    const TItem ours = ItemAt(*text, offset, boundary.type, false);
                    const TItem qt = ItemAt(*text, offset, boundary.type, true);
                    QVERIFY2(ours == qt, ("at " + where + Describe(ours, qt)).constData());
                }
                const TItem oursBefore = ItemBefore(*text, offset, boundary.type, false);
                TItem qtBefore = ItemBefore(*text, offset, boundary.type, true);
                if (qtBefore.start == -1 && qtBefore.end >= 0)
                    qtBefore = TItem();  // inside the first item Qt says [-1, 0): there is none before it
                QVERIFY2(oursBefore == qtBefore, ("before " + where + Describe(oursBefore, qtBefore)).constData());
                const TItem oursAfter = ItemAfter(*text, offset, boundary.type, false);
                const TItem qtAfter = ItemAfter(*text, offset, boundary.type, true);
                QVERIFY2(oursAfter == qtAfter, ("after " + where + Describe(oursAfter, qtAfter)).constData());
            }
        }
    }

    void boundaryOffsetsOutsideTheText()
    {
        // Started at 0, not -1, so that the -1 found afterwards shows that the call wrote it.
        int start = 0, end = 0;
        QCOMPARE(Text()->textAtOffset(0, QAccessible::LineBoundary, &start, &end), QString());  // empty view
        QCOMPARE(start, -1);
        Load({QStringLiteral("one two")});
        QCOMPARE(Text()->textAtOffset(-7, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(start, -1);
        QCOMPARE(Text()->textAtOffset(99, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(end, -1);
        Edit().SetSelStart(5);
        // -2 asks at the caret. At 5 it stands inside "two", which covers 4 to 7; contrast -7
        // above, which is merely out of range.
        QCOMPARE(Text()->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), QStringLiteral("two"));
        QCOMPARE(start, 4);
        QCOMPARE(end, 7);
    }

    // Where Qt's own implementation gives no answer (see QtFindsItemAt).
    void itemsAtTheEdgesOfTheText()
    {
        // Offsets: blanks 0 to 2, "one" 2 to 5, a blank, "two" 6 to 9, the full stop at 9 and the
        // break at 10 and 11, so the text ends at 12.
        Load({QStringLiteral("  one two.")});
        int start = 0, end = 0;
        QCOMPARE(Text()->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QStringLiteral("  "));
        QCOMPARE(start, 0);
        QCOMPARE(end, 2);
        // At the end: what follows the last word, as in the middle of the text.
        QCOMPARE(Text()->textAtOffset(-1, QAccessible::WordBoundary, &start, &end), QStringLiteral(".\r\n"));
        QCOMPARE(start, 9);
        QCOMPARE(end, 12);
        // Unlike a word, a sentence asked for at the end is empty, with both ends at 12 instead of
        // -1: the offset is valid but nothing follows it.
        QCOMPARE(Text()->textAtOffset(-1, QAccessible::SentenceBoundary, &start, &end), QString());
        QCOMPARE(start, 12);
        QCOMPARE(end, 12);
        QCOMPARE(Text()->textBeforeOffset(1, QAccessible::WordBoundary, &start, &end), QString());
        QCOMPARE(start, -1);  // inside the blanks that open the text: nothing before them
        QCOMPARE(end, -1);
        QCOMPARE(Text()->textBeforeOffset(-1, QAccessible::WordBoundary, &start, &end), QStringLiteral("two"));
        QCOMPARE(start, 6);
        QCOMPARE(end, 9);
    }

    void caretAndSelectionReadBack()
    {
        Load({QStringLiteral("e|--3--|"), QStringLiteral("B|-1---|")});
        QAccessibleTextInterface* text = Text();
        Edit().SetSelStart(4);
        QCOMPARE(text->cursorPosition(), 4);
        QCOMPARE(text->selectionCount(), 0);
        int start = -1, end = -1;
        // With nothing selected the call still writes its outputs, turning both from -1 to 0.
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 0);
        Edit().SetSelLength(6);
        // The caret stands at the far end of a selection made by length: 4 + 6.
        QCOMPARE(text->cursorPosition(), 10);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 4);
        QCOMPARE(end, 10);
        // start still holds 4 from the call before, so finding 0 shows that an index out of range
        // resets the output too.
        text->selection(1, &start, &end);  // there is only one
        QCOMPARE(start, 0);
    }

    void selectingThroughTheInterface_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<TCharPos>("selStart");
        QTest::addColumn<TCharPos>("selLength");
        QTest::addColumn<int>("caret");
        QTest::newRow("forwards") << 2 << 9 << TCharPos(2) << TCharPos(7) << 9;
        QTest::newRow("backwards: caret at the start") << 9 << 2 << TCharPos(2) << TCharPos(7) << 2;
        QTest::newRow("to the end (-1)") << 10 << -1 << TCharPos(10) << TCharPos(10) << 20;
        QTest::newRow("clamped") << -5 << 500 << TCharPos(0) << TCharPos(20) << 20;
        QTest::newRow("empty") << 6 << 6 << TCharPos(6) << TCharPos(0) << 6;
    }

    // Each line takes 10 characters, so the text has 20. SelStart is the lower end whichever way
    // the range is given, while the caret follows the end argument: 9 to 2 selects 2 to 9 with the
    // caret at 2. An end of -1 becomes 20, and -5 to 500 is cut to 0 to 20.
    void selectingThroughTheInterface()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(TCharPos, selStart);
        QFETCH(TCharPos, selLength);
        QFETCH(int, caret);
        Load({QStringLiteral("e|--3--|"), QStringLiteral("B|-1---|")});
        const QString before = Edit().Text();
        Text()->setSelection(0, start, end);
        QCOMPARE(Edit().SelStart(), selStart);
        QCOMPARE(Edit().SelLength(), selLength);
        QCOMPARE(Text()->cursorPosition(), caret);
        QCOMPARE(Edit().Text(), before);  // selecting never edits
    }

    void caretAndSelectionCommands()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        Load(lines);
        QAccessibleTextInterface* text = Text();
        const TDocument& document = Edit().Document();
        text->setCursorPosition(int(document.LineStart(250)) + 2);
        QCOMPARE(Edit().SelStart(), document.LineStart(250) + 2);
        QCOMPARE(Edit().SelLength(), TCharPos(0));
        QVERIFY(Edit().FirstVisibleLine() <= 250 && 250 < Edit().FirstVisibleLine() + Edit().VisibleLineCount());
        text->addSelection(10, 20);
        text->addSelection(30, 35);  // replaces: there is one selection only
        QCOMPARE(Edit().SelStart(), TCharPos(30));
        QCOMPARE(Edit().SelLength(), TCharPos(5));
        // Dropping the selection leaves the caret at its end, 35, and not at its start, 30.
        text->removeSelection(0);
        QCOMPARE(Edit().SelLength(), TCharPos(0));
        QCOMPARE(text->cursorPosition(), 35);
        text->setSelection(1, 0, 5);  // no second selection to set
        QCOMPARE(Edit().SelLength(), TCharPos(0));
        text->scrollToSubstring(int(document.LineStart(120)), int(document.LineEnd(120)));
        QVERIFY(Edit().FirstVisibleLine() <= 120 && 120 < Edit().FirstVisibleLine() + Edit().VisibleLineCount());
        QCOMPARE(text->cursorPosition(), 35);  // scrolling leaves the caret
    }

    void attributesOfACharacter_data()
    {
        QTest::addColumn<TFontStyles>("style");
        // Fragments that must occur somewhere in the attribute string; their order and whatever
        // else it holds are not checked.
        QTest::addColumn<QStringList>("present");
        QTest::newRow("plain") << TFontStyles{}
                               << QStringList{"font-weight:normal;", "font-style:normal;", "text-decoration:none;"};
        QTest::newRow("bold italic") << TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}
                                     << QStringList{"font-weight:bold;", "font-style:italic;"};
        QTest::newRow("underline and strikeout")
            << TFontStyles{TFontStyle::fsUnderline, TFontStyle::fsStrikeOut}
            << QStringList{"text-decoration:underline line-through;", "text-underline-type:single;",
                           "text-line-through-type:single;"};
    }

    void attributesOfACharacter()
    {
        QFETCH(TFontStyles, style);
        QFETCH(QStringList, present);
        Edit().SetFont(ViewFont());
        Edit().Lines().Add(QStringLiteral("Intro"));
        // With nothing selected, colour and style apply to the lines added next. "Intro" keeps the
        // view's own grey, while the change to red before "x" makes the staff line's run end at
        // 17.
        Edit().SelAttributes().SetColor(clTabLine);
        Edit().SelAttributes().SetStyle(style);
        Edit().Lines().Add(QStringLiteral("e|--3--|"));
        Edit().SelAttributes().SetColor(kRed);
        Edit().Lines().Add(QStringLiteral("x"));
        int start = -1, end = -1;
        const QString staff = Text()->attributes(9, &start, &end);
        for (const QString& part : present)
            QVERIFY2(staff.contains(part), qPrintable(staff));
        QVERIFY2(staff.contains(QStringLiteral("color:rgb(85,166,168);")), qPrintable(staff));
        QVERIFY2(staff.contains(QStringLiteral("background-color:rgb(0,0,0);")), qPrintable(staff));
        QVERIFY2(staff.contains(QStringLiteral("font-family:\"Courier New\";")), qPrintable(staff));
        QVERIFY2(staff.contains(QStringLiteral("font-size:10pt;")), qPrintable(staff));
        QCOMPARE(start, 7);  // the staff line with its break
        QCOMPARE(end, 17);
        const QString intro = Text()->attributes(2, &start, &end);
        QVERIFY2(intro.contains(QStringLiteral("color:rgb(192,192,192);")), qPrintable(intro));
        QCOMPARE(start, 0);
        QCOMPARE(end, 7);
        // At the end of the text (where the caret may stand) the last character's apply.
        const QString last = Text()->attributes(-1, &start, &end);
        QVERIFY2(last.contains(QStringLiteral("color:rgb(255,0,0);")), qPrintable(last));
        QCOMPARE(end, Text()->characterCount());
        QCOMPARE(Text()->attributes(99, &start, &end), QString());
        QCOMPARE(start, -1);
    }

    void attributeRunsStopAtTheLine()
    {
        // One colour over three lines: each run is reported within its line.
        Load({QStringLiteral("aaaa"), QStringLiteral("bbbb"), QStringLiteral("cccc")});
        // Every line takes 6 characters with its break, so offset 8 is in the second one, 6 to 12.
        int start = -1, end = -1;
        Text()->attributes(8, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 12);
        Edit().Clear();
        // start and end still hold 6 and 12 here, so the -1 checked next was written by this call.
        QCOMPARE(Text()->attributes(0, &start, &end), QString());
        QCOMPARE(end, -1);
    }

    void characterGeometry()
    {
        Load({QStringLiteral("e|--3--|"), QStringLiteral("B|-1---|")});
        QAccessibleTextInterface* text = Text();
        // 10 is the first character of the second line; 8 and 9, the break between the lines, are
        // left out. Rectangles and points are both in screen coordinates, so one can be fed
        // straight into the other.
        for (int offset : {0, 1, 4, 7, 10, 12}) {
            const QRect rect = text->characterRect(offset);
            QVERIFY(rect.width() > 0 && rect.height() == Edit().LineHeight());
            QCOMPARE(text->offsetAtPoint(rect.center()), offset);
            QCOMPARE(text->offsetAtPoint(rect.topLeft() + QPoint(1, 1)), offset);
        }
        QVERIFY(text->characterRect(10).top() > text->characterRect(0).top());  // the next line
        QCOMPARE(text->characterRect(99), QRect());
        const QPoint outside = Edit().viewport()->mapToGlobal(QPoint(-5, -5));
        QCOMPARE(text->offsetAtPoint(outside), -1);
        // Five line heights down is below the two lines of text but still inside the viewport, so
        // -1 here means "no character", not "outside the view".
        const QPoint belowText = Edit().viewport()->mapToGlobal(QPoint(5, Edit().LineHeight() * 5));
        QCOMPARE(text->offsetAtPoint(belowText), -1);
    }

    void statusBarNamedByItsPanels()
    {
        TStatusBar bar;
        bar.AddPanel().SetWidth(100);
        bar.AddPanel();
        bar.setAccessibleName(QStringLiteral("Status"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
        QCOMPARE(iface->role(), QAccessible::StatusBar);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Status"));  // all panels empty
        // Moves the recording from the text view to the bar, so that the name changes counted
        // below are the bar's.
        g_watched = &bar;
        bar.Panels(0).SetText(QStringLiteral("/home/me/song.txt"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("/home/me/song.txt"));
        bar.Panels(1).SetText(QStringLiteral("ready"));
        // Texts of the panels are joined with two blanks and take the place of the name set above.
        // An empty panel adds nothing, not even the blanks, as the step before shows.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("/home/me/song.txt  ready"));
        if (m_eventsActive)
            QCOMPARE(SeenOf(QAccessible::NameChanged).size(), std::size_t(2));
    }

    // ---- The change events ------------------------------------------------------------

    void appendedTextArrivesOnce()
    {
        SkipWithoutEvents();
        Edit().Lines().Add(QStringLiteral("Intro"));
        Edit().Lines().Add(QStringLiteral("e|--3--|"));
        QVERIFY(SeenOf(QAccessible::TextInserted).empty());  // gathered until the loop runs
        QTRY_COMPARE(SeenOf(QAccessible::TextInserted).size(), std::size_t(1));
        const TSeenEvent inserted = SeenOf(QAccessible::TextInserted).front();
        QCOMPARE(inserted.position, 0);
        QCOMPARE(inserted.text, QStringLiteral("Intro\r\ne|--3--|\r\n"));
        g_seen.clear();
        Edit().Lines().Add(QStringLiteral("B|-1---|"));
        QTRY_COMPARE(SeenOf(QAccessible::TextInserted).size(), std::size_t(1));
        // A later insertion is told from where the earlier text ended, 17, and carries only the
        // new line; the caret follows to 17 + 10.
        QCOMPARE(SeenOf(QAccessible::TextInserted).front().position, 17);
        QCOMPARE(SeenOf(QAccessible::TextInserted).front().text, QStringLiteral("B|-1---|\r\n"));
        QCOMPARE(SeenOf(QAccessible::TextCaretMoved).back().position, 27);
    }

    void aLoadInAnUpdateAnnouncesWhatItsAppendsDo_data()
    {
        QTest::addColumn<TCharPos>("maxLength");
        QTest::addColumn<bool>("caretInside");
        QTest::addColumn<bool>("listening");  // during the load; it listens afterwards
        QTest::newRow("a reload") << TCharPos(0) << false << true;
        // The five lines of the load come to 37 characters with their breaks, so 20 cannot hold
        // them: an append throws EOutOfResources and the rest of the lines are not tried.
        QTest::newRow("capacity reached inside the update") << TCharPos(20) << false << true;
        QTest::newRow("caret placed inside the update") << TCharPos(0) << true << true;
        QTest::newRow("listening only after the load") << TCharPos(0) << false << false;
        QTest::newRow("listening only after a load cut short") << TCharPos(20) << false << false;
    }

    // The load's lines go in inside an update: accessibility hears what it hears of the same
    // appends alone, event for event, once control returns to the event loop.
    void aLoadInAnUpdateAnnouncesWhatItsAppendsDo()
    {
        SkipWithoutEvents();
        QFETCH(TCharPos, maxLength);
        QFETCH(bool, caretInside);
        QFETCH(bool, listening);
        const QStringList lines{QStringLiteral("Title"), QStringLiteral("e|---3---|"), QString(),
                                QStringLiteral("B|-1-|"), QStringLiteral("chorus")};
        std::vector<TSeenEvent> seen[2];
        QString texts[2];
        // Run 0 makes the appends alone and sets the standard; run 1 makes the same ones inside an
        // update.
        for (int run = 0; run < 2; ++run) {
            // Called by hand because Qt Test calls them only around the whole row: each run needs
            // a new view and an empty g_seen, or the second would start from the first one's text.
            cleanup();
            init();
            Edit().SetMaxLength(maxLength);
            Load({QStringLiteral("old")});
            Settle();
            // Set before the Clear, so that when nothing listens the removal of "old" goes unheard
            // as well.
            SetListening(listening);
            Edit().Clear();
            {
                // Held in an optional so that only run 1 has an update. The braces end it before
                // the checks below, and since the exception is caught inside them, it ends in the
                // same place when the load is cut short.
                std::optional<TRichEditStrings::TUpdate> update;
                if (run == 1)
                    update.emplace(Edit().Lines());
                try {
                    for (const QString& line : lines) {
                        Edit().SelAttributes().SetColor(line.contains(u'|') ? kRed : clSilver);
                        Edit().Lines().Add(line);
                        // The empty line comes third, so two more appends follow while the caret
                        // is away from the end of the text.
                        if (caretInside && line.isEmpty())
                            Edit().SetSelStart(2);
                    }
                } catch (const EOutOfResources&) {
                }
            }
            QVERIFY(g_seen.empty());  // nothing before the event loop runs
            SetListening(true);
            // Gives both runs a last caret move to wait for. Where nothing listened during the
            // load, an insertion would never come and waiting for it would time out.
            Edit().SetSelStart(0);
            QTRY_VERIFY(!SeenOf(QAccessible::TextCaretMoved).empty());
            QCoreApplication::processEvents();
            seen[run] = g_seen;
            texts[run] = Edit().Text();
        }
        QCOMPARE(texts[1], texts[0]);
        QCOMPARE(seen[1].size(), seen[0].size());
        for (std::size_t i = 0; i < seen[0].size(); ++i) {
            QCOMPARE(seen[1][i].type, seen[0][i].type);
            QCOMPARE(seen[1][i].position, seen[0][i].position);
            QCOMPARE(seen[1][i].text, seen[0][i].text);
            QCOMPARE(seen[1][i].selStart, seen[0][i].selStart);
            QCOMPARE(seen[1][i].selEnd, seen[0][i].selEnd);
        }
        // Listening, it hears of the removal of the old text and the new text as a whole;
        // switched on afterwards, only of the caret's move: the rest happened unheard.
        const std::vector<TSeenEvent> inserted = SeenOf(QAccessible::TextInserted);
        // g_seen still holds the events of run 1, so the checks from here on are about the load
        // inside the update.
        QCOMPARE(inserted.size(), std::size_t(listening ? 1 : 0));
        if (listening)
            QCOMPARE(inserted.front().text, texts[1]);
        QCOMPARE(SeenOf(QAccessible::TextRemoved).size(), std::size_t(listening ? 1 : 0));
        QVERIFY(!SeenOf(QAccessible::TextCaretMoved).empty());
    }

    // All these changes fall between two turns of the event loop and are merged into their net
    // effect. "new" came and went in that time, so no event mentions it: listeners hear that "old"
    // left and that "newer" came.
    void reloadRemovesThenInserts()
    {
        SkipWithoutEvents();
        Load({QStringLiteral("old")});
        Settle();
        Edit().Clear();
        Edit().Lines().Add(QStringLiteral("new"));
        Edit().Clear();  // a second clear removes only what was never announced
        Edit().Lines().Add(QStringLiteral("newer"));
        Edit().SetSelStart(0);
        QTRY_VERIFY(!SeenOf(QAccessible::TextCaretMoved).empty());
        const std::vector<TSeenEvent> removed = SeenOf(QAccessible::TextRemoved);
        const std::vector<TSeenEvent> inserted = SeenOf(QAccessible::TextInserted);
        QCOMPARE(removed.size(), std::size_t(1));
        QCOMPARE(removed.front().text, QStringLiteral("old\r\n"));
        QCOMPARE(inserted.size(), std::size_t(1));
        QCOMPARE(inserted.front().position, 0);
        QCOMPARE(inserted.front().text, QStringLiteral("newer\r\n"));
        QCOMPARE(SeenOf(QAccessible::TextCaretMoved).back().position, 0);
        // The order a text widget's own changes come in: removal, insertion, caret.
        QCOMPARE(g_seen.front().type, QAccessible::TextRemoved);
        QCOMPARE(g_seen.back().type, QAccessible::TextCaretMoved);
    }

    void largeChangesCarryALimitedText()
    {
        SkipWithoutEvents();
        // Just over the limit, so that a cut must happen. Insertion and removal are both expected
        // to carry exactly the first kEventTextLimit characters.
        const int size = int(TRichEditNotifier::kEventTextLimit) + 100;
        Edit().Lines().Add(QString(size, u'x'));
        QTRY_COMPARE(SeenOf(QAccessible::TextInserted).size(), std::size_t(1));
        QCOMPARE(SeenOf(QAccessible::TextInserted).front().text.size(), TRichEditNotifier::kEventTextLimit);
        g_seen.clear();
        Edit().Clear();
        QTRY_COMPARE(SeenOf(QAccessible::TextRemoved).size(), std::size_t(1));
        QCOMPARE(SeenOf(QAccessible::TextRemoved).front().text,
                 QString(int(TRichEditNotifier::kEventTextLimit), u'x'));
    }

    void caretAndSelectionEvents()
    {
        SkipWithoutEvents();
        Load({QStringLiteral("e|--3--|"), QStringLiteral("B|-1---|")});
        Settle();
        Edit().SetSelStart(3);
        QTRY_COMPARE(SeenOf(QAccessible::TextCaretMoved).size(), std::size_t(1));
        QCOMPARE(SeenOf(QAccessible::TextCaretMoved).front().position, 3);
        QVERIFY(SeenOf(QAccessible::TextSelectionChanged).empty());
        Settle();
        Edit().SetSelLength(4);
        QTRY_COMPARE(SeenOf(QAccessible::TextSelectionChanged).size(), std::size_t(1));
        const TSeenEvent selected = SeenOf(QAccessible::TextSelectionChanged).front();
        QCOMPARE(selected.selStart, 3);
        QCOMPARE(selected.selEnd, 7);
        QCOMPARE(selected.position, 7);
        Settle();
        // A restyle selects all and collapses again in one go: nothing to tell.
        Edit().SetSelLength(0);
        Edit().SelectAll();
        Edit().SelAttributes().SetColor(kRed);
        // 7 is where the caret stood when it was last announced. Ending anywhere else would make a
        // caret event due and break the last check.
        Edit().SetSelStart(7);
        Edit().SetSelLength(0);
        QTRY_COMPARE(SeenOf(QAccessible::TextAttributeChanged).size(), std::size_t(1));
        QCOMPARE(SeenOf(QAccessible::TextSelectionChanged).size(), std::size_t(1));  // the old one went
        // The selection from 3 to 7 had been announced, so its end has to be told, once; the
        // SelectAll in between leaves no trace.
        QCOMPARE(SeenOf(QAccessible::TextSelectionChanged).front().selStart, -1);
        QVERIFY(SeenOf(QAccessible::TextCaretMoved).empty());  // it is where it was
    }

    void keysMoveTheCaretButTypingChangesNothing()
    {
        SkipWithoutEvents();
        Load({QStringLiteral("e|--3--|")});
        Edit().SetSelStart(0);
        Edit().activateWindow();
        Edit().setFocus();
        QTRY_VERIFY(Edit().hasFocus());
        Settle();
        QTest::keyClick(&Edit(), Qt::Key_Right);
        QTest::keyClicks(&Edit(), QStringLiteral("abc"));
        QTest::keyClick(&Edit(), Qt::Key_Delete);
        // Exactly one move, from 0 to 1 by the Right key: neither the letters nor Delete may move
        // the caret.
        QTRY_COMPARE(SeenOf(QAccessible::TextCaretMoved).size(), std::size_t(1));
        QCOMPARE(SeenOf(QAccessible::TextCaretMoved).front().position, 1);
        // Removals and insertions are sent ahead of the caret's move, as reloadRemovesThenInserts
        // checks, so once that move has arrived their absence is final.
        QVERIFY(SeenOf(QAccessible::TextInserted).empty());
        QVERIFY(SeenOf(QAccessible::TextRemoved).empty());
        QCOMPARE(Text()->text(0, -1), QStringLiteral("e|--3--|\r\n"));
    }
};

// Supplies main with an application object, which the widgets need. The include after it brings in
// the moc code for the class, which has to be compiled here because the class is declared in this
// source file and not in a header.
QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
