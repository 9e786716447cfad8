// Group rights as check marks of a group tree, and finding a record's node in a lazy tree.
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QSet>
#include <QTreeWidget>

namespace mdlIndex {
namespace {

const char* kTreePermModule = "mdlIndex";

// The user of a rights command: the argument, else the selected user node's.
int userOf(const QTreeWidgetItem* selected, int userID) {
    // Reads the node only for an ID below 1, but callers make sure beforehand that one is
    // selected.
    return userID >= 1 ? userID : NodeID(selected);
}

// Shared by loading and saving so that both address the same row. Values are bound in the order
// user, role, and the role is base + gSoftID in both places.
QString permSelect() {
    return QStringLiteral("Select * From Sys_Permission Where UserID=? And RoleID=?");
}

} // namespace

// Joins the IDs of the checked groups, each with a bar before it, and closes with one more. Groups
// 3 and 12 give "|3|12|", no checked group gives "|". PermGrants depends on the bars at both ends.
QString PermStringOf(const QTreeWidget* groupTree) {
    QString text;
    for (QTreeWidgetItem* node : AllNodes(groupTree))
        if (node->checkState(0) == Qt::Checked) text += u'|' + QString::number(NodeID(node));
    return text + u'|';
}

bool PermGrants(const QString& permString, int groupID) {
    // Searching with both bars matches whole IDs only: in "|3|12|" group 12 is found, while group
    // 1, sought as "|1|", is not.
    return permString.contains(u'|' + QString::number(groupID) + u'|');
}

// Shows a user's stored rights as check marks. When the selected node is missing or has children
// it returns before touching the tree, so the marks shown before remain.
void LoadUserGroupPerm(QTreeWidget* userTree, QTreeWidget* groupTree, int base, int userID) {
    ErrorBlock(kTreePermModule, "LoadUserGroupPerm", {}, [&] {
        QTreeWidgetItem* selected = userTree->currentItem();
        if (!selected || selected->childCount() > 0) return; // a group, not a user
        const int user = userOf(selected, userID);
        // Cleared before the query, because a user without a stored row leaves the method early
        // and must not be shown with the marks of the one before.
        for (QTreeWidgetItem* node : AllNodes(groupTree))
            node->setCheckState(0, Qt::Unchecked);
        if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
        auto rs = gSession.DbConn->OpenRecordsetP(permSelect(), {user, base + gSoftID});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->IsEmpty()) return;
        const QVariant v = rs->Value(QStringLiteral("PermString"));
        const QString perm = v.isNull() ? QString() : v.toString();
        // The outer bars would yield empty parts. Skipping them turns "|3|12|" into 3 and 12, and
        // "|" into an empty list.
        const QStringList parts = perm.split(u'|', Qt::SkipEmptyParts);
        // Read as PermGrants reads it, once for every node.
        const QSet<QString> granted(parts.begin(), parts.end());
        for (QTreeWidgetItem* node : AllNodes(groupTree))
            if (granted.contains(QString::number(NodeID(node)))) node->setCheckState(0, Qt::Checked);
    });
}

// Stores the check marks of the group tree for one user and role, in the form that
// LoadUserGroupPerm reads back. An empty set of marks is saved too, as "|".
void SaveUserGroupPerm(QTreeWidget* userTree, QTreeWidget* groupTree, int base, int userID) {
    ErrorBlock(kTreePermModule, "SaveUserGroupPerm", {}, [&] {
        QTreeWidgetItem* selected = userTree->currentItem();
        if (!selected) {
            MsgBox(QStringLiteral("请选定要保存的用户！"), vbExclamation);
            return;
        }
        if (selected->childCount() > 0) {
            MsgBox(QStringLiteral("请选定要授权的用户"), vbExclamation);
            return;
        }
        const int user = userOf(selected, userID);
        const QString perm = PermStringOf(groupTree);
        if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        const int role = base + gSoftID;
        auto rs = conn.OpenRecordsetP(permSelect(), {user, role});
        if (!rs) vdb::RaiseDbError(conn);
        // An update that matches no row is no error in SQL, so the row is looked up first to
        // choose between insert and update.
        if (rs->IsEmpty()) {
            InsertWithNewID(conn, QStringLiteral("Sys_Permission"), QStringLiteral("ID"), [&](int id) {
                return conn.ExecuteP(
                    QStringLiteral(
                        "Insert Into Sys_Permission (ID, UserID, RoleID, PermString) Values (?, ?, ?, ?)"),
                    {id, user, role, perm});
            });
        } else if (!conn.ExecuteP(
                       QStringLiteral("Update Sys_Permission Set PermString=? Where UserID=? And RoleID=?"),
                       {perm, user, role})) {
            vdb::RaiseDbError(conn);
        }
        MsgBox(QStringLiteral("已经成功保存！"), vbInformation);
        if (auto* source = mdlLinks::Data().permissions) source->InitUserGroupPerm(base, user);
    });
}

// Sets or inverts the marks of all nodes in memory; nothing is saved here. The mode is compared
// without regard to case, and an unknown one changes nothing. Inverting turns a partly checked
// node into a checked one.
void SelectTree(QTreeWidget* tree, const QString& modeArg) {
    const QString mode = modeArg.toLower();
    for (QTreeWidgetItem* node : AllNodes(tree)) {
        if (mode == QLatin1String("selall"))
            node->setCheckState(0, Qt::Checked);
        else if (mode == QLatin1String("unselall"))
            node->setCheckState(0, Qt::Unchecked);
        else if (mode == QLatin1String("unsel"))
            node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Searches only nodes already in the tree, and selects the one found as a side effect. When it
// returns null, the current item stays as it was.
QTreeWidgetItem* FindNode(QTreeWidget* tree, int id) {
    QTreeWidgetItem* node = NodeByKey(tree, QString::number(id) + u'K');
    if (node) tree->setCurrentItem(node);
    return node;
}

void LoadParentNodes(vdb::Vollex11Conn& conn, QTreeWidget* tree, int id, const QString& condition,
                     int loader) {
    ErrorBlock(kTreePermModule, "LoadParentNodes", {}, [&] {
        const QString chain = GetParentChain(conn, id, TreeTable(tree));
        if (chain.isEmpty()) return;
        const QStringList ids = chain.split(u',');
        // Runs from the end of the chain to its start, as a group can be found in the tree only
        // after the group above it has loaded its children.
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            QTreeWidgetItem* node = FindNode(tree, it->toInt());
            // An ancestor that is not in the tree is passed over, and the remaining ones are still
            // tried.
            if (!node) continue;
            bool showCode = false;
            QString cond = condition;
            // This loader gets no condition, so the caller's condition takes effect only with the
            // other one.
            if (loader == 1)
                LoadIndexEx(tree, conn, node, 0, false, QString());
            else
                LoadIndex(tree, conn, node, 0, showCode, QString(), cond);
        }
    });
}

// Tries the nodes already loaded, then loads the ancestors' children and tries once more. It
// returns null if the node is still not there. By then the current item may have moved to an
// ancestor, since LoadParentNodes selects each one it finds.
QTreeWidgetItem* FindNodeByDB(vdb::Vollex11Conn& conn, QTreeWidget* tree, int id, const QString& condition,
                              int loader) {
    if (QTreeWidgetItem* node = FindNode(tree, id)) return node;
    LoadParentNodes(conn, tree, id, condition, loader);
    return FindNode(tree, id);
}

} // namespace mdlIndex
