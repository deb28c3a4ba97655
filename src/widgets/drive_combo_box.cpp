// The drive box: builds its list from the volume source and reports picks through OnChange.
#include "drive_combo_box.h"

#include "browse_pictures.h"
#include "dir_listing.h"

#include <QShowEvent>

#include <algorithm>

TDriveComboBox::TDriveComboBox(QWidget* parent) : TControl<QComboBox>(parent), m_volumeSource(SystemVolumes)
{
    setEditable(false);
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user only (mouse, keys, wheel), never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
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

void TDriveComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    if (!m_isSetUp)
        SetUp();
}
