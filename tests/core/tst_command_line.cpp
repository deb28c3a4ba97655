// Tests of the command-line splitter and of joining the arguments into the opened path.
#include "command_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace {

QByteArrayList ToList(const std::vector<std::string>& arguments)
{
    QByteArrayList list;
    for (const auto& argument : arguments)
        list << QByteArray::fromStdString(argument);
    return list;
}

}  // namespace

class TstCommandLine : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void paramStrOutOfRange();
    void join_data();
    void join();
    void infoRequest_data();
    void infoRequest();
};

// Each row is a whole command line, the program's name first; "arguments" are those after it.
void TstCommandLine::split_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("path");  // joined, before its final blank; empty: no load

    const auto row = [](const char* name, const QByteArray& line, const QByteArrayList& arguments,
                        const QByteArray& path) { QTest::newRow(name) << line << arguments << path; };
    // The examples of start-up, as typed on Windows.
    row("nothing", "ondrivel.exe", {}, "");
    row("one path", "ondrivel.exe C:\\Tabs\\song.txt", {"C:\\Tabs\\song.txt"}, "C:\\Tabs\\song.txt");
    row("single blanks, no quotes", "ondrivel.exe C:\\My Tabs\\song one.txt", {"C:\\My", "Tabs\\song", "one.txt"},
        "C:\\My Tabs\\song one.txt");
    row("two blanks, no quotes", "ondrivel.exe C:\\My  Tabs\\song one.txt", {"C:\\My", "Tabs\\song", "one.txt"},
        "C:\\My Tabs\\song one.txt");
    row("two blanks in quotes", "ondrivel.exe \"C:\\My  Tabs\\a.txt\"", {"C:\\My  Tabs\\a.txt"},
        "C:\\My  Tabs\\a.txt");
    row("quotes then more", "ondrivel.exe \"C:\\My Tabs\"\\a.txt", {"C:\\My Tabs\\a.txt"}, "C:\\My Tabs\\a.txt");
    row("pair of quotes first", "ondrivel.exe \"\" C:\\a.txt", {"C:\\a.txt"}, "C:\\a.txt");
    row("tab between", "ondrivel.exe a.txt\tb.txt", {"a.txt", "b.txt"}, "a.txt b.txt");
    // Around them.
    row("empty command line", "", {}, "");
    row("name only, blanks after", "ondrivel.exe   \t ", {}, "");
    row("quoted program name", "\"C:\\Program Files\\Ondrivel\\ondrivel.exe\" song.txt", {"song.txt"}, "song.txt");
    row("blanks before the name", "  ondrivel a", {"a"}, "a");
    row("pair of quotes alone", "ondrivel \"\"", {}, "");
    row("pairs of quotes alone", "ondrivel \"\" \"\"\"\"", {}, "");
    row("pairs glued before", "ondrivel \"\"\"\"a.txt", {"a.txt"}, "a.txt");
    row("pair of quotes inside", "ondrivel a\"\"b", {"ab"}, "ab");
    row("pair of quotes last", "ondrivel a\"\"", {"a"}, "a");
    row("lone quote at the end", "ondrivel a.txt \"", {"a.txt"}, "a.txt");
    row("lone quote alone", "ondrivel \"", {}, "");
    row("three quotes", "ondrivel \"\"\"", {}, "");
    row("unclosed quote runs to the end", "ondrivel \"My Tabs\\a b.txt", {"My Tabs\\a b.txt"}, "My Tabs\\a b.txt");
    row("quoted blank", "ondrivel \" \"", {" "}, " ");
    row("quoted blanks kept at the ends", "ondrivel \"  a  \"", {"  a  "}, "  a  ");
    row("quotes in the middle", "ondrivel a\"b c\"d e", {"ab cd", "e"}, "ab cd e");
    row("several quoted stretches", "ondrivel \"a b\"\"c d\"", {"a bc d"}, "a bc d");
    row("backslash is no escape", "ondrivel \"C:\\My Tabs\\\" x", {"C:\\My Tabs\\", "x"}, "C:\\My Tabs\\ x");
    row("backslash before quote inside", "ondrivel a\\\"b c\"", {"a\\b c"}, "a\\b c");
    row("control characters separate",
        "ondrivel a\x01\x1f"
        "b\rc\nd",
        {"a", "b", "c", "d"}, "a b c d");
    row("control characters inside quotes", "ondrivel \"a\tb\"", {"a\tb"}, "a\tb");
    row("bytes above 127", "ondrivel caf\xc3\xa9.txt \xe9t\xe9", {"caf\xc3\xa9.txt", "\xe9t\xe9"},
        "caf\xc3\xa9.txt \xe9t\xe9");
    row("bracket at the end", "ondrivel [tabs]", {"[tabs]"}, "[tabs]");
    row("trailing blanks dropped", "ondrivel a   ", {"a"}, "a");
}

void TstCommandLine::split()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, path);
    const std::string_view line(commandLine.constData(), std::size_t(commandLine.size()));

    const auto all = SplitCommandLine(line);
    QCOMPARE(ToList(all).mid(1), arguments);
    QCOMPARE(ParamCount(line), int(arguments.size()));
    for (int i = 1; i <= int(arguments.size()); ++i)
        QCOMPARE(QByteArray::fromStdString(ParamStr(line, i)), arguments[i - 1]);
    if (!all.empty())
        QCOMPARE(ParamStr(line, 0), all.front());

    std::vector<QByteArray> joined(arguments.begin(), arguments.end());
    QCOMPARE(JoinArguments(joined), path.isEmpty() && arguments.isEmpty() ? QByteArray() : path + ' ');
}

void TstCommandLine::paramStrOutOfRange()
{
    QCOMPARE(ParamStr("ondrivel a b", 3), std::string());
    QCOMPARE(ParamStr("ondrivel a b", -1), std::string());
    QCOMPARE(ParamStr("", 0), std::string());
    QCOMPARE(ParamStr("ondrivel", 0), std::string("ondrivel"));
    QCOMPARE(ParamCount(""), 0);
}

void TstCommandLine::join_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("none") << QByteArrayList{} << QByteArray();
    QTest::newRow("one") << QByteArrayList{"a.txt"} << QByteArray("a.txt ");
    QTest::newRow("three") << QByteArrayList{"C:\\My", "Tabs\\song", "one.txt"}
                           << QByteArray("C:\\My Tabs\\song one.txt ");
    QTest::newRow("blanks kept") << QByteArrayList{" a ", "b"} << QByteArray(" a  b ");
    QTest::newRow("empty argument") << QByteArrayList{"", "x"} << QByteArray(" x ");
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
    const int none = int(TInfoRequest::None);
    const int help = int(TInfoRequest::Help);
    const int version = int(TInfoRequest::Version);
    QTest::newRow("--help") << QByteArrayList{"--help"} << QByteArray() << QByteArray() << help;
    QTest::newRow("-h") << QByteArrayList{"-h"} << QByteArray() << QByteArray() << help;
    QTest::newRow("--version") << QByteArrayList{"--version"} << QByteArray() << QByteArray() << version;
    QTest::newRow("no argument") << QByteArrayList{} << QByteArray() << QByteArray() << none;
    QTest::newRow("a file") << QByteArrayList{"song.txt"} << QByteArray() << QByteArray() << none;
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
    QTest::newRow("file named --help") << QByteArrayList{"--help"} << QByteArray("file") << QByteArray("--help")
                                       << none;
    QTest::newRow("folder named --help")
        << QByteArrayList{"--help"} << QByteArray("folder") << QByteArray("--help") << none;
    QTest::newRow("dangling link named --help")
        << QByteArrayList{"--help"} << QByteArray("link") << QByteArray("--help") << none;
    QTest::newRow("file named -h") << QByteArrayList{"-h"} << QByteArray("file") << QByteArray("-h") << none;
    QTest::newRow("folder named -h") << QByteArrayList{"-h"} << QByteArray("folder") << QByteArray("-h") << none;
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
    bool made = true;
    if (present == "file") {
        QFile file(QString::fromLatin1(entry));
        made = file.open(QIODevice::WriteOnly);
    } else if (present == "folder") {
        made = QDir().mkdir(QString::fromLatin1(entry));
    } else if (present == "link") {
        made = QFile::link(QStringLiteral("nowhere"), QString::fromLatin1(entry));
    }
    const auto got = InfoRequest(std::vector<QByteArray>(arguments.begin(), arguments.end()));
    QDir::setCurrent(previous);
    QVERIFY(made);
    QCOMPARE(int(got), request);
}

QTEST_MAIN(TstCommandLine)
#include "tst_command_line.moc"
