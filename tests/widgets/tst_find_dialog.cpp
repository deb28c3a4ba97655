// Tests of TFindDialog, driven with real key and mouse events.
#include "platform/application.h"
#include "dialogs/find_dialog.h"
#include "../quiet_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

// Drives a TFindDialog through its own widgets and compares its text, options, position and
// callbacks with what is expected. For each test init builds a new owner window and dialog and
// hooks the callbacks, so that searches land in m_calls and closings in m_closes; cleanup destroys
// both. A test that needs the window calls Open, which waits for activation and focus, because the
// keys sent afterwards depend on them. The inner widgets are found by object name, so a renamed
// widget breaks the tests. The declaration here lets a data table have a TFindOption column.
Q_DECLARE_METATYPE(TFindOption)

namespace {

// QString counts it as two units, so 254 letters and this make 256, one over the limit.
const QString kSmiley = QString::fromUtf8("\xF0\x9F\x98\x80");  // one surrogate pair

// One call of OnFind as the handler saw it.
struct TFindCall {
    QObject* Sender;
    QString FindText;
    // Must be read during the call, since the option is gone once the handler has returned.
    bool FindNextSet;
    bool DialogOpen;
};

}  // namespace

class TestFindDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void FindNextNeedsText();
    void FindNextFires_data();
    void FindNextFires();
    void FindTextIsTakenAtThePress();
    void Closing_data();
    void Closing();
    void ReopenShowsLastSearchedText();
    void TypingStopsAtLimit();
    void PasteNeverLeavesHalfAPair();
    void SetFindTextCuts_data();
    void SetFindTextCuts();
    void SetFindTextWhileOpenFillsBox();
    void OptionsStartDown();
    void UserChoicesKeptBetweenOpenings();
    void SetOptionsShowsChoicesAndLimits_data();
    void SetOptionsShowsChoicesAndLimits();
    void ThrowingHandlerLeavesDialogUsable();
    void NewDialogOpensAtStoredPoint();
    void SetPositionMovesOpenDialogQuietly();
    void EqualPositionLeavesUserPlacement();
    void ExecuteWhileOpenBringsToFront();
    void NeverShownDialogHoldsText();
    void DialogBelongsToOwner();

private:
    void Open();
    // Clicks a check box or radio button on its mark, as a person would.
    static void ClickBox(QAbstractButton* button)
    {
        // The default click at the centre can miss: a box stretched by its layout reacts only on
        // its mark and label. 8 pixels from the left lies on the mark in a left-to-right layout.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    QLineEdit* Box() const { return Child<QLineEdit>("searchBox"); }
    QPushButton* FindNext() const { return Child<QPushButton>("findNext"); }
    template <typename T>
    T* Child(const char* name) const
    {
        // Dialog() is null for a dialog that was never shown, so Child, Box and FindNext may be
        // used only after Open.
        T* child = m_find->Dialog()->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(child);
        return child;
    }

    std::unique_ptr<QWidget> m_owner;
    // Owned by m_owner as its child; it must not be deleted here.
    TFindDialog* m_find = nullptr;
    QList<TFindCall> m_calls;
    int m_closes = 0;
};

void TestFindDialog::init()
{
    QuietOffscreenNotices();
    m_owner = std::make_unique<QWidget>();
    m_owner->setWindowTitle(QStringLiteral("Owner"));
    m_owner->setGeometry(100, 100, 616, 466);
    m_owner->show();
    m_owner->activateWindow();  // an X server without a window manager activates nothing
    QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
    m_find = new TFindDialog(m_owner.get());
    // QtTest runs all the tests on one object, so records of the previous test would still be
    // here.
    m_calls.clear();
    m_closes = 0;
    // Reads the dialog while the call is running, which keeps the text and options as a handler
    // would see them at that moment.
    m_find->OnFind = [this](QObject* sender) {
        m_calls.append(
            {sender, m_find->FindText(), m_find->Options().Contains(TFindOption::frFindNext), m_find->IsOpen()});
    };
    m_find->OnClose = [this](QObject*) { ++m_closes; };
}

void TestFindDialog::cleanup()
{
    // The callbacks write to members of this object, which outlives the dialog.
    m_owner.reset();  // takes the component and its window with it
    m_find = nullptr;
}

void TestFindDialog::Open()
{
    QVERIFY(m_find->Execute());
    QVERIFY(m_find->IsOpen());
    QVERIFY(QTest::qWaitForWindowActive(m_find->Dialog()));
    // Focus may arrive some events after activation, hence the wait. Each opening must put it in
    // the box, also after a click on Cancel.
    QTRY_VERIFY(Box()->hasFocus());
}

void TestFindDialog::FindNextNeedsText()
{
    Open();
    QVERIFY(!FindNext()->isEnabled());
    QVERIFY(FindNext()->isDefault());
    // Return clicks the default button, and that one is disabled while the box is empty.
    QTest::keyClick(Box(), Qt::Key_Return);  // Enter on an empty box does nothing
    QTest::mouseClick(FindNext(), Qt::LeftButton);
    QCOMPARE(m_calls.size(), 0);

    QTest::keyClicks(Box(), QStringLiteral("x"));
    QVERIFY(FindNext()->isEnabled());
    QTest::keyClick(Box(), Qt::Key_Backspace);
    QVERIFY(!FindNext()->isEnabled());
    QTest::keyClicks(Box(), QStringLiteral(" "));  // a blank is a character to search for
    QVERIFY(FindNext()->isEnabled());
}

void TestFindDialog::FindNextFires_data()
{
    // The number picks a case of the switch in FindNextFires; a new row needs a case there, or it
    // runs as the check box row.
    QTest::addColumn<int>("press");
    QTest::newRow("mouse on Find Next") << 0;
    QTest::newRow("Return in the box") << 1;
    QTest::newRow("Enter on the keypad") << 2;
    QTest::newRow("Alt+F accelerator") << 3;
    QTest::newRow("Return with focus on a check box") << 4;
}

void TestFindDialog::FindNextFires()
{
    QFETCH(int, press);
    Open();
    QTest::keyClicks(Box(), QStringLiteral("e|3"));
    const auto pressOnce = [&] {
        switch (press) {
        case 0:
            QTest::mouseClick(FindNext(), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(Box(), Qt::Key_Return);
            break;
        case 2:
            QTest::keyClick(Box(), Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case 3:
            // Sent to the window rather than to a widget, as the window system delivers keys, so
            // that the shortcut is looked up for the whole dialog.
            QTest::keyClick(m_find->Dialog()->windowHandle(), Qt::Key_F, Qt::AltModifier);
            break;
        default: {
            auto* matchCase = Child<QCheckBox>("matchCase");
            matchCase->setFocus();
            // A check box does not use Return, so the key goes up to the dialog, which clicks its
            // default button.
            QTest::keyClick(matchCase, Qt::Key_Return);
        }
        }
    };
    // A mnemonic press animates the button and clicks it a moment later.
    pressOnce();
    QTRY_COMPARE(m_calls.size(), 1);
    // Pressed again only after the first click has been counted, so that no animated click is
    // still pending. It also shows that a search leaves the dialog ready for the next one.
    pressOnce();
    QTRY_COMPARE(m_calls.size(), 2);
    for (const TFindCall& call : m_calls) {
        QCOMPARE(call.Sender, m_find);
        QCOMPARE(call.FindText, QStringLiteral("e|3"));
        QVERIFY(call.FindNextSet);
        QVERIFY(call.DialogOpen);
    }
    QVERIFY(m_find->IsOpen());
    // The handler saw this option set; it must be cleared again after the call.
    QVERIFY(!m_find->Options().Contains(TFindOption::frFindNext));
    QCOMPARE(m_closes, 0);
}

void TestFindDialog::FindTextIsTakenAtThePress()
{
    m_find->SetFindText(QStringLiteral("old"));
    Open();
    QCOMPARE(Box()->text(), QStringLiteral("old"));
    QVERIFY(Box()->hasSelectedText());  // typing replaces the old string
    QTest::keyClicks(Box(), QStringLiteral("ab"));
    QCOMPARE(m_find->FindText(), QStringLiteral("old"));  // nothing searched for yet
    QTest::keyClick(Box(), Qt::Key_Return);
    // Added behind "ab", so the next search is for "abc". Had the first press cleared or selected
    // the text, it would be for "c".
    QTest::keyClicks(Box(), QStringLiteral("c"));
    QTest::keyClick(Box(), Qt::Key_Return);
    // No wait is needed: Return clicks the default button at once, unlike the mnemonic.
    QCOMPARE(m_calls.size(), 2);
    QCOMPARE(m_calls[0].FindText, QStringLiteral("ab"));
    QCOMPARE(m_calls[1].FindText, QStringLiteral("abc"));
}

void TestFindDialog::Closing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Esc in the box") << 1;
    QTest::newRow("close box") << 2;
    QTest::newRow("CloseDialog") << 3;
}

void TestFindDialog::Closing()
{
    QFETCH(int, way);
    Open();
    QTest::keyClicks(Box(), QStringLiteral("abc"));
    switch (way) {
    case 0:
        QTest::mouseClick(Child<QPushButton>("cancel"), Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(Box(), Qt::Key_Escape);
        break;
    case 2:
        // True means that the close was accepted, so nothing held the dialog open.
        QVERIFY(m_find->Dialog()->close());
        break;  // what the window system's close box sends
    default:
        m_find->CloseDialog();
    }
    QVERIFY(!m_find->IsOpen());
    // Each way of closing must report exactly once, and none of them counts as a search.
    QCOMPARE(m_closes, 1);
    QCOMPARE(m_calls.size(), 0);
    m_find->CloseDialog();  // closing a closed dialog changes nothing
    QCOMPARE(m_closes, 1);

    Open();  // it opens again, with the string last searched for: none
    // "abc" was typed but never searched for, so closing drops it.
    QCOMPARE(Box()->text(), QString());
    // In a QDialog a button that takes the focus can become the default one, so the reopened
    // dialog must give that role back to Find Next.
    QVERIFY(FindNext()->isDefault());  // also after a click on Cancel gave that the focus
    QTest::keyClicks(Box(), QStringLiteral("abc"));
    QTest::keyClick(Box(), Qt::Key_Return);
    QCOMPARE(m_calls.size(), 1);
}

void TestFindDialog::ReopenShowsLastSearchedText()
{
    Open();
    QTest::keyClicks(Box(), QStringLiteral("searched"));
    QTest::keyClick(Box(), Qt::Key_Return);
    // Goes behind "searched" in the box only; without a press FindText keeps the shorter string,
    // and the next opening shows that one.
    QTest::keyClicks(Box(), QStringLiteral(" and abandoned"));
    QTest::keyClick(Box(), Qt::Key_Escape);
    Open();
    QCOMPARE(Box()->text(), QStringLiteral("searched"));
    QCOMPARE(m_find->FindText(), QStringLiteral("searched"));
    QVERIFY(FindNext()->isEnabled());
}

void TestFindDialog::TypingStopsAtLimit()
{
    Open();
    QTest::keyClicks(Box(), QString(300, QLatin1Char('7')));
    QCOMPARE(Box()->text().size(), TFindDialog::MaxFindTextLength);
    QTest::keyClick(Box(), Qt::Key_Return);
    QCOMPARE(m_calls.size(), 1);
    // Written as a number on purpose: with the check of the length above, it pins
    // MaxFindTextLength to 255.
    QCOMPARE(m_calls[0].FindText, QString(255, QLatin1Char('7')));
}

void TestFindDialog::PasteNeverLeavesHalfAPair()
{
    Open();
    // One unit is free below the limit of 255, and the smiley needs two. A plain cut would keep
    // its first half.
    QTest::keyClicks(Box(), QString(254, QLatin1Char('a')));
    QApplication::clipboard()->setText(kSmiley + QStringLiteral("b"));
    QTest::keyClick(Box(), Qt::Key_V, Qt::ControlModifier);
    const QString text = Box()->text();
    QVERIFY(text.size() <= TFindDialog::MaxFindTextLength);
    QVERIFY2(!text.back().isSurrogate(), "half a surrogate pair left in the box");
    // The pair goes as a whole, and the "b" behind it is not pulled into the free place.
    QCOMPARE(text, QString(254, QLatin1Char('a')));
}

void TestFindDialog::SetFindTextCuts_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    const QString a254(254, QLatin1Char('a'));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << QStringLiteral("3") << QStringLiteral("3");
    QTest::newRow("exactly 255") << QString(255, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
    QTest::newRow("300 cut to 255") << QString(300, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
    // A cut at 255 would fall inside the pair, so the text ends before it, at 254.
    QTest::newRow("pair across the limit") << a254 + kSmiley + QStringLiteral("z") << a254;
    // 253 letters and the pair make exactly 255, so only the "z" is cut.
    QTest::newRow("pair ending at the limit") << QString(253, QLatin1Char('a')) + kSmiley + QStringLiteral("z")
                                              << QString(253, QLatin1Char('a')) + kSmiley;
}

void TestFindDialog::SetFindTextCuts()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    // There is no window yet: the text is cut when it is stored, and the box later shows the same
    // string.
    m_find->SetFindText(given);
    QCOMPARE(m_find->FindText(), kept);
    Open();
    QCOMPARE(Box()->text(), kept);
}

void TestFindDialog::SetFindTextWhileOpenFillsBox()
{
    Open();
    // Setting the text from code changes both FindText and the box, while typing changes only the
    // box until the next press. The button must follow either way.
    m_find->SetFindText(QStringLiteral("1"));
    QCOMPARE(Box()->text(), QStringLiteral("1"));
    QVERIFY(FindNext()->isEnabled());
    m_find->SetFindText(QString());
    QVERIFY(!FindNext()->isEnabled());
}

void TestFindDialog::OptionsStartDown()
{
    QCOMPARE(m_find->Options(), TFindOptions{TFindOption::frDown});
    Open();
    QVERIFY(Child<QRadioButton>("down")->isChecked());
    QVERIFY(!Child<QCheckBox>("matchCase")->isChecked());
    QVERIFY(!Child<QCheckBox>("wholeWord")->isChecked());
    // Filling the controls on opening must not change the options, nor leave frFindNext among
    // them.
    QCOMPARE(m_find->Options(), TFindOptions{TFindOption::frDown});
}

void TestFindDialog::UserChoicesKeptBetweenOpenings()
{
    Open();
    ClickBox(Child<QRadioButton>("up"));
    ClickBox(Child<QCheckBox>("matchCase"));
    ClickBox(Child<QCheckBox>("wholeWord"));
    // There is no option for up: it is the absence of frDown.
    const TFindOptions chosen{TFindOption::frMatchCase, TFindOption::frWholeWord};
    // The options follow the controls at once, without a press of Find Next, unlike the text.
    QCOMPARE(m_find->Options(), chosen);
    QTest::keyClick(Box(), Qt::Key_Escape);
    // Esc drops typed text but keeps these choices.
    QCOMPARE(m_find->Options(), chosen);

    Open();
    QVERIFY(Child<QRadioButton>("up")->isChecked());
    QVERIFY(Child<QCheckBox>("matchCase")->isChecked());
    QVERIFY(Child<QCheckBox>("wholeWord")->isChecked());
    ClickBox(Child<QRadioButton>("down"));
    ClickBox(Child<QCheckBox>("wholeWord"));
    QCOMPARE(m_find->Options(), (TFindOptions{TFindOption::frDown, TFindOption::frMatchCase}));
}

void TestFindDialog::SetOptionsShowsChoicesAndLimits_data()
{
    QTest::addColumn<TFindOption>("option");
    // The object name of the widget that the option hides or disables; "direction" stands for the
    // up and down choice as a whole.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("hide direction") << TFindOption::frHideUpDown << "direction" << true << false;
    QTest::newRow("hide match case") << TFindOption::frHideMatchCase << "matchCase" << true << false;
    QTest::newRow("hide whole word") << TFindOption::frHideWholeWord << "wholeWord" << true << false;
    QTest::newRow("disable direction") << TFindOption::frDisableUpDown << "direction" << false << true;
    QTest::newRow("disable match case") << TFindOption::frDisableMatchCase << "matchCase" << false << true;
    QTest::newRow("disable whole word") << TFindOption::frDisableWholeWord << "wholeWord" << false << true;
}

void TestFindDialog::SetOptionsShowsChoicesAndLimits()
{
    QFETCH(TFindOption, option);
    QFETCH(QString, control);
    QFETCH(bool, hidden);
    QFETCH(bool, disabled);
    // Without frDown the direction is up. Match case is set in every row, also where that box is
    // hidden or disabled, to show that a limit on a control does not change its value.
    const TFindOptions options{option, TFindOption::frMatchCase};
    m_find->SetOptions(options);
    Open();
    QCOMPARE(m_find->Options(), options);
    QVERIFY(Child<QRadioButton>("up")->isChecked());
    QVERIFY(Child<QCheckBox>("matchCase")->isChecked());
    // Looked up as a plain QWidget, because the name may belong to the direction or to a check
    // box.
    auto* widget = m_find->Dialog()->findChild<QWidget*>(control);
    QVERIFY(widget);
    // isHidden tells whether the widget itself was hidden, whatever the state of the window around
    // it.
    QCOMPARE(widget->isHidden(), hidden);
    QCOMPARE(!widget->isEnabled(), disabled);

    // The new set replaces the old one whole: a limit that is not in it is lifted, and match case
    // goes off.
    m_find->SetOptions(TFindOptions{TFindOption::frDown});  // an open dialog follows at once
    QVERIFY(!widget->isHidden());
    QVERIFY(widget->isEnabled());
    QVERIFY(Child<QRadioButton>("down")->isChecked());
    QVERIFY(!Child<QCheckBox>("matchCase")->isChecked());
    QCOMPARE(m_find->Options(), TFindOptions{TFindOption::frDown});
}

void TestFindDialog::ThrowingHandlerLeavesDialogUsable()
{
    TApplication application;
    // The report box is expected to carry this title.
    application.SetTitle(QStringLiteral("Ondrivel V1.0"));
    int calls = 0;
    // Takes the place of the handler from init, so m_calls stays empty here and the calls are
    // counted locally.
    m_find->OnFind = [&](QObject*) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    QStringList reports;
    QTimer closer;
    // The report is a modal box that holds up the key press below until it is closed. The timer
    // still fires in the box's own event loop and presses Return there; without it the test would
    // hang.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer also fires when no box is up; such a tick is passed over.
        if (!box)
            return;
        reports.append(box->windowTitle() + u'|' + box->text());
        QTest::keyClick(box, Qt::Key_Return);
    });
    closer.start(20);
    Open();
    QTest::keyClicks(Box(), QStringLiteral("q"));
    QTest::keyClick(Box(), Qt::Key_Return);
    // The second press shows that an exception in the first left the button and the dialog
    // working.
    QTest::keyClick(Box(), Qt::Key_Return);
    closer.stop();
    QCOMPARE(calls, 2);
    // One report for each press, with a full stop added to the exception's text.
    QCOMPARE(reports, QStringList(2, QStringLiteral("Ondrivel V1.0|handler failed.")));
    QVERIFY(m_find->IsOpen());
    // The option must be cleared also when the handler leaves by an exception.
    QVERIFY(!m_find->Options().Contains(TFindOption::frFindNext));
}

void TestFindDialog::NewDialogOpensAtStoredPoint()
{
    QVERIFY(!m_find->HasPosition());
    // A quarter into the owner, from its actual place: 616 / 4 = 154 across and 466 / 4 = 116
    // down, in whole numbers. The owner's x and y count the window frame, as does pos() of the
    // dialog.
    const QPoint point(m_owner->x() + m_owner->width() / 4, m_owner->y() + m_owner->height() / 4);
    m_find->SetPosition(point);
    QVERIFY(m_find->HasPosition());
    QCOMPARE(m_find->Position(), point);
    Open();
    QCOMPARE(m_find->Dialog()->pos(), point);

    // Closed and reopened after the owner moved: at the new point.
    m_find->CloseDialog();
    const QPoint next = point + QPoint(40, 30);
    m_find->SetPosition(next);
    QVERIFY(!m_find->IsOpen());  // storing a point opens nothing
    Open();
    // The point stored while closed must win over the place the window had before.
    QCOMPARE(m_find->Dialog()->pos(), next);
}

void TestFindDialog::SetPositionMovesOpenDialogQuietly()
{
    m_find->SetPosition(QPoint(200, 180));
    Open();
    const QSize size = m_find->Dialog()->size();
    // The owner is made active first; otherwise a move that wrongly activates the dialog would go
    // unnoticed.
    m_owner->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_owner.get());

    m_find->SetPosition(QPoint(260, 230));
    QCOMPARE(m_find->Dialog()->pos(), QPoint(260, 230));
    // Gives an activation that the move might have queued the chance to arrive before the check.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), m_owner.get());
    QCOMPARE(m_find->Dialog()->size(), size);
    QVERIFY(m_find->IsOpen());
    QCOMPARE(m_closes, 0);
}

void TestFindDialog::EqualPositionLeavesUserPlacement()
{
    const QPoint point(200, 180);
    m_find->SetPosition(point);
    Open();
    const QPoint dragged(420, 300);
    m_find->Dialog()->move(dragged);  // the user drags the dialog away
    // Equal to the stored point, so it must do nothing, although the dialog now stands at (420,
    // 300).
    m_find->SetPosition(point);
    QCOMPARE(m_find->Dialog()->pos(), dragged);
    // Dragging does not change the stored point, which is what the next SetPosition is compared
    // with.
    QCOMPARE(m_find->Position(), point);
}

void TestFindDialog::ExecuteWhileOpenBringsToFront()
{
    m_find->SetPosition(QPoint(200, 180));
    Open();
    QTest::keyClicks(Box(), QStringLiteral("typed"));
    const QPoint dragged(420, 300);
    m_find->Dialog()->move(dragged);
    m_owner->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_owner.get());

    m_find->SetPosition(QPoint(200, 180));  // Search Text with the owner not moved
    // Returns true for an open dialog too; it only brings the window forward.
    QVERIFY(m_find->Execute());
    QTRY_COMPARE(QApplication::activeWindow(), m_find->Dialog());
    QCOMPARE(m_find->Dialog()->pos(), dragged);
    // Nothing was searched for yet, so a refill from FindText would have emptied the box.
    QCOMPARE(Box()->text(), QStringLiteral("typed"));  // the box is left as the user had it
}

void TestFindDialog::NeverShownDialogHoldsText()
{
    // Hidden windows count here too, so a window built early but not shown would be noticed.
    const int windows = QApplication::topLevelWidgets().size();
    // A local with the owner as parent: it is destroyed at the end of the test, before cleanup
    // deletes the owner.
    TFindDialog holder(m_owner.get());
    bool fired = false;
    holder.OnFind = [&](QObject*) { fired = true; };
    for (char digit = '0'; digit <= '9'; ++digit) {
        holder.SetFindText(QString(QLatin1Char(digit)));
        QCOMPARE(holder.FindText(), QString(QLatin1Char(digit)));
    }
    QVERIFY(!holder.IsOpen());
    QVERIFY(!holder.Dialog());
    // Storing a text is not a search and must not call the handler.
    QVERIFY(!fired);
    QCOMPARE(holder.Options(), TFindOptions{TFindOption::frDown});
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

void TestFindDialog::DialogBelongsToOwner()
{
    Open();
    QDialog* dialog = m_find->Dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
    // Having the owner as parent ties the dialog's life to it, yet it must still be a window of
    // its own and not modal.
    QCOMPARE(dialog->parentWidget(), m_owner.get());
    QVERIFY(dialog->isWindow());
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The box has the limit itself, which is what stops typing at 255.
    QCOMPARE(Box()->maxLength(), TFindDialog::MaxFindTextLength);
    // The owner still takes input while the dialog is open.
    QVERIFY(m_owner->isEnabled());
}

// Makes a full QApplication, which widgets and the clipboard need.
QTEST_MAIN(TestFindDialog)
#include "tst_find_dialog.moc"
