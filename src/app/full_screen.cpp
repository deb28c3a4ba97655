// Full screen through the form; the bare view through the bottom panel's height.
#include "full_screen.h"

#include "Unit1.h"
#include "controls/panel.h"

// Two window-wide actions run the two toggles. Whether full screen is on is asked of the form at
// each toggle, and the bare view is on when the panel's height is 0, so no flag here can fall out
// of step.
TFullScreen::TFullScreen(TForm1& form)
    : FullScreen(&form, QStringLiteral("Full Screen"), {QStringLiteral("F11")}, TActionScope::Window),
      BareView(&form, QStringLiteral("Bare View"), {QStringLiteral("F9")}, TActionScope::Window),
      m_form(form),
      m_openHeight(form.Panel1->Height())
{
    FullScreen.SetAutoRepeat(false);
    BareView.SetAutoRepeat(false);
    FullScreen.OnExecute = [this](QObject*) { ToggleFullScreen(); };
    BareView.OnExecute = [this](QObject*) { ToggleBareView(); };
}

void TFullScreen::ToggleFullScreen()
{
    m_form.SetFullScreen(!m_form.FullScreen());
}

void TFullScreen::ToggleBareView()
{
    TPanel* panel = m_form.Panel1;
    if (panel->Height() > 0) {
        // Kept before the collapse: a panel dragged to 200 closes to 0 and reopens at 200.
        m_openHeight = panel->Height();
        panel->SetHeight(0);
    } else {
        panel->SetHeight(m_openHeight);
    }
}
