// Hands-free scrolling: the text moves up by itself, smoothly, while both hands play.
#pragma once

#include "controls/action.h"
#include "controls/timer.h"
#include "platform/screen_saver.h"

#include <QString>

#include <chrono>

class TCornerNote;
class TRichEdit;

// Eight speeds, from about one line every four seconds to four lines a second, each about
// half as fast again as the one before; the first start is at the slowest, later starts at
// the speed last chosen. The text moves a pixel at a time at the slow speeds (never by
// whole lines), from the clock, so a late tick catches up instead of slowing it down. A
// start, a stop and a change of speed show a note over the view's corner for two seconds,
// which screen readers hear too. While it runs the screen saver is held off. It stops at
// the end of the text, and when Stop is called (Esc, a click, the wheel, the scroll bar, a
// key that moves the caret, a load).
class THandsFree {
public:
    static constexpr int kSpeeds = 8;

    explicit THandsFree(TRichEdit& view);

    bool Running() const { return m_timer.Enabled(); }
    int Speed() const { return m_speed; }  // 1 to kSpeeds
    void Start();
    void Stop();
    void Toggle() { Running() ? Stop() : Start(); }
    // Faster starts it when it is stopped; Slower changes nothing then.
    void Faster();
    void Slower();

    // The note last shown, for tests.
    QString NoteText() const;

    TAction StartStop;
    TAction FasterAction;
    TAction SlowerAction;
    TAction EscAction;  // stops; the view's Esc, enabled only while it runs

private:
    using TClock = std::chrono::steady_clock;

    void Tick();
    void Restart();  // the clock and the timer set for the speed
    void Note(const QString& text);
    double PixelsPerSecond() const;

    TRichEdit& m_view;
    TTimer m_timer;
    TCornerNote* m_note;  // a child of the view
    TScreenSaverHold m_screenSaver;
    int m_speed = 1;
    int m_lineHeight = 0;       // the line height the interval was set for
    TClock::time_point m_last;  // when the pixels owed were last counted
    double m_owed = 0;          // pixels due but not moved yet (less than one)
};
