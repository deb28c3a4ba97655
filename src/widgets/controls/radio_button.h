// TRadioButton: the radio button of the forms, with the class library's Checked rules.
#pragma once

#include "platform/notify_event.h"
#include "controls/control.h"

#include <QRadioButton>

// Checked, set: setting the current value does nothing. Becoming checked unchecks every
// other TRadioButton of the same parent without firing their OnClick, then fires this one's
// OnClick; becoming unchecked fires nothing. A user's click on the checked button does
// nothing at all; on an unchecked one it checks it. A radio button that gets the focus by
// the keyboard (Tab, Shift+Tab, the arrow keys) becomes checked.
//
// Only the checked button of a group is a tab stop, so Tab enters a group at its selected
// button; the arrow keys move among the controls of the parent (FocusSibling).
class TRadioButton : public TControl<QRadioButton> {
public:
    explicit TRadioButton(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

protected:
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetState(bool checked);

    QString m_caption;
};
