// The application object: title, the program's message box, the default error report, and
// the one dispatch through which every event reaches its handler.
#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// An event handler: takes the control that sent the event.
using TNotifyEvent = std::function<void(QObject* sender)>;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // Modal box: caption the title, no icon, one "OK" that is both default and cancel
    // button; the text wrapped so that no line is wider than half the screen; centred on the
    // screen. Returns when the box is closed.
    void ShowMessage(const QString& text);

    // The default error report: releases any mouse capture, appends a full stop when the
    // message is not empty and its last character's code is above that of ".", and shows
    // it modally with the title as caption, the stop icon and one OK button.
    void ShowException(const QString& message);
    static QString ErrorText(const QString& message);  // the full-stop rule alone

    // Runs a handler; whatever it throws (std::bad_alloc included) is caught here and shown
    // by the default error report, and the program goes on. No exception ever leaves.
    void Dispatch(const std::function<void()>& handler) noexcept;

    // The message loop, until the main window closes or Terminate is called. Returns 0.
    int Run();
    void Terminate();

private:
    QString m_title;
};

// The one application object (created by main, or by a test).
extern TApplication* Application;

// Fires an event through Application->Dispatch (directly guarded when no application exists).
void Fire(const TNotifyEvent& event, QObject* sender);

// The program's message box (Application->ShowMessage).
void ShowMessage(const QString& text);
