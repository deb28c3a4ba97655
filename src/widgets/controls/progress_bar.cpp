// TProgressBar: range, step and immediate repainting.
#include "controls/progress_bar.h"

#include <algorithm>

// Keeps a progress bar's position inside its range and paints a new value before the setter
// returns. The range setters, SetPosition and StepIt hand their result to SetValueNow. That
// compares a counter raised by paintEvent to learn whether setValue has painted already.
TProgressBar::TProgressBar(QWidget* parent) : TControl<QProgressBar>(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    resize(150, 16);
}

void TProgressBar::SetMin(int min)
{
    // Read before setRange, which resets the bar when the value falls outside the new range.
    const int position = Position();
    setRange(min, std::max(min, Max()));
    SetValueNow(std::clamp(position, Min(), Max()));
}

void TProgressBar::SetMax(int max)
{
    const int position = Position();
    setRange(std::min(Min(), max), max);
    SetValueNow(std::clamp(position, Min(), Max()));
}

void TProgressBar::SetPosition(int position)
{
    const int clamped = std::clamp(position, Min(), Max());
    if (clamped == value())
        return;
    SetValueNow(clamped);
}

void TProgressBar::StepIt()
{
    const long long range = (long long)Max() - Min();
    // In 0..100 a step from 95 gives 105 and wraps to 5, while 90 stops at exactly 100. The sums
    // are 64-bit so that a wide range cannot overflow.
    long long next = (long long)Position() + kStep;
    if (range > 0) {
        if (next > Max())
            next = Min() + (next - Min()) % range;
        else if (next < Min())
            next = Max() - (Min() - next) % range;
    } else {
        // Min equals Max: there is nowhere to step, and the remainder would divide by zero.
        next = Min();
    }
    SetValueNow(int(next));
}

void TProgressBar::SetValueNow(int value)
{
    const int paints = m_paints;
    setValue(value);
    if (isVisible() && m_paints == paints)
        repaint();
}

void TProgressBar::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    QProgressBar::paintEvent(event);
}
