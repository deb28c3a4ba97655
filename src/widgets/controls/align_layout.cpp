// Alignment of controls in their parent.
#include "controls/align_layout.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

constexpr const char* kAlignProperty = "ondrivelAlign";
// Holds the container's layout as a QObject pointer, which is how Of() finds it.
constexpr const char* kLayoutProperty = "ondrivelAlignLayout";

void PlaceControl(QWidget* control, const QRect& bounds)
{
    const QSize oldSize = control->size();
    control->setGeometry(bounds);
    // A widget that is not shown gets no resize event from setGeometry (Qt keeps it pending
    // until the show), so a container inside a hidden window is told directly that its
    // aligned children need placing.
    if (control->size() != oldSize && !control->isVisible()) {
        // sendEvent delivers at once, so a nested TAlignLayout has placed its own children before
        // this returns. A mere change of position needs no request, as children move along with
        // their parent.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(control, &request);
    }
}

}  // namespace

void SetAlign(QWidget* control, TAlign align)
{
    // An unchanged alignment stops here, so it causes no property event and no realignment.
    if (control == nullptr || GetAlign(control) == align)
        return;
    // The property change reaches the parent's TAlignLayout as an event of the child.
    control->setProperty(kAlignProperty, int(align));
}

TAlign GetAlign(const QWidget* control)
{
    const QVariant value = control->property(kAlignProperty);
    if (!value.isValid())
        return TAlign::alNone;
    const int align = value.toInt();
    // The property can hold any number, so values out of range count as alNone. The test relies on
    // alClient staying the last enumerator.
    return align >= 0 && align <= int(TAlign::alClient) ? TAlign(align) : TAlign::alNone;
}

bool IsControlVisible(const QWidget* control)
{
    if (control->isWindow() || control->parentWidget() == nullptr)
        return control->isVisible();
    // isVisibleTo ignores whether the parent itself is shown, so controls in a window not yet open
    // are already placed.
    return control->isVisibleTo(control->parentWidget());
}

TAlignLayout::TAlignLayout(QWidget* container) : QObject(container), m_container(container)
{
    container->setProperty(kLayoutProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // Children that exist already are taken in their present order, later ones through ChildAdded.
    // Nothing is placed until the first event or a call of Realign.
    for (QObject* child : container->children())
        Track(child);
    container->installEventFilter(this);
}

TAlignLayout* TAlignLayout::Of(const QWidget* container)
{
    if (container == nullptr)
        return nullptr;
    // Without the property the value is a null pointer, and the cast passes that on as null.
    return dynamic_cast<TAlignLayout*>(container->property(kLayoutProperty).value<QObject*>());
}

QRect TAlignLayout::AlignArea() const
{
    return m_container->contentsRect();
}

// ChildAdded can arrive while the child's constructor is still running, so only basic QWidget
// facts may be used here.
void TAlignLayout::Track(QObject* child)
{
    if (!child->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(child);
    if (widget->isWindow())
        return;
    // A child already known keeps its place in the order.
    for (const QPointer<QWidget>& known : m_order)
        if (known == widget)
            return;
    m_order.append(widget);
    widget->installEventFilter(this);
}

void TAlignLayout::Forget(QObject* child)
{
    // Also sweeps out entries whose widget is gone: a child being destroyed may already read as
    // null here.
    m_order.removeIf([child](const QPointer<QWidget>& known) { return known.isNull() || known.data() == child; });
}

QList<QWidget*> TAlignLayout::AlignedControls() const
{
    QList<QWidget*> result;
    // This order decides who gets the corners: top and bottom bands span the full width before
    // left and right share the height between them. The client comes last because it takes the
    // rest.
    constexpr std::array<TAlign, 5> kinds{TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                          TAlign::alClient};
    for (TAlign kind : kinds)
        for (const QPointer<QWidget>& control : m_order)
            if (control && control->parentWidget() == m_container && GetAlign(control) == kind
                && IsControlVisible(control))
                result.append(control);
    return result;
}

void TAlignLayout::Realign()
{
    if (m_busy)
        return;
    // Placing a child sends Resize and Move back through eventFilter; the flag keeps those from
    // starting another pass inside this one.
    m_busy = true;
    const QRect area = AlignArea();
    // The four edges close in as bands are placed. In an area of 200 × 100 at (0, 0), a top band
    // of 20 moves top to 20, a bottom band of 10 moves bottom to 90 and a left band of 50 moves
    // left to 50, leaving the client (50, 20) with 150 × 70.
    int left = area.left();
    int top = area.top();
    int right = area.left() + area.width();   // exclusive
    int bottom = area.top() + area.height();  // exclusive
    bool clientPlaced = false;
    for (QWidget* control : AlignedControls()) {
        const int width = std::max(0, right - left);
        // Bands may need more than there is: two of 20 in a height of 30 leave top at 20 and
        // bottom at 10, and the -10 becomes 0.
        const int height = std::max(0, bottom - top);
        switch (GetAlign(control)) {
        case TAlign::alTop:
            PlaceControl(control, QRect(left, top, width, control->height()));
            // Read again after placing, so the next band starts where this one really ends.
            top += control->height();
            break;
        case TAlign::alBottom:
            PlaceControl(control, QRect(left, bottom - control->height(), width, control->height()));
            bottom -= control->height();
            break;
        case TAlign::alLeft:
            PlaceControl(control, QRect(left, top, control->width(), height));
            left += control->width();
            break;
        case TAlign::alRight:
            PlaceControl(control, QRect(right - control->width(), top, control->width(), height));
            right -= control->width();
            break;
        case TAlign::alClient:
            // Further client controls keep the geometry they have.
            if (!clientPlaced)
                PlaceControl(control, QRect(left, top, width, height));
            clientPlaced = true;
            break;
        case TAlign::alNone:
            break;
        }
    }
    m_busy = false;
}

bool TAlignLayout::WatchesChildEvent(const QEvent* event) const
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::DynamicPropertyChange:
        return true;
    default:
        return false;
    }
}

bool TAlignLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container) {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // No realignment yet: the child's later Show or alignment change brings it about.
            Track(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::ChildRemoved:
            // Forgotten before realigning, so the others close the gap.
            Forget(static_cast<QChildEvent*>(event)->child());
            Realign();
            break;
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
        case QEvent::ContentsRectChange:
            Realign();
            break;
        default:
            break;
        }
        // The filter only observes; the container still handles the event itself.
        return false;
    }
    if (!m_busy && WatchesChildEvent(event) && watched->isWidgetType()) {
        auto* child = static_cast<QWidget*>(watched);
        // A child that moved to another parent still has this filter installed, and its events no
        // longer concern this container.
        if (child->parentWidget() != m_container)
            return false;
        // Checked apart from the current alignment, because a control just set to alNone must also
        // make the others take up its space.
        if (event->type() == QEvent::DynamicPropertyChange) {
            if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kAlignProperty)
                Realign();
        } else if (GetAlign(child) != TAlign::alNone) {
            // An aligned child that was resized, moved, shown or hidden from outside is put back
            // in its band, and its neighbours follow its new size.
            Realign();
        }
    }
    return false;
}
