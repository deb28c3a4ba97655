// Tests of names as they are shown: the character set of names that are not UTF-8, and the
// bidirectional controls shown as visible marks.
#include "files/display_name.h"
#include "files/volume_list.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <string>

class TstDisplayName : public QObject {
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
    void bidiControls_data();
    void bidiControls();
    void volumeLabel();
    void localeCharset_data();
    void localeCharset();
};

void TstDisplayName::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");  // the locale's single-byte set, or empty
    QTest::addColumn<QString>("shown");
    QTest::newRow("Greek under ISO-8859-7")
        << QByteArray("\xE1\xE2\xE3.txt") << QByteArray("ISO-8859-7") << QStringLiteral(u"\u03B1\u03B2\u03B3.txt");
    QTest::newRow("the same bytes without a legacy set")
        << QByteArray("\xE1\xE2\xE3.txt") << QByteArray() << QStringLiteral(u"\u00E1\u00E2\u00E3.txt");
    QTest::newRow("Cyrillic under KOI8-R")
        << QByteArray("\xF0\xD2\xC9") << QByteArray("KOI8-R") << QStringLiteral(u"\u041F\u0440\u0438");
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("caf\xC3\xA9") << QByteArray("ISO-8859-7")
                                       << QStringLiteral(u"caf\u00E9");
    QTest::newRow("a hole of the set as Latin-1")
        << QByteArray("\xE1\xFF") << QByteArray("ISO-8859-7") << QStringLiteral(u"\u03B1\u00FF");
    QTest::newRow("a set nobody knows")
        << QByteArray("\x93x\x94") << QByteArray("NO-SUCH-SET") << QStringLiteral(u"\u201Cx\u201D");
    QTest::newRow("ASCII") << QByteArray("song.txt") << QByteArray("ISO-8859-7") << QStringLiteral("song.txt");
}

void TstDisplayName::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, shown);
    QCOMPARE(DisplayName(bytes, charset), shown);
}

void TstDisplayName::bidiControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("RLO before an extension") << QStringLiteral(u"\u202Etxt.exe") << "<U+202E>txt.exe";
    QTest::newRow("isolates") << QStringLiteral(u"a\u2067b\u2069c\u2066d\u2068e")
                              << "a<U+2067>b<U+2069>c<U+2066>d<U+2068>e";
    QTest::newRow("embeddings and PDF")
        << QStringLiteral(u"\u202A\u202B\u202C\u202D") << "<U+202A><U+202B><U+202C><U+202D>";
    QTest::newRow("marks") << QStringLiteral(u"x\u200Ey\u200Fz\u061C") << "x<U+200E>y<U+200F>z<U+61C>";
    QTest::newRow("Hebrew letters stay")
        << QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD.txt") << QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD.txt");
    QTest::newRow("a zero-width joiner stays") << QStringLiteral(u"a\u200Db") << QStringLiteral(u"a\u200Db");
}

// Each control shows as a mark, in a name that is UTF-8 and in one that is not (Windows-1252
// has no such characters, so the second is the UTF-8 name's bytes behind a Latin-1 byte).
void TstDisplayName::bidiControls()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(ShowBidiControls(name), shown);
    QCOMPARE(DisplayName(name.toUtf8(), QByteArray()), shown);
    QCOMPARE(DisplayName("/music/" + name.toUtf8() + "/x", QByteArray()), "/music/" + shown + "/x");
}

// The drive box's text takes the label from the system as it is; its controls show too.
void TstDisplayName::volumeLabel()
{
    const std::optional<TVolume> volume = VolumeOf(
        TMountEntry{"/mnt/disk", "ext4", "/dev/sdb1", QStringLiteral(u"\u202EKSID"), true, true});
    QVERIFY(volume.has_value());
    QCOMPARE(volume->text, QStringLiteral("/mnt/disk [<U+202E>KSID]"));
    const std::optional<TVolume> named = VolumeOf(
        TMountEntry{"/mnt/\xE2\x80\xAEoof", "ext4", "/dev/sdb2", QString(), true, true});
    QVERIFY(named.has_value());
    QCOMPARE(named->text, QStringLiteral("/mnt/<U+202E>oof []"));
    // A removable volume shows its mount point alone.
    const std::optional<TVolume> stick = VolumeOf(
        TMountEntry{"/media/\xE2\x80\xAEkcits", "vfat", "/dev/sdc1", QStringLiteral("STICK"), true, true});
    QVERIFY(stick.has_value());
    QCOMPARE(stick->text, QStringLiteral("/media/<U+202E>kcits"));
}

void TstDisplayName::localeCharset_data()
{
    QTest::addColumn<QByteArray>("locale");  // generated with localedef for the test
    QTest::addColumn<QByteArray>("charmap");
    QTest::addColumn<QByteArray>("charset");  // what the locale reports
    QTest::addColumn<QString>("shown");       // of the bytes E1 E2 E3
    QTest::newRow("el_GR.ISO-8859-7") << QByteArray("el_GR") << QByteArray("ISO-8859-7")
                                      << QByteArray("ISO-8859-7") << QStringLiteral(u"\u03B1\u03B2\u03B3");
    QTest::newRow("el_GR.UTF-8") << QByteArray("el_GR") << QByteArray("UTF-8") << QByteArray()
                                 << QStringLiteral(u"\u00E1\u00E2\u00E3");
}

// The set comes from the locale the program runs under: the locale is made in a folder of
// the test's own (LOCPATH) and taken for LC_CTYPE only while the check runs.
void TstDisplayName::localeCharset()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, charmap);
    QFETCH(QByteArray, charset);
    QFETCH(QString, shown);
    QTemporaryDir place;
    QVERIFY(place.isValid());
    const QString name = QString::fromLatin1(locale + '.' + charmap);
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QString::fromLatin1(locale), QStringLiteral("-f"),
                     QString::fromLatin1(charmap), place.filePath(name)});
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit
        || !QFileInfo::exists(place.filePath(name)))
        QSKIP("localedef cannot make the locale here (is the locales package there?)");
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    qputenv("LOCPATH", place.path().toLocal8Bit());
    const bool taken = std::setlocale(LC_CTYPE, name.toLatin1().constData()) != nullptr;
    const QByteArray reported = LocaleSingleByteCharset();
    const QString decoded = DisplayName(QByteArray("\xE1\xE2\xE3"));
    std::setlocale(LC_CTYPE, before.c_str());
    qunsetenv("LOCPATH");
    QVERIFY(taken);
    QCOMPARE(reported, charset);
    QCOMPARE(decoded, shown);
}

QTEST_MAIN(TstDisplayName)
#include "tst_display_name.moc"
