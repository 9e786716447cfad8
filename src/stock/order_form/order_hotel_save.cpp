// Saving a consumption bill: the header into the working bill, the command's checks and
// confirmations, then the save's own writes and the bill's writer in one transaction. A failure
// rolls everything back, leaves the working bill as it was before the writes and is logged.
#include "stock/order_form/order_hotel_bill.h"

#include "app/session.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "data/dlg_input.h"
#include "data/record_ids.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/hotel/mdl_hotel.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/dlg_rel_order.h"

#include <QCheckBox>
#include <QLineEdit>

namespace hotelsave {

using mdlOrderForm::HotelBillState;

// Raises error 91 when the session has no open connection, so callers can use the returned
// reference without testing it. The connection stays owned by the session.
vdb::Vollex11Conn& db() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// The result is false in every case, which lets a check show its message and refuse in one
// statement: return warn(...).
bool warn(const QString& text) {
    MsgBox(text, vbExclamation);
    return false;
}

// Yes alone gives true. On false the callers stop the command or, for the deletion question of a
// room change, keep the old lines.
bool ask(const QString& text) {
    return MsgBox(text, vbYesNo | vbQuestion) == vbYes;
}

// Fifteen significant digits hide binary rounding noise and drop trailing zeros: 88.50 shows as
// 88.5, and 0.1 + 0.2 shows as 0.3.
QString num(double v) {
    return QString::number(v, 'g', 15);
}

QString headerText(dlgOrder& w, const QString& field) {
    // A window without header controls and a header without this field both give empty text, so
    // callers need no null test.
    ControlItem* item = w.CtrlItems() ? w.CtrlItems()->GetItem(field) : nullptr;
    return item ? item->Text() : QString();
}

// The header into the working bill; each field's text is read as the exchange defines it.
bool copyHeader(dlgOrder& w) {
    // Here false means from the controls into the bill. This overwrites what the bill held, so a
    // value the command fixes itself, such as EndDate at check-out, has to be set after this call.
    if (ControlItems* items = w.CtrlItems()) w.Hotel()->SerialControls(false, items);
    return true;
}

// The check-out's checks, in their order.
bool checkOut(dlgOrder& w, clsHotel& h) {
    // A total under the minimum is allowed after a Yes: with TotalPrice 80 and MinConsume 100 the
    // user is asked, and a No ends the check-out.
    if (h.TotalPrice < h.MinConsume && !ask(QStringLiteral("当前消费小于最低消费[") + num(h.MinConsume) +
                                            QStringLiteral("]，是否确定结账？")))
        return false;
    const bool freeOrCancel = h.JSState == QStringLiteral("退单") || h.JSState == QStringLiteral("免费");
    if (freeOrCancel && h.Remark.isEmpty()) return warn(QStringLiteral("请在备注处输入免费或退单的原因!"));
    // A cancelled or free bill takes its state as payment mode, whatever the header says. A
    // settled bill, or one with no state yet, falls back to cash when no mode was chosen. An
    // on-account bill keeps the mode it has.
    if (freeOrCancel)
        h.SKMode = h.JSState;
    else if ((h.JSState == QStringLiteral("已结账") || h.JSState.isEmpty()) && h.SKMode.isEmpty())
        h.SKMode = QStringLiteral("现金");
    // The on-account amount is read from its edit box, not from the bill. A window without the box
    // counts as 0, so the on-account state is refused there.
    auto* box = w.findChild<QLineEdit*>(QStringLiteral("txtGZMoney"));
    const double g = box ? mdlConvert::ValOf(box->text()) : 0;
    if (h.JSState == QStringLiteral("挂账") && g <= 0)
        return warn(QStringLiteral("挂账金额必须大于0，否则没必要挂账操作!"));
    // The on-account amount may cover a shortfall: if GetZLMoney gives -50, an amount of 50 brings
    // the sum to 0 and passes, while 30 leaves -20 and is refused.
    if (g + h.GetZLMoney() < 0) return warn(QStringLiteral("付款金额不足!"));
    // The card check comes last because it may prompt for a password, which is pointless if a
    // check above refuses.
    return mdlOrderForm::KDBill()->IsCanJZ(w);
}

// Validates the new place, makes it the window's bill and asks the user to confirm. deleteOld is
// set only when the two places differ in type, so the caller must pass it in as false.
bool checkRoomChange(dlgOrder& w, HotelBillState& s, bool& deleteOld) {
    clsHotel* old = w.HotelOld();
    const QString W = s.placeWord;
    // Price and code are taken now because SetHotel below replaces the working bill that holds
    // them.
    const double entered = w.Hotel()->Price;
    const QString code = w.Hotel()->Code;
    if (code == old->Code)
        return warn(QStringLiteral("新") + W + QStringLiteral("号跟原") + W + QStringLiteral("号相同！"));
    auto found = mdlHotel::GetHotelByCode(code, s.tableGroupEx, QStringLiteral("Code"));
    // From here w.Hotel() is the new place's record and HotelOld() still the old one. moveBill and
    // write1171 depend on that split.
    if (found) w.SetHotel(found);
    if (!found || found->GroupName.isEmpty())
        return warn(W + QStringLiteral("号") + code + QStringLiteral(" 不存在，请重新输入！"));
    clsHotel& n = *found;
    // This gives an early message; moveBill tests State=0 again in its update, since the place can
    // be taken while the questions are open.
    if (n.State != 0)
        return warn(QStringLiteral("新") + W + QStringLiteral("是非可供状态，请选择可供的") + W +
                    QStringLiteral("！"));
    const bool sameType = n.GroupName == old->GroupName;
    QString question;
    if ((gSoftID == 21 || gSoftID == 29) && sameType) {
        question = QStringLiteral("新") + W + QStringLiteral("跟原") + W +
                   QStringLiteral("号类型相同，房价相同，确认要换房吗？");
    } else if (gSoftID == 21 || gSoftID == 29) {
        // An entered price wins, and 0 means none was entered: with 0 entered and PriceDay 288 the
        // new price is 288. It is stored on the record because write1171 puts it on the new
        // room-fee line.
        n.Price = entered != 0 ? entered : n.PriceDay;
        question = QStringLiteral("原房间号：") + old->Code + QStringLiteral(" 类型：") + old->GroupName +
                   QStringLiteral(" 房价：") + num(old->Price) + QStringLiteral("\r新房间号：") + n.Code +
                   QStringLiteral(" 类型：") + n.GroupName + QStringLiteral(" 房价：") + num(n.Price) +
                   QStringLiteral("\r确认要换房吗？");
    } else {
        question = QStringLiteral("确认要换") + W + QStringLiteral("吗？");
    }
    if (!ask(question)) return false;
    // Asked before the writes begin, so no question waits inside the transaction.
    if (!sameType)
        deleteOld = ask(QStringLiteral("您已经选择了不同类型的房间，是否删除原房间的开房及消费信息？"));
    return true;
}

// Rewrites the stored bill row of the working bill's number with the header's fields. The window's
// bill is a place record that lacks most of the bill's own values (its dates, state, deposit), so
// the stored row is the base: what the header does not show keeps its stored value.
void rewriteBillRow(vdb::Vollex11Conn& conn, dlgOrder& w) {
    auto rs =
        conn.OpenOrRaise(QStringLiteral("Select * From Hotel_BKKD Where BillCode =?"), {w.Hotel()->BillCode});
    // With no stored row there is nothing to rewrite, and the method leaves without an error.
    if (rs->EOF_()) return;
    clsHotel stored;
    // The order matters: load the stored row, lay the header over it, then write the result back.
    // Loading after the header would discard the user's edits.
    stored.Serial(true, *rs);
    if (ControlItems* items = w.CtrlItems()) stored.SerialControls(false, items);
    stored.Serial(false, *rs);
    if (!rs->Update()) vdb::RaiseDbError(conn);
}

// The four statements that move a bill to the new place; the new place must still be available.
void moveBill(vdb::Vollex11Conn& conn, HotelBillState& s, const clsHotel& n, const clsHotel& old) {
    const QString P = s.placeTable;
    // The State=0 condition makes the test and the claim one statement. If another window took the
    // place first, no row changes and the raise below undoes the save.
    conn.ExecuteOrRaise(QStringLiteral("Update ") + P +
                            QStringLiteral(" Set BillCode=?, State=1, ParentID=? Where ID=? And State=0"),
                        {old.BillCode, old.ParentID, n.ID});
    if (conn.RowsAffected() == 0)
        vb::Err().Raise(mdlOrderForm::kHotelChangedMeanwhile, QStringLiteral("新") + s.placeWord + QStringLiteral("[") +
                                                    n.Code + QStringLiteral("]已被占用，请选择可供的") +
                                                    s.placeWord + QStringLiteral("！"));
    // The old place is released after the new one is secured, and its bill number and parent link
    // are cleared.
    conn.ExecuteOrRaise(QStringLiteral("Update ") + P +
                            QStringLiteral(" Set BillCode='', State=0, ParentID=0 Where ID=?"),
                        {old.ID});
    // This reaches the lines the bill has at this moment. write1171 adds its new fee line
    // afterwards, so that line is not marked by it.
    conn.ExecuteOrRaise(QStringLiteral("Update ") + s.tableProp +
                            QStringLiteral(" Set StopJS=1 Where BillCode=?"),
                        {old.BillCode});
    // Places joined to the old place now point to the new one, so the group stays together after
    // the move.
    conn.ExecuteOrRaise(QStringLiteral("Update ") + P +
                            QStringLiteral(" Set ParentID=?, ParentCode=? Where ParentID=?"),
                        {n.ID, n.Code, old.ID});
}

// The setting name carries the command, so 1162 and 1166 remember the box separately. A missing
// box is stored as 0. The call happens during the checks, before the transaction starts.
void saveSetting(dlgOrder& w, long msg) {
    w.mlngRelOper = w.chkRelOper && w.chkRelOper->isChecked() ? 1 : 0;
    mdlReg::SaveRegSetting(QStringLiteral("chkRelOper") + QString::number(msg),
                           QString::number(w.mlngRelOper));
}

} // namespace hotelsave

bool mdlOrderForm::HotelBill::SaveOrderEx(dlgOrder& w) {
    using namespace hotelsave;
    const long msg = w.GetMsgID();
    // A failure is logged only; a place or bill another window changed meanwhile is also told.
    ErrOptions report{0, [](int number, const QString& text) {
                          if (number == mdlOrderForm::kHotelChangedMeanwhile)
                              MsgBox(QStringLiteral("保存失败：") + text, vbExclamation);
                      }};
    return ErrorBlock(
        &w, "SaveOrderEx", {}, false,
        [&] {
            // Both bills are dereferenced without further tests by the checks and the writers, so
            // their presence is established once here.
            if (!w.Hotel() || !w.HotelOld()) vb::Err().Raise(91, QStringLiteral("没有账单"));
            HotelBillState& s = HotelStateOf(w);
            clsHotel* old = w.HotelOld();
            bool deleteOld = false;
            // This first switch checks and fills the working bill without writing bill rows. A
            // command with no case here, such as 1168, goes straight to the writes without copying
            // the header.
            switch (msg) {
            case 1162:
                if (gSoftID == 21 || w.IsHotelKind() != 0) w.Hotel()->IsHotel = 1;
                w.Hotel()->FlagF = 2;
                w.Hotel()->RZState = QStringLiteral("正在消费");
                if (!copyHeader(w)) return false;
                if (gSoftID == 22 || gSoftID == 24 || (gSoftID == 29 && w.IsHotelKind() == 0))
                    saveSetting(w, 1162);
                break;
            case 1163:
            case 1173:
                if (!copyHeader(w)) return false;
                break;
            case 1164:
                // The lines are validated before the header is copied, so invalid lines leave the
                // working bill as it was.
                if (!w.IsValidMtl() || !copyHeader(w)) return false;
                break;
            case 1165:
                if (!copyHeader(w)) return false;
                // A deposit left at 0 means the whole total: with YJMoney 0 and TotalPrice 200,
                // the deposit recorded in the transaction is 200.
                if (w.Hotel()->YJMoney == 0) w.Hotel()->YJMoney = w.Hotel()->TotalPrice;
                break;
            case 1166:
                if (!copyHeader(w)) return false;
                // Set after the header copy so that a text in the header cannot replace the
                // check-out time.
                w.Hotel()->EndDate = FmtDateTime(mdlSystem::Now());
                saveSetting(w, 1166);
                if (!checkOut(w, *w.Hotel())) return false;
                break;
            case 1167:
                if (!ask(QStringLiteral("合并账单后，主单将负责支付所有子单的消费款项！"))) return false;
                if (!copyHeader(w)) return false;
                // If another code was typed, the main bill is loaded by it and becomes the working
                // bill, because writeJoins takes the parent's ID and Code from there. An unchanged
                // code keeps the current bill as the main one.
                if (w.Hotel()->Code != old->Code) {
                    const QString code = w.Hotel()->Code;
                    auto main = mdlHotel::GetHotelByCode(code, s.tableName, QStringLiteral("Code"));
                    if (!main)
                        return warn(s.placeWord + QStringLiteral("号") + code +
                                    QStringLiteral(" 不存在，请重新输入！"));
                    w.SetHotel(main);
                }
                break;
            case 1171:
                if (!copyHeader(w) || !checkRoomChange(w, s, deleteOld)) return false;
                break;
            case 1180:
                if (!copyHeader(w)) return false;
                // A counter bill has no on-account amount to cover a shortfall, so a negative
                // result is refused outright.
                if (w.Hotel()->GetZLMoney() < 0) return warn(QStringLiteral("付款金额不足!"));
                break;
            case 1194:
                if (!copyHeader(w)) return false;
                w.Hotel()->OrderCaption = QStringLiteral("费用开支");
                break;
            default:
                break;
            }
            // The writes. On a failure the working bill goes back to what the checks left.
            const std::shared_ptr<clsHotel> bill = w.HotelPtr();
            // A copy by value, taken after the checks. The writers change numbers, IDs, states and
            // amounts on the bill itself, and a rollback of the database does not undo those.
            const clsHotel kept = *bill;
            try {
                vdb::Vollex11Conn& conn = db();
                vdb::RunInTransaction(conn, [&] {
                    clsHotel& h = *w.Hotel();
                    // These writes come before SavePropHotel, which builds on them: 1171 needs the
                    // place moved and 1194 its final number and header row. For 1165 and 1173 they
                    // are the whole save, as SavePropHotel has no case for them.
                    switch (msg) {
                    case 1164:
                    case 1173:
                        rewriteBillRow(conn, w);
                        break;
                    case 1165:
                        // A false result becomes an exception, because returning normally would
                        // let the transaction commit without the deposit.
                        if (!mdlHotel::HotelAddYJ(h, old->BillCode, &conn))
                            vb::Err().Raise(5, QStringLiteral("押金未能记录"));
                        break;
                    case 1171:
                        moveBill(conn, s, h, *old);
                        break;
                    case 1194: {
                        // The number must be settled before the row is opened and filled by it. It
                        // has to be free in both tables.
                        KeepBillNumberFree(w, conn, {s.tableName, QStringLiteral("Hotel_SFB")});
                        auto rs = conn.OpenOrRaise(
                            QStringLiteral("Select * From Hotel_SFB Where BillCode =?"), {h.BillCode});
                        // A key drawn when the window opened may have been taken by another window since.
                        if (!conn.LockForNewID(QStringLiteral("Hotel_SFB"))) vdb::RaiseDbError(conn);
                        h.ID = mdlIndex::GetNewID(conn, QStringLiteral("Hotel_SFB"));
                        rs->AddNew();
                        h.Serial(false, *rs);
                        if (!rs->Update()) vdb::RaiseDbError(conn);
                        break;
                    }
                    default:
                        break;
                    }
                    SavePropHotel(w, conn, deleteOld);
                });
            } catch (...) {
                *bill = kept;
                // The same object is put back, so holders of the shared pointer see the restored
                // values too. The exception then goes on to the error block for logging.
                w.SetHotel(bill);
                throw;
            }
            // Reached only when the transaction ended without an exception, so a failed save
            // leaves the saved flags alone.
            w.SetSavedFlags(false, true);
            // No room-status window exists to refresh after a save.
            return true;
        },
        report);
}

// Decides whether the bill may be paid from a stored-value card; other payment modes pass at once.
// Card and mode are read from the header controls, while the amount comes from the working bill.
bool mdlOrderForm::HotelBill::IsCanJZ(dlgOrder& w) {
    using namespace hotelsave;
    const QString card = headerText(w, QStringLiteral("customercode"));
    if (headerText(w, QStringLiteral("SKMode")) != QStringLiteral("储值卡扣除")) return true;
    if (card.isEmpty()) return warn(QStringLiteral("储值卡扣除时，卡号不能为空！"));
    auto rs = db().OpenOrRaise(QStringLiteral("Select * From Member Where Code=?"), {card});
    if (rs->EOF_()) return warn(QStringLiteral("编号") + card + QStringLiteral("不存在，请重新输入!"));
    if (rs->Value(QStringLiteral("UseFlag")).toString() != QStringLiteral("可用"))
        return warn(QStringLiteral("卡片处于不可用状态，不能结账！"));
    // A balance that is blank or not a number counts as 0, so a bill with a positive total is then
    // refused.
    bool ok = false;
    double balance = rs->Value(QStringLiteral("TotalJE")).toString().trimmed().toDouble(&ok);
    if (!ok) balance = 0;
    const double total = w.Hotel()->TotalPrice;
    // An exact match is enough: a total of 100 passes with a balance of 100, and 120 is refused.
    if (total > balance)
        return warn(QStringLiteral("卡内余额为[") + num(balance) + QStringLiteral("]<当前消费金额[") +
                    num(total) + QStringLiteral("]"));
    const QString stored = rs->Value(QStringLiteral("Pwd")).toString();
    // A card without a stored password needs no prompt.
    if (stored.isEmpty()) return true;
    dlgInput box(&w);
    if (!box.Init(2, QStringLiteral("输入正确的密码才能从储值卡扣除！"), QString())) return false;
    mdlRelOrder::RunPicker(box);
    // Leaving the box without confirming refuses the check-out and shows no further message.
    if (box.mRet != 1) return false;
    // The stored card password is checked by the system's verifier, never compared as plain text.
    const auto& verify = mdlLinks::Data().verifyPassword;
    // With no verifier installed the password counts as wrong, so the check-out is refused instead
    // of skipping the test.
    if (!verify || !verify(stored, box.txtEdit->text()))
        return warn(QStringLiteral("密码不正确，请重新输入,无法结账!"));
    return true;
}

void mdlOrderForm::HotelBill::ShowOrderEx(long msgID, const std::shared_ptr<clsHotel>& bill) {
    mdlHotel::ShowOrderEx(msgID, bill);
}

// Replaces the shared bill object that checkOut reaches through KDBill(), so this has to run
// before a check-out.
void mdlOrderForm::InstallHotelBill() {
    KDBill() = std::make_shared<HotelBill>();
}
