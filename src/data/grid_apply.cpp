// Applying a grid type's layout to a grid, saving widths back, and withholding columns a user may
// not see. Every step of the apply and save operations runs on its own: a failing step is skipped.
#include "data/grid_apply.h"

#include "app/session.h"
#include "app/window_placement.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/grid_disp.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QPointer>
#include <atomic>

namespace mdlGridEx {
namespace {

// Kept on the grid: the lower-case keys of the withheld columns and the permission id it was given
// its layout with.
constexpr const char* kWithheldProp = "vrWithheldKeys";
constexpr const char* kPermissionProp = "vrPermissionId";

constexpr int kCostCommand = 1245, kCostPosition = 6;
constexpr int kConfidentialPosition = 11;

bool denied(int commandId, int position) {
    auto* source = mdlLinks::Data().permissions;
    return source && source->IsOperDenied(commandId, position);
}

// Bumped whenever a grid's withheld keys change: the last grid's keys are kept until then, as
// a cell's every paint asks (a property read by name walks the grid's whole meta-object).
std::atomic<unsigned> gWithheldChanges{0};

QStringList withheldKeys(const vgrid::FlexGrid* grid) {
    thread_local struct {
        QPointer<vgrid::FlexGrid> grid;
        unsigned changes = ~0u;
        QStringList keys;
    } last;
    const unsigned changes = gWithheldChanges.load(std::memory_order_acquire);
    if (last.grid.data() == grid && last.changes == changes) return last.keys;
    last.keys = grid->property(kWithheldProp).toStringList();
    last.grid = const_cast<vgrid::FlexGrid*>(grid);
    last.changes = changes;
    return last.keys;
}

void setWithheld(vgrid::FlexGrid* grid, const QStringList& keys) {
    grid->setProperty(kWithheldProp, keys);
    gWithheldChanges.fetch_add(1, std::memory_order_release);
}

void clearWithheld(vgrid::FlexGrid* grid) {
    setWithheld(grid, QStringList());
}

// Every data column with the key, not only the first: a second column of the key must not leak it.
// Column 0 is the row number and never withheld.
void withholdKey(vgrid::FlexGrid* grid, const QString& key) {
    if (key.isEmpty()) return;
    for (int i = 1; i < grid->Cols(); ++i)
        if (grid->ColKey(i).compare(key, Qt::CaseInsensitive) == 0) WithholdCol(grid, i);
}

int rememberedPermission(const vgrid::FlexGrid* grid) {
    return grid->property(kPermissionProp).toInt();
}

} // namespace

QStringList WithheldKeys(const vgrid::FlexGrid* grid) {
    return grid ? withheldKeys(grid) : QStringList();
}

bool IsColWithheld(const vgrid::FlexGrid* grid, int col) {
    if (!grid || col < 0 || col >= grid->Cols()) return false;
    const QStringList keys = withheldKeys(grid);
    return !keys.isEmpty() && keys.contains(grid->ColKey(col).toLower());
}

void WithholdCol(vgrid::FlexGrid* grid, int col) {
    if (!grid || col <= 0 || col >= grid->Cols()) return;
    const QString key = grid->ColKey(col).toLower();
    QStringList keys = withheldKeys(grid);
    if (!key.isEmpty() && !keys.contains(key)) {
        keys << key;
        setWithheld(grid, keys);
    }
    grid->SetColHidden(col, true);
    // Values loaded before the column was withheld go too (virtual rows ask IsColWithheld).
    auto* model = grid->Model();
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (!model->IsVirtualRow(r) && !model->Text(r, col).isEmpty())
            model->SetText(r, col, QString(), false);
    if (grid->Rows() > grid->FixedRows()) model->CellChanged(grid->FixedRows(), col, grid->Rows() - 1, col);
}

void GridApplyDisp(vgrid::FlexGrid* grid, int gridType, bool bCaption, int permissionId) {
    if (gridType == 0 || !grid) return;
    std::shared_ptr<clsGridDisp> disp;
    vdb::SkipFailure([&] { disp = GetGridDisp(gridType); });
    if (!disp) return;
    vdb::SkipFailure([&] { disp->SetFixColWidth(0); });
    grid->setProperty(kPermissionProp, permissionId);
    clearWithheld(grid);
    vdb::SkipFailure([&] { disp->LoadToGrid(grid, bCaption); });
    grid->SetTag(QString::number(gridType));
    vdb::SkipFailure([&] {
        const QString code = grid->objectName() + QString::number(gridType);
        mdlReg::ApplyFormLan(*grid, code, QStringLiteral("网格设置") + QString::number(gridType));
    });
    vdb::SkipFailure([&] { HideCostCols(grid, QStringLiteral("CostPrice")); });
    vdb::SkipFailure([&] { HideConfidentialCols(grid, gridType, permissionId); });
}

void SaveGridColWidth(vgrid::FlexGrid* grid, int gridType) {
    if (gridType == 0 || !grid || !gDbSys) return;
    // One transaction: a width save lands whole or not at all.
    const bool own = !gDbSys->InTransaction() && gDbSys->BeginTrans();
    bool ok = true;
    for (int i = grid->FixedCols(); i < grid->Cols(); ++i)
        ok = gDbSys->ExecuteP(QStringLiteral("Update GridDisp Set Width =? Where Key =? And GridType =?"),
                              {grid->ColWidth(i), grid->ColKey(i), gridType}, 600) &&
             ok;
    if (own) ok ? gDbSys->CommitTrans() : gDbSys->RollbackTrans();
    SaveGridDisp(grid, gridType, rememberedPermission(grid));
}

void SaveGridDisp(vgrid::FlexGrid* grid, int gridType, int permissionId) {
    if (gridType == 0 || !grid) return;
    if (permissionId == 0) permissionId = rememberedPermission(grid);
    std::shared_ptr<clsGridDisp> disp;
    vdb::SkipFailure([&] {
        gGridDispCache.Remove(GridDispKey(gridType));
        disp = std::make_shared<clsGridDisp>();
        disp->CreatePage(gridType);
    });
    if (!disp) return;
    vdb::SkipFailure([&] {
        disp->SetRowHeightMin(grid->RowHeightMin());
        disp->SetWordWrap(grid->WordWrap() ? 1 : 0);
    });
    vdb::SkipFailure([&] { disp->UpdateGridDispEx(grid); });
    vdb::SkipFailure([&] {
        gGridDispCache.Add(GridDispKey(gridType), disp);
        disp->SetSearchSqlString(QString());
    });
    grid->setProperty(kPermissionProp, permissionId);
    vdb::SkipFailure([&] { HideCostCols(grid, QStringLiteral("CostPrice")); });
    vdb::SkipFailure([&] { HideConfidentialCols(grid, gridType, permissionId); });
}

void HideCostCols(vgrid::FlexGrid* grid, const QString& key) {
    if (!grid || !denied(kCostCommand, kCostPosition)) return;
    withholdKey(grid, key);
    withholdKey(grid, QStringLiteral("SumCost"));
}

void HideConfidentialCols(vgrid::FlexGrid* grid, int gridType, int permissionId) {
    if (!grid || !denied(permissionId, kConfidentialPosition)) return;
    for (const QString& key : GetConfidentialKeys(gridType))
        withholdKey(grid, key);
}

void SetColHiddenByKey(vgrid::FlexGrid* grid, const QString& key, bool hidden) {
    if (!grid) return;
    vdb::SkipFailure([&] {
        const int i = grid->ColIndex(key);
        if (i > 0) grid->SetColHidden(i, hidden || IsColWithheld(grid, i));
    });
}

} // namespace mdlGridEx
