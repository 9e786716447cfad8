/*
 * Connects the record and shell windows to the depreciation, split and batch functions by filling
 * shared tables of callbacks, so those windows need no direct call into the equipment code.
 */
#include "records/equip/equip_links.h"

#include "core/dates.h"
#include "records/equip/dlg_split.h"
#include "records/equip/equip_batch.h"
#include "records/equip/plan_state.h"
#include "records/equip/zjf_calc.h"
#include "records/equip/zjf_run.h"
#include "records/records_links.h"
#include "shell/shell_links.h"

namespace mdlDoc {

void InstallEquipDepreciationLinks() {
    RecordsLinks& links = mdlLinks::Records();
    links.splitEquip = ShowSplitEquip;
    links.monthlyDepreciation = [] {
        QString condition;
        mdlRpt::AutoEquipZJF(FmtDateTime(mdlSystem::Now()), condition);
    };
    // Today's figures of the asset's row.
    links.depreciationText = [](std::shared_ptr<vdb::Recordset> asset) {
        // A new calculator for each call, so no figures carry over from another asset; the
        // lambda's shared pointer keeps the recordset alive meanwhile.
        clsZJF calc;
        calc.Serial(true, asset.get());
        return calc.GetMsg();
    };
    links.equipAutoScrap = mdlSystem::EquipAutoBF;
    links.equipAutoRent = mdlSystem::EquipAutoCalcRent;
    links.equipAutoDetails = [](vgrid::FlexGrid* grid, long kind) {
        mdlSystem::EquipAutoBuildFS(grid, kind);
    };
    mdlLinks::Shell().mainCommand = mdlRpt::RunPlanCommand;
}

} // namespace mdlDoc
