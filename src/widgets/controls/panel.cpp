// TPanel: bevels, the sunken edge and the align area inside them.
#include "controls/panel.h"

#include "accessibility/control_accessible.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

// Draws nested frames around a container and keeps its aligned children inside them. Each setter
// that alters a frame goes through UpdateMargins, which turns the frame widths into contents
// margins and requests a repaint. paintEvent then walks inwards through the same widths. Both must
// count the same layers, or children would cover a bevel or leave a gap beside it.
TPanel::TPanel(QWidget* parent) : TControl<QWidget>(parent), m_layout(new TAlignLayout(this))
{
    setFocusPolicy(Qt::NoFocus);
    // The background is the palette's Window colour: the panel's own or the inherited one.
    setAutoFillBackground(true);
    resize(185, 41);
    UpdateMargins();
    InstallControlAccessible<TPanel, QAccessibleWidget, QAccessible::Pane>();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    m_bevelOuter = bevel;
    UpdateMargins();
}

void TPanel::SetBevelInner(TBevelCut bevel)
{
    m_bevelInner = bevel;
    UpdateMargins();
}

void TPanel::SetBorderWidth(int width)
{
    // A negative width counts as 0; otherwise it would pull the children outwards over the bevels.
    m_borderWidth = std::max(0, width);
    UpdateMargins();
}

void TPanel::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    UpdateMargins();
}

void TPanel::UpdateMargins()
{
    // With bsSingle, a raised outer bevel, a border width of 3 and no inner bevel the inset is 2 +
    // 1 + 3 = 6 pixels on every side.
    int inset = m_borderStyle == TBorderStyle::bsSingle ? EdgeWidth : 0;
    if (m_bevelOuter != TBevelCut::bvNone)
        inset += BevelWidth;
    inset += m_borderWidth;
    if (m_bevelInner != TBevelCut::bvNone)
        inset += BevelWidth;
    // The align layout works inside contentsRect(); setting the margins realigns.
    setContentsMargins(inset, inset, inset, inset);
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect frame = rect();
    if (m_borderStyle == TBorderStyle::bsSingle) {
        qDrawWinPanel(&painter, frame, palette(), true);
        frame.adjust(EdgeWidth, EdgeWidth, -EdgeWidth, -EdgeWidth);
    }
    if (m_bevelOuter != TBevelCut::bvNone) {
        qDrawShadePanel(&painter, frame, palette(), m_bevelOuter == TBevelCut::bvLowered, BevelWidth);
        frame.adjust(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
    }
    frame.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    if (m_bevelInner != TBevelCut::bvNone)
        qDrawShadePanel(&painter, frame, palette(), m_bevelInner == TBevelCut::bvLowered, BevelWidth);
}
