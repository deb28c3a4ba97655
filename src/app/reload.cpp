// Reload: the loader run again on the path shown, the place in the text kept.
#include "reload.h"

#include "Unit1.h"
#include "command_line.h"
#include "controls/status_bar.h"
#include "files/display_name.h"
#include "text_view/rich_edit.h"

TReload::TReload(TForm1& form)
    : Action(&form, QStringLiteral("Reload"), {QStringLiteral("F5")}, TActionScope::Window), m_form(form)
{
    Action.SetAutoRepeat(false);
    Action.OnExecute = [this](QObject*) { Reload(); };
}

void TReload::Remember(const QByteArray& path, bool fromCommandLine)
{
    m_path = path;
    m_fromCommandLine = fromCommandLine;
}

bool TReload::PanelShowsRemembered() const
{
    const QString shown = m_form.StatusBar1->Panels(0).Text();
    return !shown.isEmpty() && !m_path.isEmpty() && shown == DisplayName(m_path);
}

QByteArray TReload::ShownFile() const
{
    if (!PanelShowsRemembered())
        return {};
    return m_fromCommandLine ? CommandLineFileName(m_path) : m_path;
}

void TReload::Reload()
{
    if (!PanelShowsRemembered())
        return;
    TRichEdit* view = m_form.RichEdit1;
    const TCharPos caret = view->Selection().Caret();
    const TLineNo top = view->FirstVisibleLine();
    // The same load as the one that showed it, the command line's blank dropped as then.
    m_form.m_dropJoiningBlank = m_fromCommandLine;
    m_form.LoadTextFile(m_path);
    if (caret <= view->GetTextLen())
        view->SetSelStart(caret);
    if (top < view->Document().LineCount())
        view->SetFirstVisibleLine(top);
}
