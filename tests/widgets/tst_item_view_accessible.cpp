// The folder tree, the file list and the drive box as assistive technologies read them
// through Qt's accessibility interfaces: entries in the order shown, focused only while
// their view has the focus, and the drive box named by its purpose with the entry as value.
#include "controls/button.h"
#include "accessibility/control_accessible.h"
#include "browse/directory_outline.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"

#include "../quiet_platform.h"
#include "../temp_tree.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#ifdef ONDRIVEL_QPA_PRIVATE
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#endif

#include <sys/stat.h>

namespace {

// The names of the entries whose focused state was reported as changed.
QStringList g_focusChanges;

// Qt calls this for accessibility updates while it is installed as the update handler. The entries
// of a view have no QObject behind them, so the test for a null object() keeps their events and
// drops those of the widgets themselves. changedStates() tells which states changed, not their new
// value, so gaining and losing the focus both append the entry's name.
void RecordEvent(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::StateChanged)
        return;
    // The cast is unchecked, so the type test above has to come first.
    const auto* change = static_cast<QAccessibleStateChangeEvent*>(event);
    QAccessibleInterface* face = event->accessibleInterface();
    if (change->changedStates().focused && face != nullptr && face->object() == nullptr)
        g_focusChanges << face->text(QAccessible::Name);
}

// The volume source given to the three controls, so that what they show does not depend on the
// mounts of the machine. The text "/ []" is what driveBox expects back as the value.
TVolumeTable RootOnly()
{
    return TVolumeTable(std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed}});
}

// Reads the children by number. The tree passes from = 1 to leave out its header, which is child
// 0.
QStringList ChildNames(QAccessibleInterface* view, int from = 0)
{
    QStringList names;
    for (int i = from; i < view->childCount(); ++i)
        names << view->child(i)->text(QAccessible::Name);
    return names;
}

// Returns a list and not a single name, so that a second focused entry, or none, shows up in a
// comparison.
QStringList FocusedNames(QAccessibleInterface* view)
{
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        if (view->child(i)->state().focused)
            names << view->child(i)->text(QAccessible::Name);
    }
    return names;
}

}  // namespace

// The slots share one set of widgets and run in the order declared. focusChangesAreReported and
// focusedOnlyWithTheFocus need the list still filled from /a, as initTestCase leaves it, and
// listEntries then refills it from the root of the temporary tree, so it must stay behind them.
class TestItemViewAccessible : public QObject {
    Q_OBJECT

private:
    TTempTree m_tree;  // a/ (a1/, a2/), b/, and song.txt
    // Declared after m_tree and so destroyed before it: the widgets are gone by the time the
    // folders they show go.
    QWidget m_window;
    // The four controls belong to m_window once the layout has taken them in; these pointers do
    // not own them.
    TFileListBox* m_list = nullptr;
    TDirectoryOutline* m_outline = nullptr;
    TDriveComboBox* m_box = nullptr;
    TButton* m_button = nullptr;

private slots:
    void initTestCase()
    {
        QuietOffscreenNotices();
        QVERIFY(m_tree.IsValid());
        // Parents come before their children, as mkdir makes one level at a time.
        for (const char* folder : {"/a", "/a/a1", "/a/a2", "/b"})
            QCOMPARE(::mkdir((m_tree.Path() + folder).constData(), 0700), 0);
        QFile song(QFile::decodeName(m_tree.Path() + "/song.txt"));
        QVERIFY(song.open(QIODevice::WriteOnly));
        // Must precede Load(), which is given no path: treeInTheOrderShown expects the tree's
        // current entry to be this folder.
        QVERIFY(QDir::setCurrent(QFile::decodeName(m_tree.Path())));

        auto* layout = new QVBoxLayout(&m_window);
        m_outline = new TDirectoryOutline;
        m_list = new TFileListBox;
        m_box = new TDriveComboBox;
        m_button = new TButton;
        for (QWidget* control : {static_cast<QWidget*>(m_outline), static_cast<QWidget*>(m_list),
                                 static_cast<QWidget*>(m_box), static_cast<QWidget*>(m_button)})
            layout->addWidget(control);
        // The volume sources are set before the controls are filled below.
        m_outline->SetVolumeSource(RootOnly);
        m_list->SetVolumeSource(RootOnly);
        m_box->SetVolumeSource(RootOnly);
        m_box->setAccessibleName(QStringLiteral("Drive"));
        m_outline->Load();
        m_list->SetDirectory(m_tree.Path() + "/a");
        m_window.resize(300, 900);
        m_window.show();
        m_window.activateWindow();
        // A widget has the keyboard focus only in the active window, so the hasFocus() checks of
        // the later slots depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
    }

    void cleanupTestCase()
    {
        // Needed here too, since a failed check in focusChangesAreReported returns before the
        // handler is taken out there.
        QAccessible::installUpdateHandler(nullptr);
        // Leaves the temporary tree before m_tree is destroyed.
        QDir::setCurrent(QDir::tempPath());
    }

    // Those who keep the states they were told of learn that the current entry is no longer
    // focused when the focus leaves its view, and focused again when it comes back.
    void focusChangesAreReported()
    {
#ifdef ONDRIVEL_QPA_PRIVATE
        // The platform may have no accessibility object. Without the private headers this block is
        // absent, and the test is skipped unless accessibility is already on.
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
#endif
        if (!QAccessible::isActive())
            QSKIP("accessibility cannot be switched on here (needs qt6-base-private-dev)");
        // The focus is parked on the button before the handler goes in, so the moves that set up
        // the test are not recorded.
        m_button->setFocus();
        QTRY_VERIFY(m_button->hasFocus());
        QAccessible::installUpdateHandler(&RecordEvent);
        m_list->selectionModel()->setCurrentIndex(m_list->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        // The count is not used. The query creates the list's interface if there is none yet, as a
        // client that had already read the list would have done.
        QAccessible::queryAccessibleInterface(m_list)->childCount();
        m_list->setFocus();
        QTRY_VERIFY(m_list->hasFocus());
        m_button->setFocus();
        QTRY_VERIFY(m_button->hasFocus());
        // Row 1 is "[..]": its name comes once for the focus arriving at the list and once for it
        // leaving.
        QCOMPARE(g_focusChanges, (QStringList{QStringLiteral("[..]"), QStringLiteral("[..]")}));
        QAccessible::installUpdateHandler(nullptr);
    }

    // The tree's entries follow the rows shown, child 0 being the hidden header; a node
    // that is expanded or collapsed adds or takes away its folders at once.
    void treeInTheOrderShown()
    {
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(m_outline);
        QCOMPARE(tree->role(), QAccessible::Tree);
        QCOMPARE(tree->child(0)->role(), QAccessible::ColumnHeader);
        QVERIFY(tree->child(0)->state().invisible);
        QStringList shown;
        // indexBelow() steps through the rows that are visible, so folders inside collapsed nodes
        // are not expected.
        for (QModelIndex index = m_outline->model()->index(0, 0); index.isValid();
             index = m_outline->indexBelow(index))
            shown << index.data().toString();
        QCOMPARE(ChildNames(tree, 1), shown);
        const QString here = QFile::decodeName(m_tree.Path().mid(m_tree.Path().lastIndexOf('/') + 1));
        QCOMPARE(m_outline->currentItem()->text(0), here);
        for (int i = 1; i < tree->childCount(); ++i) {
            QCOMPARE(tree->child(i)->role(), QAccessible::TreeItem);
            QCOMPARE(tree->indexOfChild(tree->child(i)), i);
            QCOMPARE(tree->child(i)->parent(), tree);
        }

        QTreeWidgetItem* node = m_outline->currentItem();
        m_outline->expandItem(node);
        QTRY_VERIFY(node->childCount() == 2);
        const int before = tree->childCount();
        // Rows count from 0 and children from 1 because of the header. With the folder in row 2,
        // at is 3: child 3 is the folder itself, while entry 3 of ChildNames(tree, 1) is child 4,
        // its first subfolder.
        const int at = shown.indexOf(here) + 1;  // the child number of the current folder
        QCOMPARE(ChildNames(tree, 1).mid(at, 2), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QAccessibleInterface* a = tree->child(at + 1);
        QVERIFY(a->state().expandable);  // a holds folders, not yet shown
        QVERIFY(a->state().collapsed && !a->state().expanded);
        QVERIFY(tree->child(at)->state().expanded);
        // The id is taken while the entry exists. After the collapse the pointer a must not be
        // used, and the id is what can still be asked about.
        const QAccessible::Id aId = QAccessible::uniqueId(a);
        m_outline->collapseItem(node);
        QCOMPARE(tree->childCount(), before - 2);
        QCOMPARE(tree->child(at)->text(QAccessible::Name), here);
        QVERIFY(QAccessible::accessibleInterface(aId) == nullptr);
    }

    // Selected and current stay where they are; focused goes with the view's focus.
    void focusedOnlyWithTheFocus_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("file list") << QStringLiteral("list");
        QTest::newRow("folder tree") << QStringLiteral("tree");
    }

    void focusedOnlyWithTheFocus()
    {
        QFETCH(QString, view);
        QAbstractItemView* widget = view == QLatin1String("list") ? static_cast<QAbstractItemView*>(m_list)
                                                                  : static_cast<QAbstractItemView*>(m_outline);
        // Row 2 is "[a1]". The tree is left with the current entry it already has.
        if (widget == m_list)
            m_list->selectionModel()->setCurrentIndex(m_list->model()->index(2, 0),
                                                      QItemSelectionModel::ClearAndSelect);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString current = widget->currentIndex().data().toString();
        QVERIFY(!current.isEmpty());

        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        QCOMPARE(FocusedNames(face), QStringList{current});
        QCOMPARE(face->focusChild()->text(QAccessible::Name), current);

        m_button->setFocus();
        QTRY_VERIFY(m_button->hasFocus());
        QCOMPARE(FocusedNames(face), QStringList());
        QVERIFY(face->focusChild() == nullptr);
        // Counted after the focus has gone to the button: the entry must still be selected though
        // it is no longer focused.
        int selected = 0;
        for (int i = 0; i < face->childCount(); ++i)
            selected += face->child(i)->state().selected ? 1 : 0;
        QCOMPARE(selected, 1);
    }

    // The list's entries are its rows, named as shown; a new fill replaces them.
    void listEntries()
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(ChildNames(list),
                 (QStringList{QStringLiteral("[.]"), QStringLiteral("[..]"), QStringLiteral("[a1]"),
                              QStringLiteral("[a2]")}));
        // This pointer is not to be used after SetDirectory; oldId stands in for it. The interface
        // of the list itself stays valid and is read again after the refill.
        QAccessibleInterface* old = list->child(2);
        const QAccessible::Id oldId = QAccessible::uniqueId(old);
        m_list->SetDirectory(m_tree.Path());
        QCOMPARE(ChildNames(list),
                 (QStringList{QStringLiteral("[.]"), QStringLiteral("[..]"), QStringLiteral("[a]"),
                              QStringLiteral("[b]"), QStringLiteral("song.txt")}));
        QVERIFY(QAccessible::accessibleInterface(oldId) == nullptr);  // the old entry is gone
        QCOMPARE(list->child(4)->role(), QAccessible::ListItem);
    }

    // The name comes from setAccessibleName in initTestCase and the value from the label in
    // RootOnly. The popup's view is the one child.
    void driveBox()
    {
        m_box->SetUp();
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(m_box);
        QCOMPARE(box->role(), QAccessible::ComboBox);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Drive"));
        QCOMPARE(box->text(QAccessible::Value), QStringLiteral("/ []"));
        QAccessibleTextInterface* text = box->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("/ []"));
        QCOMPARE(box->childCount(), 1);
        QCOMPARE(box->child(0)->object(), static_cast<QObject*>(m_box->view()));
    }
};

// Creates the QApplication before the test object, which matters because m_window is a widget held
// by value.
QTEST_MAIN(TestItemViewAccessible)
#include "tst_item_view_accessible.moc"
