// TScreenSaverHold: keeps the desktop's screen saver off while the program is being watched.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

// Asks the session's screen-saver service (org.freedesktop.ScreenSaver on the session bus)
// to hold off while held, and releases it when released or destroyed. The calls do not
// wait for the service; a release asked for before the service answered the hold is sent
// once it does. Without a session bus named by DBUS_SESSION_BUS_ADDRESS nothing is sent
// (no bus is ever started for it), and a service that is missing or refuses is ignored.
class TScreenSaverHold : public QObject {
public:
    TScreenSaverHold(const QString& application, const QString& reason, QObject* parent = nullptr);
    ~TScreenSaverHold() override;

    bool Held() const { return m_held; }
    void SetHeld(bool held);

private:
    void Hold();
    void Release();
    void HoldAnswered(QDBusPendingCallWatcher* call);

    QString m_application;
    QString m_reason;
    bool m_held = false;
    QPointer<QDBusPendingCallWatcher> m_pending;  // a hold sent, its answer not in yet
    std::optional<std::uint32_t> m_cookie;        // the service's name for the hold in force
};
