// Laid-out lines of the text view: fonts, extent, the layout cache, hit testing, drawing.
#include "text_view/rich_edit_layout.h"

#include "controls/colour_map.h"
#include "controls/font.h"
#include "decoding.h"
#include "utf16.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Enough slices for a few screens of lines, each maybe in two or three windows; and a bound
// on the characters they hold, as a laid-out character costs some tens of bytes.
constexpr std::size_t kCacheLimit = 512;
constexpr TCharPos kCacheCharacters = TCharPos(std::int64_t(1) << 20);
// Past this the font set is rebuilt from the document (the palette holds at most 256 sets).
constexpr std::size_t kFontSetLimit = 256;
// Wide enough for any window (a few chunks of the widest glyphs); QTextLayout keeps x in
// 26.6 fixed point, so this must stay well below 2^25.
constexpr qreal kLineWidth = 4.0e6;

// With the colour cleared, texts that differ in colour alone share one entry in the font set and
// one QFont.
TTextAttributes FontKey(const TTextAttributes& attributes)
{
    TTextAttributes key = attributes;
    key.Color = 0;
    return key;
}

}  // namespace

// Each step mixes in the hash so far, so the order of the fields matters. Pieces of one long line
// share Line and differ just in Start and End.
std::size_t TRichEditLayout::TKeyHash::operator()(const TKey& key) const noexcept
{
    std::size_t h = std::hash<TLineNo>()(key.Line);
    h ^= std::hash<TCharPos>()(key.Start) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= std::hash<TCharPos>()(key.End) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// The set starts with one default font, so the line height and character width are usable before
// any text arrives. The document is held by reference and must outlive this object.
TRichEditLayout::TRichEditLayout(const TDocument& document) : m_document(document)
{
    ResetFonts(TTextAttributes{});
}

TRichEditLayout::~TRichEditLayout() = default;

void TRichEditLayout::SetTabStopDistance(qreal distance)
{
    // A distance of zero or less is ignored. A new one makes the laid-out slices wrong, as Build
    // fixes the tab stops into each layout.
    if (distance > 0 && distance != m_tabStop) {
        m_tabStop = distance;
        Invalidate();
    }
}

void TRichEditLayout::SetPalette(const QPalette& palette)
{
    // Build writes the resolved text colours into the slices, so a new palette has to drop them.
    m_palette = palette;
    Invalidate();
}

void TRichEditLayout::Invalidate()
{
    DropCache();
    // The widths seen so far were measured under the old fonts or tabs. DropCache by itself keeps
    // them, since freeing memory doesn't change what the lines need.
    m_seenWidth = 0;
}

void TRichEditLayout::DropCache() noexcept
{
    m_cache.clear();
    m_cachedCharacters = 0;
}

void TRichEditLayout::ResetFonts(const TTextAttributes& fallback)
{
    m_fallback = FontKey(fallback);
    // The set must hold the fallback before UpdateMetrics runs, as the metrics are taken from the
    // set.
    m_fonts.assign(1, m_fallback);
    m_lastFont = 0;
    m_maxChars = m_maxTabs = m_tailChars = m_tailTabs = 0;
    m_tailCr = false;
    UpdateMetrics();
    Invalidate();
}

void TRichEditLayout::AddOtherFont(const TTextAttributes& attributes)
{
    const std::size_t before = m_fonts.size();
    AddUniqueFont(attributes);
    // The font was already known: AddUniqueFont has just moved m_lastFont to it, so the metrics
    // and the cached lines stay good.
    if (m_fonts.size() == before)
        return;
    if (m_fonts.size() > kFontSetLimit)
        RescanFonts();
    UpdateMetrics();
    Invalidate();
}

// For the whole text each font is replaced by its changed form, and those that become equal merge.
// For a part the old fonts stay as well, since other text may still use them. With sizes 10 and 12
// of one face and a change to size 12, the whole text leaves one font and a part leaves both.
void TRichEditLayout::ChangeFonts(const TAttributeChange& change, bool wholeText)
{
    std::vector<TTextAttributes> old;
    old.swap(m_fonts);
    for (const TTextAttributes& font : old) {
        if (!wholeText)
            AddUniqueFont(font);
        TTextAttributes changed = font;
        change.ApplyTo(changed);
        AddUniqueFont(changed);
    }
    if (m_fonts.empty())
        m_fonts.push_back(m_fallback);
    if (m_fonts.size() > kFontSetLimit)
        RescanFonts();
    UpdateMetrics();
    Invalidate();
}

// Sets m_lastFont whether the font is found or added; the inline AddFont compares with that entry
// first and skips this search.
void TRichEditLayout::AddUniqueFont(const TTextAttributes& attributes)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (SameFont(m_fonts[i], attributes)) {
            m_lastFont = i;
            return;
        }
    }
    m_fonts.push_back(FontKey(attributes));
    m_lastFont = m_fonts.size() - 1;
}

// Linear in the text; only when partial changes have piled up more fonts than can exist.
void TRichEditLayout::RescanFonts()
{
    m_fonts.clear();
    const TCharPos length = m_document.Length();
    // One step for each run of equal font, not for each character; an empty document leaves the
    // set empty, for the fallback below.
    for (TCharPos pos = 0; pos < length; pos = m_document.FontRunEnd(pos, length))
        AddUniqueFont(m_document.AttributesAt(pos));
    if (m_fonts.empty())
        m_fonts.push_back(m_fallback);
}

// The largest ascent and the largest descent are taken separately, so fonts mixed on one baseline
// fit the uniform line height. Ascents and descents of 12 and 3, and of 10 and 5, give 12 + 5 =
// 17, although each font alone needs 15.
void TRichEditLayout::UpdateMetrics()
{
    qreal ascent = 0;
    qreal descent = 0;
    qreal width = 0;
    for (const TTextAttributes& key : m_fonts) {
        const QFontMetricsF metrics(FontFor(key));
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
        // Some fonts report no average width; the advance of an x stands in for it.
        qreal average = metrics.averageCharWidth();
        if (average <= 0)
            average = metrics.horizontalAdvance(QLatin1Char('x'));
        width = std::max(width, average);
    }
    m_ascent = ascent;
    m_lineHeight = std::max(1, int(std::ceil(ascent + descent)));
    // Kept above zero because PieceAtX divides by it.
    m_charWidth = width > 0 ? width : 1;
}

// The font is returned by value because the cache may be cleared or reallocated by a later call; a
// QFont shares its data, so the copy is cheap.
QFont TRichEditLayout::FontFor(const TTextAttributes& attributes)
{
    for (const TFontEntry& entry : m_fontCache) {
        if (SameFont(entry.Key, attributes))
            return entry.Font;
    }
    if (m_fontCache.size() >= kFontSetLimit)
        m_fontCache.clear();
    m_fontCache.push_back({FontKey(attributes), AttributesToQFont(attributes)});
    return m_fontCache.back().Font;
}

void TRichEditLayout::NoteAppended(std::u16string_view text, bool lineBreak)
{
    NoteText(text, lineBreak, false);
}

namespace {

// Tabs are rare: for bytes memchr finds them many bytes at a time.
TCharPos CountTabs(std::string_view text)
{
    TCharPos tabs = 0;
    // After a tab in the last byte p equals end, and a search over zero bytes ends the loop.
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\t', std::size_t(end - p)))) != nullptr; ++p)
        ++tabs;
    return tabs;
}

TCharPos CountTabs(std::u16string_view text)
{
    return TCharPos(std::count(text.begin(), text.end(), u'\t'));
}

}  // namespace

// Every character of a load passes here: the stretches between LFs are measured with scans
// many characters at a time, not a branch per character.
template <typename Char>
void TRichEditLayout::NoteText(std::basic_string_view<Char> text, bool lineBreak, bool plain, bool utf8)
{
    // The tail counters carry the unfinished line from one call to the next, so a line appended in
    // parts is measured as one. For "ab\r\ncd" the first piece has 3 characters, its CR is taken
    // off and 2 is recorded; "cd" then stays in the tail with 2.
    while (!text.empty()) {
        // Plain text is known to hold no LF, so it is taken as one piece without a search.
        const std::size_t lf = plain ? std::basic_string_view<Char>::npos : text.find(Char('\n'));
        const std::basic_string_view<Char> piece = text.substr(0, lf);
        if (!piece.empty()) {
            if constexpr (std::is_same_v<Char, char>)
                m_tailChars += TCharPos(utf8 ? Utf16Length(piece) : piece.size());
            else
                m_tailChars += TCharPos(piece.size());
            m_tailTabs += plain ? 0 : CountTabs(piece);
            m_tailCr = piece.back() == Char('\r');
        }
        if (lf == std::basic_string_view<Char>::npos)
            break;
        m_maxChars = std::max(m_maxChars, m_tailChars - (m_tailCr ? 1 : 0));
        m_maxTabs = std::max(m_maxTabs, m_tailTabs);
        m_tailChars = m_tailTabs = 0;
        m_tailCr = false;
        text.remove_prefix(lf + 1);
    }
    // The break here is not part of the text, so a CR at the end of the text belongs to the line
    // and is counted.
    if (lineBreak) {
        m_maxChars = std::max(m_maxChars, m_tailChars);
        m_maxTabs = std::max(m_maxTabs, m_tailTabs);
        m_tailChars = m_tailTabs = 0;
        m_tailCr = false;
    }
    // The unfinished line counts towards the extent at once, without waiting for its break.
    m_maxChars = std::max(m_maxChars, m_tailChars);
    m_maxTabs = std::max(m_maxTabs, m_tailTabs);
}

// The inline NoteAppended in the header calls this form from other source files, so it has to be
// instantiated here. The char16_t form is used in this file alone.
template void TRichEditLayout::NoteText<char>(std::string_view text, bool lineBreak, bool plain, bool utf8);

void TRichEditLayout::NoteUtf8Appended(std::string_view utf8, bool lineBreak, bool plain)
{
    NoteText(utf8, lineBreak, plain, true);
}

qreal TRichEditLayout::ContentWidth() const
{
    // An estimate, as the longest line and the line with most tabs may be different ones. With 100
    // characters of width 8 and 2 tabs of 48 it gives 800 + 96 = 896, unless a laid-out line was
    // found wider.
    return std::max(qreal(m_maxChars) * m_charWidth + qreal(m_maxTabs) * m_tabStop, m_seenWidth);
}

void TRichEditLayout::DropStaleCache()
{
    // The check is made when a slice is asked for, so an edit costs nothing here until then.
    if (m_revision != m_document.Revision()) {
        m_cache.clear();
        m_cachedCharacters = 0;
        m_revision = m_document.Revision();
    }
}

namespace {

TCharPos PiecesOf(TCharPos length)
{
    // The count goes from 1 straight to 5: a line of 4096 characters is one piece, while 4097
    // gives (4097 + 1023) / 1024 = 5, the last piece holding one character or two.
    return length <= TRichEditLayout::kWholeLine ? TCharPos(1)
                                                 : (length + TRichEditLayout::kChunk - 1) / TRichEditLayout::kChunk;
}

}  // namespace

TCharPos TRichEditLayout::PieceCount(TLineNo line) const
{
    return PiecesOf(m_document.LineLength(line));
}

// Every kChunk characters, moved back onto the high half where that would split a pair, so
// that pieces meet without a gap or an overlap.
TCharPos TRichEditLayout::Cut(TLineNo line, TCharPos length, TCharPos index) const
{
    if (index <= 0)
        return 0;
    // An index equal to the count gives the line's end, so Cut(index + 1) also closes the last
    // piece.
    if (index >= PiecesOf(length))
        return length;
    // The index is below the piece count here, so the cut falls inside the line and CharAt has a
    // character to read.
    const TCharPos cut = kChunk * index.Value();
    return IsLowSurrogate(m_document.CharAt(m_document.LineStart(line) + cut)) ? cut - 1 : cut;
}

TCharPos TRichEditLayout::PieceOf(TLineNo line, TCharPos pos) const
{
    const TCharPos length = m_document.LineLength(line);
    const TCharPos count = PiecesOf(length);
    if (count == 1)
        return 0;
    // A position inside the break, or outside the line, counts as the nearer end of the line.
    const TCharPos offset = std::clamp<TCharPos>(pos - m_document.LineStart(line), 0, length);
    // The division can come out one too low, because a cut may have moved back: if piece 2 starts
    // at 2047, offset 2047 gives 2047 / 1024 = 1 and the test below corrects it to 2. The bound
    // matters at the end of a line of 5120 characters, where 5120 / 1024 = 5 but the last index is
    // 4.
    TCharPos index = std::min<TCharPos>(offset / kChunk, count - 1);
    if (index + 1 < count && offset >= Cut(line, length, index + 1))
        ++index;
    return index;
}

TCharPos TRichEditLayout::PieceAtX(TLineNo line, qreal x) const
{
    const TCharPos length = m_document.LineLength(line);
    const TCharPos count = PiecesOf(length);
    if (count == 1)
        return 0;
    const qreal nominal = std::floor(std::max<qreal>(0, x) / (qreal(kChunk) * m_charWidth));
    // The bound is applied while the value is still floating point, since converting a number too
    // large for the integer is undefined. A negative x has already become 0.
    TCharPos index = TCharPos(std::int64_t(std::min(nominal, qreal(count - 1))));
    // Corrects the guess as PieceOf does. With a width of 8 and piece 2 starting at 2047, its cell
    // begins at 16376, so x = 16380 belongs to piece 2 although the division gives 1. Cuts move
    // back and not forward, so the step down below is for rounding alone.
    if (index + 1 < count && x >= qreal(Cut(line, length, index + 1)) * m_charWidth)
        ++index;
    else if (index > 0 && x < qreal(Cut(line, length, index)) * m_charWidth)
        --index;
    return index;
}

const TLineSlice& TRichEditLayout::Piece(TLineNo line, TCharPos index)
{
    const TCharPos length = m_document.LineLength(line);
    const TCharPos count = PiecesOf(length);
    // A cell of 0 tells Build not to squeeze; a whole line has no neighbour to its right.
    if (count == 1)
        return Slice(line, 0, length, 0);
    index = std::clamp<TCharPos>(index, 0, count - 1);
    const TCharPos start = Cut(line, length, index);
    const TCharPos end = Cut(line, length, index + 1);
    // The last piece has no neighbour to run into.
    const qreal cell = index + 1 < count ? qreal(end - start) * m_charWidth : 0;
    return Slice(line, start, end, cell);
}

const TLineSlice& TRichEditLayout::Slice(TLineNo line, TCharPos start, TCharPos end, qreal cell)
{
    // The key holds positions and no revision, so slices from before an edit must go before the
    // lookup, or they would be found for the new text.
    DropStaleCache();
    const TKey key{line, start, end};
    if (auto found = m_cache.find(key); found != m_cache.end())
        return *found->second;
    // The limits are tested before the new slice is added, so the cache can pass the character
    // bound by one slice. Everything goes at once, which also ends references returned earlier.
    if (m_cache.size() >= kCacheLimit || m_cachedCharacters >= kCacheCharacters)
        DropCache();
    auto slice = std::make_unique<TLineSlice>();
    slice->Line = line;
    slice->Start = start;
    slice->End = end;
    // Built before it is put in the cache, so a failure here leaves no half-made slice behind. The
    // map holds pointers, so a slice stays in place when the map grows.
    Build(*slice, cell);
    const TLineSlice& made = *m_cache.emplace(key, std::move(slice)).first->second;
    m_cachedCharacters += end - start;  // counted once it is held
    return made;
}

const TTextAttributes& TRichEditLayout::LineAttributes(TLineNo line) const
{
    const TCharPos start = m_document.LineStart(line);
    if (start < m_document.Length())
        return m_document.AttributesAt(start);  // its first character, or its break
    // The last line is empty here, so it takes the attributes of the character before it, which
    // ends the previous line. Just an empty document uses the fallback.
    if (start > 0)
        return m_document.AttributesAt(start - 1);
    return m_fallback;
}

// A piece wider than its cell (wide glyphs, tabs) is squeezed into it: drawn over the next
// piece, or cut off at its edge, characters would be lost to sight or to the mouse.
void TRichEditLayout::Build(TLineSlice& slice, qreal cell)
{
    const TCharPos first = m_document.LineStart(slice.Line) + slice.Start;
    const TCharPos last = m_document.LineStart(slice.Line) + slice.End;
    const std::u16string text = m_document.Text(first, last - first);
    const bool windowed = m_document.LineLength(slice.Line) > kWholeLine;
    // Cut lines place each piece at its nominal x: with a width of 8, a piece starting at 2048
    // stands at 16384 whatever the pieces before it really measure, so they needn't be laid out.
    slice.X = windowed ? qreal(slice.Start) * m_charWidth : 0;

    QList<QTextLayout::FormatRange> formats;
    for (TCharPos pos = first; pos < last;) {
        const TCharPos runEnd = m_document.RunEnd(pos, last);
        const TTextAttributes& attributes = m_document.AttributesAt(pos);
        QTextLayout::FormatRange range;
        // Format ranges count from the piece's first character, while the runs are given in
        // document positions.
        range.start = int(pos - first);
        range.length = int(runEnd - pos);
        range.format.setFont(FontFor(attributes));
        range.format.setForeground(ColorToQColor(attributes.Color, m_palette));
        formats.append(range);
        pos = runEnd;
    }

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_tabStop);
    QTextLayout& layout = slice.Layout;
    layout.setText(ToQString(text));
    // The layout's own font gives an empty line its height, as it has no format ranges.
    layout.setFont(FontFor(LineAttributes(slice.Line)));
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kLineWidth);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid()) {
        // The natural width leaves out trailing spaces; the cursor's x at the end includes them.
        // The larger one is what must fit: text 10240 wide in a cell of 8192 gets a scale of 0.8.
        const qreal width = std::max(line.naturalTextWidth(), line.cursorToX(int(slice.End - slice.Start)));
        if (cell > 0 && width > cell)
            slice.Scale = cell / width;
        m_seenWidth = std::max(m_seenWidth, slice.X + width * slice.Scale);
    }
}

qreal TRichEditLayout::XIn(const TLineSlice& slice, TCharPos offset) const
{
    const QTextLine textLine = slice.Layout.lineAt(0);
    // An offset outside the slice is drawn back to its nearer end.
    const TCharPos local = std::clamp<TCharPos>(offset - slice.Start, 0, slice.End - slice.Start);
    return slice.X + (textLine.isValid() ? slice.Scale * textLine.cursorToX(int(local)) : 0);
}

qreal TRichEditLayout::XOf(TLineNo line, TCharPos pos)
{
    return XIn(Piece(line, PieceOf(line, pos)), pos - m_document.LineStart(line));
}

TCharPos TRichEditLayout::PositionAt(TLineNo line, qreal x)
{
    const TCharPos lineStart = m_document.LineStart(line);
    const TCharPos length = m_document.LineLength(line);
    const TLineSlice& slice = Piece(line, PieceAtX(line, x));
    const QTextLine textLine = slice.Layout.lineAt(0);
    // Undoes what XIn does: the anchor is subtracted first, then the scale divided out. With X at
    // 8192 and a scale of 0.8, x = 8992 becomes 800 / 0.8 = 1000 in the layout.
    const int local = textLine.isValid()
        ? textLine.xToCursor((x - slice.X) / slice.Scale, QTextLine::CursorBetweenCharacters)
        : 0;
    return std::clamp<TCharPos>(lineStart + slice.Start + local, lineStart, lineStart + length);
}

void TRichEditLayout::DrawLine(QPainter& painter, TLineNo line, const TLinePaint& paint)
{
    const TCharPos length = m_document.LineLength(line);
    if (length <= kWholeLine) {
        DrawPiece(painter, Slice(line, 0, length, 0), paint, true);
        return;
    }
    const TCharPos count = PiecesOf(length);
    const TCharPos last = PieceAtX(line, paint.Left + paint.Width);
    // Each piece is drawn before the next is asked for, since laying out another may drop the one
    // just returned.
    for (TCharPos index = PieceAtX(line, paint.Left); index <= last; ++index)
        DrawPiece(painter, Piece(line, index), paint, index + 1 == count);
}

void TRichEditLayout::DrawPiece(QPainter& painter, const TLineSlice& slice, const TLinePaint& paint, bool lineEnd)
{
    const QTextLine textLine = slice.Layout.lineAt(0);
    if (!textLine.isValid())
        return;
    // Moves a line with smaller fonts down so that its baseline lies m_ascent below the top, as on
    // the other lines: 12 against its own 9 gives 3.
    const QPointF at = paint.Origin + QPointF(slice.X, m_ascent - textLine.ascent());
    const TCharPos lineStart = m_document.LineStart(slice.Line);
    const TCharPos first = lineStart + slice.Start;
    const TCharPos last = lineStart + slice.End;

    QList<QTextLayout::FormatRange> selections;
    // The selection is cut to this piece, then made relative to it. For a piece from 1024 to 2048
    // and a selection from 1000 to 1100, the range starts at 0 and is 76 long.
    const TCharPos selStart = std::max(paint.SelStart, first);
    const TCharPos selEnd = std::min(paint.SelEnd, last);
    if (selStart < selEnd) {
        QTextLayout::FormatRange range;
        range.start = int(selStart - first);
        range.length = int(selEnd - selStart);
        range.format.setBackground(paint.Highlight);
        range.format.setForeground(paint.HighlightedText);
        selections.append(range);
    }
    if (slice.Scale == 1) {
        slice.Layout.draw(&painter, at, selections);
    } else {
        // Restored also when the drawing runs out of memory: the view paints its background
        // with the same painter then.
        struct TSaved {
            QPainter& Painter;
            explicit TSaved(QPainter& painter) : Painter(painter) { Painter.save(); }
            ~TSaved() { Painter.restore(); }
        } saved(painter);
        // Translating first makes the piece's own left edge the fixed point of the scaling; the
        // other way round its position would be scaled too.
        painter.translate(at);
        painter.scale(slice.Scale, 1);
        slice.Layout.draw(&painter, QPointF(0, 0), selections);
    }

    // A selected break shows as a highlighted cell after the line's last character.
    const TCharPos breakPos = lineStart + m_document.LineLength(slice.Line);
    // The last line has no break to show.
    const bool hasBreak = slice.Line + 1 < m_document.LineCount();
    if (lineEnd && hasBreak && paint.SelStart <= breakPos && paint.SelEnd > breakPos) {
        const qreal x = paint.Origin.x() + XIn(slice, slice.End);
        painter.fillRect(QRectF(x, paint.Origin.y(), m_charWidth, m_lineHeight), paint.Highlight);
    }
}

void TRichEditLayout::DrawCaret(QPainter& painter, TLineNo line, TCharPos pos, const TLinePaint& paint,
                                const QColor& color)
{
    // Found by the same cells that DrawLine uses, so the caret appears with the piece that holds
    // it.
    const TCharPos index = PieceOf(line, pos);
    if (index < PieceAtX(line, paint.Left) || index > PieceAtX(line, paint.Left + paint.Width))
        return;  // out of sight; not worth laying out
    const TLineSlice& slice = Piece(line, index);
    const QTextLine textLine = slice.Layout.lineAt(0);
    if (!textLine.isValid())
        return;
    const qreal x = paint.Origin.x() + XIn(slice, pos - m_document.LineStart(line));
    const qreal top = paint.Origin.y() + m_ascent - textLine.ascent();
    // One pixel for each 96 dpi, rounded and at least 1: 144 dpi gives 1.5 and so 2.
    const qreal width = std::max<qreal>(1, std::round(painter.device()->logicalDpiX() / 96.0));
    painter.fillRect(QRectF(std::floor(x), top, width, textLine.height()), color);
}
