// Accessibility of the text view: Qt's text interface over the view's public side.
#include "text_view/rich_edit_accessible.h"

#include "platform/application.h"
#include "controls/colour_map.h"
#include "text_view/rich_edit_attribute_text.h"
#include "text_view/rich_edit_boundaries.h"
#include "text_view/rich_edit_words.h"

#include <QFocusFrame>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

namespace {

// An attribute run is reported within the character's line and this far on either side.
constexpr TCharPos kRunWindow = 4096;

// Qt's accessibility offsets are int while a TCharPos can reach past 2^31, so a position too large
// is pinned rather than wrapped to a negative number: 3,000,000,000 becomes 2,147,483,647. A
// negative position becomes -1, which callers here use for "no such place".
int ToOffset(TCharPos pos)
{
    return int(std::clamp<TCharPos>(pos, -1, INT_MAX));
}

// Qt's accessibility bridge asks its questions outside any handler, where nothing may throw
// into Qt: one that runs out of memory (the whole text of a large file, say) is answered as
// one about nothing.
template <typename Query>
auto AnswerOr(decltype(std::declval<Query&>()()) nothing, Query&& query) -> decltype(query())
{
    // Only a shortage of memory is turned into the empty answer; any other exception passes
    // through. The fallback is built by the caller before the query runs, so returning it needs no
    // work that could run short again.
    try {
        return query();
    } catch (const std::bad_alloc&) {
        return nothing;
    }
}

// The same, for an answer that also names the offsets [*startOffset, *endOffset) it covers.
template <typename Query>
QString SpanOr(int* startOffset, int* endOffset, Query&& query)
{
    // The query may already have written both offsets when memory runs out, since ItemText and
    // AttributesAt set them before they build their string. They are put back to -1 so that an
    // empty answer never claims to cover a range.
    try {
        return query();
    } catch (const std::bad_alloc&) {
        *startOffset = *endOffset = -1;
        return QString();
    }
}

// A negative endOffset reaches to the end of the text. The start is clamped first and then serves
// as the lower bound of the end, so a reversed range gives an empty string: in a text of 10
// characters, (4, -1) yields the last 6 and (8, 3) yields nothing.
QString TextBetween(const TRichEditModel& view, int startOffset, int endOffset)
{
    const TCharPos length = view.Document().Length();
    const TCharPos start = std::clamp<TCharPos>(startOffset, 0, length);
    const TCharPos end = endOffset < 0 ? length : std::clamp<TCharPos>(endOffset, start, length);
    return view.TextOf(start, end - start);
}

QAccessibleInterface* RichEditFactory(const QString&, QObject* object)
{
    // The widget classes carry no meta-object of their own, so the class is told by its type.
    auto* widget = qobject_cast<QWidget*>(object);
    // The dynamic_cast crosses from the QObject side to the TRichEditModel side of the same
    // object. Both casts must succeed, because the interface keeps the widget and the model as two
    // pointers to one view.
    if (auto* view = dynamic_cast<TRichEditModel*>(object); widget != nullptr && view != nullptr)
        return new TRichEditAccessible(widget, view);
    // Null tells Qt that this factory does not serve the object, so it goes on to the other
    // factories; Qt asks here about objects of every kind.
    return nullptr;
}

}  // namespace

void InstallRichEditAccessibility()
{
    // The initialiser of a function-local static runs once, even with several threads calling, so
    // further calls register no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&RichEditFactory);
        return true;
    }();
    (void)installed;
}

TRichEditAccessible::TRichEditAccessible(QWidget* widget, TRichEditModel* view)
    : QAccessibleWidget(widget, QAccessible::EditableText), m_view(view)
{}

void* TRichEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Qt casts the returned void* straight back to QAccessibleTextInterface*. The static_cast is
    // needed to give the address of that base within the object; a plain this could point at
    // another base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TRichEditAccessible::state() const
{
    // The base class supplies the general states such as focus and visibility. The ones set here
    // correct what the EditableText role would suggest: the text can be selected and read but not
    // edited.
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
        // A name set on the widget wins; the fallback keeps a screen reader from announcing a view
        // without any name.
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? QStringLiteral("Document") : name;
    }
    if (type == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(type);
}

// The text area is left out because this interface itself speaks for the text in it. Windows,
// menus and focus frames are skipped too, as they are not parts of the view's content. childCount,
// child and indexOfChild all count in this list, which keeps their indexes in agreement as long as
// the widget's children stay the same.
QList<QWidget*> TRichEditAccessible::Children() const
{
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && child != View()->TextArea() && !child->isWindow()
            && qobject_cast<QFocusFrame*>(child) == nullptr && qobject_cast<QMenu*>(child) == nullptr)
            children.append(child);
    }
    return children;
}

int TRichEditAccessible::childCount() const
{
    return int(Children().size());
}

QAccessibleInterface* TRichEditAccessible::child(int index) const
{
    const QList<QWidget*> children = Children();
    // An index outside the list, negative ones included, gives null instead of reading beyond it.
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
}

int TRichEditAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    // An interface whose object is not a widget casts to null, which the list never holds, so the
    // result is -1 as for a stranger.
    return int(Children().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* TRichEditAccessible::childAt(int x, int y) const
{
    // The point is in screen coordinates, hence each child's rectangle is moved there before the
    // test. A point over the text itself matches no child and gives null.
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
    // With nothing selected, or an index other than 0, both offsets stay 0. Otherwise they are the
    // lower and upper ends, whichever of them the caret stands at: an anchor at 15 and a caret at
    // 10 give 10 and 15.
    if (selectionIndex != 0 || View()->Selection().Length() == 0)
        return;
    *startOffset = ToOffset(View()->Selection().Start());
    *endOffset = ToOffset(View()->Selection().Start() + View()->Selection().Length());
}

int TRichEditAccessible::selectionCount() const
{
    return View()->Selection().Length() > 0 ? 1 : 0;
}

void TRichEditAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);  // one selection only: it replaces the old one
}

void TRichEditAccessible::removeSelection(int selectionIndex)
{
    // Moving the caret without extending drops the selection, so putting it where it already
    // stands deselects and leaves it in place.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

// The selection runs from its start (the anchor) to its end, where the caret goes; the
// caret is brought into sight as when the user moves it.
void TRichEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Both ends are resolved before the handler is made, which then carries plain positions and
    // the view's pointer and does not refer to this object. As -1 means the end of the text,
    // offsets 0 and -1 select everything.
    const TCharPos anchor = Resolve(startOffset);
    const TCharPos caret = Resolve(endOffset);
    TRichEditModel* view = View();
    Fire([view, anchor, caret](QObject*) { view->Select(anchor, caret); }, widget());
}

int TRichEditAccessible::cursorPosition() const
{
    return ToOffset(View()->Selection().Caret());
}

void TRichEditAccessible::setCursorPosition(int position)
{
    const TCharPos pos = Resolve(position);
    TRichEditModel* view = View();
    Fire([view, pos](QObject*) { view->MoveCaretTo(pos); }, widget());
}

// ---- Text -----------------------------------------------------------------------------

TCharPos TRichEditAccessible::Resolve(int offset) const
{
    // Two negative offsets have a meaning in Qt's text interface: -1 is the end of the text and -2
    // the caret. Everything else is forced into the text; with 100 characters, 250 becomes 100 and
    // -7 becomes 0.
    const TCharPos length = View()->Document().Length();
    if (offset == -1)
        return length;
    if (offset == -2)
        return View()->Selection().Caret();
    return std::clamp<TCharPos>(offset, 0, length);
}

TCharPos TRichEditAccessible::QueryPos(int offset) const
{
    // Unlike Resolve, this leaves bad offsets recognisable, so that the text queries can refuse
    // them instead of answering about a different place. In a text of 100 characters 250 stays
    // 250, and -7 becomes -1; only -1 and -2 are translated.
    return offset < -2 ? -1 : offset < 0 ? Resolve(offset) : TCharPos(offset);
}

int TRichEditAccessible::characterCount() const
{
    return ToOffset(View()->Document().Length());
}

QString TRichEditAccessible::text(int startOffset, int endOffset) const
{
    return AnswerOr(QString(), [&] { return TextBetween(*View(), startOffset, endOffset); });
}

namespace {

// Finds the span of the item before, at or after pos, reports it through the two offsets and
// returns its text. The three public queries check pos against the document first and differ in
// which positions they let through.
QString ItemText(const TRichEditModel& view, TCharPos pos, QAccessible::TextBoundaryType boundaryType,
                 TWhich which, int* startOffset, int* endOffset)
{
    const TDocument& document = view.Document();
    TTextSpan span;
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
    // Lines are those of the document, so a line and a paragraph are the same item here.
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
    // The test on the start matters: TextBetween would clamp a span of (-1, -1) to the start of
    // the text and read its negative end as "to the end", returning the whole document for an item
    // that was not found.
    return span.Start < 0 ? QString() : TextBetween(view, *startOffset, *endOffset);
}

}  // namespace

QString TRichEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = View()->Document();
    const TCharPos pos = QueryPos(offset);
    // Position 0 has nothing before it and is refused, while the end of the text is accepted,
    // since its last item lies before it.
    if (document.Length() == 0 || pos <= 0 || pos > document.Length())
        return QString();
    return SpanOr(startOffset, endOffset,
                  [&] { return ItemText(*View(), pos, boundaryType, TWhich::Before, startOffset, endOffset); });
}

QString TRichEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = View()->Document();
    const TCharPos pos = QueryPos(offset);
    if (document.Length() == 0 || pos < 0 || pos > document.Length())
        return QString();
    // No character stands at the end of the text, but the caret may, so the larger items are still
    // looked up there.
    if (pos == document.Length() && boundaryType == QAccessible::CharBoundary)
        return QString();
    return SpanOr(startOffset, endOffset,
                  [&] { return ItemText(*View(), pos, boundaryType, TWhich::At, startOffset, endOffset); });
}

QString TRichEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const TDocument& document = View()->Document();
    const TCharPos pos = QueryPos(offset);
    // The end is refused as well, because nothing can follow it; an offset of -1, which resolves
    // to the end, therefore always gives an empty answer.
    if (document.Length() == 0 || pos < 0 || pos >= document.Length())
        return QString();
    return SpanOr(startOffset, endOffset,
                  [&] { return ItemText(*View(), pos, boundaryType, TWhich::After, startOffset, endOffset); });
}

// ---- Attributes -----------------------------------------------------------------------

QString TRichEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    return SpanOr(startOffset, endOffset, [&] { return AttributesAt(offset, startOffset, endOffset); });
}

QString TRichEditAccessible::AttributesAt(int offset, int* startOffset, int* endOffset) const
{
    const TRichEditModel* view = View();
    const TDocument& document = view->Document();
    const TCharPos length = document.Length();
    TCharPos pos = offset == -2 ? view->Selection().Caret() : offset;
    // At the end (where the caret may stand) the last character's attributes apply.
    if (pos == -1 || pos == length)
        pos = length - 1;
    // This also catches the empty document, where the step back from the end has made pos -1.
    if (pos < 0 || pos >= length)
        return QString();
    const TTextAttributes& attributes = document.AttributesAt(pos);
    const TLineNo line = document.LineOf(pos);
    // The window bounds the backward walk, which goes one character at a time, so a huge line in
    // one style stays cheap to ask about. For pos 10,000 in a line starting at 2,000 the walk
    // stops at 5,904 at the latest, and the reported start may then lie inside a longer run.
    const TCharPos lineStart = std::max(document.LineStart(line), pos - kRunWindow);
    const TCharPos lineEnd = line + 1 < document.LineCount() ? document.LineStart(line + 1) : length;
    TCharPos start = pos;
    while (start > lineStart && document.AttributesAt(start - 1) == attributes)
        --start;
    *startOffset = ToOffset(start);
    *endOffset = ToOffset(document.RunEnd(pos, std::min(lineEnd, pos + kRunWindow)));
    const QPalette palette = view->TextArea()->palette();
    // Attributes without a font name are reported with the family the view really draws them in,
    // not with an empty name.
    const QString family = attributes.Name.isEmpty() ? view->FontFor(attributes).family() : attributes.Name;
    return FormatAttributes(attributes, ColorToQColor(attributes.Color, palette),
                            ColorToQColor(view->Color(), palette), family);
}

// ---- Geometry -------------------------------------------------------------------------

QRect TRichEditAccessible::characterRect(int offset) const
{
    return AnswerOr(QRect(), [&] { return CharacterRect(offset); });
}

QRect TRichEditAccessible::CharacterRect(int offset) const
{
    const TRichEditModel* view = View();
    const TDocument& document = view->Document();
    // The end of the text is a valid offset here, as the caret can stand there and a magnifier may
    // ask where it is.
    if (offset < 0 || offset > document.Length())
        return QRect();
    const TLineNo line = document.LineOf(offset);
    const QPoint left = view->PositionToPoint(offset);
    int width = int(std::ceil(view->CharWidth()));  // a break or the end: one cell
    // The width is the distance between the caret places on both sides of the character. The right
    // one is held at the line's end so that it is never measured on the next line, where x starts
    // anew, and a character without width still gets 1 pixel to be seen.
    if (offset < document.LineEnd(line)) {
        const QPoint right = view->PositionToPoint(std::min(NextCharPos(document, offset), document.LineEnd(line)));
        width = std::max(1, right.x() - left.x());
    }
    const QPoint topLeft = view->TextArea()->mapToGlobal(left);
    return QRect(topLeft, QSize(width, view->LineHeight()));
}

int TRichEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return AnswerOr(-1, [&] { return OffsetAtPoint(point); });
}

int TRichEditAccessible::OffsetAtPoint(const QPoint& point) const
{
    const TRichEditModel* view = View();
    const QPoint local = view->TextArea()->mapFromGlobal(point);
    if (!view->TextArea()->rect().contains(local))
        return -1;
    const TDocument& document = view->Document();
    if (view->FirstVisibleLine() + local.y() / view->LineHeight() >= document.LineCount())
        return -1;
    // The caret position nearest the point, moved back to the character whose cell holds it.
    TCharPos pos = view->PointToPosition(local);
    // The start of the line limits the step back, which would otherwise land on the break of the
    // line above. With cells 8 pixels wide, x = 6 is nearest the caret place at 8, which lies
    // right of the point, so the answer is the character before it.
    const TCharPos lineStart = document.LineStart(document.LineOf(pos));
    if (pos > lineStart && view->PositionToPoint(pos).x() > local.x())
        pos = PrevCharPos(document, pos);
    return ToOffset(pos);
}

void TRichEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    const TCharPos start = Resolve(startIndex);
    // A reversed range shrinks to its start: (50, 20) brings only position 50 into sight. An
    // endIndex of -1 reaches to the end of the text.
    const TCharPos end = std::max(start, Resolve(endIndex));
    TRichEditModel* view = View();
    // The end first, then the start: a range taller or wider than the view shows its start.
    Fire(
        [view, start, end](QObject*) {
            view->ScrollToPosition(end);
            view->ScrollToPosition(start);
        },
        widget());
}
