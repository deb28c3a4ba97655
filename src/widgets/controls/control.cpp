// Colour and focus helpers shared by the controls.
#include "controls/control.h"

#include "controls/colour_map.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPalette>
#include <QVariant>

namespace {

constexpr const char* kColorProperty = "ondrivelColor";

}  // namespace

void SetControlColor(QWidget* control, TColor color)
{
    // Keeps the value as given, since the palette below holds only the resolved colour;
    // ControlColor reads it back from here.
    control->setProperty(kColorProperty, QVariant::fromValue(quint32(color)));
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, ColorToQColor(color));
    control->setPalette(palette);
    // Without this a child widget leaves its Window background unpainted.
    control->setAutoFillBackground(true);
}

TColor ControlColor(const QWidget* control)
{
    for (const QWidget* widget = control; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant value = widget->property(kColorProperty);
        // An unset property reads as invalid, so a stored 0 still counts as a colour.
        if (value.isValid())
            return TColor(value.value<quint32>());
        // The window itself is asked before the walk stops, so a dialog never takes the colour of
        // the form that owns it.
        if (widget->isWindow())
            break;
    }
    return clBtnFace;
}

void SetAccessibleName(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
}

void SetAccessibleDescription(QWidget* control, const QString& description)
{
    control->setAccessibleDescription(description);
}

void SetFlatPane(QAbstractScrollArea* pane)
{
    pane->setFrameStyle(QFrame::Box | QFrame::Plain);
    pane->setLineWidth(1);
    // The viewport, not the pane, paints the area behind the entries.
    pane->viewport()->setBackgroundRole(QPalette::Window);
    pane->viewport()->setAutoFillBackground(true);
}

bool FocusSibling(QWidget* current, bool forward)
{
    QWidget* parent = current->parentWidget();
    if (parent == nullptr)
        return false;
    QWidget* candidate = current;
    // The focus chain is a ring through the whole window, so coming back to current means no
    // sibling qualified.
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == current)
            return false;
        // A control with a focus proxy would hand the focus on to another widget.
        if (candidate->parentWidget() == parent && candidate->isEnabled() && candidate->isVisible()
            && candidate->focusPolicy() != Qt::NoFocus && candidate->focusProxy() == nullptr) {
            candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool HandleArrowKey(QWidget* current, QKeyEvent* event)
{
    // Keypad arrows carry KeypadModifier, so it is masked out; Shift+Right returns false and stays
    // with the caller.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The result is ignored: the arrow key counts as taken even when no sibling can receive
        // the focus.
        FocusSibling(current, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        FocusSibling(current, false);
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}
