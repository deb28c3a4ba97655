// The busy cursor of long handlers, and the normal pointer over boxes shown meanwhile.
#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Goes up and down with every guard, even when no cursor could be set, so Depth also counts
// without a GUI application.
int g_depth = 0;

bool HasCursors()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

TBusyCursor::TBusyCursor() : m_set(HasCursors())
{
    ++g_depth;
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TBusyCursor::~TBusyCursor()
{
    --g_depth;
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

int TBusyCursor::Depth()
{
    return g_depth;
}

// Qt stacks override cursors: the arrow covers the wait cursor, and popping it uncovers that one
// again. m_set keeps the decision, so push and pop stay paired even if g_depth changes in between.
TNormalCursorScope::TNormalCursorScope() : m_set(g_depth > 0 && HasCursors())
{
    if (m_set)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

TNormalCursorScope::~TNormalCursorScope()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
