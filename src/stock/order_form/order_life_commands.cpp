// The order window's state commands: new, edit, delete, void, audit, execute, reference, finish,
// and browsing from order to order of the kind.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/data_scope.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/perm_check.h"
#include "stock/order_derived.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_kinds.h"
#include "stock/order_refs.h"
#include "stock/order_save.h"
#include "stock/order_save_service.h"
#include "stock/order_save_support.h"
#include "stock/order_state.h"
#include "stock/order_writes.h"

#include <QAction>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace {

// Carries out the state commands on the order held in mcOrder, and browses to other orders. The
// commands check the user's right and the flags in memory, then hand the order to a whole-order
// call of mdlJxc, whose outcome decides what the window shows. A failed outcome goes to
// tellStoredRefusal, which may reload the order and so replace mcOrder; when it returns false, the
// caller has to report or log the failure itself. After an audit, execution or reference
// mcOrderOld is cloned again to match the order now held.
void lifePaintFlag(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

const QString kLifeNotStored =
    QStringLiteral("当前单据还未保存到数据库中，或者还未选择单据！请先保存当前单据或重新选择单据！");

const QString kReloadQuestion = QStringLiteral("，是否重新载入该单据？");

} // namespace

// Op 2 makes a new order, 3 edits, 4 deletes and 9 voids, which needs the same right as deleting.
// Other values return false at once, so the default branch below is reached with 9 alone.
// deleteOrder and voidOrder test no right themselves and depend on this gate.
bool dlgOrder::ProcOrder(long op, bool bCollect) {
    const long right = op == 2 ? 2 : op == 3 ? 3 : (op == 4 || op == 9) ? 4 : 0;
    if (right == 0) return false;
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, right)) return false;
    return ErrorBlock(this, "ProcOrder", "cOrder", false, [&] {
        switch (op) {
        case 2:
            NewOrder();
            // Success is read from the effect: an order is held and its ID of 0 marks it as not
            // yet stored.
            return mcOrder != nullptr && mcOrder->ID == 0;
        case 3:
            return editStoredOrder(bCollect);
        case 4:
            return deleteOrder();
        default:
            return voidOrder(bCollect);
        }
    });
}

// The order must be stored, not referenced, not audited and not executed, and the user must agree.
// True means the stored order is gone, even where no other order is left to show.
bool dlgOrder::deleteOrder() {
    if (!mcOrder) {
        MsgBox(QStringLiteral("还未选定单据删除，请先选择！"), vbExclamation);
        return false;
    }
    mcOrder->OperType = 4;
    if (!mdlJxc::IsExistOrder(*mcOrder)) {
        MsgBox(QStringLiteral("单据还未增加到数据库，无法删除！"));
        return false;
    }
    QString text;
    if (mdlJxc::IsHasYY(*mcOrder, text)) {
        MsgBox(QStringLiteral("该单据已被引用，无法修改或删除！\n") + text, vbExclamation);
        return false;
    }
    if (mcOrder->CheckFlag == 1) {
        MsgBox(QStringLiteral("该单据已被审核，无法修改或删除，请先反审！\n") + text, vbExclamation);
        return false;
    }
    // Only positive values stop the deletion; a voided order carries -1 and passes.
    if (mcOrder->FlagE > 0) {
        MsgBox(QStringLiteral("该单据已经执行，无法修改或删除，请先反执行！\n") + text, vbExclamation);
        return false;
    }
    if (MsgBox(QStringLiteral("确实要删除单据【编号=") + mcOrder->Code + QStringLiteral("】的单据吗？"),
               vbYesNo | vbQuestion) != vbYes)
        return false;
    const mdlJxc::OrderSaveOutcome out = mdlJxc::DeleteWholeOrder(*mcOrder);
    if (!out.ok) {
        // A refusal has already been shown to the user; only a failure without one goes to the
        // error log.
        if (!tellStoredRefusal(out, QStringLiteral("，未能删除。是否重新载入该单据？")))
            mdlFile::WriteErrorLog(this, QStringLiteral("ProcOrder"), QStringLiteral("cOrder"), out.message);
        return false;
    }
    if (mCtrlItems) mCtrlItems->ClearText();
    grdPage->SetRows(grdPage->FixedRows());
    mbChanged = false;
    // Needs the deleted order's data, so it has to run before mcOrder is released.
    mdlJxc::UpdateCrmInfoByOrder(*mcOrder);
    mcOrder.reset();
    mcOrderOld.reset();
    txtCode->clear();
    // With no order held the ID counts as 0, so direction 2 shows the lowest order the user may
    // see.
    FindOrder(2);
    return true;
}

// An audited or executed order is not stopped by the tests here, only one that is not stored or is
// referenced. VoidWholeOrder may still refuse it.
bool dlgOrder::voidOrder(bool bCollect) {
    if (!mcOrder) {
        MsgBox(QStringLiteral("还未选定单据修改，请先选择！"), vbExclamation);
        return false;
    }
    if (!mdlJxc::IsExistOrder(*mcOrder)) {
        MsgBox(QStringLiteral("单据还未增加到数据库，无法作废！"));
        return false;
    }
    QString text;
    if (mdlJxc::IsHasYY(*mcOrder, text)) {
        MsgBox(QStringLiteral("该单据已被引用，无法作废！\n") + text, vbExclamation);
        return false;
    }
    if (MsgBox(QStringLiteral("单据作废后将无法恢复，确实要作废单据【编号=") + mcOrder->Code +
                   QStringLiteral("】的单据吗？"),
               vbYesNo | vbQuestion) != vbYes)
        return false;
    mcOrder->OperType = 9;
    // Only the state columns are written; a refusal of the controls is told and the void goes on.
    if (bCollect) GetOrderFromUI(*mcOrder);
    const mdlJxc::OrderSaveOutcome out = mdlJxc::VoidWholeOrder(*mcOrder);
    if (!out.ok) {
        if (!tellStoredRefusal(out, QStringLiteral("，未能作废。是否重新载入该单据？")))
            mdlFile::WriteErrorLog(this, QStringLiteral("ProcOrder"), QStringLiteral("cOrder"), out.message);
        mbChanged = false;
        return false;
    }
    // Set only once the stored order has been voided; ProcExec refuses the order from then on by
    // this value.
    mcOrder->FlagE = -1;
    lblFlag->setText(QStringLiteral("作废"));
    lifePaintFlag(lblFlag, QColor(255, 0, 0));
    SetLock(true);
    mdlJxc::UpdateCrmInfoByOrder(*mcOrder);
    mbChanged = false;
    return true;
}

// Needs an order in mcOrder. The button names the action that is possible next, so an audited
// order shows the un-audit caption.
void dlgOrder::showAuditState() {
    if (QAction* audit = ToolButton(QStringLiteral("Audit")))
        audit->setText(mcOrder->CheckFlag != 0 ? gUnAuditCaption : gAuditCaption);
    UpdateFlagLabel();
    txtAuthMan->setText(mcOrder->AuthMan);
    txtAuthDate->setText(mcOrder->AuthDate);
}

// With n 1 the order is audited, with n 0 the audit is taken back. Neither works on an order with
// ID 0, which is not stored yet.
void dlgOrder::ProcAudit(long n) {
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 5)) return;
    ErrorBlock(this, "ProcAudit", "cOrder", [&] {
        if (!mcOrder) vb::Err().Raise(91, QStringLiteral("对象变量未设置"));
        if (n == 1 && mcOrder->CheckFlag == 1) {
            MsgBox(QStringLiteral("已经审核不能再审核！"), vbExclamation);
            return;
        }
        if (mcOrder->ID == 0) {
            MsgBox(QStringLiteral("还未选择单据！请选择单据！或先保存当前单据！"), vbExclamation);
            return;
        }
        // With AuditSame at 1 only the user named in AuthMan may take the audit back; the message
        // tells whom to ask.
        if (n == 0 && gParms.AuditSame == 1 && mcOrder->AuthMan != gSession.UserName) {
            MsgBox(QStringLiteral("系统设置了单据审核和反审核必须是同一个人！该单据被[") + mcOrder->AuthMan +
                       QStringLiteral("]审核，请联系[") + mcOrder->AuthMan + QStringLiteral("反审]"),
                   vbInformation);
            return;
        }
        // The stored order decides, under the order lock: an order another user audited, un-audited
        // or changed since this window read it is told, not written over.
        QString advance;
        const mdlJxc::OrderSaveOutcome out = mdlJxc::AuditWholeOrder(
            *mcOrder, n, dtpDate->dateTime().toString(QStringLiteral("yyyy-MM-dd")), &advance);
        if (!out.ok) {
            if (!tellStoredRefusal(out, kReloadQuestion))
                MsgBox(QStringLiteral("无法完成此操作"), vbExclamation);
        } else if (n == 1) {
            lblFlag->setText(QStringLiteral("已审核"));
            // Kinds above 9 always get the plain message. The others get one only when the audit
            // also produced an advance payment document, which shows as a non-empty text in
            // advance.
            if (mlngOrderType > 9)
                MsgBox(QStringLiteral("单据审核成功！"), vbInformation);
            else if (!advance.isEmpty())
                MsgBox(QStringLiteral("单据审核成功,自动产生了一张预收付款单，请注意查看！"), vbExclamation);
            SetLock(true);
        } else {
            SetLock(false);
            lblFlag->setText(QStringLiteral("未审核"));
            MsgBox(QStringLiteral("单据反审核成功！"), vbInformation);
        }
        // Runs after a refusal too: a reload may have put another object into mcOrder, and the
        // copy, the button and the fields must follow it.
        mcOrderOld = mcOrder->Clone();
        showAuditState();
    });
}

// With n 1 the order is executed, otherwise the execution is taken back. FlagE holds 1 for an
// executed order and -1 for a voided one.
void dlgOrder::ProcExec(long n) {
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 6)) return;
    ErrorBlock(this, "ProcExec", "cOrder", [&] {
        if (!mcOrder) vb::Err().Raise(91, QStringLiteral("对象变量未设置"));
        if (n == 1 && mcOrder->FlagE == 1) {
            MsgBox(QStringLiteral("已经执行不能再执行！"), vbExclamation);
            return;
        }
        if (mcOrder->ID == 0) {
            MsgBox(kLifeNotStored, vbExclamation);
            return;
        }
        if (mcOrder->FlagE == -1) {
            // A voided order's lines stay voided: its header is not moved on either.
            MsgBox(n == 1 ? QStringLiteral("单据已经作废，不能执行！")
                          : QStringLiteral("单据已经作废，不能反执行！"),
                   vbExclamation);
            return;
        }
        const mdlJxc::OrderSaveOutcome out = mdlJxc::ExecWholeOrder(*mcOrder, n);
        if (!out.ok) {
            if (!tellStoredRefusal(out, kReloadQuestion))
                MsgBox(QStringLiteral("无法完成此操作"), vbExclamation);
            // The user may have reloaded the order after the refusal, so the label is set again
            // from the flags now held.
            UpdateFlagLabel();
            return;
        }
        mcOrderOld = mcOrder->Clone();
        if (n == 1) {
            MsgBox(QStringLiteral("单据执行成功！"), vbInformation);
            SetLock(true);
        } else {
            MsgBox(QStringLiteral("单据反执行成功！"), vbInformation);
        }
        UpdateFlagLabel();
    });
}

// Sets the order's reference mark by hand with n 1 and takes it back otherwise, under the same
// right as ProcExec. FlagF at 1 stops a second marking.
void dlgOrder::ProcRef(long n) {
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 6)) return;
    ErrorBlock(this, "ProcRef", "cOrder", [&] {
        if (!mcOrder) vb::Err().Raise(91, QStringLiteral("对象变量未设置"));
        if (n == 1 && mcOrder->FlagF == 1) {
            MsgBox(QStringLiteral("已经引用不能再引用！"), vbExclamation);
            return;
        }
        if (mcOrder->ID == 0) {
            MsgBox(kLifeNotStored, vbExclamation);
            return;
        }
        const mdlJxc::OrderSaveOutcome out = mdlJxc::RefWholeOrder(*mcOrder, n);
        if (!out.ok) {
            if (!tellStoredRefusal(out, kReloadQuestion))
                MsgBox(QStringLiteral("无法完成此操作"), vbExclamation);
            return;
        }
        // Done only on success; after a refusal with a reload, reloadOrder has already renewed the
        // copy.
        mcOrderOld = mcOrder->Clone();
        if (n == 1) {
            MsgBox(QStringLiteral("单据引用成功！"), vbInformation);
            SetLock(true);
            lblFlagF->setText(QStringLiteral("已被引用"));
        } else {
            MsgBox(QStringLiteral("单据反引用成功！"), vbInformation);
            lblFlagF->setText(QStringLiteral("未引用"));
        }
    });
}

// Flag 1 marks the work as finished and needs an audited order; any other value skips that test.
// Errors are reported under the name ProcFinish.
void dlgOrder::finishWork(long flag) {
    if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 6)) return;
    ErrorBlock(this, "ProcFinish", "cOrder", [&] {
        if (!mcOrder || mcOrder->ID == 0) {
            MsgBox(kLifeNotStored, vbExclamation);
            return;
        }
        if (flag == 1 && mcOrder->CheckFlag != 1) {
            MsgBox(QStringLiteral("还未审核不能做完工处理！"), vbExclamation);
            return;
        }
        const mdlJxc::OrderSaveOutcome out = mdlJxc::FinishWholeOrder(*mcOrder, flag);
        if (!out.ok) {
            if (!tellStoredRefusal(out, kReloadQuestion))
                MsgBox(QStringLiteral("无法完成此操作"), vbExclamation);
            return;
        }
        // An order may come without its companion, which holds the finish flag, so one is made
        // first. The flag must be set before InitOperCmdsSC is given the order.
        if (!mcOrder->mcSCD) mcOrder->mcSCD = std::make_shared<clsOrderCompanion>();
        mcOrder->mcSCD->FlagFinish = flag;
        mdlJxc::InitOperCmdsSC(tbrTop[0], mlngOrderType, *mcOrder);
        ToolButton(QStringLiteral("Oper"))->setVisible(!mbKDMode);
    });
}

// True means the user has been told and the caller stays silent; false means the failure was no
// refusal. After true mcOrder may be a different object, so references taken from it before the
// call must not be used.
bool dlgOrder::tellStoredRefusal(const mdlJxc::OrderSaveOutcome& out, const QString& question) {
    switch (out.refusal) {
    case mdlJxc::OrderRefusal::None:
        return false;
    case mdlJxc::OrderRefusal::Rule:
        MsgBox(out.message, vbExclamation);
        return true;
    case mdlJxc::OrderRefusal::Gone:
        MsgBox(out.message + QStringLiteral("！"), vbExclamation);
        return true;
    case mdlJxc::OrderRefusal::Stale:
        // The question is joined to the message to form one sentence, hence the leading comma in
        // the callers' texts. Declining also returns true and leaves the order on screen as it
        // was.
        if (MsgBox(out.message + question, vbYesNo | vbQuestion) == vbYes) reloadOrder();
        return true;
    }
    return false;
}

// Reads the order again by its code and drops whatever was changed in the window.
void dlgOrder::reloadOrder() {
    if (!mcOrder) return;
    auto order = std::make_shared<clsOrder>();
    order->Code = mcOrder->Code;
    order->SetOrderType(mlngOrderType);
    order->InOutType = mlngInOutType;
    std::shared_ptr<vdb::Recordset> rs;
    // The read goes into a separate object, so when the order no longer exists the window keeps
    // the one it has.
    if (!mdlJxc::GetOrderInfo(*order, mlngOrderType, rs)) {
        MsgBox(QStringLiteral("该单据已经被其他用户删除！"), vbExclamation);
        return;
    }
    mlngOperType = 3;
    mcOrder = order;
    mcOrderOld = mcOrder->Clone();
    LoadUIFromOrder(mcOrder);
    // Comes after the controls are filled, so that the loaded values count as the unchanged state.
    if (mCtrlItems) mCtrlItems->MarkClean();
    mbChanged = false;
}

// Dir 0 goes to the first order of the kind, 1 to the previous, 2 to the next and 3 to the last;
// other values do nothing. The user is first asked about unsaved changes, but only for an order
// that is not audited.
void dlgOrder::FindOrder(long dir) {
    ErrorBlock(this, "FindOrder", "cOrder", [&] {
        // Browsing goes on whatever the save's checks said; a write that failed keeps the order on
        // screen, as nothing of it was stored.
        if (mcOrder && mcOrder->CheckFlag == 0 && mbChanged &&
            MsgBox(QStringLiteral("单据已经改变，是否保存新单据?"), vbYesNo | vbQuestion) == vbYes &&
            !ProcSaveOrder(false) && mbSaveWriteFailed)
            return;
        // Both restrictions apply together: own orders in the user's warehouses.
        QString R;
        QVariantList rb;
        // The limit to own orders applies only to users who lack right 5. The name is bound, and
        // rb is kept apart so that it can follow the binds of each query.
        if (gParms.OnlySeeMe == 1 && mdlSystem::IsOperDenied(mlngMsgID, 5)) {
            R += QStringLiteral(" And BillMan=?");
            rb << gSession.UserName;
        }
        // The list holds names quoted by the quoting helper.
        if (!gUserCKList.isEmpty() &&
            mstrOrderTable.compare(QStringLiteral("JXC_IOCK"), Qt::CaseInsensitive) == 0)
            R += QStringLiteral(" And (InCK In( ") + gUserCKList + QStringLiteral(") Or OutCK In (") +
                 gUserCKList + QStringLiteral("))");
        const QString H = mstrOrderTable;
        const qlonglong T = mlngOrderType;
        const bool noOrder = !mcOrder;
        const qlonglong id = mcOrder ? mcOrder->ID : 0;
        QString sql;
        QVariantList binds;
        enum { First, Last, Prev, Next } query;
        if (dir == 0) {
            query = First;
        } else if (dir == 3 || (dir == 1 && id == 0)) {
            // A new order has no place among the stored ones, so going back from it leads to the
            // last.
            query = Last;
        } else if (dir == 1) {
            query = Prev;
        } else if (dir == 2) {
            // Nothing follows a new order. Without any order the ID is 0 and the search for a
            // higher one finds the first.
            if (!noOrder && id == 0) return;
            query = Next;
        } else {
            return;
        }
        if (query == First || query == Last) {
            // The restrictions stand in the inner select, so min or max is taken among the visible
            // orders. If IDs 5 and 9 exist and the user may see only 5, the last is 5; outside,
            // they would discard 9 and find nothing.
            sql = QStringLiteral("Select * From ") + H +
                  QStringLiteral(" where OrderType =? And id = (select ") +
                  (query == First ? QStringLiteral("min") : QStringLiteral("max")) +
                  QStringLiteral("(id) from ") + H + QStringLiteral(" Where OrderType =?") + R +
                  QStringLiteral(")");
            // The kind is bound twice, for the outer and the inner select, and the restriction's
            // values come last, as their marks do.
            binds << T << T << rb;
        } else if (query == Prev) {
            // The descending order makes Top 1 the nearest lower ID: from 7 among 3, 5, 7 it finds
            // 5. The next order is found the same way, upwards.
            sql = QStringLiteral("Select Top 1 * From ") + H +
                  QStringLiteral(" where OrderType =? And id < ?") + R + QStringLiteral(" Order By ID Desc");
            binds << T << id << rb;
        } else {
            sql = QStringLiteral("Select Top 1 * From ") + H +
                  QStringLiteral(" where OrderType =? And id > ?") + R + QStringLiteral(" Order By ID");
            binds << T << id << rb;
        }
        mRsFind = mdlJxc::OrderSaveConn().OpenOrRaise(sql, binds);
        if (mRsFind->EOF_()) {
            MsgBox(query == Prev   ? QStringLiteral("已经是最前项了")
                   : query == Next ? QStringLiteral("已经是最后项了")
                                   : QStringLiteral("数据库中不存在记录！"),
                   vbExclamation);
            // mcOrder has not been touched yet, so the order on screen stays.
            return;
        }
        auto order = std::make_shared<clsOrder>();
        // Only the code is taken from the row found; GetOrderInfo then reads the order into the
        // new object.
        order->Code = mRsFind->Value(QStringLiteral("Code")).toString();
        order->SetOrderType(mlngOrderType);
        order->InOutType = mlngInOutType;
        mlngOperType = 3;
        std::shared_ptr<vdb::Recordset> rs;
        mdlJxc::GetOrderInfo(*order, mlngOrderType, rs);
        mcOrder = order;
        LoadUIFromOrder(mcOrder);
        if (mCtrlItems) mCtrlItems->MarkClean();
        mbChanged = false;
    });
}
