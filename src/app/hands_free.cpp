// Hands-free scrolling: a timer moves the view's text by the pixels its speed owes.
#include "hands_free.h"

#include "controls/corner_note.h"
#include "text_view/rich_edit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Lines a second at each speed: 1/4 to 4, each step the seventh root of 16 (about 1.49).
constexpr std::array<double, THandsFree::kSpeeds> kLinesPerSecond{0.25,  0.371, 0.552, 0.820,
                                                                  1.219, 1.811, 2.692, 4.0};
constexpr int kNoteTime = 2000;          // milliseconds a note stays
constexpr int kShortestTick = 16;        // milliseconds: about the screen's refresh
constexpr int kLongestTick = 1000;       // so a change of line height is seen within a second
constexpr double kLongestCatchUp = 1.0;  // seconds a late tick makes up for at most

}  // namespace

THandsFree::THandsFree(TRichEdit& view)
    : StartStop(&view, QStringLiteral("Start Scrolling"), {QStringLiteral("Ctrl+Space")}, TActionScope::Control),
      FasterAction(&view, QStringLiteral("Scroll Faster"), {QStringLiteral("Ctrl+Shift+Down")},
                   TActionScope::Control),
      SlowerAction(&view, QStringLiteral("Scroll Slower"), {QStringLiteral("Ctrl+Shift+Up")}, TActionScope::Control),
      EscAction(&view, QStringLiteral("Stop Scrolling"), {QStringLiteral("Esc")}, TActionScope::Control),
      m_view(view),
      m_note(new TCornerNote(&view)),
      m_screenSaver(QStringLiteral("Ondrivel"), QStringLiteral("Scrolling a text hands-free"))
{
    StartStop.SetAutoRepeat(false);
    EscAction.SetAutoRepeat(false);
    EscAction.SetEnabled(false);
    StartStop.OnExecute = [this](QObject*) { Toggle(); };
    FasterAction.OnExecute = [this](QObject*) { Faster(); };
    SlowerAction.OnExecute = [this](QObject*) { Slower(); };
    EscAction.OnExecute = [this](QObject*) { Stop(); };
    m_timer.OnTimer = [this](QObject*) { Tick(); };
}

QString THandsFree::NoteText() const
{
    return m_note->text();
}

void THandsFree::Note(const QString& text)
{
    m_note->Show(text, kNoteTime);
}

double THandsFree::PixelsPerSecond() const
{
    return kLinesPerSecond[std::size_t(m_speed - 1)] * m_view.LineHeight();
}

void THandsFree::Start()
{
    if (!Running()) {
        Restart();
        m_owed = 0;
        m_timer.SetEnabled(true);
        m_screenSaver.SetHeld(true);
        StartStop.SetCaption(QStringLiteral("Stop Scrolling"));
        EscAction.SetEnabled(true);
    }
    Note(QStringLiteral("Scrolling: speed %1 of %2 \u2014 Ctrl+Shift+Up/Down, Esc stops").arg(m_speed).arg(kSpeeds));
}

void THandsFree::Stop()
{
    if (!Running())
        return;
    m_timer.SetEnabled(false);
    m_screenSaver.SetHeld(false);
    StartStop.SetCaption(QStringLiteral("Start Scrolling"));
    EscAction.SetEnabled(false);
    Note(QStringLiteral("Scrolling stopped"));
}

void THandsFree::Faster()
{
    if (Running() && m_speed < kSpeeds) {
        ++m_speed;
        Restart();
    }
    Start();  // the note, and the start when stopped
}

void THandsFree::Slower()
{
    if (!Running())
        return;
    if (m_speed > 1) {
        --m_speed;
        Restart();
    }
    Start();
}

void THandsFree::Restart()
{
    m_last = TClock::now();
    m_lineHeight = m_view.LineHeight();
    const double interval = 1000.0 / PixelsPerSecond();
    m_timer.SetInterval(std::clamp(int(std::lround(interval)), kShortestTick, kLongestTick));
}

void THandsFree::Tick()
{
    if (m_view.LineHeight() != m_lineHeight) {  // zoomed while running: the same lines a second
        const TClock::time_point last = m_last;
        Restart();
        m_last = last;
    }
    const TClock::time_point now = TClock::now();
    const double seconds = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    // A tick far too late (the program was busy loading) moves on from now, not in one jump.
    m_owed += std::min(seconds, kLongestCatchUp) * PixelsPerSecond();
    const int pixels = int(m_owed);
    if (pixels < 1)
        return;
    m_owed -= pixels;
    if (!m_view.ScrollByPixels(pixels))
        Stop();
}
