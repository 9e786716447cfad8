#pragma once
// Row colours of list grids: the background a lookup list gives to a row's value in a marked
// column, green for executed rows of two list kinds, and the link columns of four list kinds.
#include <QHash>
#include <QString>
#include <memory>

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The colours of one lookup list: entry name followed by "K" -> colour (an OLE colour number).
// The first entry of a name in list order counts; entries with colour 0 are left out.
using ColorDic = QHash<QString, double>;

// The colour dictionary of the lookup list with the code, read once per code while the same account
// set stays open (an empty one too); null when it cannot be read.
std::shared_ptr<const ColorDic> GetDicColorKey(const QString& code);
// Forgets the dictionaries read so far.
void ResetDicColorKeys();

// Paints every stored data row of the grid by the colour columns of the grid type (GridDisp rows
// with FlagC > 0: the column key is the lookup-list code); a later column's colour wins. Grid
// types 4249 and 4251 paint rows with FlagE = 1 green; 4247 and 4251 get the cost link column,
// 6042 and 6045 the execute link column. Rows of a grid shown in virtual mode are not stored and
// are not painted.
void GridSetColor(vgrid::FlexGrid* grid, int gridType);

} // namespace mdlGridEx
