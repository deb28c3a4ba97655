// Zoom: restyles the whole text at the next offered size, keeping the place in the text.
#include "zoom.h"

#include "Unit1.h"
#include "controls/radio_button.h"
#include "dialogs/font_dialog.h"
#include "text_view/rich_edit.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kNormalSize = 10;  // points: the view's own font at start-up
constexpr int kNotch = 120;      // eighths of a degree in one notch of a wheel

}  // namespace

TZoom::TZoom(TForm1& form)
    : Larger(&form, QStringLiteral("Zoom In"), {QStringLiteral("Ctrl++"), QStringLiteral("Ctrl+=")},
             TActionScope::Window),
      Smaller(&form, QStringLiteral("Zoom Out"), {QStringLiteral("Ctrl+-")}, TActionScope::Window),
      Normal(&form, QStringLiteral("Normal Size"), {QStringLiteral("Ctrl+0")}, TActionScope::Window),
      m_form(form)
{
    Larger.OnExecute = [this](QObject*) { Step(1); };
    Smaller.OnExecute = [this](QObject*) { Step(-1); };
    Normal.OnExecute = [this](QObject*) { NormalSize(); };
}

void TZoom::Step(int direction)
{
    const int size = m_form.FontDialog1->Font().Size();
    const std::vector<int> sizes = m_form.FontDialog1->OfferedSizes();
    if (direction > 0) {
        const auto larger = std::upper_bound(sizes.begin(), sizes.end(), size);
        if (larger != sizes.end())
            Apply(*larger);
    } else {
        const auto smaller = std::lower_bound(sizes.begin(), sizes.end(), size);
        if (smaller != sizes.begin())
            Apply(*std::prev(smaller));
    }
}

void TZoom::NormalSize()
{
    Apply(kNormalSize);
}

void TZoom::Wheel(int wheelDelta)
{
    // A turn the other way drops what was gathered towards the first.
    if ((m_wheel > 0 && wheelDelta < 0) || (m_wheel < 0 && wheelDelta > 0))
        m_wheel = 0;
    m_wheel += wheelDelta;
    while (m_wheel >= kNotch) {
        m_wheel -= kNotch;
        Step(1);
    }
    while (m_wheel <= -kNotch) {
        m_wheel += kNotch;
        Step(-1);
    }
}

void TZoom::Apply(int size)
{
    TRichEdit* view = m_form.RichEdit1;
    TFont& settings = m_form.FontDialog1->Font();
    if (size == settings.Size())
        return;
    const TCharPos anchor = view->Selection().Anchor();
    const TCharPos caret = view->Selection().Caret();
    const TLineNo top = view->FirstVisibleLine();
    // What Font Settings does after OK with only the size changed.
    settings.SetSize(size);
    view->SelectAll();
    if (m_form.RadioButton1->Checked()) {
        view->SelAttributes().SetSize(settings.Size());
        view->SelAttributes().SetStyle(settings.Style());
    } else {
        view->SelAttributes().Assign(settings);
    }
    view->Select(anchor, caret);
    view->SetFirstVisibleLine(top);
}
