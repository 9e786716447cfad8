#pragma once
// The monthly depreciation run (one batch per year and month, its lines, the equipment's running
// totals and the cost rows "折旧费"), the depreciation report and the stock-asset register. Each is one
// transaction: it lands whole, or the user is told and nothing changed.
#include <QString>
#include <QVariant>
#include <memory>

namespace vdb {
class Recordset;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

// Asks the year and month ("时间选择") and books that month; Cancel changes nothing. The first argument
// is not used; condition is an extra condition on EquipMent in the Access form (may be empty) and is
// handed back trimmed and extended as the run used it.
void AutoEquipZJF(const QString& unused, QString& condition);
// Books the month without asking: one batch row in Equip_ZJB (key kept on a re-run), one line in
// Equip_ZJDetail per equipment not scrapped and in use before the batch date, the equipment's
// SumZJVal, and one Equip_FY row "折旧费" per line keyed by the line (ZJID = the line's ID). A re-run
// replaces the month's lines and exactly their cost rows, and recomputes SumZJVal of the equipment
// whose line went away too. False (logged, told) after a failure: nothing changed.
bool RunEquipZJF(int year, int month, QString& condition);
// The batch date of a run on today for year and month: today's day, at most 28.
QString ZJBatchDate(int year, int month);

// Recomputes EquipMent.SumZJVal of one equipment from all its depreciation lines (0 without lines).
// Raises a database failure, so it runs inside its caller's transaction.
void UpdateEquipSumZJF(int id);

// The depreciation report of a date range into rs and the grid, through the user's own copy of
// Equip_ZJF: grouping 0 per equipment (kind 5026), 1 per UseDepartMent (5035), 2 per EquipType (5074).
// hideScrapped 1 leaves scrapped equipment out. False after a failure (logged, told).
bool AnlyEquipZJF(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& startDate,
                  const QString& endDate, QString& condition, int grouping, int hideScrapped);

// The stock-asset register: "固定资产" (kind 5117, v_Equip_ZCOper) or "库存物资" (6097, v_Equip_ZCIOEx)
// approved lines of the date range, ordered by article (NameX) and BillDate, with running balances
// (Amount3, SumP3) through the user's own copy of Anly_EquipIO. False after a failure (logged, told).
bool AnlyEquipIO(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& startDate,
                 const QString& endDate, const QString& registerKind, QString& condition, int showSubtotals,
                 int showTotals);

// A caller's extra condition as the analyses append it: trimmed, and prefixed with " And " unless it
// begins with "and" (empty stays empty).
QString AndCondition(const QString& condition);

} // namespace mdlRpt
