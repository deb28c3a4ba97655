// Tests of line decoding: strict UTF-8, the Windows code pages, nothing lost, display names.
#include "decoding.h"
#include "files/display_name.h"
#include "line_reader.h"

#include <QFile>
#include <QTest>

#include <string>
#include <vector>

namespace {

// The view borrows the array's memory, so the array must outlive it and stay unchanged while it is
// in use. Its length comes from size() rather than from a terminator, so the rows with a NUL
// inside reach the decoder whole.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Spells text as its UTF-16 units in hex, so a failed comparison shows invisible characters and
// exact code values. U+1F3B8, for instance, reads "d83c dfb8", one group for each half of its
// surrogate pair, and empty text gives an empty string.
QString Codes(const QString& text)
{
    QStringList codes;
    for (QChar c : text)
        codes << QString::number(c.unicode(), 16).rightJustified(4, '0');
    return codes.join(' ');
}

// An empty result means that the variable is unset or the file did not open. Nothing fails here,
// so callers have to check the size before they rely on the lines.
std::vector<std::string> FixtureLines(const char* name)
{
    const QByteArray fixtures = qgetenv("ONDRIVEL_FIXTURES");
    std::vector<std::string> lines;
    if (fixtures.isEmpty())
        return lines;
    TLineReader reader(fixtures + '/' + name);
    if (!reader.IsOpen())
        return lines;
    std::string line;
    // Reading comes before the AtEnd test, so a file that opened gives at least one line even if
    // it holds nothing. That keeps an empty vector as the sign of a file that was not read.
    do {
        reader.ReadLine(line);
        lines.push_back(line);
    } while (!reader.AtEnd());
    return lines;
}

// A set belongs here only if its code page turns one byte into one character, because the test
// that walks this list compares the length of the text with the number of bytes. A double-byte set
// would break that count.
constexpr TFontCharset kSingleByteCharsets[] = {
    ANSI_CHARSET,    DEFAULT_CHARSET,    SYMBOL_CHARSET,     MAC_CHARSET,    GREEK_CHARSET,
    TURKISH_CHARSET, VIETNAMESE_CHARSET, HEBREW_CHARSET,     ARABIC_CHARSET, BALTIC_CHARSET,
    RUSSIAN_CHARSET, THAI_CHARSET,       EASTEUROPE_CHARSET, OEM_CHARSET};

}  // namespace

// Qt Test pairs slots by name: the one ending in _data fills a table, and its partner then runs
// once for each row. A new case therefore usually needs just another row, while a new slot must
// also be declared here.
class TstDecoding : public QObject {
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void highByteAtEveryOffset();
    void codePageName_data();
    void codePageName();
    void decodeLine_data();
    void decodeLine();
    void singleByteLinesKeepEveryByte_data();
    void singleByteLinesKeepEveryByte();
    void outputIsReplaced();
    void utf8StressFixture();
    void latin1Fixture();
    void windows1252Fixture();
    void displayName_data();
    void displayName();
};

void TstDecoding::validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<bool>("utf8");
    // Samples are written in hex because many are not valid text in any source encoding, and
    // fromHex carries a zero byte like any other.
    const auto row = [](const char* name, const char* hex, bool ascii, bool utf8) {
        QTest::newRow(name) << QByteArray::fromHex(hex) << ascii << utf8;
    };
    row("empty", "", true, true);
    row("ASCII", "612d7c0a7f", true, true);
    row("NUL", "00", true, true);
    row("two bytes", "c3a9", false, true);
    row("three bytes", "e282ac", false, true);
    row("four bytes", "f09f8eb8", false, true);
    // C2 80 is where two-byte forms begin: 2 * 64 + 0 = 128, the first code that does not fit in
    // one byte. A smaller lead, C0 or C1, could only spell a code below 128 and is refused further
    // down.
    row("lowest two bytes", "c280", false, true);
    row("highest", "f48fbfbf", false, true);
    row("last before surrogates", "ed9fbf", false, true);
    row("first after surrogates", "ee8080", false, true);
    row("BOM", "efbbbf", false, true);
    row("noncharacter U+FFFF", "efbfbf", false, true);
    // C0 AF would decode to 0 * 64 + 0x2F, a plain slash. UTF-8 allows just the shortest form of a
    // code, so this and the longer spellings of the slash below must fail.
    row("overlong slash (2)", "c0af", false, false);
    row("overlong C1", "c1bf", false, false);
    row("overlong slash (3)", "e080af", false, false);
    row("overlong 3 highest", "e09fbf", false, false);
    row("overlong slash (4)", "f08080af", false, false);
    row("overlong 4 highest", "f08fbfbf", false, false);
    // ED A0 80 works out as 0xD000 + 0x20 * 64 = 0xD800, the first surrogate. Together with ED 9F
    // BF and EE 80 80 above, the rows pin both edges of the forbidden range.
    row("surrogate first", "eda080", false, false);
    row("surrogate last", "edbfbf", false, false);
    row("surrogate pair", "eda0bdedb2a9", false, false);
    // One step past the F4 8F BF BF row: 4 * 0x40000 + 0x10 * 0x1000 = 0x110000. The lead F4 is
    // legal in itself, so the second byte has to be checked against it.
    row("above U+10FFFF", "f4908080", false, false);
    row("lead F5", "f5808080", false, false);
    row("lead FF", "ff", false, false);
    row("lone continuation", "80", false, false);
    row("cut off at the end", "61c3", false, false);
    row("cut off three", "e282", false, false);
    row("cut off four", "f09f8e", false, false);
    row("lead then ASCII", "c361", false, false);
    row("Windows-1252 quotes", "93616294", false, false);
    row("Latin-1 e acute", "e9", false, false);
}

void TstDecoding::validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ascii);
    QFETCH(bool, utf8);
    QCOMPARE(IsAscii(View(bytes)), ascii);
    QCOMPARE(IsValidUtf8(View(bytes)), utf8);
    // ASCII padding before and after changes nothing (the fast paths work on blocks).
    const QByteArray padded = QByteArray(37, 'x') + bytes + QByteArray(41, 'y');
    // The same expectations hold after padding, since an ASCII byte cannot complete a sequence:
    // "c3" cut off at the end becomes "c3" before a 'y' and stays invalid. With 37 bytes in front,
    // the sample starts 5 bytes into the third group of 16.
    QCOMPARE(IsAscii(View(padded)), ascii);
    QCOMPARE(IsValidUtf8(View(padded)), utf8);
    if (utf8) {
        // The units counted without decoding are those decoded, inside and across the blocks.
        std::u16string decoded;
        // Seventeen copies shift a sequence against the block edges: in the three-byte sample, the
        // copy starting at offset 15 runs across offset 16. The string decoded is shared by the
        // three texts, so leftovers from one would spoil the count of a later one.
        for (const QByteArray& text : {bytes, padded, bytes.repeated(17)}) {
            DecodeUtf8(View(text), decoded);
            QCOMPARE(Utf16Length(View(text)), decoded.size());
        }
    }
}

// The ASCII test runs in blocks of 64 and 16 bytes with a tail: one byte above 127 anywhere,
// in any block or the tail, makes a run not ASCII, and a run of ASCII of any length is.
void TstDecoding::highByteAtEveryOffset()
{
    // Lengths up to 200 give up to three blocks of 64 and tails of many sizes; 200 itself is 3 *
    // 64 + 8.
    for (std::size_t size = 0; size <= 200; ++size) {
        std::string bytes(size, 'a');
        QVERIFY2(IsAscii(bytes), qPrintable(QString::number(size)));
        for (std::size_t at = 0; at < size; ++at) {
            // The value changes with the offset, from 0x80 at 0 to 0xFF at 127 and then round
            // again, so the test does not hang on one particular high byte.
            bytes[at] = char(0x80 | (at & 0x7F));
            QVERIFY2(!IsAscii(bytes), qPrintable(QStringLiteral("%1 at %2").arg(size).arg(at)));
            // The byte goes back to ASCII before the next offset is tried. Otherwise the high
            // bytes would pile up, and an earlier one could hide that the current one was missed.
            bytes[at] = char(at & 0x7F);
        }
    }
}

void TstDecoding::codePageName_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ANSI") << int(ANSI_CHARSET) << QByteArray("windows-1252");
    QTest::newRow("default") << int(DEFAULT_CHARSET) << QByteArray("windows-1252");
    QTest::newRow("Greek") << int(GREEK_CHARSET) << QByteArray("windows-1253");
    QTest::newRow("Turkish") << int(TURKISH_CHARSET) << QByteArray("windows-1254");
    QTest::newRow("Hebrew") << int(HEBREW_CHARSET) << QByteArray("windows-1255");
    QTest::newRow("Arabic") << int(ARABIC_CHARSET) << QByteArray("windows-1256");
    QTest::newRow("Baltic") << int(BALTIC_CHARSET) << QByteArray("windows-1257");
    QTest::newRow("Vietnamese") << int(VIETNAMESE_CHARSET) << QByteArray("windows-1258");
    QTest::newRow("Russian") << int(RUSSIAN_CHARSET) << QByteArray("windows-1251");
    QTest::newRow("East Europe") << int(EASTEUROPE_CHARSET) << QByteArray("windows-1250");
    QTest::newRow("Thai") << int(THAI_CHARSET) << QByteArray("windows-874");
    // A number that matches no known set falls back to the same page as ANSI and the default.
    QTest::newRow("unknown number") << 99 << QByteArray("windows-1252");
}

void TstDecoding::codePageName()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray(CodePageName(TFontCharset(charset))), name);
}

void TstDecoding::decodeLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("expected");
    // A plain literal becomes a QByteArray that ends at its first NUL, so rows with a NUL inside
    // build theirs with an explicit length, on the expected side too.
    const auto row = [](const char* name, const QByteArray& bytes, TFontCharset charset, const QString& text) {
        QTest::newRow(name) << bytes << int(charset) << text;
    };
    row("empty", "", GREEK_CHARSET, "");
    row("ASCII staff", "e|---3---5h7---|", GREEK_CHARSET, "e|---3---5h7---|");
    row("ASCII controls and NUL", QByteArray("a\0\t\x1a\x7f", 5), GREEK_CHARSET,
        QString::fromUtf16(u"a\0\t\x1a\x7f", 5));
    // Valid UTF-8 wins over the charset: é comes out although the Greek code page has no such
    // letter.
    row("UTF-8 with the Greek set", "caf\xc3\xa9 \xce\xb1\xce\xb2", GREEK_CHARSET, QString::fromUtf16(u"café αβ"));
    row("UTF-8 with the ANSI set", "\xe2\x80\x9cq\xe2\x80\x9d", ANSI_CHARSET, QString::fromUtf16(u"\u201Cq\u201D"));
    row("UTF-8 four bytes", "\xf0\x9f\x8e\xb8!", GREEK_CHARSET, QString::fromUtf16(u"\U0001F3B8!"));
    row("UTF-8 BOM inside a line stays", "a\xef\xbb\xbf", GREEK_CHARSET, QString::fromUtf16(u"a\uFEFF"));
    row("Windows-1253 Greek", "\xe1\xe2\xe3 \xc1\xd9", GREEK_CHARSET, QString::fromUtf16(u"αβγ ΑΩ"));
    row("Windows-1253 accented", "\xdc\xdd\xa2", GREEK_CHARSET, QString::fromUtf16(u"άέΆ"));
    row("Windows-1252 curly quotes", "\x93quoted\x94", ANSI_CHARSET, QString::fromUtf16(u"\u201Cquoted\u201D"));
    row("Windows-1252 euro, dash", "\x80 \x96 \x85", DEFAULT_CHARSET, QString::fromUtf16(u"€ – …"));
    // Windows-1252 leaves these five positions undefined. They come out as the control characters
    // of the same number, 0x81 as U+0081, and not as a replacement character.
    row("Windows-1252 holes", "\x81\x8d\x8f\x90\x9d", ANSI_CHARSET,
        QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
    row("Latin-1 letters", "gr\xfc\xdf", ANSI_CHARSET, QString::fromUtf16(u"grüß"));
    row("same bytes, Greek set", "gr\xfc\xdf", GREEK_CHARSET, QString::fromUtf16(u"grόί"));
    row("Windows-1251 Russian", "\xcf\xf0\xe8", RUSSIAN_CHARSET, QString::fromUtf16(u"При"));
    row("Windows-1250", "\x8a\x9a", EASTEUROPE_CHARSET, QString::fromUtf16(u"Šš"));
    // One invalid sequence sends the whole line to the code page, its valid UTF-8 too.
    row("mixed line", "caf\xc3\xa9 caf\xe9", ANSI_CHARSET, QString::fromUtf16(u"cafÃ© café"));
    // CE B1 alone would be α, but the lone E1 makes the line invalid, so its bytes are read one by
    // one: CE is Ξ, B1 is ± and E1 is α.
    row("mixed line, Greek", "\xce\xb1 \xe1", GREEK_CHARSET, QString::fromUtf16(u"Ξ± α"));
    row("overlong slash", "\xc0\xaf", ANSI_CHARSET, QString::fromUtf16(u"À¯"));
    row("surrogate", "\xed\xa0\x80", ANSI_CHARSET, QString::fromUtf16(u"í\u00A0€"));
    row("above U+10FFFF", "\xf4\x90\x80\x80", ANSI_CHARSET, QString::fromUtf16(u"ô\u0090€€"));
    row("cut off at the end", "abc\xe2\x82", ANSI_CHARSET, QString::fromUtf16(u"abcâ‚"));
    row("cut off lead alone", "abc\xc3", ANSI_CHARSET, QString::fromUtf16(u"abcÃ"));
    row("NUL in a code-page line", QByteArray("\xe9\0\xe9", 3), ANSI_CHARSET, QString::fromUtf16(u"é\0é", 3));
}

void TstDecoding::decodeLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, charset);
    QFETCH(QString, expected);
    const QString got = DecodeLine(View(bytes), TFontCharset(charset));
    QCOMPARE(Codes(got), Codes(expected));
    // The overload that fills a caller's string must agree with the one that returns a QString.
    std::u16string out;
    DecodeLine(View(bytes), TFontCharset(charset), out);
    QCOMPARE(Codes(QString::fromStdU16String(out)), Codes(expected));
}

// Every byte of a line that is not UTF-8 becomes exactly one character in every single-byte
// code page, the undefined positions included, so no byte of a legacy file disappears.
void TstDecoding::singleByteLinesKeepEveryByte_data()
{
    QTest::addColumn<int>("charset");
    // The number leads the row name because several sets share a code page; ANSI and default would
    // otherwise both be called windows-1252.
    for (TFontCharset charset : kSingleByteCharsets)
        QTest::addRow("%d %s", int(charset), CodePageName(charset)) << int(charset);
}

void TstDecoding::singleByteLinesKeepEveryByte()
{
    QFETCH(int, charset);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    std::string high;
    for (int b = 255; b >= 128; --b)
        high.push_back(char(b));
    // Each sample must be invalid UTF-8, or a sequence would shrink to fewer characters than
    // bytes. In all, 0x7F is followed by the lone continuation 0x80; high starts with FF, and
    // "\xc3" is a lead with nothing after it.
    for (const std::string& bytes : {all, high, std::string("x\xff"), std::string("\xc3"), all + all}) {
        const QString text = DecodeLine(bytes, TFontCharset(charset));
        QCOMPARE(qsizetype(text.size()), qsizetype(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Just the lower half has a fixed answer, the same code in every set of the list. What
            // a high byte becomes depends on the page, so only its presence is checked, through
            // the length.
            if (static_cast<unsigned char>(bytes[i]) < 0x80)
                QCOMPARE(text[qsizetype(i)].unicode(), char16_t(static_cast<unsigned char>(bytes[i])));
        }
    }
}

// One string passes through an ASCII line, a code-page line, a UTF-8 line and an empty one, so
// each way of decoding has to clear what the call before it left.
void TstDecoding::outputIsReplaced()
{
    std::u16string out = u"left over from before";
    DecodeLine("ab", GREEK_CHARSET, out);
    QCOMPARE(out, std::u16string(u"ab"));
    DecodeLine("\xe1", GREEK_CHARSET, out);
    QCOMPARE(out, std::u16string(u"α"));
    DecodeLine("\xc3\xa9", GREEK_CHARSET, out);
    QCOMPARE(out, std::u16string(u"é"));
    DecodeLine("", GREEK_CHARSET, out);
    QCOMPARE(out, std::u16string());
}

// Markus Kuhn's stress test: its valid lines come back as their own bytes, and each of its
// broken lines gives one character per byte.
void TstDecoding::utf8StressFixture()
{
    const auto lines = FixtureLines("real/kuhn-UTF-8-test.txt");
    QVERIFY2(lines.size() > 200, "the fixture cannot be read (ONDRIVEL_FIXTURES)");
    // The counts guard the loop: a validity test that put nearly all lines on one side would
    // otherwise leave the other branch almost unchecked.
    int valid = 0;
    int broken = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& bytes = lines[i];
        const QString text = DecodeLine(bytes, GREEK_CHARSET);
        if (IsValidUtf8(bytes)) {
            ++valid;
            QVERIFY2(text.toUtf8().toStdString() == bytes, qPrintable(QString("line %1").arg(i + 1)));
        } else {
            ++broken;
            QVERIFY2(std::size_t(text.size()) == bytes.size(), qPrintable(QString("line %1").arg(i + 1)));
        }
    }
    QVERIFY(valid > 100);
    QVERIFY(broken > 50);
    // Line 2.1.1 holds a NUL, which reaches the text as a character.
    bool nul = false;
    for (const auto& line : lines)
        nul = nul || DecodeLine(line, GREEK_CHARSET).contains(QChar(0));
    QVERIFY(nul);
}

void TstDecoding::latin1Fixture()
{
    const auto lines = FixtureLines("real/openlp-lobsinget-dem-herrn-latin1-crlf.sng");
    QVERIFY2(lines.size() == 27, "the fixture cannot be read (ONDRIVEL_FIXTURES)");
    QStringList texts;
    for (const auto& line : lines)
        texts << DecodeLine(line, ANSI_CHARSET);
    QVERIFY(texts.contains(QString::fromUtf16(u"Anbetung und Lob Ihm gebühret.")));
    // U+FFFD would mean that a byte was replaced instead of decoded, and '\r' that half of a CRLF
    // ending stayed on the line.
    for (const QString& text : texts)
        QVERIFY2(!text.contains(QChar(0xFFFD)) && !text.contains('\r'), qPrintable(text));
}

void TstDecoding::windows1252Fixture()
{
    const auto legacy = FixtureLines("derived/mollymalone-cp1252.cho");
    const auto original = FixtureLines("real/chordpro-mollymalone.cho");
    QVERIFY2(!legacy.empty() && legacy.size() == original.size(), "the fixtures cannot be read (ONDRIVEL_FIXTURES)");
    int quoted = 0;
    for (std::size_t i = 0; i < legacy.size(); ++i) {
        const QString text = DecodeLine(legacy[i], ANSI_CHARSET);
        // Both files hold the same song, so line i of one must match line i of the other; the
        // second is read as UTF-8 without the code under test.
        QCOMPARE(text, QString::fromStdString(original[i]));
        quoted += text.contains(QChar(0x201C)) ? 1 : 0;
    }
    // At least one line must carry a curly quote. It is 0x93 in Windows-1252 but a control
    // character in Latin-1, so without it the two pages could not be told apart here.
    QVERIFY(quoted > 0);
}

void TstDecoding::displayName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The blank at the end is part of the name and has to survive.
    QTest::newRow("ASCII") << QByteArray("/home/user/tabs/song.txt ") << QString("/home/user/tabs/song.txt ");
    QTest::newRow("UTF-8") << QByteArray("/tabs/caf\xc3\xa9.txt") << QString::fromUtf16(u"/tabs/café.txt");
    QTest::newRow("Latin-1 byte") << QByteArray("/tabs/caf\xe9.txt") << QString::fromUtf16(u"/tabs/café.txt");
    QTest::newRow("Windows-1252 bytes") << QByteArray("\x93x\x94\x80") << QString::fromUtf16(u"“x”€");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstDecoding::displayName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(Codes(DisplayName(bytes)), Codes(expected));
}

// The class is defined in a .cpp file and has Q_OBJECT, so the moc output included after this line
// is needed for it to link.
QTEST_MAIN(TstDecoding)
#include "tst_decoding.moc"
