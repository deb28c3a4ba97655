// TRadioButton: Checked with the group rule, focus by keyboard, arrow keys.
#include "radio_button.h"

#include "button.h"
#include "control_accessible.h"
#include "focus_rect.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>

#include <algorithm>

namespace {

// The forms give a radio button 105 pixels for "Text Viewer Mode", laid out for a 13-pixel
// circle with a narrow gap; the desktop styles draw both a little wider, which would cut the
// caption's last letter.
class TRadioButtonStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_RadioButtonLabelSpacing:
            return std::min(QProxyStyle::pixelMetric(metric, option, widget), 4);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* RadioButtonStyle()
{
    static QPointer<QStyle> style;
    if (style == nullptr && qApp != nullptr) {
        style = new TRadioButtonStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

TRadioButton::TRadioButton(QWidget* parent) : TControl<QRadioButton>(parent)
{
    // The group rule is ours: Qt's auto-exclusive buttons would uncheck siblings on their
    // own and let no handler see it the way the forms expect.
    setAutoExclusive(false);
    if (QStyle* style = RadioButtonStyle())
        setStyle(style);
    SetState(false);
    resize(105, 17);
    InstallFocusRect(this);
    InstallControlAccessibility();
}

void TRadioButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    setText(EscapeMnemonic(caption));
}

void TRadioButton::SetState(bool checked)
{
    setChecked(checked);
    setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioButton::SetChecked(bool checked)
{
    if (checked == isChecked())
        return;
    if (!checked) {
        SetState(false);
        return;
    }
    if (QWidget* parent = parentWidget()) {
        for (QObject* child : parent->children()) {
            auto* sibling = dynamic_cast<TRadioButton*>(child);
            if (sibling != nullptr && sibling != this && sibling->isChecked())
                sibling->SetState(false);
        }
    }
    SetState(true);
    Fire(OnClick, this);
}

// QAbstractButton calls this on a click (mouse or Space) before it emits clicked.
void TRadioButton::nextCheckState()
{
    if (!isChecked())
        SetChecked(true);
}

void TRadioButton::focusInEvent(QFocusEvent* event)
{
    QRadioButton::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        SetChecked(true);
}

void TRadioButton::keyPressEvent(QKeyEvent* event)
{
    if (!HandleArrowKey(this, event))
        QRadioButton::keyPressEvent(event);
}
