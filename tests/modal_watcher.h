// The one way the tests and the benchmarks answer the program's modal boxes: as a person
// would, by pressing the box's OK button once the box is up.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// What one modal box showed.
struct TSeenBox {
    QString title;
    QString text;
    bool critical = false;  // the stop icon
    QStringList buttons;
};

// Records every program message box (ShowMessage, the error report) and closes it with its
// OK button, or hands it to a custom answer. Made before the action that opens the box.
// The answer is queued when the box is shown, so it runs as soon as the box's modal loop
// processes events: no polling timer stands between two boxes of one handler, which keeps
// the benchmarks' figures free of waiting. Other dialogs (the font chooser) are left alone.
class TModalWatcher : public QObject {
public:
    using TAnswer = std::function<void(QWidget* box, const TSeenBox& seen)>;

    explicit TModalWatcher(TAnswer answer = {}) : m_answer(std::move(answer)) { qApp->installEventFilter(this); }
    ~TModalWatcher() override { qApp->removeEventFilter(this); }
    TModalWatcher(const TModalWatcher&) = delete;
    TModalWatcher& operator=(const TModalWatcher&) = delete;

    std::vector<TSeenBox> seen;
    // Called for every box just before it is closed (to look at the program meanwhile).
    std::function<void(const TSeenBox&)> onBox;

    QStringList Texts() const
    {
        QStringList texts;
        for (const TSeenBox& box : seen)
            texts << box.text;
        return texts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QDialog*>(watched)) {
                QMetaObject::invokeMethod(
                    this, [this, box = QPointer<QDialog>(box)] { Answer(box); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void Answer(QDialog* box)
    {
        if (box == nullptr || !box->isVisible() || QApplication::activeModalWidget() != box)
            return;
        TSeenBox record;
        record.title = box->windowTitle();
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            record.text = message->text();
            record.critical = message->icon() == QMessageBox::Critical;
        } else if (auto* label = box->findChild<QLabel*>(QStringLiteral("messageText"))) {
            record.text = label->text();
        } else {
            return;  // another modal dialog (the font chooser): not ours to answer
        }
        for (QPushButton* button : box->findChildren<QPushButton*>())
            record.buttons << button->text();
        seen.push_back(record);
        if (onBox)
            onBox(record);
        if (m_answer) {
            m_answer(box, record);
            return;
        }
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("OK")) {
                button->click();
                return;
            }
        }
    }

    TAnswer m_answer;
};
