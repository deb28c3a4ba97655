// Accessibility of our controls: the status bar's name, the radio buttons, the roles of all.
#include "control_accessible.h"

#include "directory_outline.h"
#include "drive_combo_box.h"
#include "file_list_box.h"
#include "form.h"
#include "image.h"
#include "item_view_accessible.h"
#include "panel.h"
#include "radio_button.h"
#include "splitter.h"
#include "status_bar.h"

#include <QStringList>

#include <algorithm>

namespace {

// The first cast that fits decides, so if one of these classes is ever derived from another, the
// derived one must be tested first. The class name Qt passes is ignored.
QAccessibleInterface* ControlFactory(const QString&, QObject* object)
{
    // The widget classes carry no meta-object of their own, so the class is told by its type.
    if (auto* bar = dynamic_cast<TStatusBar*>(object))
        return new TStatusBarAccessible(bar);
    if (auto* splitter = dynamic_cast<TSplitter*>(object))
        return new QAccessibleWidget(splitter, QAccessible::Splitter);
    if (auto* panel = dynamic_cast<TPanel*>(object))
        return new QAccessibleWidget(panel, QAccessible::Pane);
    if (auto* image = dynamic_cast<TImage*>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    if (auto* button = dynamic_cast<TRadioButton*>(object))
        return new TRadioButtonAccessible(button);
    if (auto* box = dynamic_cast<TDriveComboBox*>(object))
        return new TDriveComboBoxAccessible(box);
    if (auto* tree = dynamic_cast<TDirectoryOutline*>(object))
        return new TItemViewAccessible(tree, QAccessible::Tree);
    if (auto* list = dynamic_cast<TFileListBox*>(object))
        return new TItemViewAccessible(list, QAccessible::List);
    if (auto* form = dynamic_cast<TForm*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);  // its caption is its name
    // Null leaves the object to Qt's other factories, so widgets not named here keep the interface
    // Qt gives them.
    return nullptr;
}

}  // namespace

void InstallControlAccessibility()
{
    // A local static is initialised once, even with several threads calling, so the factory is
    // installed by the first call and later calls pass straight through.
    static const bool installed = [] {
        QAccessible::installFactory(&ControlFactory);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleNameChanged(QObject* object)
{
    if (!QAccessible::isActive())
        return;
    // The event can live on the stack because updateAccessibility uses it during the call and
    // doesn't take ownership.
    QAccessibleEvent event(object, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

TStatusBarAccessible::TStatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

// The cast holds because the constructor accepts nothing but a TStatusBar.
const TStatusBar* TStatusBarAccessible::Bar() const { return static_cast<const TStatusBar*>(widget()); }

QString TStatusBarAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name)
        return QAccessibleWidget::text(type);
    // Rebuilt from the panels at each query, so nothing has to be kept in step. Panels "3 files",
    // "" and "12 KB" give "3 files  12 KB"; the empty one adds no separator.
    QStringList texts;
    for (int i = 0; i < Bar()->PanelCount(); ++i) {
        const QString text = Bar()->Panels(i).Text();
        if (!text.isEmpty())
            texts << text;
    }
    if (!texts.isEmpty())
        return texts.join(QStringLiteral("  "));
    // Reached while no panel has text. The fixed wording keeps the bar from being nameless when
    // the program set no name either.
    const QString name = widget()->accessibleName();
    return name.isEmpty() ? QStringLiteral("Status bar") : name;
}

TRadioButtonAccessible::TRadioButtonAccessible(TRadioButton* button)
    : QAccessibleWidget(button, QAccessible::RadioButton)
{
}

TRadioButton* TRadioButtonAccessible::Button() const { return static_cast<TRadioButton*>(widget()); }

QAccessible::State TRadioButtonAccessible::state() const
{
    // Starting from the base state keeps the general flags, such as focus and disabled; the lines
    // below add just what belongs to a radio button.
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Button()->Checked();
    state.pressed = Button()->isDown();
    return state;
}

QString TRadioButtonAccessible::text(QAccessible::Text type) const
{
    // A name set on the widget wins over the caption, and the other text types go to the base
    // class.
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
        return Button()->Caption();
    return QAccessibleWidget::text(type);
}

QStringList TRadioButtonAccessible::actionNames() const
{
    QStringList names;
    // Toggle comes first in the list and is left out while the button is disabled, to match
    // doAction, which then does nothing.
    if (widget()->isEnabled())
        names << toggleAction();
    return names + QAccessibleWidget::actionNames();
}

void TRadioButtonAccessible::doAction(const QString& actionName)
{
    // As a click: checks an unchecked button and fires its OnClick; a checked one stays.
    if (actionName == toggleAction() || actionName == pressAction()) {
        // A disabled button still ends in the return below, so its toggle or press isn't handed on
        // to the base class.
        if (widget()->isEnabled())
            Button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

TDriveComboBoxAccessible::TDriveComboBoxAccessible(TDriveComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

TDriveComboBox* TDriveComboBoxAccessible::Box() const { return static_cast<TDriveComboBox*>(widget()); }

QString TDriveComboBoxAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        const QString name = widget()->accessibleName();
        // With no name set, the entry shown serves as both name and value, so the box is never
        // announced without its drive.
        return name.isEmpty() ? Box()->currentText() : name;
    }
    case QAccessible::Value:
        return Box()->currentText();
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State TDriveComboBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = Box()->view()->isVisible();
    // Derived from expanded so that exactly one of the two flags is set.
    state.collapsed = !state.expanded;
    return state;
}

int TDriveComboBoxAccessible::childCount() const { return 1; }

QAccessibleInterface* TDriveComboBoxAccessible::child(int index) const
{
    // The single child is the list's view itself, present in the count whether or not the popup is
    // open.
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
}

int TDriveComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Compares the underlying objects, not the interface pointers, to recognise the view that
    // child(0) stands for.
    return child != nullptr && child->object() == Box()->view() ? 0 : -1;
}

QStringList TDriveComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void TDriveComboBoxAccessible::doAction(const QString& actionName)
{
    // Other actions are dropped and not passed to the base class, in line with actionNames, which
    // offers these two alone.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    // Both actions toggle: the same request opens a closed list and closes an open one.
    if (Box()->view()->isVisible())
        Box()->hidePopup();
    else
        Box()->showPopup();
}

void* TDriveComboBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The class has two bases, and the caller turns the void pointer back into a
    // QAccessibleTextInterface. The cast must therefore pick that base's address; a plain "this"
    // would point to the wrong part of the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TDriveComboBoxAccessible::text(int startOffset, int endOffset) const
{
    const QString value = Box()->currentText();
    // The start is clamped first because it is the lower bound for the end, which keeps the length
    // from going negative. A negative end means the end of the text. With six characters, (2, -1)
    // gives the last four, (4, 2) gives an empty string and (-3, 99) gives all six.
    startOffset = std::clamp(startOffset, 0, int(value.size()));
    endOffset = endOffset < 0 ? int(value.size()) : std::clamp(endOffset, startOffset, int(value.size()));
    return value.mid(startOffset, endOffset - startOffset);
}

int TDriveComboBoxAccessible::characterCount() const { return int(Box()->currentText().size()); }

// The whole entry is one run without attributes, whatever offset is asked for.
QString TDriveComboBoxAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
