// What assistive technologies are told of the text view's changes: text, caret, selection.
#pragma once

#include "document.h"
#include "text_view/rich_edit_model.h"

#include <QString>

class QWidget;

// TRichEditNotifier keeps what assistive technologies have been told of a view (how much of
// its text, where the caret and the selection are) and sends what changed when control
// returns to the event loop, so a load of a million lines or a run of Find Notes makes a
// handful of events, not one per line or match. Since the text only grows at its end until
// it is cleared as a whole, what they know is always a prefix of the text; a removal is
// that prefix (captured before Clear), an insertion what lies beyond it.
//
// While accessibility is inactive (no assistive technology listening) every report only
// copies the view's state, a few assignments; nothing is queued or sent.
//
// An event carries at most kEventTextLimit characters of inserted or removed text: a
// screen reader speaks an insertion that size in minutes, and a message of a whole 100 MB
// file would exceed what the accessibility bus carries; the rest is read through the text
// interface like any other text.
class TRichEditNotifier {
public:
    static constexpr TCharPos kEventTextLimit = TCharPos(std::int64_t(1) << 16);

    // The widget is the view itself, which the events name. The document and the selection
    // are taken from the view once: every append and placement reports here.
    TRichEditNotifier(QWidget& widget, const TRichEditModel& view)
        : m_widget(widget), m_view(view), m_document(view.Document()), m_selection(view.Selection())
    {}
    TRichEditNotifier(const TRichEditNotifier&) = delete;
    TRichEditNotifier& operator=(const TRichEditNotifier&) = delete;

    void Clearing();           // right before the view's text is cleared
    void TextAppended();       // after text was appended (the caret moved with it)
    void SelectionChanged();   // after the caret or the selection was placed
    void AttributesChanged();  // after attributes of some of the text changed

    // Sends what is pending now (runs by itself when control returns to the event loop).
    void Flush();

private:
    void Schedule();
    void Sync();  // takes the view's state as known, dropping anything pending

    QWidget& m_widget;
    const TRichEditModel& m_view;
    const TDocument& m_document;
    const TRichEditSelection& m_selection;
    TCharPos m_knownLength = 0;
    TCharPos m_knownCaret = 0;
    TCharPos m_knownSelStart = -1;  // -1, -1: no selection
    TCharPos m_knownSelEnd = -1;
    bool m_removalPending = false;
    QString m_removed;  // the known text's first kEventTextLimit characters, while pending
    bool m_attributesChanged = false;
    bool m_posted = false;
};
