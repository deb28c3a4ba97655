// Tests of TDocument: stored forms, decoding, line index, attributes as runs, search, the
// palette, and changes refused for lack of memory.
#include "decoding.h"
#include "../document_pieces.h"
#include "document.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Allocation failures on demand: while g_allocationsLeft is not negative, it counts down
// with each allocation, and the one that finds it at 0 fails.
static int g_allocationsLeft = -1;

// Replaces the global operator new for the whole test program, so allocations made by the document
// and by the standard containers pass through here. Memory taken directly with malloc is not
// counted.
void* operator new(std::size_t size)
{
    // With the counter at 2, two allocations succeed and the third finds 0 and fails. The counter
    // is switched off before the throw, so one setting causes one failure and the handling of the
    // exception can allocate again.
    if (g_allocationsLeft == 0) {
        g_allocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (g_allocationsLeft > 0)
        --g_allocationsLeft;
    // malloc may return null for a size of 0, but operator new must return a real pointer, so one
    // byte is asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free, which
// also accepts null.
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The compiler may call this form when it knows the size. It must release in the same way as the
// plain one, so both are replaced together.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Sets that differ in one argument are distinct palette entries, which is how the tests make as
// many as they want. Style and Pitch keep their defaults.
TTextAttributes Attributes(TColor color, int size = 10, const char* name = "Courier New")
{
    TTextAttributes attributes;
    attributes.Color = color;
    attributes.Size = size;
    attributes.Name = QString::fromLatin1(name);
    // With a Greek set, a byte above ASCII shows as another character than in Latin-1, so a test
    // notices when the character set is ignored.
    attributes.Charset = GREEK_CHARSET;
    return attributes;
}

// The plain model a document must agree with: per character its stored byte (or -1 for a
// character appended decoded), its decoded unit, and its attribute set.
struct TModel {
    // For a stored byte this is just the byte's value, a stand-by until Decode looks it up. The
    // vectors raw and attrs have one element for each unit here.
    std::u16string units;
    std::vector<int> raw;
    std::vector<TTextAttributes> attrs;
    std::u16string text;  // Decode() refreshes it

    // What each character shows as: a stored byte through its character set's code page.
    void Decode()
    {
        // Starts again from units each time, so the result follows the present character sets and
        // not those of an earlier call.
        text = units;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // The table covers the upper 128 bytes, so byte E9 is read at index 69 hex. ASCII
            // bytes need no lookup, and the -1 of decoded characters fails the comparison.
            if (raw[i] >= 0x80)
                text[i] = HighHalf(attrs[i].Charset)[std::size_t(raw[i] - 0x80)];
        }
    }

    // Turns a start and a length into a range within the text. The start is clamped first and the
    // length is then cut to what is left, so no sum can overflow. With 10 characters, start -5 and
    // length 8 give 0 to 8: the negative part of the start does not shorten the length.
    std::pair<TCharPos, TCharPos> Clamp(TCharPos start, TCharPos length) const
    {
        const TCharPos size = TCharPos(units.size());
        start = std::clamp<TCharPos>(start, 0, size);
        return {start, start + std::clamp<TCharPos>(length, 0, size - start)};
    }
    template <typename Edit>
    void Change(TCharPos start, TCharPos length, Edit edit)
    {
        const auto [from, to] = Clamp(start, length);
        for (TCharPos pos = from; pos < to; ++pos)
            edit(attrs[std::size_t(pos)]);
    }
    // The plain search at every position that the document's faster one must agree with. An
    // occurrence counts only if it lies wholly inside the clamped range; an empty needle finds
    // nothing.
    TCharPos Find(std::u16string_view needle, TCharPos start, TCharPos length) const
    {
        // Works on a copy because Decode writes to text and this method is const.
        TModel decoded = *this;
        decoded.Decode();
        const std::u16string& text = decoded.text;
        const auto [from, to] = Clamp(start, length);
        for (TCharPos pos = from; !needle.empty() && pos + TCharPos(needle.size()) <= to; ++pos) {
            if (std::u16string_view(text).substr(std::size_t(pos), needle.size()) == needle)
                return pos;
        }
        return -1;
    }
};

// A document and its model, changed together.
struct TTwin {
    TDocument document;
    TModel model;

    void Append(std::u16string_view text, const TTextAttributes& a)
    {
        // The document changes first. If it refuses by throwing, the lines below are not reached
        // and the model still equals the unchanged document, which tooManyAttributeSetsAtOnce
        // relies on.
        document.Append(text, a);
        model.units += text;
        model.raw.insert(model.raw.end(), text.size(), -1);
        model.attrs.insert(model.attrs.end(), text.size(), a);
    }
    void AppendLine(std::u16string_view text, const TTextAttributes& a)
    {
        document.AppendLine(text, a);
        Append(u"", a);
        // AppendLine adds the CR LF itself, so the model gets two more characters with the same
        // attributes, marked as decoded like the rest.
        model.units += std::u16string(text) + u"\r\n";
        model.raw.insert(model.raw.end(), text.size() + 2, -1);
        model.attrs.insert(model.attrs.end(), text.size() + 2, a);
    }
    void AppendBytes(std::string_view bytes, const TTextAttributes& a, bool line = false)
    {
        if (line)
            document.AppendBytesLine(bytes, a);
        else
            document.AppendBytes(bytes, a);
        // The line break is stored as bytes here, so in the model it gets the values 13 and 10 and
        // not -1.
        const std::string all = std::string(bytes) + (line ? "\r\n" : "");
        for (char c : all) {
            // The cast goes through unsigned char because char may be signed: byte E9 would
            // otherwise be widened to FFE9.
            model.units += char16_t(static_cast<unsigned char>(c));
            model.raw.push_back(static_cast<unsigned char>(c));
        }
        model.attrs.insert(model.attrs.end(), all.size(), a);
    }
    void Clear()
    {
        document.Clear();
        model = TModel();
    }
    // This setter and those below make the same change on both sides. The range is passed on
    // unclamped, so the document has to clamp it by itself to the same result as the model.
    void SetColor(TCharPos s, TCharPos n, TColor v)
    {
        document.SetColor(s, n, v);
        model.Change(s, n, [v](TTextAttributes& a) { a.Color = v; });
    }
    void SetName(TCharPos s, TCharPos n, const QString& v)
    {
        document.SetName(s, n, v);
        model.Change(s, n, [&v](TTextAttributes& a) { a.Name = v; });
    }
    // More than an attribute changes here: Decode reads the stored bytes through the new set, so
    // the expected text changes as well.
    void SetCharset(TCharPos s, TCharPos n, TFontCharset v)
    {
        document.SetCharset(s, n, v);
        model.Change(s, n, [v](TTextAttributes& a) { a.Charset = v; });
    }
    void SetSize(TCharPos s, TCharPos n, int v)
    {
        document.SetSize(s, n, v);
        model.Change(s, n, [v](TTextAttributes& a) { a.Size = v; });
    }
    void SetStyle(TCharPos s, TCharPos n, TFontStyles v)
    {
        document.SetStyle(s, n, v);
        model.Change(s, n, [v](TTextAttributes& a) { a.Style = v; });
    }
    void SetPitch(TCharPos s, TCharPos n, TFontPitch v)
    {
        document.SetPitch(s, n, v);
        model.Change(s, n, [v](TTextAttributes& a) { a.Pitch = v; });
    }
    void Assign(TCharPos s, TCharPos n, const TTextAttributes& v)
    {
        document.Assign(s, n, v);
        model.Change(s, n, [&v](TTextAttributes& a) { a = v; });
    }

    // Empty when the document holds what the model holds: text, attributes, runs, lines.
    QString Mismatch() const;
};

// Returns the first difference as text. The cheaper structural check comes first, since the later
// comparisons read through the structures it examines.
QString TTwin::Mismatch() const
{
    const std::string broken = document.CheckInvariants();
    if (!broken.empty())
        return QString::fromStdString(broken);
    TModel decoded = model;
    decoded.Decode();
    // Equal texts also mean equal lengths, so the positions used from here on are valid indices
    // into the model's vectors.
    if (document.Text() != decoded.text)
        return "text differs";
    // The whole text has been compared already, so single characters are only sampled, in widening
    // steps: 0, 1, 2, 3, 5, 7, 10, 14 and so on.
    for (TCharPos pos = 0; pos < document.Length(); pos += 1 + pos / 3) {
        if (document.CharAt(pos) != decoded.text[std::size_t(pos)])
            return QString("character differs at %1").arg(pos.Value());
        // Characters that were appended decoded have -1 and are passed over, because the model
        // does not know what the document stores for them.
        if (decoded.raw[std::size_t(pos)] >= 0
            && static_cast<unsigned char>(document.Bytes(pos, 1)[0]) != decoded.raw[std::size_t(pos)])
            return QString("stored byte differs at %1").arg(pos.Value());
    }
    const auto& attrs = model.attrs;
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        if (!(document.AttributesAt(pos) == attrs[std::size_t(pos)]))
            return QString("attributes differ at %1").arg(pos.Value());
    }
    // Walks from run to run and asks three things: the run is not empty, its characters share one
    // attribute set, and it does not stop while the next character has the same set.
    for (TCharPos pos = 0; pos < document.Length();) {
        const TCharPos end = document.RunEnd(pos, document.Length());
        // Also keeps the loop from standing still, as pos moves on by the end of the run.
        if (end <= pos)
            return QString("empty run at %1").arg(pos.Value());
        for (TCharPos i = pos; i < end; ++i) {
            if (!(attrs[std::size_t(i)] == attrs[std::size_t(pos)]))
                return QString("run from %1 to %2 is not uniform").arg(pos.Value()).arg(end.Value());
        }
        if (end < document.Length() && attrs[std::size_t(end)] == attrs[std::size_t(pos)])
            return QString("run from %1 ends early at %2").arg(pos.Value()).arg(end.Value());
        pos = end;
    }
    // The model counts LFs alone, as a CR makes no line by itself, and adds one for the line that
    // follows the last break, even if that is empty.
    const TLineNo lines = 1 + TLineNo(std::count(model.units.begin(), model.units.end(), u'\n'));
    if (document.LineCount() != lines)
        return QString("%1 lines, expected %2").arg(document.LineCount().Value()).arg(lines.Value());
    return {};
}

// A macro and not a function, so that a failure returns from the test itself and reports the
// test's line. The do-while makes it a single statement, which lets it stand under an if without
// braces.
#define VERIFY_TWIN(twin, what)                                                                                   \
    do {                                                                                                          \
        const QString mismatch = (twin).Mismatch();                                                               \
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("%1: %2").arg(what).arg(mismatch)));                      \
    } while (false)

}  // namespace

class TstDocument : public QObject {
    Q_OBJECT

private slots:
    void emptyDocument();
    void lineIndex_data();
    void lineIndex();
    void breakSplitOverAppends();
    void lineIndexOfALongLoad_data();
    void lineIndexOfALongLoad();
    void view_data();
    void view();
    void runEnd();
    void setOneAttribute_data();
    void setOneAttribute();
    void rangesAreClamped_data();
    void rangesAreClamped();
    void assignWholeText();
    void revisionCountsChanges();
    void find_data();
    void find();
    void findOneCharacter_data();
    void findOneCharacter();
    void paletteWholeTextRecolouredAgainAndAgain();
    void paletteOneCharacterAtATime();
    void paletteAppendsInNewAttributesOldLinesRestyled();
    void paletteFindNotesOnALongTablatureRepeated();
    void paletteClearedBetweenLoads();
    void tooManyAttributeSetsAtOnce();
    void clearStartsAfresh();
    void randomEditsAgreeWithModel();
    void storedForms_data();
    void storedForms();
    void findBeyondAscii_data();
    void findBeyondAscii();
    void findWorstCase();
    void findInARowAgreesWithText_data();
    void findInARowAgreesWithText();
    void findAfterAnyFindAgreesWithText_data();
    void findAfterAnyFindAgreesWithText();
    void findBeyondAsciiAcrossPieces();
    void recolourOccurrences_data();
    void recolourOccurrences();
    void refusedChangesLeaveItAsItWas_data();
    void refusedChangesLeaveItAsItWas();
    void refusedForThePaletteLeavesItAsItWas();
    void lineRefusedForThePaletteLeavesNoTrace_data();
    void lineRefusedForThePaletteLeavesNoTrace();
    void linesInARunAreStoredAsOneByOne_data();
    void linesInARunAreStoredAsOneByOne();
    void recolourOneCharacter_data();
    void recolourOneCharacter();
    void utf8GoesInAsWhatItDecodesTo_data();
    void utf8GoesInAsWhatItDecodesTo();
    void breaksAreStoredAsOneLf_data();
    void breaksAreStoredAsOneLf();
    void utf8IsKeptAsItIs_data();
    void utf8IsKeptAsItIs();
    void walkLinesAgreesWithText();
    void linesInTheRoomAreStoredAsOneByOne_data();
    void linesInTheRoomAreStoredAsOneByOne();
    void utf8JoinsOnlyAcrossAscii_data();
    void utf8JoinsOnlyAcrossAscii();
};

void TstDocument::emptyDocument()
{
    TDocument document;
    QCOMPARE(document.Length(), 0);
    // An empty document has one line, from 0 to 0, so a position of 0 has a line to lie in.
    QCOMPARE(document.LineCount(), 1);
    QCOMPARE(document.LineStart(0), 0);
    QCOMPARE(document.LineEnd(0), 0);
    QCOMPARE(document.LineOf(0), 0);
    QCOMPARE(document.Find(u"a", 0, 0), -1);
    QCOMPARE(document.RunEnd(0, 0), 0);
    QVERIFY(document.Text(0, 10).empty());
    QCOMPARE(document.CheckInvariants(), std::string());
    // Appending nothing is allowed and must leave the document empty, with its inner structures
    // still consistent.
    document.Append(u"", Attributes(clSilver));
    QCOMPARE(document.Length(), 0);
    QCOMPARE(document.CheckInvariants(), std::string());
}

void TstDocument::lineIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<QList<qint64>>("ends");
    QTest::newRow("one line") << "abc" << QList<qint64>{0} << QList<qint64>{3};
    QTest::newRow("CR LF at the end") << "abc\r\n" << QList<qint64>{0, 5} << QList<qint64>{3, 5};
    QTest::newRow("LF at the end") << "abc\n" << QList<qint64>{0, 4} << QList<qint64>{3, 4};
    QTest::newRow("two lines CR LF") << "ab\r\ncd\r\n" << QList<qint64>{0, 4, 8} << QList<qint64>{2, 6, 8};
    // The LFs stand at 1, 2 and 4, so the lines start at 0, 2, 3 and 5, and each of them is empty.
    QTest::newRow("empty lines") << "\r\n\n\r\n" << QList<qint64>{0, 2, 3, 5} << QList<qint64>{0, 2, 3, 5};
    QTest::newRow("lone CR is no break") << "a\rb\r\n" << QList<qint64>{0, 5} << QList<qint64>{3, 5};
    // Only the CR directly before the LF belongs to the break. The first CR is text, so the line
    // ends at 2 and not at 1.
    QTest::newRow("CR CR LF") << "a\r\r\n" << QList<qint64>{0, 4} << QList<qint64>{2, 4};
    QTest::newRow("CR last, no LF") << "a\r" << QList<qint64>{0} << QList<qint64>{2};
    // A CR after the LF belongs to the next line, which runs from 2 to 4.
    QTest::newRow("LF CR") << "a\n\rb" << QList<qint64>{0, 2} << QList<qint64>{1, 4};
    QTest::newRow("LF first") << "\nab" << QList<qint64>{0, 1} << QList<qint64>{0, 3};
    QTest::newRow("CR LF first") << "\r\nab" << QList<qint64>{0, 2} << QList<qint64>{0, 4};
}

void TstDocument::lineIndex()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, starts);
    QFETCH(QList<qint64>, ends);
    TDocument document;
    document.Append(text.toStdU16String(), Attributes(clSilver));
    QCOMPARE(document.CheckInvariants(), std::string());
    QCOMPARE(document.LineCount(), TLineNo(starts.size()));
    for (qsizetype line = 0; line < qsizetype(document.LineCount()); ++line) {
        QCOMPARE(document.LineStart(line), starts[line]);
        QCOMPARE(document.LineEnd(line), ends[line]);
        QCOMPARE(document.LineLength(line), ends[line] - starts[line]);
    }
    // Every position, the end included, lies in the last line that starts at or before it.
    for (TCharPos pos = 0; pos <= document.Length(); ++pos) {
        // Finds the line by stepping through the expected starts, a slow but obvious way to check
        // the document's own lookup. The length itself is tried too, as a position may stand after
        // the last character.
        TLineNo expected = 0;
        while (expected + 1 < TLineNo(starts.size()) && starts[qsizetype(expected + 1)] <= pos)
            ++expected;
        QCOMPARE(document.LineOf(pos), expected);
    }
}

void TstDocument::lineIndexOfALongLoad_data()
{
    QTest::addColumn<int>("firstLength");  // of the first lines (the sample the index grows by)
    QTest::addColumn<int>("restLength");   // of the others
    QTest::addColumn<bool>("reserved");    // the room for the whole load reserved first
    QTest::addColumn<bool>("mayHoldLf");   // the lines handed in as bytes that may hold LFs
    QTest::newRow("even lines") << 9 << 9 << true << false;
    QTest::newRow("short lines first") << 2 << 30 << true << false;
    QTest::newRow("long lines first") << 30 << 0 << true << false;
    QTest::newRow("lines searched for LFs") << 9 << 4 << true << true;
    QTest::newRow("nothing reserved") << 9 << 9 << false << false;
}

// Beyond the first 65536 lines of a load the line index grows by what the rest of the
// reserved room predicts; whether that is too much or too little, every line start is kept.
void TstDocument::lineIndexOfALongLoad()
{
    QFETCH(int, firstLength);
    QFETCH(int, restLength);
    QFETCH(bool, reserved);
    QFETCH(bool, mayHoldLf);
    // More than 65536, so the sample is complete before the line length changes.
    constexpr int kFirst = 70000;
    constexpr int kLines = 300000;
    // The expected starts are summed up independently of the document, with 2 for each CR LF. The
    // last one is the total length, which also serves as the amount to reserve.
    std::vector<TCharPos> starts{0};
    for (int line = 0; line < kLines; ++line)
        starts.push_back(starts.back() + (line < kFirst ? firstLength : restLength) + 2);
    TDocument document;
    if (reserved)
        document.Reserve(starts.back());
    const std::string first(std::size_t(firstLength), 'a');
    const std::string rest(std::size_t(restLength), 'b');
    for (int line = 0; line < kLines; ++line)
        document.AppendBytesLine(line < kFirst ? first : rest, Attributes(clSilver), mayHoldLf);
    QCOMPARE(document.Length(), starts.back());
    QCOMPARE(document.LineCount(), TLineNo(kLines + 1));
    // Runs up to and including kLines, because the last break opens one more, empty line.
    for (int line = 0; line <= kLines; ++line) {
        // A plain comparison, so that with 300001 lines the message is built only if one is wrong.
        if (document.LineStart(line) != starts[std::size_t(line)])
            QFAIL(qPrintable(QStringLiteral("line %1 starts at %2, not %3")
                                 .arg(line)
                                 .arg(document.LineStart(line).Value())
                                 .arg(starts[std::size_t(line)].Value())));
    }
    QCOMPARE(document.CheckInvariants(), std::string());
}

// A CR LF that arrives in two appends is still one break, and one character at a time
// gives the same index as everything at once.
void TstDocument::breakSplitOverAppends()
{
    const std::u16string text = u"e|--3--|\r\nlyric\r\n\r\nx\ny\r\n";
    TDocument whole;
    whole.Append(text, Attributes(clSilver));
    TDocument pieces;
    for (char16_t c : text) {
        // The LF gets other attributes than the CR before it, so each CR LF here also crosses the
        // border between two runs. Until the LF arrives the CR counts as text, and the line's end
        // must then move back by one.
        pieces.Append(std::u16string_view(&c, 1), Attributes(c == u'\n' ? clTabLine : clSilver));
        QCOMPARE(pieces.CheckInvariants(), std::string());
    }
    QCOMPARE(pieces.LineCount(), whole.LineCount());
    for (TLineNo line = 0; line < whole.LineCount(); ++line) {
        QCOMPARE(pieces.LineStart(line), whole.LineStart(line));
        QCOMPARE(pieces.LineEnd(line), whole.LineEnd(line));
    }
    // A fixed number as well, since the loop above would pass if both documents were wrong in the
    // same way.
    QCOMPARE(whole.LineEnd(0), 8);
}

void TstDocument::view_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inside") << qint64(1) << qint64(3) << "bcd";
    QTest::newRow("all") << qint64(0) << qint64(6) << "abcdef";
    QTest::newRow("past the end") << qint64(4) << qint64(100) << "ef";
    QTest::newRow("at the end") << qint64(6) << qint64(1) << "";
    QTest::newRow("beyond the end") << qint64(9) << qint64(1) << "";
    // The start moves to 0 and the length stays 5, so the result is abcde and not the two
    // characters that an unclamped range would cover.
    QTest::newRow("before the start") << qint64(-3) << qint64(5) << "abcde";
    QTest::newRow("negative length") << qint64(2) << qint64(-1) << "";
    // Start plus length would overflow here, so the length has to be cut without first adding the
    // two.
    QTest::newRow("huge length") << qint64(2) << qint64(INT64_MAX) << "cdef";
}

void TstDocument::view()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QString, expected);
    TDocument document;
    document.Append(u"abcdef", Attributes(clSilver));
    QCOMPARE(QString::fromStdU16String(document.Text(start, length)), expected);
}

void TstDocument::runEnd()
{
    TDocument document;
    document.Append(u"aaa", Attributes(clSilver));
    document.Append(u"bb", Attributes(clTabLine));
    document.Append(u"c", Attributes(clSilver));
    document.Append(u"dd", Attributes(clSilver));  // the same attributes: one run with "c"
    // The runs are 0 to 3, 3 to 5 and 5 to 8. Asked from inside a run, the end stays the same; a
    // limit within the run cuts it short.
    QCOMPARE(document.RunEnd(0, 100), 3);
    QCOMPARE(document.RunEnd(1, 100), 3);
    QCOMPARE(document.RunEnd(1, 2), 2);
    QCOMPARE(document.RunEnd(3, 8), 5);
    QCOMPARE(document.RunEnd(5, 8), 8);
    QCOMPARE(document.RunEnd(6, 100), 8);  // limit clamped to the length
    QCOMPARE(document.RunEnd(7, 7), 7);    // limit at pos: nothing left
    QCOMPARE(document.RunEnd(8, 8), 8);
    // Character 4 now equals the run after it and must join it: the runs become 3 to 4 and 4 to 8.
    document.SetColor(4, 1, clSilver);
    QCOMPARE(document.RunEnd(3, 8), 4);
    QCOMPARE(document.RunEnd(4, 8), 8);
}

// Names the setter that a row is about, so that one test body with a switch serves all six.
enum class TSetter { Color, Name, Charset, Size, Style, Pitch };
Q_DECLARE_METATYPE(TSetter)

// Each setter changes its one attribute over the range and nothing else, across runs of
// different attributes.
void TstDocument::setOneAttribute_data()
{
    QTest::addColumn<TSetter>("setter");
    QTest::newRow("Color") << TSetter::Color;
    QTest::newRow("Name") << TSetter::Name;
    QTest::newRow("Charset") << TSetter::Charset;
    QTest::newRow("Size") << TSetter::Size;
    QTest::newRow("Style") << TSetter::Style;
    QTest::newRow("Pitch") << TSetter::Pitch;
}

void TstDocument::setOneAttribute()
{
    QFETCH(TSetter, setter);
    TTwin twin;
    // Differs from the other two lines in size, face, style and pitch, so a setter that overwrote
    // a neighbouring attribute would be noticed in the comparison with the model.
    TTextAttributes bold = Attributes(clTabLine, 14, "Arial");
    bold.Style = {TFontStyle::fsBold};
    bold.Pitch = TFontPitch::fpFixed;
    twin.Append(u"e|--3--|\r\n", Attributes(clTabLine));
    twin.Append(u"lyric line\r\n", Attributes(clSilver));
    twin.Append(u"B|--5--|\r\n", bold);
    const TCharPos length = twin.document.Length();
    // The text has 32 characters with run borders at 10 and 22. The ranges cross one border (3 to
    // 18), straddle one closely (9 to 11), cover nothing, single out the first and last character,
    // and reach from inside a run to the end (12 to 32).
    const std::pair<TCharPos, TCharPos> ranges[] = {{3, 15}, {0, length}, {length - 1, 1}, {0, 1},
                                                    {9, 2},  {5, 0},      {12, 20},        {0, length}};
    // Gives each round its own value, so that most rounds bring a set the document has not seen
    // yet.
    int step = 1;
    for (const auto& [start, count] : ranges) {
        const std::uint64_t revision = twin.document.Revision();
        switch (setter) {
        case TSetter::Color:
            twin.SetColor(start, count, RGB(step, 2, 3));
            break;
        case TSetter::Name:
            twin.SetName(start, count, QString("Face %1").arg(step));
            break;
        case TSetter::Charset:
            twin.SetCharset(start, count, TFontCharset(step));
            break;
        case TSetter::Size:
            twin.SetSize(start, count, 8 + step);
            break;
        case TSetter::Style:
            twin.SetStyle(start, count, TFontStyles::FromBits(std::uint8_t(step)));
            break;
        case TSetter::Pitch:
            twin.SetPitch(start, count, TFontPitch(step % 3));
            break;
        }
        VERIFY_TWIN(twin, QString("range %1+%2").arg(start.Value()).arg(count.Value()));
        // A non-empty range must move the revision even when the value is already there: for
        // Pitch, round 5 sets 5 % 3 = 2 over characters that got 2 in round 2.
        if (count > 0)
            QVERIFY(twin.document.Revision() != revision);
        ++step;
    }
}

void TstDocument::rangesAreClamped_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::newRow("before the start") << qint64(-5) << qint64(8);
    QTest::newRow("past the end") << qint64(7) << qint64(100);
    QTest::newRow("all of it and more") << qint64(-100) << qint64(1000);
    QTest::newRow("at the end") << qint64(10) << qint64(5);
    QTest::newRow("beyond the end") << qint64(50) << qint64(5);
    QTest::newRow("negative length") << qint64(3) << qint64(-2);
    QTest::newRow("empty") << qint64(3) << qint64(0);
    QTest::newRow("huge length") << qint64(4) << qint64(INT64_MAX);
    // Becomes 0 to 3. Adding a length to the unclamped start would give a negative end and an
    // empty range.
    QTest::newRow("most negative start") << qint64(INT64_MIN) << qint64(3);
}

void TstDocument::rangesAreClamped()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    TTwin twin;
    twin.Append(u"0123456789", Attributes(clSilver));
    twin.SetColor(start, length, clNote);
    VERIFY_TWIN(twin, "SetColor");
    twin.Assign(start, length, Attributes(clTabLine, 20));
    VERIFY_TWIN(twin, "Assign");
    // The same range goes to the search, with the last character as the needle: it is found only
    // by ranges that reach position 9.
    QCOMPARE(twin.document.Find(u"9", start, length), twin.model.Find(u"9", start, length));
}

// A restyle of the whole text leaves one run and a palette that the old sets have left.
void TstDocument::assignWholeText()
{
    TDocument document;
    // Odd rounds use one colour and even rounds 100 different reds, so 101 sets are in use, in a
    // new run for each line.
    for (int i = 0; i < 1000; ++i)
        document.Append(u"e|--3--|\r\n", Attributes(i % 2 ? clTabLine : RGB(i % 200, 0, 0)));
    const TTextAttributes font = Attributes(clWindowText, 12, "Arial");
    document.Assign(0, document.Length(), font);
    QCOMPARE(document.RunEnd(0, document.Length()), document.Length());
    QVERIFY(document.AttributesAt(document.Length() - 1) == font);
    QCOMPARE(document.CheckInvariants(), std::string());
    // Changes the colour alone; the size and face checked below must survive from the Assign.
    document.SetColor(0, document.Length(), clSilver);
    QCOMPARE(document.AttributesAt(5).Color, clSilver);
    QCOMPARE(document.AttributesAt(5).Size, 12);
    QCOMPARE(document.AttributesAt(5).Name, QString("Arial"));
}

void TstDocument::revisionCountsChanges()
{
    TDocument document;
    std::uint64_t revision = document.Revision();
    // Compares with the revision seen last and then remembers the present one, so each call
    // reports on the steps since the previous call.
    const auto changed = [&] {
        const bool moved = document.Revision() != revision;
        revision = document.Revision();
        return moved;
    };
    document.Append(u"abc", Attributes(clSilver));
    QVERIFY(changed());
    document.SetColor(0, 1, clNote);
    QVERIFY(changed());
    document.SetSize(1, 2, 20);
    QVERIFY(changed());
    document.Assign(0, 3, Attributes(clSilver));
    QVERIFY(changed());
    (void)document.Find(u"b", 0, 3);
    (void)document.RunEnd(0, 3);
    (void)document.CheckInvariants();
    // Reading must not move the revision, or whoever watches it would take a search for a change.
    QVERIFY(!changed());
    document.Clear();
    QVERIFY(changed());
}

void TstDocument::find_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected");
    // The text: "e|--3--|\r\nthe tab\r\nTab end" (length 26).
    QTest::newRow("first") << "tab" << qint64(0) << qint64(26) << qint64(14);
    QTest::newRow("case matters") << "Tab" << qint64(0) << qint64(26) << qint64(19);
    QTest::newRow("at the very end") << "end" << qint64(0) << qint64(26) << qint64(23);
    QTest::newRow("last character") << "d" << qint64(0) << qint64(26) << qint64(25);
    // The range runs from 10 to 17 and the word fills 14 to 17, so it just fits. The next row is
    // one character shorter and must find nothing.
    QTest::newRow("ending at the range's end") << "tab" << qint64(10) << qint64(7) << qint64(14);
    QTest::newRow("straddling the range's end") << "tab" << qint64(10) << qint64(6) << qint64(-1);
    QTest::newRow("straddling the text's end") << "endx" << qint64(0) << qint64(26) << qint64(-1);
    QTest::newRow("starting before the range") << "tab" << qint64(15) << qint64(11) << qint64(-1);
    QTest::newRow("start on the occurrence") << "tab" << qint64(14) << qint64(3) << qint64(14);
    QTest::newRow("empty range") << "t" << qint64(10) << qint64(0) << qint64(-1);
    QTest::newRow("needle longer than range") << "the tab" << qint64(10) << qint64(6) << qint64(-1);
    QTest::newRow("needle longer than text") << QString(30, 'e') << qint64(0) << qint64(26) << qint64(-1);
    QTest::newRow("start at the length") << "d" << qint64(26) << qint64(5) << qint64(-1);
    QTest::newRow("start past the length") << "d" << qint64(40) << qint64(5) << qint64(-1);
    QTest::newRow("range past the end") << "end" << qint64(20) << qint64(1000) << qint64(23);
    QTest::newRow("empty needle") << "" << qint64(0) << qint64(26) << qint64(-1);
    QTest::newRow("across a break") << "|\r\nthe" << qint64(0) << qint64(26) << qint64(7);
    // The search starts on the LF at 9, whose CR lies before the range, so the first whole break
    // is the one at 17.
    QTest::newRow("break alone") << "\r\n" << qint64(9) << qint64(17) << qint64(17);
    QTest::newRow("whole text") << "e|--3--|\r\nthe tab\r\nTab end" << qint64(0) << qint64(26) << qint64(0);
    // At 2 the two dashes are followed by the digit. The search must not skip too far after this
    // partial match, as the real one begins at 5.
    QTest::newRow("repeated prefix") << "--|" << qint64(0) << qint64(26) << qint64(5);
    QTest::newRow("absent") << "xyz" << qint64(0) << qint64(26) << qint64(-1);
}

void TstDocument::find()
{
    QFETCH(QString, needle);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    TTwin twin;
    twin.Append(u"e|--3--|\r\n", Attributes(clTabLine));
    twin.Append(u"the tab\r\n", Attributes(clSilver));
    twin.Append(u"Tab end", Attributes(clSilver));
    QCOMPARE(twin.document.Length(), 26);
    const std::u16string n = needle.toStdU16String();
    QCOMPARE(twin.document.Find(n, start, length), expected);
    // The model is held to the written result too, so that other tests can use its search as the
    // measure.
    QCOMPARE(twin.model.Find(n, start, length), expected);
}

// A single character is searched for by one of its bytes: a character that shares only
// that byte with it, or holds it as its other byte, is no occurrence.
void TstDocument::findOneCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected");
    // U+3339 has the low byte 39 hex, the code of the digit 9, but another high byte. A search for
    // that byte stops there first and must go on to position 2.
    QTest::newRow("same low byte, other high byte")
        << QStringLiteral("\u3339-9") << "9" << qint64(0) << qint64(3) << qint64(2);
    // Here 39 hex is the high byte of both characters, so it lies at the wrong place within a unit
    // to count.
    QTest::newRow("its byte as a high byte")
        << QStringLiteral("\u3900\u3933-9") << "9" << qint64(0) << qint64(4) << qint64(3);
    // In little-endian memory the bytes are 00 39 39 00. The first 39 belongs to the character
    // before, and the hit directly after it must not be skipped.
    QTest::newRow("right after its byte as a high byte") << QStringLiteral("\u3900"
                                                                           "9")
                                                         << "9" << qint64(0) << qint64(2) << qint64(1);
    QTest::newRow("right after a look-alike") << QStringLiteral("\u3339"
                                                                "9")
                                              << "9" << qint64(0) << qint64(2) << qint64(1);
    QTest::newRow("only look-alikes") << QStringLiteral("\u3339\u3933\u3900") << "9" << qint64(0) << qint64(3)
                                      << qint64(-1);
    // The needle's low byte is 0, which is also the high byte of both digits before it.
    QTest::newRow("low byte 0") << QStringLiteral("9\u0039\u3900") << QStringLiteral("\u3900") << qint64(0)
                                << qint64(3) << qint64(2);
    // Positions count UTF-16 units, so half of a surrogate pair can be searched for alone and is
    // found at 1.
    QTest::newRow("high half of a pair")
        << QStringLiteral("x\U0001F600") << QStringLiteral("\xD83D") << qint64(0) << qint64(3) << qint64(1);
    QTest::newRow("from inside the text") << "9a9"
                                          << "9" << qint64(1) << qint64(2) << qint64(2);
    QTest::newRow("range ends before it") << "aa9"
                                          << "9" << qint64(0) << qint64(2) << qint64(-1);
    QTest::newRow("last character") << "e|-3"
                                    << "3" << qint64(0) << qint64(4) << qint64(3);
}

void TstDocument::findOneCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    TTwin twin;
    twin.Append(text.toStdU16String(), Attributes(clSilver));
    const std::u16string n = needle.toStdU16String();
    QCOMPARE(twin.model.Find(n, start, length), expected);
    QCOMPARE(twin.document.Find(n, start, length), expected);
}

// Many distinct attribute sets over time, few at once: the palette must make room for
// new sets by dropping the ones no character uses any more.

void TstDocument::paletteWholeTextRecolouredAgainAndAgain()
{
    TTwin twin;
    const TDocument& document = twin.document;
    twin.Append(u"e|--3--|\r\nlyric\r\n", Attributes(clTabLine));
    // Each round leaves the set of the round before without a character, so 2000 sets pass through
    // while one is in use.
    for (int i = 0; i < 2000; ++i) {
        twin.SetColor(0, document.Length(), TColor(i));
        // A full comparison reads every character several times, so it is made only now and then.
        // The odd step keeps it from falling on the same phase of the palette each time.
        if (i % 97 == 0)
            VERIFY_TWIN(twin, i);
    }
    VERIFY_TWIN(twin, "at the end");
}

void TstDocument::paletteOneCharacterAtATime()
{
    TTwin twin;
    twin.Append(u"0123456789", Attributes(clSilver));
    for (int i = 0; i < 3000; ++i) {
        // Ten characters, so hardly more than ten sets are in use at a time, although 3000 sizes
        // come by.
        twin.SetSize(i % 10, 1, 1 + i);
        if (i % 101 == 0)
            VERIFY_TWIN(twin, i);
    }
    VERIFY_TWIN(twin, "at the end");
}

void TstDocument::paletteAppendsInNewAttributesOldLinesRestyled()
{
    TTwin twin;
    const TDocument& document = twin.document;
    for (int i = 0; i < 1000; ++i) {
        twin.Append(u"e|--3--|\r\n", Attributes(TColor(i), 8 + i % 5));
        // The last 10 characters are the line just appended, which keeps its colour until the next
        // round. In the first round the length is 0 and the range is empty. The sizes stay, so up
        // to five silver sets remain in use.
        twin.SetColor(0, document.Length() - 10, clSilver);
        if (i % 53 == 0)
            VERIFY_TWIN(twin, i);
    }
    VERIFY_TWIN(twin, "at the end");
}

void TstDocument::paletteFindNotesOnALongTablatureRepeated()
{
    TTwin twin;
    const TDocument& document = twin.document;
    for (int i = 0; i < 200; ++i)
        twin.Append(u"e|---3---5h7---|---12---|\r\nsome words\r\n", Attributes(i % 2 ? clTabLine : clSilver));
    for (int round = 0; round < 300; ++round) {
        // Once digits have been marked, three colours are in use, and each round gives all three a
        // new size. That makes three new sets a round, about 900 in all.
        twin.SetSize(0, document.Length(), 8 + round);
        for (TCharPos pos = 0; pos < document.Length(); ++pos) {
            const char16_t c = document.CharAt(pos);
            // Digits on silver lines are left alone, and so are those that an earlier round has
            // already turned into notes.
            if (c >= u'0' && c <= u'9' && document.AttributesAt(pos).Color == clTabLine)
                twin.SetColor(pos, 1, clNote);
        }
        if (round % 29 == 0)
            VERIFY_TWIN(twin, round);
    }
    VERIFY_TWIN(twin, "at the end");
}

void TstDocument::paletteClearedBetweenLoads()
{
    TTwin twin;
    for (int load = 0; load < 600; ++load) {
        twin.Clear();
        twin.Append(u"line\r\n", Attributes(TColor(load), 9));
        // The offset keeps the two colours of a load apart, so every load needs two sets and 600
        // loads need 1200 over time.
        twin.Append(u"e|-|\r\n", Attributes(TColor(load + 1000), 9));
        if (load % 61 == 0)
            VERIFY_TWIN(twin, load);
    }
    VERIFY_TWIN(twin, "at the end");
}

// More distinct sets at once than the palette can hold: the document either holds them or
// refuses with length_error, and stays whole in either case.
void TstDocument::tooManyAttributeSetsAtOnce()
{
    TTwin twin;
    for (int i = 0; i < 300; ++i) {
        try {
            twin.Append(u"ab", Attributes(TColor(i)));
        } catch (const std::length_error&) {
            // A refusal is accepted only once 256 sets are in use; up to that number the document
            // has to take them.
            QVERIFY(i >= 256);
        }
        // Holds after a refusal as well: the append threw before the model was touched, so both
        // must still be equal.
        VERIFY_TWIN(twin, i);
    }
    TDocument restyled;
    restyled.Append(QString(600, 'x').toStdU16String(), Attributes(clSilver));
    try {
        // The loop ends at the first refusal. The characters before it have sizes of their own and
        // the others keep the first set, which fills the palette for the next step.
        for (int i = 0; i < 600; ++i)
            restyled.SetSize(i, 1, 1 + i);
    } catch (const std::length_error&) {
    }
    QCOMPARE(restyled.CheckInvariants(), std::string());
    QCOMPARE(restyled.Length(), 600);
    // Restyled as a whole, the document needs one set, whatever the palette held before.
    try {
        // The change replaces all sets in use, so it has to be counted by what remains afterwards
        // and not by what the palette holds when it begins.
        restyled.Assign(0, restyled.Length(), Attributes(clNote));
    } catch (const std::length_error&) {
        QFAIL("restyling the whole text is refused while the palette is full");
    }
    // With the old sets gone there is room again for a second one, and only the first character
    // may get it.
    restyled.SetColor(0, 1, clTabLine);
    QCOMPARE(restyled.AttributesAt(0).Color, clTabLine);
    QCOMPARE(restyled.AttributesAt(1).Color, clNote);
    QCOMPARE(restyled.CheckInvariants(), std::string());
}

void TstDocument::clearStartsAfresh()
{
    TDocument document;
    document.Append(u"a\r\nb\r\n", Attributes(clTabLine));
    document.Clear();
    QCOMPARE(document.Length(), 0);
    QCOMPARE(document.LineCount(), 1);
    QCOMPARE(document.LineEnd(0), 0);
    QCOMPARE(document.CheckInvariants(), std::string());
    // Reserving makes room and adds no text, and a negative amount must be accepted without
    // effect.
    document.Reserve(1000);
    document.Reserve(-1);
    QCOMPARE(document.Length(), 0);
    document.Append(u"x\ny", Attributes(clSilver));
    QCOMPARE(document.LineCount(), 2);
    QCOMPARE(document.AttributesAt(2).Color, clSilver);
    QCOMPARE(document.Find(u"y", 0, 3), 2);
    QCOMPARE(document.CheckInvariants(), std::string());
}

// A fixed pseudo-random series of every operation, checked against the model throughout.
void TstDocument::randomEditsAgreeWithModel()
{
    // The seed is fixed so that a failure can be repeated. It must not be 0, because shifting and
    // combining zeroes would give 0 forever.
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // A value from 0 to n - 1, so n itself must not be 0.
        return TCharPos(state % n);
    };
    // Seven characters only, so that short needles are often found and CR and LF often meet, also
    // across two appends.
    const std::u16string_view alphabet = u"ab|-3\r\n";
    const auto randomText = [&](std::uint32_t longest) {
        std::u16string text;
        for (TCharPos i = next(longest); i > 0; --i)
            text += alphabet[std::size_t(next(std::uint32_t(alphabet.size())))];
        return text;
    };
    TTwin twin;
    for (int step = 0; step < 4000; ++step) {
        // Goes from 2 before the text to 2 past its end, and the length from -3 to 36, so the
        // clamping is exercised all the time.
        const TCharPos start = next(std::uint32_t(twin.document.Length() + 5)) - 2;
        const TCharPos length = next(40) - 3;
        // At most 8 colours x 2 sizes x 4 styles x 2 faces: the palette never overflows.
        const TColor color = TColor(next(8)) * 0x010101;
        // Three of the ten values append, so the text grows between the rare clears. Case 8 clears
        // once in 20 times, about every 200 steps.
        switch (next(10).Value()) {
        case 0:
        case 1:
        case 2:
            twin.Append(randomText(30), Attributes(color, int(next(2)) + 8));
            break;
        case 3:
            twin.SetColor(start, length, color);
            break;
        case 4:
            twin.SetStyle(start, length, TFontStyles::FromBits(std::uint8_t(next(4))));
            break;
        case 5:
            twin.Assign(start, length, Attributes(color, 8, "Arial"));
            break;
        case 6:
            twin.SetSize(start, length, int(next(2)) + 8);
            break;
        case 7: {
            const std::u16string needle = randomText(4);
            // The text is not changed here, so the two searches can be compared directly at
            // whatever state the edits have reached.
            QCOMPARE(twin.document.Find(needle, start, length), twin.model.Find(needle, start, length));
            break;
        }
        case 8:
            if (next(20) == 0)
                twin.Clear();
            break;
        default:
            for (TCharPos pos = 0; pos <= twin.document.Length(); pos += 7) {
                const TLineNo line = twin.document.LineOf(pos);
                QVERIFY(twin.document.LineStart(line) <= pos);
                // Together with the line before, this pins down the answer: the line starts at or
                // before pos and the next one starts after it.
                QVERIFY(line + 1 == twin.document.LineCount() || twin.document.LineStart(line + 1) > pos);
            }
            break;
        }
        // The full comparison runs every 50 steps and after the last. The other steps check the
        // inner structures, which narrows down the step that broke them.
        if (step % 50 == 0 || step == 3999)
            VERIFY_TWIN(twin, step);
        else
            QCOMPARE(twin.document.CheckInvariants(), std::string());
    }
}

// How each kind of text is stored, and how the character set of its attributes decides what
// a stored byte above ASCII shows as; a decoded stretch shows as it was decoded.
void TstDocument::storedForms_data()
{
    QTest::addColumn<QByteArray>("bytes");  // appended as bytes, or
    QTest::addColumn<QString>("decoded");   // appended decoded
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("ASCII bytes") << QByteArray("e|-3-|") << QString() << int(GREEK_CHARSET) << "e|-3-|"
                                 << QByteArray("e|-3-|");
    // One byte, two looks: FC is an accented omicron in the Greek code page and a u with two dots
    // in the Western one of the next row. The stored byte is the same in both.
    QTest::newRow("Latin-1 bytes under Greek") << QByteArray("geb\xFChret") << QString() << int(GREEK_CHARSET)
                                               << QStringLiteral(u"geb\u03CChret") << QByteArray("geb\xFChret");
    QTest::newRow("Latin-1 bytes under Western") << QByteArray("geb\xFChret") << QString() << int(ANSI_CHARSET)
                                                 << QStringLiteral(u"geb\u00FChret") << QByteArray("geb\xFChret");
    QTest::newRow("Latin-1 bytes under the default set")
        << QByteArray("\x80\xE9") << QString() << int(DEFAULT_CHARSET) << QStringLiteral(u"\u20AC\u00E9")
        << QByteArray("\x80\xE9");
    QTest::newRow("Windows-1251 under Russian") << QByteArray("\xC4\xE0") << QString() << int(RUSSIAN_CHARSET)
                                                << QStringLiteral(u"\u0414\u0430") << QByteArray("\xC4\xE0");
    // Windows-1253 assigns nothing to D2, so the character with the same number is shown instead
    // of nothing.
    QTest::newRow("a hole of Windows-1253") << QByteArray("\xD2") << QString() << int(GREEK_CHARSET)
                                            << QStringLiteral(u"\u00D2") << QByteArray("\xD2");
    // Text that came decoded keeps its character whatever the set says. The byte kept in its place
    // is 80 hex, so there is one stored byte for each position.
    QTest::newRow("decoded under Greek") << QByteArray() << QStringLiteral(u"geb\u00FChret") << int(GREEK_CHARSET)
                                         << QStringLiteral(u"geb\u00FChret") << QByteArray("geb\x80hret");
    QTest::newRow("decoded under Western")
        << QByteArray() << QStringLiteral(u"\u03B1b") << int(ANSI_CHARSET) << QStringLiteral(u"\u03B1b")
        << QByteArray("\x80"
                      "b");
    // A pair is two UTF-16 units and so takes two positions and two stored bytes, which keeps text
    // and bytes in step.
    QTest::newRow("decoded pair") << QByteArray() << QStringLiteral(u"a\U0001F600b") << int(GREEK_CHARSET)
                                  << QStringLiteral(u"a\U0001F600b")
                                  << QByteArray("a\x80\x80"
                                                "b");
}

void TstDocument::storedForms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    QFETCH(int, charset);
    QFETCH(QString, shown);
    QFETCH(QByteArray, stored);
    TTwin twin;
    TTextAttributes a = Attributes(clSilver);
    a.Charset = TFontCharset(charset);
    // A row fills one of the two columns, and an empty decoded text means that the bytes are to be
    // appended.
    if (decoded.isEmpty())
        twin.AppendBytes(bytes.toStdString(), a, true);
    else
        twin.AppendLine(decoded.toStdU16String(), a);
    // Puts bytes above ASCII after the first line, so documents with decoded text hold both forms
    // side by side.
    twin.AppendBytes("tail\xE9", Attributes(clTabLine));
    VERIFY_TWIN(twin, "appended");
    // The stored bytes leave out the break, so their number is also the position where the first
    // line ends.
    const TCharPos length = TCharPos(stored.size());
    QCOMPARE(QString::fromStdU16String(twin.document.Text(0, length)), shown);
    QCOMPARE(QByteArray::fromStdString(std::string(twin.document.Bytes(0, length))), stored);
    QCOMPARE(twin.document.LineCount(), 2);
    QCOMPARE(twin.document.LineEnd(0), length);
    // The look follows the character set: every row read again under Western and Greek.
    twin.SetCharset(0, twin.document.Length(), ANSI_CHARSET);
    VERIFY_TWIN(twin, "under Western");
    // Now the first line is Greek and the tail still Western, so two character sets apply within
    // one text.
    twin.SetCharset(0, length, GREEK_CHARSET);
    VERIFY_TWIN(twin, "under Greek");
}

void TstDocument::findBeyondAscii_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("expected");
    // The text: bytes "geb\xFChret" (Greek: "gebόhret"), CR LF, decoded "über b", then the
    // bytes "\xFC" under Western ("ü").
    QTest::newRow("a byte as its Greek letter") << QStringLiteral(u"b\u03CCh") << qint64(0) << qint64(2);
    // The byte FC is there, but under Greek it shows as another letter. The search goes by what is
    // shown and not by what is stored.
    QTest::newRow("the same byte's Latin letter is not there")
        << QStringLiteral(u"b\u00FCh") << qint64(0) << qint64(-1);
    QTest::newRow("decoded letter") << QStringLiteral(u"\u00FCber") << qint64(0) << qint64(10);
    // The b at 15 is the last decoded character and the next one is a stored byte, so the
    // occurrence spans both forms.
    QTest::newRow("decoded then bytes") << QStringLiteral(u"b\u00FC") << qint64(0) << qint64(15);
    QTest::newRow("ASCII never matches a decoded letter") << QStringLiteral("ber b") << qint64(0) << qint64(11);
    // Position 10 lies before the start, so the search has to reach the byte at 16, which shows
    // the same letter under the Western set.
    QTest::newRow("from after it") << QStringLiteral(u"\u00FC") << qint64(11) << qint64(16);
    QTest::newRow("across the break") << QStringLiteral(u"t\r\n\u00FC") << qint64(0) << qint64(7);
}

void TstDocument::findBeyondAscii()
{
    QFETCH(QString, needle);
    QFETCH(qint64, start);
    QFETCH(qint64, expected);
    TTwin twin;
    twin.AppendBytes("geb\xFChret", Attributes(clSilver), true);
    twin.Append(u"\u00FCber b", Attributes(clSilver));
    TTextAttributes western = Attributes(clSilver);
    western.Charset = ANSI_CHARSET;
    twin.AppendBytes("\xFC", western);
    VERIFY_TWIN(twin, "appended");
    const std::u16string n = needle.toStdU16String();
    QCOMPARE(twin.model.Find(n, start, 100), expected);
    QCOMPARE(twin.document.Find(n, start, 100), expected);
}

// Beyond ASCII the text is searched decoded in growing pieces: an occurrence on or across
// any piece's edge, near the start or a megabyte in, is found, and from wherever a search
// starts.
void TstDocument::findBeyondAsciiAcrossPieces()
{
    const std::u16string needle = u"\u00FCb\u00FC";
    // The needle has 3 characters: at 4093 it ends exactly at 4096, at 4094 and 4095 it lies
    // across that edge, and at 4096 it begins there. 12285, 28669 and 61437 end at 12288, 28672
    // and 61440, the sums reached by adding 8192, 16384 and 32768. 2500000 is the last place where
    // it fits.
    for (const qint64 at : {0, 4093, 4094, 4095, 4096, 12283, 12285, 28669, 61437, 1048575, 2097149, 2500000}) {
        // The filler is beyond ASCII as well and differs from both letters of the needle, so there
        // is exactly one occurrence.
        std::u16string text(2500003, u'\u00E9');
        text.replace(std::size_t(at), needle.size(), needle);
        TDocument document;
        document.Append(text, Attributes(clSilver));
        // A search that starts elsewhere has its edges elsewhere, so each place is tried from
        // several starts. A start behind the occurrence is skipped; the check after the loop
        // covers that case.
        for (const qint64 from : {qint64(0), qint64(1), at / 2, at}) {
            if (from > at)
                continue;
            QVERIFY2(document.Find(needle, from, document.Length()) == at,
                     qPrintable(QStringLiteral("at %1 from %2").arg(at).arg(from)));
        }
        QCOMPARE(document.Find(needle, at + 1, document.Length()), TCharPos(-1));
        QCOMPARE(document.Find(needle, 0, at + 2), TCharPos(-1));  // the range ends inside it
    }
}

// A needle that makes a naive or Horspool search compare most of itself at every place.
void TstDocument::findInARowAgreesWithText_data()
{
    QTest::addColumn<QString>("needle");
    QTest::newRow("a digit") << "3";
    QTest::newRow("two characters") << "-3";
    QTest::newRow("a character of most lines") << "|";
}

// Searches one after another from just past the last hit, as Find Notes and a note-marking
// run make them, over lines whose positions are not their bytes (UTF-8, CR LF and bare LF
// breaks, empty lines, a last line without a break): each hit where the decoded text has it.
void TstDocument::findInARowAgreesWithText()
{
    QFETCH(QString, needle);
    TDocument document;
    const TTextAttributes silver = Attributes(clSilver);
    const QString pair = QStringLiteral(u"\U0001F600");
    for (int i = 0; i < 40; ++i) {
        const QString line = QString(i % 7, u'-') + (i % 3 == 0 ? QStringLiteral(u"\u00E9") + pair : QString())
            + "|" + QString::number(i % 5) + "-3";
        if (i % 4 == 0)
            document.AppendUtf8(line.toUtf8().toStdString(), true, silver);
        else if (i % 4 == 1)
            document.Append((line + "\n").toStdU16String(), silver);
        else if (i % 4 == 2)
            document.AppendLine(line.toStdU16String(), silver);
        else
            document.AppendLine(u"", silver);
    }
    document.Append(u"3|-3", silver);
    const QString text = QString::fromStdU16String(document.Text());
    const TCharPos length = document.Length();
    const std::u16string want = needle.toStdU16String();
    int hits = 0;
    qsizetype from = 0;
    for (TCharPos pos = document.Find(want, 0, length); pos >= 0;
         pos = document.Find(want, pos + 1, length - pos - 1), ++hits) {
        QCOMPARE(pos.Value(), text.indexOf(needle, from));
        from = qsizetype(pos.Value()) + 1;
        // A lookup in between, as selecting the hit makes.
        QCOMPARE(document.LineStart(document.LineOf(pos)).Value(),
                 text.lastIndexOf(u'\n', qsizetype(pos.Value()) - 1) + 1);
    }
    QCOMPARE(hits, int(text.count(needle)));
}

void TstDocument::findAfterAnyFindAgreesWithText_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("needle");
    const QString pair = QStringLiteral(u"\U0001F600");
    const QStringList breaks{"B:a3b", "u:3\n", "u:\n", "l:x-3", "b:3\u00E9 3\n", "u:-3\r\n", "u:\r", "u:\n3"};
    QTest::newRow("CR LF, bare LF, a CR taken back, code-page bytes") << breaks << "3";
    QTest::newRow("the same, two characters") << breaks << "-3";
    QTest::newRow("UTF-8 with pairs") << QStringList{"8l:\u00E9" + pair + "3ab", "8l:3" + pair + "3",
                                                     "L:a3\n" + pair + "3\n\u00E9\n", "8:3" + pair}
                                      << "3";
    // Hits 13 to 19 bytes apart, with LFs and UTF-8 in every place of the sixteen-byte blocks
    // that count what lies between two hits.
    QStringList lanes;
    for (int n = 10; n < 17; ++n)
        lanes << "8l:" + QString(n, u'-') + "3"
              << "8l:\u00E9" + QString(n - 3, u'-') + "3";
    QTest::newRow("hits across sixteen-byte blocks") << lanes << "3";
    // A break at every place of a block, the hit after it.
    QStringList edges;
    for (int n = 10; n < 17; ++n)
        edges << QStringList{"B:3", "B:" + QString(n, u'-'), "B:3", "8l:\u00E9" + QString(n, u'-')};
    QTest::newRow("breaks before a hit, across sixteen-byte blocks") << edges << "3";
    // Hits 1 to 80 bytes apart, in one line and across a break, with and without UTF-8
    // between, starting at each place of the thirty-two-byte blocks counted back from a hit;
    // the first hits lie within the first sixteen and thirty-two bytes.
    QStringList wide{"b:3-3"};
    for (int n = 0; n < 80; n += (n < 40 ? 1 : 7))
        wide << "b:" + QString(n, u'-') + "3"
             << "8l:" + QString(n, u'-') + "3"
             << "8:\u00E9" + QString(n, u'-') + "3";
    QTest::newRow("hits across thirty-two-byte blocks") << wide << "3";
    // Two hits further apart than what is counted from the last hit.
    QTest::newRow("hits far apart") << QStringList{"B:3-", "8l:" + QString(3000, u'-') + "\u00E9", "B:-3"} << "3";
}

// Every search made right after any other (as a note-marking run makes them, each from just
// past the last hit, and as a reader makes them, from anywhere): each hit where the decoded
// text has it, over breaks whose positions are not their bytes, UTF-8, pairs and code pages.
void TstDocument::findAfterAnyFindAgreesWithText()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, needle);
    TDocument document;
    for (const QString& piece : pieces)
        AppendPiece(document, piece, Attributes(clSilver));
    const QString text = QString::fromStdU16String(document.Text());
    const TCharPos length = document.Length();
    const std::u16string want = needle.toStdU16String();
    const auto expected = [&](TCharPos start) { return TCharPos(text.indexOf(needle, qsizetype(start.Value()))); };
    for (TCharPos first = 0; first <= length; ++first) {
        const TCharPos hit = document.Find(want, first, length - first);
        QCOMPARE(hit, expected(first));
        if (hit < 0)
            continue;
        // From around the hit, from where the first search started, and from far after it.
        std::vector<TCharPos> starts{first, std::min(length, first + 1000)};
        for (TCharPos at = std::max<TCharPos>(0, hit - 1); at <= std::min(length, hit + TCharPos(want.size()) + 2);
             ++at)
            starts.push_back(at);
        for (const TCharPos start : starts) {
            document.Find(want, first, length - first);
            const QString where = QStringLiteral("from %1 after %2").arg(start.Value()).arg(first.Value());
            QVERIFY2(document.Find(want, start, length - start) == expected(start), qPrintable(where));
            // And searches that end early, so that the range's end falls in every place of a block.
            const TCharPos within = expected(start);
            for (TCharPos size = 0; size <= std::min<TCharPos>(length - start, 40); ++size) {
                document.Find(want, first, length - first);
                const TCharPos bounded = document.Find(want, start, size);
                QVERIFY2(
                    bounded
                        == (within >= 0 && within + TCharPos(want.size()) <= start + size ? within : TCharPos(-1)),
                    qPrintable(where + QStringLiteral(" for %1").arg(size.Value())));
            }
        }
    }
}

// A needle that makes a naive or Horspool search compare most of itself at every place.
void TstDocument::findWorstCase()
{
    TDocument document;
    // Inside the long stretch of a's, a comparison from the needle's end agrees 254 times and
    // fails only at the b, and the last letter allows a shift of just one place.
    document.AppendBytes(std::string(200000, 'a') + "b" + std::string(254, 'a'), Attributes(clSilver));
    const std::u16string needle = u"b" + std::u16string(254, u'a');
    QCOMPARE(document.Find(needle, 0, document.Length()), 200000);
    QCOMPARE(document.Find(needle, 1, 200000 + 254), 200000);  // ends at the range's end
    // The range is one character too short for the final a, so the otherwise complete occurrence
    // must not count.
    QCOMPARE(document.Find(needle, 1, 200000 + 253), -1);
    const std::u16string tail = std::u16string(254, u'a') + u"b";
    // The mirrored needle, where a comparison from the front is the slow one. Its b is the one at
    // 200000, so it starts at 199746.
    QCOMPARE(document.Find(tail, 0, document.Length()), 200000 - 254);
}

void TstDocument::recolourOccurrences_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QString>("colours");  // per character: t teal, n note, s silver
    // The text: "e|-11-|" (teal) CR LF "1 x" (silver) CR LF "|1|" (teal).
    QTest::newRow("digit") << "1" << qint64(15) << "tttnnttttssssstnttt";
    QTest::newRow("pairs do not overlap") << "11" << qint64(3) << "tttnnttttsssssttttt";
    QTest::newRow("the first of a pair") << "1-" << qint64(4) << "ttttnntttsssssttttt";
    QTest::newRow("absent") << "7" << qint64(-1) << "tttttttttsssssttttt";
    // Nothing is recoloured, yet 11 is returned: the result is the last occurrence of any colour.
    QTest::newRow("only on a silver line") << "x" << qint64(11) << "tttttttttsssssttttt";
}

void TstDocument::recolourOccurrences()
{
    QFETCH(QString, needle);
    QFETCH(qint64, last);
    QFETCH(QString, colours);
    TTwin twin;
    twin.AppendBytes("e|-11-|", Attributes(clTabLine), true);
    twin.AppendBytes("1 x", Attributes(clSilver), true);
    twin.AppendBytes("|1|", Attributes(clTabLine), true);
    // Called on the document alone, so the twin's model is out of date afterwards and the colours
    // are compared with the row's string instead.
    QCOMPARE(twin.document.RecolourOccurrences(needle.toStdU16String(), clTabLine, clNote), last);
    QString seen;
    for (TCharPos pos = 0; pos < twin.document.Length(); ++pos) {
        const TColor c = twin.document.AttributesAt(pos).Color;
        seen += c == clTabLine ? u't' : c == clNote ? u'n' : c == clSilver ? u's' : u'?';
    }
    QCOMPARE(seen, colours);
    QCOMPARE(twin.document.CheckInvariants(), std::string());
}

// Memory running out at any allocation of a change: the change is refused and the document
// is what it was, text, attributes and runs.
void TstDocument::refusedChangesLeaveItAsItWas_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("colour of one character") << 0;
    QTest::newRow("size over a stretch") << 1;
    QTest::newRow("assign over the whole text") << 2;
    QTest::newRow("Find Notes pass") << 3;
    QTest::newRow("append decoded text") << 4;
}

void TstDocument::refusedChangesLeaveItAsItWas()
{
    QFETCH(int, operation);
    TTwin twin;
    // Starts with decoded text, so the document also has that second form to keep whole when a
    // change is refused.
    twin.Append(u"d\u00E9j\u00E0", Attributes(clSilver));
    for (int i = 0; i < 40; ++i) {
        twin.AppendBytes("e|--3--5--|", Attributes(clTabLine, 8 + i % 3), true);
        twin.AppendBytes("caf\xE9", Attributes(clSilver), true);
    }
    // Built before the countdown is set, so that its own allocations are not among those that can
    // fail.
    const TTextAttributes note = Attributes(clNote);
    // Lets the first allocation fail, then the second and so on, until the operation gets through.
    // One document serves all attempts, because a refused change leaves it as it was.
    for (int failAt = 0;; ++failAt) {
        QVERIFY2(failAt < 1000, "the operation never succeeded");
        const std::uint64_t revision = twin.document.Revision();
        bool refused = false;
        // Set as late as possible, and switched off again before the checks, since these allocate
        // too.
        g_allocationsLeft = failAt;
        try {
            switch (operation) {
            case 0:
                twin.document.SetColor(30, 1, clNote);
                break;
            case 1:
                twin.document.SetSize(5, 300, 20);
                break;
            case 2:
                twin.document.Assign(0, twin.document.Length(), Attributes(clWindowText, 12, "Arial"));
                break;
            case 3:
                (void)twin.document.RecolourOccurrences(u"5", clTabLine, clNote);
                break;
            case 4:
                twin.document.Append(u"\u03B1\u03B2\r\n", note);
                break;
            }
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        g_allocationsLeft = -1;
        // The first success ends the test: with that many allocations allowed, no later one is
        // left to fail.
        if (!refused)
            break;
        // The model was not changed: the document must still agree with it.
        VERIFY_TWIN(twin, QString("refused at allocation %1").arg(failAt));
        // A refused change must not count as one, or a watcher of the revision would react to
        // nothing.
        QCOMPARE(twin.document.Revision(), revision);
    }
}

// A change that would need more distinct sets at once than the palette holds is refused
// whole, and the document stays as it was; the next change that fits is made.
void TstDocument::refusedForThePaletteLeavesItAsItWas()
{
    TTwin twin;
    // Colour i stands at the positions 2i and 2i + 1, so 256 sets are in use on 512 characters.
    for (int i = 0; i < 256; ++i)
        twin.AppendBytes("ab", Attributes(TColor(i)));
    VERIFY_TWIN(twin, "full palette");
    // Size 20 over a stretch of twenty colours needs twenty new sets, while all but the 18
    // entries the stretch covers whole stay in use.
    bool refused = false;
    try {
        // Covers 11 to 49: colours 6 to 23 wholly, and one character each of colours 5 and 24. 256
        // - 18 sets remain and 20 are new, which makes 258, two more than fit. The call goes to
        // the document alone, so the model keeps the state to compare with.
        twin.document.SetSize(11, 38, 20);
    } catch (const std::length_error&) {
        refused = true;
    }
    QVERIFY(refused);
    VERIFY_TWIN(twin, "after the refusal");
    // Recolouring the stretch to one colour frees entries: it is made.
    twin.SetColor(10, 40, clNote);
    VERIFY_TWIN(twin, "after a change that fits");
    // The same call as the refused one. The stretch now has a single colour, so one new set is
    // enough.
    twin.SetSize(11, 38, 20);
    VERIFY_TWIN(twin, "after the size change");
}

// A line whose attributes the full palette cannot take is refused whole, in room reserved
// for it or not: no byte, no line start, no run of it stays.
void TstDocument::lineRefusedForThePaletteLeavesNoTrace_data()
{
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<bool>("mayHoldLf");
    QTest::addColumn<bool>("run");
    QTest::newRow("room reserved, no LF") << true << false << false;
    QTest::newRow("room reserved, looked through") << true << true << false;
    QTest::newRow("no room reserved") << false << false << false;
    QTest::newRow("lines in a run, room reserved") << true << false << true;
    QTest::newRow("lines in a run, no room reserved") << false << false << true;
}

void TstDocument::lineRefusedForThePaletteLeavesNoTrace()
{
    QFETCH(bool, reserved);
    QFETCH(bool, mayHoldLf);
    QFETCH(bool, run);
    TDocument document;
    if (reserved)
        document.Reserve(1 << 16);
    for (int i = 0; i < 256; ++i)
        document.AppendBytesLine("ab", Attributes(TColor(i)), false);
    const TCharPos length = document.Length();
    const TLineNo lines = document.LineCount();
    bool refused = false;
    try {
        if (run)
            document.AppendBytesLines("refused\r\n\nrun\n", 9 + 2 + 5, Attributes(TColor(1000)));
        else
            document.AppendBytesLine("refused", Attributes(TColor(1000)), mayHoldLf);
    } catch (const std::length_error&) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(document.CheckInvariants(), std::string());
    QCOMPARE(document.Length(), length);
    QCOMPARE(document.LineCount(), lines);
    document.AppendBytesLine("taken", Attributes(TColor(255)), mayHoldLf);
    QCOMPARE(document.CheckInvariants(), std::string());
    QCOMPARE(document.LineCount(), lines + 1);
    QCOMPARE(document.Text(length, 5), std::u16string(u"taken"));
}

// Lines appended in a run are the lines appended one by one: the same bytes, CR LF breaks,
// line starts (across the line index's groups, and as it grows) and runs.
void TstDocument::linesInARunAreStoredAsOneByOne_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("reserved");
    QTest::newRow("LF and CR LF") << QByteArray("ab\ncd\r\n\n\r\ne|-3-|\n") << 1 << true;
    QTest::newRow("one empty line") << QByteArray("\n") << 1 << false;
    QTest::newRow("many empty lines") << QByteArray("\n") << 70000 << true;
    QTest::newRow("many lines, no room reserved") << QByteArray("x\r\n\n") << 40000 << false;
}

void TstDocument::linesInARunAreStoredAsOneByOne()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, repeat);
    QFETCH(bool, reserved);
    const std::string run = lines.repeated(repeat).toStdString();
    TDocument single, together;
    if (reserved) {
        single.Reserve(TCharPos(std::int64_t(run.size()) * 2 + 10));
        together.Reserve(TCharPos(std::int64_t(run.size()) * 2 + 10));
    }
    single.AppendBytesLine("first", Attributes(clTabLine), false);
    together.AppendBytesLine("first", Attributes(clTabLine), false);
    std::size_t chars = 0;
    for (std::string_view rest = run; !rest.empty();) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(line.size() + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        single.AppendBytesLine(line, Attributes(clSilver), false);
        chars += line.size() + 2;
    }
    together.AppendBytesLines(run, chars, Attributes(clSilver));
    QCOMPARE(together.CheckInvariants(), std::string());
    QCOMPARE(together.Length(), single.Length());
    QCOMPARE(together.LineCount(), single.LineCount());
    QVERIFY(together.Bytes(0, together.Length()) == single.Bytes(0, single.Length()));
    for (TLineNo line = 0; line < single.LineCount(); ++line)
        QCOMPARE(together.LineEnd(line), single.LineEnd(line));
    QCOMPARE(together.Runs().RunCount(), std::size_t(2));
    QCOMPARE(together.AttributesAt(together.Length() - 1).Color, clSilver);
    // Lines of ASCII lie in no UTF-8 stretch, however they came.
    if (IsAscii(lines.toStdString()))
        together.WalkLines(0, together.Length(), [](const TDocument::TLinePiece& piece) { QVERIFY(piece.OneEach); });
}

// Builds the same text into each document: staff lines in two sizes (two teal sets), lines
// of prose with digits in silver, digits next to each other, at the ends of runs and lines,
// decoded text beyond ASCII, and with random a stretch of random bytes and colours.
static void BuildNotesText(TDocument& document, int seed)
{
    document.AppendBytesLine("e|-12--3-|-0-", Attributes(clTabLine));
    document.AppendBytesLine("1 Verse 2, bar 10", Attributes(clSilver));
    // Ends in a digit, and the next append starts with one in the same colour but another size. A
    // pass must handle 5 and 7 as neighbours in two runs and keep their sizes apart.
    document.AppendBytes("B|-5", Attributes(clTabLine, 12));
    document.AppendBytes("7-", Attributes(clTabLine));
    // This digit already has the note colour, next to a run that is about to get it. Afterwards
    // the two must be one run if nothing else differs.
    document.AppendBytesLine("9|", Attributes(clNote));
    document.Append(u"\u00E9t\u00E9 3 fois|4\r\n", Attributes(clTabLine));
    // Byte B9 hex differs from the digit 9 (39 hex) in the top bit alone and must not be taken for
    // it. The literal is split because the escape would otherwise read the 9 as a further hex
    // digit.
    document.AppendBytesLine("|\xB9 0 \xFC"
                             "9",
                             Attributes(clTabLine, 8));
    std::srand(unsigned(seed));
    // The first colour is listed twice, so about half of the random pieces are in the colour that
    // most rows search from.
    const TColor colours[] = {clTabLine, clSilver, clNote, clTabLine};
    // Runs for a positive seed only. Seed 0 gives the fixed lines alone, and a negative one takes
    // the palette branch below.
    for (int i = 0; seed > 0 && i < 300; ++i) {
        std::string bytes;
        const int n = std::rand() % 40 + 1;
        for (int k = 0; k < n; ++k)
            bytes += "0123456789|-ab\r\n"[std::rand() % 16];
        document.AppendBytes(bytes, Attributes(colours[std::rand() % 4], 9 + std::rand() % 2));
    }
    // For seeds from 0 up, the text ends on a digit without a break, so an occurrence lies on the
    // last position.
    document.AppendBytes("8", Attributes(clTabLine));
    // A palette all but full, most of it no longer in use: the new sets of the notes fit
    // only once it is compacted.
    for (int i = 0; seed < 0 && i < 250; ++i)
        document.AppendBytes("a1", Attributes(TColor(1000 + i)));
    // The fixed lines use 5 sets and the loop adds 250, which makes 255. Turning those 500
    // characters silver leaves the 250 unused but still in the palette, while the passes need two
    // new sets, for the notes in sizes 12 and 8.
    if (seed < 0)
        document.SetColor(document.Length() - 500, 500, clSilver);
}

void TstDocument::recolourOneCharacter_data()
{
    QTest::addColumn<QString>("needles");  // one pass for each character, in this order
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("seed");
    QTest::newRow("digits") << "0123456789" << int(clTabLine) << 0;
    QTest::newRow("digits, random text") << "0123456789" << int(clTabLine) << 1;
    QTest::newRow("digits, other random text") << "0123456789" << int(clTabLine) << 7;
    QTest::newRow("digits backwards, random text") << "9876543210" << int(clTabLine) << 4;
    QTest::newRow("digits from silver") << "0123456789" << int(clSilver) << 3;
    // The old and the new colour are the same, so no pass may move the revision, although the last
    // position must still be returned.
    QTest::newRow("digits from the colour they get") << "0123456789" << int(clNote) << 2;
    QTest::newRow("bars and letters") << "|ab-" << int(clTabLine) << 5;
    // The second pass finds no 1 left in the old colour. It changes nothing and returns the same
    // position as the first.
    QTest::newRow("the same twice") << "11" << int(clTabLine) << 6;
    QTest::newRow("absent") << "xy" << int(clTabLine) << 0;
    QTest::newRow("digits, palette full") << "0123456789" << int(clTabLine) << -1;
}

// Passes for one ASCII character each, as Find Notes makes them, against the definition:
// every occurrence of the character whose colour is from gets the colour to, and nothing
// else changes; the last occurrence is returned whatever its colour; the revision moves
// exactly when a colour changed; the runs stay maximal.
void TstDocument::recolourOneCharacter()
{
    QFETCH(QString, needles);
    QFETCH(int, from);
    QFETCH(int, seed);
    TDocument empty;  // holds no buffer at all
    QCOMPARE(empty.RecolourOccurrences(needles.left(1).toStdU16String(), TColor(from), clNote), TCharPos(-1));
    TDocument document;
    BuildNotesText(document, seed);
    const std::string bytes = document.Bytes(0, document.Length());
    for (const QChar needle : needles) {
        const char c = char(needle.unicode());
        std::vector<TTextAttributes> expected;
        bool changes = false;
        for (TCharPos pos = 0; pos < document.Length(); ++pos) {
            expected.push_back(document.AttributesAt(pos));
            if (bytes[std::size_t(pos)] == c && expected.back().Color == TColor(from)) {
                expected.back().Color = clNote;
                changes = changes || TColor(from) != clNote;
            }
        }
        const std::uint64_t revision = document.Revision();
        QCOMPARE(document.RecolourOccurrences(std::u16string(1, char16_t(c)), TColor(from), clNote),
                 TCharPos(bytes.rfind(c) == std::string_view::npos ? -1 : TCharPos(bytes.rfind(c))));
        QCOMPARE(document.Revision() != revision, changes);
        QCOMPARE(document.CheckInvariants(), std::string());
        for (TCharPos pos = 0; pos < document.Length(); ++pos) {
            if (!(document.AttributesAt(pos) == expected[std::size_t(pos)]))
                QFAIL(qPrintable(
                    QStringLiteral("pass for %1: the attributes differ at %2").arg(needle).arg(pos.Value())));
        }
    }
}

QTEST_MAIN(TstDocument)
// Every range of a document with CR LF and bare LF breaks, UTF-8 (with a pair), code-page
// bytes and empty lines, walked line by line: the pieces cover the range in order, each
// piece's characters hold no break and its break part is the text's, a cut pair is said, and
// bytes said to be UTF-8 are the text's UTF-8.
void TstDocument::walkLinesAgreesWithText()
{
    TDocument document;
    const TTextAttributes silver = Attributes(clSilver);
    document.Append(u"e|-3-|\r\n", silver);
    document.AppendUtf8(QStringLiteral(u"\u00E9\U0001F600|").toUtf8().toStdString(), true, silver);
    document.AppendLine(u"", silver);
    document.AppendBytes("geb\xFChret\n", silver);
    document.Append(u"\n", silver);
    document.AppendUtf8(QStringLiteral(u"x\U0001F600").toUtf8().toStdString(), false, silver);
    document.Append(u"\r\nB|--", silver);
    const QString text = QString::fromStdU16String(document.Text());
    const TCharPos length = document.Length();
    for (TCharPos start = 0; start <= length; ++start) {
        for (TCharPos size = 0; start + size <= length; ++size) {
            const QString where = QStringLiteral("[%1, +%2)").arg(start.Value()).arg(size.Value());
            TCharPos at = start;
            int utf8Pieces = 0;
            document.WalkLines(start, size, [&](const TDocument::TLinePiece& piece) {
                QVERIFY2(piece.Start == at && piece.Start <= piece.End && piece.End <= piece.BreakEnd,
                         qPrintable(where));
                const QString chars = text.mid(qsizetype(piece.Start.Value()),
                                               qsizetype((piece.End - piece.Start).Value()));
                const QString breakPart = text.mid(qsizetype(piece.End.Value()),
                                                   qsizetype((piece.BreakEnd - piece.End).Value()));
                QVERIFY2(!chars.contains(u'\n') && !chars.contains(u'\r'), qPrintable(where));
                QCOMPARE(QString::fromLatin1(piece.BreakBytes.data(), qsizetype(piece.BreakBytes.size())),
                         breakPart);
                // A whole break: CR LF, or an LF with no CR before it.
                const bool whole = breakPart == "\r\n"
                    || (breakPart == "\n" && (piece.End == 0 || text[qsizetype(piece.End.Value()) - 1] != u'\r'));
                QVERIFY2(piece.Whole == whole, qPrintable(where));
                const bool cut = !chars.isEmpty()
                    && (chars.front().isLowSurrogate() || chars.back().isHighSurrogate());
                QVERIFY2(piece.Cut == cut, qPrintable(where));
                if (piece.OneEach && !piece.Cut)
                    QCOMPARE(qsizetype(piece.Bytes.size()), chars.size());
                if (document.IsUtf8(piece)) {
                    ++utf8Pieces;
                    QCOMPARE(QByteArray(piece.Bytes.data(), qsizetype(piece.Bytes.size())), chars.toUtf8());
                }
                at = piece.BreakEnd;
            });
            QVERIFY2(at == start + size, qPrintable(where));
            if (size == 0)
                QCOMPARE(utf8Pieces, 0);
        }
    }
}

// Lines of 0 to 200 bytes in every order of lengths, so that they start at every offset of a
// 64-byte step; crlf decides the break of line i.
static QByteArray LinesOfEveryLength(bool up, const std::function<bool(int)>& crlf, bool utf8 = false)
{
    QByteArray lines;
    for (int k = 0; k <= 200; ++k) {
        const int length = up ? k : 200 - k;
        QByteArray line(length, char('a' + k % 26));
        if (utf8 && length >= 4) {
            // A sequence of two, three or four bytes (a pair) at every offset, now and then
            // at the very end.
            const char* const sequences[] = {"\xC3\xA9", "\xE2\x99\xAA", "\xF0\x9F\x98\x80"};
            const int size = 2 + k % 3;
            const int at = (k * 7) % (length - size + 1);
            line.replace(at, size, sequences[k % 3]);
        }
        lines += line + (crlf(k) ? "\r\n" : "\n");
    }
    return lines;
}

// Lines of nothing but sequences of two, three and four bytes, up to 280 bytes, each ending
// in some ASCII: UTF-8 in every 16-byte block of them.
static QByteArray DenseUtf8Lines()
{
    QByteArray lines;
    const char* const sequences[] = {"\xC3\xA9", "\xE2\x99\xAA", "\xF0\x9F\x98\x80"};
    for (int k = 0; k <= 70; ++k) {
        QByteArray line;
        for (int i = 0; i < k; ++i)
            line += sequences[(i + k) % 3];
        lines += line + QByteArray(k % 5, 'x') + "\r\n";
    }
    return lines;
}

// Lines read into the room beyond the text, at a gap after its end and with a little or much
// room after them, go in as one run and are stored as the same lines one by one are; the
// room after them is not written. With the palette full the run is refused: the lines are
// put back where they lay, byte for byte where every break is of one kind.
void TstDocument::linesInTheRoomAreStoredAsOneByOne_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("gap");    // bytes between the text's end and the lines
    QTest::addColumn<int>("after");  // room after the lines
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("refused");
    const auto always = [](int) { return true; };
    const auto never = [](int) { return false; };
    const auto mixed = [](int k) { return k % 3 != 0; };
    const struct {
        const char* name;
        QByteArray lines;
        bool utf8;
        bool oneKind;
    } sets[] = {
        {"CR LF, longer and longer", LinesOfEveryLength(true, always), false, true},
        {"CR LF, shorter and shorter", LinesOfEveryLength(false, always), false, true},
        {"LF", LinesOfEveryLength(true, never), false, true},
        {"mixed breaks", LinesOfEveryLength(false, mixed), false, false},
        {"UTF-8, CR LF", LinesOfEveryLength(true, always, true), true, true},
        {"UTF-8, mixed breaks", LinesOfEveryLength(false, mixed, true), true, false},
        {"ASCII as UTF-8, mixed breaks", LinesOfEveryLength(true, mixed), true, false},
        {"UTF-8 in every block", DenseUtf8Lines(), true, true},
        {"64-byte lines, one of 65 last",
         QByteArray(64, 'x').append("\r\n").repeated(80) + QByteArray(65, 'y') + "\r\n", false, true},
        {"63-byte lines, one of 64 last",
         QByteArray(63, 'x').append("\r\n").repeated(80) + QByteArray(64, 'y') + "\r\n", false, true},
        {"empty CR LF lines", QByteArray("\r\n").repeated(300), false, true},
    };
    for (const auto& set : sets) {
        QTest::addRow("%s, apart from the room", set.name) << set.lines << -1 << 0 << set.utf8 << false;
        for (int gap : {0, 1, 40, 63, 64, 300}) {
            for (int after : {0, 1, 100})
                QTest::addRow("%s, gap %d, %d after", set.name, gap, after)
                    << set.lines << gap << after << set.utf8 << false;
        }
        if (set.oneKind) {
            for (int gap : {0, 70})
                QTest::addRow("%s, gap %d, refused", set.name, gap) << set.lines << gap << 0 << set.utf8 << true;
        }
    }
}

void TstDocument::linesInTheRoomAreStoredAsOneByOne()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, gap);
    QFETCH(int, after);
    QFETCH(bool, utf8);
    QFETCH(bool, refused);
    std::vector<std::string> each;
    std::size_t chars = 0;
    for (std::string_view rest(lines.constData(), std::size_t(lines.size())); !rest.empty();) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(line.size() + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        each.emplace_back(line);
        chars += std::size_t(QString::fromUtf8(line.data(), qsizetype(line.size())).size()) + 2;
    }
    TDocument single, together;
    const TTextAttributes teal = Attributes(clTabLine);
    const TTextAttributes silver = Attributes(clSilver);
    const auto prefix = [&](TDocument& document) {
        // A full palette: the run's new attributes are refused.
        for (int i = 0; refused && i < 255; ++i)
            document.AppendBytesLine("ab", Attributes(TColor(i)), false);
        document.AppendBytesLine("e|-3-|", teal, false);
    };
    prefix(single);
    // Room for exactly the text, the gap, the lines and what comes after; or lines apart from
    // the store, in a block of their own size.
    const bool apart = gap < 0;
    std::vector<char> own(apart ? std::size_t(lines.size()) : 0);
    if (!apart)
        together.Reserve(TCharPos(std::int64_t(single.StoredBytes().size()) + gap + lines.size() + after));
    prefix(together);
    const std::span<char> room = apart ? std::span<char>(own) : together.SpareRoom();
    QCOMPARE(room.size(), std::size_t(std::max(gap, 0) + lines.size() + after));
    std::memset(room.data(), '#', room.size());
    char* const at = room.data() + std::max(gap, 0);
    std::memcpy(at, lines.constData(), std::size_t(lines.size()));
    const std::string_view inRoom(at, std::size_t(lines.size()));
    const std::string before(together.StoredBytes());
    bool threw = false;
    try {
        if (utf8)
            together.AppendUtf8Lines(inRoom, chars, silver);
        else
            together.AppendBytesLines(inRoom, chars, silver);
    } catch (const std::length_error&) {
        threw = true;
    }
    QCOMPARE(threw, refused);
    QCOMPARE(together.CheckInvariants(), std::string());
    QVERIFY2(std::string_view(at + lines.size(), std::size_t(after)) == std::string(std::size_t(after), '#'),
             "the room after the lines was written");
    if (refused) {
        QVERIFY(together.StoredBytes() == before);
        QCOMPARE(std::string(inRoom), lines.toStdString());
        return;
    }
    for (const std::string& line : each) {
        if (utf8 && !IsAscii(line))
            single.AppendUtf8(line, true, silver);
        else
            single.AppendBytesLine(line, silver, false);
    }
    QCOMPARE(together.Length(), single.Length());
    QCOMPARE(together.LineCount(), single.LineCount());
    QVERIFY(together.StoredBytes() == single.StoredBytes());
    QVERIFY(together.Text() == single.Text());
    for (TLineNo line = 0; line < single.LineCount(); ++line) {
        QCOMPARE(together.LineStart(line), single.LineStart(line));
        QCOMPARE(together.LineEnd(line), single.LineEnd(line));
    }
    QCOMPARE(together.AttributesAt(together.Length() - 1).Color, clSilver);
    // Lines of ASCII lie in no UTF-8 stretch, however they came.
    if (IsAscii(lines.toStdString()))
        together.WalkLines(0, together.Length(), [](const TDocument::TLinePiece& piece) { QVERIFY(piece.OneEach); });
}

// A UTF-8 stretch joins the one before across lines known to be ASCII without looking at
// them, and never across code-page bytes: not those after the ASCII lines, nor those of a
// text loaded after a Clear, nor those of lines that were refused. Each text must read as
// the same appends read with nothing known of their bytes.
void TstDocument::utf8JoinsOnlyAcrossAscii_data()
{
    QTest::addColumn<QStringList>(
        "steps");  // "u:" UTF-8 lines, "a:" ASCII lines, "b:" a code-page line, "clear", "refuse"
    QTest::newRow("ASCII between") << QStringList{"u:\u00e9", "a:abc", "u:\u00fc"};
    QTest::newRow("code page after ASCII") << QStringList{"u:\u00e9", "a:abc", "b:\u00e9\u00e8", "u:\u00fc"};
    QTest::newRow("code page before ASCII") << QStringList{"u:\u00e9", "b:\u00e9", "a:abc", "u:\u00fc"};
    QTest::newRow("after a clear") << QStringList{"a:abcdefghijklmnopqrstuvwxyz", "clear", "u:\u00e9",
                                                  "b:\u00e9\u00e8", "u:\u00fc"};
    QTest::newRow("after a refused run") << QStringList{"u:\u00e9", "a:abc", "refuse", "b:\u00e9", "u:\u00fc"};
}

void TstDocument::utf8JoinsOnlyAcrossAscii()
{
    QFETCH(QStringList, steps);
    TDocument known, unknown;
    const TTextAttributes silver = Attributes(clSilver);
    for (TDocument* document : {&known, &unknown}) {
        const bool told = document == &known;
        for (const QString& step : steps) {
            const QString text = step.mid(2);
            if (step == "clear") {
                document->Clear();
            } else if (step == "refuse") {
                // A palette full but for the runs' own set: a run of ASCII lines in one more is refused.
                for (int i = 0; i < 255; ++i)
                    document->AppendBytesLine("x", Attributes(TColor(i)), false);
                QVERIFY_THROWS_EXCEPTION(
                    std::length_error, document->AppendBytesLines("abc\r\n", 5, Attributes(TColor(1000)), {}, told));
            } else if (step.startsWith("u:")) {
                const std::string utf8 = (text + "\r\n").toStdString();
                document->AppendUtf8Lines(utf8, std::size_t(text.size()) + 2, silver);
            } else if (step.startsWith("a:")) {
                const std::string ascii = (text + "\r\n").toStdString();
                document->AppendBytesLines(ascii, ascii.size(), silver, {}, told);
            } else {
                document->AppendBytesLine(text.toLatin1().toStdString(), silver, false);
            }
            QCOMPARE(document->CheckInvariants(), std::string());
        }
    }
    QVERIFY(known.StoredBytes() == unknown.StoredBytes());
    QCOMPARE(QString::fromStdU16String(known.Text()), QString::fromStdU16String(unknown.Text()));
}

#include "tst_document.moc"

void TstDocument::utf8GoesInAsWhatItDecodesTo_data()
{
    QTest::addColumn<QByteArray>("lines");  // valid UTF-8, each line ending in LF or CR LF
    QTest::addColumn<int>("repeat");
    QTest::newRow("ASCII") << QByteArray("e|-3-|\n") << 1;
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8\r\n") << 1;
    QTest::newRow("empty lines") << QByteArray("\n\r\n") << 3;
    QTest::newRow("mixed, many") << QByteArray("na\xC3\xAFve|-0-\r\nB|-1-|\n\xF0\x9F\x98\x80\n") << 3000;
}

void TstDocument::utf8GoesInAsWhatItDecodesTo()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, repeat);
    const std::string run = lines.repeated(repeat).toStdString();
    // The same lines three ways: decoded, as UTF-8 line by line, and as one run of lines.
    TTwin decoded;
    TDocument single, together;
    for (TDocument* document : {&single, &together})
        document->AppendBytesLine("first", Attributes(clTabLine), false);
    decoded.AppendLine(u"first", Attributes(clTabLine));
    std::size_t chars = 0;
    std::u16string units;
    for (std::string_view rest = run; !rest.empty();) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(line.size() + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        DecodeUtf8(line, units);
        decoded.AppendLine(units, Attributes(clSilver));
        single.AppendUtf8(line, true, Attributes(clSilver));
        chars += units.size() + 2;
    }
    together.AppendUtf8Lines(run, chars, Attributes(clSilver));
    VERIFY_TWIN(decoded, "decoded");
    for (TDocument* document : {&single, &together}) {
        QCOMPARE(document->CheckInvariants(), std::string());
        QCOMPARE(document->Length(), decoded.document.Length());
        QCOMPARE(document->LineCount(), decoded.document.LineCount());
        QVERIFY(document->Text() == decoded.document.Text());
        for (TLineNo line = 0; line < document->LineCount(); line = line + 1 + (line.Value() / 7))
            QCOMPARE(document->LineEnd(line), decoded.document.LineEnd(line));
        QCOMPARE(document->Runs().RunCount(), std::size_t(2));
    }
    // A part of a line, without its break, and the rest after it.
    single.AppendUtf8("\xC3\xA9", false, Attributes(clSilver));
    single.AppendUtf8("a", true, Attributes(clSilver));
    QCOMPARE(single.CheckInvariants(), std::string());
    QCOMPARE(single.LineCount(), decoded.document.LineCount() + 1);
    QVERIFY(single.Text(decoded.document.Length(), 10) == u"\u00E9a\r\n");
}

// Every break is stored as one LF: the CR of a CR LF break is implied, an LF alone is noted
// apart, a CR of the text before a break stays, and a CR stored last becomes that of a break
// when the next append starts with an LF. An append refused after such a take-back leaves
// the CR stored as it was.
void TstDocument::breaksAreStoredAsOneLf_data()
{
    QTest::addColumn<QStringList>("pieces");  // appended in turn; "b:" as bytes, "l:" as a line
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << QStringList{"ab\r\ncd"} << QByteArray("ab\ncd") << "ab\r\ncd";
    QTest::newRow("LF alone") << QStringList{"ab\ncd"} << QByteArray("ab\ncd") << "ab\ncd";
    QTest::newRow("CR CR LF") << QStringList{"a\r\r\n"} << QByteArray("a\r\n") << "a\r\r\n";
    QTest::newRow("LF CR") << QStringList{"b:a\n\rb"} << QByteArray("a\n\rb") << "a\n\rb";
    QTest::newRow("a line ending in CR") << QStringList{"l:a\r", "b:b"} << QByteArray("a\r\nb") << "a\r\r\nb";
    QTest::newRow("CR, then LF in the next append") << QStringList{"a\r", "\nb"} << QByteArray("a\nb") << "a\r\nb";
    QTest::newRow("CR, then LF as bytes") << QStringList{"b:a\r", "b:\nb"} << QByteArray("a\nb") << "a\r\nb";
    QTest::newRow("CR CR, then LF") << QStringList{"a\r\r", "\n"} << QByteArray("a\r\n") << "a\r\r\n";
    QTest::newRow("UTF-8 CR, then LF") << QStringList{QStringLiteral(u"\u00E9\r"), QStringLiteral(u"\n\u00E9")}
                                       << QByteArray("\xC3\xA9\n\xC3\xA9") << QStringLiteral(u"\u00E9\r\n\u00E9");
    QTest::newRow("UTF-8, CR alone, then LF as bytes")
        << QStringList{QStringLiteral(u"\u00E9"), "\r", "b:\nb"} << QByteArray("\xC3\xA9\nb")
        << QStringLiteral(u"\u00E9\r\nb");
    QTest::newRow("CR last") << QStringList{"b:a\r"} << QByteArray("a\r") << "a\r";
    QTest::newRow("UTF-8 CR last") << QStringList{QStringLiteral(u"\u00E9\r")} << QByteArray("\xC3\xA9\r")
                                   << QStringLiteral(u"\u00E9\r");
    QTest::newRow("a line of bytes, then CR LF alone")
        << QStringList{"l:x", "\r\n"} << QByteArray("x\n\n") << "x\r\n\r\n";
}

void TstDocument::breaksAreStoredAsOneLf()
{
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    TDocument document;
    // A palette full, so that a new colour is refused.
    for (int i = 0; i < 256; ++i)
        document.AppendBytes("z", Attributes(TColor(i)));
    const TCharPos base = document.Length();
    const std::size_t baseStored = document.StoredBytes().size();
    for (const QString& piece : pieces) {
        if (piece.startsWith("b:"))
            document.AppendBytes(piece.mid(2).toLatin1().toStdString(), Attributes(TColor(7)));
        else if (piece.startsWith("l:"))
            document.AppendLine(piece.mid(2).toStdU16String(), Attributes(TColor(7)));
        else
            document.Append(piece.toStdU16String(), Attributes(TColor(7)));
        QCOMPARE(document.CheckInvariants(), std::string());
    }
    QCOMPARE(QByteArray::fromStdString(std::string(document.StoredBytes().substr(baseStored))), stored);
    QCOMPARE(QString::fromStdU16String(document.Text(base, document.Length())), text);
    QCOMPARE(document.Length(), base + TCharPos(text.size()));
    QCOMPARE(document.LineCount(), TLineNo(text.count('\n') + 1));
    const std::u16string before = document.Text();
    const std::string storedBefore(document.StoredBytes());
    for (const int kind : {0, 1, 2}) {
        bool refused = false;
        try {
            if (kind == 0)
                document.AppendBytes("\nrefused", Attributes(TColor(1000)));
            else if (kind == 1)
                document.Append(u"\nrefused", Attributes(TColor(1000)));
            else
                document.Append(u"\nrefus\u00E9", Attributes(TColor(1000)));
        } catch (const std::length_error&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(document.CheckInvariants(), std::string());
        QVERIFY(document.Text() == before);
        QVERIFY(document.StoredBytes() == storedBefore);
    }
    document.Append(u"\ntaken", Attributes(TColor(7)));
    QCOMPARE(document.CheckInvariants(), std::string());
    QVERIFY(document.Text() == before + u"\ntaken");
    QCOMPARE(document.LineEnd(document.LineCount() - 2),
             base + TCharPos(text.size()) - (text.endsWith('\r') ? 1 : 0));
}

// Text beyond ASCII is kept as UTF-8, whether it came as UTF-8 or as UTF-16 (a lone
// surrogate in its three-byte form), beside bytes read through a code page, in short lines
// and in long ones (where checkpoints stand): every way of reading the document gives what
// was appended, positions counting UTF-16 units, and no UTF-16 copy is held.
void TstDocument::utf8IsKeptAsItIs_data()
{
    QTest::addColumn<QStringList>("pieces");  // "u:" Append, "l:" AppendLine, "8:"/"8l:" AppendUtf8 without and
                                              // with a break, "L:" AppendUtf8Lines, "b:"/"B:" AppendBytes and
                                              // AppendBytesLine of Latin-1
    QTest::addColumn<QByteArray>("stored");   // empty: not compared
    const QString pair = QStringLiteral(u"\U0001F600");
    QTest::newRow("UTF-16 beyond ASCII") << QStringList{"u:a" + QStringLiteral(u"\u00E9b") + pair + "c\r\nd"}
                                         << QByteArray("a\xC3\xA9"
                                                       "b\xF0\x9F\x98\x80"
                                                       "c\nd");
    QTest::newRow("lone surrogates") << QStringList{"u:x" + QString(QChar(0xD800)) + "y" + QString(QChar(0xDC00))}
                                     << QByteArray("x\xED\xA0\x80y\xED\xB0\x80");
    QTest::newRow("a pair split over two appends") << QStringList{"u:" + pair.left(1), "u:" + pair.right(1) + "1"}
                                                   << QByteArray("\xED\xA0\xBD\xED\xB8\x80"
                                                                 "1");
    QTest::newRow("UTF-8 as it came") << QStringList{"8l:" + QStringLiteral(u"\u00E9") + pair + "1", "8:ab"}
                                      << QByteArray("\xC3\xA9\xF0\x9F\x98\x80"
                                                    "1\nab");
    QTest::newRow("UTF-8 lines") << QStringList{"L:" + QStringLiteral(u"\u00E9") + "1\r\n" + pair + "\n\nab\r\n"}
                                 << QByteArray("\xC3\xA9"
                                               "1\n\xF0\x9F\x98\x80\n\nab\n");
    QTest::newRow("code page bytes beside UTF-8 in a line")
        << QStringList{QStringLiteral(u"b:\u00E9"), QStringLiteral(u"u:\u00E9"), QStringLiteral(u"b:\u00FC1"),
                       QStringLiteral(u"B:\u00E0")}
        << QByteArray("\xE9\xC3\xA9\xFC"
                      "1\xE0\n");
    QTest::newRow("an ASCII line between UTF-8 lines")
        << QStringList{"8l:" + QStringLiteral(u"\u00E9"), "B:plain 2", "8l:" + QStringLiteral(u"\u00FC"),
                       QStringLiteral(u"b:3\u00E9")}
        << QByteArray("\xC3\xA9\nplain 2\n\xC3\xBC\n3\xE9");
    QString longPairs;
    for (int i = 0; i < 3000; ++i)
        longPairs += "a" + pair + QStringLiteral(u"\u00E9") + QString::number(i % 10);
    QTest::newRow("a long line of pairs and digits")
        << QStringList{"8l:" + longPairs, "u:" + longPairs, QStringLiteral(u"b:\u00E97"), "u:" + longPairs + "\n"}
        << QByteArray();
    QString asciiStretches;
    for (int i = 0; i < 300; ++i)
        asciiStretches += QStringLiteral(u"\u00E9") + QString(16 + i % 23, 'x') + QString::number(i % 10);
    QTest::newRow("long ASCII stretches in a UTF-8 line")
        << QStringList{"u:" + asciiStretches + "\r\n" + asciiStretches} << QByteArray();
    QTest::newRow("long UTF-8 lines") << QStringList{"L:" + longPairs + "\r\n" + longPairs + "\n", "8:" + longPairs}
                                      << QByteArray();
    // Digits up to a break and right after it, and runs of digits longer than a block, at
    // every place about the 64-byte blocks the stored bytes are looked at in: beside CR LF
    // and bare LF breaks, in ASCII lines and in UTF-8 ones, beside code page bytes.
    QString asciiEdges;
    QString utf8Edges;
    for (int i = 0; i < 140; ++i) {
        const QString brk = i % 3 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        const QString run = i % 10 == 9 ? QString(65 + i % 5, QChar('0' + i % 10)) : QString::number(i % 97 + 1);
        asciiEdges += QString(i % 61, 'x') + run + brk + QString::number(i % 7) + QString(i % 5, 'y') + brk;
        utf8Edges += QString(i % 59, 'x') + QStringLiteral(u"\u00E9") + run + pair + QString::number(i % 7) + brk
            + run + QString(i % 3, 'z') + pair + brk;
    }
    QTest::newRow("digits at block edges beside breaks")
        << QStringList{"L:" + asciiEdges, QStringLiteral(u"B:12\u00E934"), "u:" + asciiEdges + "5"} << QByteArray();
    QTest::newRow("digits at block edges in UTF-8 lines")
        << QStringList{"L:" + utf8Edges, QStringLiteral(u"b:\u00FC9"), "u:" + utf8Edges + "6"} << QByteArray();
}

void TstDocument::utf8IsKeptAsItIs()
{
    QFETCH(QStringList, pieces);
    QFETCH(QByteArray, stored);
    TDocument document;
    QString expected;
    TTextAttributes silver = Attributes(clSilver);
    silver.Charset = ANSI_CHARSET;  // Western: bytes from 0xA0 on read as Latin-1
    for (const QString& piece : pieces) {
        expected += AppendPiece(document, piece, silver);
        QCOMPARE(document.CheckInvariants(), std::string());
    }
    if (!stored.isEmpty())
        QCOMPARE(QByteArray::fromStdString(std::string(document.StoredBytes())), stored);
    QCOMPARE(document.Length(), TCharPos(expected.size()));
    QVERIFY(QString::fromStdU16String(document.Text()) == expected);
    const qsizetype step = expected.size() < 2000 ? 1 : 13;
    for (qsizetype pos = 0; pos < expected.size(); pos += step) {
        QCOMPARE(document.CharAt(pos), char16_t(expected[pos].unicode()));
        QCOMPARE(QString::fromStdU16String(document.Text(pos, 3)), expected.mid(pos, 3));
        const qsizetype lf = pos == 0 ? -1 : expected.lastIndexOf('\n', pos - 1);
        QCOMPARE(document.LineStart(document.LineOf(pos)), TCharPos(lf + 1));
    }
    for (TLineNo line = 0; line < document.LineCount(); ++line) {
        const qsizetype lf = expected.indexOf('\n', qsizetype(document.LineStart(line)));
        const qsizetype end = lf < 0 ? expected.size() : lf > 0 && expected[lf - 1] == '\r' ? lf - 1 : lf;
        QCOMPARE(document.LineEnd(line), TCharPos(end));
    }
    for (const QString& needle : {QStringLiteral("1a"), QStringLiteral("7"),
                                  QStringLiteral(u"\U0001F600"
                                                 "2")}) {
        for (qsizetype from = 0; from < expected.size(); from += step * 5 + 1)
            QCOMPARE(document.Find(needle.toStdU16String(), from, document.Length() - from),
                     TCharPos(expected.indexOf(needle, from)));
    }
    for (const char c : {'1', '3', '\r', '\n'})
        QCOMPARE(document.LastOfAscii(c), TCharPos(expected.lastIndexOf(QChar(c))));
    // The digits, found over the stored bytes, get their colour at their own positions.
    document.RecolourAsciiRange('0', '9', clSilver, clNote);
    for (qsizetype pos = 0; pos < expected.size(); ++pos) {
        if ((document.AttributesAt(pos).Color == clNote) != expected[pos].isDigit())
            QFAIL(qPrintable(QStringLiteral("colour at %1").arg(pos)));
    }
    document.ShrinkToFit();
    QVERIFY2(document.HeldBytes() <= document.StoredBytes().size() + document.StoredBytes().size() / 8 + 2048,
             qPrintable(QString::number(document.HeldBytes())));
}
