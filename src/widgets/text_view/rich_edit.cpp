// The program's text view: text, selection, attributes, search, scrolling, painting and the
// caret's blink.
#include "text_view/rich_edit.h"

#include "platform/application.h"
#include "controls/colour_map.h"
#include "text_view/rich_edit_accessible.h"
#include "decoding.h"
#include "text_search.h"
#include "utf16.h"
#include "platform/window_system.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr int kMargin = 1;  // the text's inset from the viewport's left edge
constexpr qreal kMaxScroll = 1 << 30;
constexpr int kPaintRetryInterval = 200;  // milliseconds from a paint that ran out of memory to the next

}  // namespace

// ---- TRichEdit: text, selection and attributes ------------------------------------------

TRichEdit::TRichEdit(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_layout(m_document),
      m_lines(*this),
      m_selAttributes(*this, TAttributeTarget::Selection),
      m_defAttributes(*this, TAttributeTarget::Default)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    m_default = m_font.Attributes();
    m_selection.Reset();
    SetColor(clBlack);
    UpdateLayoutSettings();
    m_layout.ResetFonts(m_default);
    InstallRichEditAccessibility();
    // The bar moved by the user (dragged, clicked, wheeled) moves the first line shown; the
    // view's own moves set the bar to match and are not taken back from it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingBar)
            SetTopLine(TopLineOfBar(value), false);
    });
    WatchUserScrolling();
}

TRichEdit::~TRichEdit()
{
    m_offers.SourceChanging();  // a copy outlives the view
}

void TRichEdit::Clear()
{
    m_notifier.Clearing();  // accessibility: the text about to go
    m_offers.SourceChanging();
    m_document.Clear();
    m_selection.Reset();
    m_layout.ResetFonts(m_default);
    m_pending.ScrollTo.reset();
    SetTopLine(0);
    horizontalScrollBar()->setValue(0);
    TextChanged();
}

QString TRichEdit::Text() const
{
    return TextOf(0, m_document.Length());
}

QString TRichEdit::SelText() const
{
    return TextOf(SelStart(), SelLength());
}

QString TRichEdit::TextOf(TCharPos start, TCharPos length) const
{
    return QString::fromStdU16String(m_document.Text(start, length));
}

void TRichEdit::AppendLine(std::u16string_view line)
{
    AddText(line, nullptr);
}

void TRichEdit::AppendBytesLine(std::string_view line, const TLineFacts* facts)
{
    AddText(line, facts);
}

void TRichEdit::AppendBytesOfLine(std::string_view part, const TLineFacts& facts)
{
    AddText(part, &facts, false);
}

// Inside an update the caret stands at the end after every append: placing it there again
// changes nothing, and what it would tell is told after the append.
inline bool TRichEdit::PlaceForAppend(TCharPos pos)
{
    const bool told = m_pending.Updates > 0 && m_pending.UpdateTold;
    if (!told || !m_selection.Empty() || m_selection.Caret() != pos)
        PlaceSelection(pos, pos);
    return told;
}

inline void TRichEdit::TellAppended(bool told)
{
    m_selection.FollowAppend();
    if (told) {
        m_pending.UpdateStale = true;
    } else {
        RequestRepaintAndNotifyAppend();
        m_pending.UpdateTold = m_pending.Updates > 0;
    }
}

// The lines go in as one append, told as one; should the document refuse them (memory, the
// palette), nothing of them is in and they go one by one, so that what fails and what stays
// in is what it would have been.
void TRichEdit::AppendPlainLines(const TPlainLines& lines)
{
    if (lines.Lines == 0)
        return;
    const TCharPos pos = m_document.Length();
    Q_ASSERT(TCharPos(lines.Chars) <= Capacity() - pos);
    const bool told = PlaceForAppend(pos);
    const TTextAttributes& insertion = m_selection.Insertion();
    const std::size_t base = m_document.StoredBytes().size();
    try {
        m_layout.AddFont(insertion);
        if (lines.Utf8)
            m_document.AppendUtf8Lines(lines.Bytes, lines.Chars, insertion, lines.Ends);
        else
            m_document.AppendBytesLines(lines.Bytes, lines.Chars, insertion, lines.Ends, true);  // not UTF-8: ASCII
    } catch (...) {
        TLineFacts facts;
        facts.Tab = lines.Tab;
        for (std::string_view rest = lines.Bytes; !rest.empty();) {
            const std::size_t lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (lines.Utf8 && !IsAscii(line))
                AppendUtf8Line(line, ScanLine(line));
            else
                AddText(line, &facts);
            rest.remove_prefix(lf + 1);
        }
        return;
    }
    // The lines as stored: they may have been read into the store's room, and moved over
    // where they lay as their CRs went. Their CR LF breaks are LFs there, which measure the same.
    const std::string_view stored = m_document.StoredBytes().substr(base);
    if (lines.Tab && lines.Utf8)
        m_layout.NoteUtf8Appended(stored, false, false);
    else if (lines.Tab)
        m_layout.NoteAppended(stored, false);
    else
        m_layout.NoteLinesAppended(lines.Longest);
    TellAppended(told);
}

// The line is kept as its bytes and its positions are the UTF-16 units they decode to: the
// NUL stop, the room and the check of what went in count units, as they do for the decoded
// line. Only a line that must be cut short inside goes in decoded, so that the cut falls on
// the same unit (even inside a pair) as it always has.
void TRichEdit::AppendUtf8Line(std::string_view line, const TLineFacts& facts)
{
    const std::size_t nul = facts.Nul ? std::min(line.find('\0'), line.size()) : line.size();
    const std::string_view text = line.substr(0, nul);
    const bool whole = nul == line.size();
    const auto units = TCharPos(Utf16Length(text));
    const TCharPos pos = m_document.Length();
    const TCharPos room = std::max<TCharPos>(0, Capacity() - pos);
    bool lineBreak = whole;
    if (units + (lineBreak ? 2 : 0) > room) {
        if (units > room) {
            std::u16string decoded;
            DecodeUtf8(text, decoded);
            if (!whole)
                decoded.push_back(u'\0');  // the view stops there, as it does for every line
            AddText(std::u16string_view(decoded), nullptr);
            return;
        }
        lineBreak = false;  // a CR without its LF would be no break at all
    }
    const bool told = PlaceForAppend(pos);
    const TTextAttributes& insertion = m_selection.Insertion();
    m_layout.AddFont(insertion);
    const std::size_t base = m_document.StoredBytes().size();
    try {
        m_document.AppendUtf8(text, lineBreak, insertion);
    } catch (...) {
        m_document.ShrinkToFit();  // nothing of a failed load beyond the text stays
        throw;
    }
    // Measured as stored, the same bytes: the line may have lain in the store's room, where
    // storing it may have moved it.
    m_layout.NoteUtf8Appended(m_document.StoredBytes().substr(base, text.size()), lineBreak, !facts.Tab);
    TellAppended(told);
    if (m_selection.Caret() != pos + units + (whole ? 0 : 1) + 2) {
        m_document.ShrinkToFit();
        throw EOutOfResources("RichEdit line insertion error");
    }
}

// The view takes a line only up to a NUL, and then no break; and no more than fits. Each
// step leaves the view consistent, should memory run out at the next one. Without withBreak
// the text is a part of a line whose rest follows: no break, and no failure for its lack.
template <typename Char>
void TRichEdit::AddText(std::basic_string_view<Char> line, const TLineFacts* facts, bool withBreak)
{
    const TCharPos pos = m_document.Length();
    const bool told = PlaceForAppend(pos);
    // What the facts say a line does not hold holds for every part of it too.
    const std::size_t nul = facts != nullptr && !facts->Nul ? line.size()
                                                            : std::min(line.find(Char(0)), line.size());
    const bool mayHoldLf = facts == nullptr || facts->Lf;
    const bool whole = nul == line.size();
    std::basic_string_view<Char> text = line.substr(0, nul);
    bool lineBreak = whole && withBreak;
    const TCharPos room = std::max<TCharPos>(0, Capacity() - pos);
    if (TCharPos(text.size()) + (lineBreak ? 2 : 0) > room) {
        if (TCharPos(text.size()) >= room)
            text = text.substr(0, std::size_t(room));
        lineBreak = false;  // a CR without its LF would be no break at all
    }
    const TTextAttributes& insertion = m_selection.Insertion();
    m_layout.AddFont(insertion);
    const std::size_t base = m_document.StoredBytes().size();
    try {
        if constexpr (std::is_same_v<Char, char>) {
            if (lineBreak)
                m_document.AppendBytesLine(text, insertion, mayHoldLf);
            else
                m_document.AppendBytes(text, insertion, mayHoldLf);
        } else {
            if (lineBreak)
                m_document.AppendLine(text, insertion);
            else
                m_document.Append(text, insertion);
        }
    } catch (...) {
        m_document.ShrinkToFit();  // nothing of a failed load beyond the text stays
        throw;
    }
    // Bytes without an LF are stored as they are: measured there, as a line read into the
    // store's room may have been moved by storing it.
    if constexpr (std::is_same_v<Char, char>)
        m_layout.NoteAppended(mayHoldLf ? text : m_document.StoredBytes().substr(base, text.size()), lineBreak,
                              !mayHoldLf && !facts->Tab);
    else
        m_layout.NoteAppended(text, lineBreak);
    TellAppended(told);
    if (m_selection.Caret() != pos + TCharPos(line.size()) + (withBreak ? 2 : 0)) {
        m_document.ShrinkToFit();
        throw EOutOfResources("RichEdit line insertion error");
    }
}

void TRichEdit::RequestRepaintAndNotifyAppend()
{
    TextChanged();
    m_notifier.TextAppended();  // accessibility
}

// What the appends of the update asked for is already posted (the first of them did it) and
// reads the view's state when control returns to the event loop; only the notifier copies the
// state at once while accessibility is inactive, so it is told once more.
void TRichEdit::EndUpdate()
{
    Q_ASSERT(m_pending.Updates > 0);
    if (--m_pending.Updates > 0)
        return;
    m_pending.UpdateTold = false;
    if (std::exchange(m_pending.UpdateStale, false))
        RequestRepaintAndNotifyAppend();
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
    ScheduleFlush();
    if (m_pending.Repaint)
        return;
    m_pending.Repaint = true;
    viewport()->update();
}

void TRichEdit::PlaceSelection(TCharPos anchor, TCharPos caret)
{
    m_selection.Place(anchor, caret);
    // Find Notes places the selection millions of times: QApplication::focusWidget is a
    // plain read where hasFocus walks up to the window first.
    if (QApplication::focusWidget() == this)
        RequestRepaint();
    m_notifier.SelectionChanged();  // accessibility
}

void TRichEdit::SetSelStart(TCharPos pos)
{
    PlaceSelection(pos, pos);
}

void TRichEdit::SetSelLength(TCharPos length)
{
    const TCharPos start = SelStart();
    length = std::clamp<TCharPos>(length, 0, m_document.Length() - start);
    PlaceSelection(start, start + length);
    m_pending.ScrollTo = start + length;
    ScheduleFlush();
}

void TRichEdit::SelectAll()
{
    PlaceSelection(0, m_document.Length());
}

void TRichEdit::Place(TCharPos anchor, TCharPos caret)
{
    m_selection.ForgetDesiredX();
    PlaceSelection(anchor, caret);
}

void TRichEdit::MoveCaret(TCharPos pos, bool extend, bool keepColumn)
{
    if (!keepColumn)
        m_selection.ForgetDesiredX();
    PlaceSelection(extend ? m_selection.Anchor() : pos, pos);
    ScrollToPosition(m_selection.Caret());
    RestartCaretBlink();
    viewport()->update();
}

TCharPos TRichEdit::VerticalTarget(std::int64_t delta)
{
    const TCharPos caret = m_selection.Caret();
    const TLineNo line = m_document.LineOf(caret);
    const TLineNo target = std::clamp<TLineNo>(line + delta, 0, m_document.LineCount() - 1);
    if (!m_selection.HasDesiredX())
        m_selection.SetDesiredX(m_layout.XOf(line, caret));
    return target == line ? caret : m_layout.PositionAt(target, m_selection.DesiredX());
}

void TRichEdit::OfferSelection(QClipboard::Mode mode)
{
    if (SelLength() == 0)
        return;
    // A copy is made now, as UTF-8, once: running out of memory is then reported to the user
    // who copied (it runs in a handler), and a paste is served the bytes as they are.
    if (mode == QClipboard::Clipboard) {
        m_offers.Offer(mode, ClipboardUtf8(m_document, SelStart(), SelLength()));
        return;
    }
    // The primary selection is made only when a program asks; the view's text only grows until Clear,
    // which settles the offers first, so the range still names the same characters then.
    m_offers.Offer(mode, [view = QPointer<const TRichEdit>(this), start = SelStart(), length = SelLength()] {
        return view ? view->ClipboardText(start, length) : QString();
    });
}

void TRichEdit::Select(TCharPos anchor, TCharPos caret)
{
    m_selection.ForgetDesiredX();
    PlaceSelection(anchor, caret);
    ScrollToPosition(m_selection.Caret());
    viewport()->update();
}

void TRichEdit::ChangeAttributes(TAttributeTarget target, const TAttributeChange& change)
{
    if (target == TAttributeTarget::Default) {
        change.ApplyTo(m_default);
        if (m_document.Length() == 0) {
            m_selection.ChangeInsertion(change);
            m_layout.ResetFonts(m_default);
            TextChanged();
        }
    } else if (m_selection.Empty()) {
        m_selection.ChangeInsertion(change);
    } else {
        ChangeSelection(change);
    }
}

void TRichEdit::ChangeSelection(const TAttributeChange& change)
{
    const TCharPos start = SelStart();
    const TCharPos length = SelLength();
    m_document.Change(start, length, change);
    if (change.TouchesFont())
        m_layout.ChangeFonts(change, start == 0 && length == m_document.Length());
    TextChanged();
    m_notifier.AttributesChanged();  // accessibility
}

TCharPos TRichEdit::RecolourOccurrences(const QString& text, TColor from, TColor to)
{
    const std::uint64_t revision = m_document.Revision();
    const TCharPos last = m_document.RecolourOccurrences(ToView(text), from, to);
    if (m_document.Revision() != revision) {
        TextChanged();
        m_notifier.AttributesChanged();  // accessibility
    }
    return last;
}

void TRichEdit::RecolourAsciiRange(char lo, char hi, TColor from, TColor to)
{
    if (m_document.NoteAsciiRange(lo, hi, from, to)) {
        TextChanged();
        m_notifier.AttributesChanged();  // accessibility
    }
}

TCharPos TRichEdit::FindText(const QString& text, TCharPos start, TCharPos length, TSearchTypes options) const
{
    TFindOptions find;
    find.MatchCase = options.Contains(TSearchType::stMatchCase);
    find.WholeWord = options.Contains(TSearchType::stWholeWord);
    return ::FindText(m_document, ToView(text), start, length, find);
}

// The window system hands the activation over when events are next processed; until then
// a request made stands, and asking again for every match of a search costs a round trip
// to the window system each time.
void TRichEdit::SetFocus()
{
    QWidget* top = window();
    if (top->focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    // Qt's active window follows the window system's only as its events arrive: a click in
    // another of our windows may already have made that one active. So the window system is
    // asked itself, once until control returns to the event loop (a run of Find Notes calls
    // this for every note it marks).
    if (!m_pending.Activation) {
        m_pending.Activation = true;
        ScheduleFlush();
        if (!IsActiveInWindowSystem(top))
            top->activateWindow();
    }
}

void TRichEdit::SetFont(const TFont& font)
{
    m_font = font;
    m_default = font.Attributes();
    if (m_document.Length() == 0) {
        m_selection.SetInsertion(m_default);
        m_layout.ResetFonts(m_default);
    }
    TextChanged();
}

void TRichEdit::SetColor(TColor background)
{
    m_color = background;
    QPalette palette = viewport()->palette();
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

TLineNo TRichEdit::FirstVisibleLine() const
{
    return m_topLine;
}

TLineNo TRichEdit::MaxTopLine() const
{
    return std::max<TLineNo>(0, m_document.LineCount() - VisibleLineCount());
}

// The bar counts lines, or groups of m_yScale lines when there are more than its limit; its
// end stands for the last top line, so the bottom is always reached.
TLineNo TRichEdit::TopLineOfBar(int value) const
{
    const QScrollBar* vertical = verticalScrollBar();
    if (value >= vertical->maximum())
        return MaxTopLine();
    return std::min(MaxTopLine(), TLineNo(std::int64_t(std::max(0, value)) * m_yScale));
}

int TRichEdit::BarOfTopLine(TLineNo line) const
{
    if (line >= MaxTopLine())
        return verticalScrollBar()->maximum();
    return int(std::min<std::int64_t>(line.Value() / m_yScale, verticalScrollBar()->maximum()));
}

void TRichEdit::SetTopLine(TLineNo line, bool moveBar)
{
    m_topLine = std::clamp<TLineNo>(line, 0, MaxTopLine());
    if (moveBar) {
        const bool before = std::exchange(m_settingBar, true);
        verticalScrollBar()->setValue(BarOfTopLine(m_topLine));
        m_settingBar = before;
    }
    // A glide moves what is in sight itself and paints only the strip that comes in.
    if (!m_gliding)
        viewport()->update();
}

void TRichEdit::ScrollLines(std::int64_t delta)
{
    SetTopLine(m_topLine + delta);
}

void TRichEdit::SetScrollBarLimit(int limit)
{
    m_barLimit = std::max(1, limit);
    UpdateScrollBars();
}

int TRichEdit::VisibleLineCount() const
{
    return std::max(1, viewport()->height() / LineHeight());
}

qreal TRichEdit::ScrollX() const
{
    return qreal(horizontalScrollBar()->value()) * m_xScale;
}

void TRichEdit::SetScrollX(qreal x)
{
    horizontalScrollBar()->setValue(int(std::clamp<qreal>(x / m_xScale, 0, INT_MAX)));
}

QPoint TRichEdit::PositionToPoint(TCharPos pos) const
{
    pos = std::clamp<TCharPos>(pos, 0, m_document.Length());
    const TLineNo line = m_document.LineOf(pos);
    const qreal x = m_layout.XOf(line, pos) - ScrollX() + kMargin;
    return QPoint(int(std::floor(x)), int(line - FirstVisibleLine()) * LineHeight() - m_topOffset);
}

TCharPos TRichEdit::PointToPosition(QPoint point) const
{
    const int lineHeight = LineHeight();
    const int y = point.y() + m_topOffset;
    const int row = y >= 0 ? y / lineHeight : -1 - (-y - 1) / lineHeight;
    const TLineNo line = std::clamp<TLineNo>(FirstVisibleLine() + row, 0, m_document.LineCount() - 1);
    return m_layout.PositionAt(line, point.x() - kMargin + ScrollX());
}

void TRichEdit::ScheduleFlush()
{
    if (m_pending.FlushPosted)
        return;
    m_pending.FlushPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Fire([this](QObject*) { FlushPendingWork(); }, this); }, Qt::QueuedConnection);
}

// The update's counters stay: an update may span several turns of the event loop.
void TRichEdit::FlushPendingWork()
{
    m_pending.FlushPosted = false;
    m_pending.Activation = false;
    m_pending.Repaint = false;
    if (const std::optional<TCharPos> target = std::exchange(m_pending.ScrollTo, std::nullopt))
        ScrollToPosition(*target);
    else
        UpdateScrollBars();
}

void TRichEdit::UpdateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLineCount();
    const TLineNo maxTop = MaxTopLine();
    m_yScale = 1 + maxTop.Value() / m_barLimit;
    {
        const bool before = std::exchange(m_settingBar, true);
        vertical->setRange(0, int((maxTop.Value() + m_yScale - 1) / m_yScale));
        vertical->setPageStep(int(std::max<std::int64_t>(1, visible / m_yScale)));
        vertical->setSingleStep(1);
        m_settingBar = before;
    }
    SetTopLine(m_topLine);

    const qreal content = m_layout.ContentWidth() + 2 * kMargin + 2;  // room for the caret
    const qreal room = std::max<qreal>(0, content - viewport()->width());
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
    const qreal x = m_layout.XOf(line, pos);  // may widen the known extent
    UpdateScrollBars();
    const int visible = VisibleLineCount();
    if (line < m_topLine)
        SetTopLine(line);
    else if (line >= m_topLine + visible)
        SetTopLine(line - visible + 1);
    const qreal left = ScrollX();
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin - 2);
    if (x < left)
        SetScrollX(x - width / 4);
    else if (x > left + width)
        SetScrollX(x - width * 3 / 4);
}

void TRichEdit::scrollContentsBy(int, int dy)
{
    // ScrollByPixels moves the text itself and paints only what comes into sight.
    if (m_gliding)
        return;
    if (dy != 0)
        m_topOffset = 0;
    viewport()->update();
}

void TRichEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// ---- Painting -------------------------------------------------------------------------

void TRichEdit::paintEvent(QPaintEvent* event)
{
    m_pending.Repaint = false;
    QPainter painter(viewport());
    const QRect area = event->rect();
    try {
        PaintText(painter, area);
    } catch (const std::bad_alloc&) {
        // What was drawn before the failure is covered: a part of the text would pass for all.
        painter.fillRect(area, viewport()->palette().brush(viewport()->backgroundRole()));
        RetryAfterShortage();
    }
}

void TRichEdit::RetryAfterShortage() noexcept
{
    m_layout.DropCache();
    try {
        m_paintRetry.start(kPaintRetryInterval, this);
    } catch (...) {  // no timer to be had: the next change or expose paints again
    }
}

void TRichEdit::PaintText(QPainter& painter, const QRect& area)
{
    const int lineHeight = LineHeight();
    const TLineNo first = FirstVisibleLine();
    const TLineNo from = first + std::max(0, area.top() + m_topOffset) / lineHeight;
    const TLineNo to = std::min(m_document.LineCount(),
                                first + std::max(0, area.bottom() + m_topOffset) / lineHeight + 1);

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
        paint.Origin = QPointF(-paint.Left, qreal(line - first) * lineHeight - m_topOffset);
        m_layout.DrawLine(painter, line, paint);
    }
    const TCharPos caret = m_selection.Caret();
    const TLineNo caretLine = m_document.LineOf(caret);
    if (focused && m_caretOn && caretLine >= from && caretLine < to) {
        paint.Origin = QPointF(-paint.Left, qreal(caretLine - first) * lineHeight - m_topOffset);
        const bool dark = ColorToQColor(m_color).lightness() < 128;
        m_layout.DrawCaret(painter, caretLine, caret, paint, dark ? Qt::white : Qt::black);
    }
}

// ---- Events: keys and mouse go to the input; focus and the caret's blink ------------

bool TRichEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        if (m_input.ShortcutOverride(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::Show) {
        UpdateLayoutSettings();
    }
    return QAbstractScrollArea::event(event);
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    const TCharPos caret = m_selection.Caret();
    const TLineNo top = FirstVisibleLine();
    m_input.KeyPress(*event);
    if (m_selection.Caret() != caret || FirstVisibleLine() != top)
        UserMoved();
}

void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event->button());
    m_input.MousePress(*event);
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    m_input.MouseMove(*event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    m_input.MouseRelease(*event);
}

void TRichEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_input.MouseDoubleClick(*event);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    m_input.ContextMenu(*event, [this](QMenu& menu) { AddMenuActions(menu); });
}

void TRichEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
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
        try {
            const QPoint at = PositionToPoint(m_selection.Caret());  // may lay out the caret's line
            viewport()->update(QRect(at.x() - 2, at.y(), 6, LineHeight()));
        } catch (const std::bad_alloc&) {
            RetryAfterShortage();
        }
    } else if (event->timerId() == m_paintRetry.timerId()) {
        m_paintRetry.stop();
        viewport()->update();
    } else if (!m_input.Timer(*event)) {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TRichEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        UpdateLayoutSettings();
        viewport()->update();
    }
}
