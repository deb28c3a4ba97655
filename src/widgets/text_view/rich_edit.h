// The program's text view: a read-only, virtualised rich-text view over a TDocument.
#pragma once

#include "document.h"
#include "enum_set.h"
#include "controls/font.h"
#include "platform/lazy_mime_data.h"
#include "platform/notify_event.h"
#include "text_view/rich_edit_attributes.h"
#include "text_view/rich_edit_clipboard.h"
#include "text_view/rich_edit_input.h"
#include "text_view/rich_edit_layout.h"
#include "text_view/rich_edit_model.h"
#include "text_view/rich_edit_notifier.h"
#include "text_view/rich_edit_strings.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TAction;
class QMenu;

// Raised when the view cannot take the whole of an appended line.
class EOutOfResources : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

enum class TSearchType : std::uint8_t { stWholeWord, stMatchCase };

using TSearchTypes = TSet<TSearchType, TSearchType::stMatchCase>;

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
// A button pressed over the text.
using TMouseButtonEvent = std::function<void(QObject* sender, TMouseButton button)>;
// A turn of the wheel over the text (wheelDelta in eighths of a degree, up positive); a
// handler that sets handled keeps the view from scrolling.
using TMouseWheelEvent = std::function<void(QObject* sender, bool ctrl, int wheelDelta, bool& handled)>;

// TRichEdit keeps the selection as an anchor and a caret (the active end), both within
// [0, GetTextLen()]; SelStart is the lower, SelLength the distance. The insertion
// attributes are what text added at the caret takes while nothing is selected (see
// TRichEditSelection for the rules). Nothing the user does changes the text. Scrolling runs
// by whole lines vertically (the vertical scroll bar's value is the first line in sight;
// only ScrollByPixels moves the text within the top line) and by pixels sideways. All lines are as high as the tallest font in the document, which keeps
// scrolling O(1). Its parts (lines, attribute objects, notifier, accessibility) reach it
// through TRichEditModel only.
class TRichEdit final : public QAbstractScrollArea, public TRichEditModel {
public:
    static constexpr TCharPos kDefaultCapacity = TCharPos(std::int64_t(1) << 40);

    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    TRichEditStrings& Lines() { return m_lines; }
    void Clear();
    QString Text() const;
    TCharPos GetTextLen() const { return m_document.Length(); }
    const TDocument& Document() const override { return m_document; }
    // Room for a coming load of about that many characters (never beyond the capacity), so
    // a large file grows the buffers once instead of doubling them.
    void Reserve(TCharPos characters) { m_document.Reserve(std::min(characters, Capacity())); }
    // The room reserved for a load, for its reader to read into (TLineReader::SetRoom): the
    // view stores every line of a reader in no more bytes than it came in.
    TReadRoom ReadRoom() { return {&TDocument::SpareRoomOf, &m_document}; }

    void AppendLine(std::u16string_view line) override;  // what Lines().Add does
    void AppendBytesLine(std::string_view line, const TLineFacts* facts) override;
    void AppendBytesOfLine(std::string_view part, const TLineFacts& facts) override;
    void AppendUtf8Line(std::string_view line, const TLineFacts& facts) override;
    void AppendPlainLines(const TPlainLines& lines) override;
    void BeginUpdate() override { ++m_pending.Updates; }
    void EndUpdate() override;

    const TRichEditSelection& Selection() const override { return m_selection; }
    TCharPos SelStart() const { return m_selection.Start(); }
    void SetSelStart(TCharPos pos);  // caret there, nothing selected, no scrolling
    TCharPos SelLength() const { return m_selection.Length(); }
    // Keeps the start and selects that many characters (clamped; below 0 counts as 0), with
    // the caret at the end of the selection, and brings the caret into sight (done when
    // control returns to the event loop, for where the caret stood at this call).
    void SetSelLength(TCharPos length);
    void SelectAll() override;
    QString SelText() const;
    // The characters [start, start + length), clamped, each decoded through the character set
    // of its attributes: what the view shows there, for copying and reading aloud.
    QString TextOf(TCharPos start, TCharPos length) const override;
    // The characters [start, start + length) as programs that paste take them: each whole
    // CR LF break as LF. One pass, in time linear in the length.
    QString ClipboardText(TCharPos start, TCharPos length) const
    {
        return ::ClipboardText(m_document, start, length);
    }
    // The offers on the clipboard (the last copy) and the primary selection (the user's last
    // selection); for tests.
    const TLazyClipboard& ClipboardOffers() const { return m_offers; }

    TRichEditAttributes& SelAttributes() { return m_selAttributes; }
    TRichEditAttributes& DefAttributes() { return m_defAttributes; }
    const TTextAttributes& ReadAttributes(TAttributeTarget target) const override
    {
        return target == TAttributeTarget::Default ? m_default : m_selection.Attributes();
    }
    void ChangeAttributes(TAttributeTarget target, const TAttributeChange& change) override;

    // The first occurrence of text lying wholly in [start, start + length) (a negative length
    // reaches to the end), or -1. Without stMatchCase letters are compared case-folded; with
    // stWholeWord an occurrence must not touch a letter, digit or "_" on either side.
    TCharPos FindText(const QString& text, TCharPos start, TCharPos length, TSearchTypes options) const;

    // Finds the occurrences of text one after the other from the start of the document
    // (each search starting just after the occurrence before, as FindText from there would)
    // and gives those whose first character has the colour from the colour to, in one pass;
    // the selection stays. Returns the last occurrence found, or -1.
    TCharPos RecolourOccurrences(const QString& text, TColor from, TColor to);
    // Every character of colour from that is one of the ASCII characters [lo, hi] in colour
    // to, in one walk; the selection stays. LastOfAscii: the last position of c, or -1.
    void RecolourAsciiRange(char lo, char hi, TColor from, TColor to);
    TCharPos LastOfAscii(char c) const { return m_document.LastOfAscii(c); }

    void SetFocus();  // the keyboard focus, and the window made active
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    TCharPos MaxLength() const { return m_maxLength; }
    void SetMaxLength(TCharPos length) { m_maxLength = std::max<TCharPos>(length, 0); }
    TCharPos Capacity() const override { return m_maxLength > 0 ? m_maxLength : kDefaultCapacity; }

    TFont& Font() { return m_font; }
    void SetFont(const TFont& font);
    TColor Color() const override { return m_color; }
    void SetColor(TColor background);

    // Geometry in viewport coordinates, for the mouse and for tests.
    QWidget* TextArea() const override { return viewport(); }
    TLineNo FirstVisibleLine() const override;
    int VisibleLineCount() const override;  // whole lines that fit the viewport, at least 1
    void ScrollLines(std::int64_t delta) override;
    // The vertical bar counts lines up to this many (2^30 unless a test sets fewer); beyond
    // it each of its steps stands for several lines, and its end for the last page.
    void SetScrollBarLimit(int limit);
    int LineHeight() const override { return m_layout.LineHeight(); }
    QPoint PositionToPoint(TCharPos pos) const override;  // top-left of the caret before pos
    TCharPos PointToPosition(QPoint point) const override;
    bool SelectionShown() const { return hasFocus() && SelLength() > 0; }
    qreal CharWidth() const override { return m_layout.CharWidth(); }
    QFont FontFor(const TTextAttributes& attributes) const override { return m_layout.FontFor(attributes); }

    // The user's movements as assistive technologies make them (see TRichEditModel).
    void MoveCaretTo(TCharPos pos) override { MoveCaret(pos, false, false); }
    void Select(TCharPos anchor, TCharPos caret) override;
    void ScrollToPosition(TCharPos pos) override;
    void MoveCaret(TCharPos pos, bool extend, bool keepColumn) override;
    void Place(TCharPos anchor, TCharPos caret) override;
    TCharPos VerticalTarget(std::int64_t delta) override;
    void OfferSelection(QClipboard::Mode mode) override;  // a copy now, the primary selection when asked

    // Smooth scrolling, for commands that move the text by itself: the top line may stand
    // TopOffset pixels above the viewport (0 up to a line's height). Any other scrolling (the
    // scroll bar, the keys, the caret brought into sight) sets the offset back to 0.
    int TopOffset() const { return m_topOffset; }
    // Moves the text up by pixels (at least 1), painting only what comes into sight; false,
    // moving nothing, once the last line is in sight.
    bool ScrollByPixels(int pixels);
    // That line at the top with nothing of it scrolled away (clamped to the scrolling
    // range); a pending bring-into-sight of the caret is dropped.
    void SetFirstVisibleLine(TLineNo line);

    // For commands beyond the view's own: a press of any mouse button over the text, the
    // wheel before it scrolls, and OnUserMove when the user moves the caret or the text with
    // a key, a left click, the wheel or the scroll bar. The context menu offers the added
    // actions after its own Copy and Select All, each with its key; a null action stands for
    // a separator.
    TMouseButtonEvent OnMouseDown;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnUserMove;
    void AddMenuAction(TAction* action) { m_menuActions.push_back(action); }
    void ClearMenuActions() { m_menuActions.clear(); }

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename Char>
    void AddText(std::basic_string_view<Char> line, const TLineFacts* facts, bool withBreak = true);
    // Every append: the caret to the end (returns whether the update told of it already),
    // and after the append the view, its selection and accessibility told. Inlined: a load
    // appends millions of times.
    __attribute__((always_inline)) bool PlaceForAppend(TCharPos pos);
    __attribute__((always_inline)) void TellAppended(bool told);
    void ChangeSelection(const TAttributeChange& change);
    void PlaceSelection(TCharPos anchor, TCharPos caret);  // and tells who must know
    void TextChanged();
    void RequestRepaintAndNotifyAppend();  // the repaint, and accessibility told of appended text
    void RequestRepaint();

    // Scrolling and the pending work done when control returns to the event loop.
    void ScheduleFlush();
    void FlushPendingWork();
    void UpdateScrollBars();
    TLineNo MaxTopLine() const;
    TLineNo TopLineOfBar(int value) const;
    int BarOfTopLine(TLineNo line) const;
    void SetTopLine(TLineNo line, bool moveBar = true);
    qreal ScrollX() const;
    void SetScrollX(qreal x);

    void RestartCaretBlink();

    // Painting, and what is left when memory runs out outside any handler, where nothing may
    // throw into Qt's event loop: the laid-out lines dropped and a paint asked for after a
    // pause, so that a shortage that lasts repaints now and then, not in a tight loop.
    void PaintText(QPainter& painter, const QRect& area);
    void RetryAfterShortage() noexcept;
    void UpdateLayoutSettings();
    // The commands beyond the view's own (rich_edit_glide.cpp).
    void WatchUserScrolling();
    void MouseDown(Qt::MouseButton button);
    void UserMoved();
    void AddMenuActions(QMenu& menu) const;

    TDocument m_document;
    mutable TRichEditLayout m_layout;
    TRichEditStrings m_lines;
    TRichEditAttributes m_selAttributes;
    TRichEditAttributes m_defAttributes;
    TTextAttributes m_default;
    TRichEditSelection m_selection{m_document, m_default};
    TFont m_font;
    TColor m_color = clBlack;
    TCharPos m_maxLength = 0;

    // What the view leaves for when control returns to the event loop, where one queued
    // FlushPendingWork does it, and how far the appends of an update have been told.
    struct TPendingWork {
        // Appends inside an update (BeginUpdate): after the first has asked for the repaint
        // and told accessibility, the others leave that to EndUpdate.
        int Updates = 0;
        bool UpdateTold = false;   // the repaint and accessibility's turn asked for in this update
        bool UpdateStale = false;  // appended since, not told yet

        bool FlushPosted = false;
        bool Repaint = false;              // viewport()->update() asked since the last paint
        bool Activation = false;           // the window's activation seen to, not yet flushed
        std::optional<TCharPos> ScrollTo;  // the caret's position to bring into sight
    };
    TPendingWork m_pending;
    int m_xScale = 1;                      // pixels per unit of the horizontal scroll bar
    TLineNo m_topLine = 0;                 // the first line shown; the vertical bar follows it
    std::int64_t m_yScale = 1;             // lines per unit of the vertical bar
    int m_barLimit = 1 << 30;              // the vertical bar's largest maximum
    bool m_settingBar = false;             // the view moves its bar itself
    TRichEditInput m_input{*this, *this};  // keys and mouse
    QBasicTimer m_caretTimer;
    QBasicTimer m_paintRetry;
    bool m_caretOn = true;
    int m_topOffset = 0;     // pixels of the top line above the viewport
    bool m_gliding = false;  // ScrollByPixels moving the scroll bar itself
    std::vector<TAction*> m_menuActions;

    TRichEditNotifier m_notifier{*this, *this};  // accessibility: tells screen readers of changes
    TLazyClipboard m_offers;
};
