#pragma once
// Giving a grid the layout of its grid type, writing widths back, and hiding the cost and
// confidential columns from users without the right. A column hidden for want of a right is also
// withheld: the loaders leave its cells empty, so copying or exporting the grid cannot reveal it.
#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlGridEx {

// Gives the grid the layout of the grid type (nothing for grid type 0): columns, keys, widths,
// types, formats, visibility, and with bCaption the header rows (all rows dropped). The grid's Tag
// takes the grid type; the permission id (a command id whose position 11 is the right to see the
// confidential columns; 0 checks none) is remembered on the grid for later re-applications.
void GridApplyDisp(vgrid::FlexGrid* grid, int gridType, bool bCaption = true, int permissionId = 0);

// Stores the grid's data-column widths as the grid type's widths, then re-applies the layout with
// the permission id the grid was given its layout with.
void SaveGridColWidth(vgrid::FlexGrid* grid, int gridType);

// Reloads the grid type's layout from the tables into the cache and re-applies it to the grid.
// A permission id of 0 means the one the grid was given its layout with.
void SaveGridDisp(vgrid::FlexGrid* grid, int gridType, int permissionId = 0);

// Hides and withholds the column with the key and "SumCost" from users denied the cost right.
void HideCostCols(vgrid::FlexGrid* grid, const QString& key);

// Hides and withholds the grid type's confidential columns from users denied position 11 of the
// permission id.
void HideConfidentialCols(vgrid::FlexGrid* grid, int gridType, int permissionId);

// ColHidden of the column with the key (column 0 is never touched). A withheld column stays hidden.
void SetColHiddenByKey(vgrid::FlexGrid* grid, const QString& key, bool hidden);

// Whether the column's values are withheld from this user (the loaders leave its cells empty).
bool IsColWithheld(const vgrid::FlexGrid* grid, int col);
// The lower-case keys of the withheld columns, for a loop over many columns.
QStringList WithheldKeys(const vgrid::FlexGrid* grid);
// Marks a column withheld, empties its cells and hides it.
void WithholdCol(vgrid::FlexGrid* grid, int col);

} // namespace mdlGridEx
