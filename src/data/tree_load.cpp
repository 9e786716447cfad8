// The tree loaders: one level at a time with placeholders, a whole tree, an indented combo, and
// records hung under their group node.
#include "data/grid_marks.h"
#include "data/record_ids.h"
#include "data/tree_index.h"

#include "core/error_block.h"
#include "core/event_pacer.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>
#include <QAbstractItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace mdlIndex {
namespace {

// Fills QTreeWidgets and combos from parent-linked tables, by level or as a whole, and then opens,
// closes and reads the marks of what was loaded. The lazy loaders run in a fixed order: take the
// parent's placeholder, query its children, build the nodes in PendingNodes, join them to the
// tree, and only then expand the parent. The missing placeholder is what tells a second call that
// the level is loaded. The whole-tree loaders read the table once into lists by parent and recurse
// through those lists instead of querying per node. Rows from all the group loaders pass through
// the same Row shape.
const char* kModule = "mdlIndex";

QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
// Goes through the text of the value, so an ID stored as a number and one stored as text are read
// the same way; the result is narrowed to int.
int idOf(const QVariant& v) {
    return int(ReadIDNumber(text(v)));
}

// The ID list as the program handed it, kept to its numbers, so the text can stand in the query.
QString cleanIdList(const QString& list) {
    // Parts that are not whole numbers drop out and the others are rewritten as plain digits: "3,
    // x,07" gives "3,7". If nothing is left, the result is NULL, so "ID In (NULL)" is still valid
    // SQL and matches no row, whereas an empty pair of brackets would be a syntax error.
    QStringList ids;
    for (const QString& part : list.split(u',')) {
        bool ok = false;
        const qlonglong n = part.trimmed().toLongLong(&ok);
        if (ok) ids << QString::number(n);
    }
    return ids.isEmpty() ? QStringLiteral("NULL") : ids.join(u',');
}

// Turns a failed open into a raised error. The callers use the returned record set without a null
// check and rely on this.
vdb::RecordsetPtr openOrRaise(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params = {}) {
    auto rs = params.isEmpty() ? conn.OpenRecordset(sql, 2, 4, 3, 300) : conn.OpenRecordsetP(sql, params);
    if (!rs) vdb::RaiseDbError(conn);
    return rs;
}

// Checks the columns before the first row is read, so a table of the wrong shape raises an error
// naming the first missing field before nodes are built from it.
void requireFields(const vdb::Recordset& rs, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (!rs.HasField(QLatin1String(n)))
            vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("记录集中没有字段 ") + QLatin1String(n));
}

// Removes the node's placeholder; false when it has none (its children are loaded).
bool takePlaceholder(QTreeWidgetItem* node) {
    const QString temp = GetTempChildKey(NodeKey(node));
    for (int i = 0; i < node->childCount(); ++i)
        if (NodeKey(node->child(i)) == temp) {
            // takeChild only detaches the item and hands it over, so it has to be deleted here.
            delete node->takeChild(i);
            return true;
        }
    return false;
}

// The node may still be waiting off the tree in PendingNodes; then AddNode gets no tree and works
// on the parent item alone. The placeholder joins the tree later together with its node.
void addPlaceholder(QTreeWidget* tree, QTreeWidgetItem* node) {
    AddNode(node->treeWidget() ? tree : nullptr, node, GetTempChildKey(NodeKey(node)), QString(), 0, 0);
}

// The columns the group loaders need from a record. readRows leaves parent at 0, because its
// callers already know which level they asked for; rowsByParent fills it in.
struct Row {
    int id = 0;
    int parent = 0;
    QString name, code;
};

// Every row of the table, by parent, each list in OrderNo order.
QHash<int, QList<Row>> rowsByParent(vdb::Vollex11Conn& conn, const QString& table, bool withCode) {
    // Sorting by ParentID and then OrderNo means that appending each row to its parent's list
    // leaves that list in OrderNo order. No condition is applied here, so the result holds hidden
    // rows too.
    auto rs = openOrRaise(conn, QStringLiteral("Select * From ") + table +
                                    QStringLiteral(" Order By ParentID, OrderNo"));
    requireFields(*rs, {"ID", "ParentID", "Name"});
    // Code is demanded only when the caller will show it; otherwise it is read if the table has it
    // and left empty if not.
    if (withCode) requireFields(*rs, {"Code"});
    const bool hasCode = rs->HasField(QStringLiteral("Code"));
    QHash<int, QList<Row>> byParent;
    for (; !rs->EOF_(); rs->MoveNext()) {
        Row r{idOf(rs->Value(QStringLiteral("ID"))), idOf(rs->Value(QStringLiteral("ParentID"))),
              text(rs->Value(QStringLiteral("Name"))),
              hasCode ? text(rs->Value(QStringLiteral("Code"))) : QString()};
        byParent[r.parent] << r;
    }
    return byParent;
}

// The rows of a level read at once.
QList<Row> readRows(const vdb::RowsRead& read, bool withCode) {
    const int id = read.FieldIndex(QStringLiteral("ID")), name = read.FieldIndex(QStringLiteral("Name"));
    const int code = read.FieldIndex(QStringLiteral("Code"));
    // When codes are not wanted, index 0 stands in for the Code column so that its absence does
    // not count as missing. Without codes the Code index is not used below.
    for (auto [field, index] : {std::pair{"ID", id}, {"Name", name}, {"Code", withCode ? code : 0}})
        if (index < 0)
            vb::Err().Raise(vb::ErrNo::ItemNotFound,
                            QStringLiteral("记录集中没有字段 ") + QLatin1String(field));
    QList<Row> rows;
    rows.reserve(read.rows.size());
    for (const QVector<QVariant>& r : read.rows) {
        rows << Row{idOf(r.at(id)), 0, text(r.at(name)), withCode ? text(r.at(code)) : QString()};
    }
    return rows;
}

// The same level read from an open record set, for LoadIndexEx, the first level of LoadIndexCmb,
// and LoadIndex when ReadRows fails.
QList<Row> readRows(vdb::Recordset& rs, bool withCode) {
    requireFields(rs, {"ID", "Name"});
    if (withCode) requireFields(rs, {"Code"});
    QList<Row> rows;
    for (; !rs.EOF_(); rs.MoveNext())
        rows << Row{idOf(rs.Value(QStringLiteral("ID"))), 0, text(rs.Value(QStringLiteral("Name"))),
                    withCode ? text(rs.Value(QStringLiteral("Code"))) : QString()};
    return rows;
}

// Nodes made off the tree and put under their parent together when it goes out of scope (a
// failure halfway keeps those made before it, as adding them one by one did): the tree's model and
// view meet one insertion rather than one per node.
class PendingNodes {
public:
    // A null parent means the nodes become top-level items. The tree must outlive this object,
    // since the destructor still adds to it.
    PendingNodes(QTreeWidget* tree, QTreeWidgetItem* parent) : m_tree(tree), m_parent(parent) {}
    ~PendingNodes() { attach(); }
    QTreeWidgetItem* add(const QString& key, const QString& text, int image, int selectedImage) {
        // Made without tree or parent, the node belongs to this object until attach hands it to
        // the parent item or the tree, which own it from then on.
        QTreeWidgetItem* node = AddNode(nullptr, nullptr, key, text, image, selectedImage);
        m_nodes << node;
        m_keys.insert(key);
        return node;
    }
    // Whether the key is on the tree already or among the nodes waiting.
    bool has(const QString& key) const { return m_keys.contains(key) || NodeKeyExists(key, m_tree); }
    // Clearing the list makes a second call harmless: a loader can attach early, to expand what it
    // added, and the destructor then finds nothing left to do.
    void attach() {
        if (m_nodes.isEmpty()) return;
        if (m_parent)
            m_parent->addChildren(m_nodes);
        else
            m_tree->addTopLevelItems(m_nodes);
        m_nodes.clear();
        m_keys.clear();
    }

private:
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_parent;
    QList<QTreeWidgetItem*> m_nodes;
    QSet<QString> m_keys;
};

// Indents the combo's items by their level.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        // Level 1 starts at the left edge and each deeper level moves 12 pixels right, so level 3
        // starts at 24. The lower bound of 0 covers items without a level, which read as 0. Only
        // the drawing shifts; the item's text stays as it is.
        o.rect.setLeft(o.rect.left() + 12 * std::max(0, index.data(IndentRole).toInt() - 1));
        QStyledItemDelegate::paint(p, o, index);
    }
};

} // namespace

// An empty ID list runs no statement and gives an empty set with ok true. Otherwise 45000 IDs take
// three statements, of 20000, 20000 and 5000 IDs, whose answers are joined in one set.
QSet<qint64> ParentsAmong(vdb::Vollex11Conn& conn, const QString& table, const QList<qint64>& ids, bool* ok) {
    QSet<qint64> found;
    if (ok) *ok = true;
    // Bounded statements for a very wide level; each part is one read whatever the plan.
    constexpr int kPart = 20000;
    for (int from = 0; from < ids.size(); from += kPart) {
        QString list;
        for (int i = from; i < std::min<int>(ids.size(), from + kPart); ++i)
            list += (i > from ? QStringLiteral(",") : QString()) + QString::number(ids[i]);
        vdb::RowsRead read;
        if (!conn.ReadRows(QStringLiteral("Select ParentID From %1 Where ParentID In (%2) Group By ParentID")
                               .arg(table, list),
                           {}, &read)) {
            if (ok) *ok = false; // no answer: the nodes show no expand sign
            // Parents found by earlier parts are dropped as well, so a caller gets the full answer
            // or none.
            return {};
        }
        for (const QVector<QVariant>& r : std::as_const(read.rows))
            if (!r.isEmpty()) found.insert(qint64(ReadIDNumber(text(r.at(0)))));
    }
    return found;
}

// The parent, when given, decides the level and rootID is ignored. Without one, a non-zero rootID
// gives that single row and idList is not applied; rootID 0 gives the rows with ParentID 0.
// showCode and condition are the caller's own variables and may come back changed.
void LoadIndex(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
               bool& showCode, const QString& idList, QString& condition) {
    // Declared outside the body so that the error text can show the table and statement as far as
    // they had been filled in when the error came.
    QString table, sql;
    ErrorBlock(
        kModule, "LoadIndex",
        [&] { return QStringLiteral("ndParent strTableName=") + table + QStringLiteral("strSql: ") + sql; },
        [&] {
            table = TreeTable(tree);
            QString where;
            if (!parent && rootID != 0) {
                where = QStringLiteral(" Where ID = ") + QString::number(rootID) + u' ';
            } else {
                int parentID = 0;
                if (parent) {
                    if (!takePlaceholder(parent)) return; // loaded already
                    parentID = NodeID(parent);
                }
                where = QStringLiteral(" Where ParentID = ") + QString::number(parentID);
                if (!idList.isEmpty())
                    where += QStringLiteral(" And ID In (") + cleanIdList(idList) + QStringLiteral(") ");
            }
            condition = condition.trimmed();
            // Both forms of the condition end up the same: "IsHide=0" and "And IsHide=0" each add
            // " And IsHide=0" to the Where part, which is never empty at this point.
            if (!condition.isEmpty())
                where += condition.left(3).toLower() == QLatin1String("and")
                             ? u' ' + condition
                             : QStringLiteral(" And ") + condition;
            where += QStringLiteral(" Order By OrderNo");
            // The level, read at once; a source that cannot be read so goes through a record set.
            QList<Row> rows;
            sql = QStringLiteral("Select * From ") + table + where;
            {
                vdb::RowsRead read;
                if (conn.ReadRows(sql, {}, &read)) {
                    // This must come before readRows, which raises an error when codes are wanted
                    // and the column is missing. Switching the flag off first lets the level load
                    // with names only.
                    if (showCode && read.FieldIndex(QStringLiteral("Code")) < 0) showCode = false;
                    rows = readRows(read, showCode);
                } else {
                    auto rs = openOrRaise(conn, sql);
                    if (showCode && !rs->HasField(QStringLiteral("Code"))) showCode = false;
                    rows = readRows(*rs, showCode);
                }
            }
            QList<qint64> added;
            QHash<int, QTreeWidgetItem*> nodes;
            PendingNodes pending(tree, parent);
            for (const Row& r : rows) {
                const QString key = QString::number(r.id) + u'K';
                // A key already in the tree adds no node, and the names go on without codes.
                if (pending.has(key)) {
                    showCode = false;
                    continue;
                }
                // A row with code "A1" and name "Tools" shows as "A1|Tools". LoadIndexEx and
                // LoadIndexAll join the two without the bar.
                const QString label = showCode ? r.code + u'|' + r.name : r.name;
                QTreeWidgetItem* node = pending.add(key, label, 1, parent ? 2 : 0);
                // Here the tag is a depth: 1 on the first level and the parent's tag plus 1 below
                // it. Children of the "0K" root also get 1, since its tag is 0. LoadIndexEx and
                // LoadIndexAll put the row's ID in the tag of child nodes instead, so tags from
                // different loaders do not compare.
                SetNodeTag(node, parent ? QVariant(NodeTag(parent).toDouble() + 1) : QVariant(qint16(1)));
                added << r.id;
                nodes.insert(r.id, node);
            }
            // Whether each has rows under it: one grouped read after the level.
            const QSet<qint64> parents = ParentsAmong(conn, table, added);
            for (qint64 id : added)
                if (parents.contains(id)) addPlaceholder(tree, nodes.value(int(id)));
            // The nodes join the tree before the parent opens, otherwise it would open empty. If
            // an expand handler calls LoadIndex again for this parent, that call finds no
            // placeholder and returns at once.
            pending.attach();
            if (parent) parent->setExpanded(true);
        });
}

QTreeWidgetItem* LoadGroupIndex(QTreeWidget* tree, vdb::Vollex11Conn& conn, bool& showCode, QString& condition) {
    QTreeWidgetItem* root = AddNode(tree, nullptr, QStringLiteral("0K"), QStringLiteral("所有"), 1, 2);
    SetNodeTag(root, qint16(0));
    // LoadIndex takes a parent without a placeholder for a loaded one and returns, so the root
    // needs one before the call. The root's key "0K" then reads as ID 0, which makes the query ask
    // for ParentID 0.
    addPlaceholder(tree, root);
    LoadIndex(tree, conn, root, 0, showCode, QString(), condition);
    return root;
}

// Stricter than LoadIndex: a missing Code column raises an error when codes are wanted, and so
// does a key that is already on the tree. A parent without a placeholder counts as loaded and the
// call does nothing. Of the three cases, idList narrows only the first level read with rootID 0.
void LoadIndexEx(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
                 bool showCode, const QString& idList) {
    ErrorBlock(kModule, "LoadIndexEx", "ndParent", [&] {
        const QString table = TreeTable(tree);
        QString sql = QStringLiteral("Select * From ") + table;
        if (parent) {
            if (!takePlaceholder(parent)) return;
            sql += QStringLiteral(" Where ParentID =") + QString::number(NodeID(parent)) +
                   QStringLiteral(" Order By OrderNo ");
        } else if (rootID != 0) {
            sql += QStringLiteral(" Where ID = ") + QString::number(rootID) +
                   QStringLiteral(" Order By OrderNo");
        } else {
            sql += QStringLiteral(" Where ParentID = 0");
            if (!idList.isEmpty()) sql += QStringLiteral(" And ID In (") + cleanIdList(idList) + u')';
            sql += QStringLiteral("  Order By OrderNo");
        }
        auto rs = openOrRaise(conn, sql);
        {
            // The inner block ends before the parent is expanded, so the destructor of pending has
            // put the nodes on the tree by then. It also does so when a repeated key raises
            // halfway, which keeps the nodes made up to there.
            PendingNodes pending(tree, parent);
            for (const Row& r : readRows(*rs, showCode)) {
                const QString key = QString::number(r.id) + u'K';
                if (pending.has(key)) vb::Err().Raise(35602, QStringLiteral("树中已有节点 ") + key);
                QTreeWidgetItem* node =
                    pending.add(key, showCode ? r.code + r.name : r.name, 1, parent ? 2 : 0);
                SetNodeTag(node, parent ? QVariant(double(r.id)) : QVariant(qint16(0)));
                addPlaceholder(tree, node); // every group can open: records may hang under it
            }
        }
        if (parent) parent->setExpanded(true);
    });
}

void LoadIndexAll(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
                  bool showCode, const QString& idList) {
    ErrorBlock(kModule, "LoadIndexAll", "ndParent", [&] {
        const QString table = TreeTable(tree);
        // One query for the whole table; the levels are built from it.
        const auto byParent = rowsByParent(conn, table, showCode);
        QList<Row> first;
        if (parent) {
            first = byParent.value(NodeID(parent));
        } else if (rootID != 0) {
            // The row can sit under a parent of its own, so all lists are searched; the map is
            // keyed by ParentID and not by ID.
            for (const auto& list : byParent)
                for (const Row& r : list)
                    if (r.id == rootID) first << r;
        } else {
            // The wanted IDs are compared as text in the form cleanIdList writes. A list without a
            // single number becomes the word NULL, which equals no row's ID, so nothing is loaded,
            // the same outcome as in the SQL of the other loaders.
            const QSet<QString> wanted = idList.isEmpty() ? QSet<QString>() : [&] {
                const QStringList l = cleanIdList(idList).split(u',');
                return QSet<QString>(l.begin(), l.end());
            }();
            for (const Row& r : byParent.value(0))
                if (idList.isEmpty() || wanted.contains(QString::number(r.id))) first << r;
        }
        // The subtrees are built off the tree and join it at once; then they open, deepest first.
        QSet<int> placed;
        QList<QTreeWidgetItem*> toExpand;
        mdlSystem::EventPacer pacer;
        PendingNodes pending(tree, parent);
        std::function<void(QTreeWidgetItem*, const QList<Row>&, bool)> place =
            [&](QTreeWidgetItem* under, const QList<Row>& rows, bool codes) {
                for (const Row& r : rows) {
                    if (placed.contains(r.id)) continue; // a loop in ParentID
                    // Recorded before the recursion, which is what ends a loop. With rootID 5,
                    // where 8 is a child of 5 and 5 a child of 8, the walk places 5, then 8, and
                    // passes over 5 the second time.
                    placed.insert(r.id);
                    const QString key = QString::number(r.id) + u'K';
                    if (pending.has(key)) vb::Err().Raise(35602, QStringLiteral("树中已有节点 ") + key);
                    const QString label = codes ? r.code + r.name : r.name;
                    // Only the first level goes through pending. Deeper nodes hang directly on
                    // their parent, which is itself still off the tree, so whole subtrees join
                    // with one insertion. Repeats among them are caught by placed, as pending
                    // knows only the first level's keys.
                    QTreeWidgetItem* node = under ? AddNode(nullptr, under, key, label, 1, 2)
                                                  : pending.add(key, label, 1, parent ? 2 : 0);
                    SetNodeTag(node, under || parent ? QVariant(double(r.id)) : QVariant(qint16(0)));
                    pacer.Tick();
                    place(node, byParent.value(r.id), false);
                    // Added after the recursion, so children come before their parent: for 2 over
                    // 4 over 9 the list is 9, 4, 2.
                    toExpand << node;
                }
            };
        place(nullptr, first, showCode);
        // An item keeps its expanded state in the view, and setExpanded has no effect on one that
        // is not on a tree, so the nodes must be attached first.
        pending.attach();
        for (QTreeWidgetItem* node : toExpand)
            node->setExpanded(true);
        if (parent) parent->setExpanded(true);
    });
}

// Items are appended and the combo is not cleared. The condition and the codes apply to the first
// level only: descendants come from an unfiltered read of the table and are listed whatever the
// condition says. Unlike in LoadIndex, the condition follows directly after Where and must not
// begin with "And".
void LoadIndexCmb(QComboBox* combo, vdb::Vollex11Conn& conn, int level, int parentID,
                  const QString& condition, bool showCode) {
    ErrorBlock(kModule, "LoadIndexCmb", "ndParent", [&] {
        // Set once per combo, so loading again does not pile up delegates; the combo is the
        // delegate's parent and deletes it.
        if (!dynamic_cast<IndentDelegate*>(combo->itemDelegate()))
            combo->setItemDelegate(new IndentDelegate(combo));
        const QString table = TreeTable(combo);
        QString sql = QStringLiteral("Select * From ") + table;
        if (condition.trimmed().isEmpty())
            sql += QStringLiteral(" Where ParentID = ") + QString::number(parentID) +
                   QStringLiteral(" Order By OrderNo");
        else
            sql += QStringLiteral(" Where ") + condition + QStringLiteral(" And ParentID = ") +
                   QString::number(parentID) + QStringLiteral("  Order By ParentID, OrderNo");
        auto rs = openOrRaise(conn, sql);
        const QList<Row> first = readRows(*rs, showCode);
        rs->Close();
        const auto byParent = rowsByParent(conn, table, false);
        QSet<int> placed;
        mdlSystem::EventPacer pacer;
        std::function<void(const QList<Row>&, int, bool)> place = [&](const QList<Row>& rows, int lvl,
                                                                      bool codes) {
            for (const Row& r : rows) {
                if (placed.contains(r.id)) continue;
                placed.insert(r.id);
                // Levels 1, 2 and 3 give pictures 1, 3 and 5, each with the next number as its
                // selected picture; from level 4 on it stays at 7 and 8.
                const int image = std::min(2 * lvl - 1, 7);
                combo->addItem(codes ? r.code + r.name : r.name);
                const int i = combo->count() - 1;
                combo->setItemData(i, QString::number(r.id) + u'K', KeyRole);
                combo->setItemData(i, double(r.id), TagRole);
                combo->setItemData(i, image, ImageRole);
                combo->setItemData(i, image + 1, SelectedImageRole);
                // IndentDelegate draws from this level, and because a flat combo has no parent
                // links, the level and the item order are all that show which items lie under
                // which.
                combo->setItemData(i, lvl, IndentRole);
                pacer.Tick();
                // Recursing before the next sibling is added places the descendants directly after
                // their item, which telling a subtree by its indent depends on.
                place(byParent.value(r.id), lvl + 1, false);
            }
        };
        place(first, level, showCode);
    });
}

void LoadIndexChild(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& tableOrSql,
                    const QString& linkField, QTreeWidgetItem* parent, bool showCode,
                    const QString& textField, const QString& extraField) {
    ErrorBlock(kModule, "LoadIndexChild", "ndParent", [&] {
        if (!parent) return;
        const QString lower = tableOrSql.toLower();
        vdb::RecordsetPtr rs;
        // A text holding both words, in either case, is taken as a whole query and run as it
        // stands. linkField is then unused, so the query itself has to pick the group's records.
        if (lower.contains(QLatin1String("select")) && lower.contains(QLatin1String("from"))) {
            rs = openOrRaise(conn, tableOrSql);
        } else {
            QString sql = QStringLiteral("Select * From ") + tableOrSql + QStringLiteral(" Where ") +
                          linkField + QStringLiteral(" =?  ");
            // This one table takes its order from the grid's sort rule; the others are sorted by
            // OrderNo and must have that column.
            sql += lower == QLatin1String("pub_cjb") ? mdlGridEx::GetGridSortSQL(4, true, QString())
                                                     : QStringLiteral("  Order By OrderNo");
            rs = openOrRaise(conn, sql, {NodeID(parent)});
        }
        requireFields(*rs, {"ID"});
        const QString parentKey = NodeKey(parent);
        PendingNodes pending(tree, parent);
        for (; !rs->EOF_(); rs->MoveNext()) {
            // With showCode the label is code and name joined by a bar, and textField is ignored.
            // An extra field follows in square brackets, as in "Bolt[M6]".
            QString label = showCode ? text(rs->Value(QStringLiteral("Code"))) + u'|' +
                                           text(rs->Value(QStringLiteral("Name")))
                                     : text(rs->Value(textField));
            if (!extraField.isEmpty()) label += u'[' + text(rs->Value(extraField)) + u']';
            // Record 7 under group "12K" gets the key "12K7C". The group's key in front lets the
            // same record hang under several groups without a clash. The leading number is the
            // group's, so NodeID gives 12 here and not 7.
            const QString key = parentKey + QString::number(idOf(rs->Value(QStringLiteral("ID")))) + u'C';
            if (pending.has(key)) continue;
            QTreeWidgetItem* node = pending.add(key, label, 1, 2);
            // The code is kept in the tag even when the label does not show it; without a Code
            // column the tag is an empty text.
            SetNodeTag(node, rs->HasField(QStringLiteral("Code")) ? text(rs->Value(QStringLiteral("Code")))
                                                                  : QString());
        }
    });
}

namespace {

// Every node, placeholders included, in the order they were added (a node made elsewhere counts as
// added first, in tree order).
QList<QTreeWidgetItem*> nodesAsAdded(QTreeWidget* tree) {
    std::vector<std::pair<quint64, QTreeWidgetItem*>> added;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        added.emplace_back((*it)->data(0, AddedRole).toULongLong(), *it);
    // The sort has to be stable: nodes without an added number all read as 0 and keep their tree
    // order only that way. Nodes A, B, C, D numbered 5, 0, 2, 0 come out as B, D, C, A.
    std::stable_sort(added.begin(), added.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(qsizetype(added.size()));
    for (const auto& a : added)
        nodes << a.second;
    return nodes;
}

} // namespace

void ExpandNode(QTreeWidget* tree) {
    ErrorBlock(kModule, "ExpandNode", {}, [&] {
        // The indexes 1 to N of the nodes there when it starts. Opening a node may load its level,
        // which takes its placeholder out (the later indexes move up) and appends the new nodes
        // past N; the index list is read again after such a change.
        QList<QTreeWidgetItem*> nodes = nodesAsAdded(tree);
        const qsizetype n = nodes.size();
        int changes = 0;
        QAbstractItemModel* model = tree->model();
        QObject watch; // its connections end with it, however the walk ends
        auto count = [&] { ++changes; };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &watch, count);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &watch, count);
        // Both limits matter. Take A, its placeholder and B, so N is 3. If opening A loads A1 and
        // A2, the list becomes A, B, A1, A2 and the walk goes on to B and A1. If A loads nothing,
        // only A and B remain and the second limit ends the walk.
        for (qsizetype i = 0; i < n && i < nodes.size(); ++i) {
            const int before = changes;
            nodes[i]->setExpanded(true);
            // The old list may still point to a placeholder that the load has deleted, so it must
            // not be used after a change.
            if (changes != before) nodes = nodesAsAdded(tree);
        }
    });
}

void ColapseNode(QTreeWidget* tree) {
    for (QTreeWidgetItem* node : AllNodes(tree))
        node->setExpanded(false);
}

// Clearing deletes the items, so node pointers held elsewhere are invalid afterwards. A null tree
// is accepted.
void ClearTreeNodes(QTreeWidget* tree) {
    if (tree) tree->clear();
}

// The ID is the leading number of the key, so a checked record node such as "12K7C" contributes
// its group's 12.
QString GetSelectNodeIndex(const QTreeWidget* tree) {
    QStringList ids;
    for (QTreeWidgetItem* node : AllNodes(tree))
        if (node->checkState(0) == Qt::Checked) ids << QString::number(NodeID(node));
    return ids.join(u',');
}

// Reads the form GetSelectNodeIndex writes. Empty and non-numeric parts are passed over, so
// "3,,x,12" checks 3 and 12, and IDs without a node on the tree have no effect. In a lazy tree,
// groups not loaded yet are therefore not marked.
void SetSelectNodeIndex(QTreeWidget* tree, const QString& idList) {
    QSet<int> ids;
    for (const QString& part : idList.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (ok) ids.insert(id);
    }
    for (QTreeWidgetItem* node : AllNodes(tree))
        if (ids.contains(NodeID(node))) node->setCheckState(0, Qt::Checked);
}

} // namespace mdlIndex
