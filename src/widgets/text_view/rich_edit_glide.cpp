// The text view's side of the commands beyond its own: scrolling by pixels within the top
// line, the top line set, the mouse and wheel passed on, and the added context-menu actions.
#include "text_view/rich_edit.h"

#include "controls/action.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

bool TRichEdit::ScrollByPixels(int pixels)
{
    Q_ASSERT(pixels > 0);
    UpdateScrollBars();  // the range may not know the latest lines yet
    const int lineHeight = LineHeight();
    const TLineNo top = m_topLine;
    const TLineNo last = MaxTopLine();
    if (top >= last)
        return false;
    const int offset = m_topOffset + pixels;
    TLineNo target = top + offset / lineHeight;
    int newOffset = offset % lineHeight;
    if (target >= last) {
        target = last;
        newOffset = 0;
    }
    const std::int64_t moved = (target.Value() - top.Value()) * lineHeight + newOffset - m_topOffset;
    m_topOffset = newOffset;
    m_gliding = true;
    SetTopLine(target);
    m_gliding = false;
    // What was in sight moves up; only the strip that comes in at the foot is painted. A move
    // of a whole viewport or more paints everything anew.
    if (moved < viewport()->height())
        viewport()->scroll(0, -int(moved));
    else
        viewport()->update();
    return true;
}

void TRichEdit::SetFirstVisibleLine(TLineNo line)
{
    UpdateScrollBars();
    m_pending.ScrollTo.reset();
    m_topOffset = 0;
    SetTopLine(line);
    viewport()->update();
}

void TRichEdit::WatchUserScrolling()
{
    // Actions are what the user does to the bar (a drag, a click on it, the wheel over it);
    // the program's own setValue triggers none.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int) { UserMoved(); });
}

void TRichEdit::UserMoved()
{
    if (OnUserMove)
        Fire(OnUserMove, this);
}

void TRichEdit::MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        UserMoved();
    if (!OnMouseDown)
        return;
    TMouseButton which = TMouseButton::mbLeft;
    if (button == Qt::RightButton)
        which = TMouseButton::mbRight;
    else if (button == Qt::MiddleButton)
        which = TMouseButton::mbMiddle;
    else if (button != Qt::LeftButton)
        return;
    Fire([this, which](QObject* sender) { OnMouseDown(sender, which); }, this);
}

void TRichEdit::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    if (OnMouseWheel) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const int delta = event->angleDelta().y();
        Fire([this, ctrl, delta, &handled](QObject* sender) { OnMouseWheel(sender, ctrl, delta, handled); }, this);
    }
    if (handled) {
        event->accept();
        return;
    }
    UserMoved();
    // The wheel scrolls the bar by its steps, which are lines; on a bar that counts groups of
    // lines it scrolls the same lines itself.
    const int steps = event->angleDelta().y();
    if (m_yScale > 1 && event->modifiers() == Qt::NoModifier && steps != 0) {
        ScrollLines(-std::int64_t(steps) * QApplication::wheelScrollLines() / 120);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TRichEdit::AddMenuActions(QMenu& menu) const
{
    if (m_menuActions.empty())
        return;
    menu.addSeparator();
    for (TAction* action : m_menuActions) {
        if (action == nullptr)
            menu.addSeparator();
        else
            menu.addAction(action->MenuAction());
    }
}
