// TFindDialog: the modeless find dialog (search box, direction, match case, whole word).
#pragma once

#include "enum_set.h"
#include "platform/notify_event.h"

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <initializer_list>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

enum class TFindOption : std::uint8_t {
    frDown,
    frFindNext,
    frHideMatchCase,
    frHideWholeWord,
    frHideUpDown,
    frMatchCase,
    frDisableMatchCase,
    frDisableUpDown,
    frDisableWholeWord,
    frReplace,
    frReplaceAll,
    frWholeWord,
    frShowHelp
};

using TFindOptions = TSet<TFindOption, TFindOption::frShowHelp>;

// The find dialog component. Its window is built on the first Execute, so a component that
// is never shown (a mere holder of a search string) owns no window at all.
//
// FindText is the string last committed: set by SetFindText or taken from the search box
// when Find Next is pressed. Each opening fills the box with it, so the dialog comes back
// with the string last searched for. The user's direction, match-case and whole-word
// choices go into Options as they are made and are shown again at the next opening.
//
// The window is a non-modal dialog parented to the owner, so the window system keeps it in
// front of its owner; closing it (Cancel, Esc, the close box, CloseDialog) only hides it.
class TFindDialog : public QObject {
public:
    static constexpr int MaxFindTextLength = 255;

    explicit TFindDialog(QWidget* owner = nullptr);
    ~TFindDialog() override;
    TFindDialog(const TFindDialog&) = delete;
    TFindDialog& operator=(const TFindDialog&) = delete;

    // At most MaxFindTextLength UTF-16 units; a longer string is cut (never inside a
    // surrogate pair). With the dialog open, the search box shows the new string too.
    QString FindText() const { return m_findText; }
    void SetFindText(const QString& text);

    // Starts [frDown]. frFindNext is in the set only while OnFind runs. The hide and
    // disable options hide or disable the matching controls.
    TFindOptions Options() const { return m_options; }
    void SetOptions(TFindOptions options);

    // The screen point of the window's top-left frame corner. Setting a point that differs
    // from the stored one stores it and moves an open dialog there at once, without
    // activating, raising or resizing it; an equal point changes nothing.
    QPoint Position() const { return m_position; }
    void SetPosition(const QPoint& topLeftScreen);
    bool HasPosition() const { return m_hasPosition; }

    // Open: brings the dialog to the front and activates it where it is. Closed: opens it
    // at the stored point (the window system's choice when no point was ever given).
    // Modeless: returns at once, true.
    bool Execute();
    void CloseDialog();
    // What Find Next does, also with the dialog closed: the search box's string while the
    // dialog is open, else FindText, becomes FindText and OnFind fires; nothing happens
    // when that string is empty.
    void FindNext();
    bool IsOpen() const;

    // The dialog window, null before the first Execute. Its controls are named searchBox,
    // up, down, matchCase, wholeWord, findNext and cancel.
    QDialog* Dialog() const { return m_dialog; }

    TNotifyEvent OnFind;   // each press of Find Next; the dialog stays open
    TNotifyEvent OnClose;  // the dialog was closed, in whatever way

    // The longest prefix of text that fits the box without splitting a surrogate pair.
    static QString CutToLimit(const QString& text);

private:
    void CreateDialog();
    void PlaceFrame();
    void NameControls();
    void ConnectControls();
    void ShowOptions();
    void UpdateFindButton();
    void SearchBoxEdited();

    QWidget* m_owner;
    QString m_findText;
    TFindOptions m_options{TFindOption::frDown};
    QPoint m_position;
    bool m_hasPosition = false;
    // Checks of a newly opened dialog's frame (PlaceFrame), every 20 ms for a second.
    static constexpr int kFrameCheckInterval = 20;
    static constexpr int kFrameChecks = 50;
    QTimer m_frameCheck;
    int m_frameChecks = 0;

    QPointer<QDialog> m_dialog;
    QLineEdit* m_searchBox = nullptr;
    QGroupBox* m_direction = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_cancel = nullptr;
};
