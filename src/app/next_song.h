// The next song: the file list's next or previous file, loaded as a click on it loads it.
#pragma once

#include "controls/action.h"

#include <QByteArray>

#include <functional>

class TForm1;

// Next and Previous move the file list's selection to the next or previous file entry
// (folder entries are passed over) and fire the list's OnClick, exactly as a click on that
// entry does; the keyboard focus stays where it was. They count from the selected entry;
// with none selected, from the entry of the file shown when the list holds it; otherwise
// Next takes the first file and Previous does nothing. At either end nothing happens. The
// keys work anywhere in the main window; the drive box keeps Alt+Down, which opens its list.
class TNextSong {
public:
    // shownFile: the path of the file the view shows (empty when none is known).
    TNextSong(TForm1& form, std::function<QByteArray()> shownFile);

    void Step(int direction);  // 1 next, -1 previous

    TAction Next;
    TAction Previous;

private:
    int RowOfShownFile() const;

    TForm1& m_form;
    std::function<QByteArray()> m_shownFile;
    QByteArray m_startFolder;  // where a relative path from the command line lies
};
