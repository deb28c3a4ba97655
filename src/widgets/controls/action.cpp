// TAction over a QAction added to its control.
#include "controls/action.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QWidget>

TAction::TAction(QWidget* owner, const QString& caption, const QStringList& keys, TActionScope scope)
    : m_owner(owner), m_action(new QAction(caption, owner)), m_keys(keys)
{
    QList<QKeySequence> sequences;
    // PortableText reads the English key names in any locale; NativeText would expect the names of
    // the user's language.
    for (const QString& key : keys)
        sequences.append(QKeySequence(key, QKeySequence::PortableText));
    m_action->setShortcuts(sequences);
    m_action->setShortcutContext(scope == TActionScope::Window ? Qt::WindowShortcut : Qt::WidgetShortcut);
    // A menu shows the key; the desktop's menus would otherwise leave it out of context menus.
    m_action->setShortcutVisibleInContextMenu(true);
    // Qt judges the shortcut's context by the widgets an action is added to, so without this line
    // the keys would not work.
    owner->addAction(m_action);
    // The lambda holds this object; the destructor deletes the QAction, which ends the connection.
    QObject::connect(m_action, &QAction::triggered, owner, [this] { Fire(OnExecute, m_owner); });
}

TAction::~TAction()
{
    // If the owner went first it has already deleted the QAction, the QPointer is null and the
    // delete does nothing.
    delete m_action.data();
}

QString TAction::Caption() const
{
    return m_action->text();
}

void TAction::SetCaption(const QString& caption)
{
    m_action->setText(caption);
}

bool TAction::Enabled() const
{
    return m_action->isEnabled();
}

void TAction::SetEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}

void TAction::SetAutoRepeat(bool repeat)
{
    m_action->setAutoRepeat(repeat);
}

void TAction::Execute()
{
    if (m_action->isEnabled())
        m_action->trigger();
}
