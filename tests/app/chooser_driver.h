// Answering the font chooser in tests as a person would, and recording what it showed.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// What a user does in the chooser; empty fields are left alone.
struct TUserChoice {
    QString Face{};     // typed or picked in the face box
    int StyleRow = -1;  // clicked in the style list: 0 regular, 1 italic, 2 bold, 3 bold italic
    QString Size{};     // typed into the size box
    QString Colour{};   // picked in the colour box
    bool ClickUnderline = false;
    bool ClickStrikeout = false;
};

enum class TClose { Ok, Cancel, Escape, CloseBox };

// What the chooser showed when it came up, before the user touched it.
struct TChooserSeen {
    bool Shown = false;
    QString Title;
    QString Face;
    QStringList Faces;  // the face box's list
    QString Size;
    int StyleRow = -1;
    bool OffersColour = false;
    bool OffersUnderline = false;
    bool OffersStrikeout = false;
    QString Colour;
    bool Underline = false;
    bool Strikeout = false;
    QStringList Problems;  // message boxes the chooser put up, controls the user did not find
};

template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

inline bool Offered(QWidget* control)
{
    return control != nullptr && control->isVisible() && control->isEnabled();
}

// Answers the font chooser: looks at it every few milliseconds, records what it shows, makes
// the user's choice and closes it. A message box the chooser raises (a refused OK) is
// recorded and closed, and the chooser is then cancelled, so a test fails instead of hanging.
class TChooserDriver : public QObject {
public:
    TChooserDriver(TUserChoice choice, TClose close) : m_choice(std::move(choice)), m_close(close)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    TChooserSeen seen;

private:
    void Poll()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr)
            return;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            seen.Problems << message->text();
            message->button(QMessageBox::Ok)->click();
            return;
        }
        if (box->objectName() != QLatin1String("fontDialog"))
            return;
        if (seen.Shown) {
            if (!seen.Problems.isEmpty())
                Button(box, QDialogButtonBox::Cancel)->click();
            return;
        }
        Look(box);
        Choose(box);
        // Closed from the event loop, so that a refusal's message box is not run inside
        // this timer's own slot, where the timer could not answer it.
        QTimer::singleShot(0, box, [this, box] { Close(box); });
    }

    void Look(QWidget* box)
    {
        seen.Shown = true;
        seen.Title = box->windowTitle();
        auto* faces = Child<QComboBox>(box, "faceBox");
        seen.Face = faces->currentText();
        for (int row = 0; row < faces->count(); ++row)
            seen.Faces << faces->itemText(row);
        seen.Size = Child<QComboBox>(box, "sizeBox")->currentText();
        seen.StyleRow = Child<QListWidget>(box, "styleList")->currentRow();
        auto* colour = Child<QComboBox>(box, "colourBox");
        auto* underline = Child<QCheckBox>(box, "underlineBox");
        auto* strikeout = Child<QCheckBox>(box, "strikeoutBox");
        seen.OffersColour = Offered(colour);
        seen.OffersUnderline = Offered(underline);
        seen.OffersStrikeout = Offered(strikeout);
        seen.Colour = colour != nullptr ? colour->currentText() : QString();
        seen.Underline = underline != nullptr && underline->isChecked();
        seen.Strikeout = strikeout != nullptr && strikeout->isChecked();
    }

    // A control to operate; a missing one is noted as a problem.
    template <typename T>
    T* Use(QWidget* box, const char* name)
    {
        T* control = Child<T>(box, name);
        if (!Offered(control)) {
            seen.Problems << QStringLiteral("no %1 to use").arg(QLatin1String(name));
            return nullptr;
        }
        return control;
    }

    void Choose(QWidget* box)
    {
        if (!m_choice.Face.isEmpty()) {
            if (auto* face = Use<QComboBox>(box, "faceBox"))
                face->setCurrentText(m_choice.Face);
        }
        if (m_choice.StyleRow >= 0) {
            if (auto* list = Use<QListWidget>(box, "styleList")) {
                const QRect rect = list->visualItemRect(list->item(m_choice.StyleRow));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            }
        }
        if (!m_choice.Size.isEmpty()) {
            if (auto* size = Use<QComboBox>(box, "sizeBox")) {
                QTest::keyClick(size->lineEdit(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(size->lineEdit(), Qt::Key_Delete);
                QTest::keyClicks(size->lineEdit(), m_choice.Size);
            }
        }
        if (!m_choice.Colour.isEmpty()) {
            if (auto* colour = Use<QComboBox>(box, "colourBox")) {
                colour->setCurrentText(m_choice.Colour);
                if (colour->currentText() != m_choice.Colour)
                    seen.Problems << QStringLiteral("no colour ") + m_choice.Colour;
            }
        }
        const auto tick = [](QCheckBox* check) {
            if (check != nullptr)
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        };
        if (m_choice.ClickUnderline)
            tick(Use<QCheckBox>(box, "underlineBox"));
        if (m_choice.ClickStrikeout)
            tick(Use<QCheckBox>(box, "strikeoutBox"));
    }

    void Close(QWidget* box)
    {
        switch (m_close) {
        case TClose::Ok:
            QTest::mouseClick(Button(box, QDialogButtonBox::Ok), Qt::LeftButton);
            break;
        case TClose::Cancel:
            QTest::mouseClick(Button(box, QDialogButtonBox::Cancel), Qt::LeftButton);
            break;
        case TClose::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case TClose::CloseBox:
            box->close();
            break;
        }
    }

    static QPushButton* Button(QWidget* box, QDialogButtonBox::StandardButton which)
    {
        return Child<QDialogButtonBox>(box, "buttons")->button(which);
    }

    TUserChoice m_choice;
    TClose m_close;
    QTimer m_timer;
};
