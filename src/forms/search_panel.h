#pragma once
// Search panels built at run time from the search columns of a grid type (GridDisp rows with
// SQLFlag 1): list fields, number ranges, date ranges with their period box, and the group tree,
// laid out in twips two (mode 0), one (mode 1) or three (mode 2) fields to a row. GetSearchSql
// (search_sql.h) turns what the user enters into condition text.
#include <QString>

class ControlItems;
class QWidget;
namespace vdb {
class Recordset;
}

namespace mdlControl {

// Reads the grid type's search columns from the configuration database and builds the panel into
// ctrlItems (nothing happens without a collection; a kind without search columns leaves it unbound).
// Mode 0 takes the layout numbers of the kind's DBTblList row, modes 1 and 2 fixed ones. The group
// tree is filled from the kind's group table once. Failures end with an error-log line.
void InitDynamicControlSql(ControlItems* ctrlItems, QWidget* frm, QWidget* frameParent, int gridType,
                           int mode);

// The panel of modes 0 and 2 from the search-column rows from the current row on; a failure ends the
// build with an error-log line and what was built stays.
void InitControlsEx(ControlItems& ctrlItems, vdb::Recordset& rs, int mode);
// The panel of mode 1: one field to a row.
void InitControlsEx1(ControlItems& ctrlItems, vdb::Recordset& rs);

// The group table of a record kind, "" for a kind without groups.
QString GetGroupTable(int gridType);

} // namespace mdlControl
