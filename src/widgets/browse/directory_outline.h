// directory_outline: the folder tree, read lazily one level at a time from a volume's root.
#pragma once

#include "platform/notify_event.h"
#include "controls/control.h"
#include "files/dir_listing.h"
#include "files/volume_list.h"

#include <QByteArray>
#include <QIcon>
#include <QTreeWidget>

// TDirectoryOutline shows one volume: a single top node, the volume's root path, and below
// it a node for every folder read so far, named with its own case and sorted by its
// lower-cased bytes. A node's subfolders are read the first time it is expanded and not
// again until the next rebuild (a change of drive). Hidden folders (names beginning with
// ".") are not shown; links to folders are, as folders.
// Directory is the full path of the current folder (exact bytes, no trailing slash but for
// "/"); it is the path of the selected node, except after a walk that stopped short (the
// folder lies below one the tree does not show, or on another volume): then the deepest
// node shown on the way is selected and Directory keeps the folder itself.
class TDirectoryOutline : public TControl<QTreeWidget> {
public:
    enum class TNodePicture { Leaf, OpenFolder, ClosedFolder };

    explicit TDirectoryOutline(QWidget* parent = nullptr);

    // The first rebuild: the process's current folder becomes Directory, the root of its
    // volume Drive, and the tree walks to it, firing OnChange. The form calls it while its
    // controls are created; until then the tree is empty.
    void Load();

    QByteArray Drive() const { return m_drive; }
    // A root that is empty, relative or equal to Drive changes nothing. Otherwise the tree
    // takes it as Drive, enters it (Directory becomes the root, or the process's current
    // folder when the root cannot be entered), rebuilds and fires OnChange.
    void SetDrive(const QByteArray& root);

    QByteArray Directory() const { return m_directory; }

    // Where volumes come from when Load looks for the current folder's volume.
    void SetVolumeSource(TVolumeSource source) { m_volumeSource = std::move(source); }

    // The full path of a node, and whether its subfolders have been read.
    QByteArray PathOf(const QTreeWidgetItem* node) const;
    static bool IsRead(const QTreeWidgetItem* node);
    TNodePicture NodePicture(const QTreeWidgetItem* node) const;
    // The node shown for path, or null when the tree does not show it.
    QTreeWidgetItem* NodeOf(const QByteArray& path) const;

    // Fires at the end of every rebuild and whenever the user selects a folder other than
    // Directory; never on expanding or collapsing.
    TNotifyEvent OnChange;

    // Typing a name selects nothing: the keys that move the selection are the arrows, Home,
    // End, Page Up and Page Down, and letters do nothing in the tree.
    void keyboardSearch(const QString&) override {}

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void HandleKey(QKeyEvent* event);
    void Rebuild();
    void WalkTo(const QByteArray& path);
    void ReadSubfolders(QTreeWidgetItem* node);
    void Expand(QTreeWidgetItem* node);
    void ExpandAll(QTreeWidgetItem* start);
    void CollapseAll(QTreeWidgetItem* start);
    void Selected(QTreeWidgetItem* node);
    void UpdatePicture(QTreeWidgetItem* node);
    QTreeWidgetItem* MakeNode(const TDirEntry& entry) const;

    TVolumeSource m_volumeSource;
    QByteArray m_drive;
    QByteArray m_directory;
    QIcon m_leaf;
    QIcon m_openFolder;
    QIcon m_closedFolder;
    bool m_walking = false;  // selections made by the tree itself fire nothing
};
