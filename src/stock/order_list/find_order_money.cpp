// Receipts and payments from the open orders of the list.
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_rules.h"
#include "stock/order_list/order_list_support.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "forms/field_values.h"
#include "data/data_scope.h"
#include "data/grid_totals.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_save_service.h"
#include "stock/order_writes.h"

#include <QDateTime>

namespace {

// Turns the open amounts of the listed orders into receipt or payment orders. UpdateWSFMoney
// prepares the rows after a search, grdPage_ValidateEdit then keeps the amount entered in
// BCSFMoney within the open amount in WSFMoney, and ProcBuildOrder groups the entered amounts and
// saves one new order for each group. The grid itself carries the state between these steps, so
// the amounts must still be in it when the orders are built. The small helpers read a missing
// column as zero or empty text and skip writing to it.
double num(const vgrid::FlexGrid* g, int row, const char* key) {
    const int c = g->ColIndex(QString::fromLatin1(key));
    return c < 0 ? 0.0 : mdlControl::VbVal(g->TextMatrix(row, c));
}

QString text(const vgrid::FlexGrid* g, int row, const char* key) {
    const int c = g->ColIndex(QString::fromLatin1(key));
    return c < 0 ? QString() : g->TextMatrix(row, c);
}

void setText(vgrid::FlexGrid* g, int row, const char* key, const QString& value) {
    const int c = g->ColIndex(QString::fromLatin1(key));
    if (c >= 0) g->SetTextMatrix(row, c, value);
}

// A number's text as the system writes numbers: up to 15 significant digits.
QString plain(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

// Works out each row's open amount from its total and the three other amounts, and clears its
// settle flag. It writes cells, so the rows must already be held by the grid.
void dlgFindOrder::UpdateWSFMoney(vgrid::FlexGrid* grid, int /*lType*/) {
    ErrorBlock(this, "UpdateWSFMoney", {}, [&] {
        const int flag = grid->ColIndex(QStringLiteral("SFKFlag"));
        if (flag >= 0) grid->SetColHidden(flag, false);
        const int open = grid->ColIndex(QStringLiteral("WSFMoney"));
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            if (open > 0) {
                const double v = mdlOrderList::OpenAmount(num(grid, r, "TotalPrice"), num(grid, r, "YSFMoney"),
                                                          num(grid, r, "YTMoney"), num(grid, r, "YUSFK"));
                grid->SetTextMatrix(r, open, plain(v));
                // Red marks the rows that still have something to settle, the same test
                // grdPage_ValidateEdit uses to allow an amount.
                if (v > 0) grid->SetCell(vgrid::CellSetting::BackColor, r, open, QColor(255, 0, 0));
            }
            setText(grid, r, "SFKFlag", QStringLiteral("False"));
        }
    });
}

// Checks the two settlement columns before an edit is taken; other columns pass unchecked. Setting
// cancel refuses the edit.
void dlgFindOrder::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    ErrorBlock(this, "grdPage_ValidateEdit", {}, [&] {
        const QString key = grdPage->ColKey(col);
        if (key != QLatin1String("BCSFMoney") && key != QLatin1String("SFKFlag")) return;
        const double open = num(grdPage, row, "WSFMoney");
        if (key == QLatin1String("BCSFMoney")) {
            const double entered = mdlControl::VbVal(grdPage->EditText());
            // With 500 open, an entry of 200.00 is accepted and rewritten as 200, while 600 is
            // refused below and the edit stays open to correction.
            if (open > 0 && entered <= open) {
                grdPage->SetEditText(plain(entered));
            } else if (open > 0) {
                MsgBox(QStringLiteral("收付款金额不能大于未收付金额，请重新输入！"), vbExclamation);
                cancel = true;
                return;
            } else {
                MsgBox(QStringLiteral("无未收付款金额不能收付！"), vbExclamation);
                // With nothing open the entry is emptied rather than cancelled, so the user can
                // leave the cell.
                grdPage->SetEditText(QString());
            }
        } else {
            const QString t = grdPage->EditText().trimmed();
            // The flag may arrive as 1, -1 or True in any letter case; any other text counts as
            // clearing it.
            const bool setting = t == QLatin1String("1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                                 t == QLatin1String("-1");
            if (setting && open > 0) {
                // Ticking the flag settles the row in full: an open amount of 500 is copied into
                // BCSFMoney. It can still be lowered there by hand.
                setText(grdPage, row, "BCSFMoney", text(grdPage, row, "WSFMoney"));
            } else if (setting) {
                MsgBox(QStringLiteral("无未收付款金额不能收付！"), vbExclamation);
                cancel = true;
                setText(grdPage, row, "BCSFMoney", QString());
            } else {
                // Clearing the flag also clears the amount, so the row no longer adds to the
                // settlement.
                setText(grdPage, row, "BCSFMoney", QString());
            }
        }
        refreshSum();
    });
}

// Asks for confirmation of the total, then builds and saves one order per group and offers to open
// the last one. Id 1404 makes receipts of kind 81 from orders of kind 41; any other id makes
// payments of kind 71 from kind 31.
void dlgFindOrder::ProcBuildOrder(long id) {
    ErrorBlock(this, "ProcBuildOrder", {}, [&] {
        const bool receipts = id == 1404;
        const long sourceKind = receipts ? 41 : 31;
        const long newKind = receipts ? 81 : 71;
        const char* partnerKey = receipts ? "Customer" : "Vender";
        const QString w = receipts ? QStringLiteral("收款") : QStringLiteral("付款");

        QVector<mdlOrderList::SettleRow> rows;
        // Groups refer to positions in rows, not to grid rows, so this list maps them back. With
        // one fixed row, position 0 is grid row 1.
        QVector<int> gridRows;
        for (int r = grdPage->FixedRows(); r < grdPage->Rows(); ++r) {
            rows.push_back({text(grdPage, r, "Code"), text(grdPage, r, partnerKey), text(grdPage, r, "CustomerCode"),
                            num(grdPage, r, "BCSFMoney")});
            gridRows << r;
        }
        double total = 0;
        const QVector<mdlOrderList::SettleGroup> groups = mdlOrderList::GroupSettleRows(rows, &total);
        // The grouping runs before this question because it also supplies the total. Nothing has
        // been written yet, so cancelling here has no effect on the data.
        if (MsgBox(QStringLiteral("本次") + w + QStringLiteral("额为:") + plain(total) + QStringLiteral("是否确认") + w +
                       QStringLiteral("？"),
                   vbQuestion | vbOKCancel) != vbOK)
            return;
        if (groups.isEmpty()) {
            MsgBox(QStringLiteral("请设置需要") + w +
                       QStringLiteral("的内容，单击【收付款】列标志进行收付款操作,也可以在【本次收付款金额】直接输入") + w +
                       QStringLiteral(" 金额"),
                   vbExclamation);
            return;
        }

        std::shared_ptr<clsOrder> last;
        bool lastOk = false;
        QStringList failed;
        // Every group is saved by its own RunOrderWork call, so a group that fails does not undo
        // those saved before it.
        for (const mdlOrderList::SettleGroup& g : groups) {
            // The first order of the group serves as the pattern for the new header; its own
            // details are read by code and source kind.
            const mdlOrderList::SettleRow& first = rows[g.rows.first()];
            auto head = std::make_shared<clsOrder>();
            head->Code = first.code;
            std::shared_ptr<vdb::Recordset> headRs;
            mdlJxc::GetOrderInfo(*head, sourceKind, headRs);
            head->TotalPrice = g.total;
            // The new order starts as a copy of the source order, and the fields that must differ
            // are overwritten below.
            OrderPtr n = head->Clone();
            n->BillDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            n->BillMan = gSession.UserName;
            if (receipts) n->InAccount = QStringLiteral("现金");
            else n->OutAccount = QStringLiteral("现金");
            n->CustomerCode = first.partnerCode;
            long child = 0, softID = 0, inOut = 0, rel = 0;
            QString caption, pre, format, path, rpt;
            // Supplies the caption and the number prefix and format for the new kind, so it has to
            // run before GetNewOrderCode.
            mdlJxc::InitOrderInfo(newKind, child, caption, softID, inOut, pre, format, rel, path, rpt);
            n->SetOrderType(newKind);
            n->SKType = 0;
            n->OrderCaption = caption;
            // The source order's code is kept in OldCode and in the remark, which leaves a trace
            // of where the order came from.
            n->OldCode = head->Code;
            n->Remark = QStringLiteral("直接生成[") + head->Code + QStringLiteral("]");
            n->TotalPrice = g.total;
            n->RealSFMoney = n->TotalPrice;
            QString date = n->BillDate;
            n->Code = mdlSystem::GetNewOrderCode(newKind, pre, format, date);
            // A source order without a date lends none, so the new order's own date is used.
            const QString relDate = head->BillDate.isEmpty() ? n->BillDate : head->BillDate;
            // The order, its lines, the paid amounts and the partner's totals land together.
            const mdlJxc::OrderSaveOutcome out = mdlJxc::RunOrderWork(
                "ProcBuildOrder", *n, QStringLiteral("生成单据[%1]失败：%2"),
                [&] {
                    vdb::Vollex11Conn& conn = *gSession.DbConn;
                    mdlJxc::OrderWriteFault fault;
                    // Throwing is how a failed step is reported: it ends the work, and the partner
                    // is then added to the failed list.
                    if (!mdlJxc::AddOrder(*n, &fault))
                        throw vb::VbError(5, fault.message.isEmpty() ? QStringLiteral("单据头保存失败") : fault.message);
                    // Clears lines already stored under this code, so the recordset opened next is
                    // empty and serves only to add rows.
                    conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_SFDetail Where BillCode=?"), {n->Code});
                    auto rs = conn.OpenRecordsetP(QStringLiteral("Select * From JXC_SFDetail Where BillCode=?"), {n->Code});
                    if (!rs) vdb::RaiseDbError(conn);
                    // Writes one detail line for each settled order, with the open and paid
                    // amounts as the grid shows them and the amount settled now.
                    for (int i : g.rows) {
                        const int r = gridRows[i];
                        clsFee f;
                        f.ID = mdlIndex::GetNewID(conn, QStringLiteral("JXC_SFDetail"));
                        f.WSFMoney = num(grdPage, r, "WSFMoney");
                        f.YSFMoney = num(grdPage, r, "YSFMoney");
                        f.RelBillCode = rows[i].code;
                        f.RelBillDate = relDate;
                        f.RelOrderType = int(sourceKind);
                        f.RelTotalPrice = num(grdPage, r, "TotalPrice");
                        f.BCSFMoney = rows[i].amount;
                        f.BillCode = n->Code;
                        rs->AddNew();
                        f.Serial(false, *rs);
                        if (!rs->Update()) throw vb::VbError(5, rs->LastError());
                        // Passes the settlement on to the source order. This comes after the line
                        // is stored, and a failure here raises and ends the group's work too.
                        if (!f.RelBillCode.isEmpty())
                            mdlJxc::UpdateRelOrderByFeeOrRaise(f.RelBillCode, n->OrderType(), f.RelOrderType, f.Remark);
                    }
                    mdlJxc::UpdateCrmInfoOrRaise(*n);
                },
                [] {});
            last = n;
            lastOk = out.ok;
            // The loop goes on after a failure, so the other partners still get their orders.
            if (!out.ok) failed << first.partner;
        }
        if (!lastOk || !last) return;
        // The success question below speaks of every order: the partners whose order failed are named first.
        if (!failed.isEmpty())
            MsgBox(QStringLiteral("以下往来单位的") + w + QStringLiteral("单未能生成：") + failed.join(QStringLiteral("、")),
                   vbExclamation);
        if (MsgBox(QStringLiteral("已经成功生成") + w + QStringLiteral("单，是否查看生成的") + w + QStringLiteral("单"),
                   vbQuestion | vbYesNo) == vbYes) {
            mdlOrderList::CloseOrderWindows();
            // This window lives on the stack and runs modally, so unlike the one in ProcSeeOrder
            // it must not be set to delete itself on close.
            dlgOrder d(mdlMainWnd::Owner());
            if (d.Init(last, last->OrderType(), 0, 0, QString())) {
                d.SetMsgID(mdlSystem::GetMsgIDByOrderType(int(last->OrderType())));
                mdlOrderList::RunModal(d);
            }
        }
        // Searches again so the list reflects the new payments. On a settlement list this also
        // recomputes the open amounts and resets the flags, which keeps the same entries from
        // being built twice.
        LoadRsOrderToGrid();
    });
}
