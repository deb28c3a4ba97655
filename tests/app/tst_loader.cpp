// LoadTextFile and ColourTabLine on the real main window: lines, colours, attributes, the
// status bar, the caret, and the view's refusal of a line.
#include "program_fixture.h"

#include "dialogs/font_dialog.h"
#include "controls/radio_button.h"
#include "controls/status_bar.h"

#include <QFile>
#include <QScrollBar>

class TestLoader : public QObject {
    Q_OBJECT

private:
    // Belongs to the test object and not to the program, so files written here outlast each
    // TProgram.
    QTemporaryDir m_dir;
    std::unique_ptr<TProgram> m_program;

    QByteArray WriteFile(const QString& name, const QByteArray& bytes)
    {
        return WriteTestFile(m_dir, name, bytes);
    }

    static TRichEdit* View() { return Form1->RichEdit1; }

    // The horizontal range once the view has settled (its bars, then its extent).
    static int SettledRange()
    {
        int range = -1;
        for (int same = 0; same < 3;) {
            QTest::qWait(20);
            const int now = View()->horizontalScrollBar()->maximum();
            same = now == range ? same + 1 : 0;
            range = now;
        }
        return range;
    }

    // Gives one colour per line that ends in a break; "e|-1-|" and "words" loaded together give
    // two. An empty list means that some line was coloured in part, which makes a comparison with
    // real colours fail.
    static QList<TColor> LineColours()
    {
        const TDocument& document = View()->Document();
        QList<TColor> colours;
        // Stops one short of LineCount because the start of the next line serves as the end of
        // this one. The loaded text ends in a break, so what is left out is the empty last line.
        for (TLineNo line = 0; line + 1 < document.LineCount(); ++line) {
            const TCharPos start = document.LineStart(line);
            const TColor colour = document.AttributesAt(start).Color;
            // A line is never coloured in part: the line and its break share the colour.
            for (TCharPos pos = start; pos < document.LineStart(line + 1); ++pos) {
                if (document.AttributesAt(pos).Color != colour)
                    return {};
            }
            colours << colour;
        }
        return colours;
    }

private slots:
    void init() { m_program = std::make_unique<TProgram>(); }
    // Drops the old program before init makes the next: the assignment there would otherwise
    // construct the new one while the old one was still alive.
    void cleanup() { m_program.reset(); }

    // The rows fix these rules: LF ends a line, a CR in the file is dropped, the view holds CR LF
    // after every line, and a file without bytes still gives one empty line. Ctrl+Z (0x1A) ends
    // the reading only as the first byte of a line.
    void linesOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("no bytes") << QByteArray() << QStringLiteral("\r\n");
        QTest::newRow("one line, no break") << QByteArray("a") << QStringLiteral("a\r\n");
        QTest::newRow("CR LF") << QByteArray("a\r\n") << QStringLiteral("a\r\n");
        QTest::newRow("empty last line") << QByteArray("a\r\n\r\n") << QStringLiteral("a\r\n\r\n");
        QTest::newRow("CR LF alone") << QByteArray("\r\n") << QStringLiteral("\r\n");
        QTest::newRow("two LFs") << QByteArray("\n\n") << QStringLiteral("\r\n\r\n");
        QTest::newRow("lone CR dropped") << QByteArray("a\rb\r\n") << QStringLiteral("ab\r\n");
        // The CR comes after the LF, so it opens the second line and is dropped there, leaving
        // "b".
        QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringLiteral("a\r\nb\r\n");
        // The literal is split because b is a hexadecimal digit: written in one piece, the escape
        // would swallow it.
        QTest::newRow("Ctrl+Z ends") << QByteArray("a\r\n\x1A"
                                                   "b\r\n")
                                     << QStringLiteral("a\r\n");
        QTest::newRow("Ctrl+Z first") << QByteArray("\x1A"
                                                    "a\r\n")
                                      << QStringLiteral("\r\n");
        QTest::newRow("Ctrl+Z inside a line") << QByteArray("a\x1A"
                                                            "b\n")
                                              << QStringLiteral("a\x1A"
                                                                "b\r\n");
    }

    void linesOfTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QByteArray path = WriteFile(QStringLiteral("lines.txt"), bytes);
        Form1->LoadTextFile(path);
        QCOMPARE(View()->Text(), text);
        QCOMPARE(View()->SelStart(), TCharPos(0));
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString::fromLocal8Bit(path));
    }

    // One bar anywhere colours the whole line, be it alone or at the end. Dashes and digits
    // without a bar don't count, nor does the broken bar 0xA6, which is a different byte from '|'.
    void staffLinesInTablatureMode()
    {
        const QByteArray path = WriteFile(QStringLiteral("tab.txt"),
                                          "Title\n|\nend bar|\n\n--5--7--\nbroken \xA6 bar\n");
        Form1->LoadTextFile(path);
        QCOMPARE(LineColours(), (QList<TColor>{clSilver, clTabLine, clTabLine, clSilver, clSilver, clSilver}));
        QCOMPARE(LineColour, clSilver);
        // Position 7 is the bar of line two, after the five letters of "Title" and its CR LF. The
        // number pins the value of clTabLine, which the comparison by name above can't do.
        QCOMPARE(View()->Document().AttributesAt(7).Color, TColor(11052629));
        // The face and character set stay the view's own.
        QCOMPARE(View()->Document().AttributesAt(0).Name, QStringLiteral("Courier New"));
        QCOMPARE(int(View()->Document().AttributesAt(0).Charset), int(GREEK_CHARSET));
    }

    // The name is set as well, to show that a load in Tablature Mode takes only size and style
    // from the font settings.
    void fontSettingsSizeAndStyleInTablatureMode()
    {
        Form1->FontDialog1->Font().SetSize(14);
        Form1->FontDialog1->Font().SetStyle({TFontStyle::fsBold});
        Form1->FontDialog1->Font().SetName(QStringLiteral("DejaVu Sans"));
        Form1->LoadTextFile(WriteFile(QStringLiteral("tab.txt"), "e|-1-|\nwords\n"));
        const TDocument& document = View()->Document();
        for (TCharPos pos = 0; pos < document.Length(); ++pos) {
            QCOMPARE(document.AttributesAt(pos).Size, 14);
            QCOMPARE(document.AttributesAt(pos).Style, TFontStyles{TFontStyle::fsBold});
            QCOMPARE(document.AttributesAt(pos).Name, QStringLiteral("Courier New"));
        }
        QCOMPARE(LineColours(), (QList<TColor>{clTabLine, clSilver}));
    }

    void textViewerModeLoadsInDefaultAttributes()
    {
        Form1->FontDialog1->Font().SetSize(14);
        Form1->LoadTextFile(WriteFile(QStringLiteral("a.txt"), "x\n"));  // Tablature: sets size 14
        QTest::mouseClick(Form1->RadioButton2, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Form1->RadioButton2->Checked());
        // Red is set after the mode click, so only the load that follows could bring it into the
        // text.
        Form1->FontDialog1->Font().SetColor(0x000000FF);
        Form1->LoadTextFile(WriteFile(QStringLiteral("tab.txt"), "e|-1-|\nwords\n"));
        // No staff colour, and not the font-settings font: the view's defaults, with the size
        // the last load in Tablature Mode left.
        QCOMPARE(LineColours(), (QList<TColor>{clSilver, clSilver}));
        QCOMPARE(View()->Document().AttributesAt(0).Size, 14);
        QCOMPARE(View()->Document().AttributesAt(0).Name, QStringLiteral("Courier New"));
    }

    // The view is as wide as its longest line however the lines came in: read together as a
    // load reads plain lines, or added one by one.
    void asWideAsTheLongestLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray wide(300, 'x');
        QTest::newRow("longest inside a run") << "first\nshort\n" + wide + "\nmid\n|-|\n";
        QTest::newRow("longest with a CR LF") << "first\r\nshort\r\n" + wide + "\r\nmid\r\n";
        QTest::newRow("tabs in a run") << "first\nshort\na\tb\tc\t" + wide.left(250) + "\nmid\n";
        QTest::newRow("staff line longest") << "first\n|-" + wide + "-|\n|-|\nwords\n";
    }

    void asWideAsTheLongestLine()
    {
        QFETCH(QByteArray, bytes);
        Form1->LoadTextFile(WriteFile(QStringLiteral("wide.txt"), bytes));
        QTRY_VERIFY(View()->horizontalScrollBar()->maximum() > 0);
        const int loaded = View()->horizontalScrollBar()->maximum();
        View()->Clear();
        for (QByteArray line : bytes.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            View()->Lines().Add(std::string_view(line.constData(), std::size_t(line.size())));
        }
        QTRY_COMPARE(View()->horizontalScrollBar()->maximum(), loaded);
    }

    // Lines read into the view's own room and moved down there as CRs go are measured as
    // they are stored, not where they lay: after many lines with a lone CR (stored shorter
    // by their two CRs each), a wide line of tabs, read alone or in a run, beyond ASCII or not, makes
    // the view as wide as it does added one by one.
    void asWideWhenLinesMovedInTheRoom_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Below lines enough that the wide line is never painted (painting widens the range
        // to what it measured), then the lines with lone CRs.
        const QByteArray loneCrs = QByteArray("-\n").repeated(300) + QByteArray("a\rb\r\n").repeated(80);
        const QByteArray tabs(200, '\t');
        const QByteArray shortLines = QByteArray("a\r\n").repeated(20);
        // After a line in a code page, the next is read alone.
        QTest::newRow("read alone") << loneCrs + "\xE9\r\n" + tabs + "x\r\n" + shortLines;
        QTest::newRow("in a run") << loneCrs + tabs + "x\r\n" + shortLines;
        QTest::newRow("UTF-8 read alone") << loneCrs + "\xE9\r\n" + tabs + "\xC3\xA9\r\n" + shortLines;
        QTest::newRow("UTF-8 in a run") << loneCrs + tabs + "\xC3\xA9\r\n" + shortLines;
    }

    void asWideWhenLinesMovedInTheRoom()
    {
        QFETCH(QByteArray, bytes);
        Form1->LoadTextFile(WriteFile(QStringLiteral("moved.txt"), bytes));
        const int loaded = SettledRange();
        const QString text = View()->Text();
        View()->Clear();
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        for (QByteArray line : lines) {
            line.replace('\r', "");
            const QString decoded = QString::fromUtf8(line);
            if (decoded.size() != line.size())
                View()->Lines().Add(decoded);
            else
                View()->Lines().Add(std::string_view(line.constData(), std::size_t(line.size())));
        }
        QCOMPARE(View()->Text(), text);
        QCOMPARE(SettledRange(), loaded);
    }

    // A load cut short by the view's capacity or a NUL inside a block read into the view's
    // room, with lines of every kind before it and unread lines after it, keeps exactly the
    // text before the cut.
    void cutInsideABlockReadIntoTheRoom_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("kept");
        const QByteArray lines = QByteArray("e|-3-|\r\nwords\r\nlone\rCR\r\ncaf\xC3\xA9\r\n\xE9t\xE9\r\n").repeated(40);
        // The code-page line reads in the view's Greek character set.
        const QString text = QString::fromUtf8(
            "e|-3-|\r\nwords\r\nloneCR\r\ncaf\xC3\xA9\r\n\xCE\xB9t\xCE\xB9\r\n");
        const QString all = text.repeated(40);
        QTest::newRow("capacity inside a run") << lines << 700 << all.left(700);
        QTest::newRow("capacity inside a UTF-8 line") << lines << 7 * 40 + 27 << all.left(7 * 40 + 27);
        QTest::newRow("NUL after many lines")
            << lines + QByteArray("bin\0ary\r\n", 10) + lines << 0 << all + QStringLiteral("bin");
    }

    void cutInsideABlockReadIntoTheRoom()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, capacity);
        QFETCH(QString, kept);
        View()->SetMaxLength(capacity);
        TModalWatcher watcher;
        const QByteArray path = WriteFile(QStringLiteral("cut.txt"), bytes);
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        QCOMPARE(View()->Text(), kept);
        QCOMPARE(View()->Document().CheckInvariants(), std::string());
    }

    // A file of UTF-8 lines, among them runs read together, is what its lines give added one
    // by one the way they always went in (a line beyond ASCII decoded, any other as bytes):
    // the same text, line starts, colours and horizontal range.
    void utf8FileAsItsLinesOneByOne_data()
    {
        QTest::addColumn<QByteArray>("rows");
        const auto times = [](const char* piece, int n) {
            QByteArray out;
            for (int i = 0; i < n; ++i)
                out += piece;
            return out;
        };
        const QByteArray e = "\xC3\xA9", note = "\xE2\x99\xAA", guitar = "\xF0\x9F\x8E\xB8";
        QTest::newRow("tablature beyond ASCII") << note + " Song\n" + note + " e|--1--|\n" + note
                + " B|--3--|\nascii\n|-|\ncaf" + e + "\n" + times("\xC3\xA9", 250) + "\n";
        QTest::newRow("CR LF breaks") << "caf" + e + "\r\n" + note + "|-|\r\n" + times("\xD0\xB4", 240)
                + "\r\nz\r\n";
        QTest::newRow("widest in units, not bytes") << "x\n" + times("\xF0\x9F\x8E\xB8", 120) + "\n"
                + times("\xC3\xA9", 230) + "\n" + times("\xE2\x99\xAA", 180) + "\n";
        QTest::newRow("tabs in a UTF-8 run")
            << "first\n" + e + "\t\t" + times("\xC3\xA9", 200) + "\nok\t" + guitar + "\n";
        QTest::newRow("a line in a code page among them")
            << e + "\n" + note + "\n\xE9t\xE9\n" + note + "\n" + times("\xC3\xB1", 260) + "\n";
        QTest::newRow("short lines") << e + "\n"
                + times((e + "\n" + note + "|\n" + guitar + "\n").constData(), 200) + times("\xC3\xA9", 260) + "\n";
    }

    void utf8FileAsItsLinesOneByOne()
    {
        QFETCH(QByteArray, rows);
        // Below lines enough that the widest is never painted, where the range is what the
        // lines' characters were counted as (painting widens it to what it measured, and that
        // stays), then as the file is.
        for (const QByteArray& bytes : {QByteArray("-\n").repeated(300) + rows, rows}) {
            Form1->LoadTextFile(WriteFile(QStringLiteral("utf8.txt"), bytes));
            const int range = SettledRange();
            QVERIFY(range > 0);
            const QString text = View()->Text();
            const QList<TColor> colours = LineColours();
            std::vector<TCharPos> starts;
            for (TLineNo line = 0; line < View()->Document().LineCount(); ++line)
                starts.push_back(View()->Document().LineStart(line));

            View()->Clear();
            QList<QByteArray> lines = bytes.split('\n');
            lines.removeLast();
            for (QByteArray line : lines) {
                if (line.endsWith('\r'))
                    line.chop(1);
                View()->SelAttributes().SetColor(line.contains('|') ? clTabLine : LineColour);
                const QString decoded = QString::fromUtf8(line);
                if (decoded.toUtf8() == line && decoded.size() != line.size())
                    View()->Lines().Add(decoded);
                else
                    View()->Lines().Add(std::string_view(line.constData(), std::size_t(line.size())));
            }
            QCOMPARE(View()->Text(), text);
            QCOMPARE(LineColours(), colours);
            std::vector<TCharPos> added;
            for (TLineNo line = 0; line < View()->Document().LineCount(); ++line)
                added.push_back(View()->Document().LineStart(line));
            QCOMPARE(added, starts);
            QCOMPARE(SettledRange(), range);
        }
    }

    // The file exists and has content, so an empty view must come from the shape of the path. The
    // text has length 0 here, unlike a file that can't be opened, which leaves one empty line.
    void pathEndingInBracketReadsNothing()
    {
        WriteFile(QStringLiteral("[folder]"), "never read\n");
        const QByteArray path = QFile::encodeName(m_dir.path()) + "/[folder]";
        Form1->LoadTextFile(path);
        QCOMPARE(View()->GetTextLen(), TCharPos(0));
        QCOMPARE(View()->SelStart(), TCharPos(0));
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString::fromLocal8Bit(path));
        QCOMPARE(View()->DefAttributes().Color(), clSilver);
    }

    void fileThatCannotBeOpened()
    {
        TModalWatcher watcher;
        Form1->LoadTextFile(QFile::encodeName(m_dir.path()) + "/missing.txt");
        QCOMPARE(View()->Text(), QStringLiteral("\r\n"));
        QCOMPARE(View()->Document().AttributesAt(0).Color, clSilver);
        Form1->LoadTextFile(QFile::encodeName(m_dir.path()));  // a folder
        QCOMPARE(View()->Text(), QStringLiteral("\r\n"));
        Form1->LoadTextFile(WriteFile(QStringLiteral("good.txt"), "good\n"));
        QCOMPARE(View()->Text(), QStringLiteral("good\r\n"));
        // Gives a message that was only queued the chance to appear before the watcher is checked.
        QCoreApplication::processEvents();
        QVERIFY(watcher.seen.empty());
    }

    void viewRefusesALine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("kept");
        QTest::newRow("NUL in line 2") << QByteArray("one\r\ntw\0o\r\nthree\r\n", 18) << 0
                                       << QStringLiteral("one\r\ntw");
        QTest::newRow("NUL first") << QByteArray("\0abc", 4) << 0 << QString();
        QTest::newRow("capacity reached in a line")
            << QByteArray("12345\r\n67890\r\n") << 10 << QStringLiteral("12345\r\n678");
        QTest::newRow("capacity reached in a break")
            << QByteArray("12345\r\n67890\r\n") << 13 << QStringLiteral("12345\r\n67890");
        // Beyond ASCII the capacity counts UTF-16 units, and a cut may fall inside a pair.
        QTest::newRow("capacity in units")
            << QByteArray("\xC3\xA9\xC3\xA9\r\nxyz\r\n") << 5 << QString::fromUtf8("\xC3\xA9\xC3\xA9\r\nx");
        QTest::newRow("capacity reached inside a pair")
            << QByteArray("ab\r\n\xF0\x9F\x8E\xB8z\r\n") << 5 << QStringLiteral("ab\r\n") + QChar(0xD83C);
        QTest::newRow("capacity reached in the break of a UTF-8 line")
            << QByteArray("first\r\n\xC3\xA9\xC3\xA9\r\n\xC3\xA9\xC3\xA9\r\n") << 10
            << QString::fromUtf8("first\r\n\xC3\xA9\xC3\xA9");
        QTest::newRow("NUL in a UTF-8 line") << QByteArray("\xC3\xA9\r\n\xC3\xA9\xC3\xA9\r\nw\xC3\xA9\0o\r\n", 17)
                                             << 0 << QString::fromUtf8("\xC3\xA9\r\n\xC3\xA9\xC3\xA9\r\nw\xC3\xA9");
    }

    void viewRefusesALine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, capacity);
        QFETCH(QString, kept);
        View()->SetMaxLength(capacity);
        TModalWatcher watcher;
        const QByteArray path = WriteFile(QStringLiteral("bad.bin"), bytes);
        // The refusal is expected as a single critical message once the load runs through
        // Dispatch, which then returns normally so that the checks below are reached.
        Application->Dispatch([&] { Form1->LoadTextFile(path); });
        QCOMPARE(watcher.Texts(), QStringList{QStringLiteral("RichEdit line insertion error.")});
        QVERIFY(watcher.seen.front().critical);
        QCOMPARE(View()->Text(), kept);
        QCOMPARE(View()->SelStart(), View()->GetTextLen());  // the caret was not put back at 0
        QCOMPARE(Form1->StatusBar1->Panels(0).Text(), QString::fromLocal8Bit(path));
        // The next load starts afresh.
        View()->SetMaxLength(0);
        Form1->LoadTextFile(WriteFile(QStringLiteral("good.txt"), "good\n"));
        QCOMPARE(View()->Text(), QStringLiteral("good\r\n"));
    }

    // A second load must replace the text and not add to it.
    void sameFileTwiceGivesTheSame()
    {
        const QByteArray path = WriteFile(QStringLiteral("tab.txt"), "a|b\nc\n");
        Form1->LoadTextFile(path);
        const QString text = View()->Text();
        const QList<TColor> colours = LineColours();
        Form1->LoadTextFile(path);
        QCOMPARE(View()->Text(), text);
        QCOMPARE(LineColours(), colours);
    }

    void realTablatureFixture()
    {
        const QByteArray path = QFile::encodeName(qEnvironmentVariable("ONDRIVEL_FIXTURES"))
            + "/real/chordpro-a2crd-t113.crd";
        Form1->LoadTextFile(path);
        QFile file(QString::fromLocal8Bit(path));
        // Stops the test when the fixture is missing, since LoadTextFile reports no error for
        // that.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const QList<TColor> colours = LineColours();
        // A final LF makes split return an extra empty part, which is no line of the view:
        // "a\nb\n" splits into three parts but gives two colours.
        QCOMPARE(colours.size(), lines.size() - (lines.back().isEmpty() ? 1 : 0));
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(colours[i], lines[i].contains('|') ? clTabLine : clSilver);
    }
};

// The moc include has to stay below the class, because the generated code needs its full
// declaration.
ONDRIVEL_APP_TEST_MAIN(TestLoader)
#include "tst_loader.moc"
