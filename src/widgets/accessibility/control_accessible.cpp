// What the controls share to be read by screen readers: the notice of a changed name.
#include "accessibility/control_accessible.h"

void NotifyAccessibleNameChanged(QObject* object)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(object, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
