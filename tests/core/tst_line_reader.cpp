// Tests of the line reader (bytes to lines, special files, the trailing blank, what each
// line holds) and of the staff-line rule.
#include "decoding.h"
#include "document.h"
#include "line_facts.h"
#include "line_reader.h"
#include "staff_line.h"
#include "waited_read.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using TLines = std::vector<std::string>;

namespace {

// The facts of a line as their definition says, byte by byte.
std::string ReferenceFacts(std::string_view line)
{
    const auto holds = [line](char c) { return line.find(c) != std::string_view::npos ? '1' : '0'; };
    bool high = false;
    for (char c : line)
        high = high || static_cast<unsigned char>(c) >= 0x80;
    return {holds('\n'), holds('\r'), holds('\0'), holds('\t'), holds('|'), high ? '1' : '0'};
}

// The UTF-16 units of a line of valid UTF-8, decoded one code point at a time; -1 when the
// line is not valid UTF-8 (a stray or missing continuation byte, an overlong form, a
// surrogate, above U+10FFFF).
long ReferenceUtf16Units(std::string_view line)
{
    long units = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + std::size_t(length) > line.size())
            return -1;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto trail = static_cast<unsigned char>(line[i + std::size_t(k)]);
            if ((trail & 0xC0) != 0x80)
                return -1;
            code = code << 6 | (trail & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return -1;
        units += code >= 0x10000 ? 2 : 1;
        i += std::size_t(length);
    }
    return units;
}

std::string FactsOf(const TLineFacts& facts)
{
    const auto bit = [](bool b) { return b ? '1' : '0'; };
    return {bit(facts.Lf), bit(facts.Cr), bit(facts.Nul), bit(facts.Tab), bit(facts.Bar), bit(facts.High)};
}

// Reads every line as the loader does, with the line limit given: the first line is always
// read, then the end is tested after each line. Both ways of reading a line are used, one pass each; should they
// disagree, a line saying so is added, so every comparison of the result fails.
TLines ReadAll(const QByteArray& path, std::size_t lineLimit = std::size_t(-1))
{
    TLines copied;
    {
        TLineReader reader(path);
        reader.SetLineLimit(lineLimit);
        std::string line;
        do {
            reader.ReadLine(line);
            copied.push_back(line);
        } while (!reader.AtEnd() && copied.size() < 10'000'000);
    }
    TLines viewed;
    bool factsAgree = true;
    {
        TLineReader reader(path);
        reader.SetLineLimit(lineLimit);
        std::string open;  // the parts of a long line read so far
        do {
            const TLine line = reader.ReadLine();
            factsAgree = factsAgree && FactsOf(line.Facts) == ReferenceFacts(line.Bytes);
            open += line.Bytes;
            if (!line.Open)
                viewed.push_back(std::exchange(open, {}));
        } while (!reader.AtEnd() && viewed.size() < 10'000'000);
    }
    // As a load reads them: plain lines in runs wherever they come, each other line alone;
    // once with runs of ASCII only, once with lines of valid UTF-8 among them.
    TLines loadedAscii, loaded;
    bool runsPlain = true;
    for (const bool utf8 : {false, true}) {
        TLines& into = utf8 ? loaded : loadedAscii;
        TLineReader reader(path);
        reader.SetLineLimit(lineLimit);
        std::string open;
        bool sameKind = false;
        do {
            const TPlainLines plain = reader.ReadPlainLines(std::size_t(1) << 40, sameKind = !sameKind, utf8);
            std::size_t chars = 0, count = 0, longest = 0;
            bool beyondAscii = false;
            std::optional<bool> staff;
            // The LFs the run gives are where its lines end, each with the CR before it told.
            runsPlain = runsPlain && plain.Ends.size() <= plain.Lines;
            for (std::string_view rest = plain.Bytes; !rest.empty();) {
                std::string_view line = rest.substr(0, rest.find('\n'));
                rest.remove_prefix(line.size() + 1);
                const std::size_t lf = std::size_t(line.data() - plain.Bytes.data()) + line.size();
                const bool crLf = !line.empty() && line.back() == '\r';
                if (count < plain.Ends.size())
                    runsPlain = runsPlain && plain.Ends[count] == std::uint32_t(lf * 2 + (crLf ? 1 : 0));
                if (crLf)
                    line.remove_suffix(1);
                const TLineFacts facts = ScanLine(line);
                const long units = ReferenceUtf16Units(line);
                runsPlain = runsPlain && !facts.Cr && !facts.Nul && (utf8 ? units >= 0 : !facts.High) && !facts.Lf
                    && (line.empty() || line[0] != 26) && line.size() <= lineLimit
                    && (!sameKind || staff.value_or(facts.Bar) == facts.Bar);
                staff = staff.value_or(facts.Bar);
                beyondAscii = beyondAscii || facts.High;
                chars += std::size_t(units) + 2;
                longest = std::max(longest, std::size_t(units));
                ++count;
                into.emplace_back(line);
            }
            runsPlain = runsPlain && chars == plain.Chars && count == plain.Lines && beyondAscii == plain.Utf8
                && (count == 0 || longest == plain.Longest) && plain.Staff == staff.value_or(plain.Staff);
            if (plain.Lines > 0)
                continue;
            const TLine line = reader.ReadLine();
            open += line.Bytes;
            if (!line.Open)
                into.push_back(std::exchange(open, {}));
        } while (!reader.AtEnd() && into.size() < 10'000'000);
    }
    if (loadedAscii != copied)
        copied.push_back("<the lines read as a load reads them differ from the lines read one by one>");
    if (loaded != copied)
        copied.push_back(
            "<the lines read as a load reads them, with UTF-8 runs, differ from the lines read one by one>");
    if (!runsPlain)
        copied.push_back("<a run of plain lines holds a line that is not plain>");
    if (viewed != copied)
        copied.push_back("<the lines read as views differ from the lines read as copies>");
    if (!factsAgree)
        copied.push_back("<the facts of a line read as a view differ from what it holds>");
    return copied;
}

void WriteFile(const QByteArray& path, const std::string& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    QVERIFY(out.good());
}

// The rules written out byte by byte, as the reference the reader must agree with.
TLines ReferenceLines(const std::string& bytes)
{
    TLines lines;
    std::string line;
    std::size_t i = 0;
    bool lineStart = true;
    for (;;) {
        if (lineStart && i < bytes.size() && bytes[i] == 26)
            break;
        lineStart = false;
        if (i == bytes.size())
            break;
        const char c = bytes[i++];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            lineStart = true;
            if (i == bytes.size() || bytes[i] == 26)
                return lines;
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    lines.push_back(line);
    return lines;
}

QByteArray Hex(const TLines& lines)
{
    QByteArrayList parts;
    for (const auto& line : lines)
        parts << QByteArray::fromStdString(line).toHex(' ');
    return "[" + parts.join("], [") + "]";
}

}  // namespace

class TstLineReader : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { SetReadWaiter({}); }

    void waitedRead();

    void lines_data();
    void lines();
    void blockBoundaries_data();
    void blockBoundaries();
    void mixedBreaksAgreeWithTheRules();
    void byteOrderMark_data();
    void byteOrderMark();
    void filesThatCannotBeOpened_data();
    void filesThatCannotBeOpened();
    void fifoDoesNotBlock();
    void socketIsNotRead();
    void unreadableFile();
    void procFileIsReadToItsEnd();
    void procKmsgDoesNotBlock();
    void trailingBlank();
    void nonUtf8FileName();
    void realFixture_data();
    void realFixture();
    void staffLine_data();
    void staffLine();
    void lineFacts();
    void scanAcrossWideBlocks();
    void cutAtTheLimit_data();
    void cutAtTheLimit();
    void longLineComesInParts_data();
    void longLineComesInParts();
    void plainLinesEndWhereALineIsNotPlain_data();
    void plainLinesEndWhereALineIsNotPlain();
    void mixedUtf8AgreesWithTheRules();
    void utf8LinesEndWhereALineIsNotUtf8_data();
    void utf8LinesEndWhereALineIsNotUtf8();
    void readIntoADocumentsRoom_data();
    void readIntoADocumentsRoom();
    void readIntoTheRoomAcrossBlockEdges_data();
    void readIntoTheRoomAcrossBlockEdges();
    void runRefusedInTheRoomIsPutBack_data();
    void runRefusedInTheRoomIsPutBack();
    void longLinesComeWithTheirEnds_data();
    void longLinesComeWithTheirEnds();

private:
    QByteArray Path(const char* name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

    QTemporaryDir m_dir;
};

void TstLineReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    const auto row = [](const char* name, QByteArray bytes, QByteArrayList lines) {
        QTest::newRow(name) << QByteArray::fromHex(bytes) << lines;
    };
    // The examples of the loader, row by row.
    row("no bytes", "", {""});
    row("one byte", "61", {"a"});
    row("CR LF at the end", "610d0a", {"a"});
    row("CR LF twice", "610d0a0d0a", {"a", ""});
    row("CR LF alone", "0d0a", {""});
    row("LF LF", "0a0a", {"", ""});
    row("lone CR dropped", "610d620d0a", {"ab"});
    row("LF then CR", "610a0d62", {"a", "b"});
    row("Ctrl+Z after a break", "610d0a1a620d0a", {"a"});
    row("Ctrl+Z first", "1a610d0a", {""});
    // And the cases around them.
    row("LF alone at the end", "610a", {"a"});
    row("no final break", "610a62", {"a", "b"});
    row("CR CR LF", "610d0d0a62", {"a", "b"});
    row("CR at the very end", "610d", {"a"});
    row("CRs only", "0d0d0d", {""});
    row("Ctrl+Z inside a line", "611a620a63",
        {"a\x1a"
         "b",
         "c"});
    row("Ctrl+Z last byte of a line", "611a0a62", {"a\x1a", "b"});
    row("Ctrl+Z after an empty line", "0a1a61", {""});
    row("Ctrl+Z alone", "1a", {""});
    row("NUL kept", "61006200", {QByteArray("a\0b\0", 4)});
    row("NUL line", "000a00", {QByteArray(1, '\0'), QByteArray(1, '\0')});
    row("bytes above 127", "e9f4ff0a80", {"\xe9\xf4\xff", "\x80"});
}

void TstLineReader::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    WriteFile(Path("file.txt"), bytes.toStdString());
    TLines want;
    for (const QByteArray& line : expected)
        want.push_back(line.toStdString());
    const TLines got = ReadAll(Path("file.txt"));
    QCOMPARE(Hex(got), Hex(want));
    QCOMPARE(Hex(ReferenceLines(bytes.toStdString())), Hex(want));
}

// Breaks, lone CRs and Ctrl+Z that fall on the edge of a read block: the reader reads in
// large blocks (a power of two of at least 64 KiB), so sizes around those are probed.
void TstLineReader::blockBoundaries_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("tail");
    const int blocks[] = {1 << 16, 1 << 17, 1 << 18, 1 << 19, 1 << 20, 1 << 21, 1 << 22};
    const struct {
        const char* name;
        const char* tail;
    } tails[] = {{"CR LF", "\r\nb\n"},
                 {"lone CR", "\rb\r"},
                 {"Ctrl+Z first",
                  "\n\x1a"
                  "b\n"},
                 {"LF", "\nb"},
                 {"final break", "\r\n"}};
    for (int block : blocks) {
        for (int delta : {-2, -1, 0, 1}) {
            for (const auto& tail : tails)
                QTest::addRow("%s at %d%+d", tail.name, block, delta) << block + delta << QByteArray(tail.tail);
        }
    }
}

void TstLineReader::blockBoundaries()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, tail);
    std::string bytes(std::size_t(offset), 'x');
    for (std::size_t i = 97; i < bytes.size(); i += 97)
        bytes[i] = char('a' + i % 26);
    bytes += tail.toStdString();
    WriteFile(Path("block.txt"), bytes);
    const TLines got = ReadAll(Path("block.txt"));
    const TLines want = ReferenceLines(bytes);
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == want[i], qPrintable(QString("line %1 differs").arg(i)));
}

// Several megabytes of every kind of break at every kind of distance agree with the rules.
void TstLineReader::mixedBreaksAgreeWithTheRules()
{
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::string bytes;
    while (bytes.size() < (5u << 20)) {
        const std::uint32_t pick = next() % 10000;
        if (pick < 200)
            bytes += "\r\n";
        else if (pick < 350)
            bytes += '\n';
        else if (pick < 400)
            bytes += '\r';
        else if (pick < 410)
            bytes += '\0';
        else if (pick == 410)
            bytes.append(std::size_t(next() % 300000), '-');  // a long line now and then
        else
            bytes += char(32 + next() % 95);
    }
    bytes += "\r\n\x1a"
             "after the end\r\n";
    WriteFile(Path("mixed.txt"), bytes);
    const TLines got = ReadAll(Path("mixed.txt"));
    const TLines want = ReferenceLines(bytes);
    QVERIFY(want.size() > 5000);
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == want[i], qPrintable(QString("line %1 differs").arg(i)));
}

void TstLineReader::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("before ASCII") << QByteArray("\xef\xbb\xbf"
                                                "abc\r\ndef")
                                  << QByteArrayList{"abc", "def"};
    QTest::newRow("before UTF-8") << QByteArray("\xef\xbb\xbf"
                                                "caf\xc3\xa9\n")
                                  << QByteArrayList{"caf\xc3\xa9"};
    QTest::newRow("alone") << QByteArray("\xef\xbb\xbf") << QByteArrayList{""};
    QTest::newRow("before a break") << QByteArray("\xef\xbb\xbf\r\nx") << QByteArrayList{"", "x"};
    QTest::newRow("rest not UTF-8: kept") << QByteArray("\xef\xbb\xbf"
                                                        "caf\xe9\nx")
                                          << QByteArrayList{"\xef\xbb\xbf"
                                                            "caf\xe9",
                                                            "x"};
    QTest::newRow("only the rest of the first line counts") << QByteArray("\xef\xbb\xbf"
                                                                          "a\n\xe9")
                                                            << QByteArrayList{"a", "\xe9"};
    QTest::newRow("on the second line: kept") << QByteArray("a\n\xef\xbb\xbf"
                                                            "b")
                                              << QByteArrayList{"a",
                                                                "\xef\xbb\xbf"
                                                                "b"};
    QTest::newRow("twice: one dropped") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                                                      "a")
                                        << QByteArrayList{"\xef\xbb\xbf"
                                                          "a"};
    QTest::newRow("cut short: kept") << QByteArray("\xef\xbb"
                                                   "a")
                                     << QByteArrayList{"\xef\xbb"
                                                       "a"};
}

void TstLineReader::byteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    WriteFile(Path("bom.txt"), bytes.toStdString());
    TLines want;
    for (const QByteArray& line : expected)
        want.push_back(line.toStdString());
    QCOMPARE(Hex(ReadAll(Path("bom.txt"))), Hex(want));
}

void TstLineReader::filesThatCannotBeOpened_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("missing") << QByteArray("/nonexistent/folder/file.txt");
    QTest::newRow("folder") << QByteArray("/tmp");
    QTest::newRow("folder with slash") << QByteArray("/tmp/");
    QTest::newRow("/dev/null") << QByteArray("/dev/null");
    QTest::newRow("/dev/zero (never ends)") << QByteArray("/dev/zero");
    QTest::newRow("/dev/urandom") << QByteArray("/dev/urandom");
    QTest::newRow("empty path") << QByteArray();
    QTest::newRow("NUL inside the path") << QByteArray("/etc/hostname\0.txt", 18);
    QTest::newRow("longer than PATH_MAX") << QByteArray("/tmp/") + QByteArray(5000, 'a');
    QTest::newRow("name longer than NAME_MAX") << QByteArray("/tmp/") + QByteArray(300, 'a');
}

void TstLineReader::filesThatCannotBeOpened()
{
    QFETCH(QByteArray, path);
    {
        TLineReader reader(path);
        QVERIFY(!reader.IsOpen());
    }
    QCOMPARE(Hex(ReadAll(path)), Hex({""}));
}

// A FIFO with no writer: a plain open() would wait for a writer for ever.
void TstLineReader::fifoDoesNotBlock()
{
    const QByteArray path = Path("fifo");
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    TLineReader reader(path);
    QVERIFY(!reader.IsOpen());
    std::string line = "stale";
    reader.ReadLine(line);
    QCOMPARE(line, std::string());
    QVERIFY(reader.AtEnd());
}

void TstLineReader::socketIsNotRead()
{
    const QByteArray path = Path("socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool listening = bound == 0 && ::listen(fd, 1) == 0;
    const TLines lines = ReadAll(path);
    ::close(fd);
    QVERIFY(listening);
    QCOMPARE(Hex(lines), Hex({""}));
}

// A file the user may not read. Root reads every file, so as root the reading is done by a
// child process that has given up root for the nobody user.
void TstLineReader::unreadableFile()
{
    const QByteArray path = Path("secret.txt");
    WriteFile(path, "secret\n");
    QCOMPARE(::chmod(path.constData(), 0), 0);
    if (::geteuid() != 0) {
        QCOMPARE(Hex(ReadAll(path)), Hex({""}));
        return;
    }
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const TLines lines = ReadAll(path);
        const TLines withBlank = ReadAll(path + ' ');
        ::_exit(lines == TLines{""} && withBlank == TLines{""} ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QVERIFY2(WEXITSTATUS(status) != 2, "cannot give up root");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// /proc reports a size of 0 for files that hold text.
void TstLineReader::procFileIsReadToItsEnd()
{
    {
        TLineReader reader("/proc/self/status");
        QVERIFY(reader.IsOpen());
        QCOMPARE(reader.SizeHint(), std::int64_t(0));
    }
    const TLines lines = ReadAll("/proc/self/status");
    QVERIFY2(lines.size() > 10, qPrintable(Hex(lines)));
    QVERIFY(lines.front().rfind("Name:", 0) == 0);
    QVERIFY(!lines.back().empty());  // the final LF adds no empty line
}

// /proc/kmsg is a regular file by fstat whose read waits for the next kernel message. The
// reading is done by a child, so a reader that blocks fails the test instead of hanging it;
// it only consumes the messages that are pending.
void TstLineReader::procKmsgDoesNotBlock()
{
    if (::geteuid() != 0 || ::access("/proc/kmsg", R_OK) != 0)
        QSKIP("/proc/kmsg can be read by root only");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const TLines lines = ReadAll("/proc/kmsg");
        ::_exit(lines.empty() ? 1 : 0);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && done == 0; ++i) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0)
            QTest::qSleep(100);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("reading /proc/kmsg still waits after 10 s");
    }
    QCOMPARE(done, child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// The reader opens exactly the name it is given: a blank at the end is part of the name, and
// no other name is tried when that one is missing.
void TstLineReader::trailingBlank()
{
    WriteFile(Path("song.txt"), "without blank\n");
    QCOMPARE(Hex(ReadAll(Path("song.txt"))), Hex({"without blank"}));
    QCOMPARE(Hex(ReadAll(Path("song.txt "))), Hex({""}));

    WriteFile(Path("song.txt "), "with blank\n");
    QCOMPARE(Hex(ReadAll(Path("song.txt "))), Hex({"with blank"}));
    QCOMPARE(Hex(ReadAll(Path("song.txt"))), Hex({"without blank"}));
    QCOMPARE(Hex(ReadAll(Path("song.txt  "))), Hex({""}));

    QCOMPARE(Hex(ReadAll(" ")), Hex({""}));
    // A folder named with the blank is no file, whatever the name without the blank is.
    QVERIFY(QDir(m_dir.path()).mkdir("tabs "));
    WriteFile(Path("tabs"), "file named like the folder\n");
    QCOMPARE(Hex(ReadAll(Path("tabs "))), Hex({""}));
}

void TstLineReader::nonUtf8FileName()
{
    const QByteArray path = Path("\xe9t\xe9 \xff.txt");
    WriteFile(path, "latin\n");
    const TLines exact = ReadAll(path);
    // QDir skips names that are not UTF-8, so QTemporaryDir would leave this one behind.
    ::unlink(path.constData());
    QCOMPARE(Hex(exact), Hex({"latin"}));
}

void TstLineReader::realFixture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("staffLines");
    QTest::newRow("tabro LF") << "real/tabro-test.txt" << 15 << 12;
    QTest::newRow("tabro CR LF") << "derived/tabro-test-crlf.txt" << 15 << 12;
    QTest::newRow("Latin-1 hymn CR LF") << "real/openlp-lobsinget-dem-herrn-latin1-crlf.sng" << 27 << 0;
    QTest::newRow("UTF-8 stress test") << "real/kuhn-UTF-8-test.txt" << -1 << -1;
}

// A real file reads back as its bytes with the breaks taken out, whatever they were.
void TstLineReader::realFixture()
{
    QFETCH(QString, name);
    QFETCH(int, lineCount);
    QFETCH(int, staffLines);
    const QByteArray fixtures = qgetenv("ONDRIVEL_FIXTURES");
    QVERIFY2(!fixtures.isEmpty(), "ONDRIVEL_FIXTURES is not set");
    QFile file(QString::fromLocal8Bit(fixtures) + '/' + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();
    const TLines lines = ReadAll(QFile::encodeName(file.fileName()));
    QCOMPARE(Hex(lines), Hex(ReferenceLines(bytes.toStdString())));
    QByteArray joined;
    for (const auto& line : lines)
        joined += QByteArray::fromStdString(line) + '\n';
    QByteArray plain = bytes;
    plain.replace("\r\n", "\n");
    QCOMPARE(joined, plain);
    if (lineCount >= 0)
        QCOMPARE(int(lines.size()), lineCount);
    int staff = 0;
    for (const auto& line : lines)
        staff += IsStaffLine(line) ? 1 : 0;
    if (staffLines >= 0)
        QCOMPARE(staff, staffLines);
}

void TstLineReader::staffLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("staff");
    QTest::newRow("bar alone") << QByteArray("|") << true;
    QTest::newRow("bar last") << QByteArray("e---3---5h7---|") << true;
    QTest::newRow("bar first") << QByteArray("|--0--|") << true;
    QTest::newRow("staff") << QByteArray("e|---3---5h7---|---12---|") << true;
    QTest::newRow("prose with a bar") << QByteArray("this | that") << true;
    QTest::newRow("bar after NUL") << QByteArray("a\0|", 3) << true;
    QTest::newRow("empty line") << QByteArray() << false;
    QTest::newRow("dashes and digits") << QByteArray("e---3---5h7---12--") << false;
    QTest::newRow("colon staff") << QByteArray("e:----3----:") << false;
    QTest::newRow("broken bar (166)") << QByteArray("e\xa6---3---\xa6") << false;
    QTest::newRow("UTF-8 broken bar") << QByteArray("e\xc2\xa6---3") << false;
    QTest::newRow("fullwidth bar") << QByteArray("\xef\xbd\x9c") << false;  // U+FF5C: no byte 124
    QTest::newRow("exclamation mark") << QByteArray("!--0--!") << false;
    QTest::newRow("NUL only") << QByteArray("\0", 1) << false;
}

void TstLineReader::staffLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, staff);
    const std::string_view bytes(line.constData(), std::size_t(line.size()));
    QCOMPARE(IsStaffLine(bytes), staff);
    QCOMPARE(ScanLine(bytes).Bar, staff);
}

// The reader's scan of the bytes up to the first LF, against the definition: where it stops,
// and the facts of what lies before, the CR of a CR LF break left out, whatever follows the LF.
static QString CheckScanToLf(const std::string& bytes)
{
    const std::size_t lf = std::min(bytes.find('\n'), bytes.size());
    std::string before = bytes.substr(0, lf);
    if (lf < bytes.size() && !before.empty() && before.back() == '\r')
        before.back() = 'a';
    TLineFacts facts;
    facts.Lf = true;
    const std::size_t found = ScanToLf(bytes.data(), bytes.size(), facts);
    if (found != lf)
        return QStringLiteral("stopped at %1, not %2").arg(found).arg(lf);
    if (FactsOf(facts) != ReferenceFacts(before))
        return QStringLiteral("facts %1, not %2").arg(FactsOf(facts).c_str(), ReferenceFacts(before).c_str());
    return {};
}

// Every byte a line is tested for, alone or with another, at every place of lines of every
// length around the 16-byte blocks of the scans.
void TstLineReader::lineFacts()
{
    const std::string special("\n\r\0\t|\x80\xff", 7);
    for (std::size_t length = 0; length <= 50; ++length) {
        const std::string plain(length, 'a');
        QCOMPARE(FactsOf(ScanLine(plain)), ReferenceFacts(plain));
        for (std::size_t at = 0; at < length; ++at) {
            for (char c : special) {
                std::string line = plain;
                line[at] = c;
                QVERIFY2(FactsOf(ScanLine(line)) == ReferenceFacts(line),
                         qPrintable(QStringLiteral("length %1, byte %2 at %3").arg(length).arg(int(c)).arg(at)));
                const QString where = QStringLiteral("length %1, byte %2 at %3").arg(length).arg(int(c)).arg(at);
                // A whole block after the LF too, so the scan may meet the LF first in a block.
                const std::string block(16, 'b');
                for (const std::string& after : {std::string(), std::string("\n"), std::string("\r\n\r"),
                                                 std::string("\r\t|\0\x90\n\r", 7), "\r\n" + block, "\n\r" + block}) {
                    const QString wrong = CheckScanToLf(line + after);
                    QVERIFY2(wrong.isEmpty(), qPrintable(where + ": " + wrong));
                }
                line[length - 1 - at] = '|';
                QVERIFY2(FactsOf(ScanLine(line)) == ReferenceFacts(line), qPrintable(where + " and |"));
                line[length / 2] = '\r';
                QVERIFY2(CheckScanToLf(line + "\n\r").isEmpty(), qPrintable(where + ", | and CR"));
            }
        }
    }
}

// The scan at every place of lines up to three 32-byte blocks long, the blocks of the wide
// scan and the tail it leaves to the narrow one: each byte it looks for alone, before an LF
// at the block's edges, and a CR that ends a block just before an LF that opens the next.
void TstLineReader::scanAcrossWideBlocks()
{
    const std::string special("\n\r\0\t|\x80\xff", 7);
    // Bytes after the LF that the facts must leave out, each kind of them once right after
    // it, and enough of them that every line here is scanned as one piece of the first 128
    // bytes; lines past 128 go on block by block.
    std::string others;
    while (others.size() < 170)
        others += special.substr(1);
    std::vector<std::string> afters = {std::string(), "\n", "\r\n", std::string("\n") + std::string(40, 'b')};
    for (std::size_t first = 0; first + 1 < special.size(); ++first) {
        afters.push_back("\n" + others.substr(first));
        afters.push_back("\r\n" + others.substr(first));
    }
    for (std::size_t length = 0; length <= 160; ++length) {
        const std::string plain(length, 'a');
        for (const std::string& after : afters) {
            QVERIFY2(CheckScanToLf(plain + after).isEmpty(), qPrintable(QStringLiteral("length %1").arg(length)));
            for (std::size_t at = 0; at < length; ++at) {
                for (char c : special) {
                    std::string line = plain;
                    line[at] = c;
                    const QString wrong = CheckScanToLf(line + after);
                    QVERIFY2(wrong.isEmpty(),
                             qPrintable(QStringLiteral("length %1, byte %2 at %3, %4 after: %5")
                                            .arg(length)
                                            .arg(int(c))
                                            .arg(at)
                                            .arg(after.size())
                                            .arg(wrong)));
                }
            }
        }
        // A CR before the LF and another one anywhere before it.
        for (std::size_t at = 0; at + 1 < length; ++at) {
            std::string line = plain;
            line[at] = '\r';
            line[length - 1] = '\r';
            QVERIFY2(CheckScanToLf(line + "\n" + plain).isEmpty() && CheckScanToLf(line + "\n" + others).isEmpty(),
                     qPrintable(QStringLiteral("length %1, CR at %2 and last").arg(length).arg(at)));
        }
    }
}

// A read that ends at once is returned without the waiter; one that does not is waited for
// through it, and its bytes and errno come back as read left them, to the caller's buffer.
void TstLineReader::waitedRead()
{
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    int waits = 0;
    SetReadWaiter([&](const std::function<bool()>& ended) {
        ++waits;
        QVERIFY(!ended());
        QCOMPARE(::write(fds[1], "late", 4), ssize_t(4));
        QTRY_VERIFY(ended());
    });
    QCOMPARE(::write(fds[1], "now", 3), ssize_t(3));
    char buffer[16] = {};
    QCOMPARE(WaitedRead(fds[0], buffer, sizeof buffer), ssize_t(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("now"));
    QCOMPARE(waits, 0);
    QCOMPARE(WaitedRead(fds[0], buffer, sizeof buffer), ssize_t(4));
    QCOMPARE(QByteArray(buffer, 4), QByteArray("late"));
    QCOMPARE(waits, 1);
    ::close(fds[0]);
    ::close(fds[1]);
    errno = 0;
    QCOMPARE(WaitedRead(fds[0], buffer, sizeof buffer), ssize_t(-1));
    QCOMPARE(errno, EBADF);
}

// Lines around a limit of 8 bytes. A longer line keeps as many of its first bytes as it can
// up to 12 (the limit + 4), at least 9, and never part of a character; the input ends after
// it. Each character row shifts the characters by one byte against the bound at 12, so
// the cut falls on every byte of a 2-, 3- and 4-byte character in turn.
void TstLineReader::cutAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    const QByteArray e("\xC3\xA9");              // 2 bytes
    const QByteArray euro("\xE2\x82\xAC");       // 3 bytes
    const QByteArray smile("\xF0\x9F\x98\x80");  // 4 bytes
    const auto row = [](const char* name, const QByteArray& bytes, const QByteArrayList& expected) {
        QTest::newRow(name) << bytes << expected;
    };
    row("ASCII", QByteArray(20, 'a') + "\nnext", {QByteArray(12, 'a')});
    row("exactly the limit is not cut", "12345678\nnext", {"12345678", "next"});
    row("one over the limit is whole", "123456789\nnext", {"123456789"});
    row("four over the limit is whole", "123456789abc\nnext", {"123456789abc"});
    row("CRs do not count", "1234\r5678\r\r\nnext", {"12345678", "next"});
    row("CRs go before the cut", "\r\r\r\r" + QByteArray(20, 'a'), {QByteArray(12, 'a')});
    row("2-byte, ending at the bound", e.repeated(10), {e.repeated(6)});
    row("2-byte, straddling the bound", "a" + e.repeated(10), {"a" + e.repeated(5)});
    row("3-byte, ending at the bound", euro.repeated(6), {euro.repeated(4)});
    row("3-byte, one byte over the bound", "a" + euro.repeated(6), {"a" + euro.repeated(3)});
    row("3-byte, two bytes over the bound", "aa" + euro.repeated(6), {"aa" + euro.repeated(3)});
    row("4-byte, ending at the bound", smile.repeated(5), {smile.repeated(3)});
    row("4-byte, starting just past the limit", "a" + smile.repeated(5), {"a" + smile.repeated(2)});
    row("4-byte, two bytes over the bound", "aa" + smile.repeated(5), {"aa" + smile.repeated(2)});
    row("4-byte, one byte over the bound", "aaa" + smile.repeated(5), {"aaa" + smile.repeated(2)});
    row("2-byte ending at the limit", "aaaaaa" + e + smile.repeated(3), {"aaaaaa" + e + smile});
    row("4-byte ending at the limit", "aaaa" + smile + "bcdefgh", {"aaaa" + smile + "bcde"});
    row("whole character at the end of the file", "aaaaaaa" + smile, {"aaaaaaa" + smile});
}

void TstLineReader::cutAtTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    WriteFile(Path("long.txt"), bytes.toStdString());
    TLines lines = ReadAll(Path("long.txt"), 8);
    QByteArrayList got;
    for (const std::string& line : lines)
        got << QByteArray::fromStdString(line);
    QCOMPARE(got, expected);
}

// A line of megabytes comes in parts of a block or two while it is ASCII, so the reader
// never holds it whole; from its first byte beyond ASCII on, the rest comes whole (whether it
// is UTF-8 is a question of the whole). Ctrl+Z inside the line is a character like any other.
void TstLineReader::longLineComesInParts_data()
{
    QTest::addColumn<int>("length");  // of the long line, in bytes
    QTest::addColumn<int>("highAt");  // where "é" stands in the long line; -1: nowhere
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("parts");  // the least number of parts of the long line
    constexpr int kMegabyte = 1 << 20;
    QTest::newRow("ASCII, then a line") << 7 * kMegabyte / 2 << -1 << QByteArray("\r\nnext\n") << 3;
    QTest::newRow("ASCII to the end of the file") << 7 * kMegabyte / 2 << -1 << QByteArray() << 3;
    QTest::newRow("ASCII to the end of a block") << 3 * kMegabyte << -1 << QByteArray() << 3;
    QTest::newRow("ASCII, CR LF after a block") << 3 * kMegabyte - 1 << -1 << QByteArray("\r\n") << 3;
    QTest::newRow("UTF-8 after the first megabyte")
        << 7 * kMegabyte / 2 << 3 * kMegabyte / 2 << QByteArray("\nx") << 2;
    QTest::newRow("UTF-8 at the start") << 7 * kMegabyte / 2 << 0 << QByteArray("\nnext") << 1;
}

void TstLineReader::longLineComesInParts()
{
    QFETCH(int, length);
    QFETCH(int, highAt);
    QFETCH(QByteArray, after);
    QFETCH(int, parts);
    std::string bytes(std::size_t(length), 'x');
    // Ctrl+Z and lone CRs inside the line, some of them where a block starts or ends.
    for (std::size_t i = 1000; i < bytes.size(); i += 100'003)
        bytes[i] = i % 2 == 0 ? '\r' : '\x1a';
    for (std::size_t block = std::size_t(1) << 20; block < bytes.size(); block += std::size_t(1) << 20) {
        bytes[block] = '\x1a';
        bytes[block - 1] = '\r';
    }
    if (highAt >= 0)
        bytes.replace(std::size_t(highAt), 2, "\xc3\xa9");
    bytes += after.toStdString();
    WriteFile(Path("long.txt"), bytes);
    TLineReader reader(Path("long.txt"));
    reader.SetStopAtNul(true);
    TLines lines;
    std::string open;
    int count = 0;
    std::size_t largest = 0;
    do {
        const TLine line = reader.ReadLine();
        if (lines.empty()) {
            ++count;
            if (line.Open)
                largest = std::max(largest, line.Bytes.size());
            QVERIFY(!line.Open || !line.Facts.High);
        }
        open += line.Bytes;
        if (!line.Open)
            lines.push_back(std::exchange(open, {}));
    } while (!reader.AtEnd());
    QCOMPARE(Hex(lines), Hex(ReferenceLines(bytes)));
    QVERIFY2(count >= parts, qPrintable(QString::number(count)));
    QVERIFY(largest <= (std::size_t(2) << 20));
}

// Every case runs with the scan this CPU runs fastest and, where that is not the baseline
// scan, again with the baseline: both must read every file alike.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TstLineReader test;
        failed += QTest::qExec(&test, argc, argv);
    }
    if (UseBaselineScan(true)) {
        std::fputs("Again with the baseline scan:\n", stdout);
        TstLineReader again;  // a folder of its own
        failed += QTest::qExec(&again, argc, argv);
    }
    UseBaselineScan(false);
    return failed;
}
// After the first line (always read alone), the run takes plain lines up to the first that is
// not, or that would not fit in the room, or (asked for) that is of the other kind.
void TstLineReader::plainLinesEndWhereALineIsNotPlain_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("sameKind");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("chars");
    const int all = 1 << 30;
    QTest::newRow("all plain") << QByteArray("a\r\nbb\nccc\n") << all << true << 3 << 12;
    QTest::newRow("room for two exactly") << QByteArray("a\r\nbb\nccc\n") << 7 << true << 2 << 7;
    QTest::newRow("room for one") << QByteArray("a\r\nbb\nccc\n") << 6 << true << 1 << 3;
    QTest::newRow("room for none") << QByteArray("a\r\nbb\n") << 2 << true << 0 << 0;
    QTest::newRow("lone CR") << QByteArray("a\nb\rc\nd\n") << all << true << 1 << 3;
    QTest::newRow("CR CR LF") << QByteArray("a\nb\r\r\nd\n") << all << true << 1 << 3;
    QTest::newRow("NUL") << QByteArray("a\n\0\nd\n", 7) << all << true << 1 << 3;
    QTest::newRow("above 127") << QByteArray("a\n\xc3\xa9\nd\n") << all << true << 1 << 3;
    QTest::newRow("Ctrl+Z opens a line") << QByteArray("a\n\x1a"
                                                       "b\n")
                                         << all << true << 1 << 3;
    QTest::newRow("Ctrl+Z inside a line") << QByteArray("a\nb\x1a\nc\n") << all << true << 3 << 10;
    QTest::newRow("no break at the end") << QByteArray("a\nb") << all << true << 1 << 3;
    QTest::newRow("the kind flips") << QByteArray("a\n|-|\nb\n") << all << true << 1 << 3;
    QTest::newRow("the kind flips, any kind") << QByteArray("a\n|-|\nb\n") << all << false << 3 << 11;
    QTest::newRow("staff lines") << QByteArray("|-|\r\n|-3-|\r\nb\n") << all << true << 2 << 12;
    QTest::newRow("empty lines") << QByteArray("\n\n\r\n\n") << all << true << 4 << 8;
}

void TstLineReader::plainLinesEndWhereALineIsNotPlain()
{
    QFETCH(QByteArray, rest);
    QFETCH(int, room);
    QFETCH(bool, sameKind);
    QFETCH(int, lines);
    QFETCH(int, chars);
    const std::string bytes = "first\n" + rest.toStdString();
    WriteFile(Path("plain.txt"), bytes);
    TLineReader reader(Path("plain.txt"));
    reader.SetStopAtNul(true);
    QCOMPARE(reader.ReadPlainLines(std::size_t(1) << 30, sameKind).Lines, std::size_t(0));  // not the first line
    QCOMPARE(std::string(reader.ReadLine().Bytes), std::string("first"));
    const TPlainLines plain = reader.ReadPlainLines(std::size_t(room), sameKind);
    QCOMPARE(int(plain.Lines), lines);
    QCOMPARE(int(plain.Chars), chars);
    QCOMPARE(plain.Bytes, std::string_view(bytes).substr(6, plain.Bytes.size()));
    QCOMPARE(plain.Staff, lines > 0 && rest.startsWith('|'));
    // What follows the run is read as it would have been.
    const TLines want = ReferenceLines(bytes);
    if (std::size_t(lines) + 1 < want.size()) {
        QVERIFY(!reader.AtEnd());
        QCOMPARE(std::string(reader.ReadLine().Bytes), want[std::size_t(lines) + 1]);
    }
}

// Lines of every length with valid and broken UTF-8 among CRs, NULs and breaks, short lines
// (read 64 bytes at a time) and long ones (read one scan each) in turn.
void TstLineReader::mixedUtf8AgreesWithTheRules()
{
    std::uint32_t state = 4711;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const char* const pieces[] = {"\xC3\xA9",     "\xE2\x99\xAA",     "\xF0\x9F\x8E\xB8",
                                  "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xC2\x80"};
    const char* const broken[] = {
        "\x80",    "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
        "\xE2\x99"};
    std::string bytes;
    while (bytes.size() < (3u << 20)) {
        // Stretches of short lines and of long ones.
        const bool shortLines = (bytes.size() >> 16) % 2 == 0;
        const std::uint32_t pick = next() % 1000;
        if (pick < (shortLines ? 60u : 8u))
            bytes += next() % 2 ? "\r\n" : "\n";
        else if (pick < 200)
            bytes += pieces[next() % std::size(pieces)];
        else if (pick < 203)
            bytes += broken[next() % std::size(broken)];
        else if (pick == 203)
            bytes += '\r';
        else if (pick == 204)
            bytes += '\0';
        else if (pick == 205)
            bytes += '|';
        else
            bytes += char(32 + next() % 95);
    }
    WriteFile(Path("mixed-utf8.txt"), bytes);
    const TLines got = ReadAll(Path("mixed-utf8.txt"));
    const TLines want = ReferenceLines(bytes);
    QVERIFY(want.size() > 5000);
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == want[i], qPrintable(QString("line %1 differs").arg(i)));
}

// Where a run of UTF-8 lines ends: at the first line that is not valid UTF-8 or not plain,
// or that does not fit in the room counted in UTF-16 units. Each row is read twice: first
// with the reader on short lines (64 bytes at a time), then after a long line, one scan
// each.
void TstLineReader::utf8LinesEndWhereALineIsNotUtf8_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("chars");
    QTest::addColumn<bool>("nextNotUtf8");  // the run ends at a line that is not valid UTF-8
    const int all = 1 << 30;
    const QByteArray x63(63, 'x');
    const QByteArray x100(100, 'x');
    QTest::newRow("all valid") << QByteArray("a\n\xC3\xA9\r\n\xE2\x99\xAA\nd\n") << all << 4 << 12 << false;
    QTest::newRow("four bytes are two units") << QByteArray("\xF0\x9F\x8E\xB8\n") << all << 1 << 4 << false;
    QTest::newRow("stray continuation") << QByteArray("a\n\x80\nd\n") << all << 1 << 3 << true;
    QTest::newRow("sequence cut by the break") << QByteArray("\xC3\xA9\n\xC3\nd\n") << all << 1 << 3 << true;
    QTest::newRow("sequence cut by the CR of the break")
        << QByteArray("\xC3\xA9\n\xE2\x99\r\nd\n") << all << 1 << 3 << true;
    QTest::newRow("overlong two") << QByteArray("\xC3\xA9\n\xC0\xAF\n") << all << 1 << 3 << true;
    QTest::newRow("overlong three") << QByteArray("\xC3\xA9\n\xE0\x80\xAF\n") << all << 1 << 3 << true;
    QTest::newRow("overlong four") << QByteArray("\xC3\xA9\n\xF0\x8F\xBF\xBF\n") << all << 1 << 3 << true;
    QTest::newRow("surrogate") << QByteArray("\xC3\xA9\n\xED\xA0\x80\n") << all << 1 << 3 << true;
    QTest::newRow("above U+10FFFF") << QByteArray("\xC3\xA9\n\xF4\x90\x80\x80\n") << all << 1 << 3 << true;
    QTest::newRow("lone CR beside UTF-8") << QByteArray("a\n\xC3\xA9\rb\n") << all << 1 << 3 << false;
    QTest::newRow("NUL beside UTF-8") << QByteArray("a\n\xC3\xA9\0\n", 6) << all << 1 << 3 << false;
    QTest::newRow("Ctrl+Z opens a UTF-8 line") << QByteArray("a\n\x1a\xC3\xA9\n") << all << 1 << 3 << false;
    QTest::newRow("the kind flips") << QByteArray("\xC3\xA9\n|\xC3\xA9|\n") << all << 1 << 3 << false;
    QTest::newRow("a broken staff line first") << QByteArray("|\xC0|\n\xC3\xA9\n") << all << 0 << 0 << true;
    QTest::newRow("staff lines, one too many") << QByteArray("|\xC3\xA9|\n|\xE2\x99\xAA|\n") << 6 << 1 << 5 << false;
    QTest::newRow("room exactly, in units")
        << QByteArray("\xC3\xA9\xC3\xA9\n\xF0\x9F\x8E\xB8\nz\n") << 8 << 2 << 8 << false;
    QTest::newRow("room a unit short") << QByteArray("\xC3\xA9\xC3\xA9\n\xF0\x9F\x8E\xB8\nz\n") << 7 << 1 << 4
                                       << false;
    QTest::newRow("sequence over a 64-byte edge") << x63 + "\xC3\xA9\n\xC3\xA9\n" << all << 2 << 69 << false;
    QTest::newRow("broken over a 64-byte edge") << "\xC3\xA9\n" + x63.left(60) + "\xE2\x99" + x63 + "\n"
                                                << all << 1 << 3 << true;
    QTest::newRow("high byte in an earlier 64 bytes") << "\xC3\xA9" + x100 + "\n\xC0\n" << all << 1 << 103 << true;
    QTest::newRow("broken in an earlier 64 bytes") << "\xC3\xA9\n\xC0" + x100 + "\n" << all << 1 << 3 << true;
}

void TstLineReader::utf8LinesEndWhereALineIsNotUtf8()
{
    QFETCH(QByteArray, rest);
    QFETCH(int, room);
    QFETCH(int, lines);
    QFETCH(int, chars);
    QFETCH(bool, nextNotUtf8);
    for (const bool afterLongLine : {false, true}) {
        // A long plain line, ended by one with a lone CR that is read alone.
        const std::string lead = afterLongLine ? std::string(300, '-') + "\nc\rc\n" : std::string();
        const std::string bytes = "first\n" + lead + rest.toStdString();
        WriteFile(Path("utf8.txt"), bytes);
        TLineReader reader(Path("utf8.txt"));
        reader.SetStopAtNul(true);
        QCOMPARE(std::string(reader.ReadLine().Bytes), std::string("first"));
        if (afterLongLine) {
            QCOMPARE(reader.ReadPlainLines(std::size_t(1) << 30, true, true).Lines, std::size_t(1));
            QCOMPARE(std::string(reader.ReadLine().Bytes), std::string("cc"));
        }
        const TPlainLines plain = reader.ReadPlainLines(std::size_t(room), true, true);
        QCOMPARE(int(plain.Lines), lines);
        QCOMPARE(int(plain.Chars), chars);
        const std::size_t at = 6 + lead.size();
        QCOMPARE(plain.Bytes, std::string_view(bytes).substr(at, plain.Bytes.size()));
        QCOMPARE(plain.Utf8, lines > 0 && !IsAscii(plain.Bytes));
        QCOMPARE(plain.Staff, lines > 0 && rest.startsWith('|'));
        QCOMPARE(plain.NextNotUtf8, nextNotUtf8);
        const TLines want = ReferenceLines(bytes);
        const std::size_t next = std::size_t(lines) + 1 + (afterLongLine ? 2 : 0);
        if (next < want.size()) {
            QVERIFY(!reader.AtEnd());
            QCOMPARE(std::string(reader.ReadLine().Bytes), want[next]);
        }
    }
}

namespace {

// A document's room, or no more than Most bytes of it, so that blocks end every so often.
struct TClippedRoom {
    TDocument* Document = nullptr;
    std::size_t Most = 0;
    static std::span<char> Spare(void* owner)
    {
        const auto* room = static_cast<TClippedRoom*>(owner);
        const std::span<char> spare = room->Document->SpareRoom();
        return spare.first(std::min(spare.size(), room->Most));
    }
};

TTextAttributes Colour(TColor color)
{
    TTextAttributes attributes;
    attributes.Color = color;
    return attributes;
}

// How a load is lent the document's room. Most: the room the reader is lent (0: none;
// SIZE_MAX: all the document's); ReserveAll: room for the whole file is reserved first, else
// for a third of it; Ends: how many of the LFs a run gives (TPlainLines::Ends) are handed
// on, the document finding the rest; Block: the most a read asks for (0: the reader's own
// choice); Limit: the line limit; Alone: after a line that is not plain the next is read
// alone, and so are lines beyond ASCII once a run ended at one that is not UTF-8, as the
// view's loader does.
struct TRoomLoad {
    std::size_t Most = 0;
    bool ReserveAll = true;
    std::size_t Ends = std::size_t(-1);
    std::size_t Block = 0;
    std::size_t Limit = std::size_t(-1);
    bool Alone = false;
};

// What a load did: how many runs of plain lines lay in the document's room as they were
// read, and how many bytes the reader read into its own block.
struct TLoaded {
    int InRoom = 0;
    std::uint64_t Own = 0;
};

// Loads the file into the document as the view does, each line in no more bytes than it
// came in: plain lines together, a part of an open line as its bytes, a line up to its NUL
// (and then the end), valid UTF-8 as UTF-8, any other line as its bytes.
TLoaded LoadIntoTheRoom(TDocument& document, const QByteArray& path, const TRoomLoad& how)
{
    TLineReader reader(path);
    reader.SetStopAtNul(true);
    reader.SetLineLimit(how.Limit);
    if (how.Block > 0)
        reader.SetBlockSize(how.Block);
    document.Reserve(how.ReserveAll ? reader.SizeHint() + reader.SizeHint() / 16 + 2 : reader.SizeHint() / 3);
    TClippedRoom room{&document, how.Most};
    if (how.Most > 0)
        reader.SetRoom({&TClippedRoom::Spare, &room});
    TLoaded loaded;
    bool plainLikely = true;
    bool codePage = false;
    for (;;) {
        const TPlainLines lines = plainLikely ? reader.ReadPlainLines(std::size_t(1) << 40, true, true)
                                              : TPlainLines();
        codePage = codePage || lines.NextNotUtf8;
        if (lines.Lines > 0) {
            codePage = lines.NextNotUtf8 || (codePage && !lines.Utf8);
            plainLikely = !how.Alone || !lines.NextNotUtf8;
            const std::span<char> spare = document.SpareRoom();
            loaded.InRoom += lines.Bytes.data() >= spare.data() && lines.Bytes.data() < spare.data() + spare.size();
            const TTextAttributes attributes = Colour(lines.Staff ? clTabLine : clSilver);
            const auto given = lines.Ends.first(std::min(how.Ends, lines.Ends.size()));
            if (lines.Utf8)
                document.AppendUtf8Lines(lines.Bytes, lines.Chars, attributes, given);
            else
                document.AppendBytesLines(lines.Bytes, lines.Chars, attributes, given);
        } else {
            const TLine line = reader.ReadLine();
            plainLikely = !how.Alone || (!line.Facts.Cr && !line.Facts.Nul && !(line.Facts.High && codePage));
            const TTextAttributes attributes = Colour(IsStaffLine(line.Facts) ? clTabLine : clSilver);
            if (line.Open) {
                document.AppendBytes(line.Bytes, attributes, false);
            } else if (line.Facts.Nul) {
                document.AppendBytes(line.Bytes.substr(0, line.Bytes.find('\0')), attributes, false);
                break;
            } else if (line.Facts.High && IsValidUtf8(line.Bytes)) {
                document.AppendUtf8(line.Bytes, true, attributes);
            } else {
                document.AppendBytesLine(line.Bytes, attributes, false);
            }
        }
        if (reader.AtEnd())
            break;
    }
    loaded.Own = reader.OwnBlockBytes();
    return loaded;
}

// The same, returning the runs of plain lines that lay in the document's room.
int LoadAsTheViewDoes(TDocument& document, const QByteArray& path, std::size_t most, bool reserveAll = true,
                      std::size_t ends = std::size_t(-1))
{
    return LoadIntoTheRoom(document, path, {most, reserveAll, ends}).InRoom;
}

// Where two documents differ (empty when they hold the same): text (the second's given),
// stored bytes, lines, line starts, runs and colours; and the invariants of the first.
std::string Differences(const TDocument& lent, const TDocument& own, const std::u16string& ownText)
{
    if (std::string broken = lent.CheckInvariants(); !broken.empty())
        return "invariants: " + broken;
    if (lent.Length() != own.Length())
        return "length " + std::to_string(lent.Length().Value()) + " against "
            + std::to_string(own.Length().Value());
    if (lent.StoredBytes() != own.StoredBytes())
        return "stored bytes";
    if (lent.LineCount() != own.LineCount())
        return "lines " + std::to_string(lent.LineCount().Value()) + " against "
            + std::to_string(own.LineCount().Value());
    if (lent.Text() != ownText)
        return "text";
    for (TLineNo line = 0; line < own.LineCount(); line += 97)
        if (lent.LineStart(line) != own.LineStart(line))
            return "start of line " + std::to_string(line.Value());
    if (lent.Runs().RunCount() != own.Runs().RunCount())
        return "runs";
    for (TCharPos pos = 0; pos < own.Length(); pos += 4099)
        if (lent.AttributesAt(pos).Color != own.AttributesAt(pos).Color)
            return "colour at " + std::to_string(pos.Value());
    return {};
}

// Lines of every kind, many of each, in a fixed order drawn from seed.
std::string MixedLines(std::size_t size, unsigned seed, bool crlf)
{
    static const char* const kinds[] = {
        "e|-3--5-|-7--|",      "words and words", "",         "a lone\rCR", "caf\xC3\xA9 \xE2\x99\xAA|-1-|",
        "code page \xE9t\xE9", "\ttabbed\tline",  "B|--0--|", "x",          "\xF0\x9F\x8E\xB8\xF0\x9F\x8E\xB8",
    };
    std::string out;
    unsigned state = seed;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const unsigned pick = (state >> 16) % 10;
        const std::size_t repeat = 1 + (state >> 8) % 7;
        for (std::size_t r = 0; r < repeat; ++r)
            out += kinds[pick];
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

}  // namespace

// Read into the document's own room, a file gives what it gives read into the reader's own
// block: the same text, stored bytes, line starts and runs, whatever took its lines (a run,
// a line alone after a lone CR, a code-page line, a line across blocks, a long line in
// parts, a NUL, Ctrl+Z), and whether the room holds the whole file, a few hundred bytes at a
// time or runs out before the end. The reference finds every LF of a run itself; the loads
// into the room take those the reader found, all of them or the first few. With room for
// the whole file, every block goes into the room, also after a line across blocks; only the
// parts of a long line after its first read on in the reader's own block, and then the load
// goes back to the room.
void TstLineReader::readIntoADocumentsRoom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("inParts");  // a long line comes in parts
    // Loaded as the view's loader loads: after a line that is not plain, the next is read alone.
    QTest::addColumn<bool>("alone");
    const auto bytes = [](const std::string& s) { return QByteArray::fromStdString(s); };
    const std::string tab = MixedLines(3 << 20, 1, true);
    QTest::newRow("CR LF, every kind of line") << bytes(tab) << false << false;
    QTest::newRow("LF, every kind of line") << bytes(MixedLines(3 << 20, 2, false)) << false << false;
    QTest::newRow("plain CR LF lines") << QByteArray("e|-3--5-|-7--|\r\nwords and more words\r\n").repeated(60000)
                                       << false << false;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + bytes(MixedLines(200000, 3, true)) << false << false;
    QTest::newRow("a long line in parts among them")
        << bytes(MixedLines(300000, 4, true) + std::string(2500000, 'x') + "\r\n" + MixedLines(300000, 5, true))
        << true << false;
    QTest::newRow("code-page lines after a long line in parts")
        << bytes(MixedLines(100000, 10, true) + std::string(2000000, 'x') + "\r\n")
            + (QByteArray("code page \xE9t\xE9 ").repeated(10) + "\r\n").repeated(11000)
        << true << true;
    QTest::newRow("a long UTF-8 line among them") << bytes(MixedLines(300000, 6, true))
            + QByteArray("\xC3\xA9").repeated(700000) + "\r\n" + bytes(MixedLines(300000, 7, true))
                                                  << false << false;
    QTest::newRow("NUL after many lines")
        << bytes(tab.substr(0, 1500000)) + QByteArray("bin\0ary\r\nmore\r\n", 15) + bytes(tab.substr(0, 100000))
        << false << false;
    QTest::newRow("Ctrl+Z after many lines")
        << bytes(tab.substr(0, 1500000)) + "\x1A" + bytes(tab.substr(0, 1000)) << false << false;
    // So many CRs dropped (most of them lone) that the lines at the next block's edge are
    // moved back to the room's front.
    QTest::newRow("CR LF lines far past the room's front")
        << ("e|-3-|\r\na" + QByteArray("\r").repeated(1000) + "b\r\n").repeated(900)
            + QByteArray("e|-3-|\r\nwords, words\r\n\r\n").repeated(15000)
        << false << false;
    // Runs of many thousand empty lines, each break a byte or two.
    QTest::newRow("many empty LF lines") << "e|-3-|\n" + QByteArray("\n").repeated(300000) + "x\r\n"
                                         << false << false;
    QTest::newRow("many empty CR LF lines") << "e|-3-|\r\n" + QByteArray("\r\n").repeated(200000) + "\n\r\nx\n"
                                            << false << false;
}

void TstLineReader::readIntoADocumentsRoom()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, inParts);
    QFETCH(bool, alone);
    const QByteArray path = Path("room.txt");
    WriteFile(path, bytes.toStdString());
    TDocument own;
    QCOMPARE(LoadIntoTheRoom(own, path, {0, true, 0, 0, std::size_t(-1), alone}).InRoom, 0);
    QCOMPARE(own.CheckInvariants(), std::string());
    const std::u16string ownText = own.Text();
    const std::tuple<std::size_t, bool, std::size_t> rooms[] = {{std::size_t(-1), true, std::size_t(-1)},
                                                                {300, true, std::size_t(-1)},
                                                                {70000, true, std::size_t(-1)},
                                                                {std::size_t(-1), false, std::size_t(-1)},
                                                                {std::size_t(-1), true, 3}};
    for (const auto& [most, reserveAll, ends] : rooms) {
        TDocument lent;
        const TLoaded loaded = LoadIntoTheRoom(lent, path, {most, reserveAll, ends, 0, std::size_t(-1), alone});
        const QString label = QString::number(qint64(most)) + (reserveAll ? " all" : " third") + ", ends "
            + QString::number(qint64(ends)) + ": ";
        QVERIFY2(loaded.InRoom > 0, qPrintable(label + "no run lay in the room"));
        const std::string differences = Differences(lent, own, ownText);
        QVERIFY2(differences.empty(), qPrintable(label + QString::fromStdString(differences)));
        // The parts after the first read on in the reader's own block, one block here; then
        // the load goes back to the room.
        if (most == std::size_t(-1) && reserveAll)
            QVERIFY2(loaded.Own <= (inParts ? std::uint64_t(1) << 20 : 0),
                     qPrintable(label + QString::number(loaded.Own) + " bytes read apart"));
    }
}

// Lines that go on past the reader's block: the next block is read after them into the
// room, and the load stores what a load through the reader's own block stores, whatever
// stands at the block's edge. Each file is plain lines up to the edge of the third block,
// then the case, its mark at the edge or a few bytes from it, then plain lines again.
void TstLineReader::readIntoTheRoomAcrossBlockEdges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");  // the line limit; -1: none
    constexpr std::size_t kBlock = 4096;
    struct TCase {
        const char* name;
        std::string text;
        std::size_t mark;  // the byte of text that the edge comes before, at no shift
        int limit;
    };
    const std::string spans2(kBlock + kBlock / 2, 'y');
    const std::string spans3(2 * kBlock + 100, '-');
    const std::string cut(300, 'c');
    const TCase cases[] = {
        {"CR LF", "abc\r\nnext\r\n", 4, -1},
        {"a lone CR", "ab\rcd\r\n", 3, -1},
        {"a lone CR at a line's end", "ab\r\rcd\r\n", 3, -1},
        {"2-byte UTF-8",
         "caf\xC3\xA9"
         "x\r\n",
         4, -1},
        {"3-byte UTF-8",
         "a\xE2\x99\xAA"
         "b\r\n",
         2, -1},
        {"4-byte UTF-8",
         "a\xF0\x9F\x8E\xB8"
         "b\r\n",
         3, -1},
        {"a code page", "\xE9t\xE9 line\r\n", 1, -1},
        {"NUL", std::string("bin\0ary\r\nmore\r\n", 15), 3, -1},
        {"Ctrl+Z opening a line", "last\r\n\x1Anever\r\n", 6, -1},
        {"Ctrl+Z inside a line",
         "a\x1A"
         "b\r\n",
         1, -1},
        {"a staff line", "words\r\ne|-3-|-5-|\r\nwords\r\n", 8, -1},
        {"a tab", "a\tb\r\n", 1, -1},
        {"empty lines", "\r\n\r\n\n\r\n", 2, -1},
        {"a line over two blocks", "ab" + spans2 + "\r\n", 2, -1},
        {"a line over three blocks", "e|" + spans3 + "|\r\n", 2, -1},
        {"a UTF-8 line over two blocks", "\xC3\xA9" + spans2 + "\xC3\xA9\r\n", 2, -1},
        {"the line limit", "abc" + cut + "\r\nnever\r\n", 200, 250},
        {"the line limit in UTF-8", std::string(200, 'c') + "\xE2\x99\xAA" + cut + "\r\nnever\r\n", 201, 200},
    };
    // Plain lines of about 25 bytes (found 64 bytes at a time) or 80 (one scan each).
    const auto plain = [](std::size_t bytes, std::size_t width, unsigned seed) {
        std::string out;
        while (out.size() < bytes) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t length = width / 2 + (seed >> 16) % width;
            std::string line(length, 'a' + char(seed % 26));
            if (seed % 3 == 0)
                line.replace(0, 3, "e|-");
            out += line + (seed % 5 == 0 ? "\n" : "\r\n");
        }
        out.resize(bytes);
        if (bytes >= 2)
            out.replace(bytes - 2, 2, "\r\n");
        return out;
    };
    // A first line, always read alone, over three blocks.
    QTest::newRow("a UTF-8 first line over three blocks")
        << QByteArray::fromStdString("\xC3\xA9" + spans3 + "\xE2\x99\xAA\r\n" + plain(3 * kBlock, 80, 7)) << -1;
    for (const TCase& test : cases) {
        for (const std::size_t width : {25, 80}) {
            for (int shift = -3; shift <= 3; ++shift) {
                const std::size_t before = 3 * kBlock - test.mark + std::size_t(shift);
                const std::string file = plain(before, width, unsigned(width)) + test.text
                    + plain(3 * kBlock, width, unsigned(shift + 10));
                QTest::addRow("%s, lines of %zu, edge %+d", test.name, width, shift)
                    << QByteArray::fromStdString(file) << test.limit;
            }
        }
    }
}

void TstLineReader::readIntoTheRoomAcrossBlockEdges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    const QByteArray path = Path("edge.txt");
    WriteFile(path, bytes.toStdString());
    const std::size_t lineLimit = limit < 0 ? std::size_t(-1) : std::size_t(limit);
    TDocument own;
    LoadIntoTheRoom(own, path, {0, true, 0, 0, lineLimit, true});
    QCOMPARE(own.CheckInvariants(), std::string());
    const std::u16string ownText = own.Text();
    // The room whole, read 4096 or 300 bytes at a time (the edge then falls elsewhere); the
    // room 300 bytes at a time; and a third of the room, so that it runs out.
    const TRoomLoad rooms[] = {{std::size_t(-1), true, std::size_t(-1), 4096, lineLimit, true},
                               {std::size_t(-1), true, std::size_t(-1), 300, lineLimit, true},
                               {300, true, std::size_t(-1), 0, lineLimit, true},
                               {std::size_t(-1), false, std::size_t(-1), 4096, lineLimit, true}};
    for (const TRoomLoad& how : rooms) {
        TDocument lent;
        const TLoaded loaded = LoadIntoTheRoom(lent, path, how);
        const QString label = QString::number(qint64(how.Most)) + (how.ReserveAll ? " all" : " third")
            + ", blocks of " + QString::number(how.Block) + ": ";
        // A first line too long for a clipped room goes through the reader's own block, and the
        // few blocks after it with it.
        const bool firstFits = how.Most == std::size_t(-1) || std::size_t(bytes.indexOf('\n')) < how.Most;
        QVERIFY2(loaded.InRoom > 0 || !firstFits, qPrintable(label + "no run lay in the room"));
        const std::string differences = Differences(lent, own, ownText);
        QVERIFY2(differences.empty(), qPrintable(label + QString::fromStdString(differences)));
        if (how.Most == std::size_t(-1) && how.ReserveAll)
            QVERIFY2(loaded.Own == 0, qPrintable(label + QString::number(loaded.Own) + " bytes read apart"));
    }
}

// Runs of long lines (found one scan each) come with the LFs of all their lines, each with
// the CR before it told; stored with them, the file is stored as when the document finds
// every LF itself.
void TstLineReader::longLinesComeWithTheirEnds_data()
{
    QTest::addColumn<int>("crlf");  // every how many lines a CR LF break; 0: none
    QTest::newRow("CR LF") << 1;
    QTest::newRow("LF") << 0;
    QTest::newRow("mixed") << 3;
}

void TstLineReader::longLinesComeWithTheirEnds()
{
    QFETCH(int, crlf);
    std::string text = "title\n";
    for (int i = 0; i < 3000; ++i) {
        // Fifty staff lines, then fifty others: each group a run of its own.
        const std::string body(std::size_t(55 + i % 40), i % 2 == 0 ? '-' : '3');
        text += i / 50 % 2 == 0 ? "e|-" + body + "-|" : "words " + body;
        if (i % 7 == 0)
            text += "\t";
        text += crlf > 0 && i % crlf == 0 ? "\r\n" : "\n";
    }
    const QByteArray path = Path("long.txt");
    WriteFile(path, text);
    TDocument own;
    LoadAsTheViewDoes(own, path, 0, true, 0);

    TDocument document;
    TLineReader reader(path);
    document.Reserve(reader.SizeHint() + 2);
    TClippedRoom room{&document, 4096};
    reader.SetRoom({&TClippedRoom::Spare, &room});
    int runs = 0, wrong = 0;
    for (;;) {
        const TPlainLines lines = reader.ReadPlainLines(std::size_t(1) << 40, true);
        if (lines.Lines > 0) {
            // The first run is read before the reader knows its lines are long.
            if (runs++ > 0)
                QCOMPARE(lines.Ends.size(), lines.Lines);
            std::size_t k = 0;
            for (std::size_t lf = lines.Bytes.find('\n'); k < lines.Ends.size(); lf = lines.Bytes.find('\n', lf + 1))
                wrong += lines.Ends[k++] != lf * 2 + (lf > 0 && lines.Bytes[lf - 1] == '\r' ? 1 : 0);
            document.AppendBytesLines(lines.Bytes, lines.Chars, Colour(lines.Staff ? clTabLine : clSilver),
                                      lines.Ends);
        } else {
            const TLine line = reader.ReadLine();
            document.AppendBytesLine(line.Bytes, Colour(IsStaffLine(line.Facts) ? clTabLine : clSilver), false);
        }
        if (reader.AtEnd())
            break;
    }
    QVERIFY(runs > 10);
    QCOMPARE(wrong, 0);
    QCOMPARE(document.CheckInvariants(), std::string());
    QVERIFY(document.StoredBytes() == own.StoredBytes());
    QCOMPARE(document.LineCount(), own.LineCount());
    for (TLineNo line = 0; line < own.LineCount(); line += 1)
        QCOMPARE(document.LineStart(line), own.LineStart(line));
}

// A run of lines in the room that the document refuses (its palette is full) leaves the
// room holding the same lines, so that they can still go in one by one, and the document as
// it was.
void TstLineReader::runRefusedInTheRoomIsPutBack_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("gap");  // bytes between the text's end and the lines
    QTest::addColumn<bool>("utf8");
    QTest::newRow("CR LF and LF, at the text's end") << QByteArray("ab\r\ncd\n\r\n\nxyz\r\n") << 0 << false;
    QTest::newRow("CR LF and LF, after a gap") << QByteArray("ab\r\ncd\n\r\n\nxyz\r\n") << 5 << false;
    QTest::newRow("LF only") << QByteArray("ab\ncd\n") << 2 << false;
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\r\n\xE2\x99\xAA\r\nz\n") << 1 << true;
}

void TstLineReader::runRefusedInTheRoomIsPutBack()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, gap);
    QFETCH(bool, utf8);
    TDocument document;
    document.Reserve(1 << 16);
    for (int i = 0; i < 256; ++i)
        document.AppendBytesLine("ab", Colour(TColor(i)), false);
    const std::string stored(document.StoredBytes());
    const TCharPos length = document.Length();
    const std::span<char> room = document.SpareRoom();
    std::memcpy(room.data() + gap, lines.constData(), std::size_t(lines.size()));
    const std::string_view inRoom(room.data() + gap, std::size_t(lines.size()));
    const TLines want = ReferenceLines(lines.toStdString());
    std::size_t chars = 0;
    for (const std::string& line : want)
        chars += std::size_t(utf8 ? QString::fromUtf8(line.data(), qsizetype(line.size())).size()
                                  : qsizetype(line.size()))
            + 2;
    bool refused = false;
    try {
        if (utf8)
            document.AppendUtf8Lines(inRoom, chars, Colour(TColor(1000)));
        else
            document.AppendBytesLines(inRoom, chars, Colour(TColor(1000)));
    } catch (const std::length_error&) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(document.CheckInvariants(), std::string());
    QCOMPARE(document.Length(), length);
    QVERIFY(document.StoredBytes() == stored);
    // The same lines where they lay, each ending in LF or CR LF.
    QCOMPARE(inRoom.back(), '\n');
    QCOMPARE(Hex(ReferenceLines(std::string(inRoom))), Hex(want));
    QVERIFY(inRoom.find("\r\r") == std::string_view::npos);
}

#include "tst_line_reader.moc"
