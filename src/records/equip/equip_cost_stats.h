#pragma once
// The cost and benefit statistics of the equipment over a period (report kind 6122).
#include <QString>
#include <memory>

namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

// Sums each equipment's running hours and income (Equip_Days, by MonthN) and its costs (Equip_FY, the
// eight cost columns of a line, by TJDate) strictly between beginDate and endDate into the user's own
// copies of Anly_SBFYTJ, writes them into EquipMent.LJYZHours, InMoney and OutMoney of the equipment
// that has rows in the period (empty values of the three become 0, YKMoney their difference), and lists the equipment with
// income, with YKMoney (profit) and PerYK (profit ratio), into rs and the grid with a total row.
// condition narrows the summed rows; it is lower-cased, trimmed and joined with " and " unless it
// begins with "and". False after a failure (logged and told): the ledger is unchanged.
bool AnlySBTJ(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& beginDate,
              const QString& endDate, QString& condition);

} // namespace mdlRpt
