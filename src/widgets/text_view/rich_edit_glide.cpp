// The text view's side of the commands beyond its own: scrolling by pixels within the top
// line, the top line set, the mouse and wheel passed on, and the added context-menu actions.
#include "text_view/rich_edit.h"

#include "controls/action.h"

#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

bool TRichEdit::ScrollByPixels(int pixels)
{
    Q_ASSERT(pixels > 0);
    UpdateScrollBars();  // the range may not know the latest lines yet
    QScrollBar* vertical = verticalScrollBar();
    const int lineHeight = LineHeight();
    if (vertical->value() >= vertical->maximum())
        return false;
    const int offset = m_topOffset + pixels;
    int target = vertical->value() + offset / lineHeight;
    int newOffset = offset % lineHeight;
    if (target >= vertical->maximum()) {
        target = vertical->maximum();
        newOffset = 0;
    }
    const int moved = (target - vertical->value()) * lineHeight + newOffset - m_topOffset;
    m_topOffset = newOffset;
    m_gliding = true;
    vertical->setValue(target);
    m_gliding = false;
    // What was in sight moves up; only the strip that comes in at the foot is painted. A move
    // of a whole viewport or more paints everything anew.
    if (moved < viewport()->height())
        viewport()->scroll(0, -moved);
    else
        viewport()->update();
    return true;
}

void TRichEdit::SetFirstVisibleLine(TLineNo line)
{
    UpdateScrollBars();
    m_pending.ScrollTo.reset();
    QScrollBar* vertical = verticalScrollBar();
    const int value = int(std::clamp<TLineNo>(line, 0, vertical->maximum()));
    m_topOffset = 0;
    if (value != vertical->value())
        vertical->setValue(value);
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
