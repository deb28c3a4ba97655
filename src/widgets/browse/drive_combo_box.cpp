// The drive box: builds its list from the volume source and reports picks through OnChange.
#include "browse/drive_combo_box.h"

#include "browse/browse_pictures.h"
#include "accessibility/control_accessible.h"
#include "files/dir_listing.h"
#include "controls/focus_rect.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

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

TDriveComboBoxAccessible::TDriveComboBoxAccessible(TDriveComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{}

TDriveComboBox* TDriveComboBoxAccessible::Box() const
{
    return static_cast<TDriveComboBox*>(widget());
}

QString TDriveComboBoxAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        const QString name = widget()->accessibleName();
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
    state.collapsed = !state.expanded;
    return state;
}

int TDriveComboBoxAccessible::childCount() const
{
    return 1;
}

QAccessibleInterface* TDriveComboBoxAccessible::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
}

int TDriveComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child != nullptr && child->object() == Box()->view() ? 0 : -1;
}

QStringList TDriveComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void TDriveComboBoxAccessible::doAction(const QString& actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (Box()->view()->isVisible())
        Box()->hidePopup();
    else
        Box()->showPopup();
}

void* TDriveComboBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TDriveComboBoxAccessible::text(int startOffset, int endOffset) const
{
    const QString value = Box()->currentText();
    startOffset = std::clamp(startOffset, 0, int(value.size()));
    endOffset = endOffset < 0 ? int(value.size()) : std::clamp(endOffset, startOffset, int(value.size()));
    return value.mid(startOffset, endOffset - startOffset);
}

int TDriveComboBoxAccessible::characterCount() const
{
    return int(Box()->currentText().size());
}

QString TDriveComboBoxAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : TControl<QComboBox>(parent), m_volumeSource(SystemVolumes)
{
    setEditable(false);
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The dropped list as a plain list in the box's colours, not as a styled menu.
    setItemDelegate(new QStyledItemDelegate(this));
    view()->viewport()->setBackgroundRole(QPalette::Window);
    // activated comes from the user only (mouse, keys, wheel), never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
    InstallFocusRect(this);
    InstallControlAccessible<TDriveComboBox, TDriveComboBoxAccessible>();
}

void TDriveComboBox::SetUp()
{
    m_isSetUp = true;
    const TVolumeTable table = m_volumeSource();
    const QByteArray here = CurrentFolder();
    m_drive = table.RootOf(here.isEmpty() ? QByteArray("/") : here);
    Fill(table);
    Fire(OnChange, this);
}

void TDriveComboBox::Fill(const TVolumeTable& table)
{
    const std::vector<TVolume>& volumes = table.Volumes();
    const auto same = [](const TVolume& a, const TVolume& b) {
        return a.root == b.root && a.text == b.text && a.kind == b.kind;
    };
    if (count() == int(volumes.size()) && std::equal(volumes.begin(), volumes.end(), m_volumes.begin(), same))
        return;
    m_volumes = volumes;
    clear();
    for (const TVolume& volume : m_volumes)
        addItem(QIcon(DrivePicture(volume.kind)), volume.text);
    setCurrentIndex(table.IndexOf(m_drive));
}

void TDriveComboBox::showPopup()
{
    // Reading the volumes can fail for lack of memory: the failure goes to the error
    // report, and the list drops down as it was.
    Fire([this](QObject*) { Fill(m_volumeSource()); }, this);
    QComboBox::showPopup();
    // The style lays the list over the box, its current entry on the box's own, and widens
    // it to its longest entry. The list drops down below the box instead, as wide as the box
    // (a longer entry is cut at its edge), or stands above it where the screen has no room.
    QWidget* popup = view()->window();
    if (popup == window() || !popup->isVisible())
        return;
    const QRect area = screen()->availableGeometry();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (at.y() + popup->height() > area.bottom() + 1) {
        const int above = mapToGlobal(QPoint(0, 0)).y() - popup->height();
        if (above >= area.top())
            at.setY(above);
    }
    popup->setGeometry(QRect(at, QSize(width(), popup->height())));
}

void TDriveComboBox::SetDrive(const QByteArray& root)
{
    const QByteArray wanted = StripTrailingSlashes(root);
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes[i].root != wanted)
            continue;
        if (wanted == m_drive)
            return;
        m_drive = wanted;
        setCurrentIndex(int(i));
        Fire(OnChange, this);
        return;
    }
}

void TDriveComboBox::Picked(int index)
{
    if (index < 0 || std::size_t(index) >= m_volumes.size())
        return;
    // A volume unmounted while the list was down is not entered: its mount point would show
    // as an empty folder. The list is read afresh and the drive stays.
    const QByteArray picked = m_volumes[std::size_t(index)].root;
    const TVolumeTable table = m_volumeSource();
    if (table.IndexOf(picked) < 0) {
        Fill(table);
        return;
    }
    const QByteArray previous = m_drive;
    m_drive = picked;
    if (m_drive != previous)
        Fire(OnChange, this);
    Fire(OnChange, this);
}

bool TDriveComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            event->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

void TDriveComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    if (!m_isSetUp)
        SetUp();
}

QRect TDriveComboBox::DropButtonRect() const
{
    const int side = height() - 2;
    return QRect(width() - 1 - side, 1, side, side);
}

QRect TDriveComboBox::TextRect() const
{
    return QRect(2, 2, DropButtonRect().left() - 4, height() - 4);
}

void TDriveComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.fillRect(rect(), palette().brush(group, QPalette::Window));
    painter.setPen(palette().color(group, QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect button = DropButtonRect();
    painter.fillRect(button, palette().brush(group, QPalette::Button));
    painter.drawLine(button.topLeft() - QPoint(1, 0), button.bottomLeft() - QPoint(1, 0));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button.adjusted(3, 3, -3, -3);
    arrow.palette.setColor(QPalette::ButtonText, palette().color(group, QPalette::ButtonText));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    const QRect text = TextRect();
    int left = text.left() + 1;
    const QIcon icon = itemIcon(currentIndex());
    if (!icon.isNull()) {
        const QSize size = iconSize();
        icon.paint(&painter, QRect(QPoint(left, text.top() + (text.height() - size.height()) / 2), size));
        left += size.width() + 3;
    }
    // A text too long for the box is cut at the edge of its field.
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(QRect(left, text.top(), text.right() - left, text.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentText());
}
