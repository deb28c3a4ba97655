// Accessibility of the text view: text, boundaries, caret, selection, attributes, geometry.
#include "rich_edit_accessible.h"

#include "application.h"
#include "colour_map.h"
#include "rich_edit.h"
#include "rich_edit_words.h"

#include <QFocusFrame>
#include <QMenu>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Words, sentences and characters are found in a window of this many characters on either
// side of the offset, widened fourfold while the item found reaches a cut edge of it, up to
// kMaxWindow (past which a run of one item is reported in parts).
constexpr TCharPos kWindow = 1024;
// The search radius grows 1024, 4096, 16384, 65536, 262144, 1048576; the sixth step equals this
// limit exactly, so the window text never exceeds twice this length.
constexpr TCharPos kMaxWindow = TCharPos(std::int64_t(1) << 20);
// An attribute run is reported within the character's line and this far on either side.
constexpr TCharPos kRunWindow = 4096;

// Before and After are relative to the item that holds the offset, not to the offset itself: for
// words in "foo bar" at offset 5, At is "bar", and Before is the space at 3..4, not the "b".
enum class TWhich : std::uint8_t { Before, At, After };

// A range of the text; Start -1 when there is none.
struct TSpan {
    // The range is half-open, so End is the first position past it. Start equal to End is a valid
    // empty range, which At yields at the very end of the text.
    TCharPos Start = -1;
    TCharPos End = -1;
};

// Narrows a document position to the int that Qt's interface uses. -1 passes through as "none",
// and positions above INT_MAX are capped instead of wrapping to negative offsets.
int ToOffset(TCharPos pos) { return int(std::clamp<TCharPos>(pos, -1, INT_MAX)); }

// Both edges count, so the gap between two words is an item of its own: in "foo bar" the end at 3
// and the start at 4 enclose the space. With starts alone, "foo " would be one item.
constexpr QTextBoundaryFinder::BoundaryReasons kItemEdge =
    QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;

// The rules of Qt's own text interface, run over one window (positions relative to it).
TSpan FindInWindow(const QString& window, qsizetype at, QTextBoundaryFinder::BoundaryType type, TWhich which)
{
    // The finder reports position -1 once it is moved past either end of the window, which is why
    // the steps below compare positions with 0 and test for negative values.
    const qsizetype length = window.size();
    QTextBoundaryFinder finder(type, window);
    finder.setPosition(at);
    const auto onEdge = [&finder] { return (finder.boundaryReasons() & kItemEdge) != 0; };
    // Stops at once if the finder already stands on an edge, so an offset at the start of an item
    // belongs to that item and not to the one before.
    const auto back = [&] {
        while (!onEdge() && finder.position() > 0)
            finder.toPreviousBoundary();
    };
    // Unlike the backward step, this moves at least once; otherwise a finder standing on an item's
    // start would stay there and the item would come out empty.
    const auto forward = [&] {
        do
            finder.toNextBoundary();
        while (finder.position() > 0 && finder.position() < length && !onEdge());
    };
    TSpan span;
    // For "foo bar" at 5, the finder goes back to 4 and forward to 7, giving 4..7. At the window's
    // end it stays put and gives an empty range there.
    if (which == TWhich::At) {
        back();
        span.Start = std::max<qsizetype>(0, finder.position());
        if (span.Start < length)
            forward();
        span.End = finder.position() < 0 ? length : finder.position();
    } else if (which == TWhich::Before) {
        // The start of the item holding the offset is the end of the one before it, so the finder
        // goes back to that start and then one more item. At 0 there is nothing before, and the
        // empty range is rejected below.
        back();
        span.End = std::max<qsizetype>(0, finder.position());
        if (span.End > 0) {
            do
                finder.toPreviousBoundary();
            while (finder.position() > 0 && !onEdge());
        }
        span.Start = std::max<qsizetype>(0, finder.position());
    } else {
        // The first step reaches the end of the current item, which is where the next one starts;
        // the second finds that one's end. In "foo bar" at 1 this gives 3, then 4.
        forward();
        span.Start = finder.position();
        if (span.Start < 0 || span.Start >= length)
            return {};
        forward();
        span.End = finder.position();
    }
    // An empty range means "no such item" for Before and After, but is kept for At, where it
    // stands for the end of the text.
    if (span.End < 0 || (which != TWhich::At && span.Start >= span.End))
        return {};
    return span;
}

// The item of that kind before, at or after pos (0 <= pos <= length), in document positions.
TSpan FindItem(const TDocument& document, TCharPos pos, QTextBoundaryFinder::BoundaryType type, TWhich which)
{
    // Works on a copied slice around pos, so that a query in a long document doesn't copy all of
    // it. For pos 5000 and radius 1024 the slice starts at 3976, and an item found at 1020..1030
    // in it is 4996..5006 in the document.
    const TCharPos length = document.Length();
    Q_ASSERT(pos >= 0 && pos <= length);
    for (TCharPos radius = kWindow;; radius *= 4) {
        const TCharPos from = std::max<TCharPos>(0, pos - radius);
        const TCharPos to = std::min(length, pos + radius);
        // Document positions and QString indexes both count UTF-16 units, so adding the slice's
        // start is enough to convert between them.
        const QString window = QString::fromStdU16String(document.Text(from, to - from));
        const TSpan span = FindInWindow(window, qsizetype(pos - from), type, which);
        const TCharPos windowLength = to - from;
        // An item that touches a cut edge may go on beyond it, so its bounds can't be relied on
        // yet. An edge that is the real start or end of the document is not a cut and needs no
        // wider window.
        const bool cutBefore = from > 0 && (which != TWhich::After) && (span.Start <= 0);
        // Each side is checked just for the directions that depend on it: Before doesn't look
        // right of the offset's item, and After takes nothing from the left. At needs both sides.
        const bool cutAfter = to < length && (which != TWhich::Before)
            && (span.Start < 0 || span.End >= windowLength);
        if ((!cutBefore && !cutAfter) || radius >= kMaxWindow) {
            if (span.Start < 0)
                return {};
            return {from + span.Start, from + span.End};
        }
    }
}

// Lines (and paragraphs, which are the same here) through the line index; a line's item
// ends after its break, as Qt's own text interface has it.
TSpan FindLine(const TDocument& document, TCharPos pos, TWhich which)
{
    // Stepping the line number is enough for Before and After. On the first line Before gives -1,
    // and on the last line After gives LineCount(); both fall out of range below and mean "none".
    TLineNo line = document.LineOf(pos);
    if (which == TWhich::Before)
        --line;
    else if (which == TWhich::After)
        ++line;
    if (line < 0 || line >= document.LineCount())
        return {};
    // The next line's start is used as the end so that the break is included; the last line has no
    // next line and ends with the text. With "ab\ncd", the lines are 0..3 and 3..5.
    const TCharPos end = line + 1 < document.LineCount() ? document.LineStart(line + 1) : document.Length();
    return {document.LineStart(line), end};
}

// The alpha channel is dropped; opaque red becomes "rgb(255,0,0)".
QString Rgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A font family as IAccessible2 writes it: quoted, with its separators escaped.
QString QuotedFamily(QString family)
{
    // The backslash has to come first: later in the list it would double the backslashes added for
    // the other characters. A family A,B becomes "A\,B", quotes included.
    for (const QChar c : {u'\\', u':', u',', u'=', u';', u'"'})
        family.replace(c, QStringLiteral("\\") + c);
    return u'"' + family + u'"';
}

// Builds one string of name:value; pairs, such as "font-size:10pt;font-weight:bold;". Values go in
// unescaped except for the family, so a new value that may hold a separator needs escaping first.
QString FormatAttributes(const TTextAttributes& a, const QColor& foreground, const QColor& background,
                         const QString& family)
{
    const bool underline = a.Style.Contains(TFontStyle::fsUnderline);
    const bool strikeOut = a.Style.Contains(TFontStyle::fsStrikeOut);
    // Underline and strike-out can apply together and share one text-decoration value, "underline
    // line-through"; with neither it is "none".
    QStringList decoration;
    if (underline)
        decoration << QStringLiteral("underline");
    if (strikeOut)
        decoration << QStringLiteral("line-through");
    QString result;
    const auto add = [&result](const char* key, const QString& value) {
        result += QLatin1StringView(key) + u':' + value + u';';
    };
    if (!family.isEmpty())
        add("font-family", QuotedFamily(family));
    add("font-size", QStringLiteral("%1pt").arg(a.Size));
    add("font-weight", a.Style.Contains(TFontStyle::fsBold) ? QStringLiteral("bold") : QStringLiteral("normal"));
    add("font-style", a.Style.Contains(TFontStyle::fsItalic) ? QStringLiteral("italic") : QStringLiteral("normal"));
    add("text-decoration", decoration.isEmpty() ? QStringLiteral("none") : decoration.join(u' '));
    if (underline) {  // the names the accessibility bridges translate
        add("text-underline-style", QStringLiteral("solid"));
        add("text-underline-type", QStringLiteral("single"));
    }
    if (strikeOut)
        add("text-line-through-type", QStringLiteral("single"));
    add("color", Rgb(foreground));
    add("background-color", Rgb(background));
    return result;
}

QAccessibleInterface* RichEditFactory(const QString&, QObject* object)
{
    // The widget classes carry no meta-object of their own, so the class is told by its type.
    if (auto* edit = dynamic_cast<TRichEdit*>(object))
        return new TRichEditAccessible(edit);
    // A null result tells Qt that this factory doesn't handle the object, so other factories can
    // still supply an interface for it.
    return nullptr;
}

}  // namespace

void InstallRichEditAccessibility()
{
    // The initialiser of a local static runs once, so repeated calls don't register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&RichEditFactory);
        return true;
    }();
    (void)installed;
}

TRichEditAccessible::TRichEditAccessible(TRichEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

// The cast needs no check of the type because the constructor accepts nothing but a TRichEdit.
// Callers use the result without a null test, so the widget must still be alive when they run.
TRichEdit* TRichEditAccessible::Edit() const { return static_cast<TRichEdit*>(widget()); }

void* TRichEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast before the conversion to void* matters: with several base classes the text
    // interface has its own address within the object, and a plain this could point at the wrong
    // base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TRichEditAccessible::state() const
{
    // Starts from the widget's general state, such as focus and visibility, and overrides just the
    // flags about text. The role given in the constructor is EditableText, so readOnly is what
    // tells a client that it can't type here.
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TRichEditAccessible::text(QAccessible::Text type) const
{
    // No Value: the text is read through the text interface, never copied whole.
    if (type == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        // The fallback keeps the view from being announced without a name when no accessible name
        // was set.
        return name.isEmpty() ? QStringLiteral("Document") : name;
    }
    if (type == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(type);
}

QList<QWidget*> TRichEditAccessible::Children() const
{
    // childCount(), child() and indexOfChild() all go through this list, so their numbering
    // agrees. It is rebuilt on each call, and an index holds only until the widget's children
    // change. The viewport is left out because its text is presented by this object itself. Hidden
    // children stay in the list.
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && child != Edit()->viewport() && !child->isWindow()
            && qobject_cast<QFocusFrame*>(child) == nullptr && qobject_cast<QMenu*>(child) == nullptr)
            children.append(child);
    }
    return children;
}

int TRichEditAccessible::childCount() const { return int(Children().size()); }

QAccessibleInterface* TRichEditAccessible::child(int index) const
{
    const QList<QWidget*> children = Children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
}

int TRichEditAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    // An object that isn't a widget casts to null, and since the list holds no null entry the
    // result is -1, as for any stranger.
    return int(Children().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* TRichEditAccessible::childAt(int x, int y) const
{
    // Takes screen coordinates, hence the mapping of each child's corner. Hidden children are in
    // the list but can't be hit. A null result means that no child covers the point.
    for (QWidget* child : Children()) {
        if (child->isVisible() && QRect(child->mapToGlobal(QPoint(0, 0)), child->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(child);
    }
    return nullptr;
}

// ---- Selection and caret --------------------------------------------------------------

void TRichEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // An index other than 0, or an empty selection, reports 0..0. This matches selectionCount(),
    // which counts a selection only when its length is above zero.
    if (selectionIndex != 0 || Edit()->SelLength() == 0)
        return;
    *startOffset = ToOffset(Edit()->SelStart());
    *endOffset = ToOffset(Edit()->SelStart() + Edit()->SelLength());
}

int TRichEditAccessible::selectionCount() const { return Edit()->SelLength() > 0 ? 1 : 0; }

void TRichEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);  // one selection only: it replaces the old one
}

void TRichEditAccessible::removeSelection(int selectionIndex)
{
    // The selection is dropped by setting the caret to the position it already has, so this shares
    // the path of an ordinary caret move.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

// The selection runs from its start (the anchor) to its end, where the caret goes; the
// caret is brought into sight as when the user moves it.
void TRichEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Offsets are resolved before Fire is called and captured by value, so -1 and -2 mean the
    // text's end and the caret as they are now. The two are not put in order: 8 and 3 give an
    // anchor at 8 and a caret at 3.
    const TCharPos anchor = Resolve(startOffset);
    const TCharPos caret = Resolve(endOffset);
    TRichEdit* edit = Edit();
    Fire([edit, anchor, caret](QObject*) {
        edit->m_desiredX = -1;
        edit->PlaceSelection(anchor, caret);
        // Reads the caret after PlaceSelection, so the view follows the place where the caret
        // ended up.
        edit->ScrollToPosition(edit->m_caret);
        edit->viewport()->update();
    }, edit);
}

int TRichEditAccessible::cursorPosition() const { return ToOffset(Edit()->m_caret); }

void TRichEditAccessible::setCursorPosition(int position)
{
    const TCharPos pos = Resolve(position);
    TRichEdit* edit = Edit();
    // The lambda captures the edit and not this, so it doesn't depend on the accessibility object.
    Fire([edit, pos](QObject*) { edit->MoveCaret(pos, false); }, edit);
}

// ---- Text -----------------------------------------------------------------------------

TCharPos TRichEditAccessible::Resolve(int offset) const
{
    // Turns an offset from a client into a valid position: -1 is the end of the text, -2 the
    // caret, and the rest is clamped. With 10 characters, 25 becomes 10 and -5 becomes 0.
    const TCharPos length = Edit()->GetTextLen();
    if (offset == -1)
        return length;
    if (offset == -2)
        return Edit()->m_caret;
    return std::clamp<TCharPos>(offset, 0, length);
}

TCharPos TRichEditAccessible::QueryPos(int offset) const
{
    // Unlike Resolve(), this doesn't clamp, so that the text queries can reject a bad offset
    // instead of answering for another place. With 10 characters, -1 becomes 10, while 25 stays 25
    // and -5 becomes -1, both of which the callers refuse.
    return offset < -2 ? -1 : offset < 0 ? Resolve(offset) : TCharPos(offset);
}

QString TRichEditAccessible::Slice(TCharPos start, TCharPos end) const
{
    // TextOf takes a length, not an end, so start must not be greater than end.
    return Edit()->TextOf(start, end - start);
}

int TRichEditAccessible::characterCount() const { return ToOffset(Edit()->GetTextLen()); }

QString TRichEditAccessible::text(int startOffset, int endOffset) const
{
    const TCharPos length = Edit()->GetTextLen();
    // Here a negative start means 0 and a negative end means the end of the text; -2 doesn't stand
    // for the caret. An end before the start is raised to it and gives an empty string.
    const TCharPos start = std::clamp<TCharPos>(startOffset, 0, length);
    const TCharPos end = endOffset < 0 ? length : std::clamp<TCharPos>(endOffset, start, length);
    return Slice(start, end);
}

namespace {

QString ItemText(const TRichEditAccessible& self, const TDocument& document, TCharPos pos,
                 QAccessible::TextBoundaryType boundaryType, TWhich which, int* startOffset, int* endOffset)
{
    // Stays at -1..-1 when nothing is found, and those values go to the caller with an empty
    // string. NoBoundary treats the whole text as one item, so it has an answer for At and none
    // for Before or After.
    TSpan span;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        span = FindItem(document, pos, QTextBoundaryFinder::Grapheme, which);
        break;
    case QAccessible::WordBoundary:
        span = FindItem(document, pos, QTextBoundaryFinder::Word, which);
        break;
    case QAccessible::SentenceBoundary:
        span = FindItem(document, pos, QTextBoundaryFinder::Sentence, which);
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        span = FindLine(document, pos, which);
        break;
    case QAccessible::NoBoundary:
        if (which == TWhich::At)
            span = {0, document.Length()};
        break;
    }
    *startOffset = ToOffset(span.Start);
    *endOffset = ToOffset(span.End);
    return span.Start < 0 ? QString() : self.text(*startOffset, *endOffset);
}

}  // namespace

QString TRichEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = Edit()->Document();
    const TCharPos pos = QueryPos(offset);
    // The end of the text is a valid offset here, since the last item lies before it; offset 0 has
    // nothing before it.
    if (document.Length() == 0 || pos <= 0 || pos > document.Length())
        return QString();
    return ItemText(*this, document, pos, boundaryType, TWhich::Before, startOffset, endOffset);
}

QString TRichEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = Edit()->Document();
    const TCharPos pos = QueryPos(offset);
    if (document.Length() == 0 || pos < 0 || pos > document.Length())
        return QString();
    // No character stands at the end of the text, so the offsets stay -1. Other boundaries go on:
    // a line query there finds the last line, which is where the caret may be.
    if (pos == document.Length() && boundaryType == QAccessible::CharBoundary)
        return QString();
    return ItemText(*this, document, pos, boundaryType, TWhich::At, startOffset, endOffset);
}

QString TRichEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = Edit()->Document();
    const TCharPos pos = QueryPos(offset);
    // The end of the text is refused here, as nothing can follow it.
    if (document.Length() == 0 || pos < 0 || pos >= document.Length())
        return QString();
    return ItemText(*this, document, pos, boundaryType, TWhich::After, startOffset, endOffset);
}

// ---- Attributes -----------------------------------------------------------------------

QString TRichEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TRichEdit* edit = Edit();
    const TDocument& document = edit->Document();
    const TCharPos length = document.Length();
    // -2 is replaced by the caret here, and -1 is dealt with just below. Offsets below -2 stay
    // negative and are rejected.
    TCharPos pos = offset == -2 ? edit->m_caret : offset;
    // At the end (where the caret may stand) the last character's attributes apply.
    if (pos == -1 || pos == length)
        pos = length - 1;
    // Also catches an empty text, for which the step above yields -1.
    if (pos < 0 || pos >= length)
        return QString();
    const TTextAttributes& attributes = document.AttributesAt(pos);
    const TLineNo line = document.LineOf(pos);
    // Bounds the backward walk, which goes one character at a time: for pos 5000 in a line
    // starting at 0 it stops at 904 at the latest. The forward end is limited in the same way, to
    // 9096.
    const TCharPos lineStart = std::max(document.LineStart(line), pos - kRunWindow);
    const TCharPos lineEnd = line + 1 < document.LineCount() ? document.LineStart(line + 1) : length;
    TCharPos start = pos;
    while (start > lineStart && document.AttributesAt(start - 1) == attributes)
        --start;
    *startOffset = ToOffset(start);
    *endOffset = ToOffset(document.RunEnd(pos, std::min(lineEnd, pos + kRunWindow)));
    const QPalette palette = edit->viewport()->palette();
    // Text without a family of its own is drawn in a font chosen by the layout, so that font is
    // asked for its family and the client doesn't get a blank.
    const QString family = attributes.Name.isEmpty() ? edit->m_layout.FontFor(attributes).family() : attributes.Name;
    return FormatAttributes(attributes, ColorToQColor(attributes.Color, palette),
                            ColorToQColor(edit->Color(), palette), family);
}

// ---- Geometry -------------------------------------------------------------------------

QRect TRichEditAccessible::characterRect(int offset) const
{
    const TRichEdit* edit = Edit();
    const TDocument& document = edit->Document();
    // The end of the text is accepted so that a caret there has a rectangle. Negative offsets have
    // no special meaning in this method.
    if (offset < 0 || offset > document.Length())
        return QRect();
    const TLineNo line = document.LineOf(offset);
    const QPoint left = edit->PositionToPoint(offset);
    int width = int(std::ceil(edit->m_layout.CharWidth()));  // a break or the end: one cell
    if (offset < document.LineEnd(line)) {
        // The next position is held to the line's end, so both points lie on the same line and
        // their difference is a width. With x at 40 and 48 the width is 8; the minimum of 1 keeps
        // a character without width from giving an empty rectangle.
        const QPoint right = edit->PositionToPoint(std::min(NextCharPos(document, offset), document.LineEnd(line)));
        width = std::max(1, right.x() - left.x());
    }
    const QPoint topLeft = edit->viewport()->mapToGlobal(left);
    return QRect(topLeft, QSize(width, edit->LineHeight()));
}

int TRichEditAccessible::offsetAtPoint(const QPoint& point) const
{
    const TRichEdit* edit = Edit();
    const QPoint local = edit->viewport()->mapFromGlobal(point);
    // This test must precede the line calculation: a point above the view has a negative y, which
    // integer division could round to 0 and so place on the first visible line.
    if (!edit->viewport()->rect().contains(local))
        return -1;
    const TDocument& document = edit->Document();
    if (edit->FirstVisibleLine() + local.y() / edit->LineHeight() >= document.LineCount())
        return -1;
    // The caret position nearest the point, moved back to the character whose cell holds it.
    TCharPos pos = edit->PointToPosition(local);
    // With cells 8 wide from x 0, a point at 13 is nearest to caret position 2 at x 16, so it
    // steps back to character 1, whose cell is 8..16. A point at 10 gives position 1 directly. The
    // line start check keeps the step from landing on the previous line.
    const TCharPos lineStart = document.LineStart(document.LineOf(pos));
    if (pos > lineStart && edit->PositionToPoint(pos).x() > local.x())
        pos = PrevCharPos(document, pos);
    return ToOffset(pos);
}

void TRichEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    const TCharPos start = Resolve(startIndex);
    // A reversed range shrinks to its start: 8 and 3 scroll to 8 alone.
    const TCharPos end = std::max(start, Resolve(endIndex));
    TRichEdit* edit = Edit();
    // The end first, then the start: a range taller or wider than the view shows its start.
    Fire([edit, start, end](QObject*) {
        edit->ScrollToPosition(end);
        edit->ScrollToPosition(start);
    }, edit);
}
