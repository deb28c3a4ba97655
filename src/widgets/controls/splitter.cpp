// TSplitter: dragging the size of the neighbouring aligned control.
#include "controls/splitter.h"

#include "accessibility/control_accessible.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The bar of an rsPattern drag: a checkered pattern that inverts what lies under it. It is
// painted last (raised) in the parent, so the XOR applies to the pixels already drawn there.
class TPatternBar : public QWidget {
public:
    explicit TPatternBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("splitterPatternBar"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt must not erase the bar's area first: the XOR needs the parent's pixels still there.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), QBrush(Qt::white, Qt::Dense4Pattern));
    }
};

}  // namespace

TSplitter::TSplitter(QWidget* parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    resize(3, 100);
    SetAlign(TAlign::alLeft);
    UpdateCursor();
    InstallControlAccessible<TSplitter, QAccessibleWidget, QAccessible::Splitter>();
}

// The alignment may be set through the free SetAlign as well; its property change comes here.
bool TSplitter::event(QEvent* event)
{
    // The property's name is not checked; working out the cursor again is harmless when some other
    // property changed.
    if (event->type() == QEvent::DynamicPropertyChange)
        UpdateCursor();
    return TControl<QWidget>::event(event);
}

void TSplitter::UpdateCursor()
{
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
}

bool TSplitter::Vertical() const
{
    return Align() == TAlign::alTop || Align() == TAlign::alBottom;
}

int TSplitter::SizeOf(const QWidget* control) const
{
    return Vertical() ? control->height() : control->width();
}

void TSplitter::SetSizeOf(QWidget* control, int size)
{
    // The parent's align layout sees the resize and places everything anew.
    if (Vertical())
        control->resize(control->width(), size);
    else
        control->resize(size, control->height());
}

// Walks the layout's controls in their order and remembers the last one aligned like this
// splitter, until it meets the splitter itself. The result is null when there is nothing to
// resize, and a press then starts no drag.
QWidget* TSplitter::ResizedControl() const
{
    QWidget* parent = parentWidget();
    if (parent == nullptr || Align() == TAlign::alNone || Align() == TAlign::alClient)
        return nullptr;
    const TAlignLayout* layout = TAlignLayout::Of(parent);
    if (layout == nullptr)
        return nullptr;
    QWidget* before = nullptr;
    for (QWidget* control : layout->AlignedControls()) {
        if (control == this)
            return before;
        if (GetAlign(control) != Align())
            continue;
        // Another splitter on the same side clears the candidate, so a control beyond it is not
        // taken. In the order panel A, splitter 1, panel B, splitter 2, the first resizes A and
        // the second B; without B the second would resize nothing.
        before = dynamic_cast<TSplitter*>(control) == nullptr ? control : nullptr;
    }
    return nullptr;
}

// The largest size a drag may give the control: the align area less every other control stacked
// along the same axis, this splitter included, less MinSize. In an area 400 wide with this 3-pixel
// splitter and another left-aligned control of 100, that is 400 - 3 - 100 - 30 = 267. The parent
// must have an align layout, which a non-null ResizedControl() has established.
int TSplitter::MaxSize(const QWidget* control) const
{
    const TAlignLayout* layout = TAlignLayout::Of(parentWidget());
    const QRect area = layout->AlignArea();
    int available = Vertical() ? area.height() : area.width();
    for (QWidget* other : layout->AlignedControls()) {
        if (other == control)
            continue;
        const TAlign align = GetAlign(other);
        if (Vertical() && (align == TAlign::alTop || align == TAlign::alBottom))
            available -= other->height();
        else if (!Vertical() && (align == TAlign::alLeft || align == TAlign::alRight))
            available -= other->width();
    }
    return available - MinSize;
}

// Measures from the point of the press, not from the last movement, so limiting the size at one
// position does not shift later ones.
int TSplitter::SizeForMouse(const QPoint& globalPos) const
{
    int delta = 0;
    switch (Align()) {
    case TAlign::alTop:
        delta = globalPos.y() - m_startPos.y();
        break;
    case TAlign::alBottom:
        // A control at the bottom or right grows as the mouse moves up or left, so the difference
        // is reversed.
        delta = m_startPos.y() - globalPos.y();
        break;
    case TAlign::alLeft:
        delta = globalPos.x() - m_startPos.x();
        break;
    case TAlign::alRight:
        delta = m_startPos.x() - globalPos.x();
        break;
    default:
        break;
    }
    // From a start size of 100 with a maximum of 267, a drag of 200 outwards gives 267, and one of
    // 75 inwards gives 25 and so collapses to 0. A collapsed control opens only once the mouse has
    // moved more than MinSize. A maximum of MinSize or less, even a negative one, also yields 0.
    const int size = std::min(m_startSize + delta, m_maxSize);
    return size <= MinSize ? 0 : size;
}

QWidget* TSplitter::PatternBar() const
{
    return m_bar;
}

// The bar stands where the splitter will stand once the control has the size.
void TSplitter::MovePatternBar(int size)
{
    if (m_bar == nullptr || m_control == nullptr)
        return;
    const int offset = size - SizeOf(m_control);
    // Growing a bottom or right control pushes the splitter towards the top or left: from 100 to
    // 140 on the right, the bar stands 40 pixels to the left of the splitter.
    const bool towardsStart = Align() == TAlign::alBottom || Align() == TAlign::alRight;
    const int shift = towardsStart ? -offset : offset;
    m_bar->setGeometry(geometry().translated(Vertical() ? QPoint(0, shift) : QPoint(shift, 0)));
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TControl<QWidget>::mousePressEvent(event);
        return;
    }
    event->accept();
    m_control = ResizedControl();
    // The press is accepted but m_dragging stays false, so the moves and the release that follow
    // change nothing.
    if (m_control == nullptr)
        return;
    m_startPos = event->globalPosition().toPoint();
    m_startSize = SizeOf(m_control);
    // Start point, start size and limit are taken once per drag; SizeForMouse relies on them until
    // the drag ends.
    m_maxSize = MaxSize(m_control);
    m_newSize = m_startSize;
    m_dragging = true;
    // Esc must reach the splitter wherever the keyboard focus is.
    grabKeyboard();
    if (m_resizeStyle == TResizeStyle::rsPattern) {
        delete m_bar;
        m_bar = new TPatternBar(parentWidget());
        // Placed before it is shown, so that it first appears over the splitter.
        MovePatternBar(m_startSize);
        m_bar->show();
        m_bar->raise();
    }
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || m_control == nullptr)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (the grab was taken away): the drag is over.
        EndDrag();
        return;
    }
    m_newSize = SizeForMouse(event->globalPosition().toPoint());
    if (m_resizeStyle == TResizeStyle::rsUpdate) {
        // While the mouse is beyond a limit the size stays the same, and no further layout pass is
        // caused.
        if (m_newSize != SizeOf(m_control))
            SetSizeOf(m_control, m_newSize);
    } else {
        MovePatternBar(m_newSize);
    }
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        TControl<QWidget>::mouseReleaseEvent(event);
        return;
    }
    // EndDrag clears m_control, so the target is kept here; a QPointer also turns null should the
    // control be destroyed meanwhile.
    QPointer<QWidget> control = m_control;
    const int size = SizeForMouse(event->globalPosition().toPoint());
    EndDrag();
    if (control == nullptr)
        return;
    // For rsPattern this is the drag's only resize; for rsUpdate it matters only if the release is
    // at another size than the last move.
    if (size != SizeOf(control))
        SetSizeOf(control, size);
}

void TSplitter::keyPressEvent(QKeyEvent* event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        // The release that follows finds m_dragging false and resizes nothing, so an rsPattern
        // drag leaves the control as it was.
        EndDrag();
        event->accept();
        return;
    }
    TControl<QWidget>::keyPressEvent(event);
}

void TSplitter::EndDrag()
{
    m_dragging = false;
    // Another widget may have taken the keyboard since the press; its grab must not be disturbed.
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    // The QPointer becomes null with the deletion, so PatternBar() reports no bar and a second
    // call is harmless.
    delete m_bar;
    m_control = nullptr;
}
