// The order window's consumption mode: a room, table or hand-tag bill with its consumption lines,
// the return and the gift of a line, the payment boxes, the OK command and the tickets printed per
// goods group on each group's own printer.
#include "stock/order_form/order_kd.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/data_scope.h"
#include "data/dlg_input.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_totals.h"
#include "data/grid_apply.h"
#include "data/tree_index.h"
#include "forms/combo_lists.h"
#include "data/material_line.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "forms/field_services.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/china_excel.h"
#include "records/input/input_print.h"
#include "security/perm_check.h"
#include "stock/hotel/cls_hotel.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_hotel_bill.h"
#include "stock/order_form/dlg_rel_order.h"
#include "stock/order_kinds.h"
#include "stock/order_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

namespace mdlOrderForm {

// Returned by reference so that the room billing can install its service by assignment. Until then
// the pointer is null, so each caller has to test it: InitFormEx skips the loading and ProcOKEx
// refuses.
std::shared_ptr<KDBillService>& KDBill() {
    static std::shared_ptr<KDBillService> service;
    return service;
}

// The reference is to the stored function itself, so assigning to it replaces the printing of all
// later tickets. The default opens the template anew on each call, and one ticket leaves nothing
// behind for the next.
TicketPrinter& TicketPrint() {
    static TicketPrinter printer = [](const QString& templateFile, const QString& printerName, vdb::Recordset* header,
                                      vdb::Recordset* lines) {
        vrpt::ChinaExcel report;
        if (!report.OpenFile(templateFile)) return false;
        // This job's printer only: the system's default printer stays as it is.
        report.SetPrinterName(printerName);
        // The template decides how it is fed: a user value of 1 in cell (1, 1) asks for header and
        // lines together. With another value only the lines are bound and the header goes unused.
        if (report.GetCellUserValue(1, 1) == 1)
            report.SetMainSubRecordsets(header, lines);
        else
            report.SetRecordset(lines);
        report.Recalculate();
        report.SetDatabaseSource(gSession.DbConn);
        return report.PrintDirect();
    };
    return printer;
}

} // namespace mdlOrderForm

namespace {

// Runs the window's consumption start-up once it has been shown and its normal start-up has run.
class KDStart : public QObject {
public:
    // The window owns this object, so both go together. The object name is how InitEx finds an
    // existing starter again instead of installing a second filter.
    explicit KDStart(dlgOrder* w) : QObject(w), m_w(w) {
        setObjectName(QStringLiteral("kdStart"));
        w->installEventFilter(this);
    }
    // Armed by InitEx and emptied by the first Show event; while it is empty, further Show events
    // do nothing.
    std::function<void()> run;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_w && e->type() == QEvent::Show && run) {
            // Taken out and cleared before it is scheduled, so a second Show event arriving before
            // the timer fires cannot start it twice. The explicit null is needed because a
            // moved-from std::function has no defined content.
            auto once = std::move(run);
            run = nullptr;
            // The zero timer queues the start-up behind the event handling now in progress. With
            // the window as context, the call is dropped if the window is destroyed first.
            QTimer::singleShot(0, m_w.data(), once);
        }
        // The event is only watched; returning true would keep it from the window.
        return false;
    }

private:
    QPointer<dlgOrder> m_w;
};

// The amount on account takes digits and a point only; once it is above the bill's total, any key
// takes the last character back.
class GZMoneyKeys : public QObject {
public:
    GZMoneyKeys(dlgOrder* w, QLineEdit* box) : QObject(box), m_w(w), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_box || e->type() != QEvent::KeyPress || !m_w || !m_w->Hotel()) return false;
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Keys that carry no text, such as the arrows, pass through to the box.
        if (text.isEmpty()) return false;
        const QChar c = text.at(0);
        // The test sees the text before the new key is applied. With a total of 100, typing 1, 5,
        // 0 is accepted as 150; the next key is swallowed and removes the 0, leaving 15.
        if (mdlControl::VbVal(m_box->text()) > m_w->Hotel()->TotalPrice) {
            m_box->backspace();
            m_w->txtGZMoney_Change();
            return true;
        }
        // Control keys with a character (backspace, Ctrl+C/V) are no digits either.
        return !((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'));
    }

private:
    QPointer<dlgOrder> m_w;
    QLineEdit* m_box;
};

vdb::Vollex11Conn& kdConn() {
    // Turns a closed database into error 91 before the pointer is dereferenced, so call this
    // inside an ErrorBlock, as ProcPrintPreviewEx does.
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

MtlPtr kdLineOfRow(vgrid::FlexGrid* grid, int row) {
    // The cast gives null both for a row without a record and for a record of another kind, so
    // callers test the result before using it.
    return std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(grid, row));
}

bool isDataRow(vgrid::FlexGrid* grid, int row) {
    // The fixed heading rows come first: with 1 fixed row and 4 rows in all, rows 1 to 3 hold
    // data. An empty grid has no row that passes.
    return row >= grid->FixedRows() && row < grid->Rows();
}

// The payment box of a caption: 0 签单, 1 挂账, 2 免费, 3 退单, 4 退押金, 5 开发票.
int fkIndexOf(const QCheckBox* box) {
    // The index comes from the caption, not from the position in chkFkType, so rewording a box's
    // caption without changing this list cuts it off from its handling. An unknown caption or a
    // null box gives -1, which chkFkType_Click ignores.
    static const QStringList order{QStringLiteral("签单"), QStringLiteral("挂账"), QStringLiteral("免费"),
                                   QStringLiteral("退单"), QStringLiteral("退押金"), QStringLiteral("开发票")};
    return box ? int(order.indexOf(box->text())) : -1;
}

} // namespace

void dlgOrder::InitEx(const std::shared_ptr<clsHotel>& cHotle, long lngOrderType, long lngModal, long lngObjID,
                      const QString& strMsg) {
    // Runs the ordinary Init with an empty order, then lays the consumption state over it and arms
    // the start-up. What needs the shown window waits for InitFormEx.
    ErrorBlock(this, "InitEx", "cHotle", [&] {
        // Tested before Init, so a null bill leaves the window's state untouched.
        if (!cHotle) vb::Err().Raise(91, QStringLiteral("没有账单"));
        Init(std::make_shared<clsOrder>(), lngOrderType, lngModal, lngObjID, strMsg);
        mlngID = lngOrderType;
        mlngOrderType = lngOrderType;
        mbKDMode = true;
        mstrDetailTable = mdlJxc::GetOrderDetailTblName(lngOrderType);
        mbChanged = false;
        mlngOperType = cHotle->FlagF;
        // The window edits a copy while mcHotelOld keeps the caller's own object, so amounts
        // changed here do not show up in the caller's bill.
        mcHotel = std::make_shared<clsHotel>(cHotle->Clone());
        mcHotelOld = cHotle;
        mcOrder = std::make_shared<clsOrder>();
        // ProcOKEx changes this to 1 once the bill is saved; a refused or failed save leaves it as
        // it is.
        mRet = 2;
        mlngRelOper = 0;
        mlngIsHotel = cHotle->IsHotel;
        for (QCheckBox* box : chkFkType)
            if (box && !box->property("kdWired").toBool()) {
                // InitEx can run again on the same window. Without this mark each run would add
                // another connection, and one tick would run chkFkType_Click several times.
                box->setProperty("kdWired", true);
                // The toggled signal also fires when code changes a box, and chkFkType_Click
                // relies on that: clearing a rival box runs that box's own clean-up.
                connect(box, &QCheckBox::toggled, this, [this, box] { chkFkType_Click(fkIndexOf(box)); });
            }
        if (auto* gz = findChild<QLineEdit*>(QStringLiteral("txtGZMoney")); gz && !gz->property("kdWired").toBool()) {
            gz->setProperty("kdWired", true);
            // textEdited answers to the user's typing and not to setText.
            connect(gz, &QLineEdit::textEdited, this, [this] { txtGZMoney_Change(); });
            gz->installEventFilter(new GZMoneyKeys(this, gz));
        }
        auto* start = dynamic_cast<KDStart*>(findChild<QObject*>(QStringLiteral("kdStart"), Qt::FindDirectChildrenOnly));
        if (!start) start = new KDStart(this);
        // This only arms the start-up, so InitEx has to run before the window is shown; otherwise
        // InitFormEx waits for the next Show event.
        start->run = [this] { InitFormEx(); };
    });
}

void dlgOrder::InitFormEx() {
    // The bill is loaded through the service first, then the lists and the payment fields are
    // filled, so the amounts written last are the ones that stay on screen.
    ErrorBlock(this, "InitFormEx", {}, [&] {
        if (!mcHotel) return;
        for (QWidget* w : std::initializer_list<QWidget*>{lblAuthMan, lblAuthDate, txtAuthMan, txtAuthDate, tbrProp,
                                                          tbrRelOper})
            if (w) w->hide();
        if (frameFkType) frameFkType->show();
        // The goods tree reads its group table from its tag; the side grid lists places.
        mdlIndex::SetTreeTable(treeNavigate, mstrTableGroup);
        if (!mstrTableGroup.isEmpty() && mlngRelGridType != 0) mdlGridEx::GridApplyDisp(grdLeft, int(mlngRelGridType));
        // Done before the load, so the service receives a bill with this amount already filled in.
        // A nonzero amount is left alone at this point.
        if (mcHotel->BKZFMoney == 0) mcHotel->BKZFMoney = mcHotel->SSMoney();
        if (const auto& bill = mdlOrderForm::KDBill())
            bill->LoadOrderEx(*this, 0);
        if (mCtrlItems)
            for (const char* code : {"inaccount", "skmode"})
                if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(code)); item && item->cmbBox) {
                    // The same code names both the header field and the list that fills it; a
                    // field without a combo box is passed over.
                    mdlSystem::LoadCmbList(item->cmbBox, QString::fromLatin1(code));
                    if (item->cmbBox->count() > 0) item->cmbBox->setCurrentIndex(0);
                }
        setWindowTitle(mstrCaption + QStringLiteral(" 【快捷键 F5增加消费 F7开始结账 F8确定 F9保存 F10打印】"));
        if (!mCtrlItems) return;
        if (ControlItem* paid = mCtrlItems->GetItem(QStringLiteral("BKZFMoney"))) {
            const double ss = mcHotel->SSMoney();
            // A negative balance is not asked for but shown as change. An SSMoney of 80 gives
            // BKZFMoney 80; an SSMoney of -30 gives BKZFMoney 0 and ZLMoney 30.
            if (ss >= 0) {
                mcHotel->BKZFMoney = ss;
            } else {
                mcHotel->BKZFMoney = 0;
                mcHotel->ZLMoney = std::abs(ss);
            }
            mCtrlItems->SetControlText(QStringLiteral("BKZFMoney"), QString::number(mcHotel->BKZFMoney));
            // Only a line edit can be preselected, so that the first key typed replaces the
            // proposed amount; another kind of control gives null here and is skipped.
            if (auto* box = qobject_cast<QLineEdit*>(paid->mCtrl.data())) {
                box->setFocus();
                box->selectAll();
            }
            mCtrlItems->SetControlText(QStringLiteral("ZLMoney"), QString::number(mcHotel->ZLMoney));
        }
    });
}

bool dlgOrder::ProcOKEx() {
    // Invalid input, an absent service and a refused save all return before the window is hidden
    // or closed, so the user can correct the bill and try again. Printing and follow-up windows
    // come only after a successful save.
    return ErrorBlock(this, "ProcOK", {}, false, [&] {
        if (mCtrlItems && !mdlControl::IsValidData(*mCtrlItems)) return false;
        const auto& bill = mdlOrderForm::KDBill();
        if (!bill) {
            NotAvailableMsg(QStringLiteral("结账"));
            return false;
        }
        if (!bill->SaveOrderEx(*this)) return false;
        mRet = 1;
        // The code below goes on using the window's members and its bill, so the window object has
        // to outlive this hide or close.
        if (mlngModal == 1)
            hide();
        else
            close();
        // For 1162 and 1164 printing and the follow-up window are separate choices, held in
        // mlngPrintOrder and mlngRelOper. For 1166 mlngRelOper alone decides, and it means
        // printing.
        if (mlngMsgID == 1162 || mlngMsgID == 1164) {
            if (mlngPrintOrder == 1) ProcPrintPreview(0, mlngPrintDirect, 0, 0);
            if (mlngRelOper == 1 && mcHotel) {
                // Puts back the value InitEx remembered, so the follow-up window gets the bill
                // with the flag it had on opening.
                mcHotel->IsHotel = int(mlngIsHotel);
                bill->ShowOrderEx(mlngMsgID, mcHotel);
            }
        } else if (mlngMsgID == 1166 && mlngRelOper == 1) {
            ProcPrintPreview(0, mlngPrintDirect, 0, 0);
        }
        return true;
    });
}

void dlgOrder::ProcReturnXF() {
    // A return deletes nothing. The chosen line is marked as returned and a copy with the opposite
    // amount is added, so a line of 3 gets a partner of -3 and both stay visible on the bill.
    ErrorBlock(this, "ProcAddDelMtl", "ProcReturnXF", [&] {
        if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 2)) return;
        const int row = grdPage->Row();
        MtlPtr line = isDataRow(grdPage, row) ? kdLineOfRow(grdPage, row) : nullptr;
        if (!line) {
            MsgBox(QStringLiteral("请选择消费退单商品！"), vbExclamation);
            return;
        }
        const QString billCode = mbKDMode && mcHotel ? mcHotel->Code : (mcOrder ? mcOrder->Code : QString());
        if (line->IsRoom) {
            // A room line with the bill's own code is the room the bill was opened on and has to
            // stay; other rooms can be returned.
            if (line->Code == billCode) {
                MsgBox(QStringLiteral("已经开单的房间不能删除也不能退单！"), vbExclamation);
                return;
            }
            line->Remark = InputBox(QStringLiteral("请输入退房原因！"), QStringLiteral("更换房间"));
        }
        // Refuses both halves of an earlier return: the added line by its negative amount, the
        // original by its TDFlag.
        if (line->Amount < 0 || line->TDFlag == 1) {
            MsgBox(QStringLiteral("消费退单不能重复退单！"), vbExclamation);
            return;
        }
        line->TDFlag = 1;
        line->Remark = QStringLiteral("已退单");
        if (line->MtlType == 1) line->StopJS = 1;
        mdlMtl::UpdateMtlToGrid(grdPage, line, row);
        // Cloned after the marks are set, so the copy starts from the line already marked as
        // returned; only what differs is changed below.
        MtlPtr back = line->Clone();
        back->Remark = QStringLiteral("退单");
        // A discount of 0, or no order at all, counts as no discount: 0.8 is used as it is, 0
        // becomes 1.
        const double agio = mcOrder && mcOrder->Agio != 0 ? mcOrder->Agio : 1;
        back->SetAgio(agio);
        back->Amount = -line->Amount;
        // The copy is a new line even when the original was saved, so it must not inherit the
        // saved mark.
        back->IsSaved = false;
        const int newRow = mdlFile::GetGridCurRow(grdPage, true);
        mdlMtl::UpdateMtlToGrid(grdPage, back, newRow);
        // Numbering and totals come after both lines are in the grid; run earlier, they would miss
        // the added one.
        mdlGridEx::RefreshGridRowNo(grdPage);
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
        mbChanged = true;
    });
}

void dlgOrder::ProcGiftXF() {
    // Unlike a return, a gift adds no line: the chosen one stays with its amount and its price
    // drops to 0. The authorisation comes first, so without it no line is even looked up.
    ErrorBlock(this, "ProcAddDelMtl", "ProcGiftXF", [&] {
        bool allowed = false;
        {
            // The inner block destroys the dialog, and the password typed into it, before the line
            // is handled.
            dlgInput ask(this);
            if (!ask.Init(11, gSession.UserName, QString())) return;
            mdlRelOrder::RunPicker(ask);
            if (ask.mRet != 1) return;
            // Password and right are separate results and both are needed: a correct password of a
            // user without the right leaves allowed false.
            bool hasRight = false;
            // The password is checked against the stored hash; the chosen user needs user management.
            if (mdlSystem::CheckUserPwd(ask.cmbField->currentText(), ask.txtEdit->text(), 1073, 1, hasRight))
                allowed = hasRight;
        }
        if (!allowed) return;
        const int row = grdPage->Row();
        MtlPtr line = isDataRow(grdPage, row) ? kdLineOfRow(grdPage, row) : nullptr;
        if (!line) {
            MsgBox(QStringLiteral("请选择消费赠单商品！"), vbExclamation);
            return;
        }
        const QString billCode = mbKDMode && mcHotel ? mcHotel->Code : (mcOrder ? mcOrder->Code : QString());
        if (line->IsRoom) {
            if (line->Code == billCode) {
                MsgBox(QStringLiteral("已经开单的房间不能删除也不能赠单！"), vbExclamation);
                return;
            }
            line->StopJS = 1;
            line->Remark = InputBox(QStringLiteral("请输入赠单原因！"), QStringLiteral("更换"));
        }
        // A returned line and its negative partner balance each other; setting the price of just
        // one to 0 would leave the other standing alone in the totals.
        if (line->Amount < 0 || line->TDFlag == 1) {
            MsgBox(QStringLiteral("消费退单不能再赠单！"), vbExclamation);
            return;
        }
        line->SetCJPrice(0);
        // The line may have been saved at its old price, so it has to count as unsaved again.
        line->IsSaved = false;
        line->Remark = QStringLiteral("赠");
        mdlMtl::UpdateMtlToGrid(grdPage, line, row);
        mdlGridEx::RefreshGridRowNo(grdPage);
        // The order's prices are recalculated before the totals grid is reloaded, so the totals
        // follow the new price.
        CalcOrderMtlPrice();
        mdlGridEx::LoadDetailGridByRs(grdPage, grdSum);
        mbChanged = true;
    });
}

// Prints straight to the printers, one ticket for each, and uses neither argument. All tickets
// share one template and one header recordset; only the lines are queried anew for each printer.
void dlgOrder::ProcPrintPreviewEx(long, long) {
    ErrorBlock(
        this, "ProcPrintPreviewEx", {},
        [&] {
            if (mdlSystem::IsOperDeniedMsg(mlngMsgID, 7)) return;
            // The parameter builder takes the order by reference, so an empty one stands in when
            // none is set.
            if (!mcOrder) mcOrder = std::make_shared<clsOrder>();
            RptParms parms;
            mdlJxc::BuildRptParm(parms, *mcOrder, mlngOrderType, mstrDetailTable);
            mdicRptParm.clear();
            // Keys are stored in lower case, so lookups in mdicRptParm must use lower case too.
            for (const auto& [key, value] : parms) mdicRptParm.insert(key.toLower(), value);
            const QString& billTable = mdlOrderForm::HotelStateOf(*this).tableName;
            auto header = mcHotel ? mdlJxc::GetPrintBillSql(mcHotel->BillCode,
                                                            billTable.isEmpty() ? mstrOrderTable : billTable, mlngMsgID)
                                  : mdlJxc::GetPrintOrderSql(*mcOrder, mstrOrderTable, mlngOrderType);
            const QString file = mdlDoc::RecordTemplatePath(gSettings.DftPathRpt, mstrParentPath, mstrRptFileName);
            // Checked before the printers are read, so a missing template gives one message and
            // not a failure for each printer.
            if (!QFileInfo::exists(file)) {
                MsgBox(QStringLiteral("报表文件[") + file + QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
                       vbExclamation);
                return;
            }
            const QString billCode = mcHotel ? mcHotel->BillCode : mcOrder->Code;
            vdb::Vollex11Conn& conn = kdConn();
            // Distinct printers, not groups: if two groups print on P1 and a third on P2, there
            // are two tickets, the first with the lines of both groups in ID order.
            auto printers = conn.OpenOrRaise(
                QStringLiteral("SELECT Distinct G.DftPrint FROM Pub_CJGroup AS G INNER JOIN Hotel_XFMX AS X ON G.Code = "
                               "X.CLCode Where X.BillCode=?"),
                {billCode});
            QStringList names;
            // The names are read to the end first, so no line query opens while this recordset is
            // still being walked.
            for (; !printers->EOF_(); printers->MoveNext()) names << printers->Value(0).toString();
            for (const QString& printer : names) {
                auto lines = conn.OpenOrRaise(
                    QStringLiteral("SELECT G.Name As GroupName, G.DftPrint, X.*  FROM Pub_CJGroup AS G INNER JOIN "
                                   "Hotel_XFMX AS X ON G.Code = X.CLCode  Where X.BillCode=? And G.DftPrint=? Order "
                                   "By X.ID"),
                    {billCode, printer});
                mdlOrderForm::TicketPrint()(file, printer, header.get(), lines.get());
            }
        },
        ErrOptions{0, [](int number, const QString& description) {
                       if (number == 11) MsgBox(description + QLatin1Char(' ') + QString::number(number), vbCritical);
                   }});
}

void dlgOrder::txtGZMoney_Change() {
    if (!mbKDMode || !mcHotel) return;
    auto* box = findChild<QLineEdit*>(QStringLiteral("txtGZMoney"));
    if (!box) return;
    clsHotel& h = *mcHotel;
    h.GZMoney = mdlControl::VbVal(box->text());
    if (!mCtrlItems) return;
    // With a TotalPrice of 500, a YJMoney of 100 and 150 typed here, both fields show 250.
    const QString toPay = QString::number(h.TotalPrice - h.YJMoney - h.GZMoney);
    mCtrlItems->SetControlText(QStringLiteral("BKZFMoney"), toPay);
    mCtrlItems->SetControlText(QStringLiteral("SSMoney"), toPay);
    // The change is refreshed only while the deposit refund is ticked, which is what sets mbTYJ.
    if (h.mbTYJ != 0) mCtrlItems->SetControlText(QStringLiteral("ZLMoney"), QString::number(h.GetZLMoney()));
}

void dlgOrder::chkFkType_Click(int index) {
    if (!mbKDMode || !mcHotel || index < 0 || index > 5) return;
    // Each case first settles the boxes that exclude each other, then the bill's state and
    // amounts; afterwards the header is shown again from the bill.
    ErrorBlock(this, "chkFkType_Click", index, [&] {
        auto box = [this](int i) -> QCheckBox* {
            for (QCheckBox* b : chkFkType)
                if (fkIndexOf(b) == i) return b;
            return nullptr;
        };
        QCheckBox* clicked = box(index);
        if (!clicked) return;
        const bool on = clicked->isChecked();
        // Changing a box here runs this handler for that box, to its end, before the next
        // statement. A box already in the wanted state emits no signal, which stops the recursion.
        auto set = [&](int i, bool v) {
            if (QCheckBox* b = box(i)) b->setChecked(v);
        };
        QWidget* frameQD = findChild<QWidget*>(QStringLiteral("frameQD"));
        QWidget* frameGZ = findChild<QWidget*>(QStringLiteral("FrameGZ"));
        auto* gzMoney = findChild<QLineEdit*>(QStringLiteral("txtGZMoney"));
        clsHotel& h = *mcHotel;
        switch (index) {
        case 0:
            if (on) {
                // Ticking only opens the signing frame; the signed amount reaches the bill through
                // cmdQDOK_Click.
                if (frameQD) frameQD->show(), frameQD->raise();
                set(2, false);
                set(3, false);
                // Has to follow the two calls above: unticking 免费 or 退单 also unticks the refund
                // box, whose own run sets BKZFMoney again.
                h.BKZFMoney = 0;
            } else {
                if (frameQD) frameQD->hide();
                h.JSState.clear();
            }
            break;
        case 1:
            if (on) {
                h.JSState = QStringLiteral("挂账");
                h.BKZFMoney = 0;
                // Proposes all that is not yet covered: a total of 500 with YJMoney 100, QDMoney
                // 50 and DJQMoney 0 gives 350.
                if (gzMoney) gzMoney->setText(QString::number(h.TotalPrice - h.YJMoney - h.QDMoney - h.DJQMoney));
                if (frameGZ) frameGZ->show();
                set(2, false);
                set(3, false);
            } else {
                set(4, false);
                h.JSState.clear();
                if (gzMoney) gzMoney->setText(QStringLiteral("0"));
                if (frameGZ) frameGZ->hide();
            }
            h.BKZFMoney = h.SSMoney();
            break;
        case 2:
        case 3:
            if (on) {
                set(1, false);
                set(index == 2 ? 3 : 2, false);
                set(4, true);
                // State and amount are set after the boxes on purpose. Unticking 挂账 clears JSState
                // in its nested run, and ticking the refund box recalculates BKZFMoney, so set
                // earlier both values would be lost.
                h.JSState = index == 2 ? QStringLiteral("免费") : QStringLiteral("退单");
                if (index == 2) h.FKMode = QStringLiteral("免费");
                h.BKZFMoney = 0;
            } else {
                set(4, false);
                h.JSState.clear();
            }
            break;
        case 4:
            h.mbTYJ = on ? 1 : 0;
            h.BKZFMoney = h.SSMoney();
            break;
        case 5:
            h.InvoiceFlag = on ? QStringLiteral("是") : QStringLiteral("否");
            break;
        default:
            break;
        }
        // Read after the switch, because the cases and their nested runs change JSState. The
        // refund box can be used only while a state such as 挂账 or 免费 stands.
        if (QCheckBox* refund = box(4)) refund->setEnabled(!h.JSState.isEmpty());
        if (mCtrlItems) {
            // The header shows the bill again. The four free fields keep what they show, and so does
            // whatever was typed since the bill was shown, but the payment fields this click sets.
            std::vector<std::pair<ControlItem*, QString>> kept;
            // The texts are collected before the bill is written to the controls, since that
            // overwrites them.
            for (ControlItem* item : mCtrlItems->Items()) {
                const QString f = item->FieldName.toLower();
                const bool custom = f == QLatin1String("custom1") || f == QLatin1String("custom2") ||
                                    f == QLatin1String("custom3") || f == QLatin1String("custom4");
                const bool paid = f == QLatin1String("fkmode") || f == QLatin1String("ssmoney") ||
                                  f == QLatin1String("bkzfmoney") || f == QLatin1String("zlmoney");
                if (custom || (item->IsChanged() && !paid)) kept.emplace_back(item, item->Text());
            }
            h.SerialControls(true, mCtrlItems.get());
            // Put back after the bill is shown; a remark the user typed survives, while a typed
            // BKZFMoney gives way to the bill's.
            for (const auto& [item, text] : kept) item->SetText(text);
            // Written last so that these three show the result of the click. SSMoney and ZLMoney
            // are calculated now, while BKZFMoney is the value the case left, such as 0 for 免费.
            mCtrlItems->SetControlText(QStringLiteral("SSMoney"), QString::number(h.SSMoney()));
            mCtrlItems->SetControlText(QStringLiteral("BKZFMoney"), QString::number(h.BKZFMoney));
            mCtrlItems->SetControlText(QStringLiteral("ZLMoney"), QString::number(h.GetZLMoney()));
        }
    });
}
