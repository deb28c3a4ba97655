// The browsing chain of the real main window: start-up in a folder three levels deep, the
// file list's clicks, keys and typing, the tree, and the drive box, by real mouse and keys.
#include "program_fixture.h"

#include "decoding.h"
#include "files/dir_listing.h"
#include "browse/directory_outline.h"
#include "files/display_name.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "controls/status_bar.h"
#include "files/volume_list.h"

#include "../temp_tree.h"

#include <QAbstractItemView>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

// A helper that checks with QCOMPARE returns early on a failure; so does the test then.
#define STEP(call)                                                                                                \
    do {                                                                                                          \
        call;                                                                                                     \
        if (QTest::currentTestFailed())                                                                           \
            return;                                                                                               \
    } while (false)

namespace {

const QByteArray kSong = "Song\ne|--0--3--|\nB|--1-----|\nlast words\n";
const QByteArray kSolo = "e|--5--7--|\n";
const QByteArray kChords = "C G Am F\n";
const QByteArray kWords = "la la\n";
const QByteArray kInner = "inner\n";
const QByteArray kOther = "other\n";

// The launch folder's entries as the list shows them: dots and folders first, case ignored.
const QStringList kLaunchItems = {"[.]",      "[..]",     "[sub]",    "Chords.txt",
                                  "link.txt", "solo.txt", "song.txt", "words.txt"};

void WriteFile(const QByteArray& path, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", path.constData());
}

void MakeFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0755) != 0)
        qFatal("cannot make %s", path.constData());
}

// The view's text as the loader builds it from a file's bytes: every line ends in CR LF.
QString Shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).replace(u'\n', QStringLiteral("\r\n"));
}

TRichEdit* View()
{
    return Form1->RichEdit1;
}
TFileListBox* List()
{
    return Form1->FileListBox1;
}
TDirectoryOutline* Tree()
{
    return Form1->DirectoryOutLine1;
}
TDriveComboBox* Box()
{
    return Form1->DriveComboBox1;
}
QString Status()
{
    return Form1->StatusBar1->Panels(0).Text();
}

// True when every line holding a "|" carries the staff-line colour and every other the base.
bool StaffLinesTeal()
{
    const TDocument& document = View()->Document();
    bool anyStaff = false;
    for (TLineNo line = 0; line < View()->Lines().Count(); ++line) {
        const bool staff = View()->Lines().Strings(line).contains(u'|');
        anyStaff = anyStaff || staff;
        const TColor colour = document.AttributesAt(document.LineStart(line)).Color;
        if (colour != (staff ? clTabLine : clSilver))
            return false;
    }
    return anyStaff;
}

QStringList ChildTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Where the panes stand, to show that an action left them where they were.
struct TPanesState {
    QByteArray treeDirectory;
    QByteArray listDirectory;
    QStringList items;
    QTreeWidgetItem* treeCurrent = nullptr;
    QByteArray currentFolder;
    QRect listGeometry;
    QRect treeGeometry;

    static TPanesState Now()
    {
        return {Tree()->Directory(), List()->Directory(), List()->Items(),   Tree()->currentItem(),
                CurrentFolder(),     List()->geometry(),  Tree()->geometry()};
    }
    bool operator==(const TPanesState&) const = default;
};

}  // namespace

class TestBrowsing : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTempTree> m_temp;
    QByteArray m_root;
    QByteArray m_launch;  // the folder the program starts in
    QByteArray m_startFolder;
    std::unique_ptr<TProgram> m_program;
    int m_driveRuns = 0;

    QByteArray InLaunch(const char* name) const { return m_launch + '/' + name; }

    // Builds the program as main() does, in the launch folder, and waits for its window.
    bool Start(const std::vector<QByteArray>& arguments = {})
    {
        if (!EnterFolder(m_launch))
            return false;
        m_program = std::make_unique<TProgram>(arguments);
        return QTest::qWaitForWindowExposed(Form1);
    }

    static int RowOf(const QString& text)
    {
        const int row = int(List()->Items().indexOf(text));
        if (row < 0)
            QTest::qFail(qPrintable(QStringLiteral("the list has no entry ") + text), __FILE__, __LINE__);
        return row;
    }

    static QPoint RowCentre(const QString& text)
    {
        const QModelIndex index = List()->model()->index(RowOf(text), 0);
        List()->scrollTo(index);
        return List()->visualRect(index).center();
    }

    static void ClickEntry(const QString& text)
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(text));
    }

    // Clicks the node's name: deep rows are wider than the tree, so a row's centre can lie
    // outside it, while its start (picture, then name) is in sight.
    static void ClickNode(QTreeWidgetItem* node)
    {
        Tree()->scrollToItem(node);
        const QRect row = Tree()->visualItemRect(node);
        const QPoint onName(std::min(row.left() + 24, Tree()->viewport()->width() - 2), row.center().y());
        QVERIFY(Tree()->itemAt(onName) == node);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, onName);
    }

    // Opens the drive box's list and clicks an entry, as a user picks a volume.
    static void PickVolume(int index)
    {
        Box()->showPopup();
        QAbstractItemView* popup = Box()->view();
        QVERIFY(QTest::qWaitForWindowExposed(popup->window()));
        const QRect rect = popup->visualRect(popup->model()->index(index, 0));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!popup->isVisible());
    }

    // Hands the panes a volume table of "/" and the given folders, and sets the box up on it
    // again; the runs of DriveComboBox1Change are counted in m_driveRuns from then on.
    void OfferVolumes(const QByteArrayList& roots)
    {
        TVolumeSource source = [roots] {
            std::vector<TVolume> volumes{{"/", "/ []", TVolumeKind::Fixed}};
            for (const QByteArray& root : roots)
                volumes.push_back({root, DisplayName(root) + " [TEST]", TVolumeKind::Removable});
            return TVolumeTable(std::move(volumes));
        };
        Box()->SetVolumeSource(source);
        Tree()->SetVolumeSource(source);
        List()->SetVolumeSource(source);
        m_driveRuns = 0;
        Box()->OnChange = [this](QObject* sender) {
            ++m_driveRuns;
            Form1->DriveComboBox1Change(sender);
        };
        Box()->SetUp();
    }

    // Loads song.txt by a click, so that later steps can show the document stays.
    void LoadSong()
    {
        ClickEntry("song.txt");
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));
        QCOMPARE(View()->Text(), Shown(kSong));
    }

    // The tree on root alone, collapsed and unread, the list on root without [.] and [..],
    // and song.txt still in the view.
    void CheckOnRoot(const QByteArray& root)
    {
        QCOMPARE(Box()->Drive(), root);
        QCOMPARE(Tree()->Drive(), root);
        QCOMPARE(Tree()->Directory(), root);
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        QTreeWidgetItem* top = Tree()->topLevelItem(0);
        QCOMPARE(top->text(0), DisplayName(root));
        QCOMPARE(top->childCount(), 0);
        QVERIFY(!top->isExpanded());
        QCOMPARE(Tree()->currentItem(), top);
        QCOMPARE(Tree()->NodePicture(top), TDirectoryOutline::TNodePicture::Leaf);
        QCOMPARE(List()->Directory(), root);
        QVERIFY(!List()->Items().contains("[.]"));
        QVERIFY(!List()->Items().contains("[..]"));
        QCOMPARE(List()->ItemIndex(), -1);
        QCOMPARE(CurrentFolder(), root);
        QCOMPARE(View()->Text(), Shown(kSong));
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));
    }

private slots:
    void init()
    {
        m_startFolder = CurrentFolder();
        m_temp = std::make_unique<TTempTree>();
        QVERIFY(m_temp->IsValid());
        m_root = m_temp->Path();
        // Capitals throughout: nothing may lower-case a name on a case-sensitive system.
        for (const char* folder : {"/Tabs", "/extra", "/Tabs/Rock", "/Tabs/blues", "/Tabs/Rock/Live",
                                   "/Tabs/Rock/studio", "/Tabs/Rock/Live/sub"})
            MakeFolder(m_root + folder);
        m_launch = m_root + "/Tabs/Rock/Live";
        WriteFile(InLaunch("song.txt"), kSong);
        WriteFile(InLaunch("solo.txt"), kSolo);
        WriteFile(InLaunch("Chords.txt"), kChords);
        WriteFile(InLaunch("words.txt"), kWords);
        WriteFile(InLaunch(".hidden.txt"), kWords);
        WriteFile(InLaunch("sub/inner.txt"), kInner);
        WriteFile(m_root + "/Tabs/Rock/studio/other.txt", kOther);
        QCOMPARE(::symlink("song.txt", InLaunch("link.txt").constData()), 0);
        QCOMPARE(::mkfifo(InLaunch("fifo").constData(), 0644), 0);
    }

    void cleanup()
    {
        m_program.reset();
        EnterFolder(m_startFolder);
        m_temp.reset();
    }

    void startUpThreeLevelsDeep()
    {
        QVERIFY(Start());
        const TVolumeTable volumes = SystemVolumes();
        const QByteArray drive = volumes.RootOf(m_launch);

        QCOMPARE(Tree()->Drive(), drive);
        QCOMPARE(Tree()->Directory(), m_launch);
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        QCOMPARE(Tree()->topLevelItem(0)->text(0), DisplayName(drive));
        QTreeWidgetItem* c = Tree()->NodeOf(m_launch);
        QVERIFY(c);
        QCOMPARE(Tree()->currentItem(), c);
        QVERIFY(c->isSelected());
        QVERIFY(!c->isExpanded());
        QVERIFY(!TDirectoryOutline::IsRead(c));
        // Every folder on the way is expanded and shows its sibling folders.
        QCOMPARE(ChildTexts(Tree()->NodeOf(m_root)), (QStringList{"extra", "Tabs"}));
        QCOMPARE(ChildTexts(Tree()->NodeOf(m_root + "/Tabs")), (QStringList{"blues", "Rock"}));
        QCOMPARE(ChildTexts(Tree()->NodeOf(m_root + "/Tabs/Rock")), (QStringList{"Live", "studio"}));
        for (QTreeWidgetItem* node = c->parent(); node; node = node->parent())
            QVERIFY2(node->isExpanded(), qPrintable(node->text(0)));

        // Hidden names and the FIFO are left out; the link shows as the file it points to.
        QCOMPARE(List()->Directory(), m_launch);
        QCOMPARE(List()->Items(), kLaunchItems);
        QCOMPARE(List()->ItemIndex(), -1);

        QCOMPARE(Box()->count(), int(volumes.Volumes().size()));
        QCOMPARE(Box()->Drive(), drive);
        QCOMPARE(Box()->currentText(), volumes.Volumes()[std::size_t(volumes.IndexOf(drive))].text);

        QCOMPARE(View()->Lines().Strings(0), QStringLiteral("Welcome to Ondrivel v1.0"));
        QCOMPARE(View()->Lines().Count(), 10);
        QCOMPARE(Status(), QString());
        QCOMPARE(CurrentFolder(), m_launch);
    }

    // Nothing has left the launch folder before FormCreate opens the command line's path.
    void relativeCommandLinePath_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a file of the launch folder") << QByteArray("song.txt") << kSong;
        QTest::newRow("a file one folder down") << QByteArray("sub/inner.txt") << kInner;
        QTest::newRow("a file beside the launch folder") << QByteArray("../studio/other.txt") << kOther;
    }

    void relativeCommandLinePath()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, bytes);
        TModalWatcher watcher;
        QVERIFY(Start({argument}));
        QCOMPARE(View()->Text(), Shown(bytes));
        QCOMPARE(Status(), DisplayName(argument) + u' ');
        QCOMPARE(List()->Directory(), m_launch);
        QVERIFY(watcher.seen.empty());
    }

    // A click loads the entry under the pointer, also when it is selected already (the file
    // is read afresh); a link is read as the file it points to.
    void clickLoadsAndReloads()
    {
        QVERIFY(Start());
        ClickEntry("song.txt");
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));
        QCOMPARE(View()->Text(), Shown(kSong));
        QVERIFY(StaffLinesTeal());
        QCOMPARE(View()->SelStart(), TCharPos(0));

        const QByteArray changed = "changed\nG|--2--|\n";
        WriteFile(InLaunch("song.txt"), changed);
        ClickEntry("song.txt");
        QCOMPARE(List()->Items().value(List()->ItemIndex()), QStringLiteral("song.txt"));
        QCOMPARE(View()->Text(), Shown(changed));
        QVERIFY(StaffLinesTeal());

        ClickEntry("link.txt");
        QCOMPARE(Status(), DisplayName(InLaunch("link.txt")));
        QCOMPARE(View()->Text(), Shown(changed));
        QCOMPARE(List()->Directory(), m_launch);
    }

    // Only the left button selects and loads: another button moves neither the selection
    // nor the entry the keys go on from.
    void otherButtonsSelectNothing()
    {
        QVERIFY(Start());
        STEP(LoadSong());
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
            QTest::mouseClick(List()->viewport(), button, {}, RowCentre("Chords.txt"));
        QCOMPARE(List()->Items().value(List()->ItemIndex()), QStringLiteral("song.txt"));
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));
        QTest::keyClick(List(), Qt::Key_Down);
        QCOMPARE(Status(), DisplayName(InLaunch("words.txt")));
    }

    void arrowKeysLoadEachEntry()
    {
        QVERIFY(Start());
        ClickEntry("Chords.txt");
        QCOMPARE(View()->Text(), Shown(kChords));
        const struct {
            Qt::Key key;
            const char* name;
            QByteArray bytes;
        } steps[] = {{Qt::Key_Down, "link.txt", kSong}, {Qt::Key_Down, "solo.txt", kSolo},
                     {Qt::Key_Down, "song.txt", kSong}, {Qt::Key_Down, "words.txt", kWords},
                     {Qt::Key_Up, "song.txt", kSong},   {Qt::Key_Home, "[.]", QByteArray()},
                     {Qt::Key_End, "words.txt", kWords}};
        for (const auto& step : steps) {
            QTest::keyClick(List(), step.key);
            QCOMPARE(Status(), DisplayName(InLaunch(step.name)));
            QCOMPARE(View()->Text(), Shown(step.bytes));
        }
        QVERIFY(List()->hasFocus());
    }

    // Each typed character extends the search and loads the first entry it begins.
    void typingLoadsFirstMatch()
    {
        QVERIFY(Start());
        qint64 now = 1000000;
        List()->SetClock([&now] { return now; });
        List()->setFocus();
        QStringList shown;
        QStringList loaded;
        for (const char* key : {"s", "o", "n"}) {
            now += 50;
            QTest::keyClicks(List(), QString::fromLatin1(key));
            shown << List()->Items().value(List()->ItemIndex());
            loaded << Status();
        }
        QCOMPARE(shown, (QStringList{"solo.txt", "solo.txt", "song.txt"}));
        QCOMPARE(loaded,
                 (QStringList{DisplayName(InLaunch("solo.txt")), DisplayName(InLaunch("solo.txt")),
                              DisplayName(InLaunch("song.txt"))}));
        QCOMPARE(View()->Text(), Shown(kSong));
        QVERIFY(StaffLinesTeal());

        // After a pause the search starts afresh.
        now += 500;
        QTest::keyClicks(List(), QStringLiteral("w"));
        QCOMPARE(Status(), DisplayName(InLaunch("words.txt")));
        QCOMPARE(View()->Text(), Shown(kWords));
    }

    void folderEntryEmptiesTheView_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("[.]") << QStringLiteral("[.]");
        QTest::newRow("[..]") << QStringLiteral("[..]");
        QTest::newRow("a sub-folder") << QStringLiteral("[sub]");
    }

    // A folder entry's path ends in "]": the view is emptied, the path shown, nothing read,
    // and neither the list nor the tree moves.
    void folderEntryEmptiesTheView()
    {
        QFETCH(QString, entry);
        QVERIFY(Start());
        STEP(LoadSong());
        const TPanesState before = TPanesState::Now();
        ClickEntry(entry);
        const QByteArray path = m_launch + '/' + entry.toLatin1();
        QCOMPARE(Status(), DisplayName(path));
        QVERIFY(Status().endsWith(u']'));
        QCOMPARE(View()->GetTextLen(), TCharPos(0));
        QVERIFY(TPanesState::Now() == before);
        QCOMPARE(List()->Items().value(List()->ItemIndex()), entry);
    }

    void doubleClickDoesNotOpenAFolder()
    {
        QVERIFY(Start());
        const TPanesState before = TPanesState::Now();
        const QPoint onSub = RowCentre("[sub]");
        // What a real double-click sends: press, release, double-click, release.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, onSub);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, onSub);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, onSub);
        QVERIFY(TPanesState::Now() == before);
        QCOMPARE(Status(), DisplayName(InLaunch("[sub]")));
        QCOMPARE(List()->FileName(), InLaunch("[sub]"));
    }

    // A click on another folder of the tree moves the list there, nothing selected; the
    // loaded document stays.
    void treeClickFillsTheList()
    {
        QVERIFY(Start());
        STEP(LoadSong());
        const QByteArray sibling = m_root + "/Tabs/Rock/studio";
        STEP(ClickNode(Tree()->NodeOf(sibling)));
        QCOMPARE(Tree()->Directory(), sibling);
        QCOMPARE(Tree()->currentItem(), Tree()->NodeOf(sibling));
        QCOMPARE(List()->Directory(), sibling);
        QCOMPARE(List()->Items(), (QStringList{"[.]", "[..]", "other.txt"}));
        QCOMPARE(List()->ItemIndex(), -1);
        QCOMPARE(CurrentFolder(), sibling);
        QCOMPARE(View()->Text(), Shown(kSong));
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));

        ClickEntry("other.txt");
        QCOMPARE(Status(), DisplayName(sibling + "/other.txt"));
        QCOMPARE(View()->Text(), Shown(kOther));
    }

    // Another volume: DriveComboBox1Change runs twice and brings the tree to that root alone,
    // collapsed, and the list to that root; the same volume again changes nothing.
    void pickingAVolume()
    {
        TTempTree volume;
        QVERIFY(volume.IsValid());
        const QByteArray v = volume.Path();
        MakeFolder(v + "/sub");
        WriteFile(v + "/r.txt", kWords);
        QVERIFY(Start());
        STEP(LoadSong());
        OfferVolumes({v});
        QCOMPARE(m_driveRuns, 1);
        QCOMPARE(Box()->count(), 2);
        QCOMPARE(Box()->Drive(), QByteArray("/"));

        STEP(PickVolume(1));
        QCOMPARE(m_driveRuns, 3);
        STEP(CheckOnRoot(v));
        QCOMPARE(List()->Items(), (QStringList{"[sub]", "r.txt"}));

        // The same volume again: one more run, and neither pane is rebuilt or read afresh.
        const TPanesState before = TPanesState::Now();
        QTreeWidgetItem* top = Tree()->topLevelItem(0);
        WriteFile(v + "/late.txt", kWords);
        STEP(PickVolume(1));
        QCOMPARE(m_driveRuns, 4);
        QCOMPARE(Tree()->topLevelItem(0), top);
        QVERIFY(TPanesState::Now() == before);

        STEP(PickVolume(0));
        QCOMPARE(m_driveRuns, 6);
        STEP(CheckOnRoot("/"));
    }

    // OnClick with nothing selected (Backspace in an empty volume root) loads nothing: the
    // document and the status bar stay as they were.
    void backspaceInEmptyListLoadsNothing()
    {
        TTempTree empty;
        QVERIFY(empty.IsValid());
        QVERIFY(Start());
        STEP(LoadSong());
        OfferVolumes({empty.Path()});
        STEP(PickVolume(1));
        QCOMPARE(List()->Directory(), empty.Path());
        QVERIFY(List()->Items().isEmpty());
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_Backspace);
        QTest::keyClick(List(), Qt::Key_Backspace);
        QCOMPARE(Status(), DisplayName(InLaunch("song.txt")));
        QCOMPARE(View()->Text(), Shown(kSong));
        QVERIFY(StaffLinesTeal());
    }
};

ONDRIVEL_APP_TEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
