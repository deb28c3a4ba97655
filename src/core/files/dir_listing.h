// Lists folders and moves between them with the system's own calls, so that every name is
// seen, and handed on, as the exact bytes it has on disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <vector>

// One entry of a folder. A symbolic link counts as what it points to; a link that points
// nowhere (or somewhere that cannot be looked at) counts as a file.
struct TDirEntry {
    QByteArray name;  // the bytes on disk, never decoded
    bool isFolder = false;
    bool isLink = false;
};

// Which folder a path leads to: two paths name the same folder when their ids are equal.
struct TFolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFolderId&) const = default;
    auto operator<=>(const TFolderId&) const = default;
};

enum class TListWhat { FilesAndFolders, Folders };

// The result of listing one folder. Entries come in the order the file system returns
// them, "." and ".." included; FIFOs, sockets and devices (and links to them) are left out.
struct TFolderListing {
    bool ok = false;  // false: the folder could not be opened, or reading it failed
    TFolderId id;     // valid when ok
    std::vector<TDirEntry> entries;
};

// open(path, flags) for a path of any length: one of PATH_MAX bytes or more, which the
// system refuses whole, is opened relative to descriptors of the folders on its way.
// -1 (errno set) when it cannot be opened.
int OpenPath(const QByteArray& path, int flags);

// Lists the folder at path with open/readdir/fstatat. QDir and its kin skip names that are
// not valid UTF-8 and give up near PATH_MAX; this sees every name, at any depth. With
// TListWhat::Folders, files are skipped without a stat of their own. Like every call here
// that takes a path, it takes paths longer than PATH_MAX too; and, but for OpenPath, each
// runs on the file-system worker and gives up (not ok, false, Missing) when the system has
// not answered within kFileSystemTimeLimit: a stalled mount cannot be read.
TFolderListing ListFolder(const QByteArray& path, TListWhat what);

// The id of the folder a path leads to (links followed); false when it is no folder.
bool FolderIdOf(const QByteArray& path, TFolderId& id);

// A name beginning with "." is hidden ("." and ".." too).
inline bool IsHiddenName(const QByteArray& name)
{
    return name.startsWith('.');
}

// folder + "/" + name, without doubling the slash after "/".
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);
// Drops trailing slashes, but "/" stays "/".
QByteArray StripTrailingSlashes(QByteArray path);
// True when path is root or lies below it, comparing whole names exactly.
bool IsPathAtOrBelow(const QByteArray& path, const QByteArray& root);

// The process's current folder as bytes (getcwd); empty when it cannot be had (removed,
// or deeper than the system will report).
QByteArray CurrentFolder();
// Makes path the process's current folder; false when it cannot be entered.
bool EnterFolder(const QByteArray& path);

enum class TPathKind { Missing, Folder, Other };
// What a path leads to, links followed.
TPathKind PathKind(const QByteArray& path);

// The order of the folder tree: by the bytes of the lower-cased name (so digits come before
// letters), the exact bytes breaking ties. Case is only ignored for ordering.
bool FolderNameLess(const QByteArray& a, const QByteArray& b);
QByteArray FolderSortKey(const QByteArray& name);

// The order of the file list: the displayed texts compared ignoring case, with blanks and
// punctuation before digits and digits before letters, so the bracketed folder entries
// ("[.]", "[..]", "[Songs]") come first. The key compares with plain QString ordering.
QString ListSortKey(const QString& text);
