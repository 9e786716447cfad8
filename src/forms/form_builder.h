#pragma once
// The entry form of a record kind, built at run time from its layout rows (DBTblField joined with
// the kind's DBTblList row, ordered by Row, Col): a caption label, the value control of the row's
// style and its buttons per layout cell, placed in twips.
#include <QDeadlineTimer>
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

// Where a build made in parts stands: the layout's sizes and the last row's values (a row column
// the record set lacks keeps the previous row's value).
struct ControlsBuild {
    static constexpr int kOrigin = 120;
    bool started = false, done = false;
    int lblWidth = 0, colWidth = 0, rowHeight = 0, spaceColWidth = 0, spaceRowHeight = 0;
    long long top = kOrigin, prevHeight = 0;
    int prevRow = 0, prevStyle = 0;
    QString code, title;
    int style = 0, row = 0, col = 0, rowCount = 0, colCount = 0;
    int hasButton = 0, dataType = 0, dataFormat = 0, isLocked = 0, notNull = 0, cmbStyle = 0;
};

// As InitControls, going on from where build stands until the time given is up (a row at least);
// true once the build is over (the rows done, or a failure that ended it).
bool InitControlsPart(ControlItems& ctrlItems, vdb::Recordset& rs, ControlsBuild& build, QDeadlineTimer until);

// The layout rows of a kind as the record windows read them.
QString LayoutSql(int kindID);

} // namespace mdlControl

namespace mdlJxc {
// "zzcxtype" fills its list at once; a department field takes the user's department when the
// system gives default departments (answer 1). Any other field: 0.
int IsSpecialCmbName(QComboBox& combo, const QString& code);
} // namespace mdlJxc
