// TScreenSaverHold over QtDBus: Inhibit and UnInhibit of org.freedesktop.ScreenSaver.
#include "platform/screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdlib>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kFinalReleaseTimeout = 1000;  // milliseconds the program's end waits at most

// The session bus, only when the environment names one: without the address libdbus would
// start a bus of its own (autolaunch) for a program that never asked for one.
std::optional<QDBusConnection> SessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0')
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

}  // namespace

TScreenSaverHold::TScreenSaverHold(const QString& application, const QString& reason, QObject* parent)
    : QObject(parent), m_application(application), m_reason(reason)
{}

TScreenSaverHold::~TScreenSaverHold()
{
    // At the end the release is sent and waited for briefly, so it leaves before the
    // connection closes; a hold still on its way is waited for first.
    if (m_pending) {
        m_pending->waitForFinished();
        const QDBusPendingReply<std::uint32_t> reply = *m_pending;
        if (!reply.isError())
            m_cookie = reply.value();
    }
    if (m_cookie.has_value()) {
        if (const std::optional<QDBusConnection> bus = SessionBus()) {
            QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                               QStringLiteral("UnInhibit"));
            call << *m_cookie;
            bus->call(call, QDBus::Block, kFinalReleaseTimeout);
        }
    }
}

void TScreenSaverHold::SetHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        Hold();
    else
        Release();
}

void TScreenSaverHold::Hold()
{
    if (m_pending || m_cookie.has_value())
        return;  // the earlier hold stands, or its answer will find it wanted again
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << m_application << m_reason;
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
    m_pending = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &TScreenSaverHold::HoldAnswered);
}

void TScreenSaverHold::HoldAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    m_pending = nullptr;
    const QDBusPendingReply<std::uint32_t> reply = *call;
    if (reply.isError())
        return;
    m_cookie = reply.value();
    if (!m_held)
        Release();  // released while the hold was on its way
}

void TScreenSaverHold::Release()
{
    if (!m_cookie.has_value())
        return;  // nothing held, or the answer still to come releases it
    const std::uint32_t cookie = *std::exchange(m_cookie, std::nullopt);
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    bus->asyncCall(call);
}
