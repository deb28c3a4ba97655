// Bad input on the real main window: special files, files whose size lies or changes, NULs
// and binaries, huge files and lines, encodings, and handlers that throw.
#include "reliability_support.h"

#include "controls/button.h"
#include "browse/directory_outline.h"
#include "dialogs/find_dialog.h"
#include "line_reader.h"
#include "controls/radio_button.h"

#include <QFile>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <malloc.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <limits>
#include <fstream>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ONDRIVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDRIVEL_ASAN 1
#endif
#endif

using namespace reliability;

namespace {

// The lines of a file as the loader cuts them: LF ends a line, every CR goes.
QByteArrayList LoaderLines(QByteArray bytes)
{
    bytes.replace("\r", "");
    QByteArrayList lines = bytes.split('\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

class TestReliability : public TFolderFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_tree.IsValid());
        QVERIFY(::mkfifo(PathOf("fifo").constData(), 0644) == 0);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = PathOf("socket");
        QVERIFY(std::size_t(socketPath.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        QVERIFY(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        ::close(sock);
        for (const char* folder : {"sub", "handlers"})
            QVERIFY(::mkdir(PathOf(folder).constData(), 0755) == 0);
        Make("song.txt", "song\n");
        Make("handlers/binary.dat", QByteArray("bin\0ary\n", 8));
        Make("handlers/good.txt", "good\n");
    }

    void cleanup() { QVERIFY(Finish()); }

    // ---- Files that are not plain files ----------------------------------------------

    void specialFiles_data()
    {
        QTest::addColumn<QByteArray>("path");  // a name in the temp tree, or an absolute path
        QTest::addColumn<bool>("commandLine");
        const QList<std::pair<const char*, QByteArray>> files = {{"FIFO without a writer", "fifo"},
                                                                 {"socket", "socket"},
                                                                 {"/dev/zero", "/dev/zero"},
                                                                 {"/dev/urandom", "/dev/urandom"},
                                                                 {"/dev/tty", "/dev/tty"},
                                                                 {"/dev/null", "/dev/null"},
                                                                 {"a folder", "sub"}};
        for (const auto& [name, path] : files) {
            QTest::addRow("%s, from the list", name) << path << false;
            QTest::addRow("%s, on the command line", name) << path << true;
        }
    }

    // Each reads as a file that cannot be opened: one empty line and no message. A FIFO
    // opened plainly would wait for a writer forever, /dev/zero would never end.
    void specialFiles()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, commandLine);
        if (!path.startsWith('/'))
            path = PathOf(path);
        if (::access(path.constData(), F_OK) != 0)
            QSKIP(qPrintable(QStringLiteral("%1 does not exist here").arg(QString::fromLocal8Bit(path))));
        TModalWatcher watcher;
        if (commandLine) {
            Start({path});
            QCOMPARE(StatusText(), DisplayName(path) + u' ');
        } else {
            Start();
            LoadAsTheListWould(path);
            QCOMPARE(StatusText(), DisplayName(path));
        }
        QCOMPARE(View()->Text(), QStringLiteral("\r\n"));
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }

    // ---- Sizes that lie, files that change -------------------------------------------

    void sizeThatLies_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("/proc/cpuinfo") << QByteArray("/proc/cpuinfo");
        QTest::newRow("/proc/self/status") << QByteArray("/proc/self/status");
    }

    // /proc reports a size of 0: the file is read to its real end all the same. The values
    // change between two reads, the names before ":" do not.
    void sizeThatLies()
    {
        QFETCH(QByteArray, path);
        Start();
        Form1->LoadTextFile(path);
        std::ifstream file(path.constData());
        QStringList expected;
        for (std::string line; std::getline(file, line);)
            expected << QString::fromStdString(line.substr(0, line.find(':')));
        QVERIFY(expected.size() > 5);
        QStringList shown;
        for (TLineNo i = 0; i < View()->Lines().Count(); ++i)
            shown << View()->Lines().Strings(i).section(u':', 0, 0);
        QCOMPARE(shown, expected);
    }

    void fileChangedWhileRead_data()
    {
        QTest::addColumn<qint64>("newSize");  // -1: grown by 1000 lines instead
        QTest::addColumn<bool>("afterFirstLine");
        QTest::addColumn<int>("lines");
        // 48 lines of 64 bytes per 3 KiB: 16384 lines fill the first block of 1 MiB.
        QTest::newRow("emptied right after open") << qint64(0) << false << 1;
        QTest::newRow("emptied once the first block is read") << qint64(0) << true << 16384;
        QTest::newRow("cut into the second block") << qint64(3 << 19) << true << 24576;
        QTest::newRow("cut inside a line of the second block") << qint64((3 << 19) + 10) << true << 24577;
        QTest::newRow("grown after open") << qint64(-1) << true << 49152 + 1000;
    }

    // Reading goes on to where read() ends, whatever the size was at open: no SIGBUS (no
    // mapping), no error, every line whole except one cut by the truncation.
    void fileChangedWhileRead()
    {
        QFETCH(qint64, newSize);
        QFETCH(bool, afterFirstLine);
        QFETCH(int, lines);
        const QByteArray line = QByteArray(63, 'x');
        const QByteArray path = PathOf("changing.txt");
        QVERIFY(WriteRepeated(path, line + '\n', 49152));
        TLineReader reader(path);
        QVERIFY(reader.IsOpen());
        std::string text;
        const auto change = [&] {
            if (newSize >= 0)
                return ::truncate(path.constData(), newSize) == 0;
            QFile file(QString::fromLocal8Bit(path));
            return file.open(QIODevice::Append) && file.write((line + '\n').repeated(1000)) > 0;
        };
        if (!afterFirstLine)
            QVERIFY(change());
        int count = 0;
        for (;;) {
            reader.ReadLine(text);
            ++count;
            if (count == 1 && afterFirstLine)
                QVERIFY(change());
            if (text.size() != 63 && !(count == lines && text.size() < 63))
                QFAIL(qPrintable(QStringLiteral("line %1 has %2 bytes").arg(count).arg(text.size())));
            if (reader.AtEnd() || count > 100000)
                break;
        }
        QCOMPARE(count, lines);
    }

    // Another thread truncates the file while the loader reads it: the load ends with the
    // lines read by then, the last one possibly cut.
    void fileTruncatedDuringLoad()
    {
        const QByteArray line = QByteArray(63, 'y');
        const QByteArray path = PathOf("shrinking.txt");
        QVERIFY(WriteRepeated(path, line + '\n', 1 << 18));  // 16 MiB
        Start();
        std::atomic<bool> loading{true};
        std::thread writer([&] {
            for (qint64 size = 16 << 20; loading && size > 0; size -= (1 << 20) + 7)
                [[maybe_unused]] const int cut = ::truncate(path.constData(), size);
        });
        TModalWatcher watcher;
        Form1->LoadTextFile(path);
        loading = false;
        writer.join();
        QVERIFY(watcher.seen.empty());
        const TLineNo count = View()->Lines().Count();
        for (TLineNo i = 0; i + 1 < count; ++i)
            QCOMPARE(View()->Lines().Strings(i).size(), 63);
        QVERIFY(View()->Lines().Strings(count - 1).size() <= 63);
        QVERIFY(View()->Document().CheckInvariants().empty());
    }

    // ---- NULs and binaries ------------------------------------------------------------

    void binaries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("refused");
        QTest::newRow("NUL in the third line")
            << QByteArray("one\ntwo\nth\0ree\nfour\n", 20) << QStringLiteral("one\r\ntwo\r\nth") << true;
        QTest::newRow("ELF header") << QByteArray("\x7F"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10)
                                    << QStringLiteral("\x7F"
                                                      "ELF\x02\x01\x01")
                                    << true;
        QTest::newRow("gzip header") << QByteArray("\x1F\x8B\x08\0\0\0", 6) << QStringLiteral("\x1F\u2039\x08")
                                     << true;
        // The PNG signature holds CR LF and then Ctrl+Z at the start of a line: the input
        // ends there, before the first NUL.
        QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                       << QStringLiteral("\u2030PNG\r\n") << false;
        QTest::newRow("NUL after invalid UTF-8")
            << QByteArray("ok\n\xE9t\xE9\0rest\n", 12) << QStringLiteral("ok\r\n\u03B9t\u03B9") << true;
    }

    void binaries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        Start();
        const QByteArray path = Make("binary.bin", bytes);
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCoreApplication::processEvents();
        QCOMPARE(View()->Text(), kept);
        if (!refused) {
            QVERIFY(watcher.seen.empty());
            return;
        }
        QCOMPARE(watcher.seen.size(), std::size_t(1));
        const TSeenBox& box = watcher.seen.front();
        QCOMPARE(box.text, QStringLiteral("RichEdit line insertion error."));
        QCOMPARE(box.title, QStringLiteral("Ondrivel V1.0"));
        QVERIFY(box.critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }

    void sparseFileOfZeros_data()
    {
        QTest::addColumn<QByteArray>("folder");  // empty: the temp tree
        QTest::addColumn<qint64>("size");
        QTest::newRow("5 GB") << QByteArray() << (qint64(5) << 30);
        // Only tmpfs takes a file this large; the size hint of the load must not overflow.
        QTest::newRow("2^63 - 1 bytes on tmpfs") << QByteArray("/dev/shm") << std::numeric_limits<qint64>::max();
    }

    // Gigabytes of zeros: the first byte is a NUL, so the load fails at once and reads almost
    // nothing; it must never take the file's one huge line into memory.
    void sparseFileOfZeros()
    {
        QFETCH(QByteArray, folder);
        QFETCH(qint64, size);
        Start();
        QTemporaryDir place(folder.isEmpty() ? QString::fromLocal8Bit(PathOf("zerosXXXXXX"))
                                             : QString::fromLocal8Bit(folder + "/ondrivel-zerosXXXXXX"));
        if (!place.isValid())
            QSKIP(qPrintable(QStringLiteral("no folder for the file in %1").arg(QString::fromLocal8Bit(folder))));
        const QByteArray path = QFile::encodeName(place.filePath(QStringLiteral("zeros.bin")));
        QVERIFY(WriteBytes(path, QByteArray()));
        if (::truncate(path.constData(), size) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system refuses a sparse file of %1 bytes").arg(size)));
        if (!ResetPeakMemory())
            QSKIP("/proc/self/clear_refs cannot reset the peak memory figure here");
        const qint64 before = StatusKb("VmRSS");
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        const qint64 peak = StatusKb("VmHWM");
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        QCOMPARE(View()->GetTextLen(), TCharPos(0));
        QVERIFY2(peak - before < 200 * 1024, qPrintable(QStringLiteral("memory grew by %1 kB").arg(peak - before)));
    }

    // ---- Huge files -------------------------------------------------------------------

    void beyondCapacity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("refused");
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += "line " + QByteArray::number(i).rightJustified(4, '0') + '\n';
        QTest::newRow("full after a line")
            << many << 44 << QStringLiteral("line 0000\r\nline 0001\r\nline 0002\r\nline 0003\r\n") << true;
        QTest::newRow("full inside a line")
            << many << 49 << QStringLiteral("line 0000\r\nline 0001\r\nline 0002\r\nline 0003\r\nline ") << true;
        QTest::newRow("fits exactly") << QByteArray("12345\n67890\n") << 14 << QStringLiteral("12345\r\n67890\r\n")
                                      << false;
        // Capacity counts characters, not bytes: six Greek letters take twelve bytes.
        QTest::newRow("UTF-8 counts characters")
            << QByteArray("\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\n") << 8
            << QStringLiteral(u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\r\n") << false;
    }

    void beyondCapacity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, capacity);
        QFETCH(QString, kept);
        QFETCH(bool, refused);
        Start();
        View()->SetMaxLength(capacity);
        const QByteArray path = Make("big.txt", bytes);
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCoreApplication::processEvents();
        QCOMPARE(View()->Text(), kept);
        QCOMPARE(watcher.Texts(),
                 refused ? QStringList{QStringLiteral("RichEdit line insertion error.")} : QStringList());
    }

    // One line of 64 MB and a view with room for 1 MiB: the line is cut while it is read, so
    // the load never holds it whole, and after the error nothing but the view's text stays.
    void lineLongerThanTheRoom_data()
    {
        QTest::addColumn<QByteArray>("unit");    // the line is this, repeated
        QTest::addColumn<QString>("character");  // what each unit shows as
        QTest::newRow("ASCII") << QByteArray("x") << QStringLiteral("x");
        QTest::newRow("UTF-8") << QByteArray("\xC3\xA9") << QStringLiteral(u"\u00E9");
    }

    void lineLongerThanTheRoom()
    {
        QFETCH(QByteArray, unit);
        QFETCH(QString, character);
        const qint64 lineBytes = qint64(64) << 20;
        const TCharPos room = TCharPos(std::int64_t(1) << 20);
        const QByteArray path = PathOf("long-line.txt");
        QVERIFY(WriteRepeated(path, unit.repeated(4096), lineBytes / unit.size() / 4096));
        Start();
        View()->SetMaxLength(room);
        ::malloc_trim(0);
        if (!ResetPeakMemory())
            QSKIP("/proc/self/clear_refs cannot reset the peak memory figure here");
        const qint64 before = StatusKb("VmRSS");
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        ::malloc_trim(0);
        const qint64 peak = StatusKb("VmHWM");
        const qint64 after = StatusKb("VmRSS");
        ::unlink(path.constData());
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        QCOMPARE(View()->GetTextLen(), room);
        QCOMPARE(View()->TextOf(room - 3, 3), character.repeated(3));
        // The line is 64 MB: a load that held it whole would grow by that much at least.
        // AddressSanitizer keeps freed memory in quarantine: there only the peak tells.
#ifdef ONDRIVEL_ASAN
        (void)after;
        QVERIFY2(peak - before < 48 * 1024, qPrintable(QStringLiteral("memory grew by %1 kB").arg(peak - before)));
#else
        QVERIFY2(peak - before < 16 * 1024, qPrintable(QStringLiteral("memory grew by %1 kB").arg(peak - before)));
        QVERIFY2(after - before < 8 * 1024, qPrintable(QStringLiteral("%1 kB kept").arg(after - before)));
#endif
        View()->SetMaxLength(0);
    }

    // Under a limit of the address space, a load that runs out of memory ends in the error
    // report and the program goes on (run in a child process: the limit cannot be undone).
    void outOfMemory()
    {
#ifdef ONDRIVEL_ASAN
        QSKIP("AddressSanitizer reserves terabytes of address space: RLIMIT_AS cannot work under it");
#endif
        const QByteArray big = PathOf("huge.txt");
        QVERIFY(WriteRepeated(big, QByteArray(99, 'h') + '\n', 3000000));  // 300 MB
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("ONDRIVEL_BIG_FILE"), QString::fromLocal8Bit(big));
        extra.insert(QStringLiteral("ONDRIVEL_SMALL_FILE"), QString::fromLocal8Bit(PathOf("song.txt")));
        const TChildRun run = RunChild(QStringLiteral("outOfMemory"), {}, extra,
                                       QString::fromLocal8Bit(m_tree.Path()));
        ::unlink(big.constData());
        QVERIFY2(run.finished, qPrintable(run.output));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : TestReliabilityChild::outOfMemory()")),
                 qPrintable(run.output));
    }

    // One line of 50 MB: loaded whole, scrolled sideways to its end with its last
    // characters painted, and found by Search Text.
    void veryLongLine()
    {
        const QByteArray tail = "THE-END";
        const qint64 length = 50 << 20;
        QByteArray bytes(length - tail.size(), 'w');
        bytes += tail;
        const QByteArray path = Make("long.txt", bytes);
        bytes.clear();
        Start();
        Form1->LoadTextFile(path);
        QCOMPARE(View()->Lines().Count(), 1);
        QCOMPARE(View()->GetTextLen(), TCharPos(length + 2));
        QScrollBar* bar = View()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000000);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const QPoint end = View()->PositionToPoint(length);
        const QPoint tailStart = View()->PositionToPoint(length - tail.size());
        QVERIFY2(end.x() > 0 && end.x() <= View()->viewport()->width(),
                 qPrintable(QStringLiteral("the end of the line is at x %1").arg(end.x())));
        const QImage shot = View()->viewport()->grab().toImage();
        int lit = 0;
        for (int x = std::max(0, tailStart.x()); x < end.x(); ++x) {
            for (int y = 0; y < View()->LineHeight(); ++y)
                lit += QColor(shot.pixel(x, y)).lightness() > 100;
        }
        QVERIFY2(lit > 20, qPrintable(QStringLiteral("%1 lit pixels where the last characters are").arg(lit)));

        TModalWatcher watcher;
        View()->SetSelStart(0);
        Form1->FindDialog2->SetFindText(QString::fromLatin1(tail));
        Form1->FindDialog2Find(Form1->FindDialog2);
        QCOMPARE(View()->SelStart(), TCharPos(length - tail.size()));
        QCOMPARE(View()->SelLength(), TCharPos(tail.size()));
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }

    // ---- Encodings --------------------------------------------------------------------

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("charset");  // of the view's default attributes; -1: the view's own
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // The view's own character set is Greek, so a line that is not UTF-8 is Windows-1253.
        QTest::newRow("Windows-1253") << QByteArray("\xC3\xE5\xE9\xDC \xF3\xEF\xF5\n") << -1
                                      << QStringLiteral(u"\u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5\r\n")
                                      << false;
        QTest::newRow("Windows-1252 in the Greek set")
            << QByteArray("caf\xE9 \x80\x93q\x94\n") << -1 << QStringLiteral(u"caf\u03B9 \u20AC\u201Cq\u201D\r\n")
            << false;
        QTest::newRow("Windows-1252 in the Western set")
            << QByteArray("caf\xE9 na\xEFve \x80\n") << int(ANSI_CHARSET)
            << QStringLiteral(u"caf\u00E9 na\u00EFve \u20AC\r\n") << false;
        // Windows-1253 leaves a few bytes undefined: they show as Latin-1, never as U+FFFD.
        QTest::newRow("holes of Windows-1253")
            << QByteArray("\xD2\xFF\xAA\x81\n") << -1 << QStringLiteral(u"\u00D2\u00FF\u00AA\u0081\r\n") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("a\xC3(b\n") << -1 << QStringLiteral(u"a\u0393(b\r\n") << false;
        QTest::newRow("UTF-8 cut at the end of a line")
            << QByteArray("\xE2\x82\xAC ok\nprice 5\xE2\x82\nnext\n") << -1
            << QStringLiteral(u"\u20AC ok\r\nprice 5\u03B2\u201A\r\nnext\r\n") << false;
        QTest::newRow("UTF-8 cut at the end of the file")
            << QByteArray("caf\xC3\xA9\nend \xCE") << -1 << QStringLiteral(u"caf\u00E9\r\nend \u039E\r\n") << false;
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF\xCE\xB1\n") << -1 << QStringLiteral(u"\u03B1\r\n") << false;
        QTest::newRow("mixed lines") << QByteArray("\xCE\xB1\xCE\xB2\n\xE1\xE2\n") << -1
                                     << QStringLiteral(u"\u03B1\u03B2\r\n\u03B1\u03B2\r\n") << false;
        // UTF-16 holds a NUL after every ASCII letter: its BOM and first letter, then the error.
        QTest::newRow("UTF-16 with a BOM") << QByteArray("\xFF\xFE"
                                                         "a\0b\0\n\0",
                                                         8)
                                           << -1 << QString() << true;
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, charset);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        Start();
        if (charset >= 0) {
            QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 8));
            View()->DefAttributes().SetCharset(TFontCharset(charset));
        }
        const QByteArray path = Make("encoded.txt", bytes);
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCoreApplication::processEvents();
        if (refused) {
            QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
            // Every byte before the NUL shows as one character: the line is not UTF-8.
            QCOMPARE(View()->Text(), QStringLiteral(u"\u00FF\u03CEa"));
            return;
        }
        QCOMPARE(View()->Text(), text);
        QVERIFY(watcher.seen.empty());
    }

    // Markus Kuhn's UTF-8 decoder stress test: everything before its NUL line shows, every
    // line whole, UTF-8 where it is valid and one character per byte where it is not.
    void utf8StressTest()
    {
        const QByteArray path = QFile::encodeName(qEnvironmentVariable("ONDRIVEL_FIXTURES"))
            + "/real/kuhn-UTF-8-test.txt";
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArrayList lines = LoaderLines(file.readAll());
        Start();
        TModalWatcher watcher;
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCoreApplication::processEvents();
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        qsizetype nulLine = 0;
        while (nulLine < lines.size() && !lines[nulLine].contains('\0'))
            ++nulLine;
        QVERIFY(nulLine > 50 && nulLine < lines.size());
        QCOMPARE(View()->Lines().Count(), TLineNo(nulLine + 1));
        for (qsizetype i = 0; i < nulLine; ++i) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            const QString decoded = utf8.decode(lines[i]);
            const QString shown = View()->Lines().Strings(TLineNo(i));
            if (utf8.hasError())
                QCOMPARE(shown.size(), lines[i].size());
            else
                QCOMPARE(shown, decoded);
        }
        const QByteArray beforeNul = lines[nulLine].left(lines[nulLine].indexOf('\0'));
        QCOMPARE(View()->Lines().Strings(TLineNo(nulLine)), QString::fromUtf8(beforeNul));
    }

    // ---- Handlers that throw ----------------------------------------------------------

    void handlersThatThrow_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("button handler, runtime_error") << 0 << QStringLiteral("Handler failed.");
        QTest::newRow("button handler, bad_alloc") << 1 << QStringLiteral("Out of memory.");
        QTest::newRow("button handler, not a std::exception") << 2 << QStringLiteral("Unknown exception.");
        QTest::newRow("click on a binary in the file list") << 3 << QStringLiteral("RichEdit line insertion error.");
        QTest::newRow("typing to a binary in the file list")
            << 4 << QStringLiteral("RichEdit line insertion error.");
        QTest::newRow("tree selection handler") << 5 << QStringLiteral("Handler failed.");
    }

    // Fired through the real widgets, the failure shows in the error box and the program
    // goes on: the next click loads a file.
    void handlersThatThrow()
    {
        QFETCH(int, trigger);
        QFETCH(QString, message);
        QVERIFY(::chdir(PathOf("handlers").constData()) == 0);
        Start();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        TModalWatcher watcher;
        switch (trigger) {
        case 0:
            Form1->Button6->OnClick = [](QObject*) { throw std::runtime_error("Handler failed"); };
            break;
        case 1:
            Form1->Button6->OnClick = [](QObject*) { throw std::bad_alloc(); };
            break;
        case 2:
            Form1->Button6->OnClick = [](QObject*) { throw 42; };
            break;
        default:
            break;
        }
        if (trigger <= 2) {
            QTest::mouseClick(Form1->Button6, Qt::LeftButton);
        } else if (trigger == 3) {
            ClickEntry(Form1->FileListBox1, "binary.dat");
        } else if (trigger == 4) {
            Form1->FileListBox1->setFocus();
            QTest::keyClick(Form1->FileListBox1, Qt::Key_B);
        } else {
            Form1->DirectoryOutLine1->OnChange = [](QObject*) { throw std::runtime_error("Handler failed"); };
            TDirectoryOutline* tree = Form1->DirectoryOutLine1;
            QTreeWidgetItem* parent = tree->currentItem()->parent();
            QVERIFY(parent != nullptr);
            tree->scrollToItem(parent);
            const QRect row = tree->visualItemRect(parent);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
        }
        QTRY_COMPARE(watcher.Texts(), QStringList{message});
        QVERIFY(watcher.seen.front().critical);
        QCOMPARE(watcher.seen.front().title, QStringLiteral("Ondrivel V1.0"));
        QVERIFY(Form1->isVisible());
        Form1->FileListBox1->SetDirectory(PathOf("handlers"));
        ClickEntry(Form1->FileListBox1, "good.txt");
        QCOMPARE(View()->Text(), QStringLiteral("good\r\n"));
        QCOMPARE(watcher.seen.size(), std::size_t(1));
    }

private:
    // As a click on the file list would load it: the list shows no special files, so the
    // loader is handed the path, through the dispatch as every handler is.
    void LoadAsTheListWould(const QByteArray& path)
    {
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
    }
};

// The test that runs in a child process, under a memory limit.
class TestReliabilityChild : public QObject {
    Q_OBJECT

private slots:
    void outOfMemory()
    {
        TProgram program;
        const qint64 size = StatusKb("VmSize");
        QVERIFY(size > 0);
        // Room for the program's own work and a message box, not for a document of 300 MB.
        const rlim_t limit = rlim_t(size + 256 * 1024) * 1024;
        const rlimit lowered{limit, limit};
        QVERIFY(::setrlimit(RLIMIT_AS, &lowered) == 0);
        TModalWatcher watcher;
        Application->Dispatch([] { Form1->LoadTextFile(qgetenv("ONDRIVEL_BIG_FILE")); });
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("Out of memory.")});
        QVERIFY(watcher.seen.front().critical);
        QVERIFY(View()->GetTextLen() > 0);
        QCOMPARE(View()->Document().CheckInvariants(), std::string());
        // The lines taken before the failure are the view's, as if each had come alone: the
        // caret after the last, and the scroll range over all of them.
        QCOMPARE(View()->SelStart(), View()->GetTextLen());
        QCOMPARE(View()->Selection().CheckInvariants(), std::string());
        QCoreApplication::processEvents();
        QCOMPARE(TLineNo(View()->verticalScrollBar()->maximum()),
                 std::max<TLineNo>(0, View()->Document().LineCount() - View()->VisibleLineCount()));
        (void)View()->viewport()->grab();
        Application->Dispatch([] { Form1->LoadTextFile(qgetenv("ONDRIVEL_SMALL_FILE")); });
        QCOMPARE(View()->Text(), QStringLiteral("song\r\n"));
        QCOMPARE(watcher.seen.size(), std::size_t(1));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TApplication application;
    if (qEnvironmentVariableIsSet("ONDRIVEL_RELIABILITY_CHILD")) {
        TestReliabilityChild child;
        return QTest::qExec(&child, argc, argv);
    }
    TestReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reliability.moc"
