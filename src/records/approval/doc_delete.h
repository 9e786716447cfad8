#pragma once
// Deleting records of any kind from a list grid with what depends on them, and the rule that says
// whether the logged-in user may change or delete a record.
//
// The edit-and-delete rule (IsCanEditDelRs): the administrator's Sys_Users row ("admin" in any
// letter case) is never changed or deleted; a user holding the approval right (position 5) of the
// command may change anything else; without it, a record under approval (AuthResult neither empty
// nor "未通过") is refused, and with the parameter OnlyOperMe = 1 so is a record made by someone else
// (BillMan). Command id 0 stands for 1133, the list window opened without a command.
//
// A deletion (ObjectDel) takes, per selected row, the record, one operation-log line ("删除" + code +
// name), the dependent rows that SysTblRelD (configuration) declares for the table, the record's
// approval history and overview rows, and, when asked, the rows of the window's property tabs (by
// ObjID, with the lines of the orders they list) and of a child table; all selected rows in one
// transaction. The grid rows go only after it landed; a failure deletes nothing and is reported.
#include <QList>
#include <functional>
#include <QString>

class clsProp;
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// The command whose rights stand for a list window opened without one.
inline constexpr int kListCommand = 1133;

// Deletes the selected rows of the list grid (kind, command id for the delete right at position 4,
// the kind's table). withDependants adds the property-tab rows of tabs and the child table's rows
// (by the row's Code in BillCode, and by its ID in PID). Nothing happens without a selected row, on
// a refused right or rule (told), or when the user does not confirm.
// alsoInside runs in the deletion's transaction after the rows went (the after-save rules of a
// property tab): a failure there keeps every row.
void ObjectDel(int kind, int commandID, vgrid::FlexGrid* grid, const QString& table, bool withDependants,
               const QList<clsProp>& tabs, const QString& childTable,
               const std::function<void()>& alsoInside = {});
// True when every selected row may be deleted (the first refusal is told); False without a selection.
bool IsCanDelSelRows(int commandID, vgrid::FlexGrid* grid, const QString& table);
// The edit-and-delete rule for one record; False after a message. A record that is not there is
// allowed; one that cannot be read is refused. The record input window asks it before editing a record of a
// kind that needs approval.
bool IsCanEditDelRs(int commandID, int recordID, const QString& table);
// The dependants of one record: the SysTblRelD relations of the table (RelKey = the ID, and RelKey2
// = the kind when given), its approval history (OA_AuthStep) and overview (OA_FlowAuthList) rows.
// Raises a failure: call it inside the deletion's transaction.
void ObjectDelRel(int kind, const QString& table, int recordID);
// The lines of the orders a property tab lists for the record (tabs with an OrderType); raises.
void ObjectDelPropRows(const clsProp& tab, int recordID);
// Deletes, after the delete right (position 4 of commandID) and the user's confirmation, every
// record of the grid whose cell in the field's column is empty (in one transaction), then renumbers
// the rest (OrderNo). A grid without that column deletes nothing.
void ObjectDelNull(vgrid::FlexGrid* grid, const QString& table, const QString& field,
                   int commandID = kListCommand);

} // namespace mdlDoc
