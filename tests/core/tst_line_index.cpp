// Tests of the line index on its own: lines short and long (strides scanned and detailed),
// bare breaks among CR LF ones, taken back into every kind of stride, and its size.
#include "line_index.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A stored text and the marks of its lines, made the plain way, beside the index.
struct TText {
    std::string bytes;
    std::vector<TLineMark> marks{TLineMark{}};
    TLineIndex index;

    TText() { index.PushBack({}, false); }
    // A line of length bytes ends; its break is bare or CR LF.
    void Add(std::size_t length, bool bare)
    {
        bytes.append(length, 'x');
        bytes += '\n';
        const TLineMark mark{bytes.size(), marks.back().Pos + TCharPos(length + (bare ? 1 : 2))};
        marks.push_back(mark);
        if (bare || !index.TryPushBack(mark))
            index.PushBack(mark, bare);
    }
    void Truncate(std::size_t lines)
    {
        index.Truncate(lines, bytes.data());
        bytes.resize(marks[lines - 1].Byte);
        marks.resize(lines);
    }
};

// Every mark read back in order and out of it, and the line of positions and bytes at,
// before and after each start, as the plain list says.
QString Disagreement(const TText& text)
{
    const TLineIndex& index = text.index;
    const std::vector<TLineMark>& marks = text.marks;
    if (index.Size() != marks.size())
        return QStringLiteral("%1 lines, not %2").arg(index.Size()).arg(marks.size());
    const char* bytes = text.bytes.data();
    const auto check = [&](std::size_t line) -> QString {
        if (!(index.Mark(line, bytes) == marks[line]))
            return QStringLiteral("mark %1 reads byte %2").arg(line).arg(index.Mark(line, bytes).Byte);
        for (const std::int64_t delta : {-1, 0, 1}) {
            const std::int64_t pos = marks[line].Pos.Value() + delta;
            if (pos < 0)
                continue;
            const auto want = std::size_t(std::upper_bound(marks.begin(), marks.end(), TCharPos(pos),
                                                           [](TCharPos p, const TLineMark& m) { return p < m.Pos; })
                                          - marks.begin());
            TLineMark got;
            if (index.CountUpTo(TCharPos(pos), bytes, &got) != want || !(got == marks[want - 1]))
                return QStringLiteral("line of position %1 wrong").arg(pos);
            const std::int64_t byte = std::int64_t(marks[line].Byte) + delta;
            if (byte < 0 || std::size_t(byte) > text.bytes.size())
                continue;
            const auto wantByte = std::size_t(
                std::upper_bound(marks.begin(), marks.end(), std::uint64_t(byte),
                                 [](std::uint64_t b, const TLineMark& m) { return b < m.Byte; })
                - marks.begin());
            if (index.CountUpToByte(std::uint64_t(byte), bytes) != wantByte)
                return QStringLiteral("line of byte %1 wrong").arg(byte);
        }
        return {};
    };
    // Backwards, in order and jumping about: the cache must not answer for another line.
    for (std::size_t line = marks.size(); line-- > 0;) {
        if (const QString d = check(line); !d.isEmpty())
            return "backwards: " + d;
    }
    for (std::size_t line = 0; line < marks.size(); ++line) {
        if (const QString d = check(line); !d.isEmpty())
            return d;
    }
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const std::size_t line = (k * 7919) % marks.size();
        if (const QString d = check(line); !d.isEmpty())
            return "jumping: " + d;
    }
    return QString::fromStdString(index.CheckInvariants(text.bytes.data(), text.bytes.size()));
}

}  // namespace

class TstLineIndex : public QObject {
    Q_OBJECT

private slots:
    void agreesWithAPlainList_data()
    {
        QTest::addColumn<QList<int>>("lengths");  // of the lines, repeated; ~n: n, then a bare break
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("truncateTo");  // then taken back to this many, and filled again
        QTest::newRow("empty lines") << QList<int>{0} << 1'000 << 129;
        QTest::newRow("at a stride's edge") << QList<int>{3} << 300 << 128;
        QTest::newRow("just after a stride's edge") << QList<int>{3} << 300 << 65;
        QTest::newRow("lines of 300: strides kept in steps") << QList<int>{300} << 400 << 100;
        QTest::newRow("back into a stride kept in steps") << QList<int>{300} << 400 << 64 * 3 + 5;
        QTest::newRow("lines of 1000: strides kept whole") << QList<int>{1000} << 400 << 64 * 2 + 9;
        QTest::newRow("strides of every form in turn") << QList<int>{1000, 5, 300} << 600 << 64 * 4 + 1;
        QTest::newRow("a long line now and then")
            << QList<int>{2, 80, 70'000, 1, 1, 1, 1, 1, 1, 1} << 700 << 64 * 2 + 30;
        QList<int> shortThenLong(128, 5);
        shortThenLong << 20'000;
        QTest::newRow("back into a scanned stride before detailed ones") << shortThenLong << 600 << 64 + 3;
        QTest::newRow("back into a stride in steps after scanned ones") << shortThenLong << 600 << 128 + 3;
        QList<int> shortThenLonger(128, 5);
        shortThenLonger << 40'000;
        QTest::newRow("back into a whole stride after scanned ones") << shortThenLonger << 600 << 128 + 3;
        QTest::newRow("bare breaks among CR LF ones") << QList<int>{4, ~4, 0, ~0, ~7} << 500 << 201;
        QTest::newRow("all bare") << QList<int>{~1, ~0, ~300} << 400 << 3;
        QTest::newRow("back to the first line") << QList<int>{~2, 9} << 200 << 1;
    }

    void agreesWithAPlainList()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, count);
        QFETCH(int, truncateTo);
        TText text;
        int next = 0;
        const auto fill = [&](TText& into, int upTo) {
            while (int(into.marks.size()) < upTo) {
                const int length = lengths[next++ % lengths.size()];
                into.Add(std::size_t(length < 0 ? ~length : length), length < 0);
            }
        };
        fill(text, count);
        QCOMPARE(Disagreement(text), QString());
        // A line found last beyond what is kept, in a stride that fills again.
        text.index.CountUpTo(text.marks[text.marks.size() - 70].Pos + 1, text.bytes.data());
        text.Truncate(std::size_t(truncateTo));
        QCOMPARE(Disagreement(text), QString());
        fill(text, count);
        QCOMPARE(Disagreement(text), QString());
        text.index.ShrinkToFit();
        QCOMPARE(Disagreement(text), QString());
        // Released and filled again, as a cleared document is.
        text.index.Release();
        text.index.PushBack({}, false);
        TText again;
        fill(again, 3);
        text.bytes = again.bytes;
        text.marks = again.marks;
        for (std::size_t line = 1; line < again.marks.size(); ++line)
            text.index.PushBack(again.marks[line], again.index.IsBare(again.marks[line].Byte - 1));
        QCOMPARE(Disagreement(text), QString());
    }

    // Short lines cost well under a byte a line; longer lines, whose strides keep every
    // mark, cost little beside their bytes.
    void heldMemory_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("mostPerLine");
        QTest::newRow("empty lines") << 0 << 0.5;
        QTest::newRow("lines of 20") << 20 << 0.5;
        QTest::newRow("tablature lines") << 60 << 7.0;
        QTest::newRow("lines of 1000") << 1000 << 25.0;
    }

    void heldMemory()
    {
        QFETCH(int, length);
        QFETCH(double, mostPerLine);
        TText text;
        constexpr std::size_t kLines = 200'000;
        text.index.Reserve(kLines);
        for (std::size_t i = 1; i < kLines; ++i)
            text.Add(std::size_t(length), false);
        QVERIFY2(double(text.index.HeldBytes()) <= mostPerLine * double(kLines),
                 qPrintable(QString::number(double(text.index.HeldBytes()) / double(kLines))));
        QCOMPARE(text.index.Mark(kLines - 1, text.bytes.data()), text.marks.back());
    }

    // A failing push leaves nothing behind: TryPushBack refuses where a stride would open.
    void tryPushBackRefusesANewStride()
    {
        TLineIndex index;
        index.PushBack({}, false);
        for (std::uint64_t i = 1; i < TLineIndex::kStride; ++i)
            QVERIFY(index.TryPushBack({i, TCharPos(std::int64_t(2 * i))}));
        QVERIFY(!index.TryPushBack({64, 128}));
        QCOMPARE(index.Size(), TLineIndex::kStride);
    }
};

QTEST_MAIN(TstLineIndex)
#include "tst_line_index.moc"
