// The wait for a stalled read: an event loop without the user's input, and the way out.
#include "platform/read_wait.h"

#include "platform/application.h"
#include "waited_read.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Ends the program at once, with 0. A read that the file system has taken cannot be broken
// off, not even by the kernel's own kill, and the process lasts until it ends; so the windows
// go first, and the connection to the window system is closed, before the process leaves.
[[noreturn]] void EndAtOnce()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::fflush(nullptr);
    ::close_range(3, ~0U, 0);
    ::_exit(0);
}

// Whether a modal box or an open menu keeps input from the receiver.
bool IsKeptFrom(QObject* receiver)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr)
        return false;
    for (QWidget* above : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        if (above != nullptr && above != widget && !above->isAncestorOf(widget))
            return true;
    }
    return false;
}

// Watches every event while a read is waited for.
class TInputHold : public QObject {
public:
    explicit TInputHold(QWidget* exitControl) : m_exitControl(exitControl) {}

    // The input held back, for the event loop to handle once the read has ended, in order.
    // Each is judged when its turn comes, as the window system's own input would be: what
    // a modal box or an open menu that came up since keeps from its window is dropped (the
    // first event handed on may well open one).
    void HandOn()
    {
        for (auto& [receiver, event] : m_held) {
            std::shared_ptr<QEvent> held(event.release());
            QMetaObject::invokeMethod(
                qApp,
                [receiver = receiver, held] {
                    if (receiver && !IsKeptFrom(receiver))
                        QCoreApplication::sendEvent(receiver, held.get());
                },
                Qt::QueuedConnection);
        }
        m_held.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The window system's events reach a window first, which hands them to its widgets:
        // they are judged there, where it is known what they are for.
        if (receiver->isWindowType())
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Close && Application != nullptr && receiver == Application->MainForm())
            EndAtOnce();
        if (!IsUserInput(type))
            return false;
        if (type == QEvent::MouseButtonRelease && m_exitControl && receiver == m_exitControl
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_exitControl->isEnabled()
            && m_exitControl->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            EndAtOnce();
        m_held.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    QPointer<QWidget> m_exitControl;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

void WaitForRead(QWidget* exitControl, const std::function<bool()>& ended)
{
    if (QCoreApplication::instance() == nullptr) {
        while (!ended())
            ::usleep(10000);
        return;
    }
    if (Application != nullptr && Application->MainForm() != nullptr && !Application->MainForm()->isVisible())
        Application->MainForm()->show();
    TInputHold hold(exitControl);
    qApp->installEventFilter(&hold);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended())
            loop.quit();
    });
    poll.start(10);
    if (!ended())
        loop.exec();
    qApp->removeEventFilter(&hold);
    hold.HandOn();
}

}  // namespace

void InstallReadWaiter(QWidget* exitControl)
{
    QPointer<QWidget> control(exitControl);
    SetReadWaiter([control](const std::function<bool()>& ended) { WaitForRead(control, ended); });
}
