// Saving the order shown: the checks in order, the header from the controls, then one whole-order
// save (header, lines, the kind's further writes) that lands whole or not at all.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/grid_select.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_services.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "records/prop/prop_rules.h"
#include "stock/order_controls.h"
#include "stock/order_derived.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_kd.h"
#include "stock/order_form/order_life.h"
#include "stock/order_numbers.h"
#include "stock/order_refs.h"
#include "stock/order_save_service.h"
#include "stock/order_writes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

// After a refusal on the stored order the window keeps what the user typed unless he reloads.
const QString kSaveReloadQuestion =
    QStringLiteral("，您的修改未保存。是否重新载入该单据？\r选“否”保留您输入的内容。");

} // namespace

// Fills the order passed in from the window and returns false when it must not be saved. The fixed
// values go in first and the controls after them, so a control can replace a default set here.
bool dlgOrder::GetOrderFromUI(clsOrder& cOrder) {
    // Pending price changes are worked out before the controls are read, so that the totals taken
    // below are current.
    if (mbNeedCalc) {
        CalcOrderFeePrice(QString());
        CalcOrderMtlPrice();
        mbNeedCalc = false;
    }
    cOrder.SetOrderType(mlngOrderType);
    cOrder.InOutType = mlngInOutType;
    if (txtCode->text().isEmpty()) {
        MsgBox(QStringLiteral("单据号为空无法保存，可能是因为网络不畅通导致！"), vbOKOnly);
        return false;
    }
    cOrder.Code = txtCode->text();
    // Only an order not yet stored takes its date from the picker here; a stored one keeps its
    // BillDate.
    if (cOrder.ID == 0) cOrder.BillDate = dtpDate->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    cOrder.ObjID = mlngObjID;
    if (cOrder.Agio == 0) cOrder.Agio = 1;
    cOrder.BillMan = gSession.UserName;
    cOrder.Branch = gSession.CurDept;
    cOrder.OrderCaption = mstrCaption;
    if (cOrder.AuthStatus.isEmpty()) cOrder.AuthStatus = QStringLiteral("未提交/未通过");
    const bool r = mCtrlItems ? mdlJxc::SerialOrderControlsSave(mCtrlItems.get(), &cOrder) : true;
    // Derived only when the window has this control. A total of 200 with Agio 0.9 gives 180. Agio
    // is tested for zero again because the controls were read after the default of 1 was set.
    if (mCtrlItems && mCtrlItems->GetItem(QStringLiteral("RealSFMoney")))
        cOrder.RealSFMoney = cOrder.TotalPrice * (cOrder.Agio == 0 ? 1 : cOrder.Agio);
    // A zero total is refused for kinds 71 and 81 only. If reading the controls already failed,
    // this is skipped and that failure is returned.
    if (cOrder.TotalPrice == 0 && r) {
        if (mlngOrderType == 71) {
            MsgBox(QStringLiteral("付款金额不能为零！"), vbExclamation);
            return false;
        }
        if (mlngOrderType == 81) {
            MsgBox(QStringLiteral("收款金额不能为零！"), vbExclamation);
            return false;
        }
        return true;
    }
    return r;
}

bool dlgOrder::ProcSaveOrder(bool bAdd) {
    if (!mcOrder) return false;
    // The cursor is overridden only after the check for an order, so the early return has nothing
    // to undo. Qt stacks these overrides, so each one needs its restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ErrorBlock(this, "ProcSaveOrder", "cOrder", false, [&] { return saveOrderNow(bAdd); });
    QApplication::restoreOverrideCursor();
    return ok;
}

bool dlgOrder::saveOrderNow(bool bAdd) {
    // Cleared at the start because editStoredOrder only ever sets it; a failure left from an
    // earlier save would otherwise make this one count as failed.
    mbSaveWriteFailed = false;
    if (mbKDMode) {
        // The consumption mode saves its bill through the room billing.
        const auto& bill = mdlOrderForm::KDBill();
        if (!bill) {
            NotAvailableMsg(QStringLiteral("消费结账"));
            return false;
        }
        return bill->SaveOrderEx(*this);
    }
    if (mcOrder->CheckFlag == 1) {
        MsgBox(QStringLiteral("单据已经审核过，不能修改!"), vbInformation);
        return false;
    }
    if (mcOrder->FlagE == -1) {
        // A voided order's lines stay voided: saving it again would bring them back.
        MsgBox(QStringLiteral("单据已经作废，不能修改!"), vbInformation);
        return false;
    }
    // The checks work on a copy: a refused save leaves the window's order as it was.
    clsOrder header = *mcOrder;
    if (!GetOrderFromUI(header)) {
        *mcOrder = header;
        return false;
    }
    *mcOrder = header;
    // Only heading rows are left when Rows does not exceed FixedRows: with one fixed row, a row
    // count of 1 means no data. Windows without a child grid skip this.
    if (mlngChildGridType > 0 && grdPage->Rows() <= grdPage->FixedRows()) {
        MsgBox(QStringLiteral("单据没有数据，将无法保存！"), vbExclamation);
        return false;
    }
    if (mlngPropType == 1 && !IsValidMtl()) return false;
    // Kind 5101 must balance over the whole grid, not line by line: debits of 100 and 50 may stand
    // against one credit of 150.
    if (mlngPropType == 4 && mlngOrderType == 5101 &&
        mdlFile::GridSumCol(grdPage, QStringLiteral("DebitMoney")) !=
            mdlFile::GridSumCol(grdPage, QStringLiteral("CreditMoney"))) {
        MsgBox(QStringLiteral("借贷不平衡，请重新输入借方或者贷方金额！"), vbExclamation);
        return false;
    }
    if (mCtrlItems && !mdlControl::IsValidData(*mCtrlItems)) return false;
    // A new order whose number is already stored takes a fresh one, shown in the window at once.
    // Without this, the existence test below would treat it as an edit of the order holding that
    // number.
    if (mcOrder->OperType == 2) {
        if (mdlJxc::IsExistOrder(*mcOrder)) {
            QString format = mstrCodeFormat, date;
            mcOrder->Code = mdlSystem::GetNewOrderCode(mlngOrderType, mstrPreCode, format, date);
            txtCode->setText(mcOrder->Code);
        }
        mcOrder->OperType = 3;
    }
    bool result = false;
    if (mdlJxc::IsExistOrder(*mcOrder)) {
        // The edit command tells its own refusals and the save goes on as done; only a write that
        // failed (nothing of it landed) keeps the order on screen as typed.
        ProcOrder(3, false);
        result = !mbSaveWriteFailed;
    } else {
        mcOrder->OperType = 2;
        const long kind = mlngOrderType;
        mdlOrderLife::SavePropOptions opts;
        // Only layouts 1 and 4 give their grid to the writes that follow the lines. The save call
        // below gets the same grid in one of two places, for layout 1 or layout 2, and null in the
        // other.
        opts.lines = mlngChildGridType > 0 && (mlngPropType == 1 || mlngPropType == 4) ? grdPage : nullptr;
        opts.before = mcOrderOld;
        opts.ckChanged = false; // a new order had no warehouse before
        if (mlngBarCodeMode == 1 && mlngShowTMInput == 1 && mlngPropType == 1) opts.codes = grdDetail;
        if (kind == 58) opts.productLine = productLineFromControls();
        const mdlJxc::OrderSaveOutcome out =
            mdlJxc::SaveWholeOrder(*mcOrder, mlngPropType == 1 && mlngChildGridType > 0 ? grdPage : nullptr,
                                   mlngPropType == 2 && mlngChildGridType > 0 ? grdPage : nullptr,
                                   mdlOrderLife::SavePropAfterLines(opts));
        // Set back before the outcome is looked at, so the order leaves the new state after a
        // failed save as well.
        mcOrder->OperType = 3;
        if (!out.ok) {
            mbSaveWriteFailed = true;
            // A refusal over the stored order is told with the offer to reload; the plain message
            // appears only when tellStoredRefusal did not deal with it.
            if (!tellStoredRefusal(out, kSaveReloadQuestion))
                MsgBox(QStringLiteral("保存失败") + out.message, vbExclamation);
            return false;
        }
        afterSaved(true);
        MsgBox(QStringLiteral("已经成功保存到数据库中!"), vbInformation);
        result = true;
    }
    // The next blank order is started only after a save that counts as done, so a failed one stays
    // on screen.
    if (result && bAdd) ProcOrder(2, true);
    return result;
}

// Brings the window in line with what was just stored, for new and edited orders alike. The state
// is settled before the row target and the saved handler are called, so they meet a finished save.
void dlgOrder::afterSaved(bool wasNew) {
    txtCode->setText(mcOrder->Code);
    mbChanged = false;
    mbSaved = true;
    mRet = 1; // a modal caller learns that the order was saved
    mlngOrderID = mcOrder->ID;
    // The copy becomes the "before" of the next edit, from which SavePropAfterLines takes the
    // former warehouse. It must therefore be renewed after each save.
    mcOrderOld = mcOrder->Clone();
    if (mlngOrderType == 58 && mcZZCXMtl) mcZZCXMtl = productLineFromControls();
    if (mCtrlItems) mCtrlItems->MarkClean();
    if (mRowTarget) {
        mdlDoc::TabOrder row;
        row.Code = mcOrder->Code;
        row.OrderType = mlngOrderType;
        row.ObjID = mcOrder->ObjID;
        row.Customer = mcOrder->Customer;
        row.Vender = mcOrder->Vender;
        // The list gets 2 for a newly added order and 0 for a changed one.
        mRowTarget->LoadOrderToGridByRow(row, wasNew ? 2 : 0);
    }
    if (mSaved) mSaved(mcOrder->ID);
    // A purchase receipt with a receiving department issues its goods to it at once.
    if ((mlngOrderType != 31 && mlngOrderType != 53) || gParms.AutoBuildLLD != 1 ||
        mcOrder->InDepartMent.isEmpty())
        return;
    const QString day = dtpDate->dateTime().toString(QStringLiteral("yyyy-MM-dd"));
    // The window takes over the derived work only if the issue was built; if not, the receipt
    // stays saved as it is.
    if (mdlJxc::BuildRelOrder(*mcOrder, 51, grdPage, day).ok) tookDerivedWork();
}

// The edit of a stored order: refused for a referenced, audited or executed order; the header and
// lines are rewritten in one transaction. True only when it was written.
bool dlgOrder::editStoredOrder(bool bCollect) {
    if (!mcOrder) {
        MsgBox(QStringLiteral("还未选定单据修改，请先选择！"), vbExclamation);
        return false;
    }
    mlngOperType = 3;
    mcOrder->OperType = 3;
    QString text;
    if (mdlJxc::IsHasYY(*mcOrder, text)) {
        MsgBox(QStringLiteral("该单据已被引用，无法修改或删除！") + QStringLiteral("\n") + text,
               vbExclamation);
        mbChanged = false;
        return false;
    }
    // Tested here as well as in saveOrderNow, so the edit does not depend on having come through
    // there.
    if (mcOrder->CheckFlag == 1) {
        MsgBox(QStringLiteral("该单据已被审核，无法修改或删除，请先反审！") + QStringLiteral("\n") + text,
               vbExclamation);
        return false;
    }
    if (mcOrder->FlagE > 0) {
        MsgBox(QStringLiteral("该单据已经执行，无法修改或删除，请先点击【操作】-【反执行】！") +
                   QStringLiteral("\n") + text,
               vbExclamation);
        return false;
    }
    if (bCollect) {
        // The controls are read into a copy that replaces the order only on success, so a refused
        // value leaves the order untouched. Callers that have already read the controls pass false
        // for bCollect.
        clsOrder header = *mcOrder;
        if (!GetOrderFromUI(header)) return false;
        *mcOrder = header;
    }
    QString later;
    // A following order leads to a notice only; the save goes on after it.
    if (mdlJxc::IsHasNextOrder(*mcOrder, later)) {
        mbChanged = false;
        MsgBox(later, vbInformation);
    }
    mdlOrderLife::SavePropOptions opts;
    opts.lines = mlngChildGridType > 0 && (mlngPropType == 1 || mlngPropType == 4) ? grdPage : nullptr;
    opts.before = mcOrderOld;
    opts.ckChanged = mbCKChanged;
    if (mlngBarCodeMode == 1 && mlngShowTMInput == 1 && mlngPropType == 1) opts.codes = grdDetail;
    if (mlngOrderType == 58) opts.productLine = productLineFromControls();
    const mdlJxc::OrderSaveOutcome out =
        mdlJxc::SaveWholeOrder(*mcOrder, mlngPropType == 1 && mlngChildGridType > 0 ? grdPage : nullptr,
                               mlngPropType == 2 && mlngChildGridType > 0 ? grdPage : nullptr,
                               mdlOrderLife::SavePropAfterLines(opts));
    if (!out.ok) {
        // This is how saveOrderNow learns of the failure. The refusals above leave the flag alone,
        // so they are not taken for failed writes.
        mbSaveWriteFailed = true;
        if (!tellStoredRefusal(out, kSaveReloadQuestion)) {
            mdlFile::WriteErrorLog(this, QStringLiteral("SaveProp"), QStringLiteral("cOrder"), out.message);
            mbChanged = false;
        }
        return false;
    }
    afterSaved(false);
    MsgBox(QStringLiteral("保存或修改单据成功！"), vbInformation);
    return true;
}

// The product line of an assembly or dismantling order from the header's controls.
std::shared_ptr<clsMtl> dlgOrder::productLineFromControls() {
    // The result is never null: without controls it is an empty line.
    auto line = std::make_shared<clsMtl>();
    if (!mCtrlItems) return line;
    if (ControlItem* code = mCtrlItems->GetItem(QStringLiteral("CLCode"))) {
        line->Code = code->Text();
        // Goods found by the code replace the bare line and bring their other fields. If none are
        // found, the line keeps the typed code alone.
        if (!line->Code.isEmpty())
            if (MtlPtr found =
                    mdlMtl::GetMtlByKey(line->Code, int(mlngBusinessType), QString(), QStringLiteral("Code"));
                found && !found->Code.isEmpty())
                line = found;
    }
    // Runs after the lookup, so the amount and price in the header win over those of the goods
    // found. Field names are compared in lower case.
    for (ControlItem* item : mCtrlItems->Items()) {
        const QString f = item->FieldName.toLower();
        if (f == QLatin1String("amount"))
            line->Amount = mdlControl::VbVal(item->Text());
        else if (f == QLatin1String("price"))
            line->SetCJPrice(mdlControl::VbVal(item->Text()));
    }
    line->BillCode = mcOrder ? mcOrder->Code : QString();
    return line;
}
