// The program's text view: text, selection, attributes, scrolling, painting, keys and mouse.
#include "rich_edit.h"

#include "application.h"
#include "colour_map.h"
#include "decoding.h"
#include "huge_pages.h"
#include "rich_edit_accessible.h"
#include "rich_edit_words.h"
#include "utf16.h"
#include "window_system.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kMargin = 1;          // the text's inset from the viewport's left edge
constexpr int kDragInterval = 50;   // milliseconds between autoscroll steps
// Scroll bars count in int, so the horizontal range is kept to about this many steps;
// UpdateScrollBars makes a step several pixels wide when the text needs more.
constexpr qreal kMaxScroll = 1 << 30;

// Judges one UTF-16 unit: half of a surrogate pair is no letter, so a letter outside the basic
// plane does not count as part of a word.
bool IsWordChar(char16_t c) { return c == u'_' || QChar(c).isLetterOrNumber(); }

// Folding is one unit to one unit, so a sharp s does not match "ss". The plain comparison comes
// first because it settles equal units without a table lookup.
bool FoldedEqual(char16_t a, char16_t b) { return a == b || QChar(a).toCaseFolded() == QChar(b).toCaseFolded(); }

bool IsCopyKey(const QKeyEvent& key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    // Other modifiers held along with Ctrl do not matter: Ctrl+Shift+C copies too.
    return key.matches(QKeySequence::Copy) || (ctrl && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert));
}

bool IsSelectAllKey(const QKeyEvent& key)
{
    return key.matches(QKeySequence::SelectAll) || ((key.modifiers() & Qt::ControlModifier) && key.key() == Qt::Key_A);
}

}  // namespace

// ---- TRichEdit: text, selection and attributes ------------------------------------------

TRichEdit::TRichEdit(QWidget* parent)
    : QAbstractScrollArea(parent), m_layout(m_document), m_lines(*this),
      m_selAttributes(*this, TRichEditAttributes::TKind::Selection),
      m_defAttributes(*this, TRichEditAttributes::TKind::Default)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    // The defaults come first: the insertion attributes and the layout's fonts below are both set
    // from them.
    m_default = m_font.Attributes();
    m_insertion = m_default;
    SetColor(clBlack);
    UpdateLayoutSettings();
    m_layout.ResetFonts(m_default);
    InstallRichEditAccessibility();
}

TRichEdit::~TRichEdit()
{
    m_offers.SourceChanging();  // a copy outlives the view
}

void TRichEdit::Clear()
{
    // Both calls need the old text still in place: an offered copy is a range of positions, and
    // its text is read from the document when the offer is frozen.
    m_notifier.Clearing();  // accessibility: the text about to go
    m_offers.SourceChanging();
    m_document.Clear();
    m_anchor = m_caret = 0;
    m_insertion = m_default;
    m_layout.ResetFonts(m_default);
    // A scroll still waiting would aim at a position in the text that has gone.
    m_scrollPending = false;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    TextChanged();
}

QString TRichEdit::Text() const { return TextOf(0, m_document.Length()); }

QString TRichEdit::SelText() const { return TextOf(SelStart(), SelLength()); }

QString TRichEdit::ClipboardText(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, m_document.Length());
    // Clamping the length against what is left after start keeps end from falling before start; a
    // negative length gives an empty text.
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, m_document.Length() - start);
    // Sized for the range as it is stored. Line breaks only shrink on the way out, so this is the
    // most that can be written, and the end is cut off afterwards.
    QString out(qsizetype(end - start), Qt::Uninitialized);
    AdviseHugePages(out.data(), std::size_t(end - start) * sizeof(char16_t));
    char16_t* const first = WritableUtf16(out);
    char16_t* write = first;
    // ASCII is its own stored byte wherever it lies: a stretch of ASCII is widened from the
    // bytes, any other is decoded by the document, as the view shows it.
    const std::string_view stored = m_document.Bytes(start, end - start);
    // Appends the positions from..to at the write pointer and moves it on. The stored bytes are
    // indexed by position relative to start, so from and to must lie within the range asked for.
    const auto copy = [&](TCharPos from, TCharPos to) {
        const std::string_view bytes = stored.substr(std::size_t(from - start), std::size_t(std::max<TCharPos>(0, to - from)));
        if (IsAscii(bytes)) {
            const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
            for (std::size_t i = 0; i < bytes.size(); ++i)
                write[i] = char16_t(source[i]);
            write += bytes.size();
        } else {
            const std::u16string text = m_document.Text(from, to - from);
            write = std::copy(text.begin(), text.end(), write);
        }
    };
    // Line by line through the index: the text before each break is copied whole, and a
    // break that lies in the range as a whole becomes one LF. A break cut by the range's
    // edge keeps the part that lies inside.
    const TLineNo lines = m_document.LineCount();
    for (TLineNo line = m_document.LineOf(start); line < lines; ++line) {
        const TCharPos lineStart = m_document.LineStart(line);
        const TCharPos from = std::max(start, lineStart);
        // The line begins at or past the end of the range; an empty range leaves here on the first
        // pass.
        if (from >= end)
            break;
        // The last line has no break: breakStart then stays equal to next, and neither branch for
        // a break is taken below.
        const TCharPos next = line + 1 < lines ? m_document.LineStart(line + 1) : m_document.Length();
        TCharPos breakStart = next;
        if (line + 1 < lines) {
            breakStart = next - 1;  // the LF, and the CR before it
            // A lone LF is a break of one character. The comparison with lineStart keeps the look
            // back for a CR inside this line.
            if (breakStart > lineStart && m_document.Bytes(breakStart - 1, 1) == "\r")
                --breakStart;
        }
        const TCharPos breakFrom = std::max(from, breakStart);
        const TCharPos breakTo = std::min(end, next);
        copy(from, std::min(end, breakFrom));
        // For "ab", CR, LF, "cd" and the range 0 to 6, the first line has breakStart 2 and next 4:
        // "ab" is copied, one LF is written, and "cd" follows, 5 characters in all. With the range
        // 0 to 3 the break is cut, and the CR alone is copied.
        if (breakFrom == breakStart && breakTo == next && breakStart < next)
            *write++ = u'\n';
        else if (breakFrom < breakTo)
            copy(breakFrom, breakTo);
    }
    out.truncate(qsizetype(write - first));
    return out;
}

QString TRichEdit::TextOf(TCharPos start, TCharPos length) const
{
    return QString::fromStdU16String(m_document.Text(start, length));
}

void TRichEdit::AddLine(std::u16string_view line) { AddText(line, nullptr); }

void TRichEdit::AddBytesLine(std::string_view line, const TLineFacts* facts) { AddText(line, facts); }

// The view takes a line only up to a NUL, and then no break; and no more than fits. Each
// step leaves the view consistent, should memory run out at the next one.
template <typename Char>
void TRichEdit::AddText(std::basic_string_view<Char> line, const TLineFacts* facts)
{
    // Lines go in at the end wherever the selection stood. When the caret is already there,
    // PlaceSelection leaves the insertion attributes alone, so those set through the selection
    // attributes just before apply to this line.
    const TCharPos pos = m_document.Length();
    PlaceSelection(pos, pos);
    // What the facts say a line does not hold holds for every part of it too.
    const std::size_t nul = facts != nullptr && !facts->Nul ? line.size() : std::min(line.find(Char(0)), line.size());
    const bool mayHoldLf = facts == nullptr || facts->Lf;
    const bool whole = nul == line.size();
    std::basic_string_view<Char> text = line.substr(0, nul);
    bool lineBreak = whole;
    const TCharPos room = std::max<TCharPos>(0, Capacity() - pos);
    // The break counts as two characters. With room for 10, a text of 9 keeps all its characters
    // but loses the break, and a text of 12 is cut to 10.
    if (TCharPos(text.size()) + (lineBreak ? 2 : 0) > room) {
        if (TCharPos(text.size()) >= room)
            text = text.substr(0, std::size_t(room));
        lineBreak = false;  // a CR without its LF would be no break at all
    }
    // Done before the document changes, so an exception here leaves the text as it was.
    m_layout.AddFont(m_insertion);
    try {
        if constexpr (std::is_same_v<Char, char>) {
            if (lineBreak)
                m_document.AppendBytesLine(text, m_insertion, mayHoldLf);
            else
                m_document.AppendBytes(text, m_insertion, mayHoldLf);
        } else {
            if (lineBreak)
                m_document.AppendLine(text, m_insertion);
            else
                m_document.Append(text, m_insertion);
        }
    } catch (...) {
        m_document.ShrinkToFit();  // nothing of a failed load beyond the text stays
        throw;
    }
    // Only byte lines come with facts. mayHoldLf is false only when there are facts, so the null
    // pointer of a plain line is not read here.
    if constexpr (std::is_same_v<Char, char>)
        m_layout.NoteAppended(text, lineBreak, !mayHoldLf && !facts->Tab);
    else
        m_layout.NoteAppended(text, lineBreak);
    // The insertion attributes are left as they are, so the next line added carries on with the
    // same ones.
    m_anchor = m_caret = m_document.Length();
    TextChanged();
    m_notifier.TextAppended();  // accessibility
    // A line taken whole ends at its start plus its length plus 2: 5 characters added at 100 end
    // at 107. A NUL or a lack of room leaves it short, and the caller gets the exception although
    // the part that fitted is already in the view.
    if (m_caret != pos + TCharPos(line.size()) + 2) {
        m_document.ShrinkToFit();
        throw EOutOfResources("RichEdit line insertion error");
    }
}

void TRichEdit::TextChanged()
{
    RequestRepaint();
}

// A handler that changes thousands of single characters (Find Notes) would ask Qt for the
// same repaint of the whole viewport each time, at a cost far above the change itself. A
// request stands until the viewport is painted or control returns to the event loop.
void TRichEdit::RequestRepaint()
{
    // Comes before the early return because Settle also clears the request: a hidden view is not
    // painted, and its flag would otherwise stay set.
    ScheduleSettle();
    if (m_repaintRequested)
        return;
    m_repaintRequested = true;
    viewport()->update();
}

const TTextAttributes& TRichEdit::AttributesBefore(TCharPos pos) const
{
    return pos > 0 ? m_document.AttributesAt(pos - 1) : m_default;
}

void TRichEdit::PlaceSelection(TCharPos anchor, TCharPos caret)
{
    anchor = std::clamp<TCharPos>(anchor, 0, m_document.Length());
    caret = std::clamp<TCharPos>(caret, 0, m_document.Length());
    // Placing a bare caret where it already stands keeps the insertion attributes, which may have
    // been changed since. A caret that really moves takes those of the character before it, and
    // selecting a range leaves them untouched.
    const bool sameCaret = anchor == caret && m_anchor == m_caret && m_caret == caret;
    m_anchor = anchor;
    m_caret = caret;
    if (anchor == caret && !sameCaret)
        m_insertion = AttributesBefore(caret);
    // Find Notes places the selection millions of times: QApplication::focusWidget is a
    // plain read where hasFocus walks up to the window first.
    if (QApplication::focusWidget() == this)
        RequestRepaint();
    m_notifier.SelectionChanged();  // accessibility
}

// Collapses the selection to a caret, so the start has to be set before the length. It does not
// scroll; SetSelLength does.
void TRichEdit::SetSelStart(TCharPos pos) { PlaceSelection(pos, pos); }

void TRichEdit::SetSelLength(TCharPos length)
{
    const TCharPos start = SelStart();
    length = std::clamp<TCharPos>(length, 0, m_document.Length() - start);
    PlaceSelection(start, start + length);
    // The scroll aims at the end of the selection and is left to Settle. In a run of selections
    // each overwrites the target of the one before, so only the last is scrolled to.
    m_scrollTarget = start + length;
    m_scrollPending = true;
    ScheduleSettle();
}

void TRichEdit::SelectAll() { PlaceSelection(0, m_document.Length()); }

const TTextAttributes& TRichEdit::ReadAttributes(TRichEditAttributes::TKind kind) const
{
    if (kind == TRichEditAttributes::TKind::Default)
        return m_default;
    // A selection of mixed attributes answers with those of its first character; without a
    // selection the answer is what the next added text will get.
    return SelLength() > 0 ? m_document.AttributesAt(SelStart()) : m_insertion;
}

void TRichEdit::ChangeAttributes(TRichEditAttributes::TKind kind, const TAttributeChange& change)
{
    // New defaults do not touch text already in the view. Only in an empty view do they pass to
    // the insertion attributes and the layout's fonts as well.
    if (kind == TRichEditAttributes::TKind::Default) {
        change.ApplyTo(m_default);
        if (m_document.Length() == 0) {
            change.ApplyTo(m_insertion);
            m_layout.ResetFonts(m_default);
            TextChanged();
        }
    } else if (SelLength() == 0) {
        change.ApplyTo(m_insertion);
    } else {
        ChangeSelection(change);
    }
}

void TRichEdit::ChangeSelection(const TAttributeChange& change)
{
    const TCharPos start = SelStart();
    const TCharPos length = SelLength();
    m_document.Change(start, length, change);
    // A change of colour alone leaves the measured widths valid, so the layout hears only of font
    // changes, and whether one covers the whole text.
    if (change.TouchesFont())
        m_layout.ChangeFonts(change, start == 0 && length == m_document.Length());
    TextChanged();
    m_notifier.AttributesChanged();  // accessibility
}

TCharPos TRichEdit::RecolourOccurrences(const QString& text, TColor from, TColor to)
{
    // The revision shows whether anything was recoloured; a call that changed nothing costs no
    // repaint and no notice to accessibility.
    const std::uint64_t revision = m_document.Revision();
    const TCharPos last = m_document.RecolourOccurrences(ToView(text), from, to);
    if (m_document.Revision() != revision) {
        TextChanged();
        m_notifier.AttributesChanged();  // accessibility
    }
    return last;
}

TCharPos TRichEdit::FindText(const QString& text, TCharPos start, TCharPos length, TSearchTypes options) const
{
    const TCharPos textLength = m_document.Length();
    start = std::clamp<TCharPos>(start, 0, textLength);
    // A negative length searches to the end of the text. A match has to lie wholly before end.
    const TCharPos end = length < 0 ? textLength : std::min(textLength, start + length);
    const std::u16string_view needle = ToView(text);
    const bool matchCase = options.Contains(TSearchType::stMatchCase);
    const bool wholeWord = options.Contains(TSearchType::stWholeWord);
    if (needle.empty())
        return -1;
    // Each pass takes the next match and tests its edges. Looking for the whole word "note" in
    // "notes note", the match at 0 is refused for the s after it, the search goes on from 1, and
    // the match at 6 is taken because the text ends there.
    for (TCharPos from = start; from + TCharPos(needle.size()) <= end; ++from) {
        TCharPos found = -1;
        if (matchCase) {
            found = m_document.Find(needle, from, end - from);
        } else {
            for (TCharPos pos = from; found < 0 && pos + TCharPos(needle.size()) <= end; ++pos) {
                std::size_t i = 0;
                while (i < needle.size() && FoldedEqual(m_document.CharAt(pos + TCharPos(i)), needle[i]))
                    ++i;
                if (i == needle.size())
                    found = pos;
            }
        }
        if (found < 0)
            return -1;
        if (!wholeWord)
            return found;
        // The neighbours are looked up in the whole text, not just in the range searched, so a
        // range that begins inside a word does not make a word start there.
        const TCharPos after = found + TCharPos(needle.size());
        if ((found == 0 || !IsWordChar(m_document.CharAt(found - 1)))
            && (after >= textLength || !IsWordChar(m_document.CharAt(after))))
            return found;
        // The loop's own step then starts one character past the refused match, so an overlapping
        // match is still found.
        from = found;
    }
    return -1;
}

// The window system hands the activation over when events are next processed; until then
// a request made stands, and asking again for every match of a search costs a round trip
// to the window system each time.
void TRichEdit::SetFocus()
{
    QWidget* top = window();
    // Compares with the window's own focus widget, which is remembered while the window is
    // inactive; hasFocus would be false then and the focus would be asked for again.
    if (top->focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    // Qt's active window follows the window system's only as its events arrive: a click in
    // another of our windows may already have made that one active. So the window system is
    // asked itself, once until control returns to the event loop (a run of Find Notes calls
    // this for every note it marks).
    if (!m_activationRequested) {
        m_activationRequested = true;
        ScheduleSettle();
        if (!IsActiveInWindowSystem(top))
            top->activateWindow();
    }
}

void TRichEdit::SetFont(const TFont& font)
{
    m_font = font;
    m_default = font.Attributes();
    // Text already in the view keeps its font, and so does the insertion point; an empty view
    // takes the new defaults at once.
    if (m_document.Length() == 0) {
        m_insertion = m_default;
        m_layout.ResetFonts(m_default);
    }
    TextChanged();
}

void TRichEdit::SetColor(TColor background)
{
    m_color = background;
    QPalette palette = viewport()->palette();
    // Resolved against the palette in use, before its roles are replaced. Both roles are set so
    // that the viewport's fill and anything drawn with Base agree.
    const QColor colour = ColorToQColor(background, palette);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    viewport()->setPalette(palette);
    m_layout.SetPalette(palette);
    viewport()->update();
}

void TRichEdit::UpdateLayoutSettings()
{
    // A hard tab stops every 48 pixels at 96 dots per inch.
    m_layout.SetTabStopDistance(48.0 * logicalDpiX() / 96.0);
    m_layout.SetPalette(viewport()->palette());
}

// ---- Scrolling ------------------------------------------------------------------------

TLineNo TRichEdit::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// Counts whole lines only: a height of 100 with lines of 16 gives 6. At least 1, so paging still
// moves in a very low view.
int TRichEdit::VisibleLineCount() const { return std::max(1, viewport()->height() / LineHeight()); }

qreal TRichEdit::ScrollX() const { return qreal(horizontalScrollBar()->value()) * m_xScale; }

void TRichEdit::SetScrollX(qreal x)
{
    // Clamped before the conversion, since a value outside int has no defined result. ScrollX
    // multiplies by the same scale, so the position is exact to one step.
    horizontalScrollBar()->setValue(int(std::clamp<qreal>(x / m_xScale, 0, INT_MAX)));
}

QPoint TRichEdit::PositionToPoint(TCharPos pos) const
{
    pos = std::clamp<TCharPos>(pos, 0, m_document.Length());
    const TLineNo line = m_document.LineOf(pos);
    const qreal x = m_layout.XOf(line, pos) - ScrollX() + kMargin;
    // The top left corner of the position. It may lie outside the viewport, with negative
    // coordinates above or to the left of it.
    return QPoint(int(std::floor(x)), int(line - FirstVisibleLine()) * LineHeight());
}

TCharPos TRichEdit::PointToPosition(QPoint point) const
{
    const int lineHeight = LineHeight();
    // Rounds down above the viewport too: with lines of 16, y from -1 to -16 is row -1, and -17 is
    // row -2. Plain division would make -1 row 0, and dragging just above the top would not
    // scroll.
    const int row = point.y() >= 0 ? point.y() / lineHeight : -1 - (-point.y() - 1) / lineHeight;
    // The clamp needs a LineCount of at least 1, for an empty text as well.
    const TLineNo line = std::clamp<TLineNo>(FirstVisibleLine() + row, 0, m_document.LineCount() - 1);
    return m_layout.PositionAt(line, point.x() - kMargin + ScrollX());
}

void TRichEdit::ScheduleSettle()
{
    if (m_settlePosted)
        return;
    m_settlePosted = true;
    // Queued, so any number of changes made before control returns to the event loop share one
    // Settle. The call is bound to this view and is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { Fire([this](QObject*) { Settle(); }, this); }, Qt::QueuedConnection);
}

void TRichEdit::Settle()
{
    // The flags are cleared before the work, so a request made during it posts a new call instead
    // of being lost.
    m_settlePosted = false;
    m_activationRequested = false;
    m_repaintRequested = false;
    if (m_scrollPending) {
        m_scrollPending = false;
        ScrollToPosition(m_scrollTarget);
    } else {
        UpdateScrollBars();
    }
}

void TRichEdit::UpdateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLineCount();
    // The value is the number of the top line. With 100 lines and 30 visible it runs from 0 to 70,
    // where the last line stands at the bottom.
    vertical->setRange(0, int(std::max<TLineNo>(0, m_document.LineCount() - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    const qreal content = m_layout.ContentWidth() + 2 * kMargin + 2;  // room for the caret
    const qreal room = std::max<qreal>(0, content - viewport()->width());
    // One step is one pixel until the room reaches kMaxScroll. At two and a half times that the
    // scale is 3, and the range comes to about five sixths of kMaxScroll.
    m_xScale = 1 + int(room / kMaxScroll);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(std::ceil(room / m_xScale)));
    horizontal->setPageStep(std::max(1, viewport()->width() / m_xScale));
    horizontal->setSingleStep(std::max(1, int(std::round(m_layout.CharWidth() * 2 / m_xScale))));
}

void TRichEdit::ScrollToPosition(TCharPos pos)
{
    pos = std::clamp<TCharPos>(pos, 0, m_document.Length());
    const TLineNo line = m_document.LineOf(pos);
    // Measured before the scroll bars are updated: with the old range, setValue would stop short
    // of a position in a line wider than those known so far.
    const qreal x = m_layout.XOf(line, pos);  // may widen the known extent
    UpdateScrollBars();
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLineCount();
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visible)
        vertical->setValue(int(line - visible + 1));
    const qreal left = ScrollX();
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin - 2);
    // Moves further than needed, so that a caret going along the line does not scroll at each
    // character. At a width of 400 the caret lands 100 pixels in when it left on the left side,
    // and 300 in when it left on the right.
    if (x < left)
        SetScrollX(x - width / 4);
    else if (x > left + width)
        SetScrollX(x - width * 3 / 4);
}

// Lines are painted from the scroll bars' values, so no pixels are moved and the viewport is
// painted anew.
void TRichEdit::scrollContentsBy(int, int) { viewport()->update(); }

void TRichEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// ---- Painting -------------------------------------------------------------------------

void TRichEdit::paintEvent(QPaintEvent* event)
{
    // Cleared at the start, so a change that comes after this paint can ask for another.
    m_repaintRequested = false;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int lineHeight = LineHeight();
    const TLineNo first = FirstVisibleLine();
    const TLineNo from = first + std::max(0, area.top()) / lineHeight;
    const TLineNo to = std::min(m_document.LineCount(), first + std::max(0, area.bottom()) / lineHeight + 1);

    TLinePaint paint;
    paint.Left = ScrollX() - kMargin;
    paint.Width = viewport()->width();
    const bool focused = hasFocus();
    if (focused) {  // the selection shows only while the view has the focus
        paint.SelStart = SelStart();
        paint.SelEnd = SelStart() + SelLength();
    }
    paint.Highlight = palette().color(QPalette::Active, QPalette::Highlight);
    paint.HighlightedText = palette().color(QPalette::Active, QPalette::HighlightedText);
    for (TLineNo line = from; line < to; ++line) {
        paint.Origin = QPointF(-paint.Left, qreal(line - first) * lineHeight);
        m_layout.DrawLine(painter, line, paint);
    }
    // Drawn after the lines so that no text covers it, in white on a dark background and in black
    // on a light one.
    const TLineNo caretLine = m_document.LineOf(m_caret);
    if (focused && m_caretOn && caretLine >= from && caretLine < to) {
        paint.Origin = QPointF(-paint.Left, qreal(caretLine - first) * lineHeight);
        const bool dark = ColorToQColor(m_color).lightness() < 128;
        m_layout.DrawCaret(painter, caretLine, m_caret, paint, dark ? Qt::white : Qt::black);
    }
}

// ---- The user's side ------------------------------------------------------------------

bool TRichEdit::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key to this view as an ordinary key press, where
    // HandleKey acts on it, even if a menu or action has the same shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsCopyKey(*key) || IsSelectAllKey(*key)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::Show) {
        UpdateLayoutSettings();
    }
    return QAbstractScrollArea::event(event);
}

TCharPos TRichEdit::VerticalTarget(std::int64_t delta)
{
    const TLineNo line = m_document.LineOf(m_caret);
    const TLineNo target = std::clamp<TLineNo>(line + delta, 0, m_document.LineCount() - 1);
    // The column is kept across a run of vertical moves, so a caret passing through a short line
    // returns to its old x in the next long one. A negative value means none is kept.
    if (m_desiredX < 0)
        m_desiredX = m_layout.XOf(line, m_caret);
    // On the first or last line the caret stays where it is when there is nowhere further to go.
    return target == line ? m_caret : m_layout.PositionAt(target, m_desiredX);
}

bool TRichEdit::HandleKey(const QKeyEvent& event)
{
    if (IsCopyKey(event)) {
        CopyToClipboard();
        return true;
    }
    if (IsSelectAllKey(event)) {
        SelectAll();
        return true;
    }
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    // Without Shift, Left and Right first drop a selection by going to its start or end and do not
    // step a character beyond it. Ctrl goes by words even then.
    const bool collapse = !shift && m_anchor != m_caret;
    const TCharPos selEnd = SelStart() + SelLength();
    QScrollBar* vertical = verticalScrollBar();
    switch (event.key()) {
    case Qt::Key_Left:
        MoveCaret(ctrl ? PrevWordPos(m_document, m_caret)
                       : collapse ? SelStart() : PrevCharPos(m_document, m_caret), shift);
        return true;
    case Qt::Key_Right:
        MoveCaret(ctrl ? NextWordPos(m_document, m_caret)
                       : collapse ? selEnd : NextCharPos(m_document, m_caret), shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const std::int64_t delta = event.key() == Qt::Key_Up ? -1 : 1;
        // With Ctrl the view scrolls by a line and the caret stays, even if that takes it out of
        // sight.
        if (ctrl)
            vertical->setValue(vertical->value() + int(delta));
        else
            MoveCaret(VerticalTarget(delta), shift, true);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = VisibleLineCount() * (event.key() == Qt::Key_PageUp ? -1 : 1);
        const TCharPos target = VerticalTarget(page);
        // Scrolling by the same page as the caret keeps the caret on its row of the screen;
        // MoveCaret then scrolls only if it still lies outside.
        vertical->setValue(vertical->value() + page);
        MoveCaret(target, shift, true);
        return true;
    }
    case Qt::Key_Home:
        MoveCaret(ctrl ? 0 : m_document.LineStart(m_document.LineOf(m_caret)), shift);
        return true;
    case Qt::Key_End:
        MoveCaret(ctrl ? m_document.Length() : m_document.LineEnd(m_document.LineOf(m_caret)), shift);
        return true;
    // Keys that carry text count as handled and stop here, while one without any, such as F3, is
    // left for the parent.
    default:
        // Typing, Delete, Backspace and the editing shortcuts do nothing in a read-only view.
        return !event.text().isEmpty() || event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace;
    }
}

// Extending keeps the anchor and moves the other end. Any move but a vertical one forgets the
// remembered column. The scroll happens at once rather than in Settle, as the user is watching the
// caret.
void TRichEdit::MoveCaret(TCharPos pos, bool extend, bool keepColumn)
{
    if (!keepColumn)
        m_desiredX = -1;
    PlaceSelection(extend ? m_anchor : pos, pos);
    ScrollToPosition(m_caret);
    RestartCaretBlink();
    viewport()->update();
}

// With nothing selected, the clipboard keeps what it holds.
void TRichEdit::CopyToClipboard()
{
    if (SelLength() > 0)
        OfferSelection(QClipboard::Clipboard);
}

void TRichEdit::OfferSelection(QClipboard::Mode mode)
{
    if (SelLength() == 0)
        return;
    // The text is made only when a program asks; the view's text only grows until Clear,
    // which settles the offers first, so the range still names the same characters then.
    m_offers.Offer(mode, [view = QPointer<const TRichEdit>(this), start = SelStart(), length = SelLength()] {
        return view ? view->ClipboardText(start, length) : QString();
    });
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Stays false if handling the key throws, as Fire keeps the exception in; the event then
    // counts as not handled.
    bool handled = false;
    Fire([this, event, &handled](QObject*) {
        // Ctrl+C leaves both ends where they were, so it does not renew the primary selection. A
        // move that ends in a bare caret offers nothing either.
        const TCharPos anchor = m_anchor;
        const TCharPos caret = m_caret;
        handled = HandleKey(*event);
        if (m_anchor != anchor || m_caret != caret)
            OfferSelection(QClipboard::Selection);  // a selection made with the keys
    }, this);
    event->setAccepted(handled);
}

void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    Fire([this, point, extend](QObject*) { MoveCaret(PointToPosition(point), extend); }, this);
    // Set for a plain click as well, since it may be the start of a drag. The point is remembered
    // because the timer scrolls towards it while the mouse stands still.
    m_dragging = true;
    m_dragPoint = point;
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    Fire([this](QObject*) { MoveCaret(PointToPosition(m_dragPoint), true); }, this);
    // Outside the viewport the timer takes over. It is not restarted while it runs, as steady
    // mouse movement would keep putting its next step off.
    if (viewport()->rect().contains(m_dragPoint))
        m_dragTimer.stop();
    else if (!m_dragTimer.isActive())
        m_dragTimer.start(kDragInterval, this);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // A plain click leaves no selection, so OfferSelection returns at once and the earlier primary
    // selection stands.
    if (event->button() == Qt::LeftButton) {
        if (m_dragging)  // a selection made by dragging or a Shift+click
            Fire([this](QObject*) { OfferSelection(QClipboard::Selection); }, this);
        m_dragging = false;
        m_dragTimer.stop();
    }
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    Fire([this, point](QObject*) {
        const auto [first, last] = WordAt(m_document, PointToPosition(point));
        m_desiredX = -1;
        // Placed directly, without MoveCaret, so the view does not scroll sideways under the
        // pointer when the word's end is out of sight.
        PlaceSelection(first, last);
        OfferSelection(QClipboard::Selection);
        viewport()->update();
    }, this);
    // Moves with the button still down do not stretch the word, and the coming release does not
    // offer it a second time.
    m_dragging = false;
}

// Runs every 50 ms, and faster the further out the pointer is: at a height of 100 with lines of
// 16, a pointer at y 100 is on row 6 and scrolls one line, and at y 180 it is on row 11 and
// scrolls six.
void TRichEdit::AutoScroll()
{
    // Moving the caret to the point outside the viewport scrolls towards it.
    MoveCaret(PointToPosition(m_dragPoint), true);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"));
    copy->setEnabled(SelLength() > 0);
    menu.addSeparator();
    QAction* selectAll = menu.addAction(tr("Select &All"));
    selectAll->setEnabled(m_document.Length() > 0);
    // Waits in an event loop of its own until the menu closes. A menu dismissed without a choice
    // gives null, which matches neither action.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        Fire([this](QObject*) { CopyToClipboard(); }, this);
    else if (chosen == selectAll)
        Fire([this](QObject*) {
            SelectAll();
            OfferSelection(QClipboard::Selection);
        }, this);
}

void TRichEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Comes after the base class has handled the event; the blink starts only while the view has
    // the focus. The repaint brings back the selection, which is hidden without it.
    RestartCaretBlink();
    viewport()->update();
}

void TRichEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_caretTimer.stop();
    viewport()->update();
}

void TRichEdit::RestartCaretBlink()
{
    // Shown at once after a move, so a caret moving with a held key does not vanish in its dark
    // phase. The flash time covers on and off together: 1000 ms makes a timer of 500. With 0 the
    // caret stays on steadily.
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
}

void TRichEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_caretOn = !m_caretOn;
        const QPoint at = PositionToPoint(m_caret);
        // Only the few pixels round the caret are painted again, so a blink does not redraw the
        // text.
        viewport()->update(QRect(at.x() - 2, at.y(), 6, LineHeight()));
    } else if (event->timerId() == m_dragTimer.timerId()) {
        Fire([this](QObject*) { AutoScroll(); }, this);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TRichEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The layout was given its palette and tab distance earlier and is handed the new ones
        // before the repaint uses them.
        UpdateLayoutSettings();
        viewport()->update();
    }
}
