#pragma once
// The due lists of the report browser: equipment due for its periodic maintenance (report kind 5029)
// and the after-sales service rows due for their first-level (2073) or second-level (2074) service.
#include <QString>
#include <memory>

namespace vdb {
class Recordset;
}
namespace vgrid {
class FlexGrid;
}

namespace mdlRpt {

// Recomputes every equipment's next maintenance date (WXDateN: WXPeriod months after EditDate, or
// after BeginDate when there is none) and lists the equipment due by the end of the day `days` days
// from today, the overdue included, into rs and the grid (with a total row; an empty list leaves the
// grid as it is). dateText receives the cut-off ("yyyy-MM-dd 23:59:59"). False after a failure
// (logged and told): nothing changed.
bool AnlyEquipWX(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, QString& dateText, int days);

// The service rows (v_Crm_SaleSvc) whose next service (DQDate: dateField plus periodField months) falls
// on or before baseDate plus days, into rs and the grid; a last-service date that is empty or before the
// installation date (AZDate) is set to it first. dateField and periodField are "BYDate1" and
// "BYPeriod1" or "BYDate2" and "BYPeriod2". False after a failure or for other fields (logged and
// told): nothing changed.
bool AnlyCrmWX(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& dateField,
               const QString& periodField, const QString& baseDate, int days);

} // namespace mdlRpt
