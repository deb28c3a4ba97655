// What the commands for playing from the screen stand on: the view's scrolling by pixels
// within the top line (geometry, painting, the end), its added menu commands, the corner
// note as screen readers hear it, and the drive box keeping Alt+Down.
#include "browse/drive_combo_box.h"
#include "controls/action.h"
#include "controls/corner_note.h"
#include "text_view/rich_edit.h"
#include "view_font.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#ifdef ONDRIVEL_QPA_PRIVATE
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#endif

#include <memory>

namespace {

QStringList g_alerts;  // the names of the objects that raised an alert

void RecordEvent(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Alert && event->accessibleInterface() != nullptr)
        g_alerts << event->accessibleInterface()->text(QAccessible::Name);
}

}  // namespace

class TstStandControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TRichEdit> m_view;
    bool m_eventsActive = false;

    TRichEdit& View() { return *m_view; }

private slots:
    void initTestCase()
    {
#ifdef ONDRIVEL_QPA_PRIVATE
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility()) {
            platform->setActive(true);
            m_eventsActive = QAccessible::isActive();
        }
#endif
        QAccessible::installUpdateHandler(&RecordEvent);
    }

    void init()
    {
        m_view = std::make_unique<TRichEdit>();
        m_view->SetFont(ViewFont());
        for (int i = 0; i < 60; ++i)
            m_view->Lines().Add(QStringLiteral("line %1 |----%1----|").arg(i));
        m_view->resize(300, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QCoreApplication::processEvents();
        g_alerts.clear();
    }

    void cleanup()
    {
        m_view.reset();
    }

    // Pixels move the top line up within itself, then on to the next lines; points and
    // positions agree with what is painted; the last line in sight is the end.
    void pixelScrollingGeometry()
    {
        const int height = View().LineHeight();
        QVERIFY(View().ScrollByPixels(5));
        QCOMPARE(View().TopOffset(), 5);
        QCOMPARE(View().FirstVisibleLine(), TLineNo(0));
        const TCharPos line1 = View().Document().LineStart(1);
        QCOMPARE(View().PositionToPoint(line1).y(), height - 5);
        QCOMPARE(View().Document().LineOf(View().PointToPosition(QPoint(2, height - 5))), TLineNo(1));
        QCOMPARE(View().Document().LineOf(View().PointToPosition(QPoint(2, height - 6))), TLineNo(0));

        QVERIFY(View().ScrollByPixels(height + 2));
        QCOMPARE(View().FirstVisibleLine(), TLineNo(1));
        QCOMPARE(View().TopOffset(), 7 % height);

        // Scrolling of any other kind starts at a whole line.
        View().verticalScrollBar()->setValue(10);
        QCOMPARE(View().TopOffset(), 0);
        View().ScrollByPixels(3);
        View().SetFirstVisibleLine(4);
        QCOMPARE(View().TopOffset(), 0);
        QCOMPARE(View().FirstVisibleLine(), TLineNo(4));

        int steps = 0;
        while (View().ScrollByPixels(7) && steps < 10000)
            ++steps;
        QCOMPARE(View().FirstVisibleLine(), TLineNo(View().verticalScrollBar()->maximum()));
        QCOMPARE(View().TopOffset(), 0);
        QVERIFY(!View().ScrollByPixels(1));
    }

    // What is painted after a move of a few pixels is what was painted before, that many
    // pixels higher, and the strip that came in at the foot is painted too.
    void pixelScrollingPaints()
    {
        View().SetFirstVisibleLine(3);
        const QImage before = View().viewport()->grab().toImage();
        QVERIFY(View().ScrollByPixels(4));
        QCoreApplication::processEvents();
        const QImage after = View().viewport()->grab().toImage();
        const int h = before.height();
        const int w = before.width();
        QCOMPARE(after.copy(0, 0, w, h - 4), before.copy(0, 4, w, h - 4));
        QVERIFY(after.copy(0, 0, w, 4) != before.copy(0, 0, w, 4));
    }

    // The added commands follow Copy and Select All, with their keys; a choice runs one.
    void menuOffersAddedCommands()
    {
        TAction zoom(m_view.get(), QStringLiteral("Zoom In"), {QStringLiteral("Ctrl++"), QStringLiteral("Ctrl+=")},
                     TActionScope::Control);
        TAction next(m_view.get(), QStringLiteral("Next File"), {QStringLiteral("Alt+Down")}, TActionScope::Window);
        int runs = 0;
        next.OnExecute = [&runs](QObject*) { ++runs; };
        View().AddMenuAction(&zoom);
        View().AddMenuAction(nullptr);
        View().AddMenuAction(&next);
        QStringList offered;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            timer.stop();
            for (QAction* action : menu->actions())
                offered << (action->isSeparator() ? QStringLiteral("-")
                                                  : action->text() + '\t' + action->shortcut().toString());
            menu->setActiveAction(menu->actions().last());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        timer.start(20);
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, View().viewport()->mapToGlobal(at));
        QApplication::sendEvent(View().viewport(), &event);
        QCOMPARE(offered,
                 QStringList({"&Copy\t", "-", "Select &All\t", "-", "Zoom In\tCtrl++", "-", "Next File\tAlt+Down"}));
        QCOMPARE(runs, 1);
    }

    // The note sits over the text's top right corner; screen readers see a notification of
    // its text and hear an alert.
    void cornerNoteIsHeard()
    {
        auto* note = new TCornerNote(m_view.get());
        note->Show(QStringLiteral("Scrolling: speed 3 of 8"), 2000);
        QVERIFY(note->isVisible());
        const QRect text = View().viewport()->geometry();
        QVERIFY(text.contains(note->geometry()));
        QVERIFY(note->geometry().right() > text.center().x());
        QVERIFY(note->geometry().top() < text.center().y());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(note);
        QVERIFY(heard != nullptr);
        QCOMPARE(heard->role(), QAccessible::Notification);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Scrolling: speed 3 of 8"));
        if (!m_eventsActive)
            QSKIP("accessibility events cannot be switched on here (no Qt private headers)");
        QCOMPARE(g_alerts, QStringList({"Scrolling: speed 3 of 8"}));
    }

    // The drive box claims Alt+Down, which opens its list, before any window-wide key.
    void driveBoxKeepsAltDown_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    }

    void driveBoxKeepsAltDown()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, claimed);
        TDriveComboBox box;
        QKeyEvent event(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
        event.ignore();
        QApplication::sendEvent(&box, &event);
        QCOMPARE(event.isAccepted(), claimed);
    }
};

QTEST_MAIN(TstStandControls)
#include "tst_stand_controls.moc"
