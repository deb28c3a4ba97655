// TButton: the push button of the forms.
#pragma once

#include "platform/notify_event.h"
#include "controls/control.h"

#include <QPushButton>

// A push button whose caption is shown as written ("&" is no accelerator). A disabled
// button is greyed and takes neither clicks nor keys. Space presses the focused button, and
// so does Enter; Enter elsewhere in the form presses the Default button. The arrow keys move
// the focus among the controls of the same parent (FocusSibling).
class TButton : public TControl<QPushButton> {
public:
    explicit TButton(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    bool Default() const { return isDefault(); }
    void SetDefault(bool isDefaultButton) { setDefault(isDefaultButton); }

    // Presses the button as a click does: nothing while it is disabled.
    void Click() { click(); }

    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_caption;
};

// A caption as Qt shows it with no mnemonic: every "&" doubled.
QString EscapeMnemonic(const QString& caption);
