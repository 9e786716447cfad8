// The upkeep kinds of the equipment effects of a saved record: maintenance records (with their
// spare-part requisition), plan rows, inspection records, the running log and use records.
#include "core/dates.h"
#include "core/error_log.h"
#include "core/period_dates.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_state.h"
#include "records/equip/plan_state.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "records/rules/calc_prop.h"
#include "records/rules/rel_dispatch.h"

#include <QPointer>
#include <cmath>
#include <optional>

namespace mdlDoc {

namespace {

// The requisition a maintenance record asks for, made after its save landed.
struct PendingRequisition {
    QPointer<dlgInputEx> window;
    QString code;
};
std::optional<PendingRequisition>& pendingRequisition() {
    static std::optional<PendingRequisition> pending;
    return pending;
}

// Step 8 of a maintenance record: a requisition is due unless the repair is done outside
// (WXCorpType not 0) or the page holds no material line still to issue (EditFlag 0).
void upkeepNoteRequisition(dlgInputEx& w) {
    QString corp;
    if (CalcPropField(w, QStringLiteral("WXCorpType"), &corp)) {
        ControlItem* item = w.mCtrlItems->GetItem(QStringLiteral("WXCorpType"));
        const QVariant v = item ? item->Value() : QVariant();
        if (std::nearbyint(mdlSystem::LeadingNumber(v.isValid() ? v.toString() : corp)) != 0) return;
    }
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid || grid->Rows() <= grid->FixedRows()) return;
    bool due = false;
    for (int r = grid->FixedRows(); r < grid->Rows() && !due; ++r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, r));
        due = line && line->EditFlag == 0;
    }
    if (!due) return;
    QString code;
    CalcPropField(w, QStringLiteral("BillCode"), &code);
    pendingRequisition() = PendingRequisition{&w, code};
}

void upkeepStat(const char* name, long equip, const QDate& when) {
    if (equip != 0) mdlRpt::GetEquipTJVal(QString::fromLatin1(name), int(equip), when.year(), when.month(), 0);
}

// Maintenance record: intact days of the start month (and of the end month when its month number
// differs), the plan row it carries out, the equipment's use and maintenance states, the running-log
// marks, then the spare-part requisition.
void upkeepMaintenance(dlgInputEx& w) {
    const long equip = w.mlngObjID;
    const QString startText = CalcPropNeed(w, QStringLiteral("WXDate"));
    const QString state = CalcPropNeed(w, QStringLiteral("WXState"));
    const QString code = CalcPropNeed(w, QStringLiteral("BillCode"));
    QString type;
    CalcPropField(w, QStringLiteral("BYType"), &type);
    const QDate start = CalcPropNeedDate(QStringLiteral("WXDate"), startText);
    upkeepStat("WHDays", equip, start);
    const QString endText = CalcPropNeed(w, QStringLiteral("WXEndDate"));
    const QDate end = CalcPropNeedDate(QStringLiteral("WXEndDate"), endText);
    // Only the month numbers are compared: a maintenance over a year's turn in the same month
    // recomputes the start month alone.
    if (end.month() != start.month()) upkeepStat("WHDays", equip, end);
    if (w.mlngRelID != 0) mdlRpt::UpdatJHAllByID(QStringLiteral("Equip_WXJH"), endText, int(w.mlngRelID));
    mdlRpt::UpdateEquipMentState(state, int(equip));
    mdlControl::RelConn().ExecuteOrRaise(QStringLiteral("Update EquipMent Set WXState=? Where ID=? "),
                                         {state, qlonglong(equip)});
    mdlRpt::UpdateEquipYXBY(0, int(equip), code, type, endText);
    upkeepNoteRequisition(w);
}

// Plan row: its state again.
void upkeepPlanRow(dlgInputEx& w) {
    CalcPropNeed(w, QStringLiteral("DateN"));
    mdlRpt::UndateJHState(w.tblName, int(w.mlngID), w.mAdoRs);
}

// Inspection record: each line's plan row, the equipment's state, certificate, result and dates.
void upkeepInspection(dlgInputEx& w) {
    const QString dateText = CalcPropNeed(w, QStringLiteral("JYDate"));
    const QString state = CalcPropNeed(w, QStringLiteral("JYState"));
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    vdb::Vollex11Conn& conn = mdlControl::RelConn();
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        const long equip = CalcPropLineEquip(grid, r);
        QString planText, cert, result;
        CalcPropCell(grid, r, QStringLiteral("RelID"), &planText);
        const int plan = int(std::nearbyint(mdlSystem::LeadingNumber(planText)));
        if (plan != 0) mdlRpt::UpdatJHAllByID(QStringLiteral("Equip_JYJH"), dateText, plan);
        if (equip != 0) {
            const qlonglong id = equip;
            mdlRpt::UpdateEquipMentState(state, int(equip));
            // A page lacking a column passes over the statement that needs it.
            if (CalcPropCell(grid, r, QStringLiteral("ZSCode"), &cert))
                conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set JYZSCode=? Where ID=?"), {cert, id});
            if (CalcPropCell(grid, r, QStringLiteral("JYResult"), &result))
                conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set JYState=?,JYResult=?  Where ID=?"),
                                    {state, result, id});
            mdlRpt::UpdateEquipMentJYDate(int(equip), plan);
        }
        CalcPropLineDone(grid, r);
    }
}

// Running log: the month's running hours and log days, then the day's maintenance marks.
void upkeepRunningLog(dlgInputEx& w) {
    const QString dayText = CalcPropNeed(w, QStringLiteral("DateL"));
    const QDate day = CalcPropNeedDate(QStringLiteral("DateL"), dayText);
    upkeepStat("yzhours", w.mlngObjID, day);
    upkeepStat("xclydays", w.mlngObjID, day);
    QString type;
    mdlRpt::UpdateEquipYXBY(1, int(w.mlngObjID), QString(), type, dayText);
}

// Use record: the use days of each line's equipment in the month the use began.
void upkeepUse(dlgInputEx& w) {
    const QString beginText = CalcPropNeed(w, QStringLiteral("SYBeginDate"));
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        upkeepStat("SYDays", CalcPropLineEquip(grid, r), CalcPropNeedDate(QStringLiteral("SYBeginDate"), beginText));
        CalcPropLineDone(grid, r);
    }
}

} // namespace

bool CalcPropUpkeep(dlgInputEx& w) {
    pendingRequisition().reset();
    switch (w.mlngGridType) {
    case 6003:
        upkeepMaintenance(w);
        return true;
    case 6021:
    case 6025:
        upkeepPlanRow(w);
        return true;
    case 6022:
        upkeepInspection(w);
        return true;
    case 6060:
        upkeepRunningLog(w);
        return true;
    case 6026:
        upkeepUse(w);
        return true;
    default:
        return false;
    }
}

void CalcPropAfterSave(dlgInputEx& w) {
    std::optional<PendingRequisition> pending;
    pending.swap(pendingRequisition());
    if (!pending || pending->window != &w) return;
    const auto& build = mdlLinks::Records().buildRelOrder;
    if (!build) {
        mdlFile::WriteInfoLog("mdlDoc", QStringLiteral("CalcProp"), pending->code,
                              QStringLiteral("领料单未生成：单据生成功能暂未提供"));
        return;
    }
    build(6003, pending->code, QStringLiteral("配件仓库"), 51, w.grdPage,
          mdlSystem::Today().toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace mdlDoc
