// read_wait: how the program waits for a file read that stalls: its windows stay painted,
// the user's input waits for the read, and closing the main window ends the program at once.
#pragma once

class QWidget;

// Sets the line reader's waiter (SetReadWaiter) to one that runs the event loop for all but
// the user's input until the read ends: windows are painted and laid out, and the main form
// is shown if it is not yet (at start-up, before its first file has been read). Input is
// kept and handed on, in order, once the read has ended; but a close of the main form (its
// close box, the window manager's Alt+F4) and a click on exitControl end the program then
// and there with exit code 0: the read may never end, and nothing is lost by leaving a
// viewer. exitControl may be null.
void InstallReadWaiter(QWidget* exitControl);
