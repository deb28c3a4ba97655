// Accessibility of our controls where Qt's own would mislead: roles and names for the
// windows, the status bar, splitters, panels, images and the radio buttons.
#pragma once

#include <QAccessibleWidget>

class QObject;
class TDriveComboBox;
class TRadioButton;
class TStatusBar;

// A status bar is a StatusBar whose name is the text of its panels (those not empty, in
// order, separated by two blanks), or, while all are empty, the name the program gave it.
// Its panels are painted, not widgets; the size grip in its corner (a mouse handle, Qt's
// "unknown" role) is not shown as a child, so the bar has none.
class TStatusBarAccessible : public QAccessibleWidget {
public:
    explicit TStatusBarAccessible(TStatusBar* bar);
    QString text(QAccessible::Text type) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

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

// The drive box is a ComboBox named by the program ("Drive"), whose value is the entry shown
// ("/ []"), as its text and as its Value; Qt's own combo box on Linux would take the entry as
// its name. Its child is the drop-down list; it expands and collapses it.
class TDriveComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TDriveComboBoxAccessible(TDriveComboBox* box);
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The entry shown, read-only, as text.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TDriveComboBox* Box() const;
};

// Registers the factory for TForm (Window), TStatusBar (StatusBar), TSplitter (Splitter),
// TPanel (Pane), TImage (Graphic), TRadioButton, TDriveComboBox, and the folder tree and file
// list (TItemViewAccessible). Their constructors call it; further calls
// do nothing.
void InstallControlAccessibility();

// Tells assistive technologies that the object's accessible name changed (nothing when none
// is listening).
void NotifyAccessibleNameChanged(QObject* object);
