#pragma once
// A record told as text by a grid layout: one line per column, caption and value, the way the input
// window's detail box and the list window describe an owning record.
#include <QString>

namespace vdb {
class Recordset;
}

namespace mdlJxc {

// The current record of rs as "caption: value" lines (CR LF after each) over the columns of the
// layout of gridType; hidden columns only with showHidden 1; "groupname" and "Age" never. Dates as
// year-month-day. Empty for grid type 0 or an empty record set.
QString GetTextFromRs(int gridType, vdb::Recordset* rs, int showHidden);

} // namespace mdlJxc
