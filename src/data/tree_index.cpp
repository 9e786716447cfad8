#include "data/tree_index.h"

#include "app/session.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace mdlIndex {

QString TreeTable(const QWidget* w) {
    return w ? w->property("Tag").toString() : QString();
}
void SetTreeTable(QWidget* w, const QString& table) {
    w->setProperty("Tag", table);
}
QString NodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, KeyRole).toString() : QString();
}
void SetNodeKey(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, KeyRole, key);
}
QVariant NodeTag(const QTreeWidgetItem* node) {
    return node ? node->data(0, TagRole) : QVariant();
}
void SetNodeTag(QTreeWidgetItem* node, const QVariant& tag) {
    node->setData(0, TagRole, tag);
}
int NodeID(const QTreeWidgetItem* node) {
    return int(ReadIDNumber(NodeKey(node)));
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& key, const QString& text,
                         int image, int selectedImage) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    SetNodeKey(node, key);
    node->setText(0, text);
    if (image > 0) {
        node->setData(0, ImageRole, image);
        // Odd pictures are closed folders, even ones open folders.
        node->setIcon(
            0, QApplication::style()->standardIcon(image % 2 ? QStyle::SP_DirIcon : QStyle::SP_DirOpenIcon));
    }
    if (selectedImage > 0) node->setData(0, SelectedImageRole, selectedImage);
    return node;
}

QList<QTreeWidgetItem*> AllNodes(const QTreeWidget* tree) {
    QList<QTreeWidgetItem*> nodes;
    if (!tree) return nodes;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        if (!NodeKey(*it).endsWith(QStringLiteral("\rT"))) nodes << *it; // placeholders are no nodes
    return nodes;
}

QTreeWidgetItem* NodeByKey(const QTreeWidget* tree, const QString& key) {
    if (!tree) return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        if (NodeKey(*it) == key) return *it;
    return nullptr;
}

bool IsUnloaded(const QTreeWidgetItem* node) {
    return node && node->childCount() > 0 && NodeKey(node->child(0)) == GetTempChildKey(NodeKey(node));
}

QString GetTempChildKey(const QString& key) {
    return key + QChar(13) + u'T';
}

bool NodeKeyExists(const QString& key, const QTreeWidget* tree) {
    return NodeByKey(tree, key) != nullptr;
}

bool IsExistRsField(const vdb::Recordset* rs, const QString& field) {
    if (!rs) return false;
    const QString wanted = field.toLower();
    for (int i = 0; i < rs->FieldCount(); ++i)
        if (rs->FieldAt(i).Name.toLower() == wanted) return true;
    return false;
}

// ---- look-ups ----------------------------------------------------------------------------------

QVariant GetParentName(vdb::Vollex11Conn& conn, int id, const QString& table, QString& name) {
    auto rs = conn.OpenRecordsetP(
        QStringLiteral("Select ParentID,Name From ") + table + QStringLiteral(" Where ID=?"), {id});
    if (!rs || rs->IsEmpty()) return {};
    name = rs->Value(1).isNull() ? QString() : rs->Value(1).toString();
    return int(ReadIDNumber(rs->Value(0).toString()));
}

QString GetParentNodeName(vdb::Vollex11Conn& conn, int id, const QString& table) {
    QString own;
    const QVariant parent = GetParentName(conn, id, table, own);
    if (!parent.isValid()) return QString();
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select Name From ") + table + QStringLiteral(" Where ID=?"),
                                  {parent.toInt()});
    if (!rs || rs->IsEmpty() || rs->Value(0).isNull()) return QString();
    return rs->Value(0).toString();
}

QString GetParentChain(vdb::Vollex11Conn& conn, int id, const QString& table) {
    QStringList chain;
    QSet<int> seen{id};
    int current = id;
    for (;;) {
        QString name;
        const QVariant parent = GetParentName(conn, current, table, name);
        const int p = parent.isValid() ? parent.toInt() : 0;
        if (p == 0 || seen.contains(p)) break; // the top, a missing row, or a loop
        chain << QString::number(p);
        seen.insert(p);
        current = p;
    }
    return chain.join(QLatin1Char(','));
}

QString GetParentChain(SessionRecord& session, int id, const QString& table) {
    return session.DbConn ? GetParentChain(*session.DbConn, id, table) : QString();
}

QVariant GetDftDeptID(const QString& table) {
    if (gSession.UseDftDept != 1) return {};
    auto rs = mdlJxc::GetRsByName(gSession.UserDept, table);
    if (!rs) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无法读取 ") + table);
    if (rs->IsEmpty()) return {};
    return int(ReadIDNumber(rs->Value(QStringLiteral("ID")).toString()));
}

} // namespace mdlIndex

namespace mdlJxc {

std::shared_ptr<vdb::Recordset> GetRsByName(const QString& name, const QString& table) {
    return ErrorBlock("mdlJXC", "GetRsByName", {}, std::shared_ptr<vdb::Recordset>(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
        auto rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("Select * From ") + table + QStringLiteral("  Where Name=?"), {name});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        return rs;
    });
}

std::shared_ptr<vdb::Recordset> OpenRsByID(int id, vdb::Vollex11Conn* conn, const QString& table) {
    if (!conn) conn = gSession.DbConn.get();
    if (!conn) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("帐套未打开"));
    auto rs =
        conn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ID=?"), {id});
    if (!rs) vdb::RaiseDbError(*conn);
    return rs;
}

} // namespace mdlJxc
