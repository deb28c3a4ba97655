// The text view as its parts see it: its lines, attribute objects, notifier and accessibility.
#pragma once

#include "document.h"
#include "line_facts.h"
#include "text_view/rich_edit_selection.h"

#include <QClipboard>
#include <QFont>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <string_view>

class QWidget;

// Which attributes an attribute object stands for: the selection's (the insertion attributes
// while nothing is selected) or the view's defaults.
enum class TAttributeTarget : std::uint8_t { Selection, Default };

// TRichEditModel is what the parts of the text view use of it, and all they use: the
// document, the selection, the geometry of the text, and the few actions a part takes (an
// append, an attribute change, a caret moved as the user moves it). TRichEdit implements it;
// the parts depend on this interface and never on the view, so none of them includes the
// view and the view's header stays the only one that knows every part.
class TRichEditModel {
public:
    TRichEditModel() = default;
    TRichEditModel(const TRichEditModel&) = delete;
    TRichEditModel& operator=(const TRichEditModel&) = delete;

    // State. The document and the selection are the view's own, alive as long as it is.
    virtual const TDocument& Document() const = 0;
    virtual const TRichEditSelection& Selection() const = 0;
    virtual TCharPos Capacity() const = 0;  // the most characters the view takes
    // The characters [start, start + length), clamped, each decoded through the character set
    // of its attributes.
    virtual QString TextOf(TCharPos start, TCharPos length) const = 0;
    virtual TColor Color() const = 0;  // the background

    // Appending, for the lines: the line and CR LF in one insertion; bytes one character each,
    // with their facts (ScanLine) when they are known, else nullptr. Either throws
    // EOutOfResources when the view did not take it all.
    virtual void AppendLine(std::u16string_view line) = 0;
    virtual void AppendBytesLine(std::string_view line, const TLineFacts* facts) = 0;
    // The same for a line beyond ASCII that is valid UTF-8 up to its first NUL, if any, and
    // holds no CR or LF: kept as its bytes, counted as the UTF-16 units they decode to.
    virtual void AppendUtf8Line(std::string_view line, const TLineFacts& facts) = 0;
    // The same without the break, for a part of a long line whose rest follows: throws
    // EOutOfResources when the view did not take it all.
    virtual void AppendBytesOfLine(std::string_view part, const TLineFacts& facts) = 0;
    // Plain lines in a row, each with its break: the same as appending them one by one, in
    // one insertion where that fits; with lines.Utf8 as UTF-8. lines.Chars must fit in the
    // room the view has left.
    virtual void AppendPlainLines(const TPlainLines& lines) = 0;
    // Appends in a row (a load): between the first BeginUpdate and the last EndUpdate the
    // view, its selection and accessibility are told of the appends once, not for every
    // line; what they are told, and what every append does, stays the same.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

    // Attributes, for the attribute objects: what they read and where their changes go.
    virtual const TTextAttributes& ReadAttributes(TAttributeTarget target) const = 0;
    virtual void ChangeAttributes(TAttributeTarget target, const TAttributeChange& change) = 0;

    // Geometry, in the coordinates of the widget the text is painted on (TextArea).
    virtual QWidget* TextArea() const = 0;
    virtual TLineNo FirstVisibleLine() const = 0;
    virtual int LineHeight() const = 0;
    virtual qreal CharWidth() const = 0;  // nominal, of the widest font in the document
    virtual QFont FontFor(const TTextAttributes& attributes) const = 0;
    virtual QPoint PositionToPoint(TCharPos pos) const = 0;  // top-left of the caret before pos
    virtual TCharPos PointToPosition(QPoint point) const = 0;

    // The user's movements, as assistive technologies make them: the caret there with nothing
    // selected, or the selection from anchor to caret; either forgets the column Up and Down
    // keep and brings the caret into sight at once. MoveCaretTo restarts the caret's blink, as
    // a click does.
    virtual void MoveCaretTo(TCharPos pos) = 0;
    virtual void Select(TCharPos anchor, TCharPos caret) = 0;
    virtual void ScrollToPosition(TCharPos pos) = 0;  // at once, by whole lines and by pixels

    // The user's movements with the keys and the mouse. MoveCaret takes the caret to pos,
    // the anchor with it unless extend, forgets the column unless keepColumn, restarts the
    // blink and brings the caret into sight; Place selects from anchor to caret and forgets
    // the column, scrolling nothing. VerticalTarget is the position delta lines from the
    // caret's (up when negative, clamped to the text) at the column Up and Down keep, which it
    // sets from the caret when none is kept.
    virtual void MoveCaret(TCharPos pos, bool extend, bool keepColumn) = 0;
    virtual void Place(TCharPos anchor, TCharPos caret) = 0;
    virtual void SelectAll() = 0;
    virtual TCharPos VerticalTarget(std::int64_t delta) = 0;
    virtual int VisibleLineCount() const = 0;  // whole lines that fit the text area, at least 1
    // Scrolls by whole lines (negative: up), within the text, caret left where it is.
    virtual void ScrollLines(std::int64_t delta) = 0;
    // The selection's text on offer to other programs in that mode: a copy (the clipboard)
    // made now, the primary selection made when one asks; nothing while nothing is selected.
    virtual void OfferSelection(QClipboard::Mode mode) = 0;

protected:
    ~TRichEditModel() = default;
};
