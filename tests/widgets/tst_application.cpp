// Tests of the application object: the full-stop rule, the message box, the default error
// report, the dispatch of handlers and the main-form rule of the message loop.
#include "platform/application.h"
#include "controls/form.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Drives the modal boxes of a test as a person would: a repeating timer looks at the active
// modal widget, hands each new box to Inspect, then closes it with Close.
class TModalDriver {
public:
    // Optional. It runs while the box is still open, so a test copies what it needs into its own
    // locals here and compares them after the modal call has returned.
    std::function<void(QWidget*)> Inspect;
    // Must hold a callable, since Poll calls it without a check, and must really close the box:
    // Poll handles a box once and does not try again.
    std::function<void(QWidget*)> Close = [](QWidget* box) { ClickOk(box); };
    int Seen = 0;

    // The driver has to exist before the call that opens the box. That call blocks in the box's
    // own event loop, and it is this loop that delivers the timer ticks. The lambda holds this,
    // but the timer is a member, so the connection ends with the driver.
    TModalDriver()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    // The label is compared exactly, so a button whose text carries a mnemonic, such as "&OK",
    // would not be clicked and the box would stay open.
    static void ClickOk(QWidget* box)
    {
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("OK"))
                button->click();
    }

    // Keys go where a person's would: to the focus widget when it is in the box.
    static void Key(QWidget* box, Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && focus->window() == box ? focus : box, key);
    }

private:
    void Poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible() || box == m_last)
            return;
        // Set before Inspect and Close run, because either may process events and let the timer
        // call Poll again for the same box. As a QPointer it turns null when the box is deleted,
        // so a later box at the same address still counts as new.
        m_last = box;
        ++Seen;
        if (Inspect)
            Inspect(box);
        Close(box);
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

QList<QPushButton*> Buttons(QWidget* box)
{
    return box->findChildren<QPushButton*>();
}

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test function and each of its data rows, so every
    // row starts with a fresh TApplication.
    void init();
    void cleanup();

    void errorText_data();
    void errorText();

    void showMessageBox_data();
    void showMessageBox();
    void showMessageWraps();
    void wrapText_data();
    void wrapText();

    void errorReport();
    void errorReportReleasesGrabAndRestoresActiveWindow();

    void dispatchCatches_data();
    void dispatchCatches();
    void fireReachesHandlerWithSender();

    void mainFormEndsLoop_data();
    void mainFormEndsLoop();
    void otherFormOnlyHides();

private:
    TApplication* m_app = nullptr;
};

void TestApplication::init()
{
    QuietOffscreenNotices();
    m_app = new TApplication;
    // The box tests compare their window titles with this text.
    m_app->SetTitle(QStringLiteral("Ondrivel V1.0"));
}

void TestApplication::cleanup()
{
    delete m_app;
    m_app = nullptr;
    // Deleting the object must also clear the global pointer, otherwise the next init would start
    // with a dangling one.
    QCOMPARE(Application, nullptr);
}

void TestApplication::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("full stop") << "Stopped."
                               << "Stopped.";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("closing parenthesis") << "(a)"
                                         << "(a)";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("question mark") << "Why?"
                                   << "Why?.";
    QTest::newRow("colon") << "Reason:"
                           << "Reason:.";
    // The rows around here fix the upper edge of the endings that get no full stop: comma (44),
    // hyphen (45) and full stop (46) stay as they are, while slash (47) already gets one.
    QTest::newRow("slash, code 47") << "a/"
                                    << "a/.";
    QTest::newRow("hyphen, code 45") << "a-"
                                     << "a-";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Fehler ü") << QString::fromUtf8("Fehler ü.");
}

void TestApplication::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::ErrorText(message), shown);
}

void TestApplication::showMessageBox_data()
{
    QTest::addColumn<int>("way");  // how the box is closed
    QTest::newRow("click on OK") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Esc") << 2;
    QTest::newRow("close box") << 3;
}

void TestApplication::showMessageBox()
{
    QFETCH(int, way);
    TModalDriver driver;
    QString title;
    QString text;
    int buttons = 0;
    // The flags start at the failing value, so the checks after ShowMessage also fail if Inspect
    // did not run.
    bool okIsDefault = false;
    bool hasIcon = true;
    driver.Inspect = [&](QWidget* box) {
        title = box->windowTitle();
        const QList<QPushButton*> list = Buttons(box);
        buttons = int(list.size());
        // The count is tested first because front() must not be called on an empty list.
        okIsDefault = buttons == 1 && list.front()->text() == QLatin1String("OK") && list.front()->isDefault();
        // A QMessageBox counts as having an icon outright; for any other kind of box the flag
        // drops to false here and only a label with a pixmap raises it again.
        hasIcon = qobject_cast<QMessageBox*>(box) != nullptr;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                hasIcon = true;
            if (!label->text().isEmpty())
                text = label->text();
        }
    };
    driver.Close = [way](QWidget* box) {
        switch (way) {
        case 0:
            TModalDriver::ClickOk(box);
            break;
        case 1:
            TModalDriver::Key(box, Qt::Key_Return);
            break;
        case 2:
            TModalDriver::Key(box, Qt::Key_Escape);
            break;
        default:
            // Closing the QWindow rather than the widget takes the route of a window system
            // request, as when the user clicks the close box in the title bar.
            box->windowHandle()->close();
            break;
        }
    };
    ShowMessage(QStringLiteral("Search String not Found"));
    QCOMPARE(driver.Seen, 1);
    QCOMPARE(title, QStringLiteral("Ondrivel V1.0"));
    QCOMPARE(text, QStringLiteral("Search String not Found"));
    QCOMPARE(buttons, 1);
    QVERIFY(okIsDefault);
    QVERIFY(!hasIcon);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestApplication::showMessageWraps()
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QString message;
    for (int i = 0; i < 60; ++i)
        message += QStringLiteral("tablature%1 ").arg(i);
    // The 300 letters contain no blank, so a line limit narrower than the run can be kept only by
    // breaking inside it. The tab checks that tabs are replaced before the text is shown.
    message += QStringLiteral("\tafter-a-tab ") + QString(300, u'x');
    TModalDriver driver;
    QString shown;
    int widest = 0;
    QSize labelSize;
    driver.Inspect = [&](QWidget* box) {
        QLabel* label = box->findChild<QLabel*>(QStringLiteral("messageText"));
        // A failing QVERIFY returns from this lambda only. Poll then still closes the box, and the
        // test fails further down because shown has stayed empty.
        QVERIFY(label != nullptr);
        shown = label->text();
        labelSize = label->sizeHint();
        const QFontMetrics metrics(label->font());
        for (const QString& line : shown.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    };
    ShowMessage(message);
    QCOMPARE(driver.Seen, 1);
    QVERIFY2(widest <= halfScreen, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(halfScreen)));
    QVERIFY(labelSize.width() <= halfScreen);
    QVERIFY(shown.count(u'\n') >= 3);
    QVERIFY(!shown.contains(u'\t'));
    // Only blanks and breaks differ: no character of the message is lost.
    QString compact = message;
    compact.remove(u' ').remove(u'\t');
    QString shownCompact = shown;
    shownCompact.remove(u' ').remove(u'\n');
    QCOMPARE(shownCompact, compact);
}

void TestApplication::wrapText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");  // width limit in widths of "x"
    // False for rows with runs of blanks, overlong words, tabs or line breaks of their own, where
    // a line may end early for a reason other than the next word not fitting.
    QTest::addColumn<bool>("greedy");   // single blanks, one paragraph: check the filling
    QTest::newRow("fits on one line") << "a short line" << 40 << true;
    QTest::newRow("broken at blanks") << "one two three four five six seven eight nine ten" << 12 << true;
    QTest::newRow("runs of blanks") << "one     two     three     four" << 8 << false;
    QTest::newRow("word longer than the line") << QString(50, u'w') << 10 << false;
    QTest::newRow("long word after short ones") << "a b " + QString(40, u'w') + " c" << 10 << false;
    QTest::newRow("line breaks kept") << "first\nsecond line here\r\nthird" << 8 << false;
    QTest::newRow("tabs") << "a\tb\tc d e f g h" << 12 << false;
    QTest::newRow("empty") << "" << 10 << true;
}

void TestApplication::wrapText()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(bool, greedy);
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QFontMetrics metrics(font);
    // The limit follows the measured font, so the rows hold whatever font is really used: if "x"
    // is 6 pixels wide, 12 characters give 72 pixels.
    const int maxWidth = maxChars * metrics.horizontalAdvance(u'x');
    const QString wrapped = TApplication::WrapText(text, metrics, maxWidth);
    const QStringList lines = wrapped.split(u'\n');
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= maxWidth, qPrintable(line));
    QVERIFY(!wrapped.contains(u'\t'));
    QVERIFY(!wrapped.contains(u'\r'));
    QString expected = text;
    // Carriage returns are dropped here because the result may not contain any. Tabs and carriage
    // returns need no removal from the result, as both were ruled out above.
    expected.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
    QString got = wrapped;
    got.remove(u' ').remove(u'\n');
    QCOMPARE(got, expected);
    // Breaks in the input may be added to but not merged: "first\nsecond line here\r\nthird" has
    // two, so at least three lines must come back. Empty text gives one empty line, which meets 0
    // + 1.
    QVERIFY(lines.size() >= text.count(u'\n') + 1);
    // Lines are filled greedily: a line broken at a blank could not have taken the next
    // word (single blanks between words in these rows).
    if (greedy) {
        // Each line is joined with the first word of the line after it, and the sum must exceed
        // the limit. The last line has no successor and is left out, so text that stays on one
        // line passes without a comparison, while text broken needlessly fails.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString next = lines[i + 1].section(u' ', 0, 0);
            QVERIFY2(metrics.horizontalAdvance(lines[i] + u' ' + next) > maxWidth, qPrintable(lines[i]));
        }
    }
}

// Unlike the plain message of ShowMessage, the error report must be a real QMessageBox with the
// critical icon, and its text goes through the full-stop rule: the message passed in has no stop,
// the one shown does.
void TestApplication::errorReport()
{
    TModalDriver driver;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    driver.Inspect = [&](QWidget* box) {
        auto* messageBox = qobject_cast<QMessageBox*>(box);
        QVERIFY(messageBox != nullptr);
        title = box->windowTitle();
        text = messageBox->text();
        icon = messageBox->icon();
        buttons = int(Buttons(box).size());
    };
    m_app->ShowException(QStringLiteral("RichEdit line insertion error"));
    QCOMPARE(driver.Seen, 1);
    QCOMPARE(title, QStringLiteral("Ondrivel V1.0"));
    QCOMPARE(text, QStringLiteral("RichEdit line insertion error."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
}

void TestApplication::errorReportReleasesGrabAndRestoresActiveWindow()
{
    TForm form;
    form.SetClientSize(300, 200);
    form.Show();
    // The form must really be active before the report opens, or there would be no active window
    // to restore afterwards.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // While a widget holds the grab, mouse events go to it and not to the box, so a report raised
    // during a drag could not be clicked.
    form.grabMouse();
    QCOMPARE(QWidget::mouseGrabber(), &form);
    TModalDriver driver;
    // Starts as the form, so the null check below passes only if Inspect ran and found the grab
    // released.
    QWidget* grabberWhileShown = &form;
    driver.Inspect = [&](QWidget*) { grabberWhileShown = QWidget::mouseGrabber(); };
    m_app->ShowException(QStringLiteral("Stopped"));
    QCOMPARE(driver.Seen, 1);
    QCOMPARE(grabberWhileShown, nullptr);
    // Activation arrives through the event loop some time after the box has closed, hence the
    // retrying comparison.
    QTRY_COMPARE(QApplication::activeWindow(), &form);
}

void TestApplication::dispatchCatches_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("std::runtime_error") << 0 << "File not found.";
    QTest::newRow("std::bad_alloc") << 1 << "Out of memory.";
    // A thrown int carries no text, so a fixed message is expected; std::bad_alloc likewise has
    // its own wording instead of what().
    QTest::newRow("not a std::exception") << 2 << "Unknown exception.";
    QTest::newRow("UTF-8 message") << 3 << QString::fromUtf8("Datei übersprungen.");
    QTest::newRow("message ending in a full stop") << 4 << "Stopped.";
}

void TestApplication::dispatchCatches()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    TModalDriver driver;
    QString text;
    driver.Inspect = [&](QWidget* box) { text = qobject_cast<QMessageBox*>(box)->text(); };
    bool restOfHandlerRan = false;
    m_app->Dispatch([&] {
        // No case needs a break, as each one leaves the handler by throwing.
        switch (kind) {
        case 0:
            throw std::runtime_error("File not found");
        case 1:
            throw std::bad_alloc();
        case 2:
            throw 42;
        case 3:
            // The two bytes are the UTF-8 form of "ü". The literal is split because a hex escape
            // takes in every hex digit that follows, and the "be" of the next part would be read
            // as part of \xBC.
            throw std::runtime_error("Datei \xC3\xBC"
                                     "bersprungen");
        default:
            throw std::logic_error("Stopped.");
        }
        restOfHandlerRan = true;
    });
    QCOMPARE(driver.Seen, 1);
    QCOMPARE(text, shown);
    QVERIFY(!restOfHandlerRan);
    // The program goes on: the next handler runs normally and shows nothing.
    bool nextRan = false;
    m_app->Dispatch([&] { nextRan = true; });
    QVERIFY(nextRan);
    QCOMPARE(driver.Seen, 1);
}

void TestApplication::fireReachesHandlerWithSender()
{
    QObject sender;
    QObject* received = nullptr;
    TNotifyEvent event = [&](QObject* s) { received = s; };
    Fire(event, &sender);
    QCOMPARE(received, &sender);
    Fire(TNotifyEvent(), &sender);  // no handler: nothing happens

    // A handler that replaces its own event while it runs.
    TNotifyEvent selfReplacing;
    int runs = 0;
    selfReplacing = [&](QObject*) {
        // The assignment discards the handler stored in selfReplacing while ++runs has still to
        // use its captured reference, so the running handler must be a copy that outlives the
        // assignment. The first Fire adds 1 and the second, now calling the replacement, adds 10,
        // which gives 11.
        selfReplacing = [&](QObject*) { runs += 10; };
        ++runs;
    };
    Fire(selfReplacing, &sender);
    Fire(selfReplacing, &sender);
    QCOMPARE(runs, 11);

    TModalDriver driver;
    // An exception thrown under Fire must end in an error box, as under Dispatch, and not reach
    // the caller.
    Fire([](QObject*) { throw std::runtime_error("Handler failed"); }, &sender);
    QCOMPARE(driver.Seen, 1);
}

void TestApplication::mainFormEndsLoop_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Close") << false;
    QTest::newRow("close box") << true;
}

void TestApplication::mainFormEndsLoop()
{
    QFETCH(bool, closeBox);
    // The order of these two declarations matters: the form created first is expected to become
    // the main form, as the check below confirms.
    TForm mainForm;
    TForm other;
    QCOMPARE(m_app->MainForm(), &mainForm);
    mainForm.Show();
    other.Show();
    bool otherVisibleAtClose = false;
    // A zero timer fires only once Run is processing events, so the close happens inside the loop.
    // Recording that the other form is still visible shows that the loop ends because of the main
    // form and not because the last window closed.
    QTimer::singleShot(0, &mainForm, [&] {
        otherVisibleAtClose = other.isVisible();
        if (closeBox)
            mainForm.windowHandle()->close();
        else
            mainForm.Close();
    });
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(1);
    });
    // If closing the main form does not end the loop, the watchdog stops it after 20 seconds, so
    // the test fails instead of hanging.
    watchdog.start(20000);
    QCOMPARE(m_app->Run(), 0);
    QVERIFY(!hung);
    QVERIFY(otherVisibleAtClose);
    QVERIFY(m_app->Terminated());
    QVERIFY(!mainForm.isVisible());
}

void TestApplication::otherFormOnlyHides()
{
    TForm mainForm;
    TForm other;
    mainForm.Show();
    other.Show();
    bool loopGoesOn = false;
    QTimer::singleShot(0, &other, [&] {
        other.windowHandle()->close();
        // The 50 ms leave the loop time to end wrongly after the other form closes. In that case
        // this lambda would not run and loopGoesOn would stay false. Closing the main form at the
        // end is what lets Run return.
        QTimer::singleShot(50, &mainForm, [&] {
            loopGoesOn = !m_app->Terminated() && mainForm.isVisible() && !other.isVisible();
            mainForm.Close();
        });
    });
    QCOMPARE(m_app->Run(), 0);
    QVERIFY(loopGoesOn);
    // A hidden form can be shown again.
    other.Show();
    QVERIFY(other.isVisible());
}

// Creates the QApplication before any test function runs. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestApplication)
#include "tst_application.moc"
