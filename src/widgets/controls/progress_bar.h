// TProgressBar: the horizontal progress bar of the forms.
#pragma once

#include "controls/control.h"

#include <QProgressBar>

// Position always lies within Min..Max. Every change of Position is painted at once, so a
// long run of a handler shows its progress without returning to the event loop.
class TProgressBar : public TControl<QProgressBar> {
public:
    explicit TProgressBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    void SetMax(int max);
    int Step() const { return kStep; }

    int Position() const { return value(); }
    // Clamped to Min..Max.
    void SetPosition(int position);
    // Adds Step to Position. Beyond Max the bar starts over from Min (the remainder carried),
    // as the system's progress bar does; below Min likewise from Max.
    void StepIt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Sets the value and paints it now, unless QProgressBar painted it already.
    void SetValueNow(int value);

    static constexpr int kStep = 10;
    int m_paints = 0;
};
