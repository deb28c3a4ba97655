// The main window on a Linux desktop: every control named and given a role for screen
// readers, and files dropped on the window from a file manager.
#include "program_fixture.h"

#include "controls/button.h"
#include "decoding.h"
#include "browse/directory_outline.h"
#include "files/display_name.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "controls/panel.h"
#include "controls/progress_bar.h"
#include "controls/radio_button.h"
#include "controls/splitter.h"
#include "controls/status_bar.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>

// Lets a role travel in a QVariant, which addColumn and QFETCH need for the "role" column of
// everyControlNamedWithARole. It has to stand at global scope, before the first use of the type as
// a column.
Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// Rows carry a control's name instead of its pointer because Qt Test runs a _data function before
// init(), when no program exists yet, and each row then gets a new window. An unknown name gives
// null, which the calling test checks.
QWidget* ControlOfForm1(const QString& name)
{
    // The lambdas read Form1 only when called, so building the table touches no control and only
    // the matching entry is evaluated. Wrapping them in std::function also brings the different
    // control types to one QWidget pointer.
    const std::pair<const char*, std::function<QWidget*()>> controls[] = {
        {"Form1", [] { return Form1; }},
        {"RichEdit1", [] { return Form1->RichEdit1; }},
        {"StatusBar1", [] { return Form1->StatusBar1; }},
        {"Panel1", [] { return Form1->Panel1; }},
        {"DirectoryOutLine1", [] { return Form1->DirectoryOutLine1; }},
        {"Splitter1", [] { return Form1->Splitter1; }},
        {"Splitter2", [] { return Form1->Splitter2; }},
        {"Splitter3", [] { return Form1->Splitter3; }},
        {"Panel2", [] { return Form1->Panel2; }},
        {"ProgressBar1", [] { return Form1->ProgressBar1; }},
        {"Button3", [] { return Form1->Button3; }},
        {"Button4", [] { return Form1->Button4; }},
        {"Button5", [] { return Form1->Button5; }},
        {"Button2", [] { return Form1->Button2; }},
        {"Button1", [] { return Form1->Button1; }},
        {"Panel3", [] { return Form1->Panel3; }},
        {"RadioButton1", [] { return Form1->RadioButton1; }},
        {"RadioButton2", [] { return Form1->RadioButton2; }},
        {"Button6", [] { return Form1->Button6; }},
        {"Panel4", [] { return Form1->Panel4; }},
        {"FileListBox1", [] { return Form1->FileListBox1; }},
        {"Panel5", [] { return Form1->Panel5; }},
        {"DriveComboBox1", [] { return Form1->DriveComboBox1; }},
    };
    for (const auto& [controlName, control] : controls)
        if (name == QLatin1StringView(controlName))
            return control();
    return nullptr;
}

// A drag from a file manager: the enter, then the drop, both at the window's centre.
// Returns whether the window accepted the enter.
bool DragAndDrop(const QList<QUrl>& urls)
{
    // Both events hold only a pointer to this data. That is enough here because sendEvent delivers
    // them before returning, so the local outlives their handling; posted events would not allow
    // it.
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at = QRectF(Form1->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    // The drop is sent even when the enter was refused, so dropsThatDoNothing also exercises the
    // drop handling itself for such URLs.
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    return enter.isAccepted();
}

}  // namespace

// Qt Test calls init() and cleanup() around each data row as well as each plain test, so every row
// starts with a fresh main window and no file loaded. The temporary directory is shared by all of
// them.
class TestDesktop : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;
    QByteArrayList m_written;  // removed by their bytes: QDir does not see names that are not UTF-8

    // The file's path as bytes: the name may be any bytes, valid UTF-8 or not.
    QByteArray WriteFile(const QByteArray& name, const QByteArray& bytes)
    {
        // Only the directory goes through encodeName; the name is appended as raw bytes and opened
        // with fopen. Passing it through a QString could change a name such as "caf\xe9
        // tab\xff.txt" before it reached the disk.
        const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
        std::FILE* file = std::fopen(path.constData(), "wb");
        // With an element size of 1, fwrite returns the number of bytes written, so a short write
        // is caught too, and empty content passes as 0 equal to 0. qFatal ends the whole test
        // program.
        if (file == nullptr
            || std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) != std::size_t(bytes.size()))
            qFatal("cannot write %s", path.constData());
        std::fclose(file);
        m_written << path;
        return path;
    }

    // The slash is excluded from the encoding so that the path keeps its parts. A blank and a
    // percent sign are encoded as well: "my song 100%.txt" becomes "my%20song%20100%25.txt", and
    // the byte \xe9 becomes %E9. StrictMode takes the result as it stands, without repairs.
    static QUrl FileUrl(const QByteArray& path)
    {
        // As a file manager sends it: every byte that is not plain ASCII percent-encoded.
        return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
    }

    static QString Status() { return Form1->StatusBar1->Panels(0).Text(); }
    static QString ViewText() { return Form1->RichEdit1->Text(); }

private slots:
    void init() { m_program = std::make_unique<TProgram>(); }
    void cleanup()
    {
        // The window goes before the files it may have loaded are removed.
        m_program.reset();
        for (const QByteArray& path : std::as_const(m_written))
            std::remove(path.constData());
        // Without this, the next cleanup would go through the paths of earlier rows again.
        m_written.clear();
    }

    void everyControlNamedWithARole_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");  // when it is known beforehand
        // A name left out stays empty, and the test then asks only that the control has some name,
        // not a particular one.
        const auto row = [](const char* control, QAccessible::Role role, const QString& name = QString()) {
            QTest::newRow(control) << QString::fromLatin1(control) << role << name;
        };
        row("Form1", QAccessible::Window);  // the caption
        row("RichEdit1", QAccessible::EditableText, QStringLiteral("Document"));
        row("StatusBar1", QAccessible::StatusBar, QStringLiteral("Status bar"));  // while it is empty
        row("Panel1", QAccessible::Pane);
        row("DirectoryOutLine1", QAccessible::Tree, QStringLiteral("Folders"));
        row("Splitter1", QAccessible::Splitter);
        row("Splitter2", QAccessible::Splitter);
        row("Splitter3", QAccessible::Splitter);
        row("Panel2", QAccessible::Pane);
        row("ProgressBar1", QAccessible::ProgressBar);
        row("Button3", QAccessible::Button, QStringLiteral("About"));
        row("Button4", QAccessible::Button, QStringLiteral("Exit"));
        row("Button5", QAccessible::Button, QStringLiteral("Search Text"));
        row("Button2", QAccessible::Button, QStringLiteral("Find Notes"));
        row("Button1", QAccessible::Button, QStringLiteral("Font Settings"));
        row("Panel3", QAccessible::Pane);
        row("RadioButton1", QAccessible::RadioButton, QStringLiteral("Tablature Mode"));
        row("RadioButton2", QAccessible::RadioButton, QStringLiteral("Text Viewer Mode"));
        row("Button6", QAccessible::Button, QStringLiteral("Default"));
        row("Panel4", QAccessible::Pane);
        row("FileListBox1", QAccessible::List, QStringLiteral("Files"));
        row("Panel5", QAccessible::Pane);
        row("DriveComboBox1", QAccessible::ComboBox);
    }

    void everyControlNamedWithARole()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QWidget* widget = ControlOfForm1(control);
        QVERIFY(widget != nullptr);
        // Qt's accessibility cache owns the interface, so the test must not delete it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface != nullptr && iface->isValid());
        QCOMPARE(iface->role(), role);
        const QString shown = iface->text(QAccessible::Name);
        QVERIFY2(!shown.isEmpty(), qPrintable(control));
        if (!name.isEmpty())
            QCOMPARE(shown, name);
        // Reachable from the window, as a screen reader walks the tree.
        if (widget != Form1) {
            // Checked in both directions: the control knows its parent, and the parent lists the
            // control, since indexOfChild gives -1 for a child it does not have. The window itself
            // is left out, being the top of the walk.
            QAccessibleInterface* parent = iface->parent();
            QVERIFY(parent != nullptr);
            QVERIFY(parent->indexOfChild(iface) >= 0);
        }
    }

    void radioButtonsToggleAsAClickDoes()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Form1->RadioButton2);
        QVERIFY(iface->actionInterface() != nullptr);
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // Goes through the accessibility action with no mouse event. The checks below show that it
        // has the effects of a click: the other button is released and the mode's handler has run.
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(Form1->RadioButton2->Checked());
        QVERIFY(!Form1->RadioButton1->Checked());
        QVERIFY(!Form1->Button2->Enabled());  // Text Viewer Mode: RadioButton2Click ran
        QVERIFY(iface->state().checked);
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(Form1->RadioButton2->Checked());  // a checked radio button stays checked
    }

    // The counterpart of the "Status bar" row above: once a file is loaded, the accessible name is
    // the file's display name and no longer the fixed text.
    void statusBarNameFollowsTheFileShown()
    {
        const QByteArray path = WriteFile("song.txt", "e|--3--|\n");
        Form1->LoadTextFile(path);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Form1->StatusBar1);
        QCOMPARE(iface->text(QAccessible::Name), DisplayName(path));
    }

    void droppedFileIsLoaded_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain name") << QByteArray("song.txt");
        QTest::newRow("blanks and a percent sign") << QByteArray("my song 100%.txt");
        QTest::newRow("UTF-8 name") << QByteArray("caf\xc3\xa9 \xce\xb1.txt");
        // Not valid UTF-8: \xe9 would have to be followed by continuation bytes but a blank comes
        // next, and \xff never occurs in UTF-8.
        QTest::newRow("name that is not UTF-8") << QByteArray("caf\xe9 tab\xff.txt");
    }

    void droppedFileIsLoaded()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = WriteFile(name, "Intro\ne|--3--|\n");
        QVERIFY(DragAndDrop({FileUrl(path)}));
        QCOMPARE(Status(), DisplayName(path));
        QCOMPARE(ViewText(), QStringLiteral("Intro\r\ne|--3--|\r\n"));
        // In the text just compared, "Intro" takes offsets 0 to 4 and its CR LF 5 and 6, so 7 is
        // the "e" that begins the staff line.
        QCOMPARE(Form1->RichEdit1->Document().AttributesAt(7).Color, clTabLine);  // loaded as a click loads
    }

    void dropsThatDoNothing_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("text");  // plain text instead of URLs
        const QUrl other = QUrl(QStringLiteral("sftp:/home/me/song.txt"));
        // The first path is a placeholder: the test replaces it with a file it has written. The
        // second need not exist.
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                                  QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))}
                                   << false;
        QTest::newRow("not a local file") << QList<QUrl>{other} << false;
        QTest::newRow("no URL, only text") << QList<QUrl>{} << true;
    }

    void dropsThatDoNothing()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, text);
        const QByteArray path = WriteFile("a.txt", "a\n");
        // With a real file in front, a window that loaded the first of several URLs would change
        // the view and be noticed. The isEmpty test must come first, as front() needs a non-empty
        // list; the sftp URL is left as it is.
        if (!urls.isEmpty() && urls.front().isLocalFile())
            urls.front() = FileUrl(path);
        const QString before = ViewText();
        bool accepted = false;
        if (text) {
            QMimeData mime;
            mime.setText(QStringLiteral("e|--3--|"));
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Form1, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Form1, &drop);
            // This branch looks at the drop's acceptance too, while DragAndDrop reports only the
            // enter's.
            accepted = enter.isAccepted() || drop.isAccepted();
        } else {
            accepted = DragAndDrop(urls);
        }
        QVERIFY(!accepted);
        QCOMPARE(ViewText(), before);
        // Still empty because this row's window has loaded no file, so any display name here would
        // come from the drop.
        QCOMPARE(Status(), QString());
    }
};

ONDRIVEL_APP_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
