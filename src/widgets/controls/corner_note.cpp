// TCornerNote: a label over a control's corner, hidden again by a single-shot timer.
#include "controls/corner_note.h"

#include "accessibility/control_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kInset = 6;  // pixels between the note and the corner

}  // namespace

TCornerNote::TCornerNote(QWidget* control) : QLabel(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setMargin(4);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // Readable over any text colour: the tooltip's colours, which the desktop chose for notes.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    hide();
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    control->installEventFilter(this);
    // A notification, which screen readers speak when it shows, not a label they pass over.
    InstallControlAccessible<TCornerNote, QAccessibleWidget, QAccessible::Notification>();
}

void TCornerNote::Show(const QString& text, int milliseconds)
{
    // Shown afresh each time, so a screen reader speaks a note that replaces one in sight.
    hide();
    setText(text);
    setAccessibleName(text);
    adjustSize();
    Place();
    show();
    raise();
    m_hide.start(milliseconds);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void TCornerNote::Place()
{
    // Over a scrolling control's text, clear of its frame and scroll bars; a child of the
    // control, not of its viewport, as scrolling the viewport moves the viewport's children.
    const QWidget* control = parentWidget();
    QRect area = control->contentsRect();
    if (const auto* scrolling = qobject_cast<const QAbstractScrollArea*>(control))
        area = scrolling->viewport()->geometry();
    move(std::max(area.left(), area.right() + 1 - kInset - width()), area.top() + kInset);
}

bool TCornerNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        Place();
    return QLabel::eventFilter(watched, event);
}
