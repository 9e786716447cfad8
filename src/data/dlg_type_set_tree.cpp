// The category maintenance window: entries of a list kept as a tree (ParentID), added beside or
// below a node, edited, moved up, down, out and in, deleted and repaired with the tree services, and
// picked by a double-click on a leaf.
#include "data/dlg_type_set.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "data/data_links.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QTreeWidget>

namespace {

// Given to ErrorBlock in place of the window, so errors in IndexAddDlg and IndexEdit are reported
// under this name.
const char* kModule = "mdlIndex";

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// Adding and editing both build the label here, so they look alike: code "01" and name "Desk" give
// "01|Desk", and an empty code gives "|Desk".
QString nodeText(const QString& code, const QString& name) {
    return code + u'|' + name;
}

// Code and name of an entry through the code-and-name box; nullopt when cancelled or absent.
std::optional<mdlIndex::GroupInput> askEntry(QWidget* owner, const QString& code, const QString& name) {
    const mdlIndex::GroupDialogHandler& h = mdlLinks::Data().groupDialog;
    // Without a handler the answer is the same as for a cancelled box, so callers stop before
    // writing anything.
    if (!h) return std::nullopt;
    return h(owner, QStringLiteral("类别维护"), code, name);
}

} // namespace

// Runs when the user opens a node, and is also called by IndexAddDlg to load a closed node before
// an entry is placed below it.
void dlgTypeSet::treeRight_Expand(QTreeWidgetItem* node) {
    if (!mDbAdo) return;
    bool showCode = false;
    QString condition;
    mdlIndex::LoadIndex(treeRight, *mDbAdo, node, 0, showCode, QString(), condition);
}

void dlgTypeSet::treeRight_DblClick() {
    QTreeWidgetItem* node = treeRight->currentItem();
    // A node with children is no choice, and without mfrmParent there is no window waiting for
    // one.
    if (!node || node->childCount() > 0 || !mfrmParent) return;
    hideWithResult();
}

// Tree commands: 9 add beside, 10 add below, 11 up, 12 down, 13 edit, 14 delete, 17 repair;
// -1 one level out, -2 one level in. Adding, editing and deleting need the rights the grid's own do.
void dlgTypeSet::treeCommand(int id) {
    vdb::Vollex11Conn& conn = db();
    switch (id) {
    case 9:
    case 10:
        // The numbers passed to editDenied are those of ProcType: 2 for adding, 4 for deleting; 3
        // stands for editing.
        if (!editDenied(2)) IndexAddDlg(treeRight, conn, id == 10 ? 1 : 0);
        break;
    case 11:
    case 12:
        mdlIndex::IndexMove(treeRight, conn, id == 11 ? 0 : 1);
        break;
    case 13:
        if (!editDenied(3)) IndexEdit(treeRight, conn, QString());
        break;
    case 14:
        // Entries have no records filed under them: nothing else moves when one goes.
        if (!editDenied(4)) mdlIndex::IndexDel(treeRight, conn, QString(), true, true);
        break;
    case 17:
        mdlIndex::IndexMoveAllToRoot(treeRight, conn, listID());
        break;
    case -1:
        // The sign turns round here: command -1 passes 1 to go out, command -2 passes -1 to go in.
        mdlIndex::IndexMoveLevel(treeRight, conn, 1);
        break;
    case -2:
        mdlIndex::IndexMoveLevel(treeRight, conn, -1);
        break;
    default:
        break;
    }
}

// The row is stored first, then tied to its parent and list, then shown as a node, and numbered
// last. Each early return before the insert leaves the table unchanged.
void dlgTypeSet::IndexAddDlg(QTreeWidget* tree, vdb::Vollex11Conn& conn, int lAddType) {
    ErrorBlock(kModule, "IndexAdd", {}, [&] {
        const QString table = mdlIndex::TreeTable(tree);
        // Owned rows carry the list's ID in ObjID, by which treeNavigate_NodeClick finds them;
        // rows of other tables get no ObjID here.
        const bool owned =
            table.compare(QLatin1String("Pub_TypeDetail"), Qt::CaseInsensitive) == 0 || mlngTypeListMode != 0;
        // An empty tree gets just its root and the command ends without asking for an entry; the
        // next add has a node to start from.
        if (tree->topLevelItemCount() == 0) {
            mdlIndex::AddRootAllNode(tree, conn);
            // The root belongs to this list, or the list would not find it again.
            if (owned && tree->topLevelItemCount() > 0)
                conn.ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" set ObjID=? Where ID=?"),
                              {listID(), mdlIndex::NodeID(tree->topLevelItem(0))}, 600);
            return;
        }
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) vb::Err().Raise(91, QStringLiteral("没有选定的节点"));
        // The parent is taken from the stored row, not from the tree. If the row has gone
        // meanwhile, nothing is added.
        auto rs =
            conn.OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"),
                                {mdlIndex::NodeID(node)});
        if (!rs) vdb::RaiseDbError(conn);
        if (rs->EOF_()) return;
        // For a node with ID 7 under parent 3, adding below gives parent 7 and adding beside gives
        // parent 3.
        const int parent = lAddType == 1
                               ? int(mdlIndex::ReadIDNumber(textOf(rs->Value(QStringLiteral("ID")))))
                               : int(mdlIndex::ReadIDNumber(textOf(rs->Value(QStringLiteral("ParentID")))));
        // Released before the input box or window opens, so no recordset is held while the user
        // types.
        rs.reset();
        int newID = 0;
        // The input window writes to the account set; the configuration's type sets keep the box.
        if (mdlLinks::Data().inputTreeEntry && &conn == gSession.DbConn.get()) {
            newID = mdlLinks::Data().inputTreeEntry(mdlMainWnd::Owner(), tree, mlngGridType, parent);
        } else {
            const auto entry = askEntry(this, QString(), QString());
            if (!entry) return;
            // InsertWithNewID supplies the ID and the lambda reports whether the insert succeeded.
            // OrderNo starts at 0 and gets its real value from RenumberSiblings at the end.
            newID = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int id) {
                return conn.ExecuteP(
                    QStringLiteral("Insert Into ") + table +
                        QStringLiteral(" (ID, ParentID, OrderNo, Code, Name) Values (?, ?, 0, ?, ?)"),
                    {id, parent, entry->code, entry->name});
            });
        }
        if (newID <= 0) return;
        // The input window hands back just an ID, so code and name are read from the stored row to
        // build the label.
        auto saved = conn.OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {newID});
        if (!saved) vdb::RaiseDbError(conn);
        if (saved->EOF_()) return;
        const QString text = nodeText(textOf(saved->Value(QStringLiteral("Code"))),
                                      textOf(saved->Value(QStringLiteral("Name"))));
        saved.reset();
        {
            // Parent and owner are written in one transaction, so an entry cannot end up under its
            // node yet outside its list. The braces end the guard before the tree is touched.
            vdb::TransGuard guard(conn);
            if (!guard.Begun()) vdb::RaiseDbError(conn);
            if (!conn.ExecuteP(QStringLiteral("Update ") + table +
                                   QStringLiteral(" set ParentID=? Where ID=?"),
                               {parent, newID}, 600))
                vdb::RaiseDbError(conn);
            if (owned &&
                !conn.ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" set ObjID=? Where ID=?"),
                               {listID(), newID}, 600))
                vdb::RaiseDbError(conn);
            if (!guard.Commit()) vdb::RaiseDbError(conn);
        }
        QTreeWidgetItem* added = new QTreeWidgetItem;
        // The key is the ID followed by K, such as "15K"; NodeByKey below needs this exact form to
        // recognise the entry.
        mdlIndex::SetNodeKey(added, QString::number(newID) + u'K');
        added->setText(0, text);
        added->setData(0, mdlIndex::ImageRole, 1);
        added->setData(0, mdlIndex::SelectedImageRole, 2);
        // The tag holds the depth: beside a node at level 2 the new one gets 2, below it 3.
        const double level = mdlIndex::NodeTag(node).toDouble();
        if (lAddType == 1) {
            // Loading an unopened node brings the new row with it.
            if (mdlIndex::IsUnloaded(node)) treeRight_Expand(node);
            // If loading has already brought the row, the spare item is deleted and the loaded one
            // used, or the entry would show twice. The spare has no parent yet, so deleting it
            // here disturbs no tree.
            if (QTreeWidgetItem* loaded = mdlIndex::NodeByKey(tree, mdlIndex::NodeKey(added))) {
                delete added;
                added = loaded;
                added->setText(0, text);
            } else {
                node->addChild(added);
            }
            mdlIndex::SetNodeTag(added, level + 1);
            node->setExpanded(true);
        } else {
            // The entry goes directly after the selected one, so beside index 2 it lands at 3. A
            // top-level node has no parent item, and the tree itself must take the insert.
            QTreeWidgetItem* p = node->parent();
            if (p)
                p->insertChild(p->indexOfChild(node) + 1, added);
            else
                tree->insertTopLevelItem(tree->indexOfTopLevelItem(node) + 1, added);
            mdlIndex::SetNodeTag(added, level);
        }
        tree->setCurrentItem(added);
        // Must follow the insertion, because the siblings are numbered by their places in the
        // tree.
        if (!mdlIndex::RenumberSiblings(tree, added, conn)) vdb::RaiseDbError(conn);
    });
}

void dlgTypeSet::IndexEdit(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& strTblChild) {
    (void)strTblChild;
    ErrorBlock(kModule, "IndexEdit", {}, [&] {
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) return;
        const QString table = mdlIndex::TreeTable(tree);
        const int id = mdlIndex::NodeID(node);
        // The box is filled from the stored row and not by splitting the label, since a code or
        // name may itself contain the bar.
        auto rs = conn.OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
        if (!rs) vdb::RaiseDbError(conn);
        if (rs->EOF_()) return;
        const QString code = textOf(rs->Value(QStringLiteral("Code")));
        const QString name = textOf(rs->Value(QStringLiteral("Name")));
        rs.reset();
        const auto entry = askEntry(this, code, name);
        if (!entry) return;
        if (!conn.ExecuteP(QStringLiteral("Update ") + table +
                               QStringLiteral(" Set Code=?, Name=? Where ID=?"),
                           {entry->code, entry->name, id}, 600))
            vdb::RaiseDbError(conn);
        // Reached only after the database took the change, so a refused edit leaves the old label
        // standing.
        node->setText(0, nodeText(entry->code, entry->name));
    });
}
