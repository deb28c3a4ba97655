// Reload and the file shown: which path the view shows, and loading it again.
#pragma once

#include "controls/action.h"

#include <QByteArray>

class TForm1;

// The path of the file shown as the loader was handed it: remembered for every load the
// program starts (the command line, a click in the file list, a dropped file, a reload,
// the next file). Reload loads again the file whose path status panel 0 shows, through the
// loader, so mode, colours and messages follow as for any load; afterwards the line at the
// top and the caret are where they were, when the file still reaches them. With an empty
// panel 0, or a panel that shows no path remembered, it does nothing.
class TReload {
public:
    explicit TReload(TForm1& form);

    // A load of path is about to start; fromCommandLine: the path of the command line,
    // which the loader opens without the blank its joining added.
    void Remember(const QByteArray& path, bool fromCommandLine);
    // The path of the file shown, as the loader opened it (the command line's without the
    // blanks the loader drops); empty when none is known.
    QByteArray ShownFile() const;

    void Reload();

    TAction Action;

private:
    bool PanelShowsRemembered() const;

    TForm1& m_form;
    QByteArray m_path;
    bool m_fromCommandLine = false;
};
