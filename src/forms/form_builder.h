#pragma once
// The entry form of a record kind, built at run time from its layout rows (DBTblField joined with
// the kind's DBTblList row, ordered by Row, Col): a caption label, the value control of the row's
// style and its buttons per layout cell, placed in twips.
#include <QString>

class ControlItems;
class QComboBox;
namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlControl {

// Builds the fields of the layout rows from the current row to the end into ctrlItems (bound to
// its window with SetForm, its multi-line pool given). Never clears the collection. A failure ends
// the build with an error-log line; what was built stays.
void InitControls(ControlItems& ctrlItems, vdb::Recordset& rs);

// The layout rows of a kind as the record windows read them.
QString LayoutSql(int kindID);

} // namespace mdlControl

namespace mdlJxc {
// "zzcxtype" fills its list at once; a department field takes the user's department when the
// system gives default departments (answer 1). Any other field: 0.
int IsSpecialCmbName(QComboBox& combo, const QString& code);
} // namespace mdlJxc
