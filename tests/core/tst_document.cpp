// Tests of TDocument: line index, attributes over ranges, runs, search and the palette.
#include "document.h"

#include <QTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TTextAttributes Attributes(TColor color, int size = 10, const char* name = "Courier New")
{
    TTextAttributes attributes;
    attributes.Color = color;
    attributes.Size = size;
    attributes.Name = QString::fromLatin1(name);
    attributes.Charset = GREEK_CHARSET;
    return attributes;
}

// The plain model a document must agree with: the text and one attribute set per character.
struct TModel {
    std::u16string text;
    std::vector<TTextAttributes> attrs;

    std::pair<TCharPos, TCharPos> Clamp(TCharPos start, TCharPos length) const
    {
        const TCharPos size = TCharPos(text.size());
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
    TCharPos Find(std::u16string_view needle, TCharPos start, TCharPos length) const
    {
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
        document.Append(text, a);
        model.text += text;
        model.attrs.insert(model.attrs.end(), text.size(), a);
    }
    void Clear()
    {
        document.Clear();
        model = TModel();
    }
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

QString TTwin::Mismatch() const
{
    const std::string broken = document.CheckInvariants();
    if (!broken.empty())
        return QString::fromStdString(broken);
    if (document.Text() != model.text)
        return "text differs";
    const auto& attrs = model.attrs;
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        if (!(document.AttributesAt(pos) == attrs[std::size_t(pos)]))
            return QString("attributes differ at %1").arg(pos);
    }
    for (TCharPos pos = 0; pos < document.Length();) {
        const TCharPos end = document.RunEnd(pos, document.Length());
        if (end <= pos)
            return QString("empty run at %1").arg(pos);
        for (TCharPos i = pos; i < end; ++i) {
            if (!(attrs[std::size_t(i)] == attrs[std::size_t(pos)]))
                return QString("run from %1 to %2 is not uniform").arg(pos).arg(end);
        }
        if (end < document.Length() && attrs[std::size_t(end)] == attrs[std::size_t(pos)])
            return QString("run from %1 ends early at %2").arg(pos).arg(end);
        pos = end;
    }
    const TLineNo lines = 1 + TLineNo(std::count(model.text.begin(), model.text.end(), u'\n'));
    if (document.LineCount() != lines)
        return QString("%1 lines, expected %2").arg(document.LineCount()).arg(lines);
    return {};
}

#define VERIFY_TWIN(twin, what)                                                                   \
    do {                                                                                          \
        const QString mismatch = (twin).Mismatch();                                               \
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("%1: %2").arg(what).arg(mismatch)));      \
    } while (false)

}  // namespace

class TstDocument : public QObject {
    Q_OBJECT

private slots:
    void emptyDocument();
    void lineIndex_data();
    void lineIndex();
    void breakSplitOverAppends();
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
    void paletteOverTime_data();
    void paletteOverTime();
    void tooManyAttributeSetsAtOnce();
    void clearStartsAfresh();
    void randomEditsAgreeWithModel();
};

void TstDocument::emptyDocument()
{
    TDocument document;
    QCOMPARE(document.Length(), 0);
    QCOMPARE(document.LineCount(), 1);
    QCOMPARE(document.LineStart(0), 0);
    QCOMPARE(document.LineEnd(0), 0);
    QCOMPARE(document.LineOf(0), 0);
    QCOMPARE(document.Find(u"a", 0, 0), -1);
    QCOMPARE(document.RunEnd(0, 0), 0);
    QVERIFY(document.View(0, 10).empty());
    QCOMPARE(document.CheckInvariants(), std::string());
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
    QTest::newRow("empty lines") << "\r\n\n\r\n" << QList<qint64>{0, 2, 3, 5} << QList<qint64>{0, 2, 3, 5};
    QTest::newRow("lone CR is no break") << "a\rb\r\n" << QList<qint64>{0, 5} << QList<qint64>{3, 5};
    QTest::newRow("CR CR LF") << "a\r\r\n" << QList<qint64>{0, 4} << QList<qint64>{2, 4};
    QTest::newRow("CR last, no LF") << "a\r" << QList<qint64>{0} << QList<qint64>{2};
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
    for (TLineNo line = 0; line < document.LineCount(); ++line) {
        QCOMPARE(document.LineStart(line), starts[line]);
        QCOMPARE(document.LineEnd(line), ends[line]);
        QCOMPARE(document.LineLength(line), ends[line] - starts[line]);
    }
    // Every position, the end included, lies in the last line that starts at or before it.
    for (TCharPos pos = 0; pos <= document.Length(); ++pos) {
        TLineNo expected = 0;
        while (expected + 1 < TLineNo(starts.size()) && starts[expected + 1] <= pos)
            ++expected;
        QCOMPARE(document.LineOf(pos), expected);
    }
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
        pieces.Append(std::u16string_view(&c, 1), Attributes(c == u'\n' ? clTabLine : clSilver));
        QCOMPARE(pieces.CheckInvariants(), std::string());
    }
    QCOMPARE(pieces.LineCount(), whole.LineCount());
    for (TLineNo line = 0; line < whole.LineCount(); ++line) {
        QCOMPARE(pieces.LineStart(line), whole.LineStart(line));
        QCOMPARE(pieces.LineEnd(line), whole.LineEnd(line));
    }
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
    QTest::newRow("before the start") << qint64(-3) << qint64(5) << "abcde";
    QTest::newRow("negative length") << qint64(2) << qint64(-1) << "";
    QTest::newRow("huge length") << qint64(2) << qint64(INT64_MAX) << "cdef";
}

void TstDocument::view()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QString, expected);
    TDocument document;
    document.Append(u"abcdef", Attributes(clSilver));
    QCOMPARE(QString::fromStdU16String(std::u16string(document.View(start, length))), expected);
}

void TstDocument::runEnd()
{
    TDocument document;
    document.Append(u"aaa", Attributes(clSilver));
    document.Append(u"bb", Attributes(clTabLine));
    document.Append(u"c", Attributes(clSilver));
    document.Append(u"dd", Attributes(clSilver));  // the same attributes: one run with "c"
    QCOMPARE(document.RunEnd(0, 100), 3);
    QCOMPARE(document.RunEnd(1, 100), 3);
    QCOMPARE(document.RunEnd(1, 2), 2);
    QCOMPARE(document.RunEnd(3, 8), 5);
    QCOMPARE(document.RunEnd(5, 8), 8);
    QCOMPARE(document.RunEnd(6, 100), 8);  // limit clamped to the length
    QCOMPARE(document.RunEnd(7, 7), 7);    // limit at pos: nothing left
    QCOMPARE(document.RunEnd(8, 8), 8);
    document.SetColor(4, 1, clSilver);
    QCOMPARE(document.RunEnd(3, 8), 4);
    QCOMPARE(document.RunEnd(4, 8), 8);
}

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
    TTextAttributes bold = Attributes(clTabLine, 14, "Arial");
    bold.Style = {TFontStyle::fsBold};
    bold.Pitch = TFontPitch::fpFixed;
    twin.Append(u"e|--3--|\r\n", Attributes(clTabLine));
    twin.Append(u"lyric line\r\n", Attributes(clSilver));
    twin.Append(u"B|--5--|\r\n", bold);
    const TCharPos length = twin.document.Length();
    const std::pair<TCharPos, TCharPos> ranges[] = {
        {3, 15}, {0, length}, {length - 1, 1}, {0, 1}, {9, 2}, {5, 0}, {12, 20}, {0, length}};
    int step = 1;
    for (const auto& [start, count] : ranges) {
        const std::uint64_t revision = twin.document.Revision();
        switch (setter) {
        case TSetter::Color: twin.SetColor(start, count, RGB(step, 2, 3)); break;
        case TSetter::Name: twin.SetName(start, count, QString("Face %1").arg(step)); break;
        case TSetter::Charset: twin.SetCharset(start, count, TFontCharset(step)); break;
        case TSetter::Size: twin.SetSize(start, count, 8 + step); break;
        case TSetter::Style: twin.SetStyle(start, count, TFontStyles::FromBits(std::uint8_t(step))); break;
        case TSetter::Pitch: twin.SetPitch(start, count, TFontPitch(step % 3)); break;
        }
        VERIFY_TWIN(twin, QString("range %1+%2").arg(start).arg(count));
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
    QCOMPARE(twin.document.Find(u"9", start, length), twin.model.Find(u"9", start, length));
}

// A restyle of the whole text leaves one run and a palette that the old sets have left.
void TstDocument::assignWholeText()
{
    TDocument document;
    for (int i = 0; i < 1000; ++i)
        document.Append(u"e|--3--|\r\n", Attributes(i % 2 ? clTabLine : RGB(i % 200, 0, 0)));
    const TTextAttributes font = Attributes(clWindowText, 12, "Arial");
    document.Assign(0, document.Length(), font);
    QCOMPARE(document.RunEnd(0, document.Length()), document.Length());
    QVERIFY(document.AttributesAt(document.Length() - 1) == font);
    QCOMPARE(document.CheckInvariants(), std::string());
    document.SetColor(0, document.Length(), clSilver);
    QCOMPARE(document.AttributesAt(5).Color, clSilver);
    QCOMPARE(document.AttributesAt(5).Size, 12);
    QCOMPARE(document.AttributesAt(5).Name, QString("Arial"));
}

void TstDocument::revisionCountsChanges()
{
    TDocument document;
    std::uint64_t revision = document.Revision();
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
    QTest::newRow("break alone") << "\r\n" << qint64(9) << qint64(17) << qint64(17);
    QTest::newRow("whole text") << "e|--3--|\r\nthe tab\r\nTab end" << qint64(0) << qint64(26) << qint64(0);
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
    QTest::newRow("same low byte, other high byte") << QStringLiteral("\u3339-9") << "9" << qint64(0) << qint64(3) << qint64(2);
    QTest::newRow("its byte as a high byte") << QStringLiteral("\u3900\u3933-9") << "9" << qint64(0) << qint64(4) << qint64(3);
    QTest::newRow("right after its byte as a high byte") << QStringLiteral("\u3900" "9") << "9" << qint64(0) << qint64(2)
                                                        << qint64(1);
    QTest::newRow("right after a look-alike") << QStringLiteral("\u3339" "9") << "9" << qint64(0) << qint64(2) << qint64(1);
    QTest::newRow("only look-alikes") << QStringLiteral("\u3339\u3933\u3900") << "9" << qint64(0) << qint64(3) << qint64(-1);
    QTest::newRow("low byte 0") << QStringLiteral("9\u0039\u3900") << QStringLiteral("\u3900") << qint64(0) << qint64(3)
                                << qint64(2);
    QTest::newRow("high half of a pair") << QStringLiteral("x\U0001F600") << QStringLiteral("\xD83D") << qint64(0)
                                         << qint64(3) << qint64(1);
    QTest::newRow("from inside the text") << "9a9" << "9" << qint64(1) << qint64(2) << qint64(2);
    QTest::newRow("range ends before it") << "aa9" << "9" << qint64(0) << qint64(2) << qint64(-1);
    QTest::newRow("last character") << "e|-3" << "3" << qint64(0) << qint64(4) << qint64(3);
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
void TstDocument::paletteOverTime_data()
{
    QTest::addColumn<int>("scenario");
    QTest::newRow("whole text recoloured again and again") << 0;
    QTest::newRow("one character at a time") << 1;
    QTest::newRow("appends in new attributes, old lines restyled") << 2;
    QTest::newRow("Find Notes on a long tablature, repeated") << 3;
    QTest::newRow("cleared between loads") << 4;
}

void TstDocument::paletteOverTime()
{
    QFETCH(int, scenario);
    TTwin twin;
    const TDocument& document = twin.document;
    switch (scenario) {
    case 0:
        twin.Append(u"e|--3--|\r\nlyric\r\n", Attributes(clTabLine));
        for (int i = 0; i < 2000; ++i) {
            twin.SetColor(0, document.Length(), TColor(i));
            if (i % 97 == 0)
                VERIFY_TWIN(twin, i);
        }
        break;
    case 1:
        twin.Append(u"0123456789", Attributes(clSilver));
        for (int i = 0; i < 3000; ++i) {
            twin.SetSize(i % 10, 1, 1 + i);
            if (i % 101 == 0)
                VERIFY_TWIN(twin, i);
        }
        break;
    case 2:
        for (int i = 0; i < 1000; ++i) {
            twin.Append(u"e|--3--|\r\n", Attributes(TColor(i), 8 + i % 5));
            twin.SetColor(0, document.Length() - 10, clSilver);
            if (i % 53 == 0)
                VERIFY_TWIN(twin, i);
        }
        break;
    case 3:
        for (int i = 0; i < 200; ++i)
            twin.Append(u"e|---3---5h7---|---12---|\r\nsome words\r\n", Attributes(i % 2 ? clTabLine : clSilver));
        for (int round = 0; round < 300; ++round) {
            twin.SetSize(0, document.Length(), 8 + round);
            for (TCharPos pos = 0; pos < document.Length(); ++pos) {
                const char16_t c = document.CharAt(pos);
                if (c >= u'0' && c <= u'9' && document.AttributesAt(pos).Color == clTabLine)
                    twin.SetColor(pos, 1, clNote);
            }
            if (round % 29 == 0)
                VERIFY_TWIN(twin, round);
        }
        break;
    case 4:
        for (int load = 0; load < 600; ++load) {
            twin.Clear();
            twin.Append(u"line\r\n", Attributes(TColor(load), 9));
            twin.Append(u"e|-|\r\n", Attributes(TColor(load + 1000), 9));
            if (load % 61 == 0)
                VERIFY_TWIN(twin, load);
        }
        break;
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
            QVERIFY(i >= 256);
        }
        VERIFY_TWIN(twin, i);
    }
    TDocument restyled;
    restyled.Append(QString(600, 'x').toStdU16String(), Attributes(clSilver));
    try {
        for (int i = 0; i < 600; ++i)
            restyled.SetSize(i, 1, 1 + i);
    } catch (const std::length_error&) {
    }
    QCOMPARE(restyled.CheckInvariants(), std::string());
    QCOMPARE(restyled.Length(), 600);
    // Restyled as a whole, the document needs one set, whatever the palette held before.
    try {
        restyled.Assign(0, restyled.Length(), Attributes(clNote));
    } catch (const std::length_error&) {
        QFAIL("restyling the whole text is refused while the palette is full");
    }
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
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return TCharPos(state % n);
    };
    const std::u16string_view alphabet = u"ab|-3\r\n";
    const auto randomText = [&](std::uint32_t longest) {
        std::u16string text;
        for (TCharPos i = next(longest); i > 0; --i)
            text += alphabet[std::size_t(next(std::uint32_t(alphabet.size())))];
        return text;
    };
    TTwin twin;
    for (int step = 0; step < 4000; ++step) {
        const TCharPos start = next(std::uint32_t(twin.document.Length() + 5)) - 2;
        const TCharPos length = next(40) - 3;
        // At most 8 colours x 2 sizes x 4 styles x 2 faces: the palette never overflows.
        const TColor color = TColor(next(8)) * 0x010101;
        switch (next(10)) {
        case 0: case 1: case 2: twin.Append(randomText(30), Attributes(color, int(next(2)) + 8)); break;
        case 3: twin.SetColor(start, length, color); break;
        case 4: twin.SetStyle(start, length, TFontStyles::FromBits(std::uint8_t(next(4)))); break;
        case 5: twin.Assign(start, length, Attributes(color, 8, "Arial")); break;
        case 6: twin.SetSize(start, length, int(next(2)) + 8); break;
        case 7: {
            const std::u16string needle = randomText(4);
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
                QVERIFY(line + 1 == twin.document.LineCount() || twin.document.LineStart(line + 1) > pos);
            }
            break;
        }
        if (step % 50 == 0 || step == 3999)
            VERIFY_TWIN(twin, step);
        else
            QCOMPARE(twin.document.CheckInvariants(), std::string());
    }
}

QTEST_MAIN(TstDocument)
#include "tst_document.moc"
