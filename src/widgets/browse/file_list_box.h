// file_list_box: the file list, one entry per file and folder of one folder.
#pragma once

#include "platform/notify_event.h"
#include "controls/control.h"
#include "files/volume_list.h"

#include <QByteArray>
#include <QListView>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TFileListModel;

// TFileListBox lists Directory: every regular file as its name and every folder as its name
// in brackets ("[Songs]", and "[.]" and "[..]" everywhere but at a volume's root), sorted
// ignoring case. Hidden entries (names beginning with ".") and everything that is neither a
// file nor a folder are left out; links count as what they point to. Names stay the bytes
// on disk and are decoded for display only. The list starts on the process's current
// folder, read when the list is first shown or first told its folder; after that the
// folder is read when Directory changes and at no other time. After a fill no entry is
// selected; at most one entry is ever selected.
class TFileListBox : public TControl<QListView> {
public:
    explicit TFileListBox(QWidget* parent = nullptr);
    ~TFileListBox() override;

    QByteArray Directory() const { return m_directory; }
    // The folder listed already changes nothing. Otherwise the folder becomes the process's
    // current folder and Directory, and the list is filled afresh; a folder that cannot be
    // entered leaves Directory as it was, and that folder is read afresh.
    void SetDirectory(const QByteArray& folder);

    // A root other than that of Directory's volume moves the list to that root.
    void SetDrive(const QByteArray& root);

    // Empty when no entry is selected; otherwise Directory, "/" and the entry's text as
    // listed, so a folder entry's path ends in "]".
    QByteArray FileName() const;
    // An empty path or FileName itself changes nothing; a folder becomes Directory; a file
    // moves the list to its folder and selects it, firing nothing.
    void SetFileName(const QByteArray& path);

    int ItemIndex() const;  // the selected row, -1 when none
    // Selects that row (none when out of range) and brings it into sight; fires nothing.
    void SetItemIndex(int row) { SelectRow(row); }
    int ItemCount() const;
    bool ItemIsFolder(int row) const;     // false for a row out of range
    QStringList Items() const;            // the texts shown, top to bottom
    QByteArray ItemBytes(int row) const;  // an entry's text as bytes ("[" name "]" for a folder)

    // Fires on a click on an entry (on release), on a move of the selection by the keyboard
    // and on a jump made by typing; never when the list is filled. It may fire with nothing
    // selected (Backspace in an empty list).
    TNotifyEvent OnClick;

    // Where volumes come from (to know a volume's root, which lists no [.] and [..]). The
    // table is taken at the first fill and again at every SetDrive, not at every fill: the
    // system's answer stats every mounted file system, network ones included.
    void SetVolumeSource(TVolumeSource source);
    // The clock of the typing rule, in milliseconds, for a key event that carries no time
    // of its own (a timestamp of 0); tests set their own. Keys with a timestamp are timed by
    // it: when they were typed, not when they are handled after a slow load.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void Fill();
    const TVolumeTable& Volumes();
    void SelectRow(int row);
    void Type(const QString& text, bool backspace, qint64 typedAt);

    std::unique_ptr<TFileListModel> m_model;
    TVolumeSource m_volumeSource;
    std::optional<TVolumeTable> m_volumes;
    std::function<qint64()> m_clock;
    QByteArray m_directory;
    QString m_search;
    qint64 m_lastKeyTime = 0;
    bool m_isFilled = false;
    int m_pressedRow = -1;  // the entry under the last left press, -1 for none
    bool m_releaseOfDoubleClick = false;
};
