// TLabel: plain captions, auto-size and word wrap.
#include "controls/label.h"

#include <QEvent>

// Keeps a text label's size in step with its content: a new caption, a change of wrapping and a
// font change each end in AdjustBounds.
TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    AdjustBounds();
}

void TLabel::SetWordWrap(bool wrap)
{
    setWordWrap(wrap);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    // With wrapping the width is the caller's choice and only the height is computed; sizeHint()
    // would bring a width of its own.
    if (wordWrap())
        resize(width(), heightForWidth(width()));
    else
        resize(sizeHint());
}

void TLabel::changeEvent(QEvent* event)
{
    TControl<QLabel>::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}
