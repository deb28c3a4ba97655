// Tests of joining the arguments into the opened path, and of the information a lone option
// asks for.
#include "command_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// Checks two free functions over byte-string arguments: one joins them into a path, the other
// decides whether they ask for help or version information. Each test function takes its rows from
// the function of the same name ending in _data, which Qt Test runs first, and the column names
// and types there must match the QFETCH lines. The join checks depend on the arguments alone. The
// request checks also depend on the current folder, which is process-wide state, so each row
// switches to a fresh temporary folder and goes back before it judges the result.
class TstCommandLine : public QObject {
    Q_OBJECT

private slots:
    void join_data();
    void join();
    void infoRequest_data();
    void infoRequest();
};

void TstCommandLine::join_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("none") << QByteArrayList{} << QByteArray();
    // A blank follows every argument, the last included, so one argument of 5 bytes gives a path
    // of 6.
    QTest::newRow("one") << QByteArrayList{"a.txt"} << QByteArray("a.txt ");
    QTest::newRow("three") << QByteArrayList{"C:\\My", "Tabs\\song", "one.txt"}
                           << QByteArray("C:\\My Tabs\\song one.txt ");
    QTest::newRow("blanks kept") << QByteArrayList{" a ", "b"} << QByteArray(" a  b ");
    // The empty argument still adds its blank: nothing, blank, "x", blank.
    QTest::newRow("empty argument") << QByteArrayList{"", "x"} << QByteArray(" x ");
    // The lengths are explicit because a QByteArray built from a bare literal ends at the first
    // NUL. The 3 bytes of the argument plus the blank make 4.
    QTest::newRow("NUL byte kept") << QByteArrayList{QByteArray("a\0b", 3)} << QByteArray("a\0b ", 4);
}

void TstCommandLine::join()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, path);
    QCOMPARE(JoinArguments(std::vector<QByteArray>(arguments.begin(), arguments.end())), path);
}

// Rows run in an empty current folder holding only the entry "present" of the name "entry".
void TstCommandLine::infoRequest_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("present");  // "file", "folder" or "link"
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("request");
    // Requests travel as int, which test columns and QCOMPARE handle without extra support for the
    // enum.
    const int none = int(TInfoRequest::None);
    const int help = int(TInfoRequest::Help);
    const int version = int(TInfoRequest::Version);
    QTest::newRow("--help") << QByteArrayList{"--help"} << QByteArray() << QByteArray() << help;
    QTest::newRow("-h") << QByteArrayList{"-h"} << QByteArray() << QByteArray() << help;
    QTest::newRow("--version") << QByteArrayList{"--version"} << QByteArray() << QByteArray() << version;
    QTest::newRow("no argument") << QByteArrayList{} << QByteArray() << QByteArray() << none;
    QTest::newRow("a file") << QByteArrayList{"song.txt"} << QByteArray() << QByteArray() << none;
    // A request counts only when it is the sole argument, so a second one before or after it gives
    // None.
    QTest::newRow("--help and more") << QByteArrayList{"--help", "x"} << QByteArray() << QByteArray() << none;
    QTest::newRow("-h and more") << QByteArrayList{"-h", "x"} << QByteArray() << QByteArray() << none;
    QTest::newRow("file then --help") << QByteArrayList{"x", "--help"} << QByteArray() << QByteArray() << none;
    QTest::newRow("file then -h") << QByteArrayList{"x", "-h"} << QByteArray() << QByteArray() << none;
    QTest::newRow("with a blank") << QByteArrayList{"--help "} << QByteArray() << QByteArray() << none;
    QTest::newRow("-h with a blank") << QByteArrayList{"-h "} << QByteArray() << QByteArray() << none;
    QTest::newRow("other case") << QByteArrayList{"--HELP"} << QByteArray() << QByteArray() << none;
    QTest::newRow("-H") << QByteArrayList{"-H"} << QByteArray() << QByteArray() << none;
    QTest::newRow("short version") << QByteArrayList{"-v"} << QByteArray() << QByteArray() << none;
    QTest::newRow("abbreviated") << QByteArrayList{"--vers"} << QByteArray() << QByteArray() << none;
    // An existing entry of the same name wins over the option, whatever its kind.
    QTest::newRow("file named --help") << QByteArrayList{"--help"} << QByteArray("file") << QByteArray("--help")
                                       << none;
    QTest::newRow("folder named --help")
        << QByteArrayList{"--help"} << QByteArray("folder") << QByteArray("--help") << none;
    QTest::newRow("dangling link named --help")
        << QByteArrayList{"--help"} << QByteArray("link") << QByteArray("--help") << none;
    QTest::newRow("file named -h") << QByteArrayList{"-h"} << QByteArray("file") << QByteArray("-h") << none;
    QTest::newRow("folder named -h") << QByteArrayList{"-h"} << QByteArray("folder") << QByteArray("-h") << none;
    // Only an entry named like the given option matters, so a file "--help" leaves "--version" a
    // request.
    QTest::newRow("file named --help, --version asked")
        << QByteArrayList{"--version"} << QByteArray("file") << QByteArray("--help") << version;
}

void TstCommandLine::infoRequest()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, entry);
    QFETCH(int, request);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    // Stays true for rows that need no entry. A failure is only noted here, since a failing
    // QVERIFY returns at once and would leave the process in the temporary folder.
    bool made = true;
    if (present == "file") {
        QFile file(QString::fromLatin1(entry));
        made = file.open(QIODevice::WriteOnly);
    } else if (present == "folder") {
        made = QDir().mkdir(QString::fromLatin1(entry));
    } else if (present == "link") {
        // The target "nowhere" is never created, so the link dangles, and a check that follows
        // links would report no entry.
        made = QFile::link(QStringLiteral("nowhere"), QString::fromLatin1(entry));
    }
    const auto got = InfoRequest(std::vector<QByteArray>(arguments.begin(), arguments.end()));
    // Must precede the checks below, which can return early, and the removal of the temporary
    // folder when it goes out of scope.
    QDir::setCurrent(previous);
    QVERIFY(made);
    QCOMPARE(int(got), request);
}

QTEST_MAIN(TstCommandLine)
#include "tst_command_line.moc"
