/*
 * Stores the fee and settlement lines of bills and keeps the paid amount of the orders they
 * reference in step. Lines are replaced as a whole: the bill's old ones are deleted, then new ones
 * are inserted from the grid or from a single clsFee. UpdateRelOrderByFeeOrRaise sums what is
 * stored, so it has to run after the line it should count is written. The advance bill of an order
 * is built from the same pieces, a cloned header plus one fee line. The OrRaise functions rely on
 * a surrounding transaction on OrderSaveConn(), because a failure after the delete would otherwise
 * lose the old lines.
 */
#include "stock/order_fee.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/field_families.h"
#include "data/grid_load.h"
#include "data/record_ids.h"
#include "forms/combo_lists.h"
#include "platform/db/db_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/doc_helpers.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_save_support.h"
#include "stock/order_writes.h"

#include <QComboBox>

namespace {

double feeNumber(const QString& text) {
    return mdlConvert::ValOf(text);
}

// Raises an overflow rather than storing a wrapped number: "3000000000" is beyond the 2147483647 a
// qint32 can hold.
int feeWhole(const QString& text) {
    const std::optional<qint32> v = mdlConvert::WholeOfNumber(feeNumber(text));
    if (!v) throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("溢出：%1超出整数范围").arg(text));
    return *v;
}

} // namespace

// One chain of names serves both directions, so a field added here is loaded and saved alike. A
// column not named in it is skipped both ways.
void clsFee::Serial(bool bLoad, vdb::Recordset& rs) {
    const int n = rs.FieldCount();
    for (int i = 0; i < n; ++i) {
        // The names compared below are therefore written in lower case; one with a capital would
        // not match any column.
        const QString name = rs.FieldAt(i).Name.toLower();
        const QString text = bLoad ? mdlGridEx::GridCellText(rs.Value(i)) : QString();
        // Each of the three helpers moves one member to or from column i, in the direction given
        // by bLoad, so the chain below only has to pair names with members.
        auto text_ = [&](QString& member) {
            if (bLoad)
                member = text;
            else
                rs.SetValue(i, member);
        };
        auto number = [&](double& member) {
            if (bLoad)
                member = feeNumber(text);
            else
                rs.SetValue(i, member);
        };
        auto whole = [&](int& member) {
            if (bLoad)
                member = feeWhole(text);
            else
                rs.SetValue(i, member);
        };
        if (name == QLatin1String("id"))
            whole(ID);
        else if (name == QLatin1String("billcode"))
            text_(BillCode);
        else if (name == QLatin1String("relbillcode"))
            text_(RelBillCode);
        else if (name == QLatin1String("relbilldate")) {
            // Text that is no valid date is replaced by the current date and time. Valid text is
            // kept exactly as read, not reformatted.
            if (bLoad)
                RelBillDate =
                    vdb::DateFromText(text.trimmed()).isValid() ? text : FmtDateTime(mdlSystem::Now());
            else // a date column takes no empty text: no date is stored instead
                rs.SetValue(i, RelBillDate.trimmed().isEmpty() ? QVariant() : QVariant(RelBillDate));
        } else if (name == QLatin1String("reltotalprice"))
            number(RelTotalPrice);
        else if (name == QLatin1String("relordertype"))
            whole(RelOrderType);
        else if (name == QLatin1String("ysfmoney"))
            number(YSFMoney);
        else if (name == QLatin1String("wsfmoney"))
            number(WSFMoney);
        else if (name == QLatin1String("ytmoney"))
            number(YTMoney);
        else if (name == QLatin1String("bcsfmoney"))
            number(BCSFMoney);
        else if (name == QLatin1String("bcjhmoney"))
            number(BCJHMoney);
        else if (name == QLatin1String("remark"))
            text_(Remark);
        else if (name == QLatin1String("memos"))
            text_(Memos);
        else if (name == QLatin1String("feetype"))
            text_(FeeType);
        else if (name == QLatin1String("feename"))
            text_(FeeName);
    }
}

namespace mdlJxc {

clsFee& FeeOfRowOrRaise(vgrid::FlexGrid* grid, int row) {
    // The cast gives null both for a row without a record and for one holding a record of another
    // class, so either case raises below.
    auto fee = std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(grid, row));
    if (!fee) vb::Err().Raise(91, QStringLiteral("第%1行没有费用明细").arg(row));
    // The reference does not keep the record alive once the local pointer is gone; it is good only
    // as long as the grid row holds that record.
    return *fee;
}

namespace {

// A grid cell as the column's type takes it.
QVariant feeCellValue(const vdb::FieldInfo& field, const QString& text) {
    // Numeric columns get a number, not the cell's text, so a cell that shows more than the bare
    // number can still be stored.
    if (mdlDoc::IsNumericFieldType(field.Type)) return feeNumber(text);
    if (mdlDoc::IsDateFieldType(field.Type)) {
        const QVariant date = vdb::DateFromText(text.trimmed());
        return date.isValid() ? date : QVariant(mdlSystem::Today());
    }
    return text;
}

} // namespace

void SaveFeeOrRaise(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table,
                    bool feeLines) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    // The delete comes before the check for a grid, so a call without one leaves the bill with no
    // lines.
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + table + QStringLiteral(" Where BillCode =?"),
                        {billCode});
    if (!grid) return;
    // The condition matches no row; the recordset only supplies the table's columns and their
    // types and takes the new rows.
    RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=2"));
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        // With feeLines set, a row without a fee record raises here; otherwise the cells alone are
        // stored.
        clsFee* fee = feeLines ? &FeeOfRowOrRaise(grid, r) : nullptr;
        mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int id) {
            rs->AddNew();
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
                const int f = rs->FieldIndex(grid->ColKey(c));
                if (f < 0) continue; // a column the table lacks
                rs->SetValue(f, feeCellValue(rs->FieldAt(f), grid->TextMatrix(r, c)));
            }
            if (fee) {
                // From here on values are set after the cell loop on purpose: the record, the bill
                // number and the new ID must win over grid columns of the same name, which may
                // still show the old ones.
                rs->SetValue(QStringLiteral("FeeType"), fee->FeeType);
                rs->SetValue(QStringLiteral("FeeName"), fee->FeeName);
            }
            rs->SetValue(QStringLiteral("BillCode"), billCode);
            rs->SetValue(QStringLiteral("ID"), id);
            // Not each table has this column; a value the grid supplied is kept, and only a null
            // becomes 0.
            if (rs->HasField(QStringLiteral("EditFlag")) && rs->Value(QStringLiteral("EditFlag")).isNull())
                rs->SetValue(QStringLiteral("EditFlag"), 0);
            if (fee) {
                rs->SetValue(QStringLiteral("RelOrderType"), fee->RelOrderType);
                // The paid amounts are summed by the reference: it is stored whatever the grid shows.
                if (!fee->RelBillCode.isEmpty())
                    rs->SetValue(QStringLiteral("RelBillCode"), fee->RelBillCode);
            }
            if (rs->Update()) return true;
            // Drops the pending row, so the recordset is ready for another AddNew.
            rs->CancelUpdate();
            return false;
        });
        // Runs after the insert so that the sum includes this row. If two rows of 100 and 50
        // reference one order, the first pass stores 100 and the second 150, provided no other
        // bill references it.
        if (fee && !fee->RelBillCode.isEmpty())
            UpdateRelOrderByFeeOrRaise(fee->RelBillCode, orderType, fee->RelOrderType, fee->Remark);
    }
    rs->Close();
}

// Each data row must carry a clsFee, and the orders these reference are updated in the same
// transaction.
bool SaveFee(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table) {
    return ErrorBlock("mdlJXC", "SaveFee", QStringLiteral("cOrder"), false, [&] {
        vdb::RunInTransaction(OrderSaveConn(),
                              [&] { SaveFeeOrRaise(billCode, grid, orderType, table, true); });
        return true;
    });
}

// Stores the cells alone: rows need no fee record, and no referenced order is updated.
bool SaveCWDetail(const QString& billCode, vgrid::FlexGrid* grid, long orderType, const QString& table) {
    return ErrorBlock("mdlJXC", "SaveCWDetail", QStringLiteral("cOrder"), false, [&] {
        vdb::RunInTransaction(OrderSaveConn(),
                              [&] { SaveFeeOrRaise(billCode, grid, orderType, table, false); });
        return true;
    });
}

void UpdateRelOrderByFeeOrRaise(const QString& relBillCode, long orderType, long relOrderType,
                                const QString& remark, bool passRemark) {
    const QString L = GetOrderDetailTblName(orderType);
    if (relBillCode.isEmpty() || L.isEmpty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    // The sum runs over the lines of all bills in the table that reference the order, not just the
    // current bill, so part payments add up. When none is left the NULL sum is stored as 0.
    RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select Sum(BCSFMoney) From ") + L +
                                           QStringLiteral(" Where RelBillCode =?") + VoidedLinesFilter(),
                                       {relBillCode});
    const double sum = rs->EOF_() ? 0 : rs->Value(0).toDouble();
    rs->Close();
    const QString H = GetOrderTblName(relOrderType);
    // The amount is written just for headers in JXC_IOCK; a reference to an order kept in another
    // table changes no header.
    if (H.compare(QStringLiteral("JXC_IOCK"), Qt::CaseInsensitive) == 0)
        conn.ExecuteOrRaise(QStringLiteral("Update ") + H + QStringLiteral(" Set YSFMoney =? Where Code =?"),
                            {sum, relBillCode});
    const QString D = GetOrderDetailTblName(relOrderType);
    // The remark replaces Remark and Memos on all lines of the referenced order, so the text of
    // the bill saved last is the one that stays.
    if (passRemark && orderType == 81 && gSettings.AutoCalcCMtlAmount != 0 && !D.isEmpty())
        conn.ExecuteOrRaise(QStringLiteral("Update ") + D +
                                QStringLiteral(" Set Remark=?, Memos=? Where BillCode=?"),
                            {remark, remark, relBillCode});
}

void UpdateRelOrderByFee(const QString& relBillCode, long orderType, long relOrderType,
                         const QString& remark) {
    ErrorBlock("mdlJXC", "UpdateRelOrderByFee", QStringLiteral("cOrder"), [&] {
        vdb::RunInTransaction(OrderSaveConn(), [&] {
            UpdateRelOrderByFeeOrRaise(relBillCode, orderType, relOrderType, remark);
        });
    });
}

// Leaves the bill with exactly one line and changes the caller's fee: it receives the bill number
// and the new ID. The amount of the referenced order is not recomputed here.
void AddFeeOrRaise(const QString& billCode, clsFee& fee, const QString& table) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + table + QStringLiteral(" Where BillCode =?"),
                        {billCode});
    RecordsetPtr rs =
        conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=2"));
    fee.BillCode = billCode;
    fee.ID = mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"), [&](int id) {
        // Set before Serial runs, because Serial writes the ID member into the row.
        fee.ID = id;
        rs->AddNew();
        fee.Serial(false, *rs);
        if (rs->Update()) return true;
        rs->CancelUpdate();
        return false;
    });
    rs->Close();
}

bool AddFee(const QString& billCode, clsFee& fee, long orderType, const QString& table) {
    Q_UNUSED(orderType);
    return ErrorBlock("mdlJXC", "AddFee", QStringLiteral("cOrder"), false, [&] {
        vdb::RunInTransaction(OrderSaveConn(), [&] { AddFeeOrRaise(billCode, fee, table); });
        return true;
    });
}

namespace {

// Removes the advance bills an earlier audit generated from the order: headers of JXC_SFB that
// carry its Code in RelBillCode, with their own lines. Receipts a user entered are not touched.
void dropGeneratedAdvanceOrRaise(vdb::Vollex11Conn& conn, const QString& sourceCode) {
    // Lines go first, since they are found through their headers; with the headers deleted first
    // the subquery would find nothing and the lines would stay behind.
    conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_SFDetail Where BillCode In (Select Code From JXC_SFB "
                                       "Where RelBillCode=? And OrderType In (71,81))"),
                        {sourceCode});
    conn.ExecuteOrRaise(QStringLiteral("Delete From JXC_SFB Where RelBillCode=? And OrderType In (71,81)"),
                        {sourceCode});
}

} // namespace

QString BuildAdvanceSFOrderOrRaise(const clsOrder& order, const QString& date) {
    const long kind = order.OrderType() == 2 ? 81 : order.OrderType() == 1 ? 71 : 0;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    return vdb::RunInTransaction(conn, [&] {
        // Runs for other kinds too, before the check on kind: they lose any bill generated earlier
        // and get an empty number back.
        dropGeneratedAdvanceOrRaise(conn, order.Code);
        if (kind == 0) return QString();
        // The clone brings along the source's header fields; whatever must differ in the new bill
        // is overwritten below.
        OrderPtr n = order.Clone();
        n->TotalPrice = order.YUSFK;
        // This link is how dropGeneratedAdvanceOrRaise finds the bill at the next audit. Without
        // it each audit would add another bill.
        n->RelBillCode = order.Code;
        n->CheckFlag = 0;
        long gridType = 0, softID = 0, inOut = 0, relGrid = 0;
        QString caption, preCode, format, parentPath, rpt;
        // Fills all its output arguments, of which only caption, preCode and format are used here.
        InitOrderInfo(kind, gridType, caption, softID, inOut, preCode, format, relGrid, parentPath, rpt);
        n->SetOrderType(kind);
        if (kind == 81) {
            n->OrderCaption = QStringLiteral("销售收款单");
            n->SKType = 1;
            n->Remark = QStringLiteral("销售订单[") + order.Code + QStringLiteral("]转预收款");
        } else {
            n->OrderCaption = caption;
            n->FKType = 1;
            n->Remark = QStringLiteral("采购订单[") + order.BillDate + QStringLiteral("]转预付款");
        }
        OrderWriteFault fault;
        bool added = false;
        // A number another user took meanwhile: the next free one.
        for (int tries = 0; !added && tries < 5; ++tries) {
            // A fresh copy for each try, so each number is asked for with the date the caller
            // gave.
            QString day = date;
            n->Code = mdlSystem::GetNewOrderCode(kind, preCode, format, day);
            added = AddOrder(*n, &fault);
            // Only a taken number is worth another try; any other fault would come back, so it
            // ends the loop with its message kept in fault.
            if (!added && fault.kind != OrderWriteFault::CodeTaken) break;
        }
        // Raising inside the transaction also takes back the deletion above, so the bill from the
        // earlier audit survives a failed attempt.
        if (!added) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
        clsFee fee;
        // The same amount as the header's TotalPrice, so the bill and its single line agree.
        fee.BCSFMoney = order.YUSFK;
        fee.RelBillCode = order.Code;
        // For a payment the date stays empty, and Serial then stores no date.
        if (kind == 81) fee.RelBillDate = order.BillDate;
        fee.RelOrderType = int(order.OrderType());
        fee.Remark = n->Remark;
        AddFeeOrRaise(n->Code, fee, QStringLiteral("JXC_SFDetail"));
        return n->Code;
    });
}

bool BuildAdvanceSFOrder(const clsOrder& order, const QString& date, QString* newCode) {
    return ErrorBlock("mdlJXC", "BuildAdvanceSFOrder", order.Code, false, [&] {
        const QString code = BuildAdvanceSFOrderOrRaise(order, date);
        // Reached only when the work has succeeded; after a failure the caller's string keeps its
        // former value.
        if (newCode) *newCode = code;
        return true;
    });
}

long IsSpecialCmbName(QComboBox* combo, const QString& fieldName) {
    const QString n = mdlControl::GetBaseField(fieldName).toLower();
    if (n == QLatin1String("zzcxtype")) {
        mdlSystem::LoadCmbList(combo, fieldName, true, 0);
        return 0;
    }
    if (n == QLatin1String("department")) {
        // For a combo box that is not editable, setCurrentText selects the department only if the
        // list already holds it, so the list must be filled beforehand.
        if (gSession.UseDftDept == 1 && combo) combo->setCurrentText(gSession.UserDept);
        // Returned for a department field even when no text was set, so it tells the kind of field
        // and not that a value was filled in.
        return 1;
    }
    return 0;
}

} // namespace mdlJxc
