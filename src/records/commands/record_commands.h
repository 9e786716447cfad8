#pragma once
// The record commands of the list window: add, add like, add child and edit through the record
// input window (or the order window for order lists), the in-place add of an empty row from the
// keyboard, and the detail text of the current record.
#include <QString>

class ControlItems;
class frmDocument;
namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// operation 2 add, 18 add like the current record, 3 edit; addChild 1 puts the new record under the
// current one. The window's right (1133 when it has none) at the operation's position first.
void ObjectAddDelEx(frmDocument& w, long operation, long addChild);
// An order list's add, edit or approval: the order kind's own right, then the order window.
void ProcOrderAddEdit(frmDocument& w, long operation, long orderType, vgrid::FlexGrid* grid);
// The detail text of the current record (one line per layout column); empty on a header row.
QString GetDetailInfo(frmDocument& w);

// The in-place add: an empty record of the window's kind in the current group, shown as a new row
// below the current one (at the end from a header row); every row shown then stores its row number
// as OrderNo. True when added.
bool ObjectAddDel(frmDocument& w, long operation);
// The list's keys: Insert (alone or with Ctrl) and Down on the last row (with the user setting
// KeyDownAppend) add in place. True when the key added a row.
bool grdPage_KeyDownEx(frmDocument& w, int keyCode, int shift);

// The record-field tab: load true shows the record in the controls; false copies them into the
// record and writes it. False when nothing was copied (logged).
bool SerialControls(ControlItems* items, vdb::Recordset* record, bool load);
// The record-field tab shows the selected record; nothing without controls.
void LoadPropCtrls(ControlItems* items, vdb::Recordset* record);

} // namespace mdlDoc
