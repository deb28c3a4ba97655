// Tests of the attribute runs on their own: the compact and the wide form of the run list
// against a plain list of colours, through appends, changes, recolouring and truncation, and
// changes refused for lack of memory; and the two walks that mark a document's digits
// against each other.
#include "attribute_runs.h"
#include "../document_pieces.h"
#include "document.h"

#include <QTest>

#include <algorithm>
#include <dlfcn.h>
#include <functional>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

// Refused reallocations on demand (the run lists grow by realloc): while g_reallocsLeft is not
// negative, it counts down with each call, and the one that finds it at 0 fails.
static int g_reallocsLeft = -1;

// The realloc this one stands in front of: the C library's, or the sanitizer's in a sanitizer
// build.
extern "C" void* realloc(void* p, std::size_t size)
{
    using TRealloc = void* (*)(void*, std::size_t);
    static const TRealloc next = reinterpret_cast<TRealloc>(dlsym(RTLD_NEXT, "realloc"));
    if (g_reallocsLeft == 0) {
        g_reallocsLeft = -1;
        return nullptr;
    }
    if (g_reallocsLeft > 0)
        --g_reallocsLeft;
    return next(p, size);
}

namespace {

using TColours = std::vector<TColor>;  // the colour of every position

TTextAttributes Colour(TColor color)
{
    TTextAttributes attributes;
    attributes.Color = color;
    attributes.Name = QStringLiteral("Courier New");
    return attributes;
}

// Empty when the runs give every position the model's colour, as maximal runs that the run
// walk, RunIndexAt and RunEnd all agree on.
QString Disagreement(const TAttributeRuns& runs, const TColours& model)
{
    const std::string broken = runs.CheckInvariants();
    if (!broken.empty())
        return QString::fromStdString(broken);
    if (runs.Length() != TCharPos(model.size()))
        return QStringLiteral("length %1, not %2").arg(runs.Length().Value()).arg(model.size());
    // Every position's colour; each run's stretch, and the run and run end found from both
    // its ends, against the model's maximal runs.
    for (std::size_t pos = 0; pos < model.size(); ++pos) {
        if (runs.At(TCharPos(pos)).Color != model[pos])
            return QStringLiteral("colour differs at %1").arg(pos);
    }
    std::size_t run = 0;
    for (std::size_t pos = 0; pos < model.size(); ++run) {
        std::size_t end = pos + 1;
        while (end < model.size() && model[end] == model[pos])
            ++end;
        if (run >= runs.RunCount() || runs.RunStart(run) != TCharPos(pos) || runs.RunStop(run) != TCharPos(end))
            return QStringLiteral("no run from %1 to %2").arg(pos).arg(end);
        if (runs.RunAttributes(run).Color != model[pos])
            return QStringLiteral("run %1 has another colour").arg(run);
        for (const std::size_t at : {pos, end - 1}) {
            if (runs.RunIndexAt(TCharPos(at)) != run)
                return QStringLiteral("position %1 found in run %2, not %3")
                    .arg(at)
                    .arg(runs.RunIndexAt(TCharPos(at)))
                    .arg(run);
            if (runs.RunEnd(TCharPos(at), runs.Length()) != TCharPos(end))
                return QStringLiteral("the run of %1 does not end at %2").arg(at).arg(end);
        }
        pos = end;
    }
    if (run != runs.RunCount())
        return QStringLiteral("%1 runs, not %2").arg(runs.RunCount()).arg(run);
    return {};
}

#define VERIFY_RUNS(runs, model, what)                                                                            \
    do {                                                                                                          \
        const QString disagreement = Disagreement(runs, model);                                                   \
        QVERIFY2(disagreement.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(what, disagreement)));           \
    } while (false)

// Stretches from a list, handed out a few at a time so that batches end anywhere.
class TListFeed final : public TRangeFeed {
public:
    explicit TListFeed(std::vector<TCharRange> ranges) : m_ranges(std::move(ranges)) {}
    std::size_t Next(TCharRange* out, std::size_t room) override
    {
        const std::size_t count = std::min({room, std::size_t(7), m_ranges.size() - m_at});
        std::copy_n(m_ranges.begin() + std::ptrdiff_t(m_at), count, out);
        m_at += count;
        return count;
    }

private:
    std::vector<TCharRange> m_ranges;
    std::size_t m_at = 0;
};

// Stretches of one or two positions, every third position, and what they make of the model.
std::vector<TCharRange> NoteStretches(std::size_t length)
{
    std::vector<TCharRange> ranges;
    for (std::size_t pos = 1; pos < length; pos += 3)
        ranges.push_back({TCharPos(pos), TCharPos(std::min(length, pos + 1 + pos % 2))});
    return ranges;
}

void Recolour(TColours& model, const std::vector<TCharRange>& ranges, TColor from, TColor to)
{
    for (const TCharRange& range : ranges) {
        for (TCharPos pos = range.Start; pos < range.End; ++pos) {
            if (model[std::size_t(pos)] == from)
                model[std::size_t(pos)] = to;
        }
    }
}

void SetColour(TAttributeRuns& runs, TColours& model, TCharRange range, TColor color)
{
    TAttributeChange change;
    change.Field = TAttributeField::Color;
    change.Value.Color = color;
    runs.Change(range, change);
    std::fill(model.begin() + range.Start.Value(), model.begin() + range.End.Value(), color);
}

// Runs of the lengths given, over and over, in colours 0, 1, ... colours - 1 by turns.
void AppendRuns(TAttributeRuns& runs, TColours& model, const QList<int>& lengths, int count, int colours)
{
    for (int i = 0; i < count; ++i) {
        const int length = lengths[i % lengths.size()];
        const TColor color = TColor(i % colours);
        runs.Append(length, Colour(color));
        model.insert(model.end(), std::size_t(length), color);
    }
}

constexpr TColor kNote = TColor(0x800080);

// The documents the two walks that mark digits are compared on. A document is built from
// pieces (see document_pieces.h), each in one of the colours below by turns of colours, and
// then painted: sets more distinct colours on one position each, spread over the text.
constexpr TColor kStaff = TColor(0x808000);
constexpr TColor kProse = TColor(0xC0C0C0);

struct TDigitsCase {
    QStringList pieces;
    QList<int> colours;  // of each piece by turns: 0 staff, 1 prose, 2 already a note
    int sets = 0;
};

void Build(TDocument& document, const TDigitsCase& c)
{
    const TColor colours[] = {kStaff, kProse, kNote};
    for (qsizetype i = 0; i < c.pieces.size(); ++i)
        AppendPiece(document, c.pieces[i], Colour(colours[c.colours[i % c.colours.size()]]));
    const TCharPos length = document.Length();
    for (int set = 0; set < c.sets && length > 0; ++set)
        document.SetColor(TCharPos((length.Value() * (2 * set + 1)) / (2 * c.sets + 1)), 1,
                          TColor(0x10101 * (set + 1)));
}

// Puts back the choice of the marking's bit instructions, whatever a test chose.
struct TBitInstructions {
    TBitInstructions() = default;
    TBitInstructions(const TBitInstructions&) = delete;
    TBitInstructions& operator=(const TBitInstructions&) = delete;
    ~TBitInstructions() { TAttributeRuns::SetBitInstructions(true); }
};

// Empty when both documents have the same runs, in the same form.
QString RunsDiffer(const TDocument& a, const TDocument& b)
{
    const TAttributeRuns& x = a.Runs();
    const TAttributeRuns& y = b.Runs();
    if (!x.CheckInvariants().empty())
        return QString::fromStdString(x.CheckInvariants());
    if (x.Compact() != y.Compact())
        return QStringLiteral("compact %1, not %2").arg(x.Compact()).arg(y.Compact());
    if (x.RunCount() != y.RunCount())
        return QStringLiteral("%1 runs, not %2").arg(x.RunCount()).arg(y.RunCount());
    for (std::size_t run = 0; run < x.RunCount(); ++run) {
        if (x.RunStart(run) != y.RunStart(run)
            || !TAttributeRuns::SameAttributes(x.RunAttributes(run), y.RunAttributes(run)))
            return QStringLiteral("run %1 differs (at %2, not %3)")
                .arg(run)
                .arg(x.RunStart(run).Value())
                .arg(y.RunStart(run).Value());
    }
    return {};
}

// Pieces of lines that put digits, breaks of both kinds and UTF-8 at every place of the
// 64-byte blocks of the store: a line of width bytes made from pattern, for each width.
QStringList Lines(const QString& kind, const QStringList& pattern, int widths, const QStringList& breaks)
{
    QStringList pieces;
    for (int width = 1; width <= widths; ++width) {
        QString line;
        for (int i = 0; i < width; ++i)
            line += pattern[(i * 3 + width) % pattern.size()];
        pieces << kind + ":" + line + breaks[width % breaks.size()];
    }
    return pieces;
}

// The characters of text, one a piece.
QStringList Chars(const QString& text)
{
    QStringList chars;
    for (const QChar c : text)
        chars << QString(c);
    return chars;
}

// Empty when both documents read the same: every position's attributes, and the stretch
// of equal attributes every position lies in, up to the end and up to a nearer limit. The
// font walk's stretches hold one font each.
QString ReadsDiffer(const TDocument& a, const TDocument& b)
{
    if (!a.CheckInvariants().empty())
        return QString::fromStdString(a.CheckInvariants());
    if (!b.CheckInvariants().empty())
        return QString::fromStdString(b.CheckInvariants());
    if (a.Length() != b.Length())
        return QStringLiteral("length %1, not %2").arg(a.Length().Value()).arg(b.Length().Value());
    const TCharPos length = a.Length();
    for (TCharPos pos = 0; pos < length; ++pos) {
        if (!(a.AttributesAt(pos) == b.AttributesAt(pos)))
            return QStringLiteral("attributes differ at %1").arg(pos.Value());
        const TCharPos near = std::min(length, pos + 1 + pos.Value() % 5);
        for (const TCharPos limit : {length, near}) {
            if (a.RunEnd(pos, limit) != b.RunEnd(pos, limit))
                return QStringLiteral("the stretch of %1 ends at %2, not %3 (limit %4)")
                    .arg(pos.Value())
                    .arg(a.RunEnd(pos, limit).Value())
                    .arg(b.RunEnd(pos, limit).Value())
                    .arg(limit.Value());
        }
    }
    for (TCharPos pos = 0; pos < length;) {
        const TCharPos end = a.FontRunEnd(pos, length);
        if (end <= pos)
            return QStringLiteral("the font walk stops at %1").arg(pos.Value());
        TTextAttributes font = a.AttributesAt(pos);
        for (TCharPos at = pos; at < end; ++at) {
            font.Color = a.AttributesAt(at).Color;
            if (!(a.AttributesAt(at) == font))
                return QStringLiteral("another font at %1 in the font stretch from %2").arg(at.Value()).arg(pos.Value());
        }
        pos = end;
    }
    return {};
}

// Marks positions from a list, as a note layer takes them.
class TListFill final : public TBitFill {
public:
    explicit TListFill(std::vector<TCharRange> ranges) : m_ranges(std::move(ranges)) {}
    void Fill(std::uint64_t* words, std::size_t count) override
    {
        for (const TCharRange& range : m_ranges) {
            for (TCharPos pos = range.Start; pos < range.End; ++pos) {
                const auto p = std::size_t(pos.Value());
                QVERIFY(p / 64 < count);
                words[p / 64] |= std::uint64_t(1) << (p % 64);
            }
        }
    }

private:
    std::vector<TCharRange> m_ranges;
};

// Empty when the runs read as the model's colours, and every stretch of one colour of the
// model is the stretch RunEnd finds from each of its positions.
QString ReadsDisagree(const TAttributeRuns& runs, const TColours& model)
{
    const std::string broken = runs.CheckInvariants();
    if (!broken.empty())
        return QString::fromStdString(broken);
    if (runs.Length() != TCharPos(model.size()))
        return QStringLiteral("length %1, not %2").arg(runs.Length().Value()).arg(model.size());
    for (std::size_t pos = 0; pos < model.size();) {
        std::size_t end = pos + 1;
        while (end < model.size() && model[end] == model[pos])
            ++end;
        for (std::size_t at = pos; at < end; ++at) {
            if (runs.At(TCharPos(at)).Color != model[at])
                return QStringLiteral("colour differs at %1").arg(at);
            if (runs.RunEnd(TCharPos(at), runs.Length()) != TCharPos(end))
                return QStringLiteral("the stretch of %1 does not end at %2").arg(at).arg(end);
        }
        pos = end;
    }
    return {};
}

}  // namespace

class TstAttributeRuns : public QObject {
    Q_OBJECT

private slots:
    // Whether a run list is compact follows from its runs; whichever it is, appends,
    // changes that split and join runs across the groups of 64, recolouring and taking back
    // positions at the end agree with the model.
    void agreeWithAModelInEitherForm_data()
    {
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<int>("colours");
        QTest::addColumn<bool>("compact");
        const QList<int> span4095 = QList<int>(62, 64) << 127 << 64;
        const QList<int> span4096 = QList<int>(62, 64) << 128 << 64;
        QTest::newRow("short runs") << QList<int>{5, 1, 9} << 2 << true;
        QTest::newRow("a group spans 4095 positions") << span4095 << 2 << true;
        QTest::newRow("a group spans 4096 positions") << span4096 << 2 << false;
        QTest::newRow("16 sets in use") << QList<int>{3} << 16 << true;
        QTest::newRow("17 sets in use") << QList<int>{3} << 17 << false;
        QTest::newRow("runs longer than a group may span") << QList<int>{4100, 1, 1} << 2 << false;
    }
    void agreeWithAModelInEitherForm()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, colours);
        QFETCH(bool, compact);
        TAttributeRuns runs;
        TColours model;
        AppendRuns(runs, model, lengths, 300, colours);
        QCOMPARE(runs.Compact(), compact);
        VERIFY_RUNS(runs, model, "appended");

        // A run at the start of the second group joined with both its neighbours (with two
        // colours): the runs after it move back by two, off the groups they were in.
        SetColour(runs, model, {runs.RunStart(64), runs.RunStop(64)}, runs.RunAttributes(63).Color);
        VERIFY_RUNS(runs, model, "a run joined with its neighbours");
        // Splits (two runs more), joins (runs fewer) and same counts, near group edges.
        const std::size_t length = model.size();
        for (std::size_t at : {std::size_t(0), length / 3, length / 2, length - 1}) {
            SetColour(runs, model, {TCharPos(at), TCharPos(at + 1)}, kNote);
            VERIFY_RUNS(runs, model, QStringLiteral("one position at %1").arg(at));
        }
        SetColour(runs, model, {TCharPos(length / 4), TCharPos(length / 4 + length / 5)}, TColor(1));
        VERIFY_RUNS(runs, model, "a long stretch");
        SetColour(runs, model, {TCharPos(length / 4 + 1), TCharPos(length / 4 + 2)}, TColor(1));
        VERIFY_RUNS(runs, model, "nothing to change");

        const std::vector<TCharRange> notes = NoteStretches(length);
        TListFeed feed(notes);
        QVERIFY(runs.RecolourRanges(feed, TColor(0), kNote));
        Recolour(model, notes, TColor(0), kNote);
        VERIFY_RUNS(runs, model, "notes marked");

        for (std::size_t cut : {length - 1, length / 2 + 1, length / 2, std::size_t(64 * 3), std::size_t(1)}) {
            runs.Truncate(TCharPos(cut));
            model.resize(cut);
            VERIFY_RUNS(runs, model, QStringLiteral("cut at %1").arg(cut));
        }
        runs.Append(10, Colour(TColor(5)));
        model.insert(model.end(), 10, TColor(5));
        VERIFY_RUNS(runs, model, "appended after the cut");
        runs.Clear();
        QVERIFY(runs.Compact());
        VERIFY_RUNS(runs, TColours(), "cleared");
    }

    // Dense notes marked in a wide list of few long runs come out compact, as Find Notes
    // leaves a loaded tablature; a later change in the middle keeps them right.
    void notesInAWideListComeOutCompact()
    {
        TAttributeRuns runs;
        TColours model;
        AppendRuns(runs, model, QList<int>{2000}, 200, 2);
        QVERIFY(!runs.Compact());
        const std::vector<TCharRange> notes = NoteStretches(model.size());
        TListFeed feed(notes);
        QVERIFY(runs.RecolourRanges(feed, TColor(1), kNote));
        Recolour(model, notes, TColor(1), kNote);
        QVERIFY(runs.Compact());
        VERIFY_RUNS(runs, model, "notes marked");
        TListFeed again(notes);
        QVERIFY(!runs.RecolourRanges(again, TColor(1), kNote));
        VERIFY_RUNS(runs, model, "marked again");
        SetColour(runs, model, {TCharPos(7000), TCharPos(7001)}, TColor(2));
        QVERIFY(runs.Compact());
        VERIFY_RUNS(runs, model, "one position changed");
    }

    // Marking a document's digits takes their edges a block of stored bytes at a time and
    // writes the new runs in one go where it can; on every document it makes the runs the
    // walk over the stretches one at a time makes, in the same form, and what it says
    // changed.
    void digitEdgesMakeWhatStretchesMake_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QList<int>>("colours");
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("compact");  // the runs made
        const QString pair = QStringLiteral(u"\U0001F600");
        const QString note = QStringLiteral(u"\u266A");
        const QStringList dense = Lines("u", Chars("-12-3--0/9h7:|"), 140, {"\r\n", "\n", "\r\n", "\r"});
        QStringList crlf;
        for (const QString& piece : Lines("u", Chars("-1-22-345|"), 150, {"\n"}))
            crlf << QString(piece).replace("\n", "\r\n");
        // Breaks: u pieces with "\r\n" are CR LF, with a lone "\n" bare LF.
        QStringList bare = Lines("u", Chars("1-2-"), 130, {"\n"});
        QStringList runsOfDigits;
        for (int length = 60; length <= 70; ++length)
            runsOfDigits << "u:-" + QString(length, '7') + "-" + QString(length % 7, '-') + "\r\n";
        QStringList utf8 = Lines("8l",
                                 Chars("-1") << note << "2"
                                             << "3" << pair << "4" << QStringLiteral(u"\u00E9") << "-",
                                 140, {""});
        QStringList utf8Lines = Lines("L", QStringList{"1", pair, "2", "-", note, "3", "4"}, 130, {"\r\n", "\n"});
        QStringList shortLines;
        for (int i = 0; i < 200; ++i)
            shortLines << QStringLiteral("u:%1\r\n").arg(i % 3 == 0 ? QString() : QString::number(i % 13));
        QStringList lastDigit = crlf.mid(0, 40);
        lastDigit << "u:x-9";
        QStringList codePage = Lines("B", Chars(QStringLiteral(u"1\u00E9\u00FC2-")), 130, {""});
        // Sparse digits in a long staff line: a group of 64 runs spans 4096 positions there.
        QStringList sparse = crlf.mid(0, 60);
        QString longLine;
        for (int i = 0; i < 100; ++i)
            longLine += "7" + QString(150, '-');
        sparse << "u:" + longLine + "\r\n";
        sparse << crlf.mid(60);

        // Groups of runs that span nearly 4096 positions and then end inside a block of dense
        // digits, in every alignment of group and block.
        QStringList nearlyFull;
        for (int k = 0; k < 70; ++k)
            nearlyFull << "u:" + QString("1-").repeated(k % 8)
                    + QString("7" + QString(130 - k % 2, '-')).repeated(31 + k % 4) + QString("12-").repeated(24)
                    + "\r\n";
        QTest::newRow("groups that end near their span") << nearlyFull << QList<int>{0} << 0 << true;
        QTest::newRow("digits over block edges, both breaks") << dense << QList<int>{0} << 0 << true;
        QTest::newRow("CR LF lines, staff and prose by turns")
            << crlf << QList<int>{0, 0, 1, 0, 2, 1, 1} << 0 << true;
        QTest::newRow("bare LFs") << bare << QList<int>{0, 1} << 0 << true;
        QTest::newRow("stretches of 60 to 70 digits") << runsOfDigits << QList<int>{0, 0, 1} << 0 << true;
        QTest::newRow("three- and four-byte UTF-8 beside digits") << utf8 << QList<int>{0, 0, 0, 1} << 0 << true;
        QTest::newRow("UTF-8 lines, both breaks") << utf8Lines << QList<int>{0} << 0 << true;
        QTest::newRow("many breaks in a block") << shortLines << QList<int>{0, 0, 1, 2} << 0 << true;
        QTest::newRow("a digit stored last") << lastDigit << QList<int>{0, 1, 0} << 0 << true;
        QTest::newRow("code-page bytes") << codePage << QList<int>{0, 1} << 0 << true;
        QTest::newRow("16 sets stay compact") << dense << QList<int>{0, 1} << 13 << true;
        QTest::newRow("18 sets: wide from the first note on") << dense << QList<int>{0, 1} << 15 << false;
        QTest::newRow("18 sets: wide midway") << dense << QList<int>{2, 0, 1} << 15 << false;
        QTest::newRow("a wide list before") << dense << QList<int>{0, 1} << 40 << false;
        QTest::newRow("a group over 4096 positions: wide midway") << sparse << QList<int>{0, 0, 1} << 0 << false;
        QTest::newRow("nothing of the colour") << dense << QList<int>{1} << 0 << true;
        QTest::newRow("all already notes") << dense << QList<int>{2} << 0 << true;
    }
    void digitEdgesMakeWhatStretchesMake()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QList<int>, colours);
        QFETCH(int, sets);
        QFETCH(bool, compact);
        const TDigitsCase c{pieces, colours, sets};
        TDocument stretches;
        Build(stretches, c);
        const std::u16string text = stretches.Text(0, stretches.Length());
        std::vector<TColor> expected;
        for (TCharPos pos = 0; pos < stretches.Length(); ++pos) {
            const TColor colour = stretches.AttributesAt(pos).Color;
            const char16_t ch = text[std::size_t(pos.Value())];
            expected.push_back(colour == kStaff && ch >= u'0' && ch <= u'9' ? kNote : colour);
        }
        const bool changed = stretches.RecolourAsciiRange('0', '9', kStaff, kNote, true);
        // Both builds of the edge walk: with the processor's bit instructions (where it has
        // them) and with those of any x86-64 processor.
        const TBitInstructions restore;
        for (const bool bits : {true, false}) {
            TAttributeRuns::SetBitInstructions(bits);
            TDocument edges;
            Build(edges, c);
            const char* const build = bits ? "bit instructions" : "baseline";
            QCOMPARE(edges.RecolourAsciiRange('0', '9', kStaff, kNote), changed);
            const QString differ = RunsDiffer(edges, stretches);
            QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(build, differ)));
            QCOMPARE(edges.Runs().Compact(), compact);
            for (TCharPos pos = 0; pos < edges.Length(); ++pos)
                QVERIFY2(edges.AttributesAt(pos).Color == expected[std::size_t(pos.Value())],
                         qPrintable(QStringLiteral("%1: colour at %2").arg(build).arg(pos.Value())));
            QCOMPARE(edges.CheckInvariants(), std::string());
        }
    }

    // Marking the digits refused for lack of memory, wherever it runs out, leaves the runs
    // as they were; made then, it makes what the walk over the stretches makes.
    void refusedDigitEdgesLeaveTheRunsAsTheyWere_data()
    {
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("sparse");
        QTest::newRow("compact all through") << 0 << false;
        QTest::newRow("wide before") << 40 << false;
        QTest::newRow("wide midway") << 0 << true;
    }
    void refusedDigitEdgesLeaveTheRunsAsTheyWere()
    {
        QFETCH(int, sets);
        QFETCH(bool, sparse);
        QStringList pieces = Lines("u", Chars("-12-3--0/9h7:|"), 140, {"\r\n", "\n"});
        if (sparse)
            pieces.insert(70, "u:" + QString(5000, '-') + "1\r\n");
        const TDigitsCase c{pieces, {0, 1, 0}, sets};
        TDocument before;
        TDocument marked;
        Build(before, c);
        Build(marked, c);
        marked.RecolourAsciiRange('0', '9', kStaff, kNote, true);
        // Each reallocation refused in turn, until one is refused no more: a refusal either
        // ends the marking, with nothing changed, or is one the marking does without.
        for (int failAt = 0;; ++failAt) {
            QVERIFY2(failAt < 100, "marking never succeeded");
            TDocument document;
            Build(document, c);
            bool refused = false;
            g_reallocsLeft = failAt;
            try {
                document.RecolourAsciiRange('0', '9', kStaff, kNote);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            const bool fired = g_reallocsLeft == -1;
            g_reallocsLeft = -1;
            // The first asks room for every run the marking could make, which it does without.
            QVERIFY(failAt > 0 || !refused);
            const QString differ = RunsDiffer(document, refused ? before : marked);
            QVERIFY2(differ.isEmpty(),
                     qPrintable(
                         QStringLiteral("%1 at %2: %3").arg(refused ? "refused" : "made").arg(failAt).arg(differ)));
            if (!fired)
                break;
        }
    }

    // Find Notes kept as notes apart from the runs reads as the runs the marking makes, on
    // every document of the marking's table, and so does every change after it: those that
    // keep the notes, drop them or fold them into the runs.
    void notesReadAsTheRunsTheyStandFor_data() { digitEdgesMakeWhatStretchesMake_data(); }
    void notesReadAsTheRunsTheyStandFor()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QList<int>, colours);
        QFETCH(int, sets);
        const TDigitsCase c{pieces, colours, sets};
        using TStep = std::function<QString(TDocument&, bool notes)>;
        const auto third = [](const TDocument& d) { return d.Length() / 3; };
        const auto mark = [](TDocument& d, bool notes) {
            return notes ? d.NoteAsciiRange('0', '9', kStaff, kNote) : d.RecolourAsciiRange('0', '9', kStaff, kNote);
        };
        const std::vector<std::pair<const char*, TStep>> steps = {
            {"nothing more", [](TDocument&, bool) { return QString(); }},
            {"every field of all",
             [](TDocument& d, bool) {
                 TTextAttributes all = Colour(kProse);
                 all.Size = 12;
                 d.Assign(0, d.Length(), all);
                 return QString();
             }},
            {"the colour of all",
             [](TDocument& d, bool) {
                 d.SetColor(0, d.Length(), kProse);
                 return QString();
             }},
            {"the note colour for all",
             [](TDocument& d, bool) {
                 d.SetColor(0, d.Length(), kNote);
                 return QString();
             }},
            {"the size of all",
             [](TDocument& d, bool) {
                 d.SetSize(0, d.Length(), 14);
                 return QString();
             }},
            {"the style of a third, then the colour of another",
             [&](TDocument& d, bool) {
                 d.SetStyle(third(d), third(d), TFontStyles{TFontStyle::fsBold});
                 d.SetColor(third(d) + 5, third(d), kStaff);
                 return QString();
             }},
            {"every field of a third",
             [&](TDocument& d, bool) {
                 d.Assign(third(d), third(d), Colour(kStaff));
                 return QString();
             }},
            {"the colour of one digit",
             [](TDocument& d, bool) {
                 const TCharPos at = d.Find(u"2", d.Length() / 2, d.Length() - d.Length() / 2);
                 d.SetColor(std::max<TCharPos>(at, 0), 1, kProse);
                 return QString();
             }},
            {"the find dialog marks \"1\"",
             [](TDocument& d, bool) { return QString::number(d.RecolourOccurrences(u"1", kStaff, kNote).Value()); }},
            {"the find dialog marks \"-1\"",
             [](TDocument& d, bool) { return QString::number(d.RecolourOccurrences(u"-1", kStaff, kNote).Value()); }},
            {"Find Notes again", [&](TDocument& d, bool notes) { return QString::number(int(mark(d, notes))); }},
            {"a staff line appended, Find Notes again",
             [&](TDocument& d, bool notes) {
                 d.AppendLine(u"7-12", Colour(kStaff));
                 d.Append(u"3", Colour(kNote));
                 return QString::number(int(mark(d, notes)));
             }},
            {"the sizes of a third, then Find Notes from prose",
             [&](TDocument& d, bool notes) {
                 d.SetSize(third(d), third(d), 9);
                 return QString::number(int(notes ? d.NoteAsciiRange('0', '9', kProse, kNote)
                                                  : d.RecolourAsciiRange('0', '9', kProse, kNote)));
             }},
        };
        // The notes filled in with the instructions of any x86-64 processor for the first
        // step, and with the processor's wider ones (where it has them) for the others.
        const TBitInstructions restore;
        for (const auto& [name, step] : steps) {
            TAttributeRuns::SetBitInstructions(std::string_view(name) != "nothing more");
            TDocument notes;
            TDocument runs;
            Build(notes, c);
            Build(runs, c);
            QCOMPARE(mark(notes, true), mark(runs, false));
            QString differ = ReadsDiffer(notes, runs);
            QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("marked: %1").arg(differ)));
            QCOMPARE(step(notes, true), step(runs, false));
            differ = ReadsDiffer(notes, runs);
            QVERIFY2(differ.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(name, differ)));
        }
    }

    // Notes kept apart over runs of either form read as the model's colours, through cuts
    // at the end (which keep them), an append (which folds them in) and a change of one
    // position's colour.
    void notesAgreeWithAModel_data() { agreeWithAModelInEitherForm_data(); }
    void notesAgreeWithAModel()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, colours);
        TAttributeRuns runs;
        TColours model;
        AppendRuns(runs, model, lengths, 300, colours);
        const std::vector<TCharRange> notes = NoteStretches(model.size());
        TListFill fill(notes);
        QVERIFY(runs.NoteBits(fill, TColor(0), kNote));
        Recolour(model, notes, TColor(0), kNote);
        QVERIFY(runs.HasNotes());
        const QString marked = ReadsDisagree(runs, model);
        QVERIFY2(marked.isEmpty(), qPrintable(marked));
        TListFill again(notes);
        QVERIFY(!runs.NoteBits(again, TColor(0), kNote));
        // More marks of the same colours join the notes.
        std::vector<TCharRange> others;
        for (std::size_t pos = 0; pos < model.size(); pos += 5)
            others.push_back({TCharPos(pos), TCharPos(pos + 1)});
        TListFill more(others);
        QVERIFY(runs.NoteBits(more, TColor(0), kNote));
        Recolour(model, others, TColor(0), kNote);
        const QString joined = ReadsDisagree(runs, model);
        QVERIFY2(joined.isEmpty(), qPrintable(QStringLiteral("more marks: %1").arg(joined)));
        const std::size_t length = model.size();
        for (std::size_t cut : {length - 1, length / 2 + 1, length / 2, std::size_t(64 * 3 + 1), std::size_t(64)}) {
            runs.Truncate(TCharPos(cut));
            model.resize(cut);
            const QString disagree = ReadsDisagree(runs, model);
            QVERIFY2(disagree.isEmpty(), qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(disagree)));
        }
        runs.Append(10, Colour(kNote));
        model.insert(model.end(), 10, kNote);
        QVERIFY(!runs.HasNotes());
        QString disagree = ReadsDisagree(runs, model);
        QVERIFY2(disagree.isEmpty(), qPrintable(QStringLiteral("appended: %1").arg(disagree)));
        TListFill prose(NoteStretches(model.size()));
        runs.NoteBits(prose, TColor(1), kNote);
        Recolour(model, NoteStretches(model.size()), TColor(1), kNote);
        SetColour(runs, model, {TCharPos(7), TCharPos(8)}, TColor(1));
        QVERIFY(!runs.HasNotes());
        disagree = ReadsDisagree(runs, model);
        QVERIFY2(disagree.isEmpty(), qPrintable(QStringLiteral("one position changed: %1").arg(disagree)));
    }

    // Notes refused for lack of memory, wherever it runs out, are marked into the runs or
    // leave the document reading as it was; so does a change that folds them in.
    void refusedNotesLeaveTheDocumentAsItWas()
    {
        QStringList pieces = Lines("u", Chars("-12-3--0/9h7:|"), 140, {"\r\n", "\n"});
        pieces.insert(70, "u:" + QString(5000, '-') + "1\r\n");
        const TDigitsCase c{pieces, {0, 1, 0}, 0};
        TDocument before;
        TDocument marked;
        TDocument changed;
        Build(before, c);
        Build(marked, c);
        Build(changed, c);
        marked.RecolourAsciiRange('0', '9', kStaff, kNote);
        changed.RecolourAsciiRange('0', '9', kStaff, kNote);
        const TCharPos middle = changed.Length() / 2;
        changed.SetColor(middle, 100, kProse);
        for (const bool fold : {false, true}) {
            for (int failAt = 0;; ++failAt) {
                QVERIFY2(failAt < 100, "never made");
                TDocument document;
                Build(document, c);
                if (fold)
                    document.NoteAsciiRange('0', '9', kStaff, kNote);
                bool refused = false;
                g_reallocsLeft = failAt;
                try {
                    if (fold)
                        document.SetColor(middle, 100, kProse);
                    else
                        document.NoteAsciiRange('0', '9', kStaff, kNote);
                } catch (const std::bad_alloc&) {
                    refused = true;
                }
                const bool fired = g_reallocsLeft == -1;
                g_reallocsLeft = -1;
                const TDocument& expected = refused == fold ? marked : refused ? before : changed;
                const QString differ = ReadsDiffer(document, expected);
                QVERIFY2(differ.isEmpty(),
                         qPrintable(QStringLiteral("%1, %2 at %3: %4")
                                        .arg(fold ? "folding" : "marking")
                                        .arg(refused ? "refused" : "made")
                                        .arg(failAt)
                                        .arg(differ)));
                if (!fired)
                    break;
            }
        }
    }

    // A change refused for lack of memory, wherever it runs out, leaves the runs as they
    // were; the same change made then gives what it should.
    void refusedChangesLeaveTheRunsAsTheyWere_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("compact");
        QTest::newRow("notes into a compact list") << 0 << true;
        QTest::newRow("notes into a wide list") << 0 << false;
        QTest::newRow("a position inside a compact list") << 1 << true;
        QTest::newRow("a position inside a wide list") << 1 << false;
        QTest::newRow("a 17th set makes a compact list wide") << 2 << true;
        QTest::newRow("an append makes a compact list wide") << 3 << true;
    }
    void refusedChangesLeaveTheRunsAsTheyWere()
    {
        QFETCH(int, operation);
        QFETCH(bool, compact);
        TAttributeRuns runs;
        TColours model;
        AppendRuns(runs, model, QList<int>{compact ? 3 : 4100}, compact ? 400 : 80, 16);
        if (operation == 3) {
            // A run longer than a group may span, at the end: the run after it does not fit.
            runs.Append(5000, Colour(TColor(0)));
            model.insert(model.end(), 5000, TColor(0));
        }
        QCOMPARE(runs.Compact(), compact);
        const std::vector<TCharRange> notes = NoteStretches(model.size());
        const TCharRange middle{TCharPos(model.size() / 2), TCharPos(model.size() / 2 + 1)};
        for (int failAt = 0;; ++failAt) {
            QVERIFY2(failAt < 100, "the change never succeeded");
            bool refused = false;
            g_reallocsLeft = failAt;
            try {
                TListFeed feed(notes);
                TAttributeChange change;
                change.Field = TAttributeField::Color;
                change.Value.Color = operation == 1 ? TColor(3) : kNote;
                switch (operation) {
                case 0:
                    runs.RecolourRanges(feed, TColor(2), kNote);
                    break;
                case 1:
                case 2:
                    runs.Change(middle, change);
                    break;
                case 3:
                    runs.Append(1, Colour(TColor(1)));
                    break;
                }
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            g_reallocsLeft = -1;
            if (!refused)
                break;
            VERIFY_RUNS(runs, model, QStringLiteral("refused at reallocation %1").arg(failAt));
        }
        switch (operation) {
        case 0:
            Recolour(model, notes, TColor(2), kNote);
            break;
        case 1:
            model[std::size_t(middle.Start)] = TColor(3);
            break;
        case 2:
            model[std::size_t(middle.Start)] = kNote;
            QVERIFY(!runs.Compact());
            break;
        case 3:
            model.push_back(TColor(1));
            QVERIFY(!runs.Compact());
            break;
        }
        VERIFY_RUNS(runs, model, "made");
    }
};

QTEST_APPLESS_MAIN(TstAttributeRuns)
#include "tst_attribute_runs.moc"
