// The drive box: builds its list from the volume source and reports picks through OnChange.
#include "drive_combo_box.h"

#include "browse_pictures.h"
#include "dir_listing.h"
#include "focus_rect.h"

#include <QShowEvent>

TDriveComboBox::TDriveComboBox(QWidget* parent) : TControl<QComboBox>(parent), m_volumeSource(SystemVolumes)
{
    setEditable(false);
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user only (mouse, keys, wheel), never from setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
    InstallFocusRect(this);
}

void TDriveComboBox::SetUp()
{
    m_isSetUp = true;
    const TVolumeTable table = m_volumeSource();
    m_volumes = table.Volumes();
    clear();
    for (const TVolume& volume : m_volumes)
        addItem(QIcon(DrivePicture(volume.kind)), volume.text);
    const QByteArray here = CurrentFolder();
    m_drive = table.RootOf(here.isEmpty() ? QByteArray("/") : here);
    setCurrentIndex(table.IndexOf(m_drive));
    Fire(OnChange, this);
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
    const QByteArray previous = m_drive;
    m_drive = m_volumes[std::size_t(index)].root;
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
