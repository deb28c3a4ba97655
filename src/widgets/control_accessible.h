// Accessibility of our controls where Qt's own would mislead: roles and names for the
// windows, the status bar, splitters, panels, images and the radio buttons.
#pragma once

#include <QAccessibleWidget>

class QObject;
class TRadioButton;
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

// Registers the factory for TForm (Window), TStatusBar (StatusBar), TSplitter (Splitter),
// TPanel (Pane), TImage (Graphic) and TRadioButton. Their constructors call it; further calls
// do nothing.
void InstallControlAccessibility();

// Tells assistive technologies that the object's accessible name changed (nothing when none
// is listening).
void NotifyAccessibleNameChanged(QObject* object);
