// Tests of the text view's laid-out lines: where the pieces of a long line start and end,
// surrogate pairs at a piece's edge, and positions, x and painting that agree across pieces
// in any font.
#include "text_view/rich_edit_layout.h"
#include "view_font.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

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

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The face of the forms, proportional.
TTextAttributes SansAttributes()
{
    TFont font;
    font.SetName(QStringLiteral("MS Sans Serif"));
    font.SetHeight(-11);
    return font.Attributes();
}

// A document of one short line (in `shortFont`, or the line's own) and then the line under
// test, laid out as the view does.
struct TFixture {
    TDocument document;
    std::unique_ptr<TLayout> layout = std::make_unique<TLayout>(document);
    static constexpr TLineNo kLine = 1;

    explicit TFixture(const std::u16string& line, const TTextAttributes& font = TabAttributes(),
                      const std::optional<TTextAttributes>& shortFont = std::nullopt)
    {
        layout->ResetFonts(font);
        Append(u"short", shortFont.value_or(font));
        Append(line, font);
    }
    void Append(const std::u16string& text, const TTextAttributes& font)
    {
        layout->AddFont(font);
        document.AppendLine(text, font);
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
    void pieceAtXIsTheOneWhoseCellHoldsIt_data();
    void pieceAtXIsTheOneWhoseCellHoldsIt();
    void pieceOfAPositionHoldsIt_data();
    void pieceOfAPositionHoldsIt();
    void piecesNeverCutASurrogatePair_data();
    void piecesNeverCutASurrogatePair();
    void positionsNeverFallInsideAPair();
    void positionAndXAgreeAcrossWindows();
    void positionAndXRoundTripInAnyFont_data();
    void positionAndXRoundTripInAnyFont();
    void textAndCaretArePaintedWhereTheHitTestPutsThem_data();
    void textAndCaretArePaintedWhereTheHitTestPutsThem();
};

// The piece drawn for a view whose left edge is at character `first` (in nominal widths).
void TstRichEditLayout::pieceAtXIsTheOneWhoseCellHoldsIt_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("start");  // the piece's expected start
    QTest::newRow("at the line's start") << qint64(0) << qint64(0);
    QTest::newRow("inside the first chunk") << qint64(100) << qint64(0);
    QTest::newRow("just before a chunk edge") << qint64(3 * kChunk - 1) << qint64(2 * kChunk);
    QTest::newRow("on a chunk edge") << qint64(3 * kChunk) << qint64(3 * kChunk);
    QTest::newRow("just past a chunk edge") << qint64(3 * kChunk + 1) << qint64(3 * kChunk);
    QTest::newRow("in the last chunk") << qint64(kAsciiLength - 5) << qint64(20 * kChunk);
    QTest::newRow("beyond the line's end") << qint64(kAsciiLength + 3 * kChunk) << qint64(20 * kChunk);
}

void TstRichEditLayout::pieceAtXIsTheOneWhoseCellHoldsIt()
{
    QFETCH(qint64, first);
    QFETCH(qint64, start);
    TFixture fixture(std::u16string(std::size_t(kAsciiLength), u'-'));
    TLayout& layout = *fixture.layout;
    // A hair into the character, as scrolling by pixels puts it.
    const qreal left = (qreal(first) + 0.25) * layout.CharWidth();
    const TLineSlice& slice = layout.Piece(TFixture::kLine, layout.PieceAtX(TFixture::kLine, left));
    QCOMPARE(slice.Line, TFixture::kLine);
    QCOMPARE(slice.Start, start);
    QCOMPARE(slice.X, qreal(slice.Start) * layout.CharWidth());
    QCOMPARE(slice.End, std::min<TCharPos>(fixture.Length(), start + kChunk));
    QCOMPARE(slice.Layout.text().size(), qsizetype(slice.End - slice.Start));
}

void TstRichEditLayout::pieceOfAPositionHoldsIt_data()
{
    QTest::addColumn<qint64>("offset");  // in the line
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("at the line's start") << qint64(0) << qint64(0) << qint64(kChunk);
    QTest::newRow("in the second chunk") << qint64(kChunk + 5) << qint64(kChunk) << qint64(2 * kChunk);
    QTest::newRow("on a chunk edge") << qint64(5 * kChunk) << qint64(5 * kChunk) << qint64(6 * kChunk);
    QTest::newRow("just before a chunk edge") << qint64(5 * kChunk - 1) << qint64(4 * kChunk) << qint64(5 * kChunk);
    QTest::newRow("at the line's end") << qint64(kAsciiLength) << qint64(20 * kChunk) << qint64(kAsciiLength);
}

void TstRichEditLayout::pieceOfAPositionHoldsIt()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    TFixture fixture(std::u16string(std::size_t(kAsciiLength), u'-'));
    TLayout& layout = *fixture.layout;
    const TLineSlice& slice = layout.Piece(TFixture::kLine,
                                           layout.PieceOf(TFixture::kLine, fixture.LineStart() + offset));
    QCOMPARE(slice.Start, start);
    QCOMPARE(slice.End, end);
}

// Pieces around chunk edges that all fall inside pairs: each cut is moved back onto the
// pair's high half, and a piece ends where the next one starts.
void TstRichEditLayout::piecesNeverCutASurrogatePair_data()
{
    QTest::addColumn<qint64>("offset");
    for (const TCharPos offset :
         {TCharPos(0), kChunk - 1, kChunk, kChunk + 1, 4 * kChunk, 4 * kChunk + 1, 6 * kChunk - 3, 9 * kChunk})
        QTest::addRow("around offset %lld", static_cast<long long>(offset)) << qint64(offset);
}

void TstRichEditLayout::piecesNeverCutASurrogatePair()
{
    QFETCH(qint64, offset);
    TFixture fixture(PairLine(int(5 * kChunk)));
    TLayout& layout = *fixture.layout;
    const TCharPos lineStart = fixture.LineStart();
    const auto check = [&](TCharPos index, const char* which) {
        const TLineSlice& slice = layout.Piece(TFixture::kLine, index);
        const TCharPos start = slice.Start;
        const TCharPos end = slice.End;
        const QString where = QStringLiteral("%1 piece [%2, %3)").arg(which).arg(start.Value()).arg(end.Value());
        QVERIFY2(!fixture.InsidePair(lineStart + start), qPrintable(where + " starts inside a pair"));
        QVERIFY2(!fixture.InsidePair(lineStart + end), qPrintable(where + " ends inside a pair"));
        // Within one unit of the chunk grid: moved out of the pair, never further.
        QVERIFY2(start % kChunk == 0 || start % kChunk == kChunk - 1, qPrintable(where));
        const QString text = slice.Layout.text();
        QVERIFY2(!text.isEmpty() && !text.front().isLowSurrogate() && !text.back().isHighSurrogate(),
                 qPrintable(where + " holds half a pair"));
        if (index > 0)
            QCOMPARE(layout.Piece(TFixture::kLine, index - 1).End, start);
        if (index + 1 < layout.PieceCount(TFixture::kLine))
            QCOMPARE(layout.Piece(TFixture::kLine, index + 1).Start, end);
    };
    check(layout.PieceOf(TFixture::kLine, lineStart + offset), "around");
    check(layout.PieceAtX(TFixture::kLine, qreal(offset) * layout.CharWidth() + 0.5), "in view");
}
// Hit testing over a long line of pairs: whatever x is asked, the position found is a
// caret position, never between the halves of a pair.
void TstRichEditLayout::positionsNeverFallInsideAPair()
{
    TFixture fixture(PairLine(int(5 * kChunk)));
    TLayout& layout = *fixture.layout;
    const qreal charWidth = layout.CharWidth();
    for (int chunk = 1; chunk < 10; ++chunk) {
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
    for (int chunk = 0; chunk <= 20; ++chunk) {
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

namespace {

// A line of `length` characters repeating `pattern`, with a surrogate pair whose low half
// falls at each of `lowHalves`.
std::u16string PatternLine(const QString& pattern, int length, const QList<int>& lowHalves)
{
    std::u16string line;
    line.reserve(std::size_t(length));
    for (int i = 0; i < length; ++i)
        line += char16_t(pattern.at(i % pattern.size()).unicode());
    for (const int low : lowHalves) {
        line[std::size_t(low - 1)] = u'\xD834';  // musical symbol G clef
        line[std::size_t(low)] = u'\xDD1E';
    }
    return line;
}

TTextAttributes FontNamed(const QString& face)
{
    return face == QLatin1String("view") ? ViewFont().Attributes() : SansAttributes();
}

}  // namespace

// Every position of the line and the x it is drawn at map to each other, in monospaced and
// proportional fonts, with a wider font elsewhere in the document, with text wider than the
// estimate (which is squeezed) and with pairs at the pieces' edges. A click at any x lands on
// the caret position nearest to it: between its neighbours, never a piece away.
void TstRichEditLayout::positionAndXRoundTripInAnyFont_data()
{
    QTest::addColumn<QString>("face");   // "view" or a face
    QTest::addColumn<int>("elsewhere");  // points of a font on the short line; 0: none
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("pairs");  // offsets of low halves

    const int whole = int(TLayout::kWholeLine);
    const QString tab = QStringLiteral("e|--3--5---7-|");
    QTest::newRow("view font, just below the cut") << "view" << 0 << tab << whole - 1 << QList<int>{};
    QTest::newRow("view font, long") << "view" << 0 << tab << 20000 << QList<int>{};
    QTest::newRow("view font with tabs, long") << "view" << 0 << "ab\tcdefg" << 12000 << QList<int>{};
    QTest::newRow("view font, a wider font elsewhere, short") << "view" << 24 << tab << whole << QList<int>{};
    QTest::newRow("view font, a wider font elsewhere, long") << "view" << 24 << tab << 20000 << QList<int>{};
    QTest::newRow("sans i, just below the cut") << "MS Sans Serif" << 0 << "i" << whole - 1 << QList<int>{};
    QTest::newRow("sans i, long") << "MS Sans Serif" << 0 << "i" << 20000 << QList<int>{};
    QTest::newRow("sans W, long") << "MS Sans Serif" << 0 << "W" << 9000 << QList<int>{};
    QTest::newRow("sans text, long") << "MS Sans Serif" << 0 << "Hello, wide World! iii " << 9000 << QList<int>{};
    QTest::newRow("sans, a wider font elsewhere, long") << "MS Sans Serif" << 24 << "text" << 9000 << QList<int>{};
    QTest::newRow("sans, pairs at the pieces' edges")
        << "MS Sans Serif" << 0 << "i" << 9000 << QList<int>{int(kChunk), int(2 * kChunk) + 1, int(5 * kChunk)};
    QTest::newRow("view font, pairs at the pieces' edges")
        << "view" << 0 << tab << 9000 << QList<int>{int(kChunk), int(4 * kChunk), int(8 * kChunk) + 1};
}

void TstRichEditLayout::positionAndXRoundTripInAnyFont()
{
    QFETCH(QString, face);
    QFETCH(int, elsewhere);
    QFETCH(QString, pattern);
    QFETCH(int, length);
    QFETCH(QList<int>, pairs);
    std::optional<TTextAttributes> shortFont;
    if (elsewhere > 0) {
        shortFont = FontNamed(face);
        shortFont->Size = elsewhere;
    }
    TFixture fixture(PatternLine(pattern, length, pairs), FontNamed(face), shortFont);
    TLayout& layout = *fixture.layout;
    const TLineNo line = TFixture::kLine;
    const TCharPos lineStart = fixture.LineStart();

    // The caret positions of the line and their x, growing.
    std::vector<TCharPos> positions;
    std::vector<qreal> xs;
    for (TCharPos offset = 0; offset <= length; ++offset) {
        const TCharPos pos = lineStart + offset;
        if (fixture.InsidePair(pos))
            continue;
        const qreal x = layout.XOf(line, pos);
        const QString where = QStringLiteral("offset %1 at x %2").arg(offset.Value()).arg(x);
        QVERIFY2(xs.empty() || x > xs.back(), qPrintable(where + " is left of its predecessor"));
        const TCharPos back = layout.PositionAt(line, x);
        QVERIFY2(back == pos,
                 qPrintable(where + " maps back to offset " + QString::number((back - lineStart).Value())));
        positions.push_back(pos);
        xs.push_back(x);
    }

    const qreal slack = 1.0 / 32;  // the layout's fixed point
    const qreal step = layout.CharWidth() / 3;
    for (qreal x = -3; x < xs.back() + 20; x += step) {
        const TCharPos pos = layout.PositionAt(line, x);
        const auto found = std::lower_bound(positions.begin(), positions.end(), pos);
        const QString where = QStringLiteral("x %1 gives offset %2").arg(x).arg((pos - lineStart).Value());
        QVERIFY2(found != positions.end() && *found == pos, qPrintable(where + ", inside a pair"));
        const std::size_t i = std::size_t(found - positions.begin());
        if (i > 0)
            QVERIFY2(xs[i - 1] <= x + slack,
                     qPrintable(
                         where + QStringLiteral(", but its predecessor is drawn right of x, at %1").arg(xs[i - 1])));
        if (i + 1 < xs.size())
            QVERIFY2(
                x <= xs[i + 1] + slack,
                qPrintable(where + QStringLiteral(", but its successor is drawn left of x, at %1").arg(xs[i + 1])));
    }
}

// A proportional line of 'M's and blanks in no repeating order, so that a stretch drawn a
// few characters off shows: in views across the pieces' edges every 'M' has ink in the
// middle of its cell, blanks between blanks have none, and the caret is drawn at the x the
// hit test gives. With few 'M's the pieces are narrower than their cells, with many wider
// (and squeezed).
void TstRichEditLayout::textAndCaretArePaintedWhereTheHitTestPutsThem_data()
{
    QTest::addColumn<int>("quarters");  // of the characters that are 'M's, on average
    QTest::addColumn<bool>("squeezed");
    QTest::newRow("narrower than the estimate") << 1 << false;
    QTest::newRow("wider than the estimate") << 3 << true;
}

void TstRichEditLayout::textAndCaretArePaintedWhereTheHitTestPutsThem()
{
    QFETCH(int, quarters);
    QFETCH(bool, squeezed);
    std::u16string text;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 12000; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += int((seed >> 16) & 3) < quarters ? u'M' : u' ';
    }
    TTextAttributes font = SansAttributes();
    font.Color = clBlack;
    TFixture fixture(text, font);
    TLayout& layout = *fixture.layout;
    QCOMPARE(layout.Piece(TFixture::kLine, 1).Scale < 1, squeezed);
    const TLineNo line = TFixture::kLine;
    const TCharPos lineStart = fixture.LineStart();
    const int width = 600;
    const auto ink = [](const QImage& image, int column) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(column, y)) < 160)
                return true;
        }
        return false;
    };
    // The view's strip of `width` pixels from x = left, painted from its own origin.
    const auto viewAt = [&](qreal left) {
        TLinePaint paint;
        paint.Origin = QPointF(-left, 0);
        paint.Left = left;
        paint.Width = width;
        return paint;
    };

    for (TCharPos piece = 1; piece < layout.PieceCount(line); piece += 3) {
        const qreal left = std::floor(layout.Piece(line, piece).X) - width / 2;
        QImage image(width, layout.LineHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            layout.DrawLine(painter, line, viewAt(left));
        }
        int checked = 0;
        for (TCharPos offset = 1; offset + 1 < TCharPos(text.size()); ++offset) {
            const qreal from = layout.XOf(line, lineStart + offset) - left;
            const qreal to = layout.XOf(line, lineStart + offset + 1) - left;
            if (from < 2 || to > width - 2)
                continue;
            const QString where = QStringLiteral("offset %1 at [%2, %3) of the view at %4")
                                      .arg(offset.Value())
                                      .arg(from)
                                      .arg(to)
                                      .arg(left);
            if (text[std::size_t(offset)] == u'M') {
                QVERIFY2(ink(image, int((from + to) / 2)), qPrintable(where + ": no ink"));
                ++checked;
            } else if (text[std::size_t(offset - 1)] == u' ' && text[std::size_t(offset + 1)] == u' ') {
                for (int column = int(std::ceil(from)); column < int(std::floor(to)); ++column)
                    QVERIFY2(!ink(image, column), qPrintable(where + ": ink in a blank"));
            }
        }
        QVERIFY(checked > 10);

        // The caret at a position in sight, drawn alone.
        const TCharPos caret = layout.PositionAt(line, left + width / 2 + 17.3);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            layout.DrawCaret(painter, line, caret, viewAt(left), Qt::red);
        }
        int column = -1;
        for (int x = 0; x < width && column < 0; ++x) {
            if (image.pixel(x, image.height() / 2) == QColor(Qt::red).rgb())
                column = x;
        }
        QCOMPARE(column, int(std::floor(layout.XOf(line, caret) - left)));
    }
}

QTEST_MAIN(TstRichEditLayout)
#include "tst_rich_edit_layout.moc"
