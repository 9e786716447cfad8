#pragma once
// The entry points that open one record of any kind in the record input window: add, add like,
// edit, approve or view the current row of a list grid (or add a child under it), a maintenance or
// inspection record made from a plan row, and the record behind a row of an approval list. Each
// checks what it must, opens the record set, shows a new window modally and returns its result.
#include <QString>
#include <functional>
#include <memory>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlNav {
struct NavRecipe;
}
class QTreeWidget;
class QWidget;
class dlgInputEx;

namespace mdlDoc {

// operation: 2 add, 18 add like, 3 edit, 5 approve, other values view. The right is checked against
// msgID (when > 0) at the operation's position. The current row of grid is the record (recordID > 0
// with a grid opens that record instead); addChild 1 makes the new record a child of it. Returns the
// window's mRet (1 saved, 2 cancelled), or 0 when no window was shown. The operation log gets an
// entry when the window saved. prepare, when given, sees the window before it shows (callers that
// act on each save connect to it).
long ObjectAddEdit(long operation, long groupID, vgrid::FlexGrid* grid, long gridType,
                   const QString& tableName, const QString& objDetail,
                   std::shared_ptr<vdb::Recordset> rsParent, const QString& tableGroup, long msgID,
                   std::shared_ptr<vdb::Vollex11Conn> conn = nullptr, long addChild = 0, long relID = 0,
                   long needAuth = 0, long recordID = 0,
                   const std::function<void(dlgInputEx&)>& prepare = {});

// A maintenance ("Equip_WXJH") or inspection ("Equip_JYJH") record made from the current plan row of
// grid for the owning record objID; 0 for any other plan table or on failure.
long ObjectAddExec(vgrid::FlexGrid* grid, const QString& planTable, long objID, const QString& objDetail);

// The record behind the current row of an approval list (columns OrderID, OrderType, ObjID,
// TableName), opened for editing; 0 when nothing was opened.
long ObjectEditFind(vgrid::FlexGrid* grid, std::shared_ptr<vdb::Vollex11Conn> conn, long msgID);

// A new entry of a tree kept in the account set, entered in the input window laid out by gridType:
// the record set of the tree's selected node goes with it, parentID is the entry's parent. One entry
// per window, so the caller places it. The new entry's ID, 0 when nothing was saved.
int InputTreeEntry(QWidget* owner, QTreeWidget* tree, int gridType, int parentID);

// The navigation's opener of new records: runs the recipe's "ObjectAddEdit" call. The description of
// a failure, empty when none.
QString NavObjectAddEdit(const mdlNav::NavRecipe& recipe, QWidget* owner);

} // namespace mdlDoc
