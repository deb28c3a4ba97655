// Odd paths on the real main window: names that are not UTF-8, permissions, link loops,
// trees deeper than PATH_MAX, and odd command lines.
#include "reliability_support.h"

#include "files/dir_listing.h"
#include "browse/directory_outline.h"

#include <QStandardPaths>

using namespace reliability;

namespace {

// Gives a name of 200 bytes: the level padded to three digits, then 197 times "n", so level 7
// starts with "007". It stays below the usual limit of 255 bytes for one name, while a few dozen
// levels together exceed PATH_MAX.
QByteArray DeepName(int level)
{
    return QByteArray::number(level).rightJustified(3, '0') + QByteArray(197, 'n');
}

}  // namespace

// The tests share one tree on disk, built once in initTestCase, and Qt Test runs them in the order
// they are declared. The working directory belongs to the whole process and stays where the last
// chdir put it, so a test that depends on it sets it before Start().
class TestReliabilityPaths : public TFolderFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_tree.IsValid());
        // Parents stand before their children, because mkdir makes one level at a time.
        for (const char* folder :
             {"names", "names/Ordner-\xE4", "sub", "links", "deep", "bidi", "bidi/\xE2\x81\xA7gro"})
            QVERIFY(::mkdir(PathOf(folder).constData(), 0755) == 0);
        // These two names differ in bytes but are shown alike: a lone E9 is "é" in Latin-1 and not
        // valid UTF-8, while C3 A9 is "é" in UTF-8. Each file has its own text, so a test can tell
        // which one was opened.
        Make("names/caf\xE9.txt", "latin-1 name\n");
        Make("names/caf\xC3\xA9.txt", "utf-8 name\n");
        Make("names/cafe.txt", "plain name\n");
        Make("song.txt", "song\n");
        Make("bidi/\xE2\x80\xAEtxt.exe", "not a text file\n");
        Make("sub/song.txt", "sub song\n");
        Make("tab]", "bracket\n");
        Make("new\nline.txt", "odd name\n");
        // Targets are relative to the links folder: "dot" and "up" lead to real folders, "a" and
        // "b" lead to each other, "self" to itself, and "dangling" to nothing.
        const std::pair<const char*, const char*> links[] = {
            {"dot", "."}, {"up", ".."}, {"a", "b"}, {"b", "a"}, {"self", "self"}, {"dangling", "nowhere"}};
        for (const auto& [name, target] : links)
            QVERIFY(::symlink(target, PathOf(QByteArray("links/") + name).constData()) == 0);
        // The chain starts from an open folder and not from a path, because the full path of the
        // lowest level has over 12,000 bytes, more than one system call accepts.
        const int deep = ::open(PathOf("deep").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(deep >= 0);
        QCOMPARE(MakeChain(deep, 60, DeepName), 60);
        ::close(deep);
    }

    // Qt Test calls this after every test function and after every data row.
    void cleanup() { QVERIFY(Finish()); }

    // ---- Names ------------------------------------------------------------------------

    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        // The file ends its line with "\n", and the view gives it back as "\r\n"; the expected
        // texts in this program all follow that.
        QTest::newRow("Latin-1 name") << QByteArray("caf\xE9.txt") << QStringLiteral(u"caf\u00E9.txt")
                                      << QStringLiteral("latin-1 name\r\n");
        QTest::newRow("the same name in UTF-8") << QByteArray("caf\xC3\xA9.txt") << QStringLiteral(u"caf\u00E9.txt")
                                                << QStringLiteral("utf-8 name\r\n");
        QTest::newRow("plain name") << QByteArray("cafe.txt") << QStringLiteral("cafe.txt")
                                    << QStringLiteral("plain name\r\n");
    }

    // The list shows every name readably, and a click loads the file of the exact bytes,
    // also where two names look alike; the command line opens them too.
    void namesThatAreNotUtf8()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        Start();
        const QByteArray folder = PathOf("names");
        Form1->FileListBox1->SetDirectory(folder);
        // The Latin-1 and the UTF-8 name both appear as "café.txt", so that text is expected
        // twice, and "cafe.txt" once.
        QCOMPARE(Form1->FileListBox1->Items().count(shown), shown == QStringLiteral("cafe.txt") ? 1 : 2);
        QVERIFY(Form1->FileListBox1->Items().contains(QStringLiteral(u"[Ordner-\u00E4]")));
        // The entry is picked by its bytes, since the shown text would fit two rows.
        ClickEntry(Form1->FileListBox1, name);
        QCOMPARE(View()->Text(), text);
        QCOMPARE(StatusText(), DisplayName(folder + '/' + name));

        // A second start, now with the full path as argument, must reach the same file without the
        // list.
        Start({folder + '/' + name});
        QCOMPARE(View()->Text(), text);
    }

    // The tree shows a folder with a Latin-1 name and hands on its exact bytes.
    void folderNameThatIsNotUtf8()
    {
        QVERIFY(::chdir(PathOf("names").constData()) == 0);
        Start();
        TDirectoryOutline* tree = Form1->DirectoryOutLine1;
        QTreeWidgetItem* here = tree->currentItem();
        QVERIFY(here != nullptr);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Plus);
        // The folder also holds three files, but the tree counts only the subfolder.
        QCOMPARE(here->childCount(), 1);
        QCOMPARE(here->child(0)->text(0), QStringLiteral(u"Ordner-\u00E4"));
        // Choosing a node in the tree also moves the file list, so both must report the same raw
        // bytes.
        tree->setCurrentItem(here->child(0));
        QCOMPARE(tree->Directory(), PathOf("names/Ordner-\xE4"));
        QCOMPARE(Form1->FileListBox1->Directory(), PathOf("names/Ordner-\xE4"));
    }

    // A name with U+202E (RIGHT-TO-LEFT OVERRIDE) would show "txt.exe" as "exe.txt": the
    // list, the tree and the status bar show the control as a mark instead, and the loader
    // gets the name's exact bytes.
    void namesThatSteerDirection()
    {
        QVERIFY(::chdir(PathOf("bidi").constData()) == 0);
        Start();
        // The whole list is compared, so the order counts too: the file first, then the folders in
        // brackets.
        QCOMPARE(Form1->FileListBox1->Items(), (QStringList{"<U+202E>txt.exe", "[.]", "[..]", "[<U+2067>gro]"}));
        TDirectoryOutline* tree = Form1->DirectoryOutLine1;
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Plus);
        QTreeWidgetItem* here = tree->currentItem();
        QCOMPARE(here->childCount(), 1);
        QCOMPARE(here->child(0)->text(0), QStringLiteral("<U+2067>gro"));
        ClickEntry(Form1->FileListBox1, "\xE2\x80\xAEtxt.exe");
        QCOMPARE(View()->Text(), QStringLiteral("not a text file\r\n"));
        // Only the end is compared, because the path starts with the location of the temp tree.
        QVERIFY2(StatusText().endsWith(QStringLiteral("/bidi/<U+202E>txt.exe")), qPrintable(StatusText()));
        QVERIFY(!StatusText().contains(QChar(0x202E)));
    }

    // ---- Permissions ------------------------------------------------------------------

    // An unreadable file gives one empty line; a folder that cannot be listed shows no
    // subfolders and an empty list. Root reads everything, so the checks run as nobody.
    void permissions()
    {
        const QByteArray locked = PathOf("perm");
        QVERIFY(::mkdir(locked.constData(), 0755) == 0);
        for (const char* folder : {"perm/noread", "perm/noread/inner", "perm/closed", "perm/closed/inner"})
            QVERIFY(::mkdir(PathOf(folder).constData(), 0755) == 0);
        Make("perm/secret.txt", "secret\n");
        Make("perm/noread/hidden.txt", "hidden\n");
        // Modes are taken away only after all folders and files are in place, since nothing could
        // be made inside "closed" afterwards.
        QVERIFY(::chmod(PathOf("perm/secret.txt").constData(), 0) == 0);
        QVERIFY(::chmod(PathOf("perm/noread").constData(), 0311) == 0);  // enter, not list
        QVERIFY(::chmod(PathOf("perm/closed").constData(), 0) == 0);
        // A child that runs as another user must be able to pass through the top of the tree to
        // reach "perm".
        QVERIFY(::chmod(m_tree.Path().constData(), 0755) == 0);

        QStringList prefix;
        // Without root the prefix stays empty and the child runs as the owner of the files. The
        // modes shut out the owner as well: 0 gives nothing, and the 3 in 0311 gives write and
        // enter but not read.
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root and setpriv is missing: cannot drop to nobody to test permissions");
            prefix = {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups")};
            // A trial run tells a machine that cannot run the child as nobody, which skips the
            // test, from a real failure. The shell takes the argument after its command text as
            // $0, here the path of this test program.
            QProcess probe;
            probe.start(setpriv,
                        QStringList(prefix.mid(1)) << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                                                   << QStringLiteral("test -r \"$0\" && test -x \"$0\"")
                                                   << QCoreApplication::applicationFilePath());
            // waitForFinished is also false when the process did not start, so that case skips as
            // well.
            if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                QSKIP(qPrintable(QStringLiteral("setpriv cannot drop to nobody, or nobody cannot run %1: %2")
                                     .arg(QCoreApplication::applicationFilePath(),
                                          QString::fromLocal8Bit(probe.readAllStandardError()).trimmed())));
        }
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("ONDRIVEL_PERM_FOLDER"), QString::fromLocal8Bit(locked));
        extra.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(m_tree.Path()));
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromLocal8Bit(m_tree.Path()));
        const TChildRun run = RunChild(QStringLiteral("unreadable"), prefix, extra, QString::fromLocal8Bit(locked));
        QVERIFY2(run.finished, qPrintable(run.output));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // Exit code 0 alone would not do, as a skipped test gives it too. The line must match the
        // class and function name of the child, so renaming either means changing this text.
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : TestReliabilityPathsChild::unreadable()")),
                 qPrintable(run.output));
    }

    // ---- Links and deep trees ---------------------------------------------------------

    void linksThatLoop()
    {
        const QByteArray links = PathOf("links");
        const TFolderListing listing = ListFolder(links, TListWhat::FilesAndFolders);
        QVERIFY(listing.ok);
        // Six links plus "." and "..": links that lead nowhere are still listed.
        QCOMPARE(listing.entries.size(), std::size_t(8));

        Start();
        TFileListBox* list = Form1->FileListBox1;
        list->SetDirectory(links);
        QStringList items = list->Items();
        // Both lists are sorted, so only the content counts here. "dot" and "up" resolve to
        // folders and get brackets; the links that cannot be resolved appear as files.
        items.sort();
        QStringList expected{"[.]", "[..]", "[dot]", "[up]", "a", "b", "dangling", "self"};
        expected.sort();
        QCOMPARE(items, expected);
        TModalWatcher watcher;
        for (const QByteArray& entry : {QByteArray("a"), QByteArray("self"), QByteArray("dangling")}) {
            // Text in the view beforehand shows that the failed load replaces it with one empty
            // line instead of leaving it.
            View()->Lines().Add(QStringLiteral("before"));
            ClickEntry(list, entry);
            QCOMPARE(View()->Text(), QStringLiteral("\r\n"));
        }
        // Entering a folder empties the view completely, unlike a failed load. The link to "."
        // leaves the list at "links" and not at "links/dot".
        ClickEntry(list, "[dot]");
        QCOMPARE(View()->GetTextLen(), TCharPos(0));
        QCOMPARE(list->Directory(), links);
        // Lets queued events run first, so that a dialog about to open would still be noticed by
        // the watcher.
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }

    // "*" on the temp tree reads everything below it: links are shown but not followed,
    // and the 60-level chain of 200-character names is read to its end, far past PATH_MAX.
    void expandAllStops()
    {
        QVERIFY(::chdir(m_tree.Path().constData()) == 0);
        Start();
        TDirectoryOutline* tree = Form1->DirectoryOutLine1;
        QTreeWidgetItem* top = tree->currentItem();
        QVERIFY(top != nullptr);
        QCOMPARE(tree->PathOf(top), m_tree.Path());
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Asterisk);
        QTreeWidgetItem* linksNode = tree->NodeOf(PathOf("links"));
        QVERIFY(linksNode != nullptr && linksNode->isExpanded());
        QTreeWidgetItem* dot = tree->NodeOf(PathOf("links/dot"));
        QVERIFY(dot != nullptr);
        QVERIFY(!TDirectoryOutline::IsRead(dot));  // a link: shown, not followed
        QTreeWidgetItem* node = tree->NodeOf(PathOf("deep"));
        QVERIFY(node != nullptr);
        int level = 0;
        // Each level has exactly one subfolder, so the walk ends at the first node without
        // children.
        while (node->childCount() == 1) {
            node = node->child(0);
            ++level;
        }
        QCOMPARE(level, 60);
        // A folder that was never read would have no children either; this shows that the walk
        // ended at the real bottom.
        QVERIFY(TDirectoryOutline::IsRead(node));
        // 60 levels of 201 bytes each, slash included, make 12,060, against 2 * 4096 = 8192 on
        // Linux.
        QVERIFY(tree->PathOf(node).size() > 2 * PATH_MAX);
    }

    // Started inside a folder deeper than PATH_MAX: the panes come up there, and the file
    // list lists it and opens its files.
    void startedBeyondPathMax()
    {
        QVERIFY(::chdir(PathOf("deep").constData()) == 0);
        // One name per call keeps each argument short. After levels 0 to 39 the path has more than
        // 40 * 201 = 8040 bytes, and the only subfolder left to see is DeepName(40).
        for (int level = 0; level < 40; ++level)
            QVERIFY(::chdir(DeepName(level).constData()) == 0);
        QVERIFY(WriteBytes("song.txt", "song\n"));
        TModalWatcher watcher;
        Start({"song.txt"});
        QVERIFY(Form1->isVisible());
        QVERIFY(Form1->DirectoryOutLine1->currentItem() != nullptr);
        // The relative name is opened in the folder the program started in.
        QCOMPARE(View()->Text(), QStringLiteral("song\r\n"));
        TFileListBox* list = Form1->FileListBox1;
        QVERIFY(list->Directory().size() > PATH_MAX);
        QCOMPARE(list->Items(),
                 (QStringList{"[.]", "[..]", "[" + QString::fromLatin1(DeepName(40)) + "]", "song.txt"}));
        // Emptied so that the text compared next can only come from the click.
        View()->Clear();
        ClickEntry(list, "song.txt");
        QCOMPARE(View()->Text(), QStringLiteral("song\r\n"));
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }

    // ---- The command line -------------------------------------------------------------

    void commandLine_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("not valid UTF-8")
            << QByteArrayList{"names/caf\xE9.txt"} << QStringLiteral("latin-1 name\r\n");
        // 1 + 6000 + 5 = 6006 bytes, above the 4096 of PATH_MAX on Linux. It cannot be opened and
        // gives one empty line, without a dialog.
        QTest::newRow("longer than PATH_MAX")
            << QByteArrayList{"/" + QByteArray("x/").repeated(3000) + "a.txt"} << QStringLiteral("\r\n");
        // Folders in the file list end in "]" too; this name must still be opened as a file.
        QTest::newRow("ending in ]") << QByteArrayList{"tab]"} << QStringLiteral("bracket\r\n");
        QTest::newRow("relative") << QByteArrayList{"song.txt"} << QStringLiteral("song\r\n");
        QTest::newRow("relative, in a subfolder")
            << QByteArrayList{"sub/song.txt"} << QStringLiteral("sub song\r\n");
        QTest::newRow("relative, through ..") << QByteArrayList{"../sub/song.txt"} << QStringLiteral("sub song\r\n");
        QTest::newRow("a line break in the name")
            << QByteArrayList{"new\nline.txt"} << QStringLiteral("odd name\r\n");
    }

    void commandLine()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, text);
        // The row that starts with ".." needs a folder to climb out of, so it starts in "sub"; the
        // others start at the top of the tree.
        QVERIFY(::chdir((arguments.front().startsWith("..") ? PathOf("sub") : m_tree.Path()).constData()) == 0);
        TModalWatcher watcher;
        Start(std::vector<QByteArray>(arguments.begin(), arguments.end()));
        QCOMPARE(View()->Text(), text);
        // After a start with arguments, the status bar shows them as given, each followed by a
        // space: "song.txt" becomes "song.txt ". After a click it shows the full path without one.
        QCOMPARE(StatusText(), DisplayName(arguments.join(' ') + ' '));
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }
};

// The half of the permission test that runs in a process of its own, started by permissions(). It
// builds no files and works on the folder named in the environment.
class TestReliabilityPathsChild : public QObject {
    Q_OBJECT

private slots:
    void unreadable()
    {
        // Root could read secret.txt, and the checks below would then fail for a misleading
        // reason.
        QVERIFY2(::geteuid() != 0, "must not run as root");
        const QByteArray folder = qgetenv("ONDRIVEL_PERM_FOLDER");
        TModalWatcher watcher;
        TProgram program;
        Form1->LoadTextFile(folder + "/secret.txt");
        QCOMPARE(View()->Text(), QStringLiteral("\r\n"));

        TDirectoryOutline* tree = Form1->DirectoryOutLine1;
        QCOMPARE(tree->Directory(), folder);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Plus);
        for (const char* name : {"/noread", "/closed"}) {
            QTreeWidgetItem* node = tree->NodeOf(folder + name);
            QVERIFY(node != nullptr);
            tree->setCurrentItem(node);
            QTest::keyClick(tree, Qt::Key_Plus);
            // The node counts as read although listing it failed, and it stays empty although both
            // folders contain "inner".
            QVERIFY(TDirectoryOutline::IsRead(node));
            QCOMPARE(node->childCount(), 0);
        }
        // Entered but not listed: that folder, empty. Not entered: the list stays.
        Form1->FileListBox1->SetDirectory(folder + "/noread");
        QCOMPARE(Form1->FileListBox1->Directory(), folder + "/noread");
        QCOMPARE(Form1->FileListBox1->Items(), QStringList());
        // Going back first gives the refused move a known folder to stay in.
        Form1->FileListBox1->SetDirectory(folder);
        Form1->FileListBox1->SetDirectory(folder + "/closed");
        QCOMPARE(Form1->FileListBox1->Directory(), folder);
        QVERIFY(Form1->FileListBox1->Items().contains(QStringLiteral("secret.txt")));
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TApplication application;
    // The same program serves as parent and child. An environment variable makes the choice, which
    // leaves argv to Qt Test, where a function name selects what to run.
    if (qEnvironmentVariableIsSet("ONDRIVEL_RELIABILITY_CHILD")) {
        TestReliabilityPathsChild child;
        return QTest::qExec(&child, argc, argv);
    }
    TestReliabilityPaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reliability_paths.moc"
