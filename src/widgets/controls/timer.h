// TTimer: runs a handler at a fixed interval while it is enabled.
#pragma once

#include "platform/notify_event.h"

#include <QObject>
#include <QTimer>

// OnTimer runs through the dispatch, the timer as sender, every Interval milliseconds while
// Enabled. Setting the interval restarts the count; a timer is created disabled.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner = nullptr);

    int Interval() const { return m_timer.interval(); }
    void SetInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    bool Enabled() const { return m_timer.isActive(); }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    QTimer m_timer;
};
