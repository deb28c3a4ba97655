// The user's side of the text view: keys, mouse, the context menu, focus and the caret's
// blink, and what a selection offers to other programs.
#include "text_view/rich_edit.h"

#include "platform/application.h"
#include "text_view/rich_edit_words.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace {

constexpr int kDragInterval = 50;  // milliseconds between autoscroll steps

bool IsCopyKey(const QKeyEvent& key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    return key.matches(QKeySequence::Copy) || (ctrl && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert));
}

bool IsSelectAllKey(const QKeyEvent& key)
{
    return key.matches(QKeySequence::SelectAll)
        || ((key.modifiers() & Qt::ControlModifier) && key.key() == Qt::Key_A);
}

}  // namespace

bool TRichEdit::event(QEvent* event)
{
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
    const TCharPos caret = m_selection.Caret();
    const TLineNo line = m_document.LineOf(caret);
    const TLineNo target = std::clamp<TLineNo>(line + delta, 0, m_document.LineCount() - 1);
    if (!m_selection.HasDesiredX())
        m_selection.SetDesiredX(m_layout.XOf(line, caret));
    return target == line ? caret : m_layout.PositionAt(target, m_selection.DesiredX());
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
    const TCharPos caret = m_selection.Caret();
    const bool collapse = !shift && !m_selection.Empty();
    const TCharPos selEnd = SelStart() + SelLength();
    QScrollBar* vertical = verticalScrollBar();
    switch (event.key()) {
    case Qt::Key_Left:
        MoveCaret(ctrl           ? PrevWordPos(m_document, caret)
                      : collapse ? SelStart()
                                 : PrevCharPos(m_document, caret),
                  shift);
        return true;
    case Qt::Key_Right:
        MoveCaret(ctrl           ? NextWordPos(m_document, caret)
                      : collapse ? selEnd
                                 : NextCharPos(m_document, caret),
                  shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const std::int64_t delta = event.key() == Qt::Key_Up ? -1 : 1;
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
        vertical->setValue(vertical->value() + page);
        MoveCaret(target, shift, true);
        return true;
    }
    case Qt::Key_Home:
        MoveCaret(ctrl ? 0 : m_document.LineStart(m_document.LineOf(caret)), shift);
        return true;
    case Qt::Key_End:
        MoveCaret(ctrl ? m_document.Length() : m_document.LineEnd(m_document.LineOf(caret)), shift);
        return true;
    default:
        // Typing, Delete, Backspace and the editing shortcuts do nothing in a read-only view.
        return !event.text().isEmpty() || event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace;
    }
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
    bool handled = false;
    Fire(
        [this, event, &handled](QObject*) {
            const TCharPos anchor = m_selection.Anchor();
            const TCharPos caret = m_selection.Caret();
            const TLineNo top = FirstVisibleLine();
            handled = HandleKey(*event);
            if (m_selection.Anchor() != anchor || m_selection.Caret() != caret)
                OfferSelection(QClipboard::Selection);  // a selection made with the keys
            if (m_selection.Caret() != caret || FirstVisibleLine() != top)
                UserMoved();
        },
        this);
    event->setAccepted(handled);
}

void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event->button());
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    Fire([this, point, extend](QObject*) { MoveCaret(PointToPosition(point), extend); }, this);
    m_dragging = true;
    m_dragPoint = point;
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    Fire([this](QObject*) { MoveCaret(PointToPosition(m_dragPoint), true); }, this);
    if (viewport()->rect().contains(m_dragPoint))
        m_dragTimer.stop();
    else if (!m_dragTimer.isActive())
        m_dragTimer.start(kDragInterval, this);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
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
    Fire(
        [this, point](QObject*) {
            const auto [first, last] = WordAt(m_document, PointToPosition(point));
            m_selection.ForgetDesiredX();
            PlaceSelection(first, last);
            OfferSelection(QClipboard::Selection);
            viewport()->update();
        },
        this);
    m_dragging = false;
}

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
    AddMenuActions(menu);
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        Fire([this](QObject*) { CopyToClipboard(); }, this);
    else if (chosen == selectAll)
        Fire(
            [this](QObject*) {
                SelectAll();
                OfferSelection(QClipboard::Selection);
            },
            this);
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
        const QPoint at = PositionToPoint(m_selection.Caret());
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
        UpdateLayoutSettings();
        viewport()->update();
    }
}
