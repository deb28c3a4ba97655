// TRadioButton: Checked with the group rule, focus by keyboard, arrow keys.
#include "radio_button.h"

#include "button.h"
#include "control_accessible.h"

#include <QFocusEvent>
#include <QKeyEvent>

TRadioButton::TRadioButton(QWidget* parent) : TControl<QRadioButton>(parent)
{
    // The group rule is ours: Qt's auto-exclusive buttons would uncheck siblings on their
    // own and let no handler see it the way the forms expect.
    setAutoExclusive(false);
    SetState(false);
    resize(105, 17);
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
