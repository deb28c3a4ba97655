// What the program settles in its environment before Qt starts: the runtime folder Qt will
// take without creating one, and the session bus switched off rather than autolaunched.
#include "platform/session_environment.h"

#include "../temp_tree.h"

#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

std::optional<std::string> Get(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

bool IsUsable(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) == 0700;
}

void MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    QVERIFY(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    ::close(fd);
}

}  // namespace

class TstSessionEnvironment : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runtimeFolderAndBus_data();
    void runtimeFolderAndBus();

private:
    std::optional<std::string> m_saved[3];
    std::unique_ptr<TTempTree> m_temp;
};

const char* const kNames[3] = {"XDG_RUNTIME_DIR", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS"};

void TstSessionEnvironment::init()
{
    for (int i = 0; i < 3; ++i)
        m_saved[i] = Get(kNames[i]);
    m_temp = std::make_unique<TTempTree>();
    QVERIFY(m_temp->IsValid());
}

void TstSessionEnvironment::cleanup()
{
    for (int i = 0; i < 3; ++i)
        Put(kNames[i], m_saved[i]);
    m_temp.reset();
}

void TstSessionEnvironment::runtimeFolderAndBus_data()
{
    QTest::addColumn<QString>("runtime");   // what XDG_RUNTIME_DIR names: usable, missing, ...
    QTest::addColumn<bool>("fallback");     // the temporary folder holds a usable runtime-USER
    QTest::addColumn<QString>("bus");       // none, socket (in the runtime folder), named
    QTest::addColumn<QString>("expected");  // kept, fallback, none
    QTest::newRow("usable, no bus") << "usable" << false << "none"
                                    << "kept";
    QTest::newRow("usable, its bus socket") << "usable" << false << "socket"
                                            << "kept";
    QTest::newRow("usable, a bus named") << "usable" << false << "named"
                                         << "kept";
    QTest::newRow("missing, fallback") << "missing" << true << "none"
                                       << "fallback";
    QTest::newRow("missing, no fallback") << "missing" << false << "none"
                                          << "none";
    QTest::newRow("mode 0755, no fallback") << "open" << false << "none"
                                            << "none";
    QTest::newRow("a file, fallback") << "file" << true << "none"
                                      << "fallback";
    QTest::newRow("unset, no fallback") << "unset" << false << "none"
                                        << "none";
    QTest::newRow("unset, fallback") << "unset" << true << "none"
                                     << "fallback";
}

// The runtime folder is one Qt accepts as it is, or none at all with Qt's own fallback made
// impossible; the bus is left to libdbus only where the login's bus socket is.
void TstSessionEnvironment::runtimeFolderAndBus()
{
    QFETCH(QString, runtime);
    QFETCH(bool, fallback);
    QFETCH(QString, bus);
    QFETCH(QString, expected);
    const std::string root = m_temp->Path().toStdString();
    const std::string named = root + "/runtime";
    const std::string temp = root + "/tmp";
    QCOMPARE(::mkdir(temp.c_str(), 0700), 0);
    if (runtime == "usable")
        QCOMPARE(::mkdir(named.c_str(), 0700), 0);
    else if (runtime == "open")
        QCOMPARE(::mkdir(named.c_str(), 0755) == 0 && ::chmod(named.c_str(), 0755) == 0, true);
    else if (runtime == "file")
        QCOMPARE(::close(::open(named.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
    Put("XDG_RUNTIME_DIR", runtime == "unset" ? std::nullopt : std::optional<std::string>(named));
    Put("TMPDIR", temp);
    Put("DBUS_SESSION_BUS_ADDRESS",
        bus == "named" ? std::optional<std::string>("unix:path=/nowhere") : std::nullopt);
    if (bus == "socket")
        MakeSocket(named + "/bus");
    // Qt's fallback is the temporary folder's runtime-USER; the name is the one Qt takes.
    struct passwd* entry = ::getpwuid(::geteuid());
    QVERIFY(entry != nullptr);
    const std::string ownFallback = temp + "/runtime-" + entry->pw_name;
    if (fallback)
        QCOMPARE(::mkdir(ownFallback.c_str(), 0700), 0);
    // The login's folder comes before Qt's fallback, where this machine has one.
    const std::string login = "/run/user/" + std::to_string(::geteuid());
    const bool hasLogin = IsUsable(login);

    SettleSessionEnvironment();

    const std::optional<std::string> result = Get("XDG_RUNTIME_DIR");
    if (expected == "kept") {
        QCOMPARE(result, std::optional<std::string>(named));
        QCOMPARE(Get("TMPDIR"), std::optional<std::string>(temp));
    } else if (hasLogin) {
        QCOMPARE(result, std::optional<std::string>(login));
    } else if (expected == "fallback") {
        QCOMPARE(result, std::optional<std::string>(ownFallback));
        QCOMPARE(Get("TMPDIR"), std::optional<std::string>(temp));
    } else {
        // Nothing will do: a missing name goes, one of something that exists stays; and
        // below the temporary folder nothing can be created.
        QCOMPARE(result,
                 runtime == "missing" || runtime == "unset" ? std::nullopt : std::optional<std::string>(named));
        QCOMPARE(Get("TMPDIR"), std::optional<std::string>("/dev/null"));
    }
    struct stat info {};
    const std::optional<std::string> address = Get("DBUS_SESSION_BUS_ADDRESS");
    if (bus == "named")
        QCOMPARE(address, std::optional<std::string>("unix:path=/nowhere"));
    else if (bus == "socket" || (result && ::stat((*result + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode)))
        QCOMPARE(address, std::nullopt);  // libdbus finds the login's bus there itself
    else
        QCOMPARE(address, std::optional<std::string>("disabled:"));
    QVERIFY(runtime != "missing" || ::lstat(named.c_str(), &info) != 0);
}

QTEST_GUILESS_MAIN(TstSessionEnvironment)
#include "tst_session_environment.moc"
