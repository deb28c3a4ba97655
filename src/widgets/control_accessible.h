// Accessibility of the painted controls: roles and names for the status bar, splitters,
// panels and images, which Qt would show as nameless generic widgets.
#pragma once

#include <QAccessibleWidget>

class QObject;
class TStatusBar;

// A status bar is a StatusBar whose name is the text of its panels (those not empty, in
// order, separated by two blanks), or, while all are empty, the name the program gave it.
class TStatusBarAccessible : public QAccessibleWidget {
public:
    explicit TStatusBarAccessible(TStatusBar* bar);
    QString text(QAccessible::Text type) const override;

private:
    const TStatusBar* Bar() const;
};

// Registers the factory for TStatusBar (StatusBar), TSplitter (Splitter), TPanel (Pane) and
// TImage (Graphic). Their constructors call it; further calls do nothing.
void InstallControlAccessibility();

// Tells assistive technologies that the object's accessible name changed (nothing when none
// is listening).
void NotifyAccessibleNameChanged(QObject* object);
