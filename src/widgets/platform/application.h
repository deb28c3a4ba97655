// The application object: title, the program's message box, the default error report, and
// the one dispatch through which every event reaches its handler.
#pragma once

#include "platform/notify_event.h"

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QFontMetrics;
class QWidget;

// TApplication sits beside the QApplication (which main or the test creates first). While
// it exists it is the one `Application`; a second one stands in for the first until it is
// destroyed.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title() const { return m_title; }
    // The title is also the main form's icon name, the text of its task-bar button.
    void SetTitle(const QString& title);

    // The icon of the program's windows and task-bar button.
    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon);

    // The command line as the shell split it, argument 0 being the program's name; empty
    // arguments are dropped.
    void SetArguments(int argc, char* argv[]);
    int ParamCount() const;
    QByteArray ParamStr(int index) const;

    // The main form: the first TForm created while this object exists, unless another is
    // set. Closing it ends Run. Only its window matters here, so the forms' own header stays
    // out of this one.
    QWidget* MainForm() const;
    void SetMainForm(QWidget* form);

    // Modal box: caption the title, no icon, one "OK" that is both default and cancel
    // button; the text wrapped so that no line is wider than half the screen; centred on the
    // screen. Returns when the box is closed.
    void ShowMessage(const QString& text);

    // The default error report: releases any mouse capture, appends a full stop when the
    // message is not empty and its last character's code is above that of ".", and shows
    // it modally with the title as caption, the stop icon and one OK button. The window
    // that was active before is active again afterwards.
    void ShowException(const QString& message);
    static QString ErrorText(const QString& message);  // the full-stop rule alone

    // Runs a handler; whatever it throws (std::bad_alloc included) is caught here and shown
    // by the default error report, and the program goes on. No exception ever leaves.
    void Dispatch(const std::function<void()>& handler) noexcept;

    // The message loop, until the main window closes or Terminate is called. Returns 0.
    int Run();
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The message box's text layout: tabs expanded to stops every eight average character
    // widths, then each line broken at blanks so that none is wider than maxWidth pixels (a
    // word wider than that alone is broken between characters).
    static QString WrapText(const QString& text, const QFontMetrics& metrics, int maxWidth);

    // The least width of a box whose caption is title, so that a window manager's title bar
    // shows the whole caption beside the window's icon and buttons.
    static int CaptionWidth(const QString& title);

private:
    QString m_title;
    QIcon m_icon;
    std::vector<QByteArray> m_arguments;
    // The owner of a new box: the active window, else the window the last box gave the
    // activation back to while the window system has not yet handed it over.
    QWidget* OwnerWindow() const;

    QPointer<QWidget> m_mainForm;
    // The window the last closed box gave the activation back to. The window system hands
    // it over only when events are next processed, so a handler that shows two boxes with
    // work in between finds no active window for the second.
    QPointer<QWidget> m_returnTo;
    bool m_running = false;
    bool m_terminated = false;
    TApplication* m_previous;
};

// The one application object (created by main, or by a test).
extern TApplication* Application;

// The program's message box (Application->ShowMessage).
void ShowMessage(const QString& text);
