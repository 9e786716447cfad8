#pragma once
// Setting one column of the selected rows at once: the user chooses the column and the value in
// the input box, and the value goes into the table and the grid (list grids) or into the grid and
// the line objects (an order's detail grid).
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// The grid's columns (key and caption) are offered, the one chosen last for the grid type first.
// For the list keys (group, kind and the like) a value chosen from the list stores its record ID
// while the grid shows its name. A value the field cannot take is refused with a message and
// nothing changes. True when another user's change made the batch refuse and the user asked for
// the list to be loaded again.
bool GridBatchEdit(vgrid::FlexGrid* grid, const QString& table, const QString& groupTable);

// The same for the lines of an order's detail grid: the text goes into the chosen cell of every
// selected row and the row's line object takes it. A text that is no number is refused for a
// number column.
void GridBatchEditMtl(vgrid::FlexGrid* grid, int gridType);

} // namespace mdlGridEx
