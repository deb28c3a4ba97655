// A temporary folder for tests that is removed whole, whatever it holds: names that are not
// UTF-8 and paths past PATH_MAX, which QTemporaryDir (through QDir) would leave behind.
#pragma once

#include <QByteArray>
#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

class TTempTree {
public:
    TTempTree()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/ondrivel-browse-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TTempTree()
    {
        if (m_path.isEmpty())
            return;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0)
            RemoveContents(fd);
        ::rmdir(m_path.constData());
    }
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    const QByteArray& Path() const { return m_path; }

private:
    // Empties the folder open as fd (and closes it), going down with openat so that no full
    // path is ever built; permissions are restored first so that nothing is left.
    static void RemoveContents(int fd)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                // Made enterable first; should that fail, the folder is still tried.
                [[maybe_unused]] const int enterable = ::fchmodat(fd, entry->d_name, 0700, 0);
                const int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
                if (child >= 0)
                    RemoveContents(child);
                ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
            } else {
                ::unlinkat(fd, entry->d_name, 0);
            }
        }
        ::closedir(dir);
    }

    QByteArray m_path;
};
