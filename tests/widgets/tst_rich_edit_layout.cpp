// Tests of the text view's laid-out lines: where the windows of a long line start and end,
// surrogate pairs at a window's edge, and positions and x that agree across windows.
#include "rich_edit_layout.h"

#include <QTest>

#include <memory>

namespace {

using TLayout = TRichEditLayout;

constexpr TCharPos kChunk = TLayout::kChunk;

TTextAttributes TabAttributes()
{
    TTextAttributes attributes;
    attributes.Name = QStringLiteral("Courier New");
    attributes.Size = 10;
    attributes.Charset = GREEK_CHARSET;
    attributes.Color = clSilver;
    return attributes;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A document of one short line and then the line under test, laid out as the view does.
struct TFixture {
    TDocument document;
    std::unique_ptr<TLayout> layout = std::make_unique<TLayout>(document);
    static constexpr TLineNo kLine = 1;

    explicit TFixture(const std::u16string& line)
    {
        layout->ResetFonts(TabAttributes());
        Append(u"short");
        Append(line);
    }
    void Append(const std::u16string& text)
    {
        layout->AddFont(TabAttributes());
        document.AppendLine(text, TabAttributes());
        layout->NoteAppended(text, true);
    }
    TCharPos LineStart() const { return document.LineStart(kLine); }
    TCharPos Length() const { return document.LineLength(kLine); }
    // True when pos (a document position) splits a surrogate pair.
    bool InsidePair(TCharPos pos) const
    {
        return pos > 0 && pos < document.Length() && IsHigh(document.CharAt(pos - 1)) && IsLow(document.CharAt(pos));
    }
};

// An ASCII line of this many characters, longer than is ever laid out whole.
constexpr TCharPos kAsciiLength = 20 * kChunk + 37;

// "a" and then pairs: every even offset of the line is a low surrogate, so each chunk edge
// (a multiple of kChunk) falls inside a pair.
std::u16string PairLine(int pairs)
{
    std::u16string line = u"a";
    for (int i = 0; i < pairs; ++i)
        line += u"\U0001D11E";  // musical symbol G clef
    return line;
}

}  // namespace

class TstRichEditLayout : public QObject {
    Q_OBJECT

private slots:
    void windowInViewStartsAtTheFirstChunkInSight_data();
    void windowInViewStartsAtTheFirstChunkInSight();
    void windowAroundAPositionHoldsItsNeighbours_data();
    void windowAroundAPositionHoldsItsNeighbours();
    void windowsNeverCutASurrogatePair_data();
    void windowsNeverCutASurrogatePair();
    void positionsNeverFallInsideAPair();
    void positionAndXAgreeAcrossWindows();
};

// The window drawn for a view whose left edge is at character `first` (in nominal widths).
void TstRichEditLayout::windowInViewStartsAtTheFirstChunkInSight_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("start");  // the window's expected start
    QTest::newRow("at the line's start") << qint64(0) << qint64(0);
    QTest::newRow("inside the first chunk") << qint64(100) << qint64(0);
    QTest::newRow("just before a chunk edge") << qint64(3 * kChunk - 1) << qint64(2 * kChunk);
    QTest::newRow("on a chunk edge") << qint64(3 * kChunk) << qint64(3 * kChunk);
    QTest::newRow("just past a chunk edge") << qint64(3 * kChunk + 1) << qint64(3 * kChunk);
    QTest::newRow("in the last chunk") << qint64(kAsciiLength - 5) << qint64(20 * kChunk);
    QTest::newRow("beyond the line's end") << qint64(kAsciiLength + 3 * kChunk) << qint64(20 * kChunk);
}

void TstRichEditLayout::windowInViewStartsAtTheFirstChunkInSight()
{
    QFETCH(qint64, first);
    QFETCH(qint64, start);
    TFixture fixture(std::u16string(std::size_t(kAsciiLength), u'-'));
    TLayout& layout = *fixture.layout;
    const qreal width = 50 * layout.CharWidth();
    // A hair into the character, as scrolling by pixels puts it.
    const qreal left = (qreal(first) + 0.25) * layout.CharWidth();
    const TLineSlice& slice = layout.SliceInView(TFixture::kLine, left, width);
    QCOMPARE(slice.Line, TFixture::kLine);
    QCOMPARE(slice.Start, start);
    QCOMPARE(slice.X, qreal(slice.Start) * layout.CharWidth());
    // It reaches past the last character in sight (or to the line's end), never backwards.
    const TCharPos last = std::min<TCharPos>(fixture.Length(), first + 51);
    QVERIFY2(slice.End >= last && slice.End <= fixture.Length(), qPrintable(QString::number(slice.End.Value())));
    QVERIFY(slice.End - slice.Start >= std::min<TCharPos>(kChunk, fixture.Length() - slice.Start));
    QCOMPARE(slice.Layout.text().size(), qsizetype(slice.End - slice.Start));
}

void TstRichEditLayout::windowAroundAPositionHoldsItsNeighbours_data()
{
    QTest::addColumn<qint64>("offset");  // in the line
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("at the line's start") << qint64(0) << qint64(0) << qint64(2 * kChunk);
    QTest::newRow("in the second chunk") << qint64(kChunk + 5) << qint64(0) << qint64(3 * kChunk);
    QTest::newRow("on a chunk edge") << qint64(5 * kChunk) << qint64(4 * kChunk) << qint64(7 * kChunk);
    QTest::newRow("just before a chunk edge") << qint64(5 * kChunk - 1) << qint64(3 * kChunk) << qint64(6 * kChunk);
    QTest::newRow("at the line's end") << qint64(kAsciiLength) << qint64(19 * kChunk) << qint64(kAsciiLength);
}

void TstRichEditLayout::windowAroundAPositionHoldsItsNeighbours()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    TFixture fixture(std::u16string(std::size_t(kAsciiLength), u'-'));
    const TLineSlice& slice = fixture.layout->SliceAround(TFixture::kLine, fixture.LineStart() + offset);
    QCOMPARE(slice.Start, start);
    QCOMPARE(slice.End, end);
}

// Windows around chunk edges that all fall inside pairs: each window starts before the pair
// (on its high half) and ends after it.
void TstRichEditLayout::windowsNeverCutASurrogatePair_data()
{
    QTest::addColumn<qint64>("offset");
    for (const TCharPos offset : {TCharPos(0), kChunk - 1, kChunk, kChunk + 1, 4 * kChunk, 4 * kChunk + 1,
                                  6 * kChunk - 3, 9 * kChunk})
        QTest::addRow("around offset %lld", static_cast<long long>(offset)) << qint64(offset);
}

void TstRichEditLayout::windowsNeverCutASurrogatePair()
{
    QFETCH(qint64, offset);
    TFixture fixture(PairLine(int(5 * kChunk)));
    TLayout& layout = *fixture.layout;
    const TCharPos lineStart = fixture.LineStart();
    const auto check = [&](const TLineSlice& slice, const char* which) {
        const QString where = QStringLiteral("%1 window [%2, %3)").arg(which).arg(slice.Start.Value()).arg(slice.End.Value());
        QVERIFY2(!fixture.InsidePair(lineStart + slice.Start), qPrintable(where + " starts inside a pair"));
        QVERIFY2(!fixture.InsidePair(lineStart + slice.End), qPrintable(where + " ends inside a pair"));
        // Within one unit of the chunk grid: moved out of the pair, never further.
        QVERIFY2(slice.Start % kChunk <= 1 || slice.Start % kChunk == kChunk - 1, qPrintable(where));
        const QString text = slice.Layout.text();
        QVERIFY2(!text.isEmpty() && !text.front().isLowSurrogate() && !text.back().isHighSurrogate(),
                 qPrintable(where + " holds half a pair"));
    };
    check(layout.SliceAround(TFixture::kLine, lineStart + offset), "around");
    check(layout.SliceInView(TFixture::kLine, qreal(offset) * layout.CharWidth() + 0.5, 40 * layout.CharWidth()),
          "in view");
}

// Hit testing over a long line of pairs: whatever x is asked, the position found is a
// caret position, never between the halves of a pair.
void TstRichEditLayout::positionsNeverFallInsideAPair()
{
    TFixture fixture(PairLine(int(5 * kChunk)));
    TLayout& layout = *fixture.layout;
    const qreal charWidth = layout.CharWidth();
    for (TCharPos chunk = 1; chunk < 10; ++chunk) {
        for (qreal step = -6; step <= 6; step += 0.5) {
            const qreal x = (qreal(chunk * kChunk) + step) * charWidth;
            const TCharPos pos = layout.PositionAt(TFixture::kLine, x);
            QVERIFY2(!fixture.InsidePair(pos), qPrintable(QStringLiteral("x %1 gives %2").arg(x).arg(pos.Value())));
        }
    }
}

// The x of a position and the position at that x agree wherever the windows are cut, and x
// grows with the position.
void TstRichEditLayout::positionAndXAgreeAcrossWindows()
{
    TFixture fixture(std::u16string(std::size_t(kAsciiLength), u'-'));
    TLayout& layout = *fixture.layout;
    const TCharPos lineStart = fixture.LineStart();
    qreal previous = -1;
    for (TCharPos chunk = 0; chunk <= 20; ++chunk) {
        for (TCharPos delta = -2; delta <= 2; ++delta) {
            const TCharPos offset = chunk * kChunk + delta;
            if (offset < 0 || offset > fixture.Length())
                continue;
            const qreal x = layout.XOf(TFixture::kLine, lineStart + offset);
            QVERIFY2(x > previous, qPrintable(QStringLiteral("offset %1 at x %2").arg(offset.Value()).arg(x)));
            previous = x;
            QCOMPARE(layout.PositionAt(TFixture::kLine, x), lineStart + offset);
        }
    }
}

QTEST_MAIN(TstRichEditLayout)
#include "tst_rich_edit_layout.moc"
