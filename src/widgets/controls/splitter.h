// TSplitter: the bar between aligned controls that the user drags to share out the space.
#pragma once

#include "controls/control.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

enum class TResizeStyle : std::uint8_t { rsUpdate, rsPattern };

// A splitter is aligned like the control it resizes: that is the nearest visible sibling
// with the same alignment placed before it (for alBottom, the control right below it; for
// alLeft, the one on its left). A drag with the left button changes that control's size;
// the client-aligned control on the other side takes up the difference.
// - The control never grows beyond leaving MinSize pixels to the rest of the parent's
//   align area (every other aligned control kept at its size).
// - A drag that would leave it MinSize pixels or less collapses it to 0; the splitter stays
//   in place, next to where the control was, and drags it open again.
// - rsUpdate resizes at every mouse movement; rsPattern moves an inverted checkered bar with
//   the mouse and resizes once, on release.
// - Esc during a drag ends it with no further change (live resizing up to then stays).
// The cursor follows the alignment: up-down arrows for alTop/alBottom, left-right for
// alLeft/alRight.
class TSplitter : public TControl<QWidget> {
public:
    explicit TSplitter(QWidget* parent = nullptr);

    static constexpr int MinSize = 30;
    void SetResizeStyle(TResizeStyle style) { m_resizeStyle = style; }

    // The control a drag resizes now, or null.
    QWidget* ResizedControl() const;
    bool Dragging() const { return m_dragging; }
    // The pattern bar of an rsPattern drag; null when none is shown.
    QWidget* PatternBar() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateCursor();
    bool Vertical() const;  // resizes heights
    int SizeOf(const QWidget* control) const;
    void SetSizeOf(QWidget* control, int size);
    int MaxSize(const QWidget* control) const;
    int SizeForMouse(const QPoint& globalPos) const;
    void MovePatternBar(int size);
    void EndDrag();

    TResizeStyle m_resizeStyle = TResizeStyle::rsPattern;

    bool m_dragging = false;
    QPointer<QWidget> m_control;
    QPoint m_startPos;
    int m_startSize = 0;
    int m_maxSize = 0;
    int m_newSize = 0;
    QPointer<QWidget> m_bar;
};
