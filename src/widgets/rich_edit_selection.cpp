// The selection of the text view: the placement rules and their invariants.
#include "rich_edit_selection.h"

#include <algorithm>

// Keeps anchor and caret within the document, along with the attributes that appended text takes.
// Placing a caret somewhere new picks those up from the character before it, while a range leaves
// them alone.
void TRichEditSelection::Place(TCharPos anchor, TCharPos caret)
{
    anchor = std::clamp<TCharPos>(anchor, 0, m_document.Length());
    caret = std::clamp<TCharPos>(caret, 0, m_document.Length());
    // Compared after clamping: with five characters and the caret at 5, Place(9, 9) changes
    // nothing, so insertion attributes set there survive.
    const bool sameCaret = anchor == caret && m_anchor == m_caret && m_caret == caret;
    m_anchor = anchor;
    m_caret = caret;
    if (anchor == caret && !sameCaret)
        m_insertion = AttributesBefore(caret);
}

// The insertion attributes stay as they are, since the appended text was stored with them.
void TRichEditSelection::FollowAppend() { m_anchor = m_caret = m_document.Length(); }

void TRichEditSelection::Reset()
{
    m_anchor = m_caret = 0;
    m_insertion = m_default;
}

const TTextAttributes& TRichEditSelection::Attributes() const
{
    // A range answers with its first character's attributes, even when later ones differ.
    return Empty() ? m_insertion : m_document.AttributesAt(Start());
}

void TRichEditSelection::SetDesiredX(qreal x)
{
    Q_ASSERT(x >= 0);
    m_desiredX = x;
}

const TTextAttributes& TRichEditSelection::AttributesBefore(TCharPos pos) const
{
    return pos > 0 ? m_document.AttributesAt(pos - 1) : m_default;
}

std::string TRichEditSelection::CheckInvariants() const
{
    const TCharPos length = m_document.Length();
    if (m_anchor < 0 || m_anchor > length)
        return "anchor " + std::to_string(m_anchor) + " outside [0, " + std::to_string(length) + "]";
    if (m_caret < 0 || m_caret > length)
        return "caret " + std::to_string(m_caret) + " outside [0, " + std::to_string(length) + "]";
    // -1 is the one negative value accepted.
    if (m_desiredX < 0 && m_desiredX != -1)
        return "kept column " + std::to_string(m_desiredX) + " is negative";
    return {};
}
