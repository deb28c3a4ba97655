// TImage: painting the picture, stretched or not.
#include "controls/image.h"

#include "accessibility/control_accessible.h"

#include <QPainter>

// Paints a pixmap at its own size or scaled to the control; the setters only store their value and
// request a repaint, never resizing the control, so an unstretched picture larger than the control
// is cut off at its edges.
TImage::TImage(QWidget* parent) : TControl<QWidget>(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(105, 105);
    InstallControlAccessible<TImage, QAccessibleWidget, QAccessible::Graphic>();
}

void TImage::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void TImage::SetStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        painter.drawPixmap(rect(), m_picture);
    else
        painter.drawPixmap(0, 0, m_picture);
}
