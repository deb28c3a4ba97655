// Tests of the question asked before Qt starts: can a display be reached? Each row sets the
// environment Qt's platforms read and finds compositors (listening sockets) or what is left
// of them in a runtime folder of its own; an X server is found only by the end-to-end tests.
#include "platform/display.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Asks TDisplayCheck about one environment per table row and compares its answer with the row's.
// The sockets are made once in initTestCase and shared by the rows, while init and cleanup save
// and restore the variables listed here around each row, so that no row sees what another one set.
// The table holds placeholders, which reachable turns into real paths and descriptors before it
// sets the variables and asks. A variable that reachable sets must be in this list, or its value
// outlives the row.
const std::array<const char*, 5> kVariables = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                               "XDG_RUNTIME_DIR"};

// A Unix socket bound at path; listening unless left behind, as a compositor that has ended
// leaves its socket file.
int BindSocket(const QByteArray& path, bool listening)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The added 1 copies the closing null. The length is not checked here, so callers must pass a
    // path that fits sun_path; initTestCase sees to that.
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()) + 1);
    if (fd == -1 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    // The result is a descriptor that the caller must close; for a socket left behind, 0 only
    // means success.
    if (listening)
        return listen(fd, 4) == 0 ? fd : -1;
    // Closing does not remove the file from the folder, so the path is still there but nobody
    // listens on it.
    close(fd);
    return 0;
}

// Sets name to value; a null value unsets it.
void SetVariable(const char* name, const QByteArray& value)
{
    // Null and empty differ here: QByteArray("") sets the variable to an empty string, which the
    // row "DISPLAY empty" needs.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

}  // namespace

class TstDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void reachable_data();
    void reachable();

private:
    QTemporaryDir m_full;   // compositors "live" and "wayland-0", the leftover "stale", a file
    QTemporaryDir m_empty;  // nothing
    // -1 marks a slot without a socket, which cleanupTestCase skips.
    std::array<int, 2> m_listening = {-1, -1};
    std::array<int, 2> m_pair = {-1, -1};
    // In the order of kVariables; null where the variable was not set.
    std::array<QByteArray, kVariables.size()> m_saved;
};

void TstDisplay::initTestCase()
{
    QVERIFY(m_full.isValid() && m_empty.isValid());
    const QByteArray full = QFile::encodeName(m_full.path());
    // At most 79 bytes for the folder, 10 for "/wayland-0" and the closing null make 90, within
    // the 108 that Linux gives sun_path.
    QVERIFY2(full.size() < 80, "the temporary folder's path is too long for a socket");
    // Nothing here accepts connections. A connection to a Unix socket succeeds once it is queued,
    // and the queue asked for holds 4.
    m_listening[0] = BindSocket(full + "/live", true);
    m_listening[1] = BindSocket(full + "/wayland-0", true);
    QVERIFY(m_listening[0] >= 0 && m_listening[1] >= 0);
    QCOMPARE(BindSocket(full + "/stale", false), 0);
    QFile file(m_full.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second end stays open as the peer, so that the first is a connected socket when a row
    // hands it over.
    QCOMPARE(socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair.data()), 0);
}

void TstDisplay::cleanupTestCase()
{
    for (const int fd : m_listening)
        if (fd >= 0)
            close(fd);
    for (const int fd : m_pair)
        if (fd >= 0)
            close(fd);
}

void TstDisplay::init()
{
    for (std::size_t i = 0; i < kVariables.size(); ++i)
        m_saved[i] = qEnvironmentVariableIsSet(kVariables[i]) ? qgetenv(kVariables[i]) : QByteArray();
}

void TstDisplay::cleanup()
{
    // QtTest calls this after a failed row too, so a failure does not leak its environment into
    // the next row.
    for (std::size_t i = 0; i < kVariables.size(); ++i)
        SetVariable(kVariables[i], m_saved[i]);
}

// A null entry leaves the variable unset. In "wayland", "@" stands for the full runtime
// folder's path; "pair" in "socket" for a connected socket's descriptor; "runtime" is "full",
// "empty" or null.
void TstDisplay::reachable_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("socket");
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<bool>("reachable");
    const QByteArray unset;
    const QByteArray full("full");
    const QByteArray empty("empty");
    QTest::newRow("nothing") << unset << unset << unset << unset << empty << false;
    QTest::newRow("offscreen needs no display")
        << QByteArray("offscreen") << unset << unset << unset << empty << true;
    QTest::newRow("a list with offscreen")
        << QByteArray("xcb;offscreen") << unset << unset << unset << empty << true;
    QTest::newRow("DISPLAY empty") << unset << QByteArray("") << unset << unset << empty << false;
    QTest::newRow("no X server there") << unset << QByteArray(":7771") << unset << unset << empty << false;
    QTest::newRow("compositor by name") << unset << unset << QByteArray("live") << unset << full << true;
    // A full path needs no runtime folder, while the bare name two rows below does.
    QTest::newRow("compositor by path") << unset << unset << QByteArray("@/live") << unset << unset << true;
    QTest::newRow("compositor of the default name") << unset << unset << unset << unset << full << true;
    QTest::newRow("name without a runtime folder")
        << unset << unset << QByteArray("live") << unset << unset << false;
    QTest::newRow("socket left behind") << unset << unset << QByteArray("stale") << unset << full << false;
    QTest::newRow("no such socket") << unset << unset << QByteArray("gone") << unset << full << false;
    QTest::newRow("a plain file") << unset << unset << QByteArray("file") << unset << full << false;
    // The path has over 200 characters, more than sun_path holds; the answer must be no.
    QTest::newRow("path too long for a socket")
        << unset << unset << QByteArray("@/") + QByteArray(200, 'x') << unset << full << false;
    QTest::newRow("socket handed over") << unset << unset << unset << QByteArray("pair") << empty << true;
    QTest::newRow("closed socket handed over") << unset << unset << unset << QByteArray("999") << empty << false;
    // Naming a platform narrows the search: the live compositor must not count for xcb.
    QTest::newRow("xcb alone, a compositor there")
        << QByteArray("xcb") << unset << QByteArray("live") << unset << full << false;
    QTest::newRow("xcb with options, a compositor there")
        << QByteArray("xcb:foo=1") << unset << QByteArray("live") << unset << full << false;
    QTest::newRow("wayland alone") << QByteArray("wayland") << unset << QByteArray("live") << unset << full << true;
    QTest::newRow("wayland then xcb, neither there")
        << QByteArray("wayland;xcb") << QByteArray(":7771") << QByteArray("gone") << unset << full << false;
}

void TstDisplay::reachable()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, socket);
    QFETCH(QByteArray, runtime);
    QFETCH(bool, reachable);
    const QByteArray full = QFile::encodeName(m_full.path());
    if (wayland.startsWith('@'))
        wayland = full + wayland.mid(1);
    if (socket == "pair")
        socket = QByteArray::number(m_pair[0]);
    SetVariable("QT_QPA_PLATFORM", platform);
    SetVariable("DISPLAY", display);
    SetVariable("WAYLAND_DISPLAY", wayland);
    SetVariable("WAYLAND_SOCKET", socket);
    SetVariable("XDG_RUNTIME_DIR",
                runtime == "full"        ? full
                    : runtime == "empty" ? QFile::encodeName(m_empty.path())
                                         : QByteArray());
    // The variables must all be set by now; each row asks a new object.
    QCOMPARE(TDisplayCheck().Reachable(), reachable);
}

// Makes a QCoreApplication, which loads no platform plugin, so the tests run without a display of
// their own.
QTEST_GUILESS_MAIN(TstDisplay)
#include "tst_display.moc"
