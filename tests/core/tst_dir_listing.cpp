// Tests of folder listing (kinds of entry, names that are not UTF-8, failures, long paths),
// the two sort orders, the path helpers and the volume table behind the drive box.
#include "files/dir_listing.h"
#include "files/timed_call.h"
#include "files/volume_list.h"

#include "../temp_tree.h"

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <map>
#include <memory>

// Lets QFETCH and addColumn carry the enum in a QVariant. The macro has to stand outside any
// namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(TVolumeKind)

namespace {

// The hex escape ends at the dot, which is no hex digit; a letter from a to f there would be
// swallowed into the escape.
const QByteArray kLatin1Name = "caf\xe9.txt";  // "café.txt" in Windows-1252, not UTF-8

// Creates an empty file, or empties one that exists. A failed QVERIFY2 marks the running test as
// failed but returns just from this helper, so the caller carries on.
void MakeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Makes one level, so the parent has to exist already, and a folder that is already there counts
// as a failure. Tests can reuse the same names because init() gives them a new root.
void MakeFolder(const QByteArray& path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

// Binds a Unix socket at path; the socket stays in the folder after the descriptor closes.
void MakeSocket(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is strict so that a zero byte remains after the path: address starts out
    // zeroed and the copy below brings no terminator. It also means that the temporary folder's
    // own path has to be short.
    QVERIFY(std::size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// name → "F" (file) or "D" (folder), with "L" after it for a link.
std::map<QByteArray, QByteArray> Summary(const TFolderListing& listing)
{
    // The map puts names in a fixed order, whereas readdir promises none, so the result can be
    // compared with a written list.
    std::map<QByteArray, QByteArray> summary;
    for (const TDirEntry& entry : listing.entries)
        summary[entry.name] = QByteArray(entry.isFolder ? "D" : "F") + (entry.isLink ? "L" : "");
    return summary;
}

// Runs check in a child process that has given up root; returns its exit status (2: could
// not give up root).
template <typename Check>
int AsNobody(Check check)
{
    // The child works on a copy of the process, so a QVERIFY inside it would not reach the
    // parent's test result. That is why check returns a bool, which crosses over as the exit
    // status.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. _exit ends the child without running exit handlers or flushing buffers that the
        // parent also holds.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A fork that failed, a wait that failed and a child killed by a signal all give -1, which
    // cannot be mistaken for the statuses 0, 1 and 2.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// The tests share no state but the temporary folder. Data functions run before init(), so a table
// cannot contain paths below m_root; the tests put those together themselves.
class TstDirListing : public QObject {
    Q_OBJECT

private slots:
    void init();

    void kindsOfEntry_data();
    void kindsOfEntry();
    void nonUtf8NameRoundTrips();
    void failures_data();
    void failures();
    void pathBeyondPathMax_data();
    void pathBeyondPathMax();
    void unreadableFolders();
    void folderIdsFollowLinks();

    void folderOrder_data();
    void folderOrder();
    void listOrder_data();
    void listOrder();

    void pathHelpers_data();
    void pathHelpers();

    void volumeOfMount_data();
    void volumeOfMount();
    void volumeTable();
    void rootOf_data();
    void rootOf();
    void systemVolumes();
    void mountTable_data();
    void mountTable();
    void callThatNeverEnds();

private:
    std::unique_ptr<TTempTree> m_dir;  // a fresh folder for every test
    QByteArray m_root;
};

// Qt Test calls this before each row as well as each plain test, which is why kindsOfEntry can
// create "kinds" twice. Assigning the new tree destroys the previous TTempTree, so m_root has to
// be set again after it.
void TstDirListing::init()
{
    m_dir = std::make_unique<TTempTree>();
    QVERIFY(m_dir->IsValid());
    m_root = m_dir->Path();
}

void TstDirListing::kindsOfEntry_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QByteArray>("expected");  // "name=kind" pairs, sorted by name
    // "." and ".." are part of the listing and are expected here. The FIFO, the socket and the
    // link to the FIFO are created by the test but absent from both rows, so leaving them out is
    // checked as well.
    QTest::newRow("files and folders") << int(TListWhat::FilesAndFolders)
                                       << QByteArray(
                                              ".=D ..=D .hidden=F .hiddenfolder=D dangling=FL file.txt=F folder=D "
                                              "linktofile=FL linktofolder=DL");
    // A link to a folder stays when only folders are wanted, while the dangling link, which counts
    // as a file, drops out.
    QTest::newRow("folders only") << int(TListWhat::Folders)
                                  << QByteArray(".=D ..=D .hiddenfolder=D folder=D linktofolder=DL");
}

// Only regular files and folders are listed; links count as their targets, a dangling
// link as a file; FIFOs, sockets and links to them are left out.
void TstDirListing::kindsOfEntry()
{
    QFETCH(int, what);
    QFETCH(QByteArray, expected);
    const QByteArray folder = m_root + "/kinds";
    MakeFolder(folder);
    MakeFile(folder + "/file.txt");
    MakeFile(folder + "/.hidden");
    MakeFolder(folder + "/folder");
    MakeFolder(folder + "/.hiddenfolder");
    // A plain read-only open of a FIFO waits for a writer, and this one has none. A listing that
    // opened its entries to learn their kind would hang here.
    QCOMPARE(::mkfifo((folder + "/fifo").constData(), 0644), 0);
    MakeSocket(folder + "/socket");
    QCOMPARE(::symlink("nowhere", (folder + "/dangling").constData()), 0);
    QCOMPARE(::symlink("file.txt", (folder + "/linktofile").constData()), 0);
    QCOMPARE(::symlink("folder", (folder + "/linktofolder").constData()), 0);
    // The targets are relative, and the system resolves them from the folder that holds the link,
    // not from the current folder of the test.
    QCOMPARE(::symlink("fifo", (folder + "/linktofifo").constData()), 0);

    const TFolderListing listing = ListFolder(folder, TListWhat(what));
    QVERIFY(listing.ok);
    QByteArrayList pairs;
    // Summary is already sorted by name, so the joined pairs have one possible order and a plain
    // string comparison is enough.
    for (const auto& [name, kind] : Summary(listing))
        pairs.push_back(name + '=' + kind);
    QCOMPARE(pairs.join(' '), expected);
}

void TstDirListing::nonUtf8NameRoundTrips()
{
    const QByteArray folder = m_root + "/d\xe9j\xe0";  // Latin-1 folder name
    MakeFolder(folder);
    MakeFile(folder + '/' + kLatin1Name);
    const TFolderListing listing = ListFolder(folder, TListWhat::FilesAndFolders);
    QVERIFY(listing.ok);
    // operator[] on the temporary map gives an empty value for a missing name, so a lost or
    // altered name shows as a failed comparison.
    QCOMPARE(Summary(listing)[kLatin1Name], QByteArray("F"));
    // The bytes given back name the file: it can be opened with them.
    const int fd = ::open((folder + '/' + kLatin1Name).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    ::close(fd);

    // The current folder belongs to the whole process, so it is saved here and restored below.
    // Otherwise later tests would start inside this test's temporary folder.
    const QByteArray before = CurrentFolder();
    QVERIFY(EnterFolder(folder));
    QCOMPARE(CurrentFolder(), folder);
    QVERIFY(EnterFolder(before));
}

void TstDirListing::failures_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("missing") << QByteArray("/no/such/folder/anywhere");
    // "FILE" is a marker, replaced in the test by a real path, because the folder for this row
    // does not exist yet when the table is filled.
    QTest::newRow("a file") << QByteArray("FILE");
    QTest::newRow("empty") << QByteArray();
    // The length of 7 covers "/tmp", the NUL and "/x". Passed on as a C string the path would
    // shrink to "/tmp", normally an existing folder, and the calls would succeed on the wrong
    // place.
    QTest::newRow("NUL inside") << QByteArray("/tmp\0/x", 7);
}

void TstDirListing::failures()
{
    QFETCH(QByteArray, path);
    if (path == "FILE") {
        path = m_root + "/plain";
        MakeFile(path);
    }
    const TFolderListing listing = ListFolder(path, TListWhat::FilesAndFolders);
    QVERIFY(!listing.ok);
    QVERIFY(listing.entries.empty());
    // Listing, entering and identifying must refuse the same paths, so that a caller is not told
    // by one function that a folder is there and by another that it is not.
    QVERIFY(!EnterFolder(path));
    TFolderId id;
    QVERIFY(!FolderIdOf(path, id));
    // The check is only "not a folder", because the rows differ in kind: the plain file does
    // exist, while the first row's path is missing.
    QVERIFY(PathKind(path) != TPathKind::Folder);
}

void TstDirListing::pathBeyondPathMax_data()
{
    QTest::addColumn<QByteArray>("way");  // how the deep folder's path is written, from m_root
    QTest::newRow("plain") << QByteArray("/chain");
    QTest::newRow("doubled slashes") << QByteArray("//chain//");
    QTest::newRow("through a link") << QByteArray("/link");
    QTest::newRow("through ..") << QByteArray("/chain/../chain");
}

// A folder more than twice PATH_MAX deep (made step by step with mkdirat) is listed,
// entered, looked at and opened in like any other: its path is walked by descriptors.
void TstDirListing::pathBeyondPathMax()
{
    QFETCH(QByteArray, way);
    // 200 characters stay below the usual limit of 255 for one name, so only the length of the
    // whole path is put to the test.
    const QByteArray name(200, 'n');
    MakeFolder(m_root + "/chain");
    QCOMPARE(::symlink("chain", (m_root + "/link").constData()), 0);
    QByteArray tail;
    int fd = ::open((m_root + "/chain").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Each turn adds a slash and 200 characters. With a PATH_MAX of 4096 the loop stops after 41
    // levels, at 41 * 201 = 8241 bytes, the first length above 8202.
    while (tail.size() <= 2 * PATH_MAX + 10) {
        // The new folder is named relative to the open descriptor. The full path could not be
        // used, since the kernel refuses one longer than PATH_MAX.
        QCOMPARE(::mkdirat(fd, name.constData(), 0755), 0);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        // The parent was closed as soon as its child had been opened, so one descriptor is held
        // however deep the chain gets.
        QVERIFY(next >= 0);
        fd = next;
        tail += '/' + name;
    }
    QCOMPARE(::mkdirat(fd, "sub", 0755), 0);
    const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QCOMPARE(::write(file, "deep", 4), 4);
    ::close(file);
    // Device and inode are taken from the descriptor that built the chain, which gives an identity
    // that does not depend on the path code being tested.
    struct stat self {};
    QCOMPARE(::fstat(fd, &self), 0);
    ::close(fd);

    // tail begins with a slash. When way ends in one too, the first character of tail is dropped,
    // so "//chain//" keeps exactly its doubled slash and gets no third.
    const QByteArray path = m_root + way + tail.mid(way.endsWith('/') ? 1 : 0);
    QVERIFY(path.size() > 2 * PATH_MAX);
    const TFolderListing listing = ListFolder(path, TListWhat::FilesAndFolders);
    QVERIFY(listing.ok);
    // The extra parentheses are needed because the preprocessor would split the braces at their
    // comma and see too many macro arguments.
    QCOMPARE(listing.id, (TFolderId{self.st_dev, self.st_ino}));
    QStringList names;
    for (const TDirEntry& entry : listing.entries)
        names.push_back(QString::fromLatin1(entry.name) + (entry.isFolder ? "/" : ""));
    names.sort();
    // "../" comes before "./" because the added slash takes part in the comparison: after the
    // first dot, '.' (0x2E) is less than '/' (0x2F).
    QCOMPARE(names, (QStringList{"../", "./", "f.txt", "sub/"}));
    TFolderId id;
    QVERIFY(FolderIdOf(path, id));
    QCOMPARE(id, listing.id);
    QCOMPARE(PathKind(path), TPathKind::Folder);
    QCOMPARE(PathKind(path + "/f.txt"), TPathKind::Other);
    QCOMPARE(PathKind(path + "/missing"), TPathKind::Missing);
    const int opened = OpenPath(path + "/f.txt", O_RDONLY | O_CLOEXEC);
    QVERIFY(opened >= 0);
    // The zeroed buffer has room for more than the four bytes read, so what follows them ends the
    // string for the QByteArray made from it.
    char text[8] = {};
    QCOMPARE(::read(opened, text, sizeof text), 4);
    ::close(opened);
    QCOMPARE(QByteArray(text), QByteArray("deep"));
    TFolderId sub;
    QVERIFY(FolderIdOf(path + "/sub", sub));
    QVERIFY(EnterFolder(path + "/sub"));
    TFolderId here;
    // The place reached is identified through "." and compared by id, so the test does not need
    // the long path back from the system.
    QVERIFY(FolderIdOf(".", here));
    QCOMPARE(here, sub);
    // Moves out of the deep chain, so that the next row does not begin with its current folder in
    // a tree that is going away.
    QVERIFY(EnterFolder(m_root));

    // A piece of the way missing, or a name on it that is a file: nothing is opened.
    QVERIFY(!ListFolder(m_root + "/gone" + tail, TListWhat::Folders).ok);
    // f.txt is a file and cannot be passed through, so the walk has to stop there even though the
    // path up to it is good.
    QVERIFY(!EnterFolder(path + "/f.txt/" + tail));
    QCOMPARE(PathKind(m_root + "/gone" + tail), TPathKind::Missing);
}

// A folder without read permission cannot be listed; one without search permission can be
// listed (names and kinds come from readdir) but not entered. As root every folder is
// readable, so the checks run in a child that has given up root.
void TstDirListing::unreadableFolders()
{
    const QByteArray noRead = m_root + "/noread";
    const QByteArray noEnter = m_root + "/noenter";
    MakeFolder(noRead);
    MakeFolder(noEnter);
    MakeFolder(noEnter + "/inner");
    MakeFile(noEnter + "/file.txt");
    // The child runs under another user id and needs search permission on m_root to reach the two
    // folders; temporary folders are commonly open to their owner alone.
    QCOMPARE(::chmod(m_root.constData(), 0755), 0);
    // 0311 leaves others with search but no read: entering works and listing fails. As the owner,
    // a test not run by root gets write and search, with the same outcome.
    QCOMPARE(::chmod(noRead.constData(), 0311), 0);
    // 0644 is the reverse, read without search. The names can be read, but nothing inside can be
    // reached, not even to ask for its kind, so the kinds must come with the names.
    QCOMPARE(::chmod(noEnter.constData(), 0644), 0);
    // All conditions are folded into one bool because the result may have to cross from a child
    // process. When it is false, the single terms have to be tried one at a time to find the
    // cause.
    const auto check = [&] {
        const TFolderListing unreadable = ListFolder(noRead, TListWhat::FilesAndFolders);
        const TFolderListing listable = ListFolder(noEnter, TListWhat::FilesAndFolders);
        const TFolderListing folders = ListFolder(noEnter, TListWhat::Folders);
        auto summary = Summary(listable);
        return !unreadable.ok && unreadable.entries.empty() && EnterFolder(noRead) && listable.ok
            && summary[QByteArray("inner")] == "D" && summary[QByteArray("file.txt")] == "F"
            && Summary(folders).count("inner") == 1 && !EnterFolder(noEnter)
            && !ListFolder(noEnter + "/inner", TListWhat::Folders).ok;
    };
    // Root goes through the child, while any other user runs check directly, with true mapped to 0
    // to match an exit status. The modes are restored before the status is judged, since a failing
    // check returns at once and would leave the folders locked.
    const int status = ::geteuid() == 0 ? AsNobody(check) : (check() ? 0 : 1);
    ::chmod(noRead.constData(), 0755);
    ::chmod(noEnter.constData(), 0755);
    QVERIFY2(status != 2, "cannot give up root");
    QCOMPARE(status, 0);
}

void TstDirListing::folderIdsFollowLinks()
{
    MakeFolder(m_root + "/a");
    MakeFolder(m_root + "/b");
    QCOMPARE(::symlink("a", (m_root + "/link").constData()), 0);
    TFolderId a, b, link;
    QVERIFY(FolderIdOf(m_root + "/a", a));
    QVERIFY(FolderIdOf(m_root + "/b", b));
    QVERIFY(FolderIdOf(m_root + "/link", link));
    // The id is that of the target, so a folder reached through a link is recognised as the same
    // one. The two real folders, a and b, must still differ.
    QCOMPARE(link, a);
    QVERIFY(!(a == b));
    const TFolderListing listing = ListFolder(m_root + "/link", TListWhat::Folders);
    QVERIFY(listing.ok);
    QCOMPARE(listing.id, a);
}

void TstDirListing::folderOrder_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("expected");
    // "10" stands before "2" because names are compared character by character and not as numbers.
    QTest::newRow("digits before letters") << QByteArrayList{"beta", "10", "Alpha", "2", "gamma"}
                                           << QByteArrayList{"10", "2", "Alpha", "beta", "gamma"};
    // "B" precedes "b" in the result although the input has them the other way round, and
    // std::sort keeps no input order. Names equal but for case therefore need a second comparison,
    // which puts the capital first.
    QTest::newRow("case ignored, kept")
        << QByteArrayList{"b", "A", "a", "B", "Zed", "yak"} << QByteArrayList{"A", "a", "B", "b", "yak", "Zed"};
    // The letters are compared in lower case: 't' (0x74) puts "Tilde~" after "_under" (0x5F),
    // whereas a capital 'T' (0x54) would have put it before.
    QTest::newRow("by bytes, punctuation where its code falls")
        << QByteArrayList{"x", "_under", "-dash", "Tilde~", "~tilde"}
        << QByteArrayList{"-dash", "_under", "Tilde~", "x", "~tilde"};
    // With É lower-cased, both accented names begin with the same two bytes, and 'a' then beats
    // 't'. Left as it was, C3 89 would have come before C3 A9. The literals are split so that the
    // letter a is not read as part of the hex escape.
    QTest::newRow("accented capitals lower-cased") << QByteArrayList{"\xc3\x89t\xc3\xa9",
                                                                     "\xc3\xa9"
                                                                     "a",
                                                                     "z"}  // "Été", "éa", "z"
                                                   << QByteArrayList{"z",
                                                                     "\xc3\xa9"
                                                                     "a",
                                                                     "\xc3\x89t\xc3\xa9"};
}

void TstDirListing::folderOrder()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArrayList, expected);
    std::sort(names.begin(), names.end(), FolderNameLess);
    QCOMPARE(names, expected);
}

void TstDirListing::listOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    // Square brackets mark the folders. They come before the files whatever their letters are,
    // with "[.]" and "[..]" ahead of the rest.
    QTest::newRow("folders first, dots first") << QStringList{"b.txt", "[Songs]", "A.txt", "[..]", "[.]", "1.txt"}
                                               << QStringList{"[.]", "[..]", "[Songs]", "1.txt", "A.txt", "b.txt"};
    QTest::newRow("case ignored") << QStringList{"beta", "ALPHA", "Gamma", "alpha2"}
                                  << QStringList{"ALPHA", "alpha2", "beta", "Gamma"};
    // Plain comparison would put "[ab c]" before "[ab]", because a blank (0x20) is less than ']'
    // (0x5D). The sort key must therefore not let the closing bracket count as part of the name.
    QTest::newRow("a name before its longer forms") << QStringList{"[ab c]", "[abc]", "[ab]", "ab c", "ab"}
                                                    << QStringList{"[ab]", "[ab c]", "[abc]", "ab", "ab c"};
    // This is not code order either: '_' (0x5F) lies above '9' (0x39), yet it has to come first.
    QTest::newRow("punctuation before digits before letters")
        << QStringList{"a", "9", "_x", "(live)"} << QStringList{"(live)", "_x", "9", "a"};
}

void TstDirListing::listOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    // The sort is stable, so texts with equal keys would stay in the order they were given, and
    // ListSortKey needs no tie-break of its own.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return ListSortKey(a) < ListSortKey(b); });
    QCOMPARE(texts, expected);
}

void TstDirListing::pathHelpers_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<bool>("below");
    QTest::addColumn<QByteArray>("stripped");
    QTest::addColumn<QByteArray>("joined");  // root + "/" + "x"
    QTest::newRow("root of all") << QByteArray("/a/b") << QByteArray("/") << true << QByteArray("/a/b")
                                 << QByteArray("/x");
    QTest::newRow("itself") << QByteArray("/media/usb") << QByteArray("/media/usb") << true
                            << QByteArray("/media/usb") << QByteArray("/media/usb/x");
    QTest::newRow("below") << QByteArray("/media/usb/Songs") << QByteArray("/media/usb") << true
                           << QByteArray("/media/usb/Songs") << QByteArray("/media/usb/x");
    // "/media/usb2" begins with the letters of the root, but the next character is '2' and not a
    // slash. A bare prefix test would count it as lying below.
    QTest::newRow("name prefix only") << QByteArray("/media/usb2") << QByteArray("/media/usb") << false
                                      << QByteArray("/media/usb2") << QByteArray("/media/usb/x");
    QTest::newRow("case differs") << QByteArray("/Media/usb") << QByteArray("/media") << false
                                  << QByteArray("/Media/usb") << QByteArray("/media/x");
    QTest::newRow("trailing slashes") << QByteArray("/a//") << QByteArray("/b") << false << QByteArray("/a")
                                      << QByteArray("/b/x");
    // "/" is the exception to both helpers: stripping must not leave it empty, and joining must
    // not double its slash, so "/" and "x" give "/x".
    QTest::newRow("slash alone") << QByteArray("/") << QByteArray("/") << true << QByteArray("/")
                                 << QByteArray("/x");
}

void TstDirListing::pathHelpers()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, root);
    QFETCH(bool, below);
    QFETCH(QByteArray, stripped);
    QFETCH(QByteArray, joined);
    QCOMPARE(IsPathAtOrBelow(path, root), below);
    QCOMPARE(StripTrailingSlashes(path), stripped);
    QCOMPARE(JoinPath(root, "x"), joined);
}

void TstDirListing::volumeOfMount_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("fsType");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("text");  // empty: hidden
    QTest::addColumn<TVolumeKind>("kind");
    const auto fixed = TVolumeKind::Fixed;
    // The brackets stay even with no label, so a fixed volume reads "/ []".
    QTest::newRow("root without label") << QByteArray("/") << QByteArray("ext4") << QByteArray("/dev/vda")
                                        << QString() << true << true << "/ []" << fixed;
    QTest::newRow("label keeps its case") << QByteArray("/data") << QByteArray("xfs") << QByteArray("/dev/sdb1")
                                          << "Music" << true << true << "/data [Music]" << fixed;
    // A removable volume shows its path alone, and the label "STICK" that is passed in must not
    // appear in the text.
    QTest::newRow("removable under /media")
        << QByteArray("/media/ann/STICK") << QByteArray("vfat") << QByteArray("/dev/sdc1") << "STICK" << true
        << true << "/media/ann/STICK" << TVolumeKind::Removable;
    QTest::newRow("removable under /run/media")
        << QByteArray("/run/media/ann/Card") << QByteArray("exfat") << QByteArray("/dev/mmcblk0p1") << "Card"
        << true << true << "/run/media/ann/Card" << TVolumeKind::Removable;
    // The file system type decides before the place does: iso9660 makes this an optical volume
    // although it is mounted under /media.
    QTest::newRow("optical") << QByteArray("/media/cdrom") << QByteArray("iso9660") << QByteArray("/dev/sr0")
                             << "TABS_2001" << true << true << "/media/cdrom [TABS_2001]" << TVolumeKind::Optical;
    QTest::newRow("udf") << QByteArray("/mnt/dvd") << QByteArray("udf") << QByteArray("/dev/sr1") << QString()
                         << true << true << "/mnt/dvd []" << TVolumeKind::Optical;
    QTest::newRow("nfs shows its source")
        << QByteArray("/mnt/nas") << QByteArray("nfs4") << QByteArray("nas:/export/tabs") << QString() << true
        << true << "/mnt/nas nas:/export/tabs" << TVolumeKind::Network;
    // The source takes the place of the label on a network volume, so "x" is left out. With no
    // source, as in the smb3 row below, the label in brackets comes back.
    QTest::newRow("cifs shows its source")
        << QByteArray("/mnt/share") << QByteArray("cifs") << QByteArray("//server/Tabs") << "x" << true << true
        << "/mnt/share //server/Tabs" << TVolumeKind::Network;
    QTest::newRow("sshfs shows its source")
        << QByteArray("/home/ann/remote") << QByteArray("fuse.sshfs") << QByteArray("ann@box:/srv") << QString()
        << true << true << "/home/ann/remote ann@box:/srv" << TVolumeKind::Network;
    QTest::newRow("network without source") << QByteArray("/mnt/smb") << QByteArray("smb3") << QByteArray()
                                            << "Lbl" << true << true << "/mnt/smb [Lbl]" << TVolumeKind::Network;
    // The type is ordinary ext4, so only the device name tells that this volume lives in memory.
    QTest::newRow("zram") << QByteArray("/var/cache") << QByteArray("ext4") << QByteArray("/dev/zram1")
                          << QString() << true << true << "/var/cache []" << TVolumeKind::Ram;
    // From here on the rows expect no volume at all. Their kind column just fills the table and is
    // not compared.
    QTest::newRow("tmpfs hidden") << QByteArray("/tmp") << QByteArray("tmpfs") << QByteArray("tmpfs") << QString()
                                  << true << true << QString() << fixed;
    QTest::newRow("read-only tmpfs hidden")
        << QByteArray("/mnt/sandbox/x") << QByteArray("tmpfs") << QByteArray("none") << QString() << true << true
        << QString() << fixed;
    QTest::newRow("ramfs hidden") << QByteArray("/mnt/r") << QByteArray("ramfs") << QByteArray("ramfs")
                                  << QString() << true << true << QString() << fixed;
    QTest::newRow("squashfs hidden") << QByteArray("/snap/core/1") << QByteArray("squashfs")
                                     << QByteArray("/dev/loop0") << QString() << true << true << QString() << fixed;
    QTest::newRow("overlay hidden") << QByteArray("/var/lib/docker/x/merged") << QByteArray("overlay")
                                    << QByteArray("overlay") << QString() << true << true << QString() << fixed;
    QTest::newRow("proc hidden") << QByteArray("/proc") << QByteArray("proc") << QByteArray("proc") << QString()
                                 << true << true << QString() << fixed;
    QTest::newRow("cgroup hidden") << QByteArray("/sys/fs/cgroup/cpu") << QByteArray("cgroup")
                                   << QByteArray("cgroup") << QString() << true << true << QString() << fixed;
    QTest::newRow("below /dev hidden") << QByteArray("/dev/hugepages") << QByteArray("ext4")
                                       << QByteArray("/dev/x") << QString() << true << true << QString() << fixed;
    // Mounts below /run are hidden, but /run/media is an exception, as the Card row above shows.
    // Both rows are needed to hold that line.
    QTest::newRow("below /run hidden") << QByteArray("/run/user/1000/doc") << QByteArray("ext4")
                                       << QByteArray("/dev/x") << QString() << true << true << QString() << fixed;
    QTest::newRow("not ready hidden") << QByteArray("/mnt/gone") << QByteArray("ext4") << QByteArray("/dev/sdd1")
                                      << QString() << false << true << QString() << fixed;
    QTest::newRow("file bind mount hidden")
        << QByteArray("/etc/hosts") << QByteArray("ext4") << QByteArray("/dev/vda") << QString() << true << false
        << QString() << fixed;
}

void TstDirListing::volumeOfMount()
{
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, fsType);
    QFETCH(QByteArray, device);
    QFETCH(QString, label);
    QFETCH(bool, ready);
    QFETCH(bool, isFolder);
    QFETCH(QString, text);
    QFETCH(TVolumeKind, kind);
    const std::optional<TVolume> volume = VolumeOf(TMountEntry{root, fsType, device, label, ready, isFolder});
    // An empty text in the table means that no volume may come back, so this one comparison covers
    // hidden and shown rows alike.
    QCOMPARE(volume.has_value(), !text.isEmpty());
    if (!volume)
        return;
    QCOMPARE(volume->root, root);
    QCOMPARE(volume->text, text);
    QCOMPARE(volume->kind, kind);
}

// Sorted by root with "/" first, one entry per root (the mount on top wins), and "/" listed
// even when its type is hidden, as the overlay root of a container is.
void TstDirListing::volumeTable()
{
    // The mounts are given out of order, with /mnt/b twice. The later entry is the one on top,
    // which is why "new" and not "old" is expected.
    const TVolumeTable table({
        {"/mnt/b", "ext4", "/dev/sdb1", "old", true, true},
        {"/", "overlay", "overlay", QString(), true, true},
        {"/boot", "ext2", "/dev/sda1", QString(), true, true},
        {"/tmp", "tmpfs", "tmpfs", QString(), true, true},
        {"/mnt/b", "ext4", "/dev/sdc1", "new", true, true},
    });
    QStringList texts;
    for (const TVolume& volume : table.Volumes())
        texts.push_back(volume.text);
    QCOMPARE(texts, (QStringList{"/ []", "/boot []", "/mnt/b [new]"}));
    // IndexOf counts in the sorted table: "/" is 0, "/boot" 1 and "/mnt/b" 2. A root that was
    // hidden, such as /tmp, gives -1.
    QCOMPARE(table.IndexOf("/boot"), 1);
    QCOMPARE(table.IndexOf("/tmp"), -1);
    QVERIFY(table.IsRoot("/"));
    QVERIFY(table.IsRoot("/mnt/b/"));
    QVERIFY(!table.IsRoot("/tmp"));
    QVERIFY(!table.IsRoot("/mnt"));

    // Even with no mounts the table has one entry, "/", so code that takes the first volume finds
    // one. The vector's type is spelled out to say plainly which constructor is meant.
    const TVolumeTable empty(std::vector<TMountEntry>{});
    QCOMPARE(empty.Volumes().size(), std::size_t(1));
    QCOMPARE(empty.Volumes().front().root, QByteArray("/"));
    QCOMPARE(empty.Volumes().front().text, QString("/ []"));
}

void TstDirListing::rootOf_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("root");
    QTest::newRow("root itself") << QByteArray("/") << QByteArray("/");
    QTest::newRow("plain folder") << QByteArray("/home/ann") << QByteArray("/");
    QTest::newRow("a volume's root") << QByteArray("/media/usb") << QByteArray("/media/usb");
    QTest::newRow("below a volume") << QByteArray("/media/usb/Tabs/x") << QByteArray("/media/usb");
    // The path lies below three listed roots, "/", "/media/usb" and "/media/usb/inner"; the
    // longest is the answer.
    QTest::newRow("nested volume wins") << QByteArray("/media/usb/inner/y") << QByteArray("/media/usb/inner");
    QTest::newRow("name prefix is not below") << QByteArray("/media/usb2/z") << QByteArray("/");
    // /tmp is in the mount table but not among the volumes, so a path below it belongs to the
    // nearest listed root, here "/".
    QTest::newRow("hidden volume belongs to /") << QByteArray("/tmp/work") << QByteArray("/");
    QTest::newRow("case counts") << QByteArray("/Media/usb") << QByteArray("/");
}

void TstDirListing::rootOf()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, root);
    // The nested mount and the hidden one are there for the rows that need them, and the other
    // rows show that neither disturbs a plain lookup.
    const TVolumeTable table({
        {"/", "ext4", "/dev/vda", QString(), true, true},
        {"/media/usb", "vfat", "/dev/sdb1", QString(), true, true},
        {"/media/usb/inner", "ext4", "/dev/sdc1", QString(), true, true},
        {"/tmp", "tmpfs", "tmpfs", QString(), true, true},
    });
    QCOMPARE(table.RootOf(path), root);
}

// Whatever this machine mounts, "/" comes first, every root listed is a folder, and the
// current folder lies on a listed volume.
void TstDirListing::systemVolumes()
{
    const TVolumeTable table = SystemVolumes();
    QVERIFY(!table.Volumes().empty());
    QCOMPARE(table.Volumes().front().root, QByteArray("/"));
    for (const TVolume& volume : table.Volumes()) {
        QCOMPARE(PathKind(volume.root), TPathKind::Folder);
        QVERIFY2(volume.text.startsWith(QFile::decodeName(volume.root) + ' '), qPrintable(volume.text));
    }
    // RootOf has to answer with a root that the table really contains, or IndexOf would give -1.
    QVERIFY(table.IndexOf(table.RootOf(CurrentFolder())) >= 0);
}

void TstDirListing::mountTable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");  // "root|type|source", or empty for no mount
    // The fourth field is the root inside the mounted file system and the fifth is the mount
    // point. Only the fifth belongs in the result.
    QTest::newRow("plain") << QByteArray("29 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw")
                           << QByteArray("/|ext4|/dev/sda2");
    QTest::newRow("no optional field") << QByteArray("40 29 0:35 / /mnt/usb rw - vfat /dev/sdb1 rw")
                                       << QByteArray("/mnt/usb|vfat|/dev/sdb1");
    // The number of optional fields varies, from none in the row above to three here. Type and
    // source must be found from the lone dash and not by counting from the start.
    QTest::newRow("several optional fields")
        << QByteArray("41 29 0:36 / /srv rw shared:5 master:2 propagate_from:1 - nfs4 host:/export rw")
        << QByteArray("/srv|nfs4|host:/export");
    // The kernel writes such characters as a backslash and three octal digits: \040 is 4 * 8 = 32,
    // a blank, and \134 is 64 + 3 * 8 + 4 = 92, the backslash itself. The source field is escaped
    // in the same way as the mount point.
    QTest::newRow("escaped blank, tab, backslash and line break")
        << QByteArray("42 29 0:37 / /media/My\\040Disk\\011x\\134y\\012z rw - fuse.sshfs a\\040b rw")
        << QByteArray("/media/My Disk\tx\\y\nz|fuse.sshfs|a b");
    // 9 is not an octal digit, so the backslash is kept as an ordinary character and nothing is
    // dropped.
    QTest::newRow("a backslash not followed by three octal digits")
        << QByteArray("43 29 0:38 / /mnt/a\\9b rw - ext4 /dev/x rw") << QByteArray("/mnt/a\\9b|ext4|/dev/x");
    QTest::newRow("no dash") << QByteArray("44 29 0:39 / /mnt rw ext4 /dev/y rw") << QByteArray();
    QTest::newRow("cut short after the dash") << QByteArray("45 29 0:40 / /mnt rw - ext4") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

// The mount table is read from /proc/self/mountinfo's text alone: nothing is asked of the
// mounted file systems, which may never answer.
void TstDirListing::mountTable()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // The break is added because lines of the table end with one. For the empty row this leaves a
    // single blank line, which must give no mount.
    const std::vector<TMountEntry> mounts = ParseMountInfo(line + "\n");
    if (expected.isEmpty()) {
        QCOMPARE(mounts.size(), std::size_t(0));
        return;
    }
    QCOMPARE(mounts.size(), std::size_t(1));
    QCOMPARE(mounts[0].root + '|' + mounts[0].fsType + '|' + mounts[0].device, expected);
    // The text says nothing about these three, so they come back with fixed values: ready and a
    // folder, without a label.
    QVERIFY(mounts[0].ready && mounts[0].isFolder && mounts[0].label.isEmpty());
}

// A job that does not end in time is given up: the caller goes on at the time limit, the
// next job runs on a fresh worker at once, and the stuck one, when it ends at last, touches
// only what it owns.
void TstDirListing::callThatNeverEnds()
{
    // Both flags are read and written under the mutex, since the test and the stuck job run on
    // different threads.
    struct TGate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        bool ran = false;
    };
    // The job holds its own copy of the pointer, so the gate lives on even if the test function
    // returns while the job is still waiting.
    auto gate = std::make_shared<TGate>();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!CallWithin(std::chrono::milliseconds(200), [gate] {
        std::unique_lock lock(gate->mutex);
        // The wait tests open itself, so it does not matter if the job wakes without cause or if
        // the notification comes before it starts to wait.
        gate->opened.wait(lock, [&] { return gate->open; });
        gate->ran = true;
    }));
    // Returning false is not enough; the call must also have used its whole time, and not have
    // refused the job at once.
    QVERIFY(clock.elapsed() >= 200);
    int answer = 0;
    // Sixty seconds is a ceiling for a slow machine, since the job has nothing to wait for. The
    // test reads answer without a lock, relying on true to mean that the job has ended.
    QVERIFY(CallWithin(std::chrono::seconds(60), [&answer] { answer = 42; }));
    QCOMPARE(answer, 42);
    QVERIFY(ListFolder(m_root, TListWhat::Folders).ok);
    {
        // The inner block ends the lock before the notification, so the woken job does not run
        // straight into a mutex that is still held.
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    // QTRY_VERIFY repeats the check until it holds or its time runs out. The lambda takes the lock
    // afresh for each try, and between tries the job can get it to set ran.
    QTRY_VERIFY([&] {
        const std::lock_guard lock(gate->mutex);
        return gate->ran;
    }());
}

// The guiless form starts a QCoreApplication, which is enough here because no test opens a window,
// so the program runs without a display.
QTEST_GUILESS_MAIN(TstDirListing)
#include "tst_dir_listing.moc"
