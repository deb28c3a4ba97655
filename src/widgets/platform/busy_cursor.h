// TBusyCursor: the busy mouse pointer over the program's windows for the life of a scope.
#pragma once

// While at least one TBusyCursor lives, the pointer over every window of the program is the
// busy cursor (an application override cursor). The destructor takes it away, so a handler
// that leaves early or by an exception restores the pointer on its way out. The program's
// message boxes show the normal pointer while they are up (TApplication suspends it).
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // How many guards are alive now.
    static int Depth();

private:
    bool m_set;  // false without a GUI application, which has no cursor to set
};

// For the life of a scope, the normal pointer stands in for a busy cursor that is up (a box
// that waits for the user must not look busy); nothing while no busy cursor is up.
class TNormalCursorScope {
public:
    TNormalCursorScope();
    ~TNormalCursorScope();
    TNormalCursorScope(const TNormalCursorScope&) = delete;
    TNormalCursorScope& operator=(const TNormalCursorScope&) = delete;

private:
    bool m_set;
};
