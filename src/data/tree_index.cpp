#include "data/tree_index.h"

#include "app/session.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QMultiHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Swallows the right button's presses, releases and double presses on a tree's viewport.
class RightButtonKeepsSelection : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace mdlIndex {

namespace {

// The keys of a tree's nodes, kept beside the tree from its model's signals so that a look-up by
// key costs no walk of the tree. It lives on the model and reads the nodes through the model's
// indexes only: while the widget is being destroyed its model still signals.
class NodeKeyIndex : public QObject {
public:
    explicit NodeKeyIndex(QAbstractItemModel* model) : QObject(model), m_model(model) {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (m_dirty) return;
                    for (int r = first; r <= last; ++r)
                        addSubtree(itemAt(m_model->index(r, 0, parent)));
                });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (m_dirty) return;
                    for (int r = first; r <= last; ++r)
                        removeSubtree(itemAt(m_model->index(r, 0, parent)));
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    if (m_dirty || (!roles.isEmpty() && !roles.contains(KeyRole))) return;
                    for (int r = from.row(); r <= to.row(); ++r)
                        rekey(itemAt(from.siblingAtRow(r)));
                });
        // A reset (clear) or a change of layout the rows cannot tell: built again on the next look-up.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { markDirty(); });
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { markDirty(); });
    }

    static NodeKeyIndex* of(const QTreeWidget* tree) {
        QAbstractItemModel* model = tree->model();
        auto* index = model->findChild<NodeKeyIndex*>(QString(), Qt::FindDirectChildrenOnly);
        return index ? index : new NodeKeyIndex(model);
    }

    QTreeWidgetItem* find(const QTreeWidget* tree, const QString& key) {
        if (key.isEmpty()) return nullptr;
        if (m_dirty) rebuild(tree);
        const auto range = m_byKey.equal_range(key);
        QTreeWidgetItem* best = nullptr;
        for (auto it = range.first; it != range.second; ++it)
            if (!best || before(*it, best)) best = *it; // a key met twice: the first in tree order
        return best;
    }

private:
    QAbstractItemModel* m_model;
    QMultiHash<QString, QTreeWidgetItem*> m_byKey;
    QHash<QTreeWidgetItem*, QString> m_keyOf;
    bool m_dirty = true;

    // The tree model's indexes carry their item.
    static QTreeWidgetItem* itemAt(const QModelIndex& i) {
        return i.isValid() ? static_cast<QTreeWidgetItem*>(i.internalPointer()) : nullptr;
    }
    void markDirty() {
        m_dirty = true;
        m_byKey.clear();
        m_keyOf.clear();
    }
    void rebuild(const QTreeWidget* tree) {
        markDirty();
        m_dirty = false;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            addSubtree(tree->topLevelItem(i));
    }
    void add(QTreeWidgetItem* item) {
        const QString key = NodeKey(item);
        if (key.isEmpty()) return;
        m_byKey.insert(key, item);
        m_keyOf.insert(item, key);
    }
    void remove(QTreeWidgetItem* item) {
        const auto it = m_keyOf.constFind(item);
        if (it == m_keyOf.cend()) return;
        m_byKey.remove(*it, item);
        m_keyOf.erase(it);
    }
    void addSubtree(QTreeWidgetItem* item) {
        if (!item) return;
        add(item);
        for (int i = 0; i < item->childCount(); ++i)
            addSubtree(item->child(i));
    }
    void removeSubtree(QTreeWidgetItem* item) {
        if (!item) return;
        remove(item);
        for (int i = 0; i < item->childCount(); ++i)
            removeSubtree(item->child(i));
    }
    void rekey(QTreeWidgetItem* item) {
        if (!item) return;
        remove(item);
        add(item);
    }
    // Rows from the top down to the item.
    static QList<int> path(const QTreeWidgetItem* item) {
        QList<int> rows;
        for (; item; item = item->parent())
            rows.prepend(item->parent()
                             ? item->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                             : item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
        return rows;
    }
    static bool before(const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return path(a) < path(b); }
};

// The folder pictures, made once for the style in use rather than for every node.
const QIcon& folderIcon(bool closed) {
    struct Icons {
        QPointer<QStyle> style;
        QIcon closed, open;
    };
    static Icons* icons = nullptr;
    if (!icons) {
        icons = new Icons;
        qAddPostRoutine([] { // pixmaps go with the application that made them
            delete icons;
            icons = nullptr;
        });
    }
    QStyle* style = QApplication::style();
    if (icons->style != style) {
        icons->style = style;
        icons->closed = style->standardIcon(QStyle::SP_DirIcon);
        icons->open = style->standardIcon(QStyle::SP_DirOpenIcon);
    }
    return closed ? icons->closed : icons->open;
}

} // namespace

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

void KeepSelectionOnRightButton(QTreeWidget* tree) {
    if (tree) tree->viewport()->installEventFilter(new RightButtonKeepsSelection(tree));
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& key, const QString& text,
                         int image, int selectedImage) {
    // Filled before it joins the tree: the model signals once, for the insertion.
    auto* node = new QTreeWidgetItem;
    // The order nodes were added in, which the index walks of ExpandNode follow.
    static quint64 added = 0;
    node->setData(0, AddedRole, ++added);
    SetNodeKey(node, key);
    node->setText(0, text);
    if (image > 0) {
        node->setData(0, ImageRole, image);
        node->setIcon(0, folderIcon(image % 2 != 0)); // odd pictures are closed folders, even ones open
    }
    if (selectedImage > 0) node->setData(0, SelectedImageRole, selectedImage);
    if (parent)
        parent->addChild(node);
    else if (tree)
        tree->addTopLevelItem(node);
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
    return tree ? NodeKeyIndex::of(tree)->find(tree, key) : nullptr;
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
