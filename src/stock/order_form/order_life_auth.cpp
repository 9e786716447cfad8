// Review opinions on an order and its submission into an approval flow, or the approver's step.
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "data/grid_totals.h"
#include "data/record_ids.h"
#include "forms/field_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_flow.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_life.h"
#include "stock/order_kinds.h"
#include "stock/order_save_service.h"
#include "stock/order_save_support.h"
#include "stock/order_writes.h"

#include <QComboBox>
#include <QDateTime>

namespace {

// Keeps the reviewers' opinions on an order and moves the order through its approval flow.
// ProcAuth adds an opinion or rewrites the user's own one, first in JXC_OrderAuth and then in the
// side grid, so the grid shows only what was stored. SaveAuthInfo collects the approver's opinion
// or the submitter's choice of flow, stores the whole order, and only then lets mdlDoc record the
// step, because the step refers to the order by its ID. Both ask through a modal dlgInput, and a
// cancelled box ends the action before anything is written.
void lifeShowModal(QDialog& d) {
    d.setWindowModality(Qt::ApplicationModal);
    if (const auto& run = mdlLinks::Records().runModal)
        run(d);
    else
        d.exec();
}

// The text typed or chosen in the opinion box; false when it was cancelled.
bool lifeAskOpinion(QWidget* owner, QString& text) {
    // The box is read after its modal run has ended, so it has to live on this stack frame until
    // its text is copied. When Init fails, nothing is shown and the caller sees the same false as
    // for a cancel.
    dlgInput box(owner);
    if (!box.Init(16, QString(), QString())) return false;
    lifeShowModal(box);
    if (box.mRet == 2) return false;
    text = box.cmbEdit->currentText();
    return true;
}

// The side grid's layout may show the opinion's time as "AuthTime" and keep no "ID" column: the
// opinion's ID then rides on the author's cell.
void lifeSetCell(vgrid::FlexGrid* g, int row, const char* key, const QString& text) {
    int c = g->ColIndex(QString::fromLatin1(key));
    if (c < 0 && QLatin1String(key) == QLatin1String("AuthDate")) c = g->ColIndex(QStringLiteral("AuthTime"));
    if (c >= 0) g->SetTextMatrix(row, c, text);
    if (c < 0 && QLatin1String(key) == QLatin1String("ID")) {
        const int man = g->ColIndex(QStringLiteral("AuthMan"));
        if (man >= 0) g->SetCell(vgrid::CellSetting::Data, row, man, text.toLongLong());
    }
}

// Reads back what lifeSetCell stored under "ID", from the column or, without one, from the data of
// the author's cell. The second way needs an "AuthMan" column; ProcAuth checks for it before
// calling.
qlonglong lifeOpinionID(vgrid::FlexGrid* g, int row) {
    const int c = g->ColIndex(QStringLiteral("ID"));
    if (c >= 0) return qlonglong(mdlControl::VbVal(g->TextMatrix(row, c)));
    return g->Cell(vgrid::CellSetting::Data, row, g->ColIndex(QStringLiteral("AuthMan"))).toLongLong();
}

} // namespace

// Kind 2 adds a new opinion; any other value edits the opinion in the grid's current row. Either
// way the order must already be stored, since an opinion is tied to it by BillCode.
void dlgOrder::ProcAuth(long kind) {
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 5)) return;
    ErrorBlock(this, "ProcAuth", "cOrder", [&] {
        if (!mcOrder) vb::Err().Raise(91, QStringLiteral("对象变量未设置"));
        if (!mdlJxc::IsExistOrder(*mcOrder)) {
            MsgBox(QStringLiteral("还未选择单据，不能评审！"), vbExclamation);
            return;
        }
        vdb::Vollex11Conn& conn = mdlJxc::OrderSaveConn();
        vgrid::FlexGrid* g = grdDetail;
        if (kind == 2) {
            QString text;
            if (!lifeAskOpinion(mdlMainWnd::Owner(), text)) return;
            // One time value serves both the table and the grid, so the two agree.
            const QDateTime now = QDateTime::currentDateTime();
            // The key is taken under the table's lock: two reviewers never share one.
            const int id = mdlIndex::InsertWithNewID(
                conn, QStringLiteral("JXC_OrderAuth"), QStringLiteral("ID"), [&](int newID) {
                    return conn.ExecuteP(QStringLiteral("Insert Into JXC_OrderAuth (ID, BillCode, "
                                                        "AuthMan, AuthDate, AuthCont) Values "
                                                        "(?, ?, ?, ?, ?)"),
                                         {newID, mcOrder->Code, gSession.UserName, now, text});
                });
            // The old row count is the index of the appended row: with 4 rows the grid grows to 5
            // and the new opinion goes into row 4.
            const int row = g->Rows();
            g->SetRows(row + 1);
            // The new row needs its ID at once, or a later edit of it in the same window could not
            // find the stored opinion.
            lifeSetCell(g, row, "ID", QString::number(id));
            lifeSetCell(g, row, "AuthMan", gSession.UserName);
            lifeSetCell(g, row, "AuthDate", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            lifeSetCell(g, row, "AuthCont", text);
            return;
        }
        const int row = g->Row();
        // A header row, or a layout without the author's column, gives nothing to edit, so the
        // command ends silently.
        if (row < g->FixedRows() || g->ColIndex(QStringLiteral("AuthMan")) < 0) return;
        if (g->TextMatrix(row, g->ColIndex(QStringLiteral("AuthMan"))) != gSession.UserName) {
            MsgBox(QStringLiteral("系统评审只能修改自己的评审意见，不能修改其他人评审意见！"), vbExclamation);
            return;
        }
        const qlonglong id = lifeOpinionID(g, row);
        QString text;
        if (!lifeAskOpinion(mdlMainWnd::Owner(), text)) return;
        // Only the author's own stored opinion changes, whatever the grid row says.
        auto rs = conn.OpenOrRaise(QStringLiteral("Select ID From JXC_OrderAuth Where ID=? And AuthMan=?"),
                                   {id, gSession.UserName});
        // No match means the opinion is gone or belongs to another user; the grid is left as it
        // was.
        if (rs->EOF_()) return;
        rs->Close();
        const QDateTime now = QDateTime::currentDateTime();
        conn.ExecuteOrRaise(QStringLiteral("Update JXC_OrderAuth Set AuthCont=?, AuthDate=? Where ID=?"),
                            {text, now, id});
        lifeSetCell(g, row, "AuthMan", gSession.UserName);
        lifeSetCell(g, row, "AuthDate", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        lifeSetCell(g, row, "AuthCont", text);
    });
}

// In mode 1 the approver gives an opinion on the current step; otherwise the order is submitted
// into a flow chosen here. The order is saved in both cases, but the controls are read only in
// mode 0 on an unlocked window.
void dlgOrder::SaveAuthInfo() {
    ErrorBlock(this, "SaveAuthInfo", "cOrder", [&] {
        if (!mcOrder) vb::Err().Raise(91, QStringLiteral("对象变量未设置"));
        QString result;
        if (mlngAuthMode == 1) {
            if (!lifeAskOpinion(mdlMainWnd::Owner(), result)) return;
        } else {
            // Only a stored order can already be in a flow, so a new one skips this question.
            if (mlngNeedAuth == 1 && mcOrder->ID > 0 &&
                !mdlDoc::IsCanSubmitFlow(int(mcOrder->ID), int(mlngGridType)))
                return;
            // A parent embedded in another window cannot own the box, so the main window's owner
            // takes over, as it does without a parent. Only a top-level parent owns the box
            // itself.
            dlgInput box(mfrmParent && !mfrmParent->isWindow() ? mdlMainWnd::Owner()
                         : mfrmParent                          ? mfrmParent.data()
                                                               : mdlMainWnd::Owner());
            box.SetGridType(int(mlngGridType));
            if (!box.Init(21, QString(), QString())) return;
            lifeShowModal(box);
            if (box.mRet != 1) return;
            if (box.cmbEdit->currentIndex() < 0) {
                MsgBox(QStringLiteral("还未选定审核流程!"), vbExclamation);
                return;
            }
            // The list entry carries the flow's ID as its data; the test above makes sure an entry
            // is chosen.
            mcOrder->FlowID = long(box.cmbEdit->currentData().toLongLong());
        }
        // The order as shown is stored first, in one transaction; a refusal keeps the window open. The
        // approver takes the order as it was submitted.
        if (mlngAuthMode == 0 && !mbLocked) {
            // The controls are read into a copy, so a refused value leaves mcOrder untouched.
            clsOrder header = *mcOrder;
            if (!GetOrderFromUI(header)) return;
            *mcOrder = header;
        }
        // Where the approver found the order: a step another user took meanwhile is refused.
        mdlDoc::AuthSeen seen;
        // Taken before the save, so that it describes the step this window knew. Where the stored
        // row has no "authstepno", stepNo keeps its default.
        seen.code = mcOrder->Code;
        if (mcOrder->StoredRow.contains(QStringLiteral("authstepno")))
            seen.stepNo = int(mcOrder->StoredRow.value(QStringLiteral("authstepno")).toDouble());
        seen.status = mcOrder->StoredRow.value(QStringLiteral("authstatus")).toString();
        // Has to be asked before the save, after which a new order exists too.
        const bool wasNew = !mdlJxc::IsExistOrder(*mcOrder);
        mdlOrderLife::SavePropOptions opts;
        // The lines go along for property types 1 and 4 with a child grid. SaveWholeOrder itself
        // gets the same grid for types 1 and 2, each in its own argument, and null otherwise.
        opts.lines = mlngChildGridType > 0 && (mlngPropType == 1 || mlngPropType == 4) ? grdPage : nullptr;
        opts.before = mcOrderOld;
        const mdlJxc::OrderSaveOutcome out =
            mdlJxc::SaveWholeOrder(*mcOrder, mlngPropType == 1 && mlngChildGridType > 0 ? grdPage : nullptr,
                                   mlngPropType == 2 && mlngChildGridType > 0 ? grdPage : nullptr,
                                   mdlOrderLife::SavePropAfterLines(opts));
        if (!out.ok) {
            if (!tellStoredRefusal(out, QStringLiteral("，审批未保存。是否重新载入该单据？")))
                mdlFile::WriteErrorLog(this, QStringLiteral("SaveProp"), QStringLiteral("cOrder"), out.message);
            return;
        }
        mcOrder->OperType = mlngAuthMode == 1 ? 5 : 3;
        afterSaved(wasNew);
        using mdlDoc::AuthOutcome;
        // The order is already stored here, so an unfavourable outcome of the flow does not take
        // the save back.
        const AuthOutcome outcome =
            mdlDoc::SaveAuthInfoOneEx(mstrCaption, int(mcOrder->FlowID), int(mlngGridType), mstrOrderTable,
                                      int(mcOrder->ID), result, QString(), QString(), seen);
        // The window closes whatever the flow made of the action; only a step another user took
        // meanwhile keeps it open.
        switch (outcome) {
        case AuthOutcome::Recorded:
        case AuthOutcome::NoFlow:
        case AuthOutcome::Failed:
            break;
        case AuthOutcome::NotApprover:
            MsgBox(gSession.UserName + QStringLiteral("无审批该流程权限,请联系管理员开通此审批流程权限！"),
                   vbExclamation);
            break;
        case AuthOutcome::Refused:
            MsgBox(
                QStringLiteral(
                    "当前单据已经通过流程审核，除非下一流程有不通过才能重新发起申请，所有审核流程重新开始！"),
                vbExclamation);
            break;
        case AuthOutcome::Conflict:
            MsgBox(mdlDoc::kAuthConflictText, vbExclamation);
            // Leaves before mRet is set and the window is hidden, so the user can look at the
            // order again.
            return;
        }
        // The engine wrote the state columns: the list's row and the caller read them again.
        std::shared_ptr<vdb::Recordset> rs;
        mdlJxc::GetOrderInfo(*mcOrder, mlngOrderType, rs);
        if (mSaved) mSaved(mcOrder->ID);
        mRet = 1;
        mbChanged = false;
        hide();
        // A modal run has to be ended with a result through done(); a plain window is just closed.
        if (testAttribute(Qt::WA_ShowModal) || isModal())
            done(QDialog::Accepted);
        else
            close();
    });
}
