// Tests of the three browsing panes, alone and chained by the program's three handlers, on
// generated folder trees, driven with real mouse and key events.
#include "browse/browse_pictures.h"
#include "decoding.h"
#include "files/dir_listing.h"
#include "browse/directory_outline.h"
#include "files/display_name.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"

#include "../temp_tree.h"
#include "../quiet_platform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using TNode = QTreeWidgetItem;
using TPicture = TDirectoryOutline::TNodePicture;

namespace {

// Names ending in "/" are folders, the others empty files; parents come first.
void MakeTree(const QByteArray& root, const QByteArrayList& entries)
{
    for (const QByteArray& entry : entries) {
        const QByteArray path = root + '/' + entry;
        if (entry.endsWith('/')) {
            QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
        } else {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            QVERIFY2(fd >= 0, path.constData());
            ::close(fd);
        }
    }
}

QStringList ChildTexts(const TNode* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.push_back(node->child(i)->text(0));
    return texts;
}

// Row of the file list as grabbed from its viewport, and the same row as it must look: the
// list's background with the text in the list's font and text colour, from 2 pixels in,
// cut at the list's right edge.
QImage GrabbedRow(TFileListBox* list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    return list->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage RowAsDrawn(TFileListBox* list, int row, QRgb background)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(list->font());
    painter.setPen(list->palette().color(QPalette::Active, QPalette::Text));
    painter.drawText(QRect(2, 0, rect.width() + 1000, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, list->Items().at(row));
    return image;
}

// The three panes in one window, wired as the main window wires them.
struct TPanes {
    QWidget window;
    TFileListBox* list = nullptr;
    TDirectoryOutline* tree = nullptr;
    TDriveComboBox* box = nullptr;
    int boxChanges = 0;
    int treeChanges = 0;
    QByteArrayList loaded;  // FileName at every OnClick

    explicit TPanes(const TVolumeSource& source)
    {
        auto* layout = new QVBoxLayout(&window);
        list = new TFileListBox;
        tree = new TDirectoryOutline;
        box = new TDriveComboBox;
        for (auto* pane : {static_cast<QWidget*>(tree), static_cast<QWidget*>(list), static_cast<QWidget*>(box)})
            layout->addWidget(pane);
        list->SetVolumeSource(source);
        tree->SetVolumeSource(source);
        box->SetVolumeSource(source);
        box->OnChange = [this](QObject*) {
            ++boxChanges;
            tree->SetDrive(box->Drive());
            list->SetDrive(box->Drive());
            list->SetFileName(tree->Directory());
        };
        tree->OnChange = [this](QObject*) {
            ++treeChanges;
            list->SetFileName(tree->Directory());
        };
        list->OnClick = [this](QObject*) { loaded.push_back(list->FileName()); };
        window.resize(420, 640);
    }

    // Start-up order: the tree comes up while the window is built, the box when it is shown.
    bool Start()
    {
        tree->Load();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    void ClickNode(TNode* node)
    {
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    void ClickRow(int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    void PickVolume(int index)
    {
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!view->isVisible());
    }
};

}  // namespace

class TstBrowse : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpThreeLevelsDeep();
    void volumeRootHasNoDots_data();
    void volumeRootHasNoDots();
    void sortOrdersAndCapitals();
    void hiddenAndSpecialEntries();
    void readOnceUntilRebuild();
    void expandAllSurvivesLinkCycle();
    void unreadableFolders();
    void nonUtf8Names();
    void typing_data();
    void typing();
    void typingInEmptyList();
    void driveListReadAtEachDropDown();
    void typingTimedByTheKey_data();
    void typingTimedByTheKey();
    void clicksKeysAndFolderEntries();
    void chainOfHandlers();
    void volumeThatCannotBeEntered();
    void startUpBelowHiddenFolder();
    void leafPicture();
    void arrowKeysOnlyMove_data();
    void arrowKeysOnlyMove();
    void outlineLook();
    void fileListLook();
    void listStartsAtTopWhenFilled();
    void listLeftRightAsUpDown_data();
    void listLeftRightAsUpDown();
    void driveBoxCutsLongTextAndDropsBelow();

private:
    TVolumeSource TestVolumes() const;
    // The panes started in the test's root holding entries (as MakeTree takes them), the
    // tree focused and its top node expanded; null when that fails.
    std::unique_ptr<TPanes> StartExpanded(const QByteArrayList& entries);
    void CheckUnreadable(const QByteArray& root);

    std::unique_ptr<TTempTree> m_temp;
    QByteArray m_root;  // the test's own volume root
    QByteArray m_startFolder;
};

void TstBrowse::init()
{
    QuietOffscreenNotices();
    m_startFolder = CurrentFolder();
    m_temp = std::make_unique<TTempTree>();
    QVERIFY(m_temp->IsValid());
    m_root = m_temp->Path();
}

void TstBrowse::cleanup()
{
    EnterFolder(m_startFolder);
    m_temp.reset();
}

// "/" and the test's folder, which the panes take for a volume of its own.
TVolumeSource TstBrowse::TestVolumes() const
{
    const QByteArray root = m_root;
    return [root] {
        return TVolumeTable(std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed},
                                                 {root, DisplayName(root) + " [TEST]", TVolumeKind::Removable}});
    };
}

std::unique_ptr<TPanes> TstBrowse::StartExpanded(const QByteArrayList& entries)
{
    MakeTree(m_root, entries);
    if (QTest::currentTestFailed() || !EnterFolder(m_root))
        return nullptr;
    auto panes = std::make_unique<TPanes>(TestVolumes());
    if (!panes->Start())
        return nullptr;
    panes->tree->setFocus();
    QTest::keyClick(panes->tree, Qt::Key_Plus);
    return panes;
}

void TstBrowse::startUpThreeLevelsDeep()
{
    MakeTree(m_root, {"a/", "a2/", "top.txt", "a/b/", "a/b2/", "a/b/c/", "a/b/c2/", "a/b/c/Deep/", "a/b/c/x.txt"});
    const QByteArray here = m_root + "/a/b/c";
    QVERIFY(EnterFolder(here));
    TPanes panes(TestVolumes());
    panes.tree->Load();
    QCOMPARE(panes.treeChanges, 1);
    QCOMPARE(panes.tree->Drive(), m_root);
    QCOMPARE(panes.tree->Directory(), here);

    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(panes.tree->topLevelItemCount(), 1);
    QCOMPARE(top->text(0), DisplayName(m_root));
    QCOMPARE(ChildTexts(top), (QStringList{"a", "a2"}));
    TNode* a = top->child(0);
    QCOMPARE(ChildTexts(a), (QStringList{"b", "b2"}));
    TNode* b = a->child(0);
    QCOMPARE(ChildTexts(b), (QStringList{"c", "c2"}));
    TNode* c = b->child(0);
    for (TNode* node : {top, a, b}) {
        QVERIFY(node->isExpanded());
        QCOMPARE(panes.tree->NodePicture(node), TPicture::OpenFolder);
    }
    QCOMPARE(panes.tree->currentItem(), c);
    QVERIFY(c->isSelected());
    QVERIFY(!c->isExpanded());
    QVERIFY(!TDirectoryOutline::IsRead(c));
    QVERIFY(!TDirectoryOutline::IsRead(a->child(1)));  // siblings are not read
    QCOMPARE(panes.tree->NodePicture(c), TPicture::Leaf);

    QCOMPARE(panes.list->Directory(), here);
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "[Deep]", "x.txt"}));
    QCOMPARE(panes.list->ItemIndex(), -1);

    // The box comes up on the same volume, and its OnChange finds the panes in step: the
    // list is not read again (a file made now does not show).
    MakeTree(here, {"late.txt"});
    panes.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panes.window));
    QCOMPARE(panes.boxChanges, 1);
    QCOMPARE(panes.box->Drive(), m_root);
    QCOMPARE(panes.box->currentText(), DisplayName(m_root) + " [TEST]");
    QCOMPARE(panes.treeChanges, 1);
    QCOMPARE(panes.list->Items().size(), 4);
    QCOMPARE(CurrentFolder(), here);
    QVERIFY(panes.loaded.isEmpty());
}

void TstBrowse::volumeRootHasNoDots_data()
{
    QTest::addColumn<bool>("systemRoot");
    QTest::newRow("a volume of the test's own") << false;
    QTest::newRow("the system's /") << true;
}

// At a volume's root the tree shows its top node alone, unread, and the list has no [.]
// and [..]; one folder down they are back.
void TstBrowse::volumeRootHasNoDots()
{
    QFETCH(bool, systemRoot);
    MakeTree(m_root, {"a/", "top.txt"});
    const QByteArray root = systemRoot ? QByteArray("/") : m_root;
    QVERIFY(EnterFolder(root));
    TPanes panes(systemRoot ? TVolumeSource(SystemVolumes) : TestVolumes());
    QVERIFY(panes.Start());
    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(panes.tree->Drive(), root);
    QCOMPARE(panes.tree->Directory(), root);
    QCOMPARE(top->childCount(), 0);
    QVERIFY(!top->isExpanded());
    QCOMPARE(panes.tree->currentItem(), top);
    QCOMPARE(panes.tree->NodePicture(top), TPicture::Leaf);
    QCOMPARE(panes.list->Directory(), root);
    QVERIFY(!panes.list->Items().contains("[.]"));
    QVERIFY(!panes.list->Items().contains("[..]"));
    if (!systemRoot)
        QCOMPARE(panes.list->Items(), (QStringList{"[a]", "top.txt"}));

    panes.list->SetDirectory(m_root + "/a");
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]"}));
}

// The tree sorts by lower-cased bytes (digits first) and keeps every name's case, in its
// nodes and in Directory; the list sorts ignoring case.
void TstBrowse::sortOrdersAndCapitals()
{
    MakeTree(m_root,
             {"beta/", "10/", "Alpha/", "2/", "gamma/", "MixedCase/", "MixedCase/Sub/", "b.txt", "A.txt", "C.TXT"});
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    panes.tree->setFocus();
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(ChildTexts(top), (QStringList{"10", "2", "Alpha", "beta", "gamma", "MixedCase"}));
    QCOMPARE(panes.tree->NodePicture(top), TPicture::OpenFolder);
    QCOMPARE(panes.list->Items(),
             (QStringList{"[10]", "[2]", "[Alpha]", "[beta]", "[gamma]", "[MixedCase]", "A.txt", "b.txt", "C.TXT"}));

    panes.ClickNode(top->child(5));
    QCOMPARE(panes.treeChanges, 2);
    QCOMPARE(panes.tree->Directory(), m_root + "/MixedCase");
    QCOMPARE(panes.list->Directory(), m_root + "/MixedCase");
    QCOMPARE(CurrentFolder(), m_root + "/MixedCase");
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "[Sub]"}));
    QTest::keyClick(panes.tree, Qt::Key_Return);  // expands; not a change of folder
    QCOMPARE(ChildTexts(top->child(5)), QStringList{"Sub"});
    QCOMPARE(panes.treeChanges, 2);
    QTest::keyClick(panes.tree, Qt::Key_Down);  // a selection by key is a change of folder
    QCOMPARE(panes.tree->Directory(), m_root + "/MixedCase/Sub");
    QCOMPARE(panes.treeChanges, 3);
}

void TstBrowse::hiddenAndSpecialEntries()
{
    MakeTree(m_root, {"dir/", "dir/sub/", "dir/.hiddendir/", "dir/.hidden", "dir/plain.txt", "dir/readonly.txt"});
    const QByteArray dir = m_root + "/dir";
    QCOMPARE(::chmod((dir + "/readonly.txt").constData(), 0444), 0);
    QCOMPARE(::mkfifo((dir + "/fifo").constData(), 0644), 0);
    QCOMPARE(::symlink("nowhere", (dir + "/dangling").constData()), 0);
    QCOMPARE(::symlink("plain.txt", (dir + "/linkfile").constData()), 0);
    QCOMPARE(::symlink("sub", (dir + "/linkdir").constData()), 0);
    QCOMPARE(::symlink("fifo", (dir + "/linkfifo").constData()), 0);
    const QByteArray socketPath = dir + "/socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    QVERIFY(EnterFolder(dir));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QCOMPARE(panes.list->Items(),
             (QStringList{"[.]", "[..]", "[linkdir]", "[sub]", "dangling", "linkfile", "plain.txt", "readonly.txt"}));
    TNode* dirNode = panes.tree->currentItem();
    QCOMPARE(dirNode->text(0), QString("dir"));
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QCOMPARE(ChildTexts(dirNode), (QStringList{"linkdir", "sub"}));
    QCOMPARE(panes.tree->Directory(), dir);  // expanding is no change of folder
    QCOMPARE(panes.treeChanges, 1);
}

// A folder is read once: made after its parent was read, it shows only after a rebuild; the
// list reads only when its folder changes.
void TstBrowse::readOnceUntilRebuild()
{
    MakeTree(m_root, {"a/"});
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    TNode* top = panes.tree->topLevelItem(0);
    panes.tree->setFocus();
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QCOMPARE(ChildTexts(top), QStringList{"a"});
    MakeTree(m_root, {"new/", "new.txt"});
    QTest::keyClick(panes.tree, Qt::Key_Minus);
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QCOMPARE(ChildTexts(top), QStringList{"a"});
    panes.list->SetFileName(m_root);
    QCOMPARE(panes.list->Items(), QStringList{"[a]"});

    panes.tree->SetDrive("/");
    panes.tree->SetDrive(m_root);
    top = panes.tree->topLevelItem(0);
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QCOMPARE(ChildTexts(top), (QStringList{"a", "new"}));
    QCOMPARE(panes.list->Items(), (QStringList{"[a]", "[new]", "new.txt"}));
}

// "*" reads everything below but follows no link to a folder, so a cycle cannot trap it.
void TstBrowse::expandAllSurvivesLinkCycle()
{
    MakeTree(m_root, {"a/", "a/b/", "a/b/c/", "z/", ".elsewhere/", ".elsewhere/deep/"});
    QCOMPARE(::symlink("..", (m_root + "/a/up").constData()), 0);
    QCOMPARE(::symlink("../.elsewhere", (m_root + "/a/out").constData()), 0);
    QCOMPARE(::symlink(".", (m_root + "/a/b/self").constData()), 0);
    QCOMPARE(::symlink(m_root.constData(), (m_root + "/a/b/c/root").constData()), 0);
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    panes.tree->setFocus();
    QTest::keyClick(panes.tree, Qt::Key_Asterisk);
    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(ChildTexts(top), (QStringList{"a", "z"}));
    for (const char* folder : {"/a", "/a/b", "/a/b/c", "/z"}) {
        TNode* node = panes.tree->NodeOf(m_root + folder);
        QVERIFY2(node && TDirectoryOutline::IsRead(node), folder);
    }
    for (const char* link : {"/a/up", "/a/out", "/a/b/self", "/a/b/c/root"}) {
        TNode* node = panes.tree->NodeOf(m_root + link);
        QVERIFY2(node, link);
        QVERIFY2(!TDirectoryOutline::IsRead(node) && !node->isExpanded(), link);
    }
    QVERIFY(panes.tree->NodeOf(m_root + "/a/b")->isExpanded());
    QCOMPARE(panes.treeChanges, 1);

    // "-" collapses the node and everything below it.
    QTest::keyClick(panes.tree, Qt::Key_Minus);
    QVERIFY(!top->isExpanded());
    QVERIFY(!panes.tree->NodeOf(m_root + "/a/b")->isExpanded());
    QCOMPARE(panes.tree->NodePicture(top), TPicture::ClosedFolder);
}

// Runs as a user without privileges: in this process when it is one, otherwise this test
// runs itself again under setpriv (as root every folder would be readable).
void TstBrowse::unreadableFolders()
{
    const QByteArray given = qgetenv("ONDRIVEL_BROWSE_UNREADABLE_ROOT");
    if (!given.isEmpty()) {
        CheckUnreadable(given);
        return;
    }
    MakeTree(m_root, {"ok/", "noread/", "noenter/", "noenter/inner/", "runtime/"});
    QCOMPARE(::chmod(m_root.constData(), 0755), 0);
    QCOMPARE(::chmod((m_root + "/noread").constData(), 0311), 0);
    QCOMPARE(::chmod((m_root + "/noenter").constData(), 0644), 0);
    if (::geteuid() != 0) {
        CheckUnreadable(m_root);
        return;
    }
    for (const char* owned : {"/ok", "/runtime"})
        QCOMPARE(::chown((m_root + owned).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod((m_root + "/runtime").constData(), 0700), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ONDRIVEL_BROWSE_UNREADABLE_ROOT", QFile::decodeName(m_root));
    environment.insert("XDG_RUNTIME_DIR", QFile::decodeName(m_root + "/runtime"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(QFile::decodeName(m_root));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", QApplication::applicationFilePath(),
                 "unreadableFolders"});
    if (!child.waitForStarted())
        QSKIP("setpriv is needed to give up root for this test");
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TstBrowse::unreadableFolders()"), output.constData());
}

// noread (-wx): can be entered, not listed. noenter (r--): can be listed, not entered.
void TstBrowse::CheckUnreadable(const QByteArray& root)
{
    QVERIFY(EnterFolder(root + "/ok"));
    const QByteArray source = root;
    TPanes panes([source] {
        return TVolumeTable(
            std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed}, {source, "t", TVolumeKind::Fixed}});
    });
    QVERIFY(panes.Start());
    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(ChildTexts(top), (QStringList{"noenter", "noread", "ok", "runtime"}));

    // Listed but not enterable: Directory moves and OnChange fires; the list stays on its
    // folder, read afresh, with nothing selected.
    panes.ClickRow(0);
    QCOMPARE(panes.list->ItemIndex(), 0);
    MakeTree(root, {"ok/fresh.txt"});
    panes.ClickNode(top->child(0));
    QCOMPARE(panes.treeChanges, 2);
    QCOMPARE(panes.tree->Directory(), root + "/noenter");
    QCOMPARE(panes.list->Directory(), root + "/ok");
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "fresh.txt"}));
    QCOMPARE(panes.list->ItemIndex(), -1);
    QCOMPARE(CurrentFolder(), root + "/ok");
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QCOMPARE(ChildTexts(top->child(0)), QStringList{"inner"});
    TNode* inner = top->child(0)->child(0);
    panes.tree->expandItem(inner);
    QVERIFY(TDirectoryOutline::IsRead(inner));
    QCOMPARE(inner->childCount(), 0);
    QCOMPARE(panes.tree->NodePicture(inner), TPicture::Leaf);

    // Enterable but not listable: no subfolders, marked read; the list is empty.
    TNode* noread = top->child(1);
    panes.ClickNode(noread);
    QCOMPARE(panes.tree->Directory(), root + "/noread");
    QCOMPARE(panes.list->Directory(), root + "/noread");
    QVERIFY(panes.list->Items().isEmpty());
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    QVERIFY(TDirectoryOutline::IsRead(noread));
    QCOMPARE(noread->childCount(), 0);
    QCOMPARE(panes.tree->NodePicture(noread), TPicture::Leaf);
}

// A Latin-1 name is listed, shown decoded, and handed back as its exact bytes.
void TstBrowse::nonUtf8Names()
{
    const QByteArray folderName = "d\xe9j\xe0";
    const QByteArray fileName = "caf\xe9.txt";
    MakeTree(m_root, {folderName + '/', folderName + '/' + fileName, "plain/"});
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QCOMPARE(panes.list->Items(), (QStringList{QString::fromUtf8("[déjà]"), "[plain]"}));
    panes.tree->setFocus();
    QTest::keyClick(panes.tree, Qt::Key_Plus);
    TNode* top = panes.tree->topLevelItem(0);
    QCOMPARE(ChildTexts(top), (QStringList{QString::fromUtf8("déjà"), "plain"}));

    panes.ClickNode(top->child(0));
    const QByteArray folder = m_root + '/' + folderName;
    QCOMPARE(panes.tree->Directory(), folder);
    QCOMPARE(panes.list->Directory(), folder);
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", QString::fromUtf8("café.txt")}));
    panes.ClickRow(2);
    QCOMPARE(panes.loaded, QByteArrayList{folder + '/' + fileName});
    QCOMPARE(PathKind(panes.loaded.front()), TPathKind::Other);
}

void TstBrowse::typing_data()
{
    // Each key with the time it is typed (ms); "\b" is Backspace.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("clicks");
    QTest::newRow("one letter") << QStringList{"a"} << QList<int>{0} << "alpha.txt" << 1;
    QTest::newRow("capital typed, case ignored") << QStringList{"B"} << QList<int>{0} << "beta.txt" << 1;
    QTest::newRow("letters typed quickly")
        << QStringList{"a", "l", "p", "i"} << QList<int>{0, 100, 200, 300} << "Alpine.txt" << 4;
    QTest::newRow("499 ms goes on") << QStringList{"b", "r"} << QList<int>{0, 499} << "Bravo.txt" << 2;
    QTest::newRow("500 ms starts afresh") << QStringList{"b", "a"} << QList<int>{0, 500} << "alpha.txt" << 2;
    QTest::newRow("no match changes nothing") << QStringList{"b", "x"} << QList<int>{0, 10} << "beta.txt" << 1;
    QTest::newRow("same entry again fires again") << QStringList{"a", "a"} << QList<int>{0, 900} << "alpha.txt" << 2;
    QTest::newRow("bracket finds folders") << QStringList{"[", "s"} << QList<int>{0, 10} << "[Songs]" << 2;
    QTest::newRow("Backspace alone selects the first") << QStringList{"\b"} << QList<int>{0} << "[.]" << 1;
    QTest::newRow("Backspace takes one off")
        << QStringList{"b", "r", "\b"} << QList<int>{0, 10, 20} << "beta.txt" << 3;
    QTest::newRow("Backspace after a pause") << QStringList{"b", "r", "\b"} << QList<int>{0, 10, 600} << "[.]" << 3;
}

void TstBrowse::typing()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, times);
    QFETCH(QString, selected);
    QFETCH(int, clicks);
    MakeTree(m_root, {"dir/", "dir/Songs/", "dir/alpha.txt", "dir/Alpine.txt", "dir/beta.txt", "dir/Bravo.txt"});
    QVERIFY(EnterFolder(m_root + "/dir"));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QCOMPARE(panes.list->Items(),
             (QStringList{"[.]", "[..]", "[Songs]", "alpha.txt", "Alpine.txt", "beta.txt", "Bravo.txt"}));
    qint64 now = 100000;
    panes.list->SetClock([&now] { return now; });
    panes.list->setFocus();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        now = 100000 + times[i];
        if (keys[i] == "\b")
            QTest::keyClick(panes.list, Qt::Key_Backspace);
        else
            QTest::keyClicks(panes.list, keys[i]);
    }
    QCOMPARE(panes.list->Items().value(panes.list->ItemIndex()), selected);
    QCOMPARE(panes.loaded.size(), clicks);
    QCOMPARE(panes.loaded.back(), m_root + "/dir/" + selected.toUtf8());
}

// The volumes are read again each time the box drops down: one unmounted since is gone,
// a new one is there, the selected entry stays; a volume that goes while the list is down
// is not entered when picked.
void TstBrowse::driveListReadAtEachDropDown()
{
    MakeTree(m_root, {"a/", "stick/", "card/"});
    QVERIFY(EnterFolder(m_root + "/a"));
    const QByteArray root = m_root;
    auto volumes = std::make_shared<std::vector<TVolume>>(
        std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed},
                             {root, "root []", TVolumeKind::Fixed},
                             {root + "/stick", "stick [STICK]", TVolumeKind::Removable}});
    TPanes panes([volumes] { return TVolumeTable(*volumes); });
    QVERIFY(panes.Start());
    const auto texts = [&panes] {
        QStringList items;
        for (int i = 0; i < panes.box->count(); ++i)
            items << panes.box->itemText(i);
        return items;
    };
    QCOMPARE(texts(), (QStringList{"/ []", "root []", "stick [STICK]"}));
    QCOMPARE(panes.box->currentText(), QStringLiteral("root []"));

    // The stick is unmounted and a card mounted: the next drop-down shows it so.
    volumes->pop_back();
    volumes->push_back({root + "/card", "card [CARD]", TVolumeKind::Removable});
    panes.box->showPopup();
    QCOMPARE(texts(), (QStringList{"/ []", "root []", "card [CARD]"}));
    QCOMPARE(panes.box->currentText(), QStringLiteral("root []"));
    QCOMPARE(panes.box->Drive(), root);
    QCOMPARE(panes.boxChanges, 1);
    panes.box->hidePopup();

    // The card goes while the list is down: picking it changes nothing but the list.
    panes.box->showPopup();
    QAbstractItemView* view = panes.box->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    volumes->pop_back();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(texts(), (QStringList{"/ []", "root []"}));
    QCOMPARE(panes.box->Drive(), root);
    QCOMPARE(panes.box->currentText(), QStringLiteral("root []"));
    QCOMPARE(panes.boxChanges, 1);
    QCOMPARE(panes.tree->Drive(), root);
}

void TstBrowse::typingTimedByTheKey_data()
{
    QTest::addColumn<QList<int>>("typed");  // when each key of "tabr" was typed, in ms
    QTest::addColumn<QString>("selected");
    QTest::newRow("50 ms apart") << QList<int>{0, 50, 100, 150} << "tabr.txt";
    QTest::newRow("a pause before r") << QList<int>{0, 50, 100, 650} << "Rock.txt";
}

// "t" loads a file that takes 900 ms: the keys typed meanwhile are handled after it, and
// the pause between them is measured by their own timestamps, not by the clock when each is
// handled. The clock still runs on, so a rule that read it would start a new search.
void TstBrowse::typingTimedByTheKey()
{
    QFETCH(QList<int>, typed);
    QFETCH(QString, selected);
    MakeTree(m_root, {"dir/", "dir/tab100m.txt", "dir/tabr.txt", "dir/Rock.txt"});
    QVERIFY(EnterFolder(m_root + "/dir"));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    qint64 now = 5000;
    panes.list->SetClock([&now] { return now; });
    panes.list->OnClick = [&](QObject*) {
        panes.loaded.push_back(panes.list->FileName());
        now += 900;  // the load
    };
    panes.list->setFocus();
    const QString keys = QStringLiteral("tabr");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (keys[i].unicode() - u'a'), Qt::NoModifier, keys.mid(i, 1));
        press.setTimestamp(ulong(1000000 + typed[i]));
        QApplication::sendEvent(panes.list, &press);
    }
    QCOMPARE(panes.list->Items().value(panes.list->ItemIndex()), selected);
}

// OnClick may fire with nothing selected; FileName is empty then.
void TstBrowse::typingInEmptyList()
{
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QVERIFY(panes.list->Items().isEmpty());
    panes.list->setFocus();
    QTest::keyClick(panes.list, Qt::Key_Backspace);
    QTest::keyClicks(panes.list, "x");
    QCOMPARE(panes.loaded, QByteArrayList{QByteArray()});
}

// A click fires on every press and release, also on the entry already selected; a double-
// click adds nothing and does not open a folder; keys that move the selection fire.
void TstBrowse::clicksKeysAndFolderEntries()
{
    MakeTree(m_root, {"dir/", "dir/sub/", "dir/one.txt", "dir/two.txt"});
    const QByteArray dir = m_root + "/dir";
    QVERIFY(EnterFolder(dir));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "[sub]", "one.txt", "two.txt"}));
    panes.ClickRow(3);
    panes.ClickRow(3);
    QCOMPARE(panes.loaded, (QByteArrayList{dir + "/one.txt", dir + "/one.txt"}));

    panes.loaded.clear();
    const QModelIndex sub = panes.list->model()->index(2, 0);
    const QPoint onSub = panes.list->visualRect(sub).center();
    QTest::mouseClick(panes.list->viewport(), Qt::LeftButton, {}, onSub);    // as a real double-click:
    QTest::mouseDClick(panes.list->viewport(), Qt::LeftButton, {}, onSub);   // press, release,
    QTest::mouseRelease(panes.list->viewport(), Qt::LeftButton, {}, onSub);  // double, release
    QCOMPARE(panes.loaded, QByteArrayList{dir + "/[sub]"});
    QVERIFY(panes.loaded.front().endsWith(']'));
    QCOMPARE(panes.list->Directory(), dir);
    QCOMPARE(panes.tree->Directory(), dir);
    QCOMPARE(panes.treeChanges, 1);

    panes.loaded.clear();
    panes.list->setFocus();
    QTest::keyClick(panes.list, Qt::Key_Down);
    QTest::keyClick(panes.list, Qt::Key_End);
    QTest::keyClick(panes.list, Qt::Key_End);  // already there: no move, nothing fires
    QTest::keyClick(panes.list, Qt::Key_Home);
    QCOMPARE(panes.loaded, (QByteArrayList{dir + "/one.txt", dir + "/two.txt", dir + "/[.]"}));

    // Setting FileName to the folder listed keeps the selection; to a file, selects it.
    panes.list->SetFileName(dir);
    QCOMPARE(panes.list->ItemIndex(), 0);
    panes.list->SetFileName(dir + "/two.txt");
    QCOMPARE(panes.list->FileName(), dir + "/two.txt");
    QCOMPARE(panes.loaded.size(), 3);
}

// DriveComboBox1Change runs twice for a pick of another volume, once for the same one, and
// the three panes move together.
void TstBrowse::chainOfHandlers()
{
    MakeTree(m_root, {"a/", "a/f.txt", "r.txt"});
    QVERIFY(EnterFolder(m_root + "/a"));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    QCOMPARE(panes.box->count(), 2);
    QCOMPARE(panes.box->itemText(0), QString("/ []"));
    QCOMPARE(panes.boxChanges, 1);
    QCOMPARE(panes.treeChanges, 1);

    panes.PickVolume(0);
    QCOMPARE(panes.boxChanges, 3);
    QCOMPARE(panes.treeChanges, 2);
    QCOMPARE(panes.box->Drive(), QByteArray("/"));
    QCOMPARE(panes.tree->Drive(), QByteArray("/"));
    QCOMPARE(panes.tree->Directory(), QByteArray("/"));
    QCOMPARE(panes.tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(panes.tree->NodePicture(panes.tree->topLevelItem(0)), TPicture::Leaf);
    QCOMPARE(panes.list->Directory(), QByteArray("/"));
    QVERIFY(!panes.list->Items().contains("[..]"));
    QCOMPARE(CurrentFolder(), QByteArray("/"));

    TNode* top = panes.tree->topLevelItem(0);
    panes.PickVolume(0);
    QCOMPARE(panes.boxChanges, 4);
    QCOMPARE(panes.treeChanges, 2);
    QCOMPARE(panes.tree->topLevelItem(0), top);  // not rebuilt

    panes.PickVolume(1);
    QCOMPARE(panes.boxChanges, 6);
    QCOMPARE(panes.tree->Directory(), m_root);
    QCOMPARE(panes.list->Items(), (QStringList{"[a]", "r.txt"}));
    QCOMPARE(CurrentFolder(), m_root);
    QVERIFY(panes.loaded.isEmpty());
}

// A volume that cannot be entered leaves the panes usable; a working one brings all three
// back in step.
void TstBrowse::volumeThatCannotBeEntered()
{
    MakeTree(m_root, {"a/", "a/f.txt"});
    QVERIFY(EnterFolder(m_root + "/a"));
    const QByteArray root = m_root;
    const QByteArray gone = m_root + "-not-mounted";
    TPanes panes([root, gone] {
        return TVolumeTable(std::vector<TVolume>{{"/", "/ []", TVolumeKind::Fixed},
                                                 {gone, "gone []", TVolumeKind::Optical},
                                                 {root, "root []", TVolumeKind::Fixed}});
    });
    QVERIFY(panes.Start());
    QCOMPARE(panes.box->itemText(2), QString("gone []"));  // sorted by root
    panes.PickVolume(2);
    QCOMPARE(panes.box->Drive(), gone);
    QCOMPARE(panes.tree->Drive(), gone);
    QCOMPARE(panes.tree->Directory(), m_root + "/a");
    QCOMPARE(panes.tree->topLevelItem(0)->text(0), DisplayName(gone));
    QCOMPARE(panes.tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(panes.list->Directory(), m_root + "/a");
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "f.txt"}));

    panes.PickVolume(1);
    QCOMPARE(panes.tree->Drive(), m_root);
    QCOMPARE(panes.tree->Directory(), m_root);
    QCOMPARE(panes.list->Directory(), m_root);
    QCOMPARE(panes.list->Items(), QStringList{"[a]"});
    QCOMPARE(CurrentFolder(), m_root);
}

// Below a hidden folder the tree selects the deepest folder it shows; the list shows the
// folder itself, and a press on the selected node moves both there.
void TstBrowse::startUpBelowHiddenFolder()
{
    MakeTree(m_root, {"a/", "a/.hidden/", "a/.hidden/in/", "a/.hidden/in/x.txt"});
    const QByteArray here = m_root + "/a/.hidden/in";
    QVERIFY(EnterFolder(here));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    TNode* a = panes.tree->NodeOf(m_root + "/a");
    QCOMPARE(panes.tree->currentItem(), a);
    QCOMPARE(panes.tree->Directory(), here);
    QCOMPARE(panes.list->Directory(), here);
    QCOMPARE(panes.list->Items(), (QStringList{"[.]", "[..]", "x.txt"}));
    QCOMPARE(CurrentFolder(), here);

    panes.ClickNode(a);
    QCOMPARE(panes.tree->Directory(), m_root + "/a");
    QCOMPARE(panes.list->Directory(), m_root + "/a");
    QCOMPARE(panes.treeChanges, 2);
}

// 14 × 14, the dark magenta transparent, a black outline and a yellow-and-white chequer.
void TstBrowse::leafPicture()
{
    const QImage leaf = LeafPicture().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(leaf.size(), QSize(14, 14));
    QCOMPARE(qAlpha(leaf.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(leaf.pixel(13, 13)), 0);
    QCOMPARE(leaf.pixel(0, 7), qRgb(0, 0, 0));
    const QRgb one = leaf.pixel(5, 7);
    const QRgb next = leaf.pixel(6, 7);
    QVERIFY(one != next);
    for (QRgb colour : {one, next})
        QVERIFY(colour == qRgb(255, 255, 0) || colour == qRgb(255, 255, 255));
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x)
            QVERIFY(leaf.pixel(x, y) != qRgb(123, 0, 123));
    }
}

void TstBrowse::arrowKeysOnlyMove_data()
{
    QTest::addColumn<QString>("from");  // empty: the top node
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Right moves down, not into a") << "a" << int(Qt::Key_Right) << "b";
    QTest::newRow("Left moves up") << "b" << int(Qt::Key_Left) << "a";
    QTest::newRow("Left from the first child: the top node") << "a" << int(Qt::Key_Left) << "";
    QTest::newRow("Right from the top node: the first child") << "" << int(Qt::Key_Right) << "a";
    QTest::newRow("Left on the top node stays") << "" << int(Qt::Key_Left) << "";
    QTest::newRow("Right on the last row stays") << "c" << int(Qt::Key_Right) << "c";
    QTest::newRow("Down as Right") << "a" << int(Qt::Key_Down) << "b";
    QTest::newRow("Up as Left") << "b" << int(Qt::Key_Up) << "a";
    QTest::newRow("a letter does not jump to its folder") << "a" << int(Qt::Key_C) << "a";
    QTest::newRow("a letter on the top node") << "" << int(Qt::Key_B) << "";
}

// The arrow keys move the selection, with its change of folder; none expands or collapses.
// Letters move nothing.
void TstBrowse::arrowKeysOnlyMove()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    const std::unique_ptr<TPanes> started = StartExpanded({"a/", "a/x/", "b/", "c/"});
    QVERIFY(started);
    TPanes& panes = *started;
    TNode* top = panes.tree->topLevelItem(0);
    const auto node = [&](const QString& name) {
        return name.isEmpty() ? top : top->child(ChildTexts(top).indexOf(name));
    };
    panes.tree->setCurrentItem(node(from));
    const int changes = panes.treeChanges;
    QTest::keyClick(panes.tree, Qt::Key(key));
    QCOMPARE(panes.tree->currentItem(), node(to));
    QCOMPARE(panes.treeChanges, changes + (from == to ? 0 : 1));
    QCOMPARE(panes.tree->Directory(), to.isEmpty() ? m_root : m_root + '/' + to.toLatin1());
    QVERIFY(top->isExpanded());
    for (int i = 0; i < top->childCount(); ++i)
        QVERIFY2(!top->child(i)->isExpanded(), qPrintable(top->child(i)->text(0)));
}

// Rows of 13 pixels; dotted lines join each node to its parent, none stands left of the top
// node; a press on a row's indentation selects the row and expands nothing.
void TstBrowse::outlineLook()
{
    const std::unique_ptr<TPanes> panes = StartExpanded({"a/", "a/x/", "b/"});
    QVERIFY(panes);
    TDirectoryOutline* tree = panes->tree;
    TNode* top = tree->topLevelItem(0);
    TNode* a = top->child(0);
    TNode* b = top->child(1);
    for (TNode* node : {top, a, b})
        QCOMPARE(tree->visualItemRect(node).height(), 13);
    QCOMPARE(tree->visualItemRect(top).left(), 0);

    const QImage image = tree->viewport()->grab().toImage();
    const QRgb background = tree->viewport()->palette().color(QPalette::Window).rgb();
    const QRgb line = tree->palette().color(QPalette::WindowText).rgb();
    const auto count = [&](const QRect& area, QRgb colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    // Nothing left of the top node's picture; the lines stand in the children's indentation.
    const QRect topRow = tree->visualItemRect(top);
    QCOMPARE(count(QRect(0, topRow.top(), 2, topRow.height()), background), 2 * topRow.height());
    for (TNode* node : {a, b}) {
        const QRect row = tree->visualItemRect(node);
        const QRect indentation(0, row.top(), row.left(), row.height());
        QVERIFY2(row.left() > 0, qPrintable(node->text(0)));
        // A dotted line down from the parent's picture, under its centre, and one across to
        // the node's picture at the middle of the row.
        const int x = tree->indentation() / 2;
        const int middle = row.top() + row.height() / 2;
        QVERIFY2(count(QRect(x, row.top(), 1, row.height() / 2), line) >= 3, qPrintable(node->text(0)));
        QVERIFY2(count(QRect(x + 1, middle, row.left() - x - 1, 1), line) >= 3, qPrintable(node->text(0)));
        QVERIFY2(count(indentation, background) > 0, qPrintable(node->text(0)));
    }
    // The last child's line stops at its middle: nothing below it in its parent's column.
    const QRect last = tree->visualItemRect(b);
    QCOMPARE(count(QRect(0, last.top() + last.height() / 2 + 1, last.left(), last.height() / 2 - 1), line), 0);

    // a has an unread subfolder; a press where an expand button would be selects it.
    const QRect row = tree->visualItemRect(a);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() / 2, row.center().y()));
    QCOMPARE(tree->currentItem(), a);
    QVERIFY(!a->isExpanded());
    QCOMPARE(tree->Directory(), m_root + "/a");
}

// Rows of 13 pixels, the text 2 pixels in and cut at the list's edge (no ellipsis, no
// horizontal scroll bar).
void TstBrowse::fileListLook()
{
    const QByteArray longName(80, 'w');
    MakeTree(m_root, {"dir/", "dir/a.txt", "dir/" + longName});
    QVERIFY(EnterFolder(m_root + "/dir"));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    TFileListBox* list = panes.list;
    QCOMPARE(list->Items(), (QStringList{"[.]", "[..]", "a.txt", QString::fromLatin1(longName)}));
    QVERIFY(list->fontMetrics().horizontalAdvance(QString::fromLatin1(longName)) > list->viewport()->width());
    for (int row = 0; row < 4; ++row)
        QCOMPARE(list->visualRect(list->model()->index(row, 0)), QRect(0, 13 * row, list->viewport()->width(), 13));
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

    const QImage shortRow = GrabbedRow(list, 2);
    const QRgb background = shortRow.pixel(shortRow.width() - 1, 0);
    for (int row : {0, 2, 3})
        QCOMPARE(GrabbedRow(list, row), RowAsDrawn(list, row, background));
}

// A new folder's list starts at its first entry, whatever part of the old list was in view.
void TstBrowse::listStartsAtTopWhenFilled()
{
    QByteArrayList entries{"up/", "up/deep/"};
    for (int i = 0; i < 80; ++i)
        entries.push_back("up/deep/f" + QByteArray::number(100 + i));
    MakeTree(m_root, entries);
    QVERIFY(EnterFolder(m_root + "/up/deep"));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    TFileListBox* list = panes.list;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QVERIFY(list->verticalScrollBar()->value() > 0);
    panes.tree->setFocus();  // the list's focus mark stays out of the picture
    panes.ClickNode(panes.tree->NodeOf(m_root + "/up"));
    QCOMPARE(list->Directory(), m_root + "/up");
    QCOMPARE(list->Items(), (QStringList{"[.]", "[..]", "[deep]"}));
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    const QImage last = GrabbedRow(list, 2);
    const QRgb background = last.pixel(last.width() - 1, 0);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).top(), 0);
    QCOMPARE(GrabbedRow(list, 0), RowAsDrawn(list, 0, background));
}

void TstBrowse::listLeftRightAsUpDown_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("Right moves down") << 1 << int(Qt::Key_Right) << 2;
    QTest::newRow("Left moves up") << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("Left on the first stays") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("Right on the last stays") << 2 << int(Qt::Key_Right) << 2;
}

// In the one-column list Left and Right move as Up and Down, and fire as they do.
void TstBrowse::listLeftRightAsUpDown()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    MakeTree(m_root, {"a.txt", "b.txt", "c.txt"});
    QVERIFY(EnterFolder(m_root));
    TPanes panes(TestVolumes());
    QVERIFY(panes.Start());
    TFileListBox* list = panes.list;
    list->setFocus();
    list->selectionModel()->setCurrentIndex(list->model()->index(from, 0), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(list->ItemIndex(), to);
    const QByteArrayList names{"a.txt", "b.txt", "c.txt"};
    QCOMPARE(panes.loaded, from == to ? QByteArrayList{} : QByteArrayList{m_root + '/' + names[to]});
}

namespace {

// Whether the text ends in ink of its full height just left of x: a text cut at x does (the
// "W" runs on), one shortened with an ellipsis ends in dots on its baseline.
bool InkedUpToTheEdge(const QImage& image, int x, int top, int bottom, QRgb background)
{
    int upper = 0;
    for (int column = x - 6; column < x - 1; ++column)
        for (int y = top; y <= (top + bottom) / 2; ++y)
            upper += image.pixel(column, y) != background ? 1 : 0;
    return upper > 0;
}

}  // namespace

// A volume's text too long for the box is cut at the edge of the box's field and of the
// dropped list, not shortened with an ellipsis; the list drops down below the box.
void TstBrowse::driveBoxCutsLongTextAndDropsBelow()
{
    const QString longText = "/ [" + QString(60, u'W') + "]";
    QVERIFY(EnterFolder(m_root));
    TPanes panes([root = m_root, longText] {
        return TVolumeTable(std::vector<TVolume>{{"/", longText, TVolumeKind::Fixed},
                                                 {root, QStringLiteral("test [t]"), TVolumeKind::Removable}});
    });
    QVERIFY(panes.Start());
    TDriveComboBox* box = panes.box;
    box->setFixedWidth(124);
    box->setCurrentIndex(0);
    QCOMPARE(box->currentText(), longText);
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    const int buttonLeft = box->width() - 1 - (box->height() - 2);
    QVERIFY(InkedUpToTheEdge(shown, buttonLeft - 1, 3, box->height() - 4, background));

    box->showPopup();
    QWidget* popup = box->view()->window();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(popup->geometry().topLeft(), box->mapToGlobal(QPoint(0, box->height())));
    QCOMPARE(popup->width(), box->width());
    QAbstractItemView* list = box->view();
    const QRect entry = list->visualRect(list->model()->index(0, 0));
    const int edge = list->viewport()->width();
    QVERIFY(list->fontMetrics().horizontalAdvance(longText) > edge);
    const QImage dropped = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The entry is the current one, drawn highlighted.
    const QRgb highlight = dropped.pixel(edge - 1, entry.top());
    QVERIFY(InkedUpToTheEdge(dropped, edge, entry.top() + 1, entry.bottom() - 1, highlight));
    box->hidePopup();
}

QTEST_MAIN(TstBrowse)
#include "tst_browse.moc"
