// The alignment of controls in their parent: bands along the top, bottom, left and right
// edges, and the client control that takes the rest.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>

class QWidget;

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The alignment is kept on the widget itself (a dynamic property), so any QWidget, ours or
// Qt's, can take part in a parent's alignment. Setting it realigns the parent at once.
void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);

// Visible in the sense of the forms: not explicitly hidden, even while the window is not
// shown yet.
bool IsControlVisible(const QWidget* control);

// TAlignLayout places the aligned children of one container inside its contentsRect()
// whenever the container or one of them changes size, visibility or alignment:
// - the top-aligned controls are stacked from the top, then the bottom-aligned ones from the
//   bottom up, the left-aligned ones from the left and the right-aligned ones from the
//   right, each kind in the order its controls became children of the container, each at
//   its own height (top, bottom) or width (left, right) and the full other extent of what
//   is left;
// - the first client-aligned control takes what remains (never a negative size);
// - controls aligned alNone keep their own position and size.
// The layout is a child of the container and lives as long as it does.
class TAlignLayout : public QObject {
public:
    explicit TAlignLayout(QWidget* container);

    // The layout of a container, or null when it has none.
    static TAlignLayout* Of(const QWidget* container);

    void Realign();
    QRect AlignArea() const;

    // The visible aligned controls in placing order (top, bottom, left, right, client).
    QList<QWidget*> AlignedControls() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Track(QObject* child);
    void Forget(QObject* child);
    bool WatchesChildEvent(const QEvent* event) const;

    QWidget* m_container;
    QList<QPointer<QWidget>> m_order;
    bool m_busy = false;
};
