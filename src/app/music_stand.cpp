// The commands for playing from the screen, wired to the main window.
#include "music_stand.h"

#include "Unit1.h"
#include "browse/file_list_box.h"
#include "platform/application.h"
#include "command_line.h"
#include "text_view/rich_edit.h"

#include <vector>

// Joins the playing commands to the main window by taking over events of its view, file list and
// drop target. Each load event passes through a wrapper that stops the scrolling, remembers the
// path and then calls the window's own handler. NextSong reads the shown file from Reloading at
// the moment it is asked, and its steps fire the list's OnClick, so they pass through the same
// wrapper. The form and its controls must exist before this object and outlive it.
TMusicStand::TMusicStand(TForm1& form)
    : Zoom(form),
      HandsFree(*form.RichEdit1),
      Screen(form),
      Reloading(form),
      NextSong(form, [this] { return Reloading.ShownFile(); }),
      m_form(form)
{
    WireView();
    WireLoads();
}

std::vector<TAction*> TMusicStand::Actions()
{
    // In groups: the size, the scrolling, the window, the files.
    return {&Zoom.Larger,
            &Zoom.Smaller,
            &Zoom.Normal,
            nullptr,
            &HandsFree.StartStop,
            &HandsFree.FasterAction,
            &HandsFree.SlowerAction,
            nullptr,
            &Screen.FullScreen,
            &Screen.BareView,
            nullptr,
            &NextSong.Next,
            &NextSong.Previous,
            &Reloading.Action};
}

void TMusicStand::WireView()
{
    TRichEdit* view = m_form.RichEdit1;
    view->OnMouseWheel = [this](QObject*, bool ctrl, int wheelDelta, bool& handled) {
        if (!ctrl)
            return;  // the view scrolls, which stops the hands-free scrolling
        // Ctrl with the wheel zooms, and marking it handled keeps the view from scrolling as well.
        Zoom.Wheel(wheelDelta);
        handled = true;
    };
    view->OnMouseDown = [this](QObject*, TMouseButton button) {
        if (button == TMouseButton::mbMiddle)
            HandsFree.Toggle();
    };
    view->OnUserMove = [this](QObject*) { HandsFree.Stop(); };
    // The null entries that part the groups are passed on too, so AddMenuAction has to accept
    // null.
    for (TAction* action : Actions())
        view->AddMenuAction(action);
}

TMusicStand::~TMusicStand()
{
    // The handlers installed here capture this object, so they are taken off while its members
    // still exist; left in place, the next event would call into a destroyed object.
    TRichEdit* view = m_form.RichEdit1;
    view->OnMouseWheel = nullptr;
    view->OnMouseDown = nullptr;
    view->OnUserMove = nullptr;
    view->ClearMenuActions();
    m_form.FileListBox1->OnClick = m_listClick;
    m_form.OnDropFile = m_drop;
}

void TMusicStand::WireLoads()
{
    // The command line's load has run already (FormCreate), with the joined arguments.
    if (const int count = Application->ParamCount(); count > 0) {
        std::vector<QByteArray> arguments;
        for (int i = 1; i <= count; ++i)
            arguments.push_back(Application->ParamStr(i));
        // Only recorded, not loaded again; the flag is true for the command line's joined path and
        // false for paths from the list or a drop.
        Reloading.Remember(JoinArguments(arguments), true);
    }
    TFileListBox* list = m_form.FileListBox1;
    // The window's handlers are saved before they are replaced, both for the wrappers to call and
    // for the destructor to put back.
    m_listClick = list->OnClick;
    m_drop = m_form.OnDropFile;
    list->OnClick = [this, list](QObject* sender) {
        HandsFree.Stop();
        // An empty name is not remembered, so Reload keeps the path it had; the window's handler
        // still gets the click.
        if (const QByteArray path = list->FileName(); !path.isEmpty())
            Reloading.Remember(path, false);
        if (m_listClick)
            m_listClick(sender);
    };
    m_form.OnDropFile = [this](QObject* sender, const QByteArray& path) {
        HandsFree.Stop();
        Reloading.Remember(path, false);
        if (m_drop)
            m_drop(sender, path);
    };
    Reloading.Action.OnExecute = [this](QObject*) {
        HandsFree.Stop();
        Reloading.Reload();
    };
}
