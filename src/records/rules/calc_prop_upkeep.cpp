// The upkeep kinds of the equipment effects of a saved record: maintenance records (with their
// spare-part requisition), plan rows, inspection records, the running log and use records.
#include "core/dates.h"
#include "core/error_log.h"
#include "core/period_dates.h"
#include "data/material_line.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "records/rules/calc_prop.h"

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

} // namespace

bool CalcPropUpkeep(dlgInputEx& w) {
    pendingRequisition().reset();
    switch (w.mlngGridType) {
    case 6003:
        upkeepNoteRequisition(w);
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
