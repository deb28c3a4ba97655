// What assistive technologies are told of the text view's changes, gathered per event-loop turn.
#include "text_view/rich_edit_notifier.h"

#include "platform/application.h"

#include <QAccessible>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

int ToOffset(TCharPos pos)
{
    return int(std::clamp<TCharPos>(pos, -1, INT_MAX));
}

QString Prefix(const TRichEditModel& view, TCharPos start, TCharPos length)
{
    return view.TextOf(start, std::min(length, TRichEditNotifier::kEventTextLimit));
}

}  // namespace

void TRichEditNotifier::Clearing()
{
    if (!QAccessible::isActive()) {
        m_removalPending = false;
        m_removed.clear();
        m_knownLength = 0;
        m_knownCaret = 0;
        m_knownSelStart = m_knownSelEnd = -1;
        return;
    }
    // A second Clear in the same turn removes only text they were never told of.
    if (m_knownLength > 0 && !m_removalPending) {
        m_removed = Prefix(m_view, 0, m_knownLength);
        m_removalPending = true;
    }
    m_knownLength = 0;
    Schedule();
}

void TRichEditNotifier::TextAppended()
{
    if (QAccessible::isActive())
        Schedule();
    else
        Sync();
}

void TRichEditNotifier::SelectionChanged()
{
    if (QAccessible::isActive())
        Schedule();
    else
        Sync();
}

void TRichEditNotifier::AttributesChanged()
{
    if (!QAccessible::isActive())
        return;
    m_attributesChanged = true;
    Schedule();
}

void TRichEditNotifier::Sync()
{
    m_removalPending = false;
    m_removed.clear();
    m_attributesChanged = false;
    m_knownLength = m_document.Length();
    m_knownCaret = m_selection.Caret();
    m_knownSelStart = m_selection.Empty() ? -1 : m_selection.Start();
    m_knownSelEnd = m_selection.Empty() ? -1 : m_selection.End();
}

void TRichEditNotifier::Schedule()
{
    if (m_posted)
        return;
    m_posted = true;
    // Queued on the view: if the view is destroyed first, the call is dropped with it.
    QMetaObject::invokeMethod(
        &m_widget, [this] { Fire([this](QObject*) { Flush(); }, &m_widget); }, Qt::QueuedConnection);
}

// Text first, then attributes, selection and caret, the order in which a text widget's own
// changes arrive: a screen reader that re-reads the caret's line then sees the new text.
void TRichEditNotifier::Flush()
{
    m_posted = false;
    if (!QAccessible::isActive()) {
        Sync();
        return;
    }
    const TDocument& document = m_document;
    const TCharPos caret = m_selection.Caret();
    bool textChanged = false;
    if (m_removalPending) {
        QAccessibleTextRemoveEvent removed(&m_widget, 0, m_removed);
        removed.setCursorPosition(ToOffset(caret));
        m_removalPending = false;
        m_removed.clear();
        QAccessible::updateAccessibility(&removed);
        textChanged = true;
    }
    if (document.Length() > m_knownLength) {
        const TCharPos from = m_knownLength;
        QAccessibleTextInsertEvent inserted(&m_widget, ToOffset(from),
                                            Prefix(m_view, from, document.Length() - from));
        inserted.setCursorPosition(ToOffset(caret));
        m_knownLength = document.Length();
        QAccessible::updateAccessibility(&inserted);
        textChanged = true;
    }
    if (m_attributesChanged) {
        m_attributesChanged = false;
        QAccessibleEvent attributes(&m_widget, QAccessible::TextAttributeChanged);
        QAccessible::updateAccessibility(&attributes);
    }
    const TCharPos selStart = m_selection.Empty() ? -1 : m_selection.Start();
    const TCharPos selEnd = m_selection.Empty() ? -1 : m_selection.End();
    if (selStart != m_knownSelStart || selEnd != m_knownSelEnd) {
        m_knownSelStart = selStart;
        m_knownSelEnd = selEnd;
        QAccessibleTextSelectionEvent selection(&m_widget, ToOffset(selStart), ToOffset(selEnd));
        selection.setCursorPosition(ToOffset(caret));
        QAccessible::updateAccessibility(&selection);
    }
    if (caret != m_knownCaret || textChanged) {
        m_knownCaret = caret;
        QAccessibleTextCursorEvent moved(&m_widget, ToOffset(caret));
        QAccessible::updateAccessibility(&moved);
    }
}
