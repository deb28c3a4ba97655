// What screen readers see of the folder tree and the file list: the view and its entries.
#pragma once

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>
#include <vector>

class QAbstractItemView;
class QTreeView;

// A view whose entries are read as a List of ListItems (the file list) or a Tree of TreeItems
// (the folder tree, its expanded nodes in the order shown). Unlike Qt's own item view
// interfaces, an entry is focused only while the view has the keyboard focus and the entry
// is the current one, so no entry stays focused once the focus has gone elsewhere.
//
// The entries' interfaces are made on demand and kept, one per entry, until the entry goes
// from the model or the view is destroyed. A tree's child 0 is its (hidden) header, as in
// Qt's own tree, so the focus events Qt's tree view sends name the right entry.
class TItemViewAccessible : public QAccessibleWidget {
public:
    TItemViewAccessible(QAbstractItemView* view, QAccessible::Role role);
    ~TItemViewAccessible() override;

    bool isValid() const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAbstractItemView* View() const;
    bool IsTree() const { return role() == QAccessible::Tree; }
    // The child number of an entry, -1 when it is not shown.
    int ChildNumber(const QModelIndex& index) const;

private:
    const std::vector<QPersistentModelIndex>& Rows() const;
    QAccessibleInterface* Entry(const QModelIndex& index) const;
    void DropStaleEntries() const;
    int Offset() const { return IsTree() ? 1 : 0; }

    // Set by the model's and the tree's signals (through a shared flag, which outlives this
    // object in the connections): the rows are read again when next asked for.
    std::shared_ptr<bool> m_dirty = std::make_shared<bool>(true);
    mutable std::vector<QPersistentModelIndex> m_rows;
    mutable QHash<QPersistentModelIndex, int> m_rowOf;
    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_entries;
    mutable QAccessible::Id m_header = 0;
};

// One entry of such a view: its text as name, its place as rectangle, and its states.
class TItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TItemAccessible(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QModelIndex Index() const { return m_index; }

private:
    QPointer<QAbstractItemView> m_view;
    QPersistentModelIndex m_index;  // invalid for a tree's header
    QAccessible::Role m_role;
};
