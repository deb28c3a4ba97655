// Shared by the program's tests: starting the program as main() does, and answering the
// modal boxes it shows as a person would.
#pragma once

#include "Unit1.h"
#include "Unit2.h"
#include "application.h"
#include "rich_edit.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

// What one modal box showed.
struct TSeenBox {
    QString title;
    QString text;
    bool critical = false;  // the stop icon
    QStringList buttons;
};

// Looks at the active modal box every few milliseconds, records it and closes it with its
// OK button (or hands it to a custom answer). Made before the action that opens the box.
class TModalWatcher : public QObject {
public:
    using TAnswer = std::function<void(QWidget* box, const TSeenBox& seen)>;

    explicit TModalWatcher(TAnswer answer = {}) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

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

private:
    void Poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || box == m_last)
            return;
        if (qobject_cast<QDialog*>(box) == nullptr)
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
        m_last = box;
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

    QTimer m_timer;
    TAnswer m_answer;
    QPointer<QWidget> m_last;
};

// Writes a file into the test's folder and gives its path as the loader takes it.
inline QByteArray WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return QFile::encodeName(path);
}

// The colour of every character of the view: t staff-line teal, n note khaki, s silver,
// ? anything else. "e|-12-|" CR LF marked by Find Notes reads "tttnntttt".
inline QString ColourMask()
{
    const TDocument& document = Form1->RichEdit1->Document();
    QString mask;
    for (TCharPos pos = 0; pos < document.Length(); ++pos) {
        const TColor colour = document.AttributesAt(pos).Color;
        mask += colour == clTabLine ? u't' : colour == clNote ? u'n' : colour == clSilver ? u's' : u'?';
    }
    return mask;
}

// The program as main() builds it: title, arguments, the main window and the About box.
class TProgram {
public:
    explicit TProgram(const std::vector<QByteArray>& arguments = {})
    {
        m_storage.push_back(QByteArray("ondrivel"));
        for (const QByteArray& argument : arguments)
            m_storage.push_back(argument);
        for (QByteArray& argument : m_storage)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        Application->SetArguments(int(m_storage.size()), m_argv.data());
        Application->SetTitle(QStringLiteral("Ondrivel V1.0"));
        Form1 = new TForm1;
        AboutBox = new TAboutBox;
    }
    ~TProgram()
    {
        delete AboutBox;
        delete Form1;
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_argv;
};

// The test's QApplication with the one TApplication object of the program.
#define ONDRIVEL_APP_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        TApplication application;                                                                  \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
