// The drive box: builds its list from the volume source and reports picks through OnChange.
#include "drive_combo_box.h"

#include "browse_pictures.h"
#include "dir_listing.h"
#include "focus_rect.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QShowEvent>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>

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
}

void TDriveComboBox::SetUp()
{
    // Set before the volumes are read, so a later show does not start a second set-up, even when
    // this one fails part-way.
    m_isSetUp = true;
    const TVolumeTable table = m_volumeSource();
    const QByteArray here = CurrentFolder();
    // Drive must be known before Fill, which selects the entry by it. Both use the one table, so
    // root and index come from the same reading. An unknown current folder counts as "/".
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
    // An unchanged list is left alone, selection included. The counts are compared first, since
    // std::equal would otherwise read past the end of m_volumes when the new list is longer.
    if (count() == int(volumes.size()) && std::equal(volumes.begin(), volumes.end(), m_volumes.begin(), same))
        return;
    m_volumes = volumes;
    clear();
    for (const TVolume& volume : m_volumes)
        addItem(QIcon(DrivePicture(volume.kind)), volume.text);
    // Adding the first entry to an empty combo box makes it current, so the selection is set
    // explicitly, also when the index is negative and nothing is to be selected.
    setCurrentIndex(table.IndexOf(m_drive));
}

void TDriveComboBox::showPopup()
{
    // Reading the volumes can fail for lack of memory: the failure goes to the error
    // report, and the list drops down as it was.
    Fire([this](QObject*) { Fill(m_volumeSource()); }, this);
    // Comes after the refill, so the list drops down with the new entries.
    QComboBox::showPopup();
}

// Searches the entries from the last Fill and does not read the volumes again, so before set-up
// nothing matches.
void TDriveComboBox::SetDrive(const QByteArray& root)
{
    const QByteArray wanted = StripTrailingSlashes(root);
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes[i].root != wanted)
            continue;
        if (wanted == m_drive)
            return;
        m_drive = wanted;
        // Does not emit activated, so Picked stays out of it and OnChange fires just once, with
        // Drive already new for its handlers.
        setCurrentIndex(int(i));
        Fire(OnChange, this);
        return;
    }
}

void TDriveComboBox::Picked(int index)
{
    // Keeps the lookup within m_volumes, which runs parallel to the entries.
    if (index < 0 || std::size_t(index) >= m_volumes.size())
        return;
    // A volume unmounted while the list was down is not entered: its mount point would show
    // as an empty folder. The list is read afresh and the drive stays.
    const QByteArray picked = m_volumes[std::size_t(index)].root;
    const TVolumeTable table = m_volumeSource();
    if (table.IndexOf(picked) < 0) {
        // The box already shows the picked entry by now. As its volume is missing from the new
        // table, the lists differ, and Fill rebuilds and puts the selection back on the unchanged
        // m_drive.
        Fill(table);
        return;
    }
    // Kept for the comparison, because m_drive is replaced before any handler runs and asks for
    // Drive.
    const QByteArray previous = m_drive;
    m_drive = picked;
    if (m_drive != previous)
        Fire(OnChange, this);
    Fire(OnChange, this);
}

void TDriveComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    if (!m_isSetUp)
        SetUp();
}

// A square inside the one-pixel border. A box of 100 by 24 gives side 22 at x 77, covering 77 to
// 98 and leaving column 99 to the border.
QRect TDriveComboBox::DropButtonRect() const
{
    const int side = height() - 2;
    return QRect(width() - 1 - side, 1, side, side);
}

QRect TDriveComboBox::TextRect() const
{
    // In the same box the button starts at 77, so the text area is 73 wide and covers 2 to 74.
    // Column 76 holds the dividing line, with one pixel free before it.
    return QRect(2, 2, DropButtonRect().left() - 4, height() - 4);
}

void TDriveComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An enabled box uses the active colours even in an inactive window, so it looks the same
    // whichever window has the focus.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.fillRect(rect(), palette().brush(group, QPalette::Window));
    painter.setPen(palette().color(group, QPalette::WindowText));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
    // shrunk to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect button = DropButtonRect();
    painter.fillRect(button, palette().brush(group, QPalette::Button));
    painter.drawLine(button.topLeft() - QPoint(1, 0), button.bottomLeft() - QPoint(1, 0));
    QStyleOption arrow;
    arrow.initFrom(this);
    // Set after initFrom, which fills in the whole widget's rectangle. A button of 22 leaves 16 by
    // 16 for the arrow.
    arrow.rect = button.adjusted(3, 3, -3, -3);
    arrow.palette.setColor(QPalette::ButtonText, palette().color(group, QPalette::ButtonText));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    const QRect text = TextRect();
    int left = text.left() + 1;
    // With nothing selected the index is -1 and the icon null, so the text starts at the left
    // edge.
    const QIcon icon = itemIcon(currentIndex());
    if (!icon.isNull()) {
        const QSize size = iconSize();
        // Centres the picture vertically: with a text area from y 2 and 20 high, a 16-pixel
        // picture starts at 4. The text then begins at 3 + 16 + 3 = 22.
        icon.paint(&painter, QRect(QPoint(left, text.top() + (text.height() - size.height()) / 2), size));
        left += size.width() + 3;
    }
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(QRect(left, text.top(), text.right() - left, text.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, text.right() - left));
}
