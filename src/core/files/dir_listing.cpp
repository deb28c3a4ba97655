// Folder listing with open/readdir/fstatat, the current folder, and the two sort orders.
#include "files/dir_listing.h"

#include "decoding.h"
#include "files/display_name.h"
#include "files/timed_call.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class TKind { File, Folder, Skip };

TKind KindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return TKind::Folder;
    if (S_ISREG(mode))
        return TKind::File;
    return TKind::Skip;
}

// Follows a link: what it points to decides; a dangling or unreadable link is a file.
TKind KindOfLinkTarget(int dirFd, const char* name)
{
    struct stat target {};
    if (::fstatat(dirFd, name, &target, 0) != 0)
        return TKind::File;
    return KindOfMode(target.st_mode);
}

// The kind of one entry, from the type readdir reports where it can, so that a folder of
// 100,000 files costs no stat per file.
TKind KindOf(int dirFd, const dirent& entry, TListWhat what, bool& isLink)
{
    isLink = false;
    switch (entry.d_type) {
    case DT_DIR:
        return TKind::Folder;
    case DT_REG:
        return what == TListWhat::Folders ? TKind::Skip : TKind::File;
    case DT_LNK:
        isLink = true;
        return KindOfLinkTarget(dirFd, entry.d_name);
    case DT_UNKNOWN:
        break;
    default:
        return TKind::Skip;  // FIFO, socket, device
    }
    struct stat info {};
    if (::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return what == TListWhat::Folders ? TKind::Skip : TKind::File;
    if (S_ISLNK(info.st_mode)) {
        isLink = true;
        return KindOfLinkTarget(dirFd, entry.d_name);
    }
    return KindOfMode(info.st_mode);
}

bool IsUsablePath(const QByteArray& path)
{
    return !path.isEmpty() && !path.contains('\0');
}

// A path as the *at calls take it: a descriptor of a folder on the way and the rest of the
// path from there, short enough for the system. The kernel refuses a path of PATH_MAX bytes
// or more, so a longer one is walked piece by piece (each piece ends at a slash and is
// shorter than PATH_MAX), every folder on the way opened with O_PATH: that needs only search
// permission, as resolving the whole path would. Links on the way are followed, as they
// would be in the whole path.
class TPathAt {
public:
    explicit TPathAt(const QByteArray& path)
    {
        qsizetype start = 0;
        while (path.size() - start >= PATH_MAX) {
            qsizetype end = path.lastIndexOf('/', start + PATH_MAX - 1);
            if (end <= start) {
                m_failed = true;  // no slash within reach: a name longer than any can be
                return;
            }
            const QByteArray piece = path.mid(start, end - start);
            const int next = ::openat(m_fd, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            Close();
            if (next < 0) {
                m_failed = true;
                return;
            }
            m_fd = next;
            while (end < path.size() && path[end] == '/')
                ++end;
            start = end;
        }
        m_rest = path.mid(start);
        if (m_rest.isEmpty())
            m_rest = ".";
    }
    ~TPathAt() { Close(); }
    TPathAt(const TPathAt&) = delete;
    TPathAt& operator=(const TPathAt&) = delete;

    bool Failed() const { return m_failed; }
    int Fd() const { return m_fd; }
    const char* Rest() const { return m_rest.constData(); }

private:
    void Close()
    {
        if (m_fd != AT_FDCWD)
            ::close(m_fd);
        m_fd = AT_FDCWD;
    }

    int m_fd = AT_FDCWD;
    QByteArray m_rest;
    bool m_failed = false;
};

// stat of a path of any length, links followed.
bool StatPath(const QByteArray& path, struct stat& info)
{
    if (!IsUsablePath(path))
        return false;
    const TPathAt at(path);
    return !at.Failed() && ::fstatat(at.Fd(), at.Rest(), &info, 0) == 0;
}

// Runs work on the file-system worker and returns its result, or failed when the system has
// not answered within the time limit: a stalled mount never holds up the caller for longer.
// What work throws (a folder too large for memory) is thrown here.
template <typename T, typename F>
T Timed(T failed, F work)
{
    struct TState {
        T value;
        std::exception_ptr error;
    };
    auto state = std::make_shared<TState>();
    const bool answered = CallWithin(kFileSystemTimeLimit, [state, work] {
        try {
            state->value = work();
        } catch (...) {
            state->error = std::current_exception();
        }
    });
    if (!answered)
        return failed;
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->value);
}

// A descriptor that a late answer closes itself when its caller has given up on it.
struct TOwnedFd {
    int fd = -1;
    TOwnedFd() = default;
    TOwnedFd(TOwnedFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    TOwnedFd& operator=(TOwnedFd&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~TOwnedFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Sort weights of the ASCII characters that are neither letters nor digits: "]" first, as it
// ends a bracketed name, then the blank, then the rest in code order, all below "0".
std::array<char16_t, 128> MakePunctuationWeights()
{
    std::array<char16_t, 128> weights{};
    char16_t next = 3;
    for (int c = 0; c < 128; ++c) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ']')
            weights[c] = 1;
        else if (c == ' ')
            weights[c] = 2;
        else if (c > ' ' && c < 127 && !alnum)
            weights[c] = next++;
        else
            weights[c] = char16_t(c);
    }
    return weights;
}

}  // namespace

int OpenPath(const QByteArray& path, int flags)
{
    if (!IsUsablePath(path)) {
        errno = ENOENT;
        return -1;
    }
    const TPathAt at(path);
    if (at.Failed())
        return -1;
    return ::openat(at.Fd(), at.Rest(), flags);
}

namespace {

TFolderListing ListFolderNow(const QByteArray& path, TListWhat what)
{
    TFolderListing result;
    const int fd = OpenPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return result;
    struct stat self {};
    if (::fstat(fd, &self) != 0) {
        ::close(fd);
        return result;
    }
    DIR* dir = ::fdopendir(fd);  // owns fd from here on
    if (!dir) {
        ::close(fd);
        return result;
    }
    result.id = TFolderId{self.st_dev, self.st_ino};
    bool failed = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        bool isLink = false;
        const TKind kind = KindOf(fd, *entry, what, isLink);
        if (kind == TKind::Skip || (what == TListWhat::Folders && kind != TKind::Folder))
            continue;
        result.entries.push_back(TDirEntry{QByteArray(entry->d_name), kind == TKind::Folder, isLink});
    }
    ::closedir(dir);
    result.ok = !failed;
    return result;
}

std::optional<struct stat> TimedStat(const QByteArray& path)
{
    return Timed(
        std::optional<struct stat>(), [path]() -> std::optional<struct stat> {
            struct stat info {};
            if (!StatPath(path, info))
                return std::nullopt;
            return info;
        });
}

}  // namespace

TFolderListing ListFolder(const QByteArray& path, TListWhat what)
{
    return Timed(TFolderListing(), [path, what] { return ListFolderNow(path, what); });
}

bool FolderIdOf(const QByteArray& path, TFolderId& id)
{
    const std::optional<struct stat> info = TimedStat(path);
    if (!info || !S_ISDIR(info->st_mode))
        return false;
    id = TFolderId{info->st_dev, info->st_ino};
    return true;
}

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray StripTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool IsPathAtOrBelow(const QByteArray& path, const QByteArray& root)
{
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    return path.size() == root.size() || root.endsWith('/') || path[root.size()] == '/';
}

QByteArray CurrentFolder()
{
    // glibc allocates a buffer of the right size when given none.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return {};
    QByteArray path(cwd);
    std::free(cwd);
    // Linux marks a current folder that is out of reach of this process's root.
    if (!path.startsWith('/'))
        return {};
    return path;
}

bool EnterFolder(const QByteArray& path)
{
    // The folder is looked up on the worker (opening with O_PATH asks for search permission
    // only, as chdir does); the change itself happens here, so that an answer that comes too
    // late never moves the current folder behind the caller's back.
    const TOwnedFd folder = Timed(TOwnedFd(), [path] {
        TOwnedFd opened;
        opened.fd = OpenPath(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
        return opened;
    });
    return folder.fd >= 0 && ::fchdir(folder.fd) == 0;
}

TPathKind PathKind(const QByteArray& path)
{
    const std::optional<struct stat> info = TimedStat(path);
    if (!info)
        return TPathKind::Missing;
    return S_ISDIR(info->st_mode) ? TPathKind::Folder : TPathKind::Other;
}

QByteArray FolderSortKey(const QByteArray& name)
{
    return DisplayName(name).toLower().toUtf8();
}

bool FolderNameLess(const QByteArray& a, const QByteArray& b)
{
    const QByteArray keyA = FolderSortKey(a);
    const QByteArray keyB = FolderSortKey(b);
    if (keyA != keyB)
        return keyA < keyB;
    return a < b;
}

QString ListSortKey(const QString& text)
{
    static const std::array<char16_t, 128> weights = MakePunctuationWeights();
    QString key = text.toCaseFolded();
    for (QChar& c : key) {
        if (c.unicode() < 128)
            c = QChar(weights[c.unicode()]);
    }
    return key;
}
