// TCornerNote: a short note drawn over a corner of a control for a moment, and read aloud.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>

// The note is a child of the control, over the top right corner of its text area, raised
// above everything else in it; it takes no input, so clicks and the wheel reach the control.
// Show puts up a text for a while (a later Show replaces it and restarts the time); screen
// readers see a notification named by the text, shown, and an alert raised by it.
class TCornerNote : public QLabel {
public:
    explicit TCornerNote(QWidget* control);

    void Show(const QString& text, int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QTimer m_hide;
};
