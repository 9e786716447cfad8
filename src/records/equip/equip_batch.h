#pragma once
// The list window's commands over many equipment rows: automatic scrapping of assets past their
// useful life, the accrued rent of lent equipment, the unit rows of a registered asset, and the
// numbering settings of a record kind. Each runs in one transaction and tells what it did or that
// it failed (nothing changed then).
#include <QString>
#include <QVariant>
#include <memory>

namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlSystem {

// Marks "已报废" every asset whose life (UseYears x 365 days from BeginDate) ended before today.
void EquipAutoBF();
// SumRent of every lend-out record: the days from JCDate to today at the equipment's DayRent.
void EquipAutoCalcRent();
// Writes one row per unit of the asset of the grid's current row into the detail table of the record
// kind, while the asset is "未提交/未通过" and has no detail rows yet.
void EquipAutoBuildFS(vgrid::FlexGrid* grid, long kind);
// Changes nothing.
QVariant ProcSendMsg(vgrid::FlexGrid* grid, vdb::Recordset* rs);

// The numbering settings of a record kind's DBTblList row; all empty (the flag false) without one.
struct DBTblCodeInfo {
    bool AutoCode = false;
    QString PreCode;
    QString DateField;
    QString tblName;
    QString Format;
};
DBTblCodeInfo GetDBTblCodeInfo(long kind);

} // namespace mdlSystem
