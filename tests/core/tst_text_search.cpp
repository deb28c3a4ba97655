// Tests of the view's search over a document: exact and case-folded, whole words and their
// edges, ranges, and agreement with a plain model over every stored form.
#include "text_search.h"

#include <QTest>

#include <random>
#include <string>

namespace {

// Checks FindText in two ways: against expected positions written out by hand, and against
// ModelFind, a slow search over the document's decoded text. Each test fills a TDocument through
// the append calls, and the character set handed to Attributes decides how stored bytes read as
// text. Positions count UTF-16 units of document.Text(), and -1 stands for no occurrence. findText
// holds the model to the same rows as FindText, so agreesWithModel can compare the two on random
// documents where no answer is written down.
TTextAttributes Attributes(TFontCharset charset)
{
    TTextAttributes attributes;
    attributes.Name = QStringLiteral("Courier New");
    attributes.Size = 10;
    attributes.Charset = charset;
    return attributes;
}

// The characters the model series draws from. Bytes above 127 are Greek under GREEK_CHARSET
// (0xD3 Σ, 0xF3 σ, 0xF2 ς, 0xE1 α, 0xC1 Α).
const std::string kByteAlphabet = "aAb_1 -.\xD3\xF3\xF2\xE1\xC1";
// ß and é have no code in the Greek character set, so lines drawn from here hold text that lines
// of Greek bytes cannot.
const std::u16string kTextAlphabet = u"aAb_1 -.ßΣσςαΑé";

// Letters, digits and "_" of the texts these tests use.
bool IsWordCharacter(char16_t c)
{
    // A letter added to an alphabet or to a row's text belongs here too, or the model takes it for
    // a word's edge. Letters found only in a needle, such as δ, can stay out: the model asks only
    // about neighbours in the text.
    const std::u16string_view beyondAscii = u"ßΣσςαΑéΟΔχΧ";
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
        || beyondAscii.find(c) != std::u16string_view::npos;
}

// What the search must give, found the plainest way: every position in turn.
TCharPos ModelFind(const std::u16string& text, const std::u16string& needle, TCharPos start, TCharPos length,
                   TFindOptions options)
{
    const TCharPos size = TCharPos(text.size());
    // A start of -5 becomes 0; a start of 9 in "abc" becomes 3, where no needle fits.
    start = std::clamp<TCharPos>(start, 0, size);
    // A negative length reaches to the end of the text. Any other length counts from the clamped
    // start, so start -5 with length 3 covers [0, 3), not an empty range.
    const TCharPos end = length < 0 ? size : std::min(size, start + length);
    const QString wanted = QString::fromStdU16String(needle);
    const Qt::CaseSensitivity sensitivity = options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // An empty needle never enters the loop and so gives -1. The whole needle must fit before end:
    // for "cde" in "abcdef" with length 4, position 2 would need 2 + 3 <= 4, so the loop stops
    // before trying it.
    for (TCharPos pos = start; !needle.empty() && pos + TCharPos(needle.size()) <= end; ++pos) {
        const QString here = QString::fromStdU16String(text.substr(std::size_t(pos), needle.size()));
        // Both sides have the same number of units, so folding never matches a stretch longer or
        // shorter than the needle.
        if (here.compare(wanted, sensitivity) != 0)
            continue;
        const TCharPos after = pos + TCharPos(needle.size());
        // The test for position 0 must come first, as there is no character before it to read. The
        // neighbour comes from the whole text: "xone" searched from 1 still sees the x and is
        // refused.
        const bool leftClear = pos == 0 || !IsWordCharacter(text[std::size_t(pos - 1)]);
        // Compared with size, not end: in "oneself" with length 3 the range stops at 3, but the
        // "s" there still joins the word.
        const bool rightClear = after == size || !IsWordCharacter(text[std::size_t(after)]);
        if (!options.WholeWord || (leftClear && rightClear))
            return pos;
    }
    return -1;
}

}  // namespace

// Qt Test runs the private slots in the order declared, and findText once for each row that
// findText_data adds.
class TstTextSearch : public QObject {
    Q_OBJECT

private slots:
    void findText_data();
    void findText();
    void findsInBytesAsTheyAreShown();
    void agreesWithModel();
};

void TstTextSearch::findText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    // Values in a row must have exactly the column's type, hence the qint64 casts below: a plain 0
    // would be an int, which Qt Test rejects.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<qint64>("found");

    QTest::newRow("first") << "one two one"
                           << "one" << qint64(0) << qint64(-1) << true << false << qint64(0);
    QTest::newRow("after the start") << "one two one"
                                     << "one" << qint64(1) << qint64(-1) << true << false << qint64(8);
    QTest::newRow("case differs") << "One"
                                  << "one" << qint64(0) << qint64(-1) << true << false << qint64(-1);
    QTest::newRow("case folded") << "x One"
                                 << "oNE" << qint64(0) << qint64(-1) << false << false << qint64(2);
    // Lower-casing alone would turn Σ into σ, which still differs from ς; case folding brings all
    // three together.
    QTest::newRow("Greek folded, final sigma") << "ΟΔΟΣ"
                                               << "οδος" << qint64(0) << qint64(-1) << false << false << qint64(0);
    QTest::newRow("range cuts the occurrence") << "abcdef"
                                               << "cde" << qint64(0) << qint64(4) << true << false << qint64(-1);
    // The range's end is exclusive: "cde" takes units 2 to 4, so 5 is the smallest length that
    // holds it.
    QTest::newRow("occurrence ends on the range's end")
        << "abcdef"
        << "cde" << qint64(0) << qint64(5) << true << false << qint64(2);
    QTest::newRow("folded, range cuts the occurrence")
        << "abcDEF"
        << "cde" << qint64(0) << qint64(4) << false << false << qint64(-1);
    QTest::newRow("start before the text") << "abc"
                                           << "a" << qint64(-5) << qint64(-1) << true << false << qint64(0);
    QTest::newRow("start beyond the text") << "abc"
                                           << "c" << qint64(9) << qint64(-1) << true << false << qint64(-1);
    QTest::newRow("length beyond the text") << "abc"
                                            << "c" << qint64(1) << qint64(99) << true << false << qint64(2);
    QTest::newRow("empty needle") << "abc"
                                  << "" << qint64(0) << qint64(-1) << true << false << qint64(-1);
    QTest::newRow("needle longer than the text")
        << "ab"
        << "abc" << qint64(0) << qint64(-1) << false << false << qint64(-1);
    QTest::newRow("a break") << "a\r\nb"
                             << "\r\n"
                             << qint64(0) << qint64(-1) << true << false << qint64(1);

    // Whole words: the character on either side of the occurrence decides, inside the range
    // or not; a letter, a digit and "_" each join a word.
    QTest::newRow("word: alone in the text") << "one"
                                             << "one" << qint64(0) << qint64(-1) << true << true << qint64(0);
    QTest::newRow("word: letter on the left") << "xone one"
                                              << "one" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: letter on the right") << "ones one"
                                               << "one" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: digit on the right") << "one1 one"
                                              << "one" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: _ on the right") << "one_ one"
                                          << "one" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: Greek letter on the right")
        << "oneσ one"
        << "one" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: letter on the right, folded")
        << "ONEs One"
        << "one" << qint64(0) << qint64(-1) << false << true << qint64(5);
    QTest::newRow("word: letter right of the range")
        << "oneself"
        << "one" << qint64(0) << qint64(3) << true << true << qint64(-1);
    QTest::newRow("word: letter left of the range")
        << "xone"
        << "one" << qint64(1) << qint64(-1) << true << true << qint64(-1);
    QTest::newRow("word: ends at the end of the text")
        << "a one"
        << "one" << qint64(0) << qint64(-1) << true << true << qint64(2);
    QTest::newRow("word: punctuation on both sides")
        << "(one)"
        << "one" << qint64(0) << qint64(-1) << true << true << qint64(1);
    // The break counts as two units, 3 and 4, which puts "two" at 5.
    QTest::newRow("word: after a break") << "one\r\ntwo"
                                         << "two" << qint64(0) << qint64(-1) << true << true << qint64(5);
    QTest::newRow("word: before a break") << "two\r\none"
                                          << "two" << qint64(0) << qint64(-1) << true << true << qint64(0);
    // Position 0 has an "a" on its right and position 1 an "a" on its left. A search that skipped
    // the needle's length after a refusal could miss candidates, so each step is one unit.
    QTest::newRow("word: overlapping candidates") << "aaa aa"
                                                  << "aa" << qint64(0) << qint64(-1) << true << true << qint64(4);
    // Position 1 is refused for the "a" before it; position 2 has only "-" before it and the
    // text's end after it.
    QTest::newRow("word: the next candidate starts one further")
        << "a--"
        << "-" << qint64(0) << qint64(-1) << true << true << qint64(2);
    // The candidates at 0 and 6 fail on opposite sides, the first for its "s", the second for its
    // "x".
    QTest::newRow("word: none") << "ones xone"
                                << "one" << qint64(0) << qint64(-1) << false << true << qint64(-1);
}

void TstTextSearch::findText()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(qint64, found);
    TDocument document;
    // The text goes in already decoded; the Greek rows expect it to be found unchanged although
    // the attributes name ANSI_CHARSET.
    document.Append(text.toStdU16String(), Attributes(ANSI_CHARSET));
    const TFindOptions options{matchCase, wholeWord};
    QCOMPARE(FindText(document, needle.toStdU16String(), start, length, options), found);
    // The model reads the text back from the document, so both searches count positions in the
    // same string.
    QCOMPARE(ModelFind(document.Text(), needle.toStdU16String(), start, length, options), found);
}

// Bytes are searched as the character set of their attributes shows them: 0xD7 is Greek
// capital chi (a letter, so it joins a word) under the Greek set, and the multiplication
// sign under the Western one.
void TstTextSearch::findsInBytesAsTheyAreShown()
{
    TDocument document;
    // The space also ends the \xD7 escape; a hexadecimal digit in its place would be read as part
    // of it.
    document.AppendBytes("one\xD7 one", Attributes(GREEK_CHARSET));
    QCOMPARE(FindText(document, u"oneχ", 0, -1, {false, false}), 0);
    // The first "one" is followed by the letter Χ, so only the one at 5 stands alone.
    QCOMPARE(FindText(document, u"one", 0, -1, {true, true}), 5);
    // The bytes stay as they were appended; only their reading changes, and the three checks below
    // depend on that.
    document.SetCharset(0, document.Length(), ANSI_CHARSET);
    QCOMPARE(FindText(document, u"oneχ", 0, -1, {false, false}), -1);
    QCOMPARE(FindText(document, u"one\u00D7", 0, -1, {true, false}), 0);
    // With × beside it, the first "one" is now a whole word.
    QCOMPARE(FindText(document, u"one", 0, -1, {true, true}), 0);
}

// A fixed series of documents mixing lines of bytes and lines of decoded text, searched with
// needles cut from them (and changed a little) over random ranges with every option.
void TstTextSearch::agreesWithModel()
{
    // The C++ standard fixes this generator's output, so a failing round can be repeated. Adding,
    // removing or reordering a pick changes everything drawn after it.
    std::mt19937 random(20261224);
    // Gives 0 to n - 1, and n must not be 0. A remainder is used because the results of the
    // standard distributions differ between libraries.
    const auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    int searches = 0;
    int hits = 0;
    for (int round = 0; round < 60; ++round) {
        TDocument document;
        const int lines = 1 + int(pick(6));
        for (int line = 0; line < lines; ++line) {
            const std::size_t size = pick(40);
            if (pick(2) == 0) {
                std::string bytes;
                for (std::size_t i = 0; i < size; ++i)
                    bytes += kByteAlphabet[pick(kByteAlphabet.size())];
                document.AppendBytesLine(bytes, Attributes(GREEK_CHARSET));
            } else {
                std::u16string text;
                for (std::size_t i = 0; i < size; ++i)
                    text += kTextAlphabet[pick(kTextAlphabet.size())];
                document.AppendLine(text, Attributes(GREEK_CHARSET));
            }
        }
        const std::u16string text = document.Text();
        const TCharPos size = TCharPos(text.size());
        for (int search = 0; search < 40; ++search) {
            const TCharPos from = TCharPos(pick(std::size_t(size)));
            // One to four units, fewer when the text ends first. The cut can cross a break, and so
            // join a line of bytes to a line of decoded text.
            std::u16string needle = text.substr(std::size_t(from), 1 + pick(4));
            if (pick(3) == 0 && !needle.empty()) {
                const QChar first(needle[0]);
                // Characters without case, such as "1" or "_", stay as they are, and so does ß,
                // which has no single-unit capital here.
                needle[0] = (first.isUpper() ? first.toLower() : first.toUpper()).unicode();
            }
            // Runs from -1 to size: for a text of 10, pick(12) gives 0 to 11, less one. Both ends
            // are thus tried, a start before the text and one just past its last unit.
            const TCharPos start = TCharPos(pick(std::size_t(size + 2))) - 1;
            // The same span, where -1 means up to the end of the text and 0 an empty range.
            const TCharPos length = TCharPos(pick(std::size_t(size + 2))) - 1;
            const TFindOptions options{pick(2) == 0, pick(2) == 0};
            const TCharPos expected = ModelFind(text, needle, start, length, options);
            const TCharPos found = FindText(document, needle, start, length, options);
            if (found != expected) {
                // QFAIL leaves the function, so the first disagreement ends the series. The needle
                // goes in before the later markers are filled, which works because neither
                // alphabet contains "%".
                QFAIL(qPrintable(QStringLiteral("round %1: \"%2\" in [%3, +%4) case %5 word %6: %7, expected %8")
                                     .arg(round)
                                     .arg(QString::fromStdU16String(needle))
                                     .arg(start.Value())
                                     .arg(length.Value())
                                     .arg(options.MatchCase)
                                     .arg(options.WholeWord)
                                     .arg(found.Value())
                                     .arg(expected.Value())));
            }
            // Without a failure this reaches 60 * 40 = 2400, so the check below wants more than
            // 300 hits and fewer than 2100.
            ++searches;
            hits += found >= 0;
        }
    }
    // The series must reach both outcomes often, or it proves little.
    QVERIFY2(hits > searches / 8 && hits < searches * 7 / 8,
             qPrintable(QStringLiteral("%1 of %2").arg(hits).arg(searches)));
}

// Runs the tests without creating an application object. The moc file is included here because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TstTextSearch)
#include "tst_text_search.moc"
