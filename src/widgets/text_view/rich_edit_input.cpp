// The user's side of the text view: keys, mouse, the context menu and autoscroll by dragging.
#include "text_view/rich_edit_input.h"

#include "platform/application.h"
#include "text_view/rich_edit_words.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kDragInterval = 50;  // milliseconds between autoscroll steps

// Ctrl+C and Ctrl+Insert are tested beside the platform's own copy binding, so both copy even
// where that binding lacks one of them. Just the Control bit is checked, so Ctrl+Shift+C counts as
// well.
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

// These are the two tests HandleKey begins with, so a key claimed here is one that KeyPress then
// handles. A shortcut added to one place belongs in the other too.
bool TRichEditInput::ShortcutOverride(const QKeyEvent& event) const
{
    return IsCopyKey(event) || IsSelectAllKey(event);
}

void TRichEditInput::Copy()
{
    // With nothing selected the clipboard keeps what it holds.
    if (m_view.Selection().Length() > 0)
        m_view.OfferSelection(QClipboard::Clipboard);
}

bool TRichEditInput::HandleKey(const QKeyEvent& event)
{
    if (IsCopyKey(event)) {
        Copy();
        return true;
    }
    if (IsSelectAllKey(event)) {
        m_view.SelectAll();
        return true;
    }
    const TDocument& document = m_view.Document();
    const TRichEditSelection& selection = m_view.Selection();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const TCharPos caret = selection.Caret();
    // With a selection, plain Left or Right goes to its edge instead of one character on from the
    // caret: for a selection from 5 to 9, Left gives 5 and Right gives 9, whichever end the caret
    // is at. Ctrl is tested first below, so a word movement still starts from the caret.
    const bool collapse = !shift && !selection.Empty();
    const TCharPos selEnd = selection.Start() + selection.Length();
    QScrollBar* vertical = m_area.verticalScrollBar();
    switch (event.key()) {
    case Qt::Key_Left:
        m_view.MoveCaret(ctrl           ? PrevWordPos(document, caret)
                             : collapse ? selection.Start()
                                        : PrevCharPos(document, caret),
                         shift, false);
        return true;
    case Qt::Key_Right:
        m_view.MoveCaret(ctrl           ? NextWordPos(document, caret)
                             : collapse ? selEnd
                                        : NextCharPos(document, caret),
                         shift, false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const std::int64_t delta = event.key() == Qt::Key_Up ? -1 : 1;
        // With Ctrl the scroll bar moves by one unit and the caret stays where it is.
        if (ctrl)
            vertical->setValue(vertical->value() + int(delta));
        else
            m_view.MoveCaret(m_view.VerticalTarget(delta), shift, true);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int page = m_view.VisibleLineCount() * (event.key() == Qt::Key_PageUp ? -1 : 1);
        // The target is worked out before the scroll bar moves, so that scrolling can't alter it.
        // With 30 visible lines, PageUp makes page -30 for the scroll and the caret alike.
        const TCharPos target = m_view.VerticalTarget(page);
        vertical->setValue(vertical->value() + page);
        m_view.MoveCaret(target, shift, true);
        return true;
    }
    case Qt::Key_Home:
        m_view.MoveCaret(ctrl ? 0 : document.LineStart(document.LineOf(caret)), shift, false);
        return true;
    case Qt::Key_End:
        m_view.MoveCaret(ctrl ? document.Length() : document.LineEnd(document.LineOf(caret)), shift, false);
        return true;
    // A key that carries text counts as handled, so KeyPress accepts it and it doesn't go on to
    // the parent widget. Other keys return false and do go on.
    default:
        // Typing, Delete, Backspace and the editing shortcuts do nothing in a read-only view.
        return !event.text().isEmpty() || event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace;
    }
}

void TRichEditInput::KeyPress(QKeyEvent& event)
{
    bool handled = false;
    // The lambda sets handled through a reference and setAccepted reads it straight afterwards, so
    // Fire has to run the lambda before it returns.
    Fire(
        [this, &event, &handled](QObject*) {
            const TRichEditSelection& selection = m_view.Selection();
            // Copied before the key acts, because selection is a reference and is read again
            // afterwards to see whether the key moved either end.
            const TCharPos anchor = selection.Anchor();
            const TCharPos caret = selection.Caret();
            handled = HandleKey(event);
            if (selection.Anchor() != anchor || selection.Caret() != caret)
                m_view.OfferSelection(QClipboard::Selection);  // a selection made with the keys
        },
        &m_area);
    event.setAccepted(handled);
}

void TRichEditInput::MousePress(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    const QPoint point = event.position().toPoint();
    const bool extend = event.modifiers() & Qt::ShiftModifier;
    Fire([this, point, extend](QObject*) { m_view.MoveCaret(m_view.PointToPosition(point), extend, false); },
         &m_area);
    // From here MouseMove extends the selection from the pressed position. The point is kept
    // because the timer has no mouse event to take one from.
    m_dragging = true;
    m_dragPoint = point;
}

void TRichEditInput::MouseMove(const QMouseEvent& event)
{
    // The held buttons are checked as well as the flag, so a move with the left button up extends
    // nothing.
    if (!m_dragging || !(event.buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event.position().toPoint();
    Fire([this](QObject*) { m_view.MoveCaret(m_view.PointToPosition(m_dragPoint), true, false); }, &m_area);
    // The timer runs just while the mouse is outside the viewport. It isn't restarted when already
    // active: with moves arriving every 10 ms, each restart would put off the 50 ms timeout and no
    // step would come.
    if (m_area.viewport()->rect().contains(m_dragPoint))
        m_dragTimer.stop();
    else if (!m_dragTimer.isActive())
        m_dragTimer.start(kDragInterval, &m_area);
}

void TRichEditInput::MouseRelease(const QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton) {
        // After a double click the flag is already false, so the word offered there isn't offered
        // a second time.
        if (m_dragging)  // a selection made by dragging or a Shift+click
            Fire([this](QObject*) { m_view.OfferSelection(QClipboard::Selection); }, &m_area);
        m_dragging = false;
        m_dragTimer.stop();
    }
}

void TRichEditInput::MouseDoubleClick(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    const QPoint point = event.position().toPoint();
    Fire(
        [this, point](QObject*) {
            const auto [first, last] = WordAt(m_view.Document(), m_view.PointToPosition(point));
            m_view.Place(first, last);
            m_view.OfferSelection(QClipboard::Selection);
            m_area.viewport()->update();
        },
        &m_area);
    // Keeps a move with the button still down from stretching the selected word.
    m_dragging = false;
}

void TRichEditInput::AutoScroll()
{
    // Moving the caret to the point outside the viewport scrolls towards it.
    m_view.MoveCaret(m_view.PointToPosition(m_dragPoint), true, false);
}

// The timer is started on m_area, so its events reach the scroll area, which passes them here;
// false tells it that the event belongs to another timer.
bool TRichEditInput::Timer(const QTimerEvent& event)
{
    if (event.timerId() != m_dragTimer.timerId())
        return false;
    Fire([this](QObject*) { AutoScroll(); }, &m_area);
    return true;
}

void TRichEditInput::ContextMenu(const QContextMenuEvent& event, const std::function<void(QMenu&)>& addMore)
{
    QMenu menu(&m_area);
    QAction* copy = menu.addAction(QAbstractScrollArea::tr("&Copy"));
    copy->setEnabled(m_view.Selection().Length() > 0);
    menu.addSeparator();
    QAction* selectAll = menu.addAction(QAbstractScrollArea::tr("Select &All"));
    selectAll->setEnabled(m_view.Document().Length() > 0);
    if (addMore)
        addMore(menu);
    // This blocks until the menu closes and gives null when it is dismissed, which matches neither
    // action below. A command from addMore matches neither as well, so it has to do its work
    // through its own triggered signal.
    QAction* chosen = menu.exec(event.globalPos());
    if (chosen == copy)
        Fire([this](QObject*) { Copy(); }, &m_area);
    else if (chosen == selectAll)
        Fire(
            [this](QObject*) {
                m_view.SelectAll();
                m_view.OfferSelection(QClipboard::Selection);
            },
            &m_area);
}
