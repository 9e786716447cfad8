// Adding, deleting, hiding and renaming groups in the tree and the group table together. The table
// changes first, in one transaction; the tree follows only what was stored.
#include "app/session.h"
#include "core/error_block.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QTreeWidget>

namespace mdlIndex {
namespace {

const char* kModule = "mdlIndex";
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

vdb::RecordsetPtr rowOf(vdb::Vollex11Conn& conn, const QString& table, int id) {
    auto rs =
        conn.OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
    if (!rs) vdb::RaiseDbError(conn);
    return rs;
}

// A NUL cannot be stored on PostgreSQL and cuts the text on SQLite: it fails before any statement,
// as a statement that cannot take it would, with the database layer's words in the error log.
void failOnNul(std::initializer_list<QString> texts) {
    QString why;
    for (const QString& t : texts)
        if (!vdb::CheckBoundText(t, &why)) vb::Err().Raise(vb::ErrNo::DbFailure, why);
}

bool nameTaken(vdb::Vollex11Conn& conn, const QString& table, const QString& name) {
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select ID From ") + table + QStringLiteral(" Where Name=?"),
                                  {name});
    if (!rs) vdb::RaiseDbError(conn);
    if (rs->IsEmpty()) return false;
    MsgBox(QStringLiteral("分组[") + name + QStringLiteral("]已经存在，请重新输入！"), vbExclamation);
    return true;
}

void exec(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    if (!conn.ExecuteP(sql, params, 600)) vdb::RaiseDbError(conn);
}

// Rows of the table below the group, hidden ones included: deleting their parent would leave them
// where no tree reaches them.
bool hasChildRows(vdb::Vollex11Conn& conn, const QString& table, int id) {
    const QVariant n = conn.Scalar(
        QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ParentID=?"), {id});
    if (!n.isValid()) vdb::RaiseDbError(conn);
    return n.toLongLong() > 0;
}

bool isTag(const QTreeWidgetItem* node, int value) {
    const QVariant tag = NodeTag(node);
    return tag.toDouble() == value;
}

std::optional<GroupInput> askGroup(QTreeWidget* tree, const QString& code, const QString& name) {
    const GroupDialogHandler& h = mdlLinks::Data().groupDialog;
    if (!h) return std::nullopt;
    return h(tree->window(), QStringLiteral("分组维护"), code, name);
}

} // namespace

bool GroupRightDenied(int position, const QString& reason) {
    return mdlSystem::RightDeniedMsg(1034, position, reason);
}

void AddRootAllNode(QTreeWidget* tree, vdb::Vollex11Conn& conn) {
    const QString table = TreeTable(tree);
    const int id = InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
        return conn.ExecuteP(
            QStringLiteral("Insert Into ") + table +
                QStringLiteral(" (ID, ParentID, OrderNo, Code, Name) Values (?, 0, 1, '', ?)"),
            {newID, QStringLiteral("所有")});
    });
    QTreeWidgetItem* node = AddNode(tree, nullptr, QString::number(id) + u'K', QStringLiteral("所有"), 1, 2);
    SetNodeTag(node, qint16(0));
}

void IndexAdd(QTreeWidget* tree, vdb::Vollex11Conn& conn, int mode) {
    ErrorBlock(kModule, "IndexAdd", {}, [&] {
        if (GroupRightDenied(2, QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"))) return;
        if (tree->topLevelItemCount() == 0) {
            AddRootAllNode(tree, conn);
            return;
        }
        QTreeWidgetItem* selected = tree->currentItem();
        QTreeWidgetItem* anchor = nullptr;
        if (mode == 1) {
            anchor = selected ? selected : tree->topLevelItem(0);
        } else {
            if (!selected) vb::Err().Raise(91, QStringLiteral("没有选定的节点"));
            anchor = selected->parent();
            if (!anchor) {
                MsgBox(QStringLiteral("该节点为根节点，不能增加同级节点！"), vbExclamation);
                return;
            }
        }
        const QString table = TreeTable(tree);
        const int anchorID = NodeID(anchor);
        // The root "0K" has no row: below it a group is a top-level one, with a path of its own ID.
        const bool atRoot = NodeKey(anchor) == QLatin1String("0K");
        auto rs = atRoot ? conn.OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"))
                         : rowOf(conn, table, anchorID);
        if (!rs) vdb::RaiseDbError(conn);
        if (!atRoot && rs->IsEmpty()) return;
        const bool hasRelKey = rs->HasField(QStringLiteral("RelKey"));
        // Some trees (the report definitions) keep no code: their rows get a name only.
        const bool hasCode = rs->HasField(QStringLiteral("Code"));
        const QString relKey = hasRelKey && !atRoot ? text(rs->Value(QStringLiteral("RelKey"))) : QString();
        const QString anchorCode = hasCode && !atRoot ? text(rs->Value(QStringLiteral("Code"))) : QString();
        rs.reset();

        const auto input = askGroup(tree, anchorCode, QString());
        if (!input) return;
        const QString name = input->name.trimmed(), code = input->code.trimmed();
        if (name.isEmpty()) {
            MsgBox(QStringLiteral("分组名称不能为空！"), vbExclamation);
            return;
        }
        failOnNul({name, code});
        if (nameTaken(conn, table, name)) return;

        anchor->setExpanded(true); // a lazy tree loads the anchor's groups first
        const bool unloaded = IsUnloaded(anchor);
        vdb::TransGuard guard(conn);
        if (!guard.Begun()) vdb::RaiseDbError(conn);
        const QVariant last = conn.Scalar(QStringLiteral("Select Max(OrderNo) From ") + table +
                                              QStringLiteral(" Where ParentID=?"),
                                          {anchorID});
        const int orderNo = last.isNull() ? 0 : last.toInt() + 1;
        const int id = InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int newID) {
            QString cols = QStringLiteral("ID, ParentID, OrderNo, Name");
            QVariantList values{newID, anchorID, orderNo, name};
            if (hasCode) {
                cols += QStringLiteral(", Code");
                values << code;
            }
            if (hasRelKey) {
                cols += QStringLiteral(", RelKey");
                values << relKey + u',' + QString::number(newID);
            }
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < values.size(); ++i)
                marks += QStringLiteral(", ?");
            return conn.ExecuteP(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + cols +
                                     QStringLiteral(") Values (") + marks + u')',
                                 values);
        });
        QTreeWidgetItem* node = AddNode(tree, anchor, QString::number(id) + u'K', name, 1, 2);
        SetNodeTag(node, NodeTag(anchor).toDouble() + 1);
        if ((!unloaded && !RenumberSiblings(tree, node, conn)) || !guard.Commit()) {
            delete node;
            vdb::RaiseDbError(conn);
        }
        tree->setCurrentItem(node);
    });
}

void IndexDel(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable, bool allowed,
              bool topLevelDeletable) {
    ErrorBlock(kModule, "IndexDel", {}, [&] {
        if (GroupRightDenied(4, QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"))) return;
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) return;
        if (isTag(node, 1) && !topLevelDeletable) {
            MsgBox(QStringLiteral("根目录不能删除！"), vbExclamation);
            return;
        }
        const QString table = TreeTable(tree);
        const int id = NodeID(node);
        // Any node under it counts (a placeholder, a record hung under it), and so do sub-groups the
        // tree leaves out.
        if (isTag(node, 0) || node->childCount() > 0 || !allowed || hasChildRows(conn, table, id)) {
            MsgBox(QStringLiteral("不能删除此目录,请先删除该目录的子目录!\n\n"), vbExclamation);
            return;
        }
        if (MsgBox(QStringLiteral("确实要删除分组：\n\n") + node->text(0) +
                       QStringLiteral("吗？删除后该分组所属的信息将会转移到所有分组下！"),
                   vbOKCancel | vbQuestion) != vbOK)
            return;
        vdb::TransGuard guard(conn);
        if (!guard.Begun()) vdb::RaiseDbError(conn);
        exec(conn, QStringLiteral("Delete From ") + table + QStringLiteral(" Where ID =?"), {id});
        if (!dataTable.isEmpty())
            exec(conn,
                 QStringLiteral("Update ") + dataTable + QStringLiteral(" Set GroupID=0 where GroupID=?"),
                 {id});
        if (!guard.Commit()) vdb::RaiseDbError(conn);
        delete node;
    });
}

void IndexHide(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable, int hide) {
    (void)dataTable; // hiding leaves the records where they are
    ErrorBlock(kModule, "IndexHide", {}, [&] {
        QTreeWidgetItem* node = tree->currentItem();
        if (!node) return;
        if (isTag(node, 1)) {
            MsgBox(QStringLiteral("根目录不能隐藏！"), vbExclamation);
            return;
        }
        const QString table = TreeTable(tree);
        const int id = NodeID(node);
        if (isTag(node, 0) || node->childCount() > 0) {
            MsgBox(QStringLiteral("不能隐藏此目录,请先删隐藏该目录的子目录!\n\n"), vbExclamation);
            return;
        }
        if (MsgBox(QStringLiteral("确实要隐藏分组：\n\n") + node->text(0) +
                       QStringLiteral("吗？隐藏后该分组所属的信息将会转移到所有分组下！"),
                   vbOKCancel | vbQuestion) != vbOK)
            return;
        exec(conn, QStringLiteral("Update  ") + table + QStringLiteral(" Set IsHide=? Where ID =?"),
             {hide == 1 ? 1 : 0, id});
        if (hide == 1) delete node;
    });
}

namespace {

// Stores the new name and code (code null: unchanged) with the records filed under the old name.
void storeRename(vdb::Vollex11Conn& conn, const QString& table, const QString& dataTable, int id,
                 const QString& oldName, const QString& name, const QString* code) {
    vdb::TransGuard guard(conn);
    if (!guard.Begun()) vdb::RaiseDbError(conn);
    exec(conn, QStringLiteral("Update ") + table + QStringLiteral(" Set Name =? Where ID =?"), {name, id});
    if (code)
        exec(conn, QStringLiteral("Update ") + table + QStringLiteral(" Set Code =? Where ID =?"),
             {*code, id});
    if (!dataTable.isEmpty())
        exec(conn,
             QStringLiteral("Update ") + dataTable + QStringLiteral(" Set GroupName =? Where GroupName =?"),
             {name, oldName});
    if (!guard.Commit()) vdb::RaiseDbError(conn);
}

} // namespace

void IndexReName(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable) {
    ErrorBlock(kModule, "IndexReName", {}, [&] {
        if (GroupRightDenied(3, QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"))) return;
        QTreeWidgetItem* node = tree->currentItem();
        if (!node || isTag(node, 0)) return;
        const QString table = TreeTable(tree);
        const int id = NodeID(node);
        auto rs = rowOf(conn, table, id);
        if (rs->IsEmpty()) return;
        const bool hasCode = rs->HasField(QStringLiteral("Code"));
        const QString oldCode = hasCode ? text(rs->Value(QStringLiteral("Code"))) : QString();
        const QString oldName = text(rs->Value(QStringLiteral("Name")));
        rs.reset();
        const auto input = askGroup(tree, oldCode, oldName);
        if (!input) return;
        const QString name = input->name.trimmed(), code = input->code.trimmed();
        if (name.isEmpty()) return;
        failOnNul({name, code});
        storeRename(conn, table, dataTable, id, oldName, name, hasCode ? &code : nullptr);
        node->setText(0, node->text(0).contains(u'|') ? code + u'|' + name : name);
    });
}

void IndexReNameEx(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable) {
    ErrorBlock(kModule, "IndexReNameEx", {}, [&] {
        if (GroupRightDenied(3, QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！"))) return;
        QTreeWidgetItem* node = tree->currentItem();
        if (!node || isTag(node, 0)) return;
        const QString shown = node->text(0);
        const int dot = int(shown.indexOf(u'.'));
        const QString prefix = dot < 0 ? QString() : shown.left(dot + 1);
        const QString oldText = shown.mid(prefix.size());
        const QString name =
            InputBox(QStringLiteral("请输入目录 [") + oldText + QStringLiteral("] 的新名称："), QString(), oldText);
        if (name.isEmpty()) return;
        failOnNul({name});
        const QString table = TreeTable(tree);
        const int id = NodeID(node);
        auto rs = rowOf(conn, table, id);
        if (rs->IsEmpty()) return;
        const QString oldName = text(rs->Value(QStringLiteral("Name")));
        rs.reset();
        storeRename(conn, table, dataTable, id, oldName, name, nullptr);
        node->setText(0, prefix + name);
    });
}

} // namespace mdlIndex
