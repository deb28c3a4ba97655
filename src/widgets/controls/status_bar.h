// TStatusBar: the bar of text panels along the foot of a window.
#pragma once

#include "controls/control.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QSizeGrip;
class TStatusBar;

// One panel of a status bar: its width in pixels and its text. The last panel of a bar
// reaches to the bar's right edge whatever its width.
class TStatusPanel {
public:
    QString Text() const { return m_text; }
    void SetText(const QString& text);
    int Width() const { return m_width; }
    void SetWidth(int width);

private:
    friend class TStatusBar;
    explicit TStatusPanel(TStatusBar* owner) : m_owner(owner) {}

    TStatusBar* m_owner;
    QString m_text;
    int m_width = 50;
};

// Panels with lowered bevels, in the system's status font and button-text colour on the
// menu colour (clMenu). A text wider than its panel is cut at the panel's edge. A size grip
// sits at the right end while the window can be resized.
class TStatusBar : public TControl<QWidget> {
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    ~TStatusBar() override;

    TStatusPanel& AddPanel();
    int PanelCount() const { return int(m_panels.size()); }
    // The panel at index (0-based); index must be below PanelCount.
    TStatusPanel& Panels(int index) { return *m_panels.at(std::size_t(index)); }
    const TStatusPanel& Panels(int index) const { return *m_panels.at(std::size_t(index)); }

    // The area of a panel in the bar, bevel included.
    QRect PanelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceGrip();

    std::vector<std::unique_ptr<TStatusPanel>> m_panels;
    QSizeGrip* m_grip;
};
