// Which mounted file systems count as drives, how they are written, and path-to-volume lookup.
#include "files/volume_list.h"

#include "decoding.h"
#include "files/dir_listing.h"
#include "files/display_name.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// Kernel interfaces, memory-backed and image file systems, unions and sandbox mounts.
constexpr std::array kHiddenTypes = {
    "proc"sv,          "sysfs"sv,     "devtmpfs"sv,        "devpts"sv,      "tmpfs"sv,
    "ramfs"sv,         "squashfs"sv,  "overlay"sv,         "overlayfs"sv,   "aufs"sv,
    "rootfs"sv,        "cgroup"sv,    "cgroup2"sv,         "securityfs"sv,  "debugfs"sv,
    "tracefs"sv,       "configfs"sv,  "fusectl"sv,         "pstore"sv,      "bpf"sv,
    "mqueue"sv,        "hugetlbfs"sv, "autofs"sv,          "binfmt_misc"sv, "efivarfs"sv,
    "rpc_pipefs"sv,    "nsfs"sv,      "selinuxfs"sv,       "nfsd"sv,        "usbfs"sv,
    "devfs"sv,         "none"sv,      "fuse.gvfsd-fuse"sv, "fuse.portal"sv, "fuse.lxcfs"sv,
    "fuse.snapfuse"sv,
};

constexpr std::array kNetworkTypes = {
    "nfs"sv,
    "nfs4"sv,
    "cifs"sv,
    "smb3"sv,
    "smbfs"sv,
    "ncpfs"sv,
    "afs"sv,
    "ceph"sv,
    "glusterfs"sv,
    "9p"sv,
    "davfs"sv,
    "coda"sv,
    "lustre"sv,
    "fuse.sshfs"sv,
    "fuse.rclone"sv,
    "fuse.s3fs"sv,
    "fuse.curlftpfs"sv,
    "fuse.davfs2"sv,
    "fuse.glusterfs"sv,
    "fuse.ceph-fuse"sv,
    "fuse.smbnetfs"sv,
    "fuse.gcsfuse"sv,
    "fuse.goofys"sv,
    "fuse.httpfs2"sv,
};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, const QByteArray& value)
{
    const std::string_view v(value.constData(), std::size_t(value.size()));
    return std::find(list.begin(), list.end(), v) != list.end();
}

bool IsBelow(const QByteArray& root, const char* folder)
{
    return IsPathAtOrBelow(root, QByteArray(folder));
}

bool IsHiddenPlace(const QByteArray& root)
{
    if (IsBelow(root, "/run"))
        return !IsBelow(root, "/run/media") || root == "/run/media";
    return IsBelow(root, "/proc") || IsBelow(root, "/sys") || IsBelow(root, "/dev");
}

TVolumeKind KindOf(const TMountEntry& mount)
{
    if (Contains(kNetworkTypes, mount.fsType))
        return TVolumeKind::Network;
    if (mount.fsType == "iso9660" || mount.fsType == "udf")
        return TVolumeKind::Optical;
    if (mount.device.startsWith("/dev/zram") || mount.device.startsWith("/dev/ram"))
        return TVolumeKind::Ram;
    if ((IsBelow(mount.root, "/media") && mount.root != "/media")
        || (IsBelow(mount.root, "/run/media") && mount.root != "/run/media"))
        return TVolumeKind::Removable;
    return TVolumeKind::Fixed;
}

QString TextOf(const QByteArray& root, const QString& label, const QByteArray& source)
{
    if (!source.isEmpty())
        return DisplayName(root) + u' ' + DisplayName(source);
    return DisplayName(root) + QStringLiteral(" [") + ShowBidiControls(label) + u']';
}

TVolume RootVolume()
{
    return TVolume{"/", TextOf("/", QString(), QByteArray()), TVolumeKind::Fixed};
}

}  // namespace

std::optional<TVolume> VolumeOf(const TMountEntry& mount)
{
    if (!mount.ready || !mount.isFolder || !mount.root.startsWith('/'))
        return std::nullopt;
    if (Contains(kHiddenTypes, mount.fsType) || IsHiddenPlace(mount.root))
        return std::nullopt;
    const TVolumeKind kind = KindOf(mount);
    // A removable medium is shown by its root alone: its label is not read.
    if (kind == TVolumeKind::Removable)
        return TVolume{mount.root, DisplayName(mount.root), kind};
    const QByteArray source = kind == TVolumeKind::Network ? mount.device : QByteArray();
    return TVolume{mount.root, TextOf(mount.root, mount.label, source), kind};
}

TVolumeTable::TVolumeTable()
{
    Normalise();
}

TVolumeTable::TVolumeTable(const std::vector<TMountEntry>& mounts)
{
    for (const TMountEntry& mount : mounts) {
        if (std::optional<TVolume> volume = VolumeOf(mount))
            m_volumes.push_back(std::move(*volume));
        else if (mount.root == "/" && mount.isFolder)
            m_volumes.push_back(TVolume{"/", TextOf("/", mount.label, QByteArray()), TVolumeKind::Fixed});
    }
    Normalise();
}

TVolumeTable::TVolumeTable(std::vector<TVolume> volumes) : m_volumes(std::move(volumes))
{
    Normalise();
}

// Sorts by root, keeps one entry per root (the mount listed last, which hides the ones
// below it), and makes sure "/" is there.
void TVolumeTable::Normalise()
{
    for (TVolume& volume : m_volumes)
        volume.root = StripTrailingSlashes(volume.root);
    std::stable_sort(m_volumes.begin(), m_volumes.end(),
                     [](const TVolume& a, const TVolume& b) { return a.root < b.root; });
    std::vector<TVolume> unique;
    for (TVolume& volume : m_volumes) {
        if (!unique.empty() && unique.back().root == volume.root)
            unique.back() = std::move(volume);
        else
            unique.push_back(std::move(volume));
    }
    m_volumes = std::move(unique);
    if (m_volumes.empty() || m_volumes.front().root != "/")
        m_volumes.insert(m_volumes.begin(), RootVolume());
}

QByteArray TVolumeTable::RootOf(const QByteArray& path) const
{
    QByteArray best = "/";
    for (const TVolume& volume : m_volumes) {
        if (volume.root.size() > best.size() && IsPathAtOrBelow(path, volume.root))
            best = volume.root;
    }
    return best;
}

bool TVolumeTable::IsRoot(const QByteArray& path) const
{
    return IndexOf(StripTrailingSlashes(path)) >= 0;
}

int TVolumeTable::IndexOf(const QByteArray& root) const
{
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes[i].root == root)
            return int(i);
    }
    return -1;
}

TVolumeTable SystemVolumes()
{
    std::vector<TMountEntry> mounts;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        TMountEntry mount;
        mount.root = QFile::encodeName(storage.rootPath());
        mount.fsType = storage.fileSystemType();
        mount.device = storage.device();
        if (KindOf(mount) != TVolumeKind::Removable)
            mount.label = storage.name();
        mount.ready = storage.isValid() && storage.isReady();
        mount.isFolder = PathKind(mount.root) == TPathKind::Folder;
        mounts.push_back(std::move(mount));
    }
    return TVolumeTable(mounts);
}
