// The folder tree and the file list as screen readers read them: entries with true states.
#include "accessibility/item_view_accessible.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QWindow>

// ---- The view -------------------------------------------------------------------------

namespace {

// Tells assistive technologies that the current entry's focused state changed when the view
// gains or loses the focus: those that keep the states they were told of would otherwise
// keep it focused.
class TFocusStateNotifier : public QObject {
public:
    // The view is the parent, so the filter needs no other owner and goes when the view does.
    explicit TFocusStateNotifier(QAbstractItemView* view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A view being destroyed is a mere QWidget by the time ~QWidget takes its focus away.
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view != nullptr && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            && QAccessible::isActive()) {
            // The cast gives null when the view's interface is of another class, and then nothing
            // is announced.
            auto* face = dynamic_cast<TItemViewAccessible*>(QAccessible::queryAccessibleInterface(view));
            const QModelIndex current = view->currentIndex();
            const int number = face != nullptr && current.isValid() ? face->ChildNumber(current) : -1;
            if (number >= 0) {
                // The event's state names what changed, not its new value, so focused is set for a
                // loss as well as a gain; the listener reads the value from the entry's state().
                QAccessible::State changed;
                changed.focused = true;
                QAccessibleStateChangeEvent change(face->child(number), changed);
                QAccessible::updateAccessibility(&change);
            }
        }
        // The event is only observed: returning true would keep the focus change from the view
        // itself.
        return false;
    }
};

}  // namespace

TItemViewAccessible::TItemViewAccessible(QAbstractItemView* view, QAccessible::Role role)
    : QAccessibleWidget(view, role)
{
    // The connections belong to the view and can outlast this interface, so the slots hold a share
    // of the flag rather than a pointer to this object. A change only sets the flag; the rows are
    // listed again when next asked for.
    const std::shared_ptr<bool> dirty = m_dirty;
    const auto mark = [dirty] { *dirty = true; };
    if (QAbstractItemModel* model = view->model()) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, mark);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, mark);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, view, mark);
        QObject::connect(model, &QAbstractItemModel::modelReset, view, mark);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, view, mark);
    }
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        QObject::connect(tree, &QTreeView::expanded, view, mark);
        QObject::connect(tree, &QTreeView::collapsed, view, mark);
    }
    new TFocusStateNotifier(view);
}

TItemViewAccessible::~TItemViewAccessible()
{
    // The entries were registered with Qt by Entry(), which keeps them by id until they are
    // deleted by id, so they must be given back here. The header has an id of its own, 0 while it
    // has not been made.
    for (const QAccessible::Id id : std::as_const(m_entries))
        QAccessible::deleteAccessibleInterface(id);
    if (m_header != 0)
        QAccessible::deleteAccessibleInterface(m_header);
}

// Null while the view is being destroyed (its item view part already gone).
QAbstractItemView* TItemViewAccessible::View() const
{
    return qobject_cast<QAbstractItemView*>(widget());
}

bool TItemViewAccessible::isValid() const
{
    return QAccessibleWidget::isValid() && View() != nullptr;
}

QAccessible::State TItemViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The entries are what can be selected; they set this state for themselves.
    state.selectable = false;
    return state;
}

// The rows in the order shown: the model's top rows, and in a tree the children of every
// expanded node right after it.
const std::vector<QPersistentModelIndex>& TItemViewAccessible::Rows() const
{
    // Nothing has changed since the last listing, so repeated questions from a screen reader cost
    // no walk of the model.
    if (!*m_dirty)
        return m_rows;
    *m_dirty = false;
    m_rows.clear();
    m_rowOf.clear();
    QAbstractItemView* view = View();
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    if (model != nullptr) {
        auto* tree = qobject_cast<QTreeView*>(view);
        std::vector<QModelIndex> pending;  // a stack, last child first
        const QModelIndex root = view->rootIndex();
        // Rows are pushed last first so that they are popped in order. With top rows A and B, and
        // A expanded over A1 and A2, the stack holds B, A; popping A pushes A2, A1, and the
        // listing becomes A, A1, A2, B.
        for (int row = model->rowCount(root) - 1; row >= 0; --row)
            pending.push_back(model->index(row, 0, root));
        while (!pending.empty()) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            // The number is taken before the row is appended, so it equals the row's place in
            // m_rows.
            m_rowOf.insert(index, int(m_rows.size()));
            m_rows.emplace_back(index);
            // Children are looked at only under a listed node, so a node left expanded inside a
            // collapsed one adds nothing.
            if (tree != nullptr && tree->isExpanded(index)) {
                for (int row = model->rowCount(index) - 1; row >= 0; --row)
                    pending.push_back(model->index(row, 0, index));
            }
        }
    }
    // Must follow the walk, since it judges each entry by the new m_rowOf. With no view or model
    // that map is empty and every entry is dropped.
    DropStaleEntries();
    return m_rows;
}

// Entries that are gone from the model (or hidden in a collapsed node) lose their interface.
void TItemViewAccessible::DropStaleEntries() const
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it.key().isValid() || !m_rowOf.contains(it.key())) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

int TItemViewAccessible::childCount() const
{
    // Offset() is added here and in ChildNumber() and taken off in child(); the three must agree,
    // or a child's number would not lead back to it.
    return int(Rows().size()) + Offset();
}

QAccessibleInterface* TItemViewAccessible::Entry(const QModelIndex& index) const
{
    // Keyed by a persistent index, an entry keeps its interface, and so its id, when rows are
    // inserted or moved above it. Callers make sure first that View() is not null.
    const QPersistentModelIndex key(index);
    if (const auto it = m_entries.constFind(key); it != m_entries.constEnd())
        return QAccessible::accessibleInterface(it.value());
    auto* entry = new TItemAccessible(View(), index, IsTree() ? QAccessible::TreeItem : QAccessible::ListItem);
    m_entries.insert(key, QAccessible::registerAccessibleInterface(entry));
    return entry;
}

QAccessibleInterface* TItemViewAccessible::child(int index) const
{
    if (View() == nullptr)
        return nullptr;
    // In a tree, child 0 is a column header made at the first request and kept. It has no model
    // index, so it cannot live in m_entries.
    if (IsTree() && index == 0) {
        if (m_header == 0)
            m_header = QAccessible::registerAccessibleInterface(
                new TItemAccessible(View(), QModelIndex(), QAccessible::ColumnHeader));
        return QAccessible::accessibleInterface(m_header);
    }
    const std::vector<QPersistentModelIndex>& rows = Rows();
    const int row = index - Offset();
    // A persistent index turns invalid when its row leaves the model, so the number being in range
    // is not enough.
    if (row < 0 || row >= int(rows.size()) || !rows[std::size_t(row)].isValid())
        return nullptr;
    return Entry(rows[std::size_t(row)]);
}

int TItemViewAccessible::ChildNumber(const QModelIndex& index) const
{
    // Called for its effect: it brings m_rowOf up to date before the lookup.
    Rows();
    const auto it = m_rowOf.constFind(QPersistentModelIndex(index));
    return it == m_rowOf.constEnd() ? -1 : it.value() + Offset();
}

int TItemViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr)
        return -1;
    // The header is tested first because its invalid index is not in m_rowOf and would come out as
    // -1.
    if (m_header != 0 && QAccessible::accessibleInterface(m_header) == child)
        return 0;
    const auto* entry = dynamic_cast<const TItemAccessible*>(child);
    return entry != nullptr ? ChildNumber(entry->Index()) : -1;
}

QAccessibleInterface* TItemViewAccessible::childAt(int x, int y) const
{
    QAbstractItemView* view = View();
    if (view == nullptr)
        return nullptr;
    // Screen readers give screen coordinates, while indexAt() expects those of the viewport.
    const QPoint point = view->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view->indexAt(point);
    return index.isValid() && ChildNumber(index) >= 0 ? Entry(index.siblingAtColumn(0)) : nullptr;
}

QAccessibleInterface* TItemViewAccessible::focusChild() const
{
    QAbstractItemView* view = View();
    if (view == nullptr)
        return nullptr;
    const QModelIndex current = view->currentIndex();
    // The same condition on the view's focus as in the entry's state(), so the two do not
    // contradict each other.
    if (!view->hasFocus() || !current.isValid() || ChildNumber(current) < 0)
        return nullptr;
    return Entry(current.siblingAtColumn(0));
}

// ---- An entry -------------------------------------------------------------------------

TItemAccessible::TItemAccessible(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role)
    : m_view(view), m_index(index), m_role(role)
{}

bool TItemAccessible::isValid() const
{
    // qobject_cast rather than the pointer alone: a view being destroyed is already no view.
    return qobject_cast<QAbstractItemView*>(m_view.data()) != nullptr
        && (m_role == QAccessible::ColumnHeader || m_index.isValid());
}

QWindow* TItemAccessible::window() const
{
    // The handle is null until the top-level widget has a native window.
    return m_view != nullptr && m_view->window() != nullptr ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TItemAccessible::parent() const
{
    return m_view != nullptr ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString TItemAccessible::text(QAccessible::Text type) const
{
    if (!isValid() || m_role == QAccessible::ColumnHeader)
        return {};
    switch (type) {
    case QAccessible::Name:
        // The test is for a value of any kind, so a model that gives an empty accessible text gets
        // an empty name, not the displayed text.
        return m_index.data(Qt::AccessibleTextRole).isValid() ? m_index.data(Qt::AccessibleTextRole).toString()
                                                              : m_index.data(Qt::DisplayRole).toString();
    case QAccessible::Description:
        return m_index.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect TItemAccessible::rect() const
{
    if (!isValid() || m_role == QAccessible::ColumnHeader)
        return {};
    const QRect area = m_view->visualRect(m_index);
    // An empty area means the view does not lay the entry out, and a mapped corner would point at
    // nothing.
    if (area.isEmpty())
        return {};
    return QRect(m_view->viewport()->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::State TItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    if (m_role == QAccessible::ColumnHeader) {
        // The header is there only to hold its place among the children: text, rectangle and
        // actions are empty for it too.
        state.invisible = true;
        return state;
    }
    const QRect area = m_view->visualRect(m_index);
    // Laid out but scrolled out of the viewport counts as invisible as well.
    if (area.isEmpty() || !m_view->viewport()->rect().intersects(area))
        state.invisible = true;
    state.selectable = true;
    state.focusable = true;
    const QItemSelectionModel* selection = m_view->selectionModel();
    if (selection != nullptr) {
        state.selected = selection->isSelected(m_index);
        // Focused only while the view itself has the focus: the current entry of a view the
        // user has left is where the focus will come back to, not where it is.
        state.focused = m_view->hasFocus() && selection->currentIndex() == m_index;
    }
    // The model is asked, not the view, so a node that reports children is expandable even while
    // it is closed. Exactly one of expanded and collapsed is then set; a leaf has neither.
    if (m_role == QAccessible::TreeItem && m_index.model()->hasChildren(m_index)) {
        auto* tree = qobject_cast<QTreeView*>(m_view.data());
        state.expandable = true;
        state.expanded = tree != nullptr && tree->isExpanded(m_index);
        state.collapsed = !state.expanded;
    }
    return state;
}

void* TItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void*: the action interface is a base of its
    // own, whose address may differ from that of the whole object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList TItemAccessible::actionNames() const
{
    if (!isValid() || m_role == QAccessible::ColumnHeader)
        return {};
    return {setFocusAction()};
}

// Selecting an entry makes it current, as a click on it would; nothing is opened.
void TItemAccessible::doAction(const QString& actionName)
{
    // The entry may have gone since its actions were listed, so the conditions of actionNames()
    // are tested again.
    if (actionName != setFocusAction() || !isValid() || m_role == QAccessible::ColumnHeader)
        return;
    // ClearAndSelect replaces the selection, so the entry ends up as the only one selected.
    if (QItemSelectionModel* selection = m_view->selectionModel())
        selection->setCurrentIndex(m_index, QItemSelectionModel::ClearAndSelect);
}
