// TStatusBar: panel layout, painting with clipping, the size grip.
#include "controls/status_bar.h"

#include "accessibility/control_accessible.h"

#include <QApplication>
#include <QStringList>
#include <QPainter>
#include <QSizeGrip>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// A status bar is a StatusBar whose name is the text of its panels (those not empty, in
// order, separated by two blanks), or, while all are empty, the name the program gave it.
// Its panels are painted, not widgets; the size grip in its corner (a mouse handle, Qt's
// "unknown" role) is not shown as a child, so the bar has none.
class TStatusBarAccessible : public QAccessibleWidget {
public:
    explicit TStatusBarAccessible(TStatusBar* bar);
    QString text(QAccessible::Text type) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    const TStatusBar* Bar() const;
};

TStatusBarAccessible::TStatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

const TStatusBar* TStatusBarAccessible::Bar() const
{
    return static_cast<const TStatusBar*>(widget());
}

QString TStatusBarAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name)
        return QAccessibleWidget::text(type);
    QStringList texts;
    for (int i = 0; i < Bar()->PanelCount(); ++i) {
        const QString text = Bar()->Panels(i).Text();
        if (!text.isEmpty())
            texts << text;
    }
    if (!texts.isEmpty())
        return texts.join(QStringLiteral("  "));
    const QString name = widget()->accessibleName();
    return name.isEmpty() ? QStringLiteral("Status bar") : name;
}

}  // namespace

void TStatusPanel::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_owner->update();
    NotifyAccessibleNameChanged(m_owner);  // the panels' texts are the bar's accessible name
}

void TStatusPanel::SetWidth(int width)
{
    m_width = std::max(0, width);
    m_owner->update();
}

TStatusBar::TStatusBar(QWidget* parent) : TControl<QWidget>(parent), m_grip(new QSizeGrip(this))
{
    setFocusPolicy(Qt::NoFocus);
    SetColor(clMenu);
    setFont(QApplication::font("QStatusBar"));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ButtonText));
    setPalette(pal);
    resize(100, 19);
    ::SetAlign(this, TAlign::alBottom);
    InstallControlAccessible<TStatusBar, TStatusBarAccessible>();
}

TStatusBar::~TStatusBar() = default;

TStatusPanel& TStatusBar::AddPanel()
{
    m_panels.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(this)));
    update();
    return *m_panels.back();
}

// Panels stand side by side from the left, 2 pixels below the top edge; the last one
// reaches the right edge.
QRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[std::size_t(i)]->Width();
    const bool last = index == PanelCount() - 1;
    const int width = last ? std::max(0, this->width() - left) : m_panels[std::size_t(index)]->Width();
    return QRect(left, 2, width, std::max(0, height() - 2));
}

void TStatusBar::PlaceGrip()
{
    const QWidget* top = window();
    const bool resizable = top->minimumSize() != top->maximumSize();
    m_grip->setVisible(resizable);
    const QSize size = m_grip->sizeHint().boundedTo(this->size());
    m_grip->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    PlaceGrip();
    TControl<QWidget>::resizeEvent(event);
}

void TStatusBar::showEvent(QShowEvent* event)
{
    PlaceGrip();
    TControl<QWidget>::showEvent(event);
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect bevel = PanelRect(i).adjusted(0, 0, -2, 0);
        if (bevel.width() <= 0 || bevel.height() <= 0)
            continue;
        qDrawShadePanel(&painter, bevel, palette(), true, 1);
        const QRect text = bevel.adjusted(3, 1, -1, -1);
        painter.save();
        painter.setClipRect(text);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_panels[std::size_t(i)]->Text());
        painter.restore();
    }
}
