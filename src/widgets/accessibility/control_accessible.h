// What the controls share to be read by screen readers: the factory each control class
// installs for itself, and the notice of a changed name.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class QObject;
class QString;

// The factory of a control class: the interface Interface(control, args...) for every object
// of class Control. The widget classes carry no meta-object of their own, so the class is
// told by its type.
template <class Control, class Interface, auto... Args>
QAccessibleInterface* ControlAccessibleFactory(const QString&, QObject* object)
{
    if (auto* control = dynamic_cast<Control*>(object))
        return new Interface(control, Args...);
    return nullptr;
}

// Registers that factory with Qt; the control's constructor calls it, later calls do nothing.
// Every control class has its own factory and no class derives from another, so the order
// in which they are installed does not matter.
template <class Control, class Interface, auto... Args>
void InstallControlAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(&ControlAccessibleFactory<Control, Interface, Args...>);
        return true;
    }();
    (void)installed;
}

// Tells assistive technologies that the object's accessible name changed (nothing when none
// is listening).
void NotifyAccessibleNameChanged(QObject* object);
