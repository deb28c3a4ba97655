// Laid-out lines of the text view: fonts and metrics, the horizontal extent, the cache of
// QTextLayouts, hit testing and drawing of one line.
#pragma once

#include "document.h"

#include <QFont>
#include <QPalette>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

// A laid-out stretch [Start, End) of one line (offsets from the line's start), drawn with
// its first character at X in the line's own coordinates, its layout's x times Scale.
struct TLineSlice {
    TLineNo Line = 0;
    TCharPos Start = 0;
    TCharPos End = 0;
    qreal X = 0;
    qreal Scale = 1;
    QTextLayout Layout;
};

// How a line is to be drawn: where its origin (x of its first character, top of the line)
// is, the stretch of the line's coordinates in sight, and the selection.
struct TLinePaint {
    QPointF Origin;
    qreal Left = 0;
    qreal Width = 0;
    TCharPos SelStart = 0;  // document positions; empty when equal
    TCharPos SelEnd = 0;
    QColor Highlight;
    QColor HighlightedText;
};

// TRichEditLayout lays out lines of a document on demand and keeps them until the document
// changes (its Revision) or a setting does. A line of up to kWholeLine characters is laid
// out whole, as one piece. A longer one is cut into pieces of kChunk characters (each cut
// moved back by one where it would split a surrogate pair), and only the pieces in sight
// are laid out, because laying out and drawing megabytes of one line takes seconds. Each
// piece is anchored at its first character's nominal x (its offset times CharWidth) and
// owns the stretch of x up to the next piece's anchor, its cell; inside the piece the
// layout is exact, squeezed only where its text is wider than its cell. Painting, the caret
// and hit testing all pick a piece by these cells, so a position has one x wherever it is
// asked from; text narrower than the estimate leaves a gap at its cell's end.
//
// The fonts in the document are kept as a small set (colour ignored) from which the uniform
// line height, the ascent and the nominal character width follow. Whole-text changes map
// the set exactly; a change to part of the text can only add fonts, so the set may hold a
// font no longer used until the next whole-text change or Clear.
class TRichEditLayout {
public:
    static constexpr TCharPos kWholeLine = 4096;
    static constexpr TCharPos kChunk = 1024;

    explicit TRichEditLayout(const TDocument& document);
    ~TRichEditLayout();

    void SetTabStopDistance(qreal distance);
    void SetPalette(const QPalette& palette);  // for the automatic text colour
    void Invalidate();
    // Frees the laid-out lines (what memory runs short of first); they are laid out again as
    // they are asked for. Allocates nothing.
    void DropCache() noexcept;

    // Fonts of the document.
    void ResetFonts(const TTextAttributes& fallback);  // the document was emptied
    // Every append asks, most often for the font it asked for last: that answer takes no call.
    void AddFont(const TTextAttributes& attributes)
    {
        if (m_lastFont < m_fonts.size() && SameFont(m_fonts[m_lastFont], attributes))
            return;
        AddOtherFont(attributes);
    }
    // The same face, set, size, style and pitch (colour aside). A name shared with the other
    // is the same name without comparing its characters.
    static bool SameFont(const TTextAttributes& a, const TTextAttributes& b)
    {
        return a.Size == b.Size && a.Style == b.Style && a.Charset == b.Charset && a.Pitch == b.Pitch
            && ((a.Name.constData() == b.Name.constData() && a.Name.size() == b.Name.size()) || a.Name == b.Name);
    }
    void ChangeFonts(const TAttributeChange& change, bool wholeText);
    int LineHeight() const { return m_lineHeight; }
    qreal CharWidth() const { return m_charWidth; }
    QFont FontFor(const TTextAttributes& attributes);

    // The horizontal extent: a running maximum kept as text is appended, widened by what
    // the lines laid out so far really needed.
    // Whole lines appended, each with its break, the longest of longest characters, none with
    // a tab: what the lines are is known, only their longest counts.
    void NoteLinesAppended(std::size_t longest)
    {
        m_maxChars = std::max(m_maxChars, m_tailChars + TCharPos(longest));
        m_maxTabs = std::max(m_maxTabs, m_tailTabs);
        m_tailChars = m_tailTabs = 0;
        m_tailCr = false;
    }
    // Text appended, maybe followed by a CR LF break; for bytes as for characters.
    void NoteAppended(std::u16string_view text, bool lineBreak);
    // plain: the bytes are known to hold neither LF nor tab. A plain line with its break,
    // as a load appends them, only ends the last line: inline.
    void NoteAppended(std::string_view bytes, bool lineBreak, bool plain = false)
    {
        if (!plain || !lineBreak) {
            NoteText(bytes, lineBreak, plain);
            return;
        }
        m_maxChars = std::max(m_maxChars, m_tailChars + TCharPos(bytes.size()));
        m_maxTabs = std::max(m_maxTabs, m_tailTabs);
        m_tailChars = m_tailTabs = 0;
        m_tailCr = false;
    }
    // Valid UTF-8 appended (lines with their breaks, or a line), counted in the UTF-16 units
    // it decodes to; plain as for bytes.
    void NoteUtf8Appended(std::string_view utf8, bool lineBreak, bool plain);
    qreal ContentWidth() const;

    // Pieces of a line, by index. A reference stays valid until the next call of Piece.
    TCharPos PieceCount(TLineNo line) const;
    TCharPos PieceAtX(TLineNo line, qreal x) const;      // the piece whose cell holds x
    TCharPos PieceOf(TLineNo line, TCharPos pos) const;  // a document position; the line's end is in the last
    const TLineSlice& Piece(TLineNo line, TCharPos index);

    qreal XOf(TLineNo line, TCharPos pos);       // in the line's coordinates
    TCharPos PositionAt(TLineNo line, qreal x);  // never inside a break

    void DrawLine(QPainter& painter, TLineNo line, const TLinePaint& paint);
    void DrawCaret(QPainter& painter, TLineNo line, TCharPos pos, const TLinePaint& paint, const QColor& color);

private:
    struct TKey {
        TLineNo Line;
        TCharPos Start;
        TCharPos End;
        friend bool operator==(const TKey&, const TKey&) = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& key) const noexcept;
    };
    struct TFontEntry {
        TTextAttributes Key;  // colour cleared
        QFont Font;
    };

    const TLineSlice& Slice(TLineNo line, TCharPos start, TCharPos end, qreal cell);
    void Build(TLineSlice& slice, qreal cell);
    TCharPos Cut(TLineNo line, TCharPos length, TCharPos index) const;  // where a piece starts
    qreal XIn(const TLineSlice& slice, TCharPos offset) const;
    void DrawPiece(QPainter& painter, const TLineSlice& slice, const TLinePaint& paint, bool lineEnd);
    const TTextAttributes& LineAttributes(TLineNo line) const;
    void AddUniqueFont(const TTextAttributes& attributes);
    void RescanFonts();
    void AddOtherFont(const TTextAttributes& attributes);
    void UpdateMetrics();
    void DropStaleCache();
    template <typename Char>
    void NoteText(std::basic_string_view<Char> text, bool lineBreak, bool plain, bool utf8 = false);

    const TDocument& m_document;
    qreal m_tabStop = 48;
    QPalette m_palette;
    TTextAttributes m_fallback;
    std::vector<TTextAttributes> m_fonts;  // colour cleared
    std::size_t m_lastFont = 0;
    std::vector<TFontEntry> m_fontCache;
    int m_lineHeight = 16;
    qreal m_ascent = 12;
    qreal m_charWidth = 8;

    TCharPos m_maxChars = 0;   // longest line, in characters
    TCharPos m_maxTabs = 0;    // most tabs on a line
    TCharPos m_tailChars = 0;  // the unfinished last line
    TCharPos m_tailTabs = 0;
    bool m_tailCr = false;
    qreal m_seenWidth = 0;

    std::uint64_t m_revision = 0;
    std::unordered_map<TKey, std::unique_ptr<TLineSlice>, TKeyHash> m_cache;
    TCharPos m_cachedCharacters = 0;
};
