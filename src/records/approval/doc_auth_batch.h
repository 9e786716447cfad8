#pragma once
// Batch approval from the record list window's grid. The list shows tick columns (added by
// mdlGridEx::GridAddAuthCols): "@AuthSubmit" in ordinary lists, "@AuthPass", "@AuthNoPass" and the
// note "@AuthNote" in approval lists, and "@IsLock" in both, set to "True" once a row's action was
// recorded. The first data row is the marks row (InitGridAuthCols), whose marks the list window
// copies to every row; it stands for no record. Other columns read: "OrderCaption" (optional, the
// caption recorded), "DBID" and "ObjID" (a list mixing kinds: the row's kind and record; without
// them "ID" is the record of the window's kind), "BillMan" and "FLowID".
//
// Approval states of the list: 0 an ordinary list, 1 an approval list ("待我审批"), 2 a reminder list.
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlDoc {

// Carries out one approval action per marked row, top to bottom, and shows a summary. In an
// ordinary list the flow is chosen first in the flow-choice box (nothing happens when it is
// cancelled) and replaces every marked row's flow; a ticked row is submitted. In an approval list a
// row ticked "通过" is passed and one ticked "不通过" rejected with the row's note; a row ticked both
// is refused as unclear. Rows whose flow is 0 take the maker's first flow. In a list mixing kinds,
// each row's table is its kind's table (DBTblList); otherwise tableName. Rows refused (not the
// user's to decide, a check, a failure) count as failed; the others are locked.
void SaveAuthInfoAll(int authState, const QString& caption, vgrid::FlexGrid* grid, int gridType,
                     const QString& tableName);
// Prepares the marks after the list was loaded (when the window's batch flag is set): in an
// approval list, or when the navigation condition is "未提交/未通过", a marks row is inserted as the
// first data row (painted in the tooltip colour; the current row stays on its record) and the
// submit column is shown; otherwise the submit column is hidden. Every mark becomes "False".
void InitGridAuthCols(int authState, vgrid::FlexGrid* grid, int gridType, const QString& tableName,
                      const QString& navCondition);

} // namespace mdlDoc
