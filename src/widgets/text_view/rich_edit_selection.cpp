// The selection of the text view: resetting, what SelAttributes reads, the invariants.
#include "text_view/rich_edit_selection.h"

#include <algorithm>

// Both ends are set directly, not through Place: with the caret already at 0, Place(0, 0) would
// keep the old insertion attributes.
void TRichEditSelection::Reset()
{
    m_anchor = m_caret = 0;
    m_insertion = m_default;
}

void TRichEditSelection::SetDesiredX(qreal x)
{
    Q_ASSERT(x >= 0);
    m_desiredX = x;
}

std::string TRichEditSelection::CheckInvariants() const
{
    const TCharPos length = m_document.Length();
    if (m_anchor < 0 || m_anchor > length)
        return "anchor " + std::to_string(m_anchor.Value()) + " outside [0, " + std::to_string(length.Value()) + "]";
    if (m_caret < 0 || m_caret > length)
        return "caret " + std::to_string(m_caret.Value()) + " outside [0, " + std::to_string(length.Value()) + "]";
    // Exactly -1 passes as no column kept; -0.5 would be reported, although HasDesiredX reads it
    // as none too.
    if (m_desiredX < 0 && m_desiredX != -1)
        return "kept column " + std::to_string(m_desiredX) + " is negative";
    return {};
}
