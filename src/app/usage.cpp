// The texts of --help and --version.
#include "usage.h"

// Builds both texts from fixed wording, the version's also from the ONDRIVEL_VERSION macro; the
// functions keep no state and return a new string at each call.
std::string VersionText()
{
    // The std::string comes first so that each + appends to a string; two character pointers could
    // not be added.
    return std::string("ondrivel ") + ONDRIVEL_VERSION + "\n";
}

// The keys and sizes named here are plain text tied to nothing: F5 repeats the shortcut set in
// reload.cpp and the 10 points repeat kNormalSize in zoom.cpp, so a change there has to be made
// here by hand too.
std::string UsageText()
{
    // Adjacent literals join into one at compile time, so each line has to carry its own line
    // break or it runs into the next.
    return "Ondrivel: a fast, read-only viewer for plain-text files and guitar tablature.\n"
           "\n"
           "Usage: ondrivel [FILE]\n"
           "       ondrivel -h | --help | --version\n"
           "\n"
           "FILE is shown when the window opens; all arguments are joined, each followed by\n"
           "one blank, into the one path opened. Pick a drive, a folder and a file in the\n"
           "panes at the foot of the window to open another.\n"
           "\n"
           "Keys:\n"
           "  Ctrl+F           Search Text: open the find dialog\n"
           "  F3               find the next occurrence of the find dialog's text\n"
           "  Ctrl+A, Ctrl+C   select the whole text, copy the selection\n"
           "  Ctrl+Plus, Ctrl+=, Ctrl+Minus  zoom in or out (Ctrl+wheel too)\n"
           "  Ctrl+0           back to the starting size (10 points)\n"
           "  Ctrl+Space       start or stop hands-free scrolling (middle click too)\n"
           "  Ctrl+Shift+Down, Ctrl+Shift+Up  scroll faster, slower\n"
           "  Esc              stop hands-free scrolling\n"
           "  F11              full screen, and back\n"
           "  F9               hide or show the panes at the bottom\n"
           "  Alt+Down, Alt+Up load the next or previous file of the file list\n"
           "  F5               load the file shown again\n"
           "  Tab, Shift+Tab   move the focus through the view, the panes and the commands\n"
           "  Space, Enter     press the button that has the focus\n"
           "  Alt+F4           end the program\n"
           "\n"
           "-h (--help) and --version count only as the one argument, and only when no file\n"
           "of that name is in the current folder. Without a display (DISPLAY or\n"
           "WAYLAND_DISPLAY) the window cannot open: the program says so and ends with 1.\n"
           "\n"
           "The manual: man ondrivel (/usr/share/man/man1/ondrivel.1.gz).\n";
}
