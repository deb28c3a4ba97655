// Tests of the line index on its own: starts far apart and close together, across groups,
// beyond what 32 bits reach, and taken back.
#include "line_index.h"

#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using TStarts = std::vector<std::int64_t>;

// Every start read back, and the line of positions at, before and after each start, as the
// plain list says.
QString Disagreement(const TLineIndex& index, const TStarts& starts)
{
    if (index.Size() != starts.size())
        return QStringLiteral("%1 starts, not %2").arg(index.Size()).arg(starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        if (index[line] != TCharPos(starts[line]))
            return QStringLiteral("start %1 reads %2").arg(line).arg(index[line].Value());
        for (const std::int64_t delta : {-1, 0, 1}) {
            const std::int64_t pos = starts[line] + delta;
            const auto want = std::size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin());
            if (index.CountUpTo(TCharPos(pos)) != want)
                return QStringLiteral("line of %1 wrong").arg(pos);
        }
    }
    return {};
}

}  // namespace

class TstLineIndex : public QObject {
    Q_OBJECT

private slots:
    void agreesWithAPlainList_data()
    {
        QTest::addColumn<QList<qint64>>("steps");  // from one start to the next, repeated
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("truncateTo");  // then taken back to this many, and filled again
        QTest::newRow("empty lines") << QList<qint64>{1} << 10'000 << 4'097;
        QTest::newRow("short and long lines") << QList<qint64>{2, 80, 70'000} << 9'000 << 4'096;
        QTest::newRow("a gap beyond 32 bits in a group") << QList<qint64>{50, qint64(1) << 33, 3} << 5'000 << 2;
        QTest::newRow("gaps just below and at 2^32")
            << QList<qint64>{(qint64(1) << 32) - 1, 1, qint64(1) << 32} << 20 << 4;
        QTest::newRow("each group far from the last") << QList<qint64>{qint64(1) << 20} << 12'300 << 8'192;
    }

    void agreesWithAPlainList()
    {
        QFETCH(QList<qint64>, steps);
        QFETCH(int, count);
        QFETCH(int, truncateTo);
        TLineIndex index;
        TStarts starts;
        const auto fill = [&](int upTo) {
            std::int64_t next = starts.empty() ? 0 : starts.back() + steps[int(starts.size()) % steps.size()];
            while (int(starts.size()) < upTo) {
                index.PushBack(TCharPos(next));
                starts.push_back(next);
                next += steps[int(starts.size()) % steps.size()];
            }
        };
        fill(count);
        QCOMPARE(Disagreement(index, starts), QString());
        index.Truncate(std::size_t(truncateTo));
        starts.resize(std::size_t(truncateTo));
        QCOMPARE(Disagreement(index, starts), QString());
        fill(count);
        QCOMPARE(Disagreement(index, starts), QString());
        index.ShrinkToFit();
        QCOMPARE(Disagreement(index, starts), QString());
        index.Release();
        starts.clear();
        fill(3);
        QCOMPARE(Disagreement(index, starts), QString());
    }

    // A position before the first start, or far beyond the last, as the document never asks
    // but a binary search must survive.
    void positionsOutsideTheStarts()
    {
        TLineIndex index;
        for (std::int64_t start : {10, 20, 30})
            index.PushBack(TCharPos(start));
        QCOMPARE(index.CountUpTo(TCharPos(0)), std::size_t(0));
        QCOMPARE(index.CountUpTo(TCharPos(std::int64_t(1) << 40)), std::size_t(3));
    }
};

QTEST_MAIN(TstLineIndex)
#include "tst_line_index.moc"
