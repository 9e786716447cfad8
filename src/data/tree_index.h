#pragma once
// Trees over any table shaped ID / ParentID / OrderNo (Name, Code; group tables also IsHide and
// RelKey), shown in a QTreeWidget or an indented QComboBox, and the group editing that changes the
// tree and its table together.
//
// Conventions every tree follows: a node's key is its row's ID followed by "K" (the root is "0K");
// a node not loaded yet has one placeholder child keyed by GetTempChildKey; records hung under a
// group are keyed group key & ID & "C". The widget's "Tag" property names the table; each node keeps
// its key, its tag and its picture numbers in item data. "By index" means in tree order (a node, then
// its subtree, then its next sibling). Table names come from the program; every value a user typed
// is bound.
#include "core/item_roles.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct SessionRecord;
class QComboBox;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace vdb {
class Vollex11Conn;
class Recordset;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlIndex {

// Item data of the nodes and combo items.
enum NodeRole : int { KeyRole = vb::kNodeKeyRole, TagRole, ImageRole, SelectedImageRole, IndentRole, AddedRole };

// ---- node conventions -----------------------------------------------------------------------
QString TreeTable(const QWidget* treeOrCombo); // the widget's "Tag"
void SetTreeTable(QWidget* treeOrCombo, const QString& table);
QString NodeKey(const QTreeWidgetItem* node);
void SetNodeKey(QTreeWidgetItem* node, const QString& key);
QVariant NodeTag(const QTreeWidgetItem* node);
void SetNodeTag(QTreeWidgetItem* node, const QVariant& tag);
int NodeID(const QTreeWidgetItem* node); // the leading number of the key
// The tree's right button selects no node (its menu acts on the node already selected); the
// context menu still comes.
void KeepSelectionOnRightButton(QTreeWidget* tree);
// Adds a node as the last child of parent (or at the end of the first level) with the pictures.
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& key, const QString& text,
                         int image = 1, int selectedImage = 0);
// Every node in index order (placeholders left out).
QList<QTreeWidgetItem*> AllNodes(const QTreeWidget* tree);
QTreeWidgetItem* NodeByKey(const QTreeWidget* tree, const QString& key);
// Whether the node's first child is its placeholder (it has not been loaded yet).
bool IsUnloaded(const QTreeWidgetItem* node);

QString GetTempChildKey(const QString& key);
bool NodeKeyExists(const QString& key, const QTreeWidget* tree);
bool IsExistRsField(const vdb::Recordset* rs, const QString& field);

// ---- loaders -----------------------------------------------------------------------------------
// The IDs among ids that are some row's ParentID in table: one grouped read of their children (by
// their IDs, never a probe per row, so a stale plan costs one scan at worst). ok (when given) is
// false when the table cannot answer, e.g. it has no ParentID.
QSet<qint64> ParentsAmong(vdb::Vollex11Conn& conn, const QString& table, const QList<qint64>& ids,
                          bool* ok = nullptr);
// One level: the first (parent null) or the children of parent, replacing its placeholder; a node
// whose children are loaded already runs no query. Each loaded node with child rows gets a
// placeholder. The condition ("IsHide=0" or "And IsHide=0") comes from the program; it is trimmed
// in the caller's variable. A table without Code clears showCode and shows names.
void LoadIndex(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
               bool& showCode, const QString& idList, QString& condition);
// A group tree under its root: the node "所有" (key "0K", tag 0, standing for every group and the
// records of none) with the top-level groups (ParentID 0) as its children, loaded as LoadIndex
// loads a level. New top-level groups are added under it. Returns the root.
QTreeWidgetItem* LoadGroupIndex(QTreeWidget* tree, vdb::Vollex11Conn& conn, bool& showCode, QString& condition);
// As LoadIndex, with a placeholder under every node (groups that carry records can always open).
void LoadIndexEx(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
                 bool showCode, const QString& idList);
// The whole tree below at once (first call with parent null); codes on the first level only.
void LoadIndexAll(QTreeWidget* tree, vdb::Vollex11Conn& conn, QTreeWidgetItem* parent, int rootID,
                  bool showCode, const QString& idList);
// The whole tree into an indented combo, every item followed by its descendants.
void LoadIndexCmb(QComboBox* combo, vdb::Vollex11Conn& conn, int level, int parentID,
                  const QString& condition, bool showCode);
// Records of the group node as its children, keyed group key & ID & "C" (a key already there is
// passed over). `tableOrSql` is a table (rows whose linkField is the group's ID) or a whole query.
void LoadIndexChild(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& tableOrSql,
                    const QString& linkField, QTreeWidgetItem* parent, bool showCode,
                    const QString& textField, const QString& extraField = QString());
// Expands every node present when it starts (in a lazy tree the expand handler loads children).
void ExpandNode(QTreeWidget* tree);
inline void ExpandNodeAll(QTreeWidget* tree) {
    ExpandNode(tree);
}
void ColapseNode(QTreeWidget* tree);
void ClearTreeNodes(QTreeWidget* tree);
// IDs of the checked nodes in index order, "3,12,40"; SetSelectNodeIndex checks the listed ones
// (and clears no mark).
QString GetSelectNodeIndex(const QTreeWidget* tree);
void SetSelectNodeIndex(QTreeWidget* tree, const QString& idList);

// ---- permission tree and look-ups ----------------------------------------------------------
// The granted groups of the user (userID < 1: the selected user node's) as checked group nodes;
// rights are Sys_Permission rows of RoleID = base + gSoftID, PermString "|3|12|".
void LoadUserGroupPerm(QTreeWidget* userTree, QTreeWidget* groupTree, int base, int userID);
void SaveUserGroupPerm(QTreeWidget* userTree, QTreeWidget* groupTree, int base, int userID);
// The rights text of the checked nodes, and whether a text grants a group.
QString PermStringOf(const QTreeWidget* groupTree);
bool PermGrants(const QString& permString, int groupID);
// "selall", "unselall", "unsel" (any letter case).
void SelectTree(QTreeWidget* tree, const QString& mode);
QTreeWidgetItem* FindNode(QTreeWidget* tree, int id);
// Finds the node of the record, loading its ancestors first in a lazy tree (loader 1: LoadIndexEx).
QTreeWidgetItem* FindNodeByDB(vdb::Vollex11Conn& conn, QTreeWidget* tree, int id, const QString& condition,
                              int loader);
void LoadParentNodes(vdb::Vollex11Conn& conn, QTreeWidget* tree, int id, const QString& condition,
                     int loader);
// Ancestor IDs nearest first ("12,3"); empty at the top or for a missing row. Stops at a loop.
QString GetParentChain(vdb::Vollex11Conn& conn, int id, const QString& table);
QString GetParentChain(SessionRecord& session, int id, const QString& table);
// The row's ParentID (invalid when there is no row) and its Name into `name`.
QVariant GetParentName(vdb::Vollex11Conn& conn, int id, const QString& table, QString& name);
QString GetParentNodeName(vdb::Vollex11Conn& conn, int id, const QString& table);
// The ID of the row named like the user's department when "UseDftDept" is 1; invalid otherwise.
QVariant GetDftDeptID(const QString& table);

// ---- moves -------------------------------------------------------------------------------------
// Up (direction < 1) or down among the siblings, with the subtree; the siblings' OrderNo is written.
void IndexMove(QTreeWidget* tree, vdb::Vollex11Conn& conn, int direction);
// Out (direction > 0, just after the parent) or in (direction <= 0, last child of the previous
// sibling); ParentID and the OrderNo of both sibling lists are written in one transaction.
void IndexMoveLevel(QTreeWidget* tree, vdb::Vollex11Conn& conn, int direction);
void IndexMoveAllToRoot(QTreeWidget* tree, vdb::Vollex11Conn& conn, int listID);
// OrderNo of the node and its siblings in tree order: 0.. below a parent, 1.. at the top. Only rows
// whose stored number differs are written. False when a write failed (nothing is written then).
bool RenumberSiblings(QTreeWidget* tree, QTreeWidgetItem* node, vdb::Vollex11Conn& conn);
QTreeWidgetItem* CopyChildNodes(QTreeWidgetItem* node, QTreeWidgetItem* newParent, QTreeWidget* tree);
void ResetNodeKeys(QTreeWidgetItem* node);
// Whether grid rows dragged over the tree may drop at pos (tree viewport coordinates): the grid's
// current row is a data row, the target is not the selected group nor "0K". Sets the tree's drop
// highlight; effect becomes 2 (move) or 0.
extern QWidget* gDragSource;
void IndexDragOver(QTreeWidget* tree, const QPoint& pos, int& effect);
QTreeWidgetItem* DropHighlight(const QTreeWidget* tree);
// "2,4,3,1": the subtree's IDs, descendants first, the node last.
QString GetNodeChildIndexS(const QTreeWidgetItem* node);
// The selected combo item's ID and those indented below it.
QString GetChildIndex(const QComboBox* combo);

// ---- group editing ---------------------------------------------------------------------------
// The code-and-name box of the group commands: the groupDialog link (data_links.h); without one
// every request counts as cancelled.
struct GroupInput {
    QString code;
    QString name;
};
using GroupDialogHandler = std::function<std::optional<GroupInput>(QWidget* owner, const QString& caption,
                                                                   const QString& code, const QString& name)>;

// Whether the logged-in user lacks group management (command 1034) at the position; when so the
// refusal is shown: "用户" & user & `text` & the hint where rights are granted.
bool GroupRightDenied(int position, const QString& text);

// mode 1: a child of the selected group (the first node when none); else a sibling. On an empty tree
// the root group "所有" is made instead.
void IndexAdd(QTreeWidget* tree, vdb::Vollex11Conn& conn, int mode);
inline void IndexAddEx(QTreeWidget* tree, vdb::Vollex11Conn& conn, int mode) {
    IndexAdd(tree, conn, mode);
}
void AddRootAllNode(QTreeWidget* tree, vdb::Vollex11Conn& conn);
// Deletes the selected group (refused while it has child rows, hidden ones included); its records
// in dataTable move to group 0 in the same transaction.
void IndexDel(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable, bool allowed,
              bool topLevelDeletable);
// hide 1 hides the selected group (its records stay in it), 0 shows it again.
void IndexHide(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable, int hide);
// Renames the selected group; the records of dataTable filed under the old name follow in the same
// transaction, and a name another group has is refused.
void IndexReName(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable);
void IndexReNameEx(QTreeWidget* tree, vdb::Vollex11Conn& conn, const QString& dataTable);

} // namespace mdlIndex

namespace mdlJxc {
// The rows of the table with that Name (bound); null on failure (logged).
std::shared_ptr<vdb::Recordset> GetRsByName(const QString& name, const QString& table);
// The row of the table with that ID; conn null: the account set's connection.
std::shared_ptr<vdb::Recordset> OpenRsByID(int id, vdb::Vollex11Conn* conn, const QString& table);

// ---- single values, sums and factors (value_lookups.cpp) ----
// Table, field and condition texts come from the program; a value a user typed goes into params,
// bound to the '?' of the condition. Sums and values are the leading number of the first column of
// the first row; no row or a Null gives 0 and sets *isNull (when given), so that a caller can keep a
// column as it is instead of writing 0. GetSumByObjID, GetValueByName and GetValueByNameEx write one
// error-log line on failure and give their empty value, GetValueBySql gives 0 without a line; that
// is outside a transaction: inside one (a save) the failure goes on to the caller, which undoes the
// save.

// The number of a value read from a row: a number as it is, a text by its leading number, a Null 0.
double NumberOfValue(const QVariant& v);

// Whether the order kind offers the command that copies lines from an earlier order; caption gets
// the command's text where the kind has one and is left as it is otherwise.
bool GetRelCmdCaption(long orderType, QString& caption);
// "Select Sum(field) From table Where ObjID=objID " + condition; a condition not starting with
// "and" (any case, after trimming) gets " and " in front. Runs on the account set's connection (db
// is taken as the callers pass it).
double GetSumByObjID(vdb::Vollex11Conn* db, const QString& table, qint64 objID, const QString& field,
                     const QString& condition, const QVariantList& params = {}, bool* isNull = nullptr);
// "Select Sum(field) From table Where " + where, on the account set's connection; failures raise.
double GetSumByWhere(vdb::Vollex11Conn* db, const QString& table, const QString& field, const QString& where,
                     const QVariantList& params = {}, bool* isNull = nullptr);
// The first value of a query on db (null: the account set's connection).
double GetValueBySql(vdb::Vollex11Conn* db, const QString& sql, const QVariantList& params = {},
                     bool* isNull = nullptr);
// The text of a field of the first row named name (bound) or with that ID: the empty text for a
// Null, an invalid value when there is no such row (or on a logged failure).
QVariant GetValueByNameEx(const QString& name, const QString& table, const QString& field);
QVariant GetValueByName(qint64 id, const QString& table, const QString& field);
// How many unit2 make one unit1 when both have the same base unit, else 0. A unit missing from the
// unit table is its own base with factor 1; a stored factor of 0 for unit2 gives 0.
double GetUnitTranXS(const QString& unit1, const QString& unit2);
// The factor of a unit (a currency) to its base, and the base into baseUnit; a unit missing from
// the table gives 1 and itself.
double GetBaseUnitXS(const QString& unit, QString& baseUnit);
double GetBaseMoneyXS(const QString& currency, QString& baseCurrency);
} // namespace mdlJxc
