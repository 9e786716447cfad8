// The line checks of the order window before a save.
#include "app/main_window_link.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "stock/order_form/dlg_order.h"
#include "stock/mtl_stock.h"
#include "stock/order_form/order_life.h"

#include <QSet>

namespace {

// The back colour of a line past its warehouse's stock limits.
const QColor kLifeLimitColor(0xFA, 0x8B, 0xB5);

} // namespace

// Checks the lines in grdPage before a save, in three passes that need this order. The first stops
// at goods without a code and asks about repeated codes; the second refuses zero amounts and drops
// blank rows; the third checks the remaining lines against the stock of their warehouses through
// CheckLineStock. A pass that stops leaves the result false. The user's AutoCKTip setting may
// still turn that into true at the end, except after a stock refusal or a missing goods code.
bool dlgOrder::IsValidMtl() {
    bool result = false;
    // A refusal of negative stock holds even where the user asked for advice only.
    bool stockRefused = false;
    // So does a stock line that lost its goods code: it would be stored without its goods.
    bool goodsMissing = false;
    mdlMainWnd::SetProgressOn(QStringLiteral("开始检验数据！"));
    ErrorBlock(this, "IsValidMtl", "cOrder", [&] {
        vgrid::FlexGrid* g = grdPage;
        // Null for a row whose record is missing or is not a clsMtl; the passes skip such rows.
        auto lineAt = [g](int r) { return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, r)); };
        QSet<QString> met;
        const bool stockKind = mlngOrderType > 20 && mlngOrderType < 60;
        for (int r = g->FixedRows(); r < g->Rows(); ++r) {
            auto line = lineAt(r);
            if (line && stockKind && line->Code.isEmpty() && !line->name.isEmpty()) {
                MsgBox(QStringLiteral("商品[") + line->name + QStringLiteral("]没有编码,请输入编码或者删除！"),
                       vbExclamation);
                g->SetRow(r);
                goodsMissing = true;
                return;
            }
            if (!line || line->Code.isEmpty()) continue;
            // Asks at each repetition: the codes A, B, A ask once, at the third line, and A, A, A
            // ask twice.
            if (met.contains(line->Code)) {
                if (MsgBox(QStringLiteral("编码【") + line->Code +
                               QStringLiteral("】存在相同的，是否继续保存，点击是继续保存！"),
                           vbYesNo | vbQuestion) != vbYes)
                    return;
            } else {
                met.insert(line->Code);
            }
        }
        const long K = mlngOrderType;
        // These kinds are done after the code checks; their amounts and stock are not looked at.
        if (K <= 10 || K >= 60 || K == 56 || K == 58) {
            result = true;
            return;
        }
        // Upwards, so a removed row skips none.
        for (int r = g->Rows() - 1; r >= g->FixedRows(); --r) {
            auto line = lineAt(r);
            if (!line) continue;
            if (!line->Code.isEmpty() && line->Amount == 0) {
                MsgBox(QStringLiteral("商品[") + line->Code + QStringLiteral("]数量为0,请输入数量或者删除！"),
                       vbExclamation);
                g->SetRow(r);
                return;
            }
            // Only a line without code and name counts as blank. Rows removed before a later stop
            // stay removed.
            if (line->Code.isEmpty() && line->name.isEmpty()) g->RemoveItem(r);
        }
        // Collected after the removal, so that the stock check counts just the lines that remain.
        QVector<std::shared_ptr<clsMtl>> all;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (auto line = lineAt(r)) all << line;
        // The stock of all lines is read once for the run.
        mdlMtl::StockCheckReads reads;
        auto check = [&](const QString& warehouse, clsMtl& line, int direction) {
            if (mdlOrderLife::CheckLineStock(warehouse, line, direction, all, reads)) return true;
            stockRefused = true;
            return false;
        };
        // Never 0, as it divides the progress below. With 5 rows it is 4, so row 2 shows 50.
        const int last = std::max(1, g->Rows() - 1);
        for (int r = g->FixedRows(); r < g->Rows(); ++r) {
            auto line = lineAt(r);
            if (!line) continue;
            line->BillCode = mcOrder->Code;
            bool ok = true;
            if (K == 55) {
                ControlItem* inCK = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("InCK")) : nullptr;
                if (mcOrder->InOutType == 1) {
                    if (inCK) mcOrder->InCK = inCK->Text();
                    ok = check(mcOrder->InCK, *line, 1);
                } else if (mcOrder->InOutType == -1) {
                    // The kind names its issuing warehouse in the control "InCK" too.
                    if (inCK) mcOrder->OutCK = inCK->Text();
                    ok = check(mcOrder->OutCK, *line, -1);
                }
            } else if (K == 57) {
                // Both warehouses must pass; after a refusal for the first the second is not
                // asked.
                ok = check(mcOrder->InCK, *line, 1) && check(mcOrder->OutCK, *line, -1);
            } else if (mcOrder->InOutType == 1) {
                ok = check(mcOrder->InCK, *line, 1);
            } else {
                ok = check(mcOrder->OutCK, *line, -1);
            }
            if (!ok) return;
            // KCFlag is read after the check. The colour covers the scrolling columns, and a grid
            // that has none is skipped because the range would be reversed.
            if (line->KCFlag != 0 && g->Cols() > g->FixedCols())
                g->SetCell(vgrid::CellSetting::BackColor, r, g->FixedCols(), r, g->Cols() - 1,
                           kLifeLimitColor);
            mdlMainWnd::SetProgressValue(r * 100 / last);
        }
        result = true;
    });
    // With AutoCKTip at 0 the other stops, such as a zero amount, have only informed the user, and
    // the caller is told to go on.
    if (gSettings.AutoCKTip == 0 && !stockRefused && !goodsMissing) result = true;
    mdlMainWnd::SetProgressOff();
    return result;
}
