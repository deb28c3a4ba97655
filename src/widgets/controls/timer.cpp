// TTimer over a precise QTimer.
#include "controls/timer.h"

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    // Movement a pixel at a time shows every unevenness of a coarse timer.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Fire(OnTimer, this); });
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_timer.isActive())
        return;
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}
