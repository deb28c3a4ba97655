// The dotted focus rectangle shared by buttons, radio buttons, the tree, the list and the
// drive box.
#include "controls/focus_rect.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

void DrawFocusRect(QPainter& painter, const QRect& rect)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Every pixel of the outline, coloured by the parity of its position, so the dots of
    // two sides meet evenly at the corners.
    const auto dot = [&painter](int x, int y) {
        painter.setPen((x + y) % 2 == 0 ? Qt::black : Qt::white);
        painter.drawPoint(x, y);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
    painter.restore();
}

namespace {

// Where the mark goes on each kind of control, in the coordinates of the surface painted.
QRect FocusRectOf(QWidget* control)
{
    // Never on the control's outermost pixels, where its frame or its neighbours are.
    const QRect inside = control->rect().adjusted(1, 1, -2, -2);
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        const QRect area = view->viewport()->rect();
        const QModelIndex current = view->currentIndex();
        QRect row = current.isValid() ? view->visualRect(current) : QRect();
        // Around the caption, as the outline's lines and pictures stay clear of it.
        if (row.isValid() && current.data(Qt::DecorationRole).isValid())
            row.setLeft(row.left() + view->iconSize().width() + 2);
        if (!row.isValid()) {
            const int height = view->model() != nullptr && view->model()->rowCount() > 0
                ? view->sizeHintForRow(0)
                : view->fontMetrics().height() + 2;
            row = QRect(0, 0, area.width(), std::max(height, 4));
        }
        return row.intersected(area).adjusted(0, 0, -1, -1);
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        return field.adjusted(0, 1, -1, -2).intersected(inside);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect caption = radio->style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, radio);
        return caption.adjusted(-1, 0, 0, 0).intersected(inside);
    }
    return inside.adjusted(2, 2, -2, -2);  // a push button: inside its bevel
}

// The views paint their viewport in their own viewportEvent, which their viewport's own filter
// normally calls; a pointer to that member (declared in QAbstractScrollArea, so callable on
// any view) lets the mark's filter, which runs first, do it itself.
struct TViewportAccess : QAbstractScrollArea {
    using QAbstractScrollArea::viewportEvent;
};
constexpr bool (QAbstractScrollArea::*kViewportEvent)(QEvent*) = &TViewportAccess::viewportEvent;

// Paints the mark after the control's own painting, and repaints the control when the
// focus or (for the views) the current entry changes.
class TFocusRectPainter : public QObject {
public:
    TFocusRectPainter(QWidget* control, QWidget* surface)
        : QObject(control), m_control(control), m_surface(surface)
    {
        control->installEventFilter(this);
        if (surface != control)
            surface->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (watched == m_control)
                m_surface->update();
            return false;
        case QEvent::Paint:
            if (watched != m_surface || m_painting)
                return false;
            {
                // The control paints itself first (QObject::event is public; the filters are
                // not run again), then the mark goes over it.
                m_painting = true;
                if (auto* area = qobject_cast<QAbstractScrollArea*>(m_control);
                    area != nullptr && m_surface != m_control)
                    (area->*kViewportEvent)(event);
                else
                    static_cast<QObject*>(m_surface)->event(event);
                m_painting = false;
                if (m_control->hasFocus()) {
                    QPainter painter(m_surface);
                    DrawFocusRect(painter, FocusRectOf(m_control));
                }
            }
            return true;
        default:
            return false;
        }
    }

private:
    QWidget* m_control;
    QWidget* m_surface;
    bool m_painting = false;
};

}  // namespace

void InstallFocusRect(QWidget* control)
{
    auto* view = qobject_cast<QAbstractItemView*>(control);
    QWidget* surface = view != nullptr ? view->viewport() : control;
    new TFocusRectPainter(control, surface);
    if (view != nullptr && view->selectionModel() != nullptr) {
        // Moving the current entry repaints the old and new rows only; the mark that stood
        // in the first row's place for none must go too.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                         [view](const QModelIndex&, const QModelIndex& previous) {
                             if (!previous.isValid())
                                 view->viewport()->update();
                         });
    }
}
