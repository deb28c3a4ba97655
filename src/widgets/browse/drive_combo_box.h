// drive_combo_box: the drive box, one entry per mounted volume a user would call a drive.
#pragma once

#include "platform/notify_event.h"
#include "controls/control.h"
#include "files/volume_list.h"

#include <QByteArray>
#include <QComboBox>

#include <vector>

// TDriveComboBox is a drop-down list of the volumes of its volume source, each shown with
// the picture of its kind and its text ("/ []", "/media/stick", "/mnt/nas host:/x").
// Drive is the root path of the selected volume, or empty before set-up. The list is built
// when the box is first shown or SetUp is called, and read afresh each time it drops down,
// so a volume unmounted since is no longer offered and a new one is; the selected entry
// stays while its volume is there.
class TDriveComboBox : public TControl<QComboBox> {
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    QByteArray Drive() const { return m_drive; }
    // Selects the volume with that root and fires OnChange when the drive changes; a root
    // that is not listed changes nothing.
    void SetDrive(const QByteArray& root);

    // Builds the list, selects the volume of the process's current folder and fires
    // OnChange once. Runs by itself when the box is first shown.
    void SetUp();

    // Where the volumes come from: the system's by default; tests give their own.
    void SetVolumeSource(TVolumeSource source) { m_volumeSource = std::move(source); }

    TNotifyEvent OnChange;

    void showPopup() override;

protected:
    // Alt+Down opens the list here, whatever a window-wide key of that name does elsewhere.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Drawn flat, without a 3-D edge: a one-line border in the window-text colour around
    // the parent colour, the selected volume's picture and text in TextRect, and the drop
    // button at the right end.
    void paintEvent(QPaintEvent* event) override;
    QRect TextRect() const;
    QRect DropButtonRect() const;

private:
    // Puts the table's volumes in the list, with the entry of Drive selected (none when its
    // volume has gone). Fires nothing.
    void Fill(const TVolumeTable& table);
    // A user pick: takes the root as Drive and fires OnChange when it differs, then fires
    // OnChange once more in any case.
    void Picked(int index);

    TVolumeSource m_volumeSource;
    std::vector<TVolume> m_volumes;  // parallel to the entries
    QByteArray m_drive;
    bool m_isSetUp = false;
};
