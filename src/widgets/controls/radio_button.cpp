// TRadioButton: Checked with the group rule, focus by keyboard, arrow keys.
#include "controls/radio_button.h"

#include "controls/button.h"
#include "accessibility/control_accessible.h"
#include "controls/focus_rect.h"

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

// A radio button is a RadioButton that can be toggled (checked, as a click checks it). Qt
// would call it a check box: the group rule is ours, so it is not auto-exclusive.
class TRadioButtonAccessible : public QAccessibleWidget {
public:
    explicit TRadioButtonAccessible(TRadioButton* button);
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    TRadioButton* Button() const;
};

TRadioButtonAccessible::TRadioButtonAccessible(TRadioButton* button)
    : QAccessibleWidget(button, QAccessible::RadioButton)
{}

TRadioButton* TRadioButtonAccessible::Button() const
{
    return static_cast<TRadioButton*>(widget());
}

QAccessible::State TRadioButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Button()->Checked();
    state.pressed = Button()->isDown();
    return state;
}

QString TRadioButtonAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
        return Button()->Caption();
    return QAccessibleWidget::text(type);
}

QStringList TRadioButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << toggleAction();
    return names + QAccessibleWidget::actionNames();
}

void TRadioButtonAccessible::doAction(const QString& actionName)
{
    // As a click: checks an unchecked button and fires its OnClick; a checked one stays.
    if (actionName == toggleAction() || actionName == pressAction()) {
        if (widget()->isEnabled())
            Button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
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
    InstallControlAccessible<TRadioButton, TRadioButtonAccessible>();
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
