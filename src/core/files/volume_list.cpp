// Which mounted file systems count as drives, how they are written, and path-to-volume lookup.
#include "files/volume_list.h"

#include "decoding.h"
#include "files/dir_listing.h"
#include "files/display_name.h"
#include "files/timed_call.h"

#include <QByteArrayList>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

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

namespace {

// A field of the mount table with its octal escapes (\040 for a blank, \011, \012, \134)
// undone.
QByteArray Unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            bytes.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.push_back(field[i]);
        }
    }
    return bytes;
}

// A label as udev writes it in a link name: "\x20" for a blank and the like.
QString LabelOfLinkName(const QByteArray& name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.push_back(char(value));
                i += 3;
                continue;
            }
        }
        bytes.push_back(name[i]);
    }
    return DisplayName(bytes);
}

QByteArray ReadWhole(const char* path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got <= 0)
            break;
        text.append(block, got);
    }
    ::close(fd);
    return text;
}

QByteArray RealPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray result(real);
    std::free(real);
    return result;
}

// The labels of the block devices, by device path, from udev's links in /dev (never from the
// mounted file systems themselves, which may not answer).
std::map<QByteArray, QString> DeviceLabels()
{
    std::map<QByteArray, QString> labels;
    const QByteArray folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return labels;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray device = RealPath(folder + '/' + name);
        if (!device.isEmpty())
            labels[device] = LabelOfLinkName(name);
    }
    ::closedir(dir);
    return labels;
}

// One look at a mounted file system, made on a thread of its own: whether statfs answers and
// whether its root is a folder. A look that never ends stays here, so later tables do not
// wait for the same mount again.
struct TProbe {
    bool done = false;
    bool ready = false;
    bool isFolder = false;
};

struct TProbeRound {
    std::mutex mutex;
    std::condition_variable finished;
};

std::mutex g_probesMutex;
std::map<QByteArray, std::shared_ptr<TProbe>>* g_outstanding = nullptr;  // outlives exit

// A child made by fork has none of the probing threads: it forgets their looks.
void ForgetProbesInChild()
{
    new (&g_probesMutex) std::mutex;
    g_outstanding = nullptr;
}

std::map<QByteArray, std::shared_ptr<TProbe>>& OutstandingProbes()
{
    static const int registered = ::pthread_atfork(nullptr, nullptr, ForgetProbesInChild);
    (void)registered;
    if (!g_outstanding)
        g_outstanding = new std::map<QByteArray, std::shared_ptr<TProbe>>;
    return *g_outstanding;
}

// Looks at every mount in parallel and waits at most the time limit for all of them. A mount
// that has not answered by then (or is still busy with an earlier look) counts as ready, so
// that it is listed, but its folders are read with the same limit and then cannot be read.
void ProbeMounts(std::vector<TMountEntry>& mounts)
{
    auto round = std::make_shared<TProbeRound>();
    std::vector<std::shared_ptr<TProbe>> probes(mounts.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        TMountEntry probeAs = mounts[i];
        probeAs.ready = probeAs.isFolder = true;
        if (!VolumeOf(probeAs) && mounts[i].root != "/")
            continue;  // hidden whatever it answers
        const std::lock_guard lock(g_probesMutex);
        auto& outstanding = OutstandingProbes();
        if (const auto busy = outstanding.find(mounts[i].root); busy != outstanding.end())
            continue;
        auto probe = std::make_shared<TProbe>();
        probes[i] = probe;
        outstanding[mounts[i].root] = probe;
        std::thread([probe, round, root = mounts[i].root] {
            struct statfs fs {};
            struct stat info {};
            const bool ready = ::statfs(root.constData(), &fs) == 0;
            const bool isFolder = ::stat(root.constData(), &info) == 0 && S_ISDIR(info.st_mode);
            {
                const std::lock_guard lock(g_probesMutex);
                OutstandingProbes().erase(root);
            }
            const std::lock_guard lock(round->mutex);
            probe->ready = ready;
            probe->isFolder = isFolder;
            probe->done = true;
            round->finished.notify_all();
        }).detach();
    }
    std::unique_lock lock(round->mutex);
    round->finished.wait_for(lock, kFileSystemTimeLimit, [&] {
        return std::all_of(probes.begin(), probes.end(), [](const auto& probe) { return !probe || probe->done; });
    });
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (probes[i] && probes[i]->done) {
            mounts[i].ready = probes[i]->ready;
            mounts[i].isFolder = probes[i]->isFolder;
        }
    }
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(const QByteArray& text)
{
    std::vector<TMountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        TMountEntry mount;
        mount.root = Unescaped(fields[4]);
        mount.fsType = Unescaped(fields[dash + 1]);
        mount.device = Unescaped(fields[dash + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

TVolumeTable SystemVolumes()
{
    std::vector<TMountEntry> mounts = ParseMountInfo(ReadWhole("/proc/self/mountinfo"));
    const std::map<QByteArray, QString> labels = DeviceLabels();
    for (TMountEntry& mount : mounts) {
        if (KindOf(mount) == TVolumeKind::Removable || !mount.device.startsWith("/dev/"))
            continue;
        if (const auto label = labels.find(RealPath(mount.device)); label != labels.end())
            mount.label = label->second;
    }
    ProbeMounts(mounts);
    return TVolumeTable(mounts);
}
