/*
 * Opens the designer as a modal window set up either by grid type or by an order kind's row ID,
 * and returns its result. Installing stores two lambdas in the shared records links, through which
 * record windows reach the designer.
 */
#include "design/design_links.h"

#include "design/dlg_db_style.h"
#include "records/records_links.h"

namespace mdlDesign {

long DesignRecordKind(QWidget* owner, int gridType, long softID) {
    dlgDBStyle dlg(owner);
    dlg.InitEx(gridType, softID, QStringLiteral("DBTblDftRpt"));
    return dlg.ShowModalOver(owner);
}

long DesignOrderKind(QWidget* owner, long kindID, long businessType, const QString& dftRptTable) {
    dlgDBStyle dlg(owner);
    dlg.Init(kindID, businessType, dftRptTable);
    return dlg.ShowModalOver(owner);
}

void InstallDesignLinks() {
    RecordsLinks& records = mdlLinks::Records();
    // Captures nothing, so the stored link stays valid for as long as the links object does.
    records.designLayout = [](QWidget* owner, int gridType, long softID) {
        return DesignRecordKind(owner, gridType, softID);
    };
    records.pickGroupGridType = [](QWidget* owner, int gridType, int softID, int baseGridType, int current,
                                   const QString& groupName) -> std::optional<int> {
        dlgDBStyle dlg(owner);
        dlg.InitEx(gridType, softID, QStringLiteral("DBTblDftRpt"));
        // Must follow InitEx, which sets the selected kind that a positive current value then
        // replaces.
        dlg.SetGroupType(baseGridType, current, groupName);
        // Only an OK hands a kind back: a refused or closed designer leaves the groups as they are.
        if (dlg.ShowModalOver(owner) != 1) return std::nullopt;
        return int(dlg.GetSelObj());
    };
}

} // namespace mdlDesign
