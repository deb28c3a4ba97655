// Shared by the tests that show windows offscreen: the offscreen platform's notices of what
// it cannot do are dropped, so that a warning that matters stands out in the log.
#pragma once

#include <QGuiApplication>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Installs, once, a message handler in front of the one in place, which drops the offscreen
// platform's known notices and hands every other message on unchanged. Call it while
// a test runs (QTest::qExec installs its own handler first and does not pass messages on).
inline void QuietOffscreenNotices()
{
    static QtMessageHandler next = nullptr;
    if (next != nullptr || QGuiApplication::platformName() != QStringLiteral("offscreen"))
        return;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // What Qt's platform window says of a request the offscreen platform leaves undone.
        static constexpr QStringView kKnown[] = {u"This plugin does not support raise()",
                                                 u"This plugin does not support propagateSizeHints()",
                                                 u"This plugin does not support grabbing the keyboard",
                                                 u"This plugin does not support grabbing the mouse"};
        if (type == QtWarningMsg) {
            for (QStringView known : kKnown) {
                if (message == known)
                    return;
            }
        }
        next(type, context, message);
    });
}
