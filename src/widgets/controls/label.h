// TLabel: a line or block of text on the parent's colour.
#pragma once

#include "controls/control.h"

#include <QLabel>

// The caption is plain text ("&" is shown as is). The label is transparent: the parent's
// colour shows through. It takes the size of its text; with WordWrap it keeps its width and
// its height follows the wrapped text.
class TLabel : public TControl<QLabel> {
public:
    explicit TLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap);

    // Fits the size to the text now (done on every change of caption, font or wrapping).
    void AdjustBounds();

protected:
    void changeEvent(QEvent* event) override;
};
