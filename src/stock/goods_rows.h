#pragma once
// Goods rows from material lines and back: a line written into the goods table or a goods-like tab
// table by its code, and the rows of a goods query loaded into a grid, one line per row.
#include "data/material_line.h"

#include <QString>

namespace vdb {
class Vollex11Conn;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlMtl {

// The size and colour stock entry of one material.
struct clsMtlSL {
    QString BillCode, CLCode;
    int ObjID = 0, SizeID = 0, ColorID = 0;
    double SL = 0;
    QString key() const { return QString::number(ColorID) + QStringLiteral("_") + QString::number(SizeID); }
};

// Writes the line into Pub_CJB: the first row with its code is updated and keeps its ID, else a row
// is added with a new ID, which the line takes. False on failure (logged; nothing written).
bool AddEditMtl(clsMtl& line);
// The same for a goods-like table, writing only CustomerID, Code, Name, ProductArea, XHType, GroupID,
// Unit, BuyPrice, SalePrice, CostPrice, JF, UpAmount, DefaultCK, Remark and AgioFlag (those the table
// has). mode is not used.
bool AddEditRsMtl(clsMtl& line, int mode, const QString& table);
// Fills the grid with the statement's rows, one saved line per row, under the progress bar; the first
// data row becomes current. False when there is no row or on failure (logged; loaded rows stay).
bool LoadMtlRsToGrid(vgrid::FlexGrid* grid, vdb::Vollex11Conn& conn, const QString& statement);

} // namespace mdlMtl
