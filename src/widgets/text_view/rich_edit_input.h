// The user's side of the text view: keys, mouse, the context menu and autoscroll by dragging.
#pragma once

#include "document.h"
#include "text_view/rich_edit_model.h"

#include <QBasicTimer>
#include <QPoint>

#include <functional>

class QAbstractScrollArea;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTimerEvent;

// TRichEditInput turns the keys and the mouse into the view's movements, selections and
// copies, each through TApplication::Dispatch; nothing the user does changes the text. It
// keeps a drag: from a press of the left button to its release the caret follows the
// mouse, and while the mouse stands outside the text a timer scrolls towards it. The view
// hands it its events; the scroll area is the view, whose scroll bars the keys move and whose
// timer events carry the drag's.
class TRichEditInput {
public:
    TRichEditInput(QAbstractScrollArea& area, TRichEditModel& view) : m_area(area), m_view(view) {}
    TRichEditInput(const TRichEditInput&) = delete;
    TRichEditInput& operator=(const TRichEditInput&) = delete;

    bool ShortcutOverride(const QKeyEvent& event) const;  // the view's own shortcuts: taken
    void KeyPress(QKeyEvent& event);
    void MousePress(const QMouseEvent& event);
    void MouseMove(const QMouseEvent& event);
    void MouseRelease(const QMouseEvent& event);
    void MouseDoubleClick(const QMouseEvent& event);
    // addMore puts the view's added commands into the menu after its own.
    void ContextMenu(const QContextMenuEvent& event, const std::function<void(QMenu&)>& addMore = {});
    bool Timer(const QTimerEvent& event);  // false for a timer not the drag's

private:
    bool HandleKey(const QKeyEvent& event);
    void Copy();
    void AutoScroll();

    QAbstractScrollArea& m_area;
    TRichEditModel& m_view;
    bool m_dragging = false;
    QPoint m_dragPoint;
    QBasicTimer m_dragTimer;
};
