// TAction: a command with a caption and keys, run from its keys or from a menu that offers it.
#pragma once

#include "platform/notify_event.h"

#include <QAction>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

// Where an action's keys work: while the keyboard focus is in the control the action belongs
// to (the control itself), or anywhere in that control's window.
enum class TActionScope : std::uint8_t { Control, Window };

// An action belongs to a control and lives as long as it. Its keys are written as in a menu,
// in English ("Ctrl+Shift+Down", "F11"); the first is the one a menu shows beside the
// caption. A key of an action takes precedence over what the focused control would do with it,
// unless that control claims the key for itself (a shortcut override). OnExecute runs through
// the dispatch with the control as sender, from the keys and from a menu; never while the
// action is disabled or a modal box is up.
class TAction {
public:
    TAction(QWidget* owner, const QString& caption, const QStringList& keys, TActionScope scope);
    TAction(const TAction&) = delete;
    TAction& operator=(const TAction&) = delete;
    ~TAction();

    QString Caption() const;
    void SetCaption(const QString& caption);
    QStringList Keys() const { return m_keys; }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // Held keys repeat the action; off for actions that switch something on and off.
    void SetAutoRepeat(bool repeat);

    // Runs OnExecute as the keys would; nothing while disabled.
    void Execute();

    // The Qt action a menu adds to show the command with its key.
    QAction* MenuAction() const { return m_action; }

    TNotifyEvent OnExecute;

private:
    QWidget* m_owner;
    QPointer<QAction> m_action;  // a child of m_owner, deleted with this action
    QStringList m_keys;
};
