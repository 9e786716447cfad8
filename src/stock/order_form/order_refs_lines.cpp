// The order window's lines from earlier orders: the reference command and its toolbar, and the
// operations the related-orders picker calls back (whole orders, chosen lines, request lines).
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/material_line.h"
#include "data/record_ids.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/dlg_rel_order.h"
#include "stock/order_kinds.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

vdb::Vollex11Conn& refConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// A table name cannot be bound as a parameter, so it is joined into the statement text. Only a
// plain, non-empty name passes; anything else raises before a statement is built.
QString plainTable(const QString& name) {
    if (name.isEmpty() || !mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名：") + name);
    return name;
}

// Whether the code stands in the grid's column (a grid without the column holds none).
bool inColumn(vgrid::FlexGrid* grid, const char* key, const QString& code) {
    const int col = grid->ColIndex(QString::fromLatin1(key));
    if (col < 0) return false;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, col).compare(code, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A field's value by name where a statement's alias repeats a column of "*": the alias (the last
// field of that name) wins.
QVariant lastField(const vdb::Recordset& rs, const QString& name) {
    for (int i = rs.FieldCount() - 1; i >= 0; --i)
        if (rs.FieldAt(i).Name.compare(name, Qt::CaseInsensitive) == 0) return rs.Value(i);
    return {};
}

// Fills a new bottom row cell by cell from the record by column key; BCSFMoney stays empty and
// YSFMoney takes the record's SYSFMoney when it has one. The row then carries a fee line.
void feeRowFromRecord(vgrid::FlexGrid* grid, const vdb::Recordset& rs, long relOrderType) {
    grid->SetRows(grid->Rows() + 1);
    const int row = grid->Rows() - 1;
    for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
        const QString key = grid->ColKey(c);
        if (key.isEmpty() || key.compare(QLatin1String("BCSFMoney"), Qt::CaseInsensitive) == 0) continue;
        QString field = key;
        // InsertFeeByRelOrder selects SYSFMoney as YUSFK plus YSFMoney, so 200 and 300 put 500
        // into the YSFMoney cell.
        if (key.compare(QLatin1String("YSFMoney"), Qt::CaseInsensitive) == 0 && rs.HasField(QStringLiteral("SYSFMoney")))
            field = QStringLiteral("SYSFMoney");
        if (!rs.HasField(field)) continue; // a column the record does not know stays empty
        grid->SetTextMatrix(row, c, mdlGridEx::GridCellText(lastField(rs, field)));
    }
    // The line is read back from the finished cells, so it agrees with what the row shows.
    // RelOrderType is set by hand because GetFeeFromGridByRow does not read it.
    auto fee = std::make_shared<clsFee>();
    fee->RelOrderType = int(relOrderType);
    mdlOrderForm::GetFeeFromGridByRow(grid, row, *fee);
    mdlGridEx::SetRowRecord(grid, row, fee);
}

} // namespace

// The gate of ProcRelOrder: a kind outside this list gets a message and no picker. A new kind also
// needs a case in listingOf, or BuildRelOrderQuery returns without a statement.
bool dlgOrder::IsExistRelOrder() const {
    switch (mlngOrderType) {
    case 1: case 2: case 5: case 7: case 9: case 31: case 32: case 33: case 41: case 42: case 45: case 48:
    case 51: case 71: case 81: case 101: case 4702: case 4703: case 4704:
        return true;
    default:
        return false;
    }
}

// Checks the header fields the reference needs, settles which kind is to be listed and runs the
// picker with both. An lngRelType of 0 comes from the toolbar button itself, other values from its
// menu; the value may be replaced twice on the way, by an sccj field and then by the button's
// caption.
void dlgOrder::ProcRelOrder(long lngRelType) {
    ErrorBlock(this, "ProcRelOrder", {}, [&] {
        if (!IsExistRelOrder()) {
            MsgBox(QStringLiteral("该类型单据无相关单据信息"), vbExclamation);
            return;
        }
        QString sVender, sCustomer;
        // Returning refuse(...) leaves the whole block, so the first missing field stops the
        // command before the picker opens, and the focus goes to that field.
        auto refuse = [](ControlItem* item, const char* text) {
            MsgBox(QString::fromUtf8(text), vbExclamation);
            if (item->mCtrl) item->mCtrl->setFocus();
        };
        if (mCtrlItems) {
            for (ControlItem* item : mCtrlItems->Items()) {
                if (item->ControlType == CtrlType::Label || item->ControlType == CtrlType::CommandButton) continue;
                const QString field = item->FieldName.toLower();
                const QString text = item->Text();
                if (field == QLatin1String("vender")) {
                    // The vendor matters only while lngRelType is 0, and not for kinds 1 and 5.
                    // Kind 71 may go on with it empty, the other kinds may not.
                    if (lngRelType != 0 || mlngOrderType == 1 || mlngOrderType == 5) continue;
                    if (mlngOrderType != 71 && text.isEmpty()) return refuse(item, "请选择供应商！");
                    sVender = text;
                } else if (field == QLatin1String("customer")) {
                    if (lngRelType == 2) continue;
                    if (text.isEmpty()) return refuse(item, "请选择客户！");
                    sCustomer = text;
                } else if (field == QLatin1String("sccj")) {
                    if (mlngOrderType == 4703 || mlngOrderType == 4704) {
                        if (text.isEmpty()) return refuse(item, "请选择生产车间！");
                        // The workshop travels in the customer argument: BuildRelOrderQuery
                        // compares in.customer with SCCJ for these two kinds.
                        sCustomer = text;
                    }
                    lngRelType = 4701;
                }
            }
        }
        // Runs after the loop, so a caption matched here overrides both the caller's value and the
        // 4701 above. The numbers are hints that listingOf tests: 9 for kind 1, 6 and 11 for kind
        // 51.
        if (QAction* rel = ToolButton(QStringLiteral("relorder"))) {
            const QString caption = rel->text();
            if (caption == QStringLiteral("引用生产订单"))
                lngRelType = 6;
            else if (caption == QStringLiteral("引用采购申请单"))
                lngRelType = 9;
            else if (caption == QStringLiteral("引用领料申请单"))
                lngRelType = 11;
        }
        // The picker lives only inside this block, so its calls back to this window have to be
        // finished when RunPicker returns.
        dlgRelOrder picker(this);
        picker.Init(sVender, sCustomer, mlngOrderType, mlngRelGridType, this);
        picker.SetRelOrderType(lngRelType);
        mdlRelOrder::RunPicker(picker);
    });
}

// Takes over the orders selected in the picker's grid. The results of the single insertions are
// not looked at: an order refused as a duplicate shows its message, the next one is still tried,
// and the method returns true.
bool dlgOrder::InsertRelOrderInfo(vgrid::FlexGrid* grdSrc) {
    return ErrorBlock(this, "InsertRelOrderInfo", {}, false, [&] {
        if (!grdSrc) return true;
        const int codeCol = grdSrc->ColIndex(QStringLiteral("Code"));
        const int kindCol = grdSrc->ColIndex(QStringLiteral("OrderType"));
        if (codeCol < 0) vb::Err().Raise(381, QStringLiteral("缺少列 Code"));
        const int n = grdSrc->SelectedRows();
        for (int i = 0; i < n; ++i) {
            const int r = grdSrc->SelectedRow(i);
            if (r < grdSrc->FixedRows()) continue;
            const QString code = grdSrc->TextMatrix(r, codeCol);
            const long kind = kindCol < 0 ? 0 : long(mdlControl::VbVal(grdSrc->TextMatrix(r, kindCol)));
            // The window's own kind decides, not the kind of the referenced order: below 60 goods
            // lines are added, from 60 up fee lines.
            if (mlngOrderType < 60) {
                InsertMtlByRelOrder(code, kind, QString(), 0);
            } else if (kind == 101) {
                auto rs = refConn().OpenOrRaise(QStringLiteral("Select * From v_JXC_SQDetail Where BillCode =? Order By ID"),
                                                {code});
                // The request's lines are read to the end first, since InsertFeeBySQD opens a
                // recordset of its own on the same connection for each order named.
                std::vector<std::pair<QString, long>> named;
                for (; !rs->EOF_(); rs->MoveNext())
                    named.emplace_back(rs->Value(QStringLiteral("RelBillCode")).toString(),
                                       long(mdlControl::VbVal(rs->Value(QStringLiteral("RelOrderType")).toString())));
                for (const auto& [relCode, relKind] : named) InsertFeeBySQD(relCode, relKind);
            } else {
                InsertFeeByRelOrder(code, kind);
            }
        }
        return true;
    });
}

// An lID of 0 takes the open lines of the whole order, another value the one line with that ID;
// sCLCode serves only the duplicate test of that one line. Returns false when the reference is
// refused or fails.
bool dlgOrder::InsertMtlByRelOrder(const QString& sCode, long lngOrderType, const QString& sCLCode, long lID) {
    return ErrorBlock(this, "InsertMtlByRelOrder", sCode, false, [&] {
        const QString t = plainTable(mdlJxc::GetOrderDetailTblName(lngOrderType));
        // Only lines not yet fully used are read: an Amount of 10 with AmountExec 4 comes over as
        // 6, while 10 with 10 is left out.
        QString sql = QStringLiteral("Select *,Amount-AmountExec As UnAmountExec, BillCode As RelBillCode From ") + t +
                      QStringLiteral(" Where (Amount-AmountExec>0) And BillCode =?");
        QVariantList values{sCode};
        if (lID != 0) {
            sql += QStringLiteral(" And ID=?");
            values << qlonglong(lID);
        }
        sql += QStringLiteral(" Order By OrderNo, ID");
        // A whole order is refused as soon as one row names it. A single line is refused only when
        // its goods code stands in the grid too, so several lines of one order can be fetched one
        // by one.
        if (inColumn(grdPage, "RelBillCode", sCode)) {
            if (lID == 0) {
                MsgBox(QStringLiteral("不能重复引用单据！"), vbExclamation);
                return false;
            }
            if (inColumn(grdPage, "CLCode", sCLCode)) {
                MsgBox(QStringLiteral("不能重复引用商品资料！"), vbExclamation);
                return false;
            }
        }
        auto rs = refConn().OpenOrRaise(sql, values);
        // Temporary IDs count down from below the line table's smallest ID; the save gives every
        // line with a negative ID a key of its own.
        int next = 0;
        if (lngOrderType < 60) {
            // With -3 as the smallest ID the new lines get -4, -5 and so on; with 15, or with no
            // detail table, they start at -1.
            if (!mstrDetailTable.isEmpty()) next = std::min(0, mdlIndex::GetMinID(refConn(), mstrDetailTable, QStringLiteral("ID")));
            --next;
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            grdPage->SetRows(grdPage->Rows() + 1);
            const int row = grdPage->Rows() - 1;
            auto line = std::make_shared<clsMtl>();
            line->Serial(true, *rs);
            const double open = mdlControl::VbVal(rs->Value(QStringLiteral("UnAmountExec")).toString());
            line->Amount = open;
            mdlMtl::UpdateMtlToGrid(grdPage, line, row, true);
            if (lngOrderType < 60) {
                line->ID = next--;
                // The cells are corrected before UpdateGridRowToMtl takes the row into the line,
                // so that the line gets the temporary ID, the open quantity and the order code,
                // not older cell values.
                const int amountCol = grdPage->ColIndex(QStringLiteral("Amount"));
                const int idCol = grdPage->ColIndex(QStringLiteral("ID"));
                if (amountCol >= 0) grdPage->SetTextMatrix(row, amountCol, mdlGridEx::GridCellText(line->Amount));
                if (idCol >= 0) grdPage->SetTextMatrix(row, idCol, QString::number(line->ID));
                line->RelOrderType = int(lngOrderType);
                line->RelBillCode = sCode;
                line->UnAmountExec = open;
                const int relCol = grdPage->ColIndex(QStringLiteral("RelBillCode"));
                if (relCol >= 0) grdPage->SetTextMatrix(row, relCol, sCode);
                mdlMtl::UpdateGridRowToMtl(grdPage, row, *line);
                line->ID = int(mdlControl::VbVal(idCol >= 0 ? grdPage->TextMatrix(row, idCol) : QString::number(line->ID)));
                mdlGridEx::SetRowRecord(grdPage, row, line);
            }
        }
        // Called once, after the rows are in, as the totals are sums over the grid.
        CalcOrderMtlPrice();
        if (mcOrder) mcOrder->HasRelOrder = true;
        mbChanged = true;
        return true;
    });
}

// Adds the order's header as a fee row with what is still open on it: TotalPrice 1000, YUSFK 200,
// YSFMoney 300 and YTMoney 50 give a SYSFMoney of 500 and a WSFMoney of 450.
void dlgOrder::InsertFeeByRelOrder(const QString& sCode, long lngOrderType) {
    ErrorBlock(this, "InsertFeeByRelOrder", sCode, [&] {
        const QString t = plainTable(mdlJxc::GetOrderTblName(lngOrderType));
        auto rs = refConn().OpenOrRaise(
            QStringLiteral("Select  * ,YUSFK+YSFMoney As SYSFMoney, Code As RelBillCode,BillDate As RelBillDate,"
                           "TotalPrice As RelTotalPrice, (TotalPrice-YUSFK-YSFMoney-YTMoney) As WSFMoney From ") +
                t + QStringLiteral(" Where Code =?"),
            {sCode});
        if (inColumn(grdPage, "RelBillCode", sCode)) {
            MsgBox(QStringLiteral("不能重复引用单据！"), vbExclamation);
            return;
        }
        for (; !rs->EOF_(); rs->MoveNext()) feeRowFromRecord(grdPage, *rs, lngOrderType);
        CalcOrderFeePrice(QString());
        if (mcOrder) mcOrder->HasRelOrder = true;
        mbChanged = true;
    });
}

// Works like InsertFeeByRelOrder, but the rows come from the request lines that name the order,
// and a refusal is told to the caller as false.
bool dlgOrder::InsertFeeBySQD(const QString& sCode, long lngOrderType) {
    return ErrorBlock(this, "InsertFeeBySQD", sCode, false, [&] {
        auto rs = refConn().OpenOrRaise(QStringLiteral("Select  *  From v_JXC_SQDetail Where RelBillCode =? Order By ID"),
                                        {sCode});
        if (inColumn(grdPage, "RelBillCode", sCode)) {
            MsgBox(QStringLiteral("不能重复引用单据！"), vbExclamation);
            return false;
        }
        for (; !rs->EOF_(); rs->MoveNext()) feeRowFromRecord(grdPage, *rs, lngOrderType);
        CalcOrderFeePrice(QString());
        if (mcOrder) mcOrder->HasRelOrder = true;
        mbChanged = true;
        return true;
    });
}

void dlgOrder::setupRelOper() {
    QAction* rel = ToolButton(QStringLiteral("relorder"));
    if (rel) {
        connect(rel, &QAction::triggered, this, [this] {
            ErrorBlock(this, "tbrRelOper_ButtonClick", "relorder", [&] { ProcRelOrder(0); });
        });
        // Menu entries are matched by object name; one without a match keeps its caption and gets
        // no command here.
        if (QMenu* menu = rel->menu()) {
            // The array is gone after setup, but its strings are literals that last for the whole
            // run, so the handlers may keep key as a pointer; hint is copied into them.
            const struct {
                const char* key;
                const char* caption;
                long hint;
            } items[] = {{"relcgjh", "引用采购计划", 32},
                         {"relcgsq", "引用采购申请单", 9},
                         {"relxsdd", "引用销售订单", 2},
                         {"relfksq", "引用付款申请", 101},
                         {"preorder", "引用出入库商品", -1}};
            for (QAction* item : menu->actions())
                for (const auto& it : items)
                    if (item->objectName() == QLatin1String(it.key)) {
                        item->setText(QString::fromUtf8(it.caption));
                        if (it.hint < 0) continue; // never shown: no command
                        connect(item, &QAction::triggered, this, [this, hint = it.hint, key = it.key] {
                            ErrorBlock(this, "tbrRelOper_ButtonMenuClick", key, [&] { ProcRelOrder(hint); });
                        });
                    }
        }
    }
    // The size columns button is hidden for good and has no command.
}
