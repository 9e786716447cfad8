#pragma once
// Whole line grids of a bill: unit prices carried out to a goods-library file and back in, bills of
// materials checked for cycles, and lines expanded into their components.
#include "data/material_line.h"

#include <QString>

namespace vgrid {
class FlexGrid;
}

namespace mdlMtl {

// mode 1 imports the price list of a chosen goods-library file into the grid's lines (by code and
// unit, the first row of a key winning); any other mode exports the lines into the file's price list,
// replacing it in one transaction (a new file starts as a copy of the default goods library). A file
// that is no goods library is refused with a message; a failure leaves the file's list as it was.
// True when the transfer was done.
bool LoadProp(vgrid::FlexGrid* grid, int mode);
// The price list's file path for tests and callers that chose it already.
bool LoadPropFile(vgrid::FlexGrid* grid, int mode, const QString& file);

// True when no component chain of the grid's "Code" rows returns to a code on it; otherwise shows
// "该物料清单存在循环引用问题！" with one chain per line and gives False. False on failure (logged).
bool IsValidBOM(vgrid::FlexGrid* grid, const QString& parentCode);
// Walks the saved bills of materials below code; path is the chain above it. A component whose code
// followed by "," occurs in path + "," adds a line to report. True when report is empty.
bool IsValidBOMCode(const QString& code, const QString& ownerCode, const QString& path, QString& report);
// Replaces every line whose goods item has a bill of materials by its components (quantity per unit
// times the line's), appended at the end of the grid; other rows stay.
void ProcBacthEdit(vgrid::FlexGrid* grid);
// Refills the grid with the components of the product (IDs -1, -2, …); a product without a bill of
// materials leaves the grid as it is.
void LoadBomToGrid(vgrid::FlexGrid* grid, const clsMtl& product, int flag = 0);
// Called after a line was edited; nothing to do.
void UpdateRowAfterEdit(vgrid::FlexGrid* grid, int row);

} // namespace mdlMtl
