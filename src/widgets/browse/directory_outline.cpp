// The folder tree: lazy reading, the walk to a folder, selection, and the outline keys.
#include "browse/directory_outline.h"

#include "browse/browse_pictures.h"
#include "accessibility/control_accessible.h"
#include "decoding.h"
#include "files/display_name.h"
#include "controls/focus_rect.h"
#include "accessibility/item_view_accessible.h"
#include "browse/outline_look.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr int kNameRole = Qt::UserRole;  // the folder's name (the root path for the top node)
constexpr int kReadRole = Qt::UserRole + 1;
constexpr int kLinkRole = Qt::UserRole + 2;
constexpr int kDeviceRole = Qt::UserRole + 3;  // set once read: which folder on disk it is
constexpr int kInodeRole = Qt::UserRole + 4;

QByteArray NameOf(const QTreeWidgetItem* node)
{
    return node->data(0, kNameRole).toByteArray();
}

bool IsLink(const QTreeWidgetItem* node)
{
    return node->data(0, kLinkRole).toBool();
}

void StoreId(QTreeWidgetItem* node, const TFolderId& id)
{
    node->setData(0, kDeviceRole, qulonglong(id.device));
    node->setData(0, kInodeRole, qulonglong(id.inode));
}

bool StoredId(const QTreeWidgetItem* node, TFolderId& id)
{
    const QVariant device = node->data(0, kDeviceRole);
    if (!device.isValid())
        return false;
    id = TFolderId{dev_t(device.toULongLong()), ino_t(node->data(0, kInodeRole).toULongLong())};
    return true;
}

QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* node, const QByteArray& name)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (NameOf(node->child(i)) == name)
            return node->child(i);
    }
    return nullptr;
}

// Sets a flag for the life of a scope, also when the scope is left by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

QStyle* OutlineStyle()
{
    static QPointer<QStyle> style;
    if (style == nullptr && qApp != nullptr) {
        style = new TOutlineStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

TDirectoryOutline::TDirectoryOutline(QWidget* parent)
    : TControl<QTreeWidget>(parent),
      m_volumeSource(SystemVolumes),
      m_leaf(LeafPicture()),
      m_openFolder(OpenFolderPicture()),
      m_closedFolder(ClosedFolderPicture())
{
    setColumnCount(1);
    setHeaderHidden(true);
    // The outline look: rows of 13 pixels with picture and text, tree lines, no expand
    // buttons (Enter, double-click, "+", "-" and "*" expand and collapse), and no line to
    // the left of the top node.
    if (QStyle* style = OutlineStyle())
        setStyle(style);
    setItemDelegate(new TOutlineDelegate(this));
    setRootIsDecorated(false);
    setIndentation(OutlineRow::kIndentation);
    setIconSize(QSize(OutlineRow::kPictureSize, OutlineRow::kPictureSize));
    setUniformRowHeights(true);
    SetFlatPane(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    InstallFocusRect(this);
    InstallControlAccessible<TDirectoryOutline, TItemViewAccessible, QAccessible::Tree>();
    // One column as wide as its widest row, so a horizontal scroll bar appears as needed.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Expanding reads a folder, which can fail for want of memory: like every reaction to
    // input that does real work, it runs through the dispatch, which reports the failure.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        Fire(
            [this, node](QObject*) {
                ReadSubfolders(node);
                UpdatePicture(node);
            },
            this);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { UpdatePicture(node); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { Selected(current); });
}

void TDirectoryOutline::Load()
{
    QByteArray here = CurrentFolder();
    if (here.isEmpty())
        here = "/";
    m_directory = here;
    m_drive = m_volumeSource().RootOf(here);
    Rebuild();
}

void TDirectoryOutline::SetDrive(const QByteArray& root)
{
    const QByteArray drive = StripTrailingSlashes(root);
    if (!drive.startsWith('/') || drive.contains('\0'))
        return;
    if (!m_drive.isEmpty() && drive == m_drive)
        return;
    m_drive = drive;
    if (EnterFolder(drive)) {
        m_directory = drive;
    } else {
        const QByteArray here = CurrentFolder();
        if (!here.isEmpty())
            m_directory = here;
    }
    Rebuild();
}

void TDirectoryOutline::Rebuild()
{
    {
        TFlagScope walking(m_walking);
        clear();
        auto* top = new QTreeWidgetItem;
        top->setText(0, DisplayName(m_drive));
        top->setData(0, kNameRole, m_drive);
        top->setIcon(0, m_leaf);
        top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        addTopLevelItem(top);
        WalkTo(m_directory);
    }
    Fire(OnChange, this);
}

// Expands each folder on the way (reading it if need be) and selects the last one found;
// that last folder itself is not read.
void TDirectoryOutline::WalkTo(const QByteArray& path)
{
    QTreeWidgetItem* node = topLevelItem(0);
    if (!node)
        return;
    if (IsPathAtOrBelow(path, m_drive)) {
        const QList<QByteArray> names = path.mid(m_drive.size()).split('/');
        for (const QByteArray& name : names) {
            if (name.isEmpty())
                continue;
            Expand(node);
            QTreeWidgetItem* child = ChildNamed(node, name);
            if (!child)
                break;
            node = child;
        }
    }
    setCurrentItem(node);
    scrollToItem(node);
}

QByteArray TDirectoryOutline::PathOf(const QTreeWidgetItem* node) const
{
    std::vector<const QTreeWidgetItem*> chain;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        chain.push_back(n);
    if (chain.empty())
        return {};
    QByteArray path = NameOf(chain.back());
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        path = JoinPath(path, NameOf(*it));
    return path;
}

QTreeWidgetItem* TDirectoryOutline::NodeOf(const QByteArray& path) const
{
    QTreeWidgetItem* node = topLevelItem(0);
    if (!node || !IsPathAtOrBelow(path, m_drive))
        return nullptr;
    for (const QByteArray& name : path.mid(m_drive.size()).split('/')) {
        if (name.isEmpty())
            continue;
        node = ChildNamed(node, name);
        if (!node)
            return nullptr;
    }
    return node;
}

bool TDirectoryOutline::IsRead(const QTreeWidgetItem* node)
{
    return node && node->data(0, kReadRole).toBool();
}

TDirectoryOutline::TNodePicture TDirectoryOutline::NodePicture(const QTreeWidgetItem* node) const
{
    if (!IsRead(node) || node->childCount() == 0)
        return TNodePicture::Leaf;
    return node->isExpanded() ? TNodePicture::OpenFolder : TNodePicture::ClosedFolder;
}

void TDirectoryOutline::UpdatePicture(QTreeWidgetItem* node)
{
    switch (NodePicture(node)) {
    case TNodePicture::Leaf:
        node->setIcon(0, m_leaf);
        break;
    case TNodePicture::OpenFolder:
        node->setIcon(0, m_openFolder);
        break;
    case TNodePicture::ClosedFolder:
        node->setIcon(0, m_closedFolder);
        break;
    }
}

QTreeWidgetItem* TDirectoryOutline::MakeNode(const TDirEntry& entry) const
{
    auto* node = new QTreeWidgetItem;
    node->setText(0, DisplayName(entry.name));
    node->setData(0, kNameRole, entry.name);
    node->setData(0, kLinkRole, entry.isLink);
    node->setIcon(0, m_leaf);
    // Subfolders are unknown until read; the indicator lets the mouse ask for them.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

// Reads one level, once. A folder that cannot be listed is marked read with no subfolders
// and is not tried again until the next rebuild.
void TDirectoryOutline::ReadSubfolders(QTreeWidgetItem* node)
{
    if (IsRead(node))
        return;
    const TFolderListing listing = ListFolder(PathOf(node), TListWhat::Folders);
    std::vector<const TDirEntry*> folders;
    for (const TDirEntry& entry : listing.entries) {
        if (entry.isFolder && !IsHiddenName(entry.name))
            folders.push_back(&entry);
    }
    std::sort(folders.begin(), folders.end(),
              [](const TDirEntry* a, const TDirEntry* b) { return FolderNameLess(a->name, b->name); });
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(folders.size()));
    for (const TDirEntry* entry : folders)
        children.push_back(MakeNode(*entry));
    node->addChildren(children);
    node->setData(0, kReadRole, true);
    if (listing.ok)
        StoreId(node, listing.id);
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    UpdatePicture(node);
}

void TDirectoryOutline::Expand(QTreeWidgetItem* node)
{
    ReadSubfolders(node);
    node->setExpanded(true);
    UpdatePicture(node);
}

// "*": reads and expands every folder below start. Links to folders are shown but not
// followed, and no folder is entered twice (a bind mount can make a loop without a link),
// so the walk always ends.
void TDirectoryOutline::ExpandAll(QTreeWidgetItem* start)
{
    scheduleDelayedItemsLayout();  // one layout at the end, not one per expanded node
    std::set<TFolderId> visited;
    std::vector<QTreeWidgetItem*> pending{start};
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        if (node != start && IsLink(node))
            continue;
        TFolderId id;
        if ((StoredId(node, id) || FolderIdOf(PathOf(node), id)) && !visited.insert(id).second)
            continue;
        Expand(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

void TDirectoryOutline::CollapseAll(QTreeWidgetItem* start)
{
    std::vector<QTreeWidgetItem*> pending{start};
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        if (node->isExpanded())
            node->setExpanded(false);
    }
}

void TDirectoryOutline::Selected(QTreeWidgetItem* node)
{
    if (m_walking || !node)
        return;
    const QByteArray path = PathOf(node);
    if (path == m_directory)
        return;
    m_directory = path;
    // A folder that cannot be entered still becomes Directory; the file list copes.
    EnterFolder(path);
    Fire(OnChange, this);
}

void TDirectoryOutline::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    DrawOutlineLines(painter, rect, index, palette().color(QPalette::WindowText));
}

// Left and Right move the selection as Up and Down do: no arrow key expands or collapses.
QModelIndex TDirectoryOutline::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveLeft)
        action = MoveUp;
    else if (action == MoveRight)
        action = MoveDown;
    return QTreeWidget::moveCursor(action, modifiers);
}

void TDirectoryOutline::keyPressEvent(QKeyEvent* event)
{
    Fire([this, event](QObject*) { HandleKey(event); }, this);
}

// "*" can read a whole drive; whatever fails on the way reaches the dispatch.
void TDirectoryOutline::HandleKey(QKeyEvent* event)
{
    QTreeWidgetItem* node = currentItem();
    switch (event->key()) {
    case Qt::Key_Plus:
        if (node)
            Expand(node);
        return;
    case Qt::Key_Minus:
        if (node)
            CollapseAll(node);
        return;
    case Qt::Key_Asterisk:
        if (node)
            ExpandAll(node);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (node && node->isExpanded())
            node->setExpanded(false);
        else if (node)
            Expand(node);
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

// A press on the row already selected still selects it: after a walk that stopped short,
// that makes its folder Directory.
void TDirectoryOutline::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* hit = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && hit && hit == before && hit == currentItem())
        Selected(hit);
}
