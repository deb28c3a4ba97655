// The volumes a user would call drives: which mounted file systems the drive box lists, how
// each is written, and which volume holds a given path.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class TVolumeKind { Fixed, Removable, Optical, Network, Ram };

struct TVolume {
    QByteArray root;  // the mount point, exact bytes; the volume's "drive"
    QString text;     // "root [label]"; "root source" for a network file system; removable: "root"
    TVolumeKind kind = TVolumeKind::Fixed;
};

// One line of the mount table.
struct TMountEntry {
    QByteArray root;
    QByteArray fsType;
    QByteArray device;  // the mount source: a device, "server:/export", "//host/share", ...
    QString label;
    bool ready = true;     // valid and ready
    bool isFolder = true;  // false for a file bind-mounted over a file (/etc/hosts in a container)
};

// The volume a mount entry stands for, or nothing when the drive box hides it. A removable
// medium (mounted below /media or /run/media) is written as its root alone, label unread.
// Hidden: kernel and pseudo file systems (proc, sysfs, cgroup, ...), RAM and image file
// systems (tmpfs, ramfs, squashfs), overlays, anything mounted below /proc, /sys, /dev or
// /run (but /run/media), anything not ready and anything that is not a folder.
std::optional<TVolume> VolumeOf(const TMountEntry& mount);

// The listed volumes, sorted by root path, so "/" comes first. "/" is always listed, even
// when the drive box would hide its type (the overlay root of a container): every absolute
// path then lies on some listed volume.
class TVolumeTable {
public:
    TVolumeTable();  // "/" alone
    explicit TVolumeTable(const std::vector<TMountEntry>& mounts);
    explicit TVolumeTable(std::vector<TVolume> volumes);

    const std::vector<TVolume>& Volumes() const { return m_volumes; }
    // The root of the listed volume holding path: the longest root that path equals or lies
    // below. Folders of hidden volumes belong to the listed volume above them.
    QByteArray RootOf(const QByteArray& path) const;
    bool IsRoot(const QByteArray& path) const;
    int IndexOf(const QByteArray& root) const;  // -1 when not listed

private:
    void Normalise();
    std::vector<TVolume> m_volumes;
};

// The mount points, types and sources of /proc/self/mountinfo's text (labels unset, every
// mount ready and a folder).
std::vector<TMountEntry> ParseMountInfo(const QByteArray& text);

// The system's volumes: the mount table from /proc/self/mountinfo, labels from udev's links
// in /dev/disk/by-label, and whether each mount answers statfs and is a folder asked off the
// calling thread, waiting at most kFileSystemTimeLimit in all. The calling thread never
// waits on a mount: one that does not answer in time is listed as ready, and reading its
// folders, limited the same way, fails.
TVolumeTable SystemVolumes();

// Where the panes take their volumes from: the system, or a test's own table.
using TVolumeSource = std::function<TVolumeTable()>;
