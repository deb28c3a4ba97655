// The main window's keys on the real program: Ctrl+F is the Search Text button, F3 the find
// dialog's Find Next with the string it holds, wherever the program has the keyboard.
#include "program_fixture.h"

#include "controls/button.h"
#include "dialogs/find_dialog.h"

#include <QLineEdit>

namespace {

using TSelection = QPair<TCharPos, TCharPos>;  // SelStart, SelLength

TSelection Selection()
{
    return {Form1->RichEdit1->SelStart(), Form1->RichEdit1->SelLength()};
}

QLineEdit* SearchBox()
{
    QDialog* dialog = Form1->FindDialog2->Dialog();
    return dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("searchBox")) : nullptr;
}

void ActivateMainWindow()
{
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

}  // namespace

class TestShortcuts : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;

private slots:
    void init()
    {
        m_program = std::make_unique<TProgram>();
        Form1->LoadTextFile(WriteTestFile(m_dir, QStringLiteral("text.txt"), "ab ab\nab\n"));
        ActivateMainWindow();
    }
    void cleanup() { m_program.reset(); }

    // Ctrl+F from the view or a button opens the dialog where the button opens it.
    void ctrlFOpensSearchText_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("view") << QStringLiteral("view");
        QTest::newRow("Exit button") << QStringLiteral("button");
    }

    void ctrlFOpensSearchText()
    {
        QFETCH(QString, focus);
        QWidget* target = focus == QLatin1String("view") ? static_cast<QWidget*>(Form1->RichEdit1)
                                                         : static_cast<QWidget*>(Form1->Button4);
        target->setFocus();
        QVERIFY(Form1->FindDialog2->Dialog() == nullptr);
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Form1->FindDialog2->IsOpen());
        const QPoint quarter(Form1->Left() + Form1->Width() / 4, Form1->Top() + Form1->Height() / 4);
        QCOMPARE(Form1->FindDialog2->Dialog()->frameGeometry().topLeft(), quarter);
        QVERIFY(Form1->isVisible());  // the Exit button was not pressed
    }

    // F3 searches on from the selection with the string the dialog holds: what its box
    // shows while it is open (typed, not yet searched), the string last searched once it is
    // closed; the end of the text shows the message; nothing held, nothing happens.
    void f3FindsNext_data()
    {
        QTest::addColumn<QString>("typed");  // into the open dialog; null: never opened
        QTest::addColumn<bool>("closeDialog");
        QTest::addColumn<int>("presses");
        QTest::addColumn<TSelection>("selection");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList notFound{QStringLiteral("Search String not Found")};
        QTest::newRow("typed, open") << QStringLiteral("ab") << false << 1 << TSelection(0, 2) << none;
        QTest::newRow("twice") << QStringLiteral("ab") << false << 2 << TSelection(3, 2) << none;
        QTest::newRow("thrice, over a break") << QStringLiteral("ab") << false << 3 << TSelection(7, 2) << none;
        QTest::newRow("past the last") << QStringLiteral("ab") << false << 4 << TSelection(7, 2) << notFound;
        QTest::newRow("after closing") << QStringLiteral("b a") << true << 1 << TSelection(1, 3) << none;
        QTest::newRow("nothing typed") << QString(QLatin1String("")) << false << 1 << TSelection(0, 0) << none;
        QTest::newRow("never opened") << QString() << false << 2 << TSelection(0, 0) << none;
    }

    void f3FindsNext()
    {
        QFETCH(QString, typed);
        QFETCH(bool, closeDialog);
        QFETCH(int, presses);
        QFETCH(TSelection, selection);
        QFETCH(QStringList, messages);
        if (!typed.isNull()) {
            QTest::mouseClick(Form1->Button5, Qt::LeftButton);
            QVERIFY(SearchBox() != nullptr);
            QTest::keyClicks(SearchBox(), typed);
            if (closeDialog) {
                // Find Next once to commit the string, then back to the top and close.
                QTest::keyClick(SearchBox(), Qt::Key_F3);
                Form1->RichEdit1->SetSelStart(0);
                Form1->FindDialog2->CloseDialog();
            }
        }
        ActivateMainWindow();
        TModalWatcher watcher;
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(Form1->RichEdit1, Qt::Key_F3);
        QCOMPARE(Selection(), selection);
        QCOMPARE(watcher.Texts(), messages);
    }

    // F3 in the open dialog itself, as Find Next there.
    void f3InTheDialog()
    {
        QTest::keyClick(Form1->RichEdit1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(SearchBox() != nullptr);
        QTest::keyClicks(SearchBox(), QStringLiteral("ab"));
        QTest::keyClick(SearchBox(), Qt::Key_F3);
        QTest::keyClick(SearchBox(), Qt::Key_F3);
        QCOMPARE(Selection(), TSelection(3, 2));
        QCOMPARE(Form1->FindDialog2->FindText(), QStringLiteral("ab"));
    }
};

ONDRIVEL_APP_TEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
