// Moving groups with their subtrees, the stored order of siblings, drops of grid rows on a group,
// and the ID lists of subtrees.
#include "app/session.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QComboBox>
#include <QHash>
#include <QTreeWidget>

namespace mdlIndex {

// IndexDragOver accepts a drop only when this points to a FlexGrid. While it is null, a drag over
// a node changes neither the effect nor the highlight.
QWidget* gDragSource = nullptr;

namespace {

const char* kModule = "mdlIndex";

// Group nodes, not placeholders nor records hung under a group.
bool isGroupNode(const QTreeWidgetItem* n) {
    // The end of the key decides. "12K" is a group, and so is the "12KM" that CopyChildNodes gives
    // a copy, since neither test matches it.
    const QString key = NodeKey(n);
    return !key.endsWith(QStringLiteral("\rT")) && !key.endsWith(u'C');
}

QTreeWidgetItem* parentOf(const QTreeWidgetItem* node) {
    return node->parent();
}

// Counts every child of the parent, placeholders and records included, so the result fits
// insertAt. A position in the siblingsOf list skips those nodes and must not be used as a tree
// index.
int indexIn(QTreeWidget* tree, QTreeWidgetItem* node) {
    return node->parent() ? node->parent()->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

// Detaches the node with its whole subtree but does not delete it. Until insertAt puts it back no
// tree owns it, so the caller must insert or delete it.
QTreeWidgetItem* take(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* p = node->parent();
    return p ? p->takeChild(p->indexOfChild(node)) : tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
}

void insertAt(QTreeWidget* tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* node) {
    if (parent)
        parent->insertChild(index, node);
    else
        tree->insertTopLevelItem(index, node);
}

// The node's siblings in tree order (placeholders left out), the node among them.
QList<QTreeWidgetItem*> siblingsOf(QTreeWidget* tree, QTreeWidgetItem* node) {
    QList<QTreeWidgetItem*> list;
    QTreeWidgetItem* p = node->parent();
    const int n = p ? p->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* s = p ? p->child(i) : tree->topLevelItem(i);
        if (isGroupNode(s)) list << s;
    }
    return list;
}

// Moves the node in the tree; the tree, its selection and expansion follow.
void place(QTreeWidget* tree, QTreeWidgetItem* node, QTreeWidgetItem* newParent, int index) {
    // Read before take, because an item outside a tree widget has no expansion state to ask for.
    // It is set again once the node is back in the tree.
    const bool expanded = node->isExpanded();
    take(tree, node);
    insertAt(tree, newParent, index, node);
    node->setExpanded(expanded);
    tree->setCurrentItem(node);
}

bool moveDenied() {
    return GroupRightDenied(
        3, QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限,需要有分组管理修改权限！"));
}

void raiseNoSibling() {
    vb::Err().Raise(91, QStringLiteral("没有可以参照的同级节点"));
}

} // namespace

// Makes OrderNo follow the tree order of the node's siblings, in one transaction. If A, B, C are
// stored as 1, 2, 3 at top level and the tree now shows A, C, B, then C gets 2, B gets 3 and A is
// not written. A failure comes back as false and is not raised, so that IndexMove can first put
// its node back.
bool RenumberSiblings(QTreeWidget* tree, QTreeWidgetItem* node, vdb::Vollex11Conn& conn) {
    const QString table = TreeTable(tree);
    const QList<QTreeWidgetItem*> siblings = siblingsOf(tree, node);
    // Top-level groups are numbered from 1, groups under a parent from 0.
    const int first = node->parent() ? 0 : 1;
    // Stored numbers of the siblings, so that only the rows whose place changed are written.
    QHash<int, QVariant> stored;
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select ID, OrderNo From ") + table +
                                      QStringLiteral(" Where ParentID=?"),
                                  {node->parent() ? NodeID(node->parent()) : 0});
    if (!rs) return false;
    for (; !rs->EOF_(); rs->MoveNext())
        stored.insert(int(ReadIDNumber(rs->Value(0).toString())), rs->Value(1));
    // All that the loop below needs is now in the hash, so the recordset is released before the
    // transaction starts.
    rs.reset();
    vdb::TransGuard guard(conn);
    if (!guard.Begun()) return false;
    int number = first;
    for (QTreeWidgetItem* s : siblings) {
        const int id = NodeID(s);
        const QVariant now = stored.value(id);
        // The null test must come first. An empty OrderNo would read as 0 through toInt, match the
        // first child's number 0 and stay empty in the table.
        if (now.isNull() || now.toInt() != number)
            if (!conn.ExecuteP(QStringLiteral("Update ") + table +
                                   QStringLiteral(" Set OrderNo =? Where ID =?"),
                               {number, id}))
                return false;
        // Advances for unchanged rows too, so the number stays equal to the sibling's place in the
        // list.
        ++number;
    }
    return guard.Commit();
}

// Swaps the current group with its neighbour, upwards for a direction below 1 (0 included) and
// downwards otherwise. The tree is changed first because RenumberSiblings takes the new order from
// it. If the write fails, the node goes back to its old index before the error is raised.
void IndexMove(QTreeWidget* tree, vdb::Vollex11Conn& conn, int direction) {
    ErrorBlock(kModule, "IndexMove", {}, [&] {
        if (moveDenied()) return;
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) vb::Err().Raise(91, QStringLiteral("没有选定的节点"));
        if (NodeKey(node) == QLatin1String("0K")) return;
        QTreeWidgetItem* parent = parentOf(node);
        // The undo needs the index among all children, while the search for the neighbour below
        // counts groups only. The two differ as soon as a placeholder or record stands before the
        // node.
        const int from = indexIn(tree, node);
        const QList<QTreeWidgetItem*> siblings = siblingsOf(tree, node);
        const int at = int(siblings.indexOf(node));
        const int to = direction < 1 ? at - 1 : at + 1;
        // Keeps the index into siblings within range. The first group moved up gives -1, the last
        // one moved down gives the list's size, and both raise.
        if (to < 0 || to >= siblings.size()) raiseNoSibling();
        QTreeWidgetItem* target = siblings[to];
        const bool expanded = node->isExpanded();
        take(tree, node);
        // The target's index is read after the node was taken out, so it needs no correction. With
        // A, B, C, moving A down finds B at 0 and inserts at 1, giving B, A, C. Moving C up finds
        // B at 1 and inserts at 1, giving A, C, B.
        insertAt(tree, parent, indexIn(tree, target) + (direction < 1 ? 0 : 1), node);
        node->setExpanded(expanded);
        tree->setCurrentItem(node);
        if (!RenumberSiblings(tree, node, conn)) {
            place(tree, node, parent, from); // the table is as it was: so is the tree
            vdb::RaiseDbError(conn);
        }
    });
}

// Changes the depth of the current group by one. A direction of 0 or less makes it the last child
// of the group before it; a positive one makes it the sibling right after its former parent. The
// table is written while the node is detached, and the node is shown in its new place only after
// that write has succeeded.
void IndexMoveLevel(QTreeWidget* tree, vdb::Vollex11Conn& conn, int direction) {
    ErrorBlock(kModule, "IndexMoveLevel", {}, [&] {
        if (moveDenied()) return;
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) vb::Err().Raise(91, QStringLiteral("没有选定的节点"));
        if (NodeKey(node) == QLatin1String("0K")) return;
        QTreeWidgetItem* oldParent = node->parent();
        const int from = indexIn(tree, node);
        QTreeWidgetItem* newParent = nullptr;
        int newIndex = 0;
        if (direction <= 0) {
            const QList<QTreeWidgetItem*> siblings = siblingsOf(tree, node);
            const int at = int(siblings.indexOf(node));
            if (at <= 0) return; // no previous sibling
            newParent = siblings[at - 1];
            // The count includes records and placeholders, so the node lands behind everything the
            // new parent already shows.
            newIndex = newParent->childCount();
        } else {
            if (!oldParent) return; // a top-level node
            // Null when the old parent is itself at top level. The node then becomes a top-level
            // one and is stored with ParentID 0.
            newParent = oldParent->parent();
            // Taken while the node is still in the tree, which is harmless here: removing a child
            // does not shift its parent. A parent at index 2 gives 3.
            newIndex = indexIn(tree, oldParent) + 1;
        }
        const int newParentID = newParent ? NodeID(newParent) : 0;
        // Kept in a variable because the node may be deleted below, before FindNode needs its ID.
        const int id = NodeID(node);
        // A group not opened yet gets the node from its own load, in its stored place.
        const bool unloaded = newParent && IsUnloaded(newParent);
        const bool expanded = node->isExpanded();
        take(tree, node);
        const QString table = TreeTable(tree);
        // Only the parent changes: the group keeps the order number it had among its former siblings.
        if (!conn.ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" Set ParentID=? Where ID =?"),
                           {newParentID, id})) {
            // Nothing else was added or removed since the node was taken, so its old index still
            // fits.
            insertAt(tree, oldParent, from, node); // the table is as it was: so is the tree
            node->setExpanded(expanded);
            tree->setCurrentItem(node);
            vdb::RaiseDbError(conn);
        }
        if (unloaded) {
            // The row already has its new parent, so loading that parent creates the node again.
            // Keeping this item as well would leave two with the same key. Its subtree goes with
            // it.
            delete node;
            newParent->setExpanded(true); // the window's handler loads it
            // Makes the freshly loaded node the current one, in place of the deleted item.
            FindNode(tree, id);
        } else {
            insertAt(tree, newParent, newIndex, node);
            node->setExpanded(expanded);
            tree->setCurrentItem(node);
        }
    });
}

// Flattens the entries of one list, or those of the whole table when listID is below 1, by setting
// ParentID to 0. Order numbers are left alone. The tree is not rearranged node by node but emptied
// and loaded again from the table.
void IndexMoveAllToRoot(QTreeWidget* tree, vdb::Vollex11Conn& conn, int listID) {
    ErrorBlock(kModule, "IndexMoveAllToRoot", {}, [&] {
        if (moveDenied()) return;
        const QString table = TreeTable(tree);
        if (table.toLower() != QLatin1String("pub_typedetail")) return; // the lookup-list entries only
        const bool ok =
            listID < 1 ? conn.Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ParentID=0 "))
                       : conn.ExecuteP(QStringLiteral("Update ") + table +
                                           QStringLiteral(" Set ParentID=0 Where ObjID=?"),
                                       {listID});
        if (!ok) vdb::RaiseDbError(conn);
        ClearTreeNodes(tree);
        bool showCode = false;
        QString condition = QStringLiteral("objid=") + QString::number(listID);
        LoadIndex(tree, conn, nullptr, 0, showCode, QString(), condition);
    });
}

// Copies a node and, recursively, all its children under newParent. The added M keeps a copy's key
// apart from its original's, "12K" becoming "12KM", so both can stand in one tree. ResetNodeKeys
// later rebuilds such keys from the node IDs. The result is null when the copy fails.
QTreeWidgetItem* CopyChildNodes(QTreeWidgetItem* node, QTreeWidgetItem* newParent, QTreeWidget* tree) {
    return ErrorBlock(kModule, "CopyChildNodes", {}, static_cast<QTreeWidgetItem*>(nullptr), [&] {
        QTreeWidgetItem* copy = AddNode(tree, newParent, NodeKey(node) + u'M', node->text(0),
                                        node->data(0, ImageRole).toInt(), 0);
        // The tag counts levels: under a parent tagged 2 the copy gets 3, and its children, copied
        // below it, get 4.
        SetNodeTag(copy, NodeTag(newParent).toDouble() + 1);
        const int n = node->childCount();
        for (int i = 0; i < n; ++i)
            CopyChildNodes(node->child(i), copy, tree);
        return copy;
    });
}

void ResetNodeKeys(QTreeWidgetItem* node) {
    ErrorBlock(kModule, "ResetNodeKeys", {}, [&] {
        // A placeholder keeps its key, since that ending is what isGroupNode knows it by.
        if (NodeKey(node).endsWith(QStringLiteral("\rT"))) return;
        SetNodeKey(node, QString::number(NodeID(node)) + u'K');
        for (int i = 0; i < node->childCount(); ++i)
            ResetNodeKeys(node->child(i));
    });
}

QTreeWidgetItem* DropHighlight(const QTreeWidget* tree) {
    // The highlight is stored as a key and not as a pointer, so a node deleted in the meantime
    // leaves nothing dangling.
    return NodeByKey(tree, tree->property("DropHighlight").toString());
}

void IndexDragOver(QTreeWidget* tree, const QPoint& pos, int& effect) {
    ErrorBlock(kModule, "IndexDragOver", {}, [&] {
        QTreeWidgetItem* target = tree->itemAt(pos);
        bool allowed = false;
        if (target) {
            // Leaves before the effect and highlight are written. Over empty space this test is
            // not reached, and both are reset below.
            if (!gDragSource) return;
            // The grid must stand on a data row below its fixed rows. The current group and the
            // node "0K" take no drop. For a source of another type the cast gives null and the
            // drop stays refused.
            if (auto* grid = qobject_cast<vgrid::FlexGrid*>(gDragSource))
                allowed = grid->Row() >= grid->FixedRows() && target != tree->currentItem() &&
                          NodeKey(target) != QLatin1String("0K");
        }
        effect = allowed ? 2 : 0;
        tree->setProperty("DropHighlight", allowed ? NodeKey(target) : QString());
    });
}

// Lists a subtree's group IDs with children ahead of their parent. For group 5 with children 7 and
// 8, and 9 under 7, the call on 7 gives "9,7" and the whole "9,7,8,5". Only nodes present in the
// tree are found, so groups not loaded yet are missing. A failure gives "0", which still fits into
// an ID list.
QString GetNodeChildIndexS(const QTreeWidgetItem* node) {
    return ErrorBlock(kModule, "GetNodeChildIndexS", {}, QStringLiteral("0"), [&] {
        QString list;
        for (int i = 0; i < node->childCount(); ++i)
            if (isGroupNode(node->child(i))) list += GetNodeChildIndexS(node->child(i)) + u',';
        return list + QString::number(NodeID(node));
    });
}

// Lists the selected entry's ID and those of its descendants, the selected one first. Without a
// selection the result is empty, not "0".
QString GetChildIndex(const QComboBox* combo) {
    const int sel = combo->currentIndex();
    if (sel < 0) return QString();
    auto idAt = [&](int i) {
        return QString::number(int(ReadIDNumber(combo->itemData(i, KeyRole).toString())));
    };
    const int indent = combo->itemData(sel, IndentRole).toInt();
    QString list = idAt(sel);
    // The combo is flat, so a subtree is the run of following entries with a deeper indent. With
    // indents 0, 1, 2, 1, 0 and index 1 selected, index 2 is added and index 3 ends the run.
    for (int i = sel + 1; i < combo->count() && combo->itemData(i, IndentRole).toInt() > indent; ++i)
        list += u',' + idAt(i);
    return list;
}

} // namespace mdlIndex
