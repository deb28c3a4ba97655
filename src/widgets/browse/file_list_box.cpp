// The file list: reading a folder into sorted entries, selection, clicks, keys and typing.
#include "browse/file_list_box.h"

#include "accessibility/control_accessible.h"
#include "decoding.h"
#include "files/dir_listing.h"
#include "files/display_name.h"
#include "controls/focus_rect.h"
#include "accessibility/item_view_accessible.h"

#include <QAbstractListModel>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr qint64 kTypingPause = 500;  // ms after which typing starts a new search
constexpr int kRowHeight = 13;        // every entry's row
constexpr int kTextLeft = 2;          // the text's distance from the row's left edge

struct TListEntry {
    QByteArray name;
    QString text;
    bool isFolder = false;
};

// Rows of 13 pixels, the text drawn 2 pixels in and cut at the row's edge, never shortened
// with an ellipsis; a selected row is highlighted across the list's width.
class TFileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        QPalette::ColorGroup group = QPalette::Disabled;
        if (item.state & QStyle::State_Enabled)
            group = (item.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const bool selected = (item.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->setClipRect(item.rect);
        if (selected)
            painter->fillRect(item.rect, item.palette.brush(group, QPalette::Highlight));
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(item.rect.adjusted(kTextLeft, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
        painter->restore();
    }

    // No width of its own: a row is as wide as the list, which never scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(1, kRowHeight); }
};

// The list has one column: Left and Right move through it as Up and Down do.
int ColumnKey(int key)
{
    if (key == Qt::Key_Left)
        return Qt::Key_Up;
    if (key == Qt::Key_Right)
        return Qt::Key_Down;
    return key;
}

bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Reads a folder into entries in list order; sorted once, so 100,000 names cost
// n log n comparisons of precomputed keys.
std::vector<TListEntry> ReadEntries(const QByteArray& folder, bool isVolumeRoot)
{
    TFolderListing listing = ListFolder(folder, TListWhat::FilesAndFolders);
    std::vector<TListEntry> entries;
    entries.reserve(listing.entries.size());
    for (TDirEntry& entry : listing.entries) {
        const bool dots = entry.name == "." || entry.name == "..";
        if ((dots && isVolumeRoot) || (!dots && IsHiddenName(entry.name)))
            continue;
        QString text = DisplayName(entry.name);
        if (entry.isFolder)
            text = u'[' + text + u']';
        entries.push_back(TListEntry{std::move(entry.name), std::move(text), entry.isFolder});
    }
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const TListEntry& entry : entries)
        keys.push_back(ListSortKey(entry.text));
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        if (entries[a].text != entries[b].text)
            return entries[a].text < entries[b].text;
        return entries[a].name < entries[b].name;
    });
    std::vector<TListEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

}  // namespace

// The entries of the list, in the order shown.
class TFileListModel : public QAbstractListModel {
public:
    void Reset(std::vector<TListEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const TListEntry& At(int row) const { return m_entries[std::size_t(row)]; }
    int Count() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Count(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count())
            return {};
        return At(index.row()).text;
    }

private:
    std::vector<TListEntry> m_entries;
};

TFileListBox::TFileListBox(QWidget* parent)
    : TControl<QListView>(parent),
      m_model(std::make_unique<TFileListModel>()),
      m_volumeSource(SystemVolumes),
      m_clock([] { return QDeadlineTimer::current().deadline(); })
{
    setModel(m_model.get());
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // a 100,000-entry list lays out without measuring each row
    setItemDelegate(new TFileListDelegate(this));
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetFlatPane(this);
    setDragEnabled(false);
    InstallFocusRect(this);
    InstallControlAccessible<TFileListBox, TItemViewAccessible, QAccessible::List>();
    m_directory = CurrentFolder();
}

TFileListBox::~TFileListBox()
{
    setModel(nullptr);
}

void TFileListBox::SetDirectory(const QByteArray& folder)
{
    QByteArray path = StripTrailingSlashes(folder);
    if (path.isEmpty() || path.contains('\0'))
        return;
    if (!path.startsWith('/'))
        path = JoinPath(m_directory.isEmpty() ? CurrentFolder() : m_directory, path);
    if (path == m_directory && m_isFilled)
        return;
    if (EnterFolder(path))
        m_directory = path;
    Fill();
}

void TFileListBox::SetDrive(const QByteArray& root)
{
    const QByteArray drive = StripTrailingSlashes(root);
    if (!drive.startsWith('/'))
        return;
    m_volumes = m_volumeSource();
    if (m_volumes->RootOf(m_directory) != drive)
        SetDirectory(drive);
}

void TFileListBox::SetVolumeSource(TVolumeSource source)
{
    m_volumeSource = std::move(source);
    m_volumes.reset();
}

const TVolumeTable& TFileListBox::Volumes()
{
    if (!m_volumes)
        m_volumes = m_volumeSource();
    return *m_volumes;
}

void TFileListBox::Fill()
{
    EnterFolder(m_directory);
    const bool isRoot = Volumes().IsRoot(m_directory);
    m_model->Reset(m_directory.isEmpty() ? std::vector<TListEntry>() : ReadEntries(m_directory, isRoot));
    // A reset keeps the scroll position: the new entries start at the top.
    scrollToTop();
    m_search.clear();
    m_pressedRow = -1;
    m_isFilled = true;
}

void TFileListBox::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // Reading a large folder can run out of memory: the failure goes to the error report,
    // not through the event loop.
    if (!m_isFilled)
        Fire([this](QObject*) { Fill(); }, this);
}

QByteArray TFileListBox::ItemBytes(int row) const
{
    if (row < 0 || row >= m_model->Count())
        return {};
    const TListEntry& entry = m_model->At(row);
    return entry.isFolder ? '[' + entry.name + ']' : entry.name;
}

QByteArray TFileListBox::FileName() const
{
    const int row = ItemIndex();
    if (row < 0)
        return {};
    return JoinPath(m_directory, ItemBytes(row));
}

void TFileListBox::SetFileName(const QByteArray& path)
{
    if (path.isEmpty() || path == FileName())
        return;
    const QByteArray target = StripTrailingSlashes(path);
    if (PathKind(target) != TPathKind::Other) {
        SetDirectory(target);
        return;
    }
    const qsizetype slash = target.lastIndexOf('/');
    if (slash >= 0)
        SetDirectory(slash == 0 ? QByteArray("/") : target.left(slash));
    const QByteArray name = target.mid(slash + 1);
    for (int row = 0; row < m_model->Count(); ++row) {
        if (!m_model->At(row).isFolder && m_model->At(row).name == name) {
            SelectRow(row);
            return;
        }
    }
}

int TFileListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

int TFileListBox::ItemCount() const
{
    return m_model->Count();
}

bool TFileListBox::ItemIsFolder(int row) const
{
    return row >= 0 && row < m_model->Count() && m_model->At(row).isFolder;
}

QStringList TFileListBox::Items() const
{
    QStringList items;
    items.reserve(m_model->Count());
    for (int row = 0; row < m_model->Count(); ++row)
        items.push_back(m_model->At(row).text);
    return items;
}

void TFileListBox::SelectRow(int row)
{
    if (row < 0 || row >= m_model->Count()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// A jump made by typing: the search text grows by each character (Backspace takes one off)
// and starts afresh after a pause of 500 ms; the first entry that begins with it, ignoring
// case, is selected, or the first entry of all when the search text is empty.
void TFileListBox::Type(const QString& text, bool backspace, qint64 typedAt)
{
    // The timestamps of the window system may wrap or come from another clock than the
    // last key's; a key that seems to come before the one typed last starts afresh too.
    const qint64 since = typedAt - m_lastKeyTime;
    if (since < 0 || since >= kTypingPause)
        m_search.clear();
    m_lastKeyTime = typedAt;
    if (backspace)
        m_search.chop(1);
    else
        m_search += text;
    if (m_search.isEmpty()) {
        SelectRow(0);
        Fire(OnClick, this);
        return;
    }
    for (int row = 0; row < m_model->Count(); ++row) {
        if (m_model->At(row).text.startsWith(m_search, Qt::CaseInsensitive)) {
            SelectRow(row);
            Fire(OnClick, this);
            return;
        }
    }
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    if (const int key = ColumnKey(event->key()); IsNavigationKey(key)) {
        const int before = ItemIndex();
        if (key != event->key()) {
            QKeyEvent moved(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                            ushort(event->count()));
            QListView::keyPressEvent(&moved);
            event->setAccepted(moved.isAccepted());
        } else {
            QListView::keyPressEvent(event);
        }
        const int after = ItemIndex();
        if (after >= 0 && after != before)
            Fire(OnClick, this);
        return;
    }
    // The pause is measured between the times the keys were typed: keys typed while a slow
    // load ran are handled together afterwards, and must still extend one search.
    const qint64 typedAt = event->timestamp() != 0 ? qint64(event->timestamp()) : m_clock();
    if (event->key() == Qt::Key_Backspace) {
        Type(QString(), true, typedAt);
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !text.isEmpty() && text.front().isPrint()) {
        Type(text, false, typedAt);
        return;
    }
    QListView::keyPressEvent(event);
}

// Selection follows the pointer; an entry, once selected, stays so under Ctrl+click, and a
// press below the last entry changes nothing.
QItemSelectionModel::SelectionFlags TFileListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

// Only the left button selects. A right or middle press reports no click, so it must not
// move the selection (or the entry the arrow keys go on from) either: the list would then
// mark an entry other than the one in the view.
void TFileListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = index.isValid() ? index.row() : -1;
}

// The click is reported when the button is released, on whatever entry the pointer has
// selected by then; the release that ends a double-click reports nothing more.
void TFileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const bool click = event->button() == Qt::LeftButton && m_pressedRow >= 0 && !m_releaseOfDoubleClick;
    m_releaseOfDoubleClick = false;
    m_pressedRow = -1;
    if (click && ItemIndex() >= 0)
        Fire(OnClick, this);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == ItemIndex()) {
        m_releaseOfDoubleClick = true;
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}
