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

    void Append(std::u16string_view more, const TTextAttributes& a)
    {
        text += more;
        attrs.insert(attrs.end(), more.size(), a);
    }
    template <typename Edit>
    void Change(TCharPos start, TCharPos length, Edit change)
    {
        const TCharPos size = TCharPos(text.size());
        start = std::clamp<TCharPos>(start, 0, size);
        const TCharPos end = start + std::clamp<TCharPos>(length, 0, size - start);
        for (TCharPos pos = start; pos < end; ++pos)
            change(attrs[std::size_t(pos)]);
    }
    TCharPos Find(std::u16string_view needle, TCharPos start, TCharPos length) const
    {
        const TCharPos size = TCharPos(text.size());
        start = std::clamp<TCharPos>(start, 0, size);
        const TCharPos end = start + std::clamp<TCharPos>(length, 0, size - start);
        if (needle.empty())
            return -1;
        for (TCharPos pos = start; pos + TCharPos(needle.size()) <= end; ++pos) {
            if (std::u16string_view(text).substr(std::size_t(pos), needle.size()) == needle)
                return pos;
        }
        return -1;
    }
};

// The document holds what the model holds: text, attributes, lines and runs.
QString Mismatch(const TDocument& document, const TModel& model)
{
    const std::string broken = document.CheckInvariants();
    if (!broken.empty())
        return QString::fromStdString(broken);
    if (document.Text() != model.text)
        return "text differs";
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        if (!(document.AttributesAt(pos) == model.attrs[std::size_t(pos)]))
            return QString("attributes differ at %1").arg(pos);
    }
    for (TCharPos pos = 0; pos < document.Length();) {
        const TCharPos end = document.RunEnd(pos, document.Length());
        if (end <= pos)
            return QString("empty run at %1").arg(pos);
        for (TCharPos i = pos; i < end; ++i) {
            if (!(model.attrs[std::size_t(i)] == model.attrs[std::size_t(pos)]))
                return QString("run from %1 to %2 is not uniform").arg(pos).arg(end);
        }
        if (end < document.Length() && model.attrs[std::size_t(end)] == model.attrs[std::size_t(pos)])
            return QString("run from %1 ends early at %2").arg(pos).arg(end);
        pos = end;
    }
    TLineNo lines = 1;
    for (char16_t c : model.text)
        lines += c == u'\n' ? 1 : 0;
    if (document.LineCount() != lines)
        return QString("%1 lines, expected %2").arg(document.LineCount()).arg(lines);
    return {};
}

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
    TDocument document;
    TModel model;
    TTextAttributes bold = Attributes(clTabLine, 14, "Arial");
    bold.Style = {TFontStyle::fsBold};
    bold.Pitch = TFontPitch::fpFixed;
    for (const auto& [text, attributes] : {std::pair{u"e|--3--|\r\n", Attributes(clTabLine)},
                                           std::pair{u"lyric line\r\n", Attributes(clSilver)},
                                           std::pair{u"B|--5--|\r\n", bold}}) {
        document.Append(text, attributes);
        model.Append(text, attributes);
    }
    const auto apply = [&](TCharPos start, TCharPos length, int step) {
        switch (setter) {
        case TSetter::Color:
            document.SetColor(start, length, RGB(step, 2, 3));
            model.Change(start, length, [&](TTextAttributes& a) { a.Color = RGB(step, 2, 3); });
            break;
        case TSetter::Name:
            document.SetName(start, length, QString("Face %1").arg(step));
            model.Change(start, length, [&](TTextAttributes& a) { a.Name = QString("Face %1").arg(step); });
            break;
        case TSetter::Charset:
            document.SetCharset(start, length, TFontCharset(step));
            model.Change(start, length, [&](TTextAttributes& a) { a.Charset = TFontCharset(step); });
            break;
        case TSetter::Size:
            document.SetSize(start, length, 8 + step);
            model.Change(start, length, [&](TTextAttributes& a) { a.Size = 8 + step; });
            break;
        case TSetter::Style:
            document.SetStyle(start, length, TFontStyles::FromBits(std::uint8_t(step)));
            model.Change(start, length, [&](TTextAttributes& a) { a.Style = TFontStyles::FromBits(std::uint8_t(step)); });
            break;
        case TSetter::Pitch:
            document.SetPitch(start, length, TFontPitch(step % 3));
            model.Change(start, length, [&](TTextAttributes& a) { a.Pitch = TFontPitch(step % 3); });
            break;
        }
    };
    const qint64 length = document.Length();
    const std::pair<TCharPos, TCharPos> ranges[] = {
        {3, 15}, {0, length}, {length - 1, 1}, {0, 1}, {9, 2}, {5, 0}, {12, 20}, {0, length}};
    int step = 1;
    for (const auto& [start, count] : ranges) {
        const std::uint64_t revision = document.Revision();
        apply(start, count, step++);
        const QString mismatch = Mismatch(document, model);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("after range %1+%2: %3").arg(start).arg(count).arg(mismatch)));
        if (count > 0)
            QVERIFY(document.Revision() != revision);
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
    TDocument document;
    TModel model;
    document.Append(u"0123456789", Attributes(clSilver));
    model.Append(u"0123456789", Attributes(clSilver));
    document.SetColor(start, length, clNote);
    model.Change(start, length, [](TTextAttributes& a) { a.Color = clNote; });
    QVERIFY2(Mismatch(document, model).isEmpty(), qPrintable(Mismatch(document, model)));
    document.Assign(start, length, Attributes(clTabLine, 20));
    model.Change(start, length, [](TTextAttributes& a) { a = Attributes(clTabLine, 20); });
    QVERIFY2(Mismatch(document, model).isEmpty(), qPrintable(Mismatch(document, model)));
    QCOMPARE(document.Find(u"9", start, length), model.Find(u"9", start, length));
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
    TDocument document;
    document.Append(u"e|--3--|\r\n", Attributes(clTabLine));
    document.Append(u"the tab\r\n", Attributes(clSilver));
    document.Append(u"Tab end", Attributes(clSilver));
    QCOMPARE(document.Length(), 26);
    const std::u16string n = needle.toStdU16String();
    QCOMPARE(document.Find(n, start, length), expected);
    TModel model;
    model.text = document.Text();
    QCOMPARE(model.Find(n, start, length), expected);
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
    TDocument document;
    TModel model;
    const auto append = [&](std::u16string_view text, const TTextAttributes& a) {
        document.Append(text, a);
        model.Append(text, a);
    };
    const auto check = [&](int step) {
        const QString mismatch = Mismatch(document, model);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(mismatch)));
    };
    switch (scenario) {
    case 0:
        append(u"e|--3--|\r\nlyric\r\n", Attributes(clTabLine));
        for (int i = 0; i < 2000; ++i) {
            document.SetColor(0, document.Length(), TColor(i));
            model.Change(0, document.Length(), [i](TTextAttributes& a) { a.Color = TColor(i); });
            if (i % 97 == 0)
                check(i);
        }
        break;
    case 1:
        append(u"0123456789", Attributes(clSilver));
        for (int i = 0; i < 3000; ++i) {
            document.SetSize(i % 10, 1, 1 + i);
            model.Change(i % 10, 1, [i](TTextAttributes& a) { a.Size = 1 + i; });
            if (i % 101 == 0)
                check(i);
        }
        break;
    case 2:
        for (int i = 0; i < 1000; ++i) {
            append(u"e|--3--|\r\n", Attributes(TColor(i), 8 + i % 5));
            document.SetColor(0, document.Length() - 10, clSilver);
            model.Change(0, TCharPos(model.text.size()) - 10, [](TTextAttributes& a) { a.Color = clSilver; });
            if (i % 53 == 0)
                check(i);
        }
        break;
    case 3:
        for (int i = 0; i < 200; ++i)
            append(u"e|---3---5h7---|---12---|\r\nsome words\r\n", Attributes(i % 2 ? clTabLine : clSilver));
        for (int round = 0; round < 300; ++round) {
            document.SetSize(0, document.Length(), 8 + round);
            model.Change(0, TCharPos(model.text.size()), [round](TTextAttributes& a) { a.Size = 8 + round; });
            for (TCharPos pos = 0; pos < document.Length(); ++pos) {
                const char16_t c = document.CharAt(pos);
                if (c >= u'0' && c <= u'9' && document.AttributesAt(pos).Color == clTabLine) {
                    document.SetColor(pos, 1, clNote);
                    model.Change(pos, 1, [](TTextAttributes& a) { a.Color = clNote; });
                }
            }
            if (round % 29 == 0)
                check(round);
        }
        break;
    case 4:
        for (int load = 0; load < 600; ++load) {
            document.Clear();
            model = TModel();
            append(u"line\r\n", Attributes(TColor(load), 9));
            append(u"e|-|\r\n", Attributes(TColor(load + 1000), 9));
            if (load % 61 == 0)
                check(load);
        }
        break;
    }
    check(-1);
}

// More distinct sets at once than the palette can hold: the document either holds them or
// refuses with length_error, and stays whole in either case.
void TstDocument::tooManyAttributeSetsAtOnce()
{
    TDocument document;
    TModel model;
    for (int i = 0; i < 300; ++i) {
        try {
            document.Append(u"ab", Attributes(TColor(i)));
            model.Append(u"ab", Attributes(TColor(i)));
        } catch (const std::length_error&) {
            QVERIFY(i >= 256);
        }
        QVERIFY2(Mismatch(document, model).isEmpty(), qPrintable(Mismatch(document, model)));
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
    const std::u16string alphabet = u"ab|-3\r\n";
    TDocument document;
    TModel model;
    for (int step = 0; step < 4000; ++step) {
        const TCharPos size = TCharPos(model.text.size());
        const TCharPos start = next(std::uint32_t(size + 5)) - 2;
        const TCharPos length = next(40) - 3;
        // At most 8 colours x 2 sizes x 4 styles x 2 faces: the palette never overflows.
        const TColor color = TColor(next(8)) * 0x010101;
        switch (next(10)) {
        case 0:
        case 1:
        case 2: {
            std::u16string text;
            for (TCharPos i = next(30); i > 0; --i)
                text += alphabet[std::size_t(next(std::uint32_t(alphabet.size())))];
            const TTextAttributes a = Attributes(color, int(next(2)) + 8);
            document.Append(text, a);
            model.Append(text, a);
            break;
        }
        case 3:
            document.SetColor(start, length, color);
            model.Change(start, length, [color](TTextAttributes& a) { a.Color = color; });
            break;
        case 4: {
            const TFontStyles style = TFontStyles::FromBits(std::uint8_t(next(4)));
            document.SetStyle(start, length, style);
            model.Change(start, length, [style](TTextAttributes& a) { a.Style = style; });
            break;
        }
        case 5: {
            const TTextAttributes a = Attributes(color, 8, "Arial");
            document.Assign(start, length, a);
            model.Change(start, length, [&a](TTextAttributes& x) { x = a; });
            break;
        }
        case 6: {
            std::u16string needle;
            for (TCharPos i = next(4); i > 0; --i)
                needle += alphabet[std::size_t(next(std::uint32_t(alphabet.size())))];
            QCOMPARE(document.Find(needle, start, length), model.Find(needle, start, length));
            break;
        }
        case 7: {
            const int size = int(next(2)) + 8;
            document.SetSize(start, length, size);
            model.Change(start, length, [size](TTextAttributes& a) { a.Size = size; });
            break;
        }
        case 8:
            if (next(20) == 0) {
                document.Clear();
                model = TModel();
            }
            break;
        default:
            for (TCharPos pos = 0; pos <= document.Length(); pos += 7) {
                const TLineNo line = document.LineOf(pos);
                QVERIFY(document.LineStart(line) <= pos);
                QVERIFY(line + 1 == document.LineCount() || document.LineStart(line + 1) > pos);
            }
            break;
        }
        if (step % 50 == 0 || step == 3999) {
            const QString mismatch = Mismatch(document, model);
            QVERIFY2(mismatch.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(mismatch)));
        } else {
            QCOMPARE(document.CheckInvariants(), std::string());
        }
    }
}

QTEST_MAIN(TstDocument)
#include "tst_document.moc"
