// The selection of the text view: anchor, caret, insertion attributes and the kept column.
#pragma once

#include "document.h"

#include <QtGlobal>

#include <algorithm>
#include <string>

// TRichEditSelection is the selection of a view over a document: an anchor and a caret (the
// active end), the attributes that text added at the caret takes while nothing is selected
// (the insertion attributes), and the column that Up and Down keep. It knows no widget: the
// view places it and repaints, the accessibility and notifier parts read it.
//
// Placement rules: both ends are clamped to [0, Length()] of the document. When the
// selection becomes an empty caret at a new place, the insertion attributes become those of
// the character before it (the default attributes at 0); re-placing the same empty caret
// keeps them, and so does a selection that is not empty. Reset puts the caret at 0 with the
// default attributes, as after the text is cleared; only the user's own movement forgets the
// kept column.
//
// Invariants (CheckInvariants): 0 <= anchor, caret <= Length() of the document; the kept
// column is -1 (none) or not negative. The document only grows between Resets, so the ends
// stay inside it.
class TRichEditSelection {
public:
    // The document and the default attributes are the view's, and outlive the selection.
    TRichEditSelection(const TDocument& document, const TTextAttributes& defaults)
        : m_document(document), m_default(defaults), m_insertion(defaults)
    {}
    TRichEditSelection(const TRichEditSelection&) = delete;
    TRichEditSelection& operator=(const TRichEditSelection&) = delete;

    TCharPos Anchor() const { return m_anchor; }
    TCharPos Caret() const { return m_caret; }
    TCharPos Start() const { return std::min(m_anchor, m_caret); }
    TCharPos End() const { return std::max(m_anchor, m_caret); }
    TCharPos Length() const { return End() - Start(); }
    bool Empty() const { return m_anchor == m_caret; }

    // From anchor to caret, by the placement rules above. Inline, as a load places the caret
    // for every line and a note-marking run for every note.
    void Place(TCharPos anchor, TCharPos caret)
    {
        anchor = std::clamp<TCharPos>(anchor, 0, m_document.Length());
        caret = std::clamp<TCharPos>(caret, 0, m_document.Length());
        const bool sameCaret = anchor == caret && m_anchor == m_caret && m_caret == caret;
        m_anchor = anchor;
        m_caret = caret;
        if (anchor == caret && !sameCaret)
            m_insertion = caret > 0 ? m_document.AttributesAt(caret - 1) : m_default;
    }
    // The caret at the document's end after text was appended there: the insertion
    // attributes stay, as the appended text took them.
    void FollowAppend() { m_anchor = m_caret = m_document.Length(); }
    // The caret at 0 with the default attributes (the text was cleared).
    void Reset();

    // What SelAttributes reads: the attributes of the first selected character, or the
    // insertion attributes while nothing is selected.
    const TTextAttributes& Attributes() const { return Empty() ? m_insertion : m_document.AttributesAt(Start()); }
    const TTextAttributes& Insertion() const { return m_insertion; }
    void SetInsertion(const TTextAttributes& attributes) { m_insertion = attributes; }
    void ChangeInsertion(const TAttributeChange& change) { change.ApplyTo(m_insertion); }

    // The x (in the line's coordinates) that Up and Down keep while they move the caret, so
    // a short line passed on the way does not pull the caret left; -1 when none is kept.
    bool HasDesiredX() const { return m_desiredX >= 0; }
    qreal DesiredX() const { return m_desiredX; }
    void SetDesiredX(qreal x);  // x must not be negative
    void ForgetDesiredX() { m_desiredX = -1; }

    // Empty when all invariants hold, else a description of the first one broken.
    std::string CheckInvariants() const;

private:
    const TDocument& m_document;
    const TTextAttributes& m_default;
    TTextAttributes m_insertion;
    TCharPos m_anchor = 0;
    TCharPos m_caret = 0;
    qreal m_desiredX = -1;
};
