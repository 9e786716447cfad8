/*
 * Recomputes how far an order has been carried out from the stored lines that reference it, and
 * writes the result to its lines and header. Amounts are summed afresh rather than added up, so
 * running an update again does not count anything twice. execOrderOrRaise picks the rule by the
 * kind of the referencing order; for returns, execReturnsOrRaise can call it again for the earlier
 * orders in the chain. The finished flag is derived from AmountExec, so amounts have to be written
 * before UpdateRelOrderFlagOrRaise runs. The OrRaise functions work on the shared OrderSaveConn()
 * inside a transaction of the caller; their plain namesakes open one and catch the error.
 */
#include "stock/order_save.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "data/material_line.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_fee.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_save_support.h"

#include <QSet>
#include <cmath>

namespace mdlJxc {

namespace {

double execSumOrRaise(const QString& sql, const QVariantList& params) {
    RecordsetPtr rs = OrderSaveConn().OpenOrRaise(sql, params);
    const double sum = rs->EOF_() ? 0 : rs->Value(0).toDouble();
    rs->Close();
    return sum;
}

// The materials of an order's lines, each once, with the first line's reference.
struct ExecLineRef {
    // relBillCode and relOrderType are the line's own reference to a still earlier order; only
    // execReturnsOrRaise follows them.
    QString code, relBillCode;
    long relOrderType = 0;
};

// distinct: a material's later lines are left out (their sums and updates are the first one's).
std::vector<ExecLineRef> execLinesOf(const QString& table, const QString& billCode, const QString& filter,
                                     bool distinct = true) {
    std::vector<ExecLineRef> lines;
    QSet<QString> seen;
    RecordsetPtr rs = OrderSaveConn().OpenOrRaise(
        QStringLiteral("Select CLCode, RelBillCode, RelOrderType From ") + table +
            QStringLiteral(" Where BillCode=?") + filter + QStringLiteral(" Order By OrderNo, ID"),
        {billCode});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString code = rs->Value(0).toString();
        // Material codes that differ only in case count as one.
        if (distinct && seen.contains(code.toLower())) continue;
        seen.insert(code.toLower());
        lines.push_back({code, rs->Value(1).toString(), long(rs->Value(2).toLongLong())});
    }
    // The rows are copied out and the recordset closed before callers loop over them, because
    // those loops update the same table on the same connection.
    rs->Close();
    return lines;
}

// These kinds are left out of the general amount update, the update by a single line and the
// finished flag. The return path does not ask this function.
bool execNoAmountKind(long relOrderType) {
    return relOrderType == 7 || relOrderType == 32;
}

// Writes the whole total to each line of the order with this material; it is not shared out
// between them. That is why callers need a material just once.
void setLineAmountExecOrRaise(const QString& table, const QString& billCode, const QString& code, double x) {
    OrderSaveConn().ExecuteOrRaise(QStringLiteral("Update ") + table +
                                       QStringLiteral(" Set AmountExec=? Where BillCode =? And CLCode =?"),
                                   {x, billCode, code});
}

// Declared ahead because the two functions call each other.
void execReturnsOrRaise(const QString& relBillCode, long orderType, long relOrderType, const clsOrder* order,
                        QSet<QString>& handled);

// relBillCode of kind relOrderType is the order being updated, and orderType is the kind of the
// orders that reference it. So D is the table that receives amounts and L the one they are summed
// from.
void execOrderOrRaise(const QString& relBillCode, long orderType, long relOrderType, const clsOrder* order,
                      QSet<QString>& handled) {
    // Marked on entry, before any further step, so that a chain of references leading back to this
    // order finds it handled and stops.
    handled.insert(relBillCode.toLower());
    const QString D = GetOrderDetailTblName(relOrderType);
    const QString L = GetOrderDetailTblName(orderType);
    vdb::Vollex11Conn& conn = OrderSaveConn();
    switch (orderType) {
    case 33:
    case 42:
        // Returns take their full Amount and also set a money total on the header, so they have
        // their own path.
        execReturnsOrRaise(relBillCode, orderType, relOrderType, order, handled);
        return;
    case 51:
        if (relOrderType == 4702) {
            for (const ExecLineRef& line : execLinesOf(D, relBillCode, QString())) {
                const double x = execSumOrRaise(
                    QStringLiteral("Select Sum(Amount) From JXC_IOCKCJB Where RelBillCode=? And CLCode=?") +
                        VoidedLinesFilter(),
                    {relBillCode, line.code});
                // Production order lines keep the issued amount in LYAmount, not in AmountExec.
                // The sum takes Amount as it stands, without deducting AmountExec as the branch
                // for kind 6 does.
                conn.ExecuteOrRaise(
                    QStringLiteral("Update SC_JGDetail Set LYAmount=? Where BillCode=? And CLCode=?"),
                    {x, relBillCode, line.code});
            }
        } else if (relOrderType == 6) {
            for (const ExecLineRef& line : execLinesOf(D, relBillCode, QString())) {
                const double x = execSumOrRaise(QStringLiteral("Select Sum(Amount-AmountExec) From ") + L +
                                                    QStringLiteral(" Where RelBillCode =? And CLCode =?") +
                                                    VoidedLinesFilter(),
                                                {relBillCode, line.code});
                setLineAmountExecOrRaise(D, relBillCode, line.code, x);
            }
        }
        return;
    case 4701:
    case 4703:
        return;
    case 4702:
        // The order serves only as a condition here: without one, or with one that references
        // nothing, the plan's total stays as it is. The sum itself goes by the relBillCode
        // argument.
        if (order && !order->RelBillCode.isEmpty()) {
            const double x = execSumOrRaise(
                QStringLiteral("Select Sum(JGAmount) From SC_JGD Where RelBillCode=?"), {relBillCode});
            conn.ExecuteOrRaise(QStringLiteral("Update SC_JHD Set YXDAmount=? Where Code=?"),
                                {x, relBillCode});
        }
        return;
    case 4704: {
        if (!order) return;
        // Unlike the other branches this walks the lines of the order passed in, not those of the
        // referenced order, because its materials are the ones whose components have to be booked.
        for (const ExecLineRef& line : execLinesOf(L, order->Code, QString())) {
            const QString where = QStringLiteral(" From SC_YSDetail Where RelBillCode=? And CLCode=?");
            const double ys =
                execSumOrRaise(QStringLiteral("Select Sum(YSAmount)") + where, {relBillCode, line.code});
            const double fp =
                execSumOrRaise(QStringLiteral("Select Sum(FPAmount)") + where, {relBillCode, line.code});
            conn.ExecuteOrRaise(QStringLiteral("Update SC_JGD Set SYAmount=?, FPAmount=? Where Code=?"),
                                {ys, fp, relBillCode});
            RecordsetPtr bom = conn.OpenOrRaise(
                QStringLiteral(
                    "Select B.Amount As BomAmount, C.Code From SC_BOM AS B INNER JOIN Pub_CJB AS C "
                    "ON B.Code = C.Code Where B.ParentCode=?"),
                {line.code});
            // A material without a bill of materials ends the work order's bookkeeping here.
            if (bom->EOF_()) return;
            for (; !bom->EOF_(); bom->MoveNext()) {
                // A component without its amount ends the bookkeeping (the error is logged).
                if (!bom->Value(0).isValid() || bom->Value(0).toString().isEmpty())
                    vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
                const double b = bom->Value(0).toDouble();
                // Both sums are multiplied by the component's amount per unit, and SYAmount
                // includes the FPAmount share. With ys 10, fp 2 and b 3 the component gets
                // SYAmount 36 and FPAmount 6.
                conn.ExecuteOrRaise(
                    QStringLiteral(
                        "Update SC_JGDetail Set SYAmount=?, FPAmount=? Where BillCode=? And CLCode=?"),
                    {ys * b + fp * b, fp * b, relBillCode, bom->Value(1)});
            }
            bom->Close();
        }
        return;
    }
    default:
        break;
    }
    // Either name can be empty for a kind without a line table; the statements below would then be
    // built without a table name.
    if (D.isEmpty() || L.isEmpty()) return;
    for (const ExecLineRef& line : execLinesOf(D, relBillCode, QString())) {
        // AmountExec of a referencing line holds what was returned from it, written by
        // execReturnsOrRaise, so the difference is the net amount. A receipt line of 10 with 3
        // returned counts as 7.
        const double x =
            execSumOrRaise(QStringLiteral("Select Sum(Amount-AmountExec) From ") + L +
                               QStringLiteral(" Where RelBillCode =? And CLCode =?") + VoidedLinesFilter(),
                           {relBillCode, line.code});
        if (execNoAmountKind(relOrderType)) continue;
        setLineAmountExecOrRaise(D, relBillCode, line.code, x);
        // The date stored is the day of this recomputation, not one taken from the referencing
        // order.
        if (relOrderType == 1)
            conn.ExecuteOrRaise(QStringLiteral("Update ") + D +
                                    QStringLiteral(" Set SJJHDate=? Where BillCode =? And CLCode =?"),
                                {mdlSystem::Today(), relBillCode, line.code});
    }
}

// Books returns on the order they were made from: the money on its header, the amounts on its
// lines. With THAutoCalcDD at 1 it then passes the change on to the orders those lines came from.
void execReturnsOrRaise(const QString& relBillCode, long orderType, long relOrderType, const clsOrder* order,
                        QSet<QString>& handled) {
    const QString D = GetOrderDetailTblName(relOrderType);
    const QString H = GetOrderTblName(relOrderType);
    const QString L = GetOrderDetailTblName(orderType);
    if (D.isEmpty() || H.isEmpty()) return;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    // The sum is limited to lines of the given orderType, so lines of another kind that reference
    // the same number do not count as returned money.
    const double money =
        execSumOrRaise(QStringLiteral("Select Sum(SumP) From v_cjIO Where RelBillCode=? And OrderType =?") +
                           VoidedLinesFilter(),
                       {relBillCode, qlonglong(orderType)});
    conn.ExecuteOrRaise(QStringLiteral("Update ") + H + QStringLiteral(" Set YTMoney=? Where Code=?"),
                        {money, relBillCode});
    std::vector<ExecLineRef> chain;
    QSet<QString> chained;
    // Every line: two lines of one material may carry the order on to different earlier orders.
    for (const ExecLineRef& line : execLinesOf(D, relBillCode, VoidedLinesFilter(), false)) {
        // The comparison here minds case while handled does not. Two spellings of one number may
        // both enter the chain, and the check against handled then lets just the first through.
        if (!line.relBillCode.isEmpty() && !chained.contains(line.relBillCode)) {
            chained.insert(line.relBillCode);
            chain.push_back(line);
        }
        const double x =
            execSumOrRaise(QStringLiteral("Select Sum(Amount) From ") + L +
                               QStringLiteral(" Where RelBillCode =? And CLCode =?") + VoidedLinesFilter(),
                           {relBillCode, line.code});
        // A material on two lines is computed twice here with the same result, which is the price
        // of looking at each line's own reference.
        setLineAmountExecOrRaise(D, relBillCode, line.code, x);
    }
    if (gParms.THAutoCalcDD != 1) return;
    // This must follow the loop above, since the earlier order's sum deducts the AmountExec just
    // written. Example: 10 ordered, 10 received, 3 returned. The receipt line gets AmountExec 3,
    // the order line then gets 10-3=7, and with 3 open its flag goes back to 0.
    for (const ExecLineRef& entry : chain) {
        // A chain that comes back to an order already handled ends there.
        if (handled.contains(entry.relBillCode.toLower())) continue;
        // The roles move up one step: the order that was referenced is now the referencing one. If
        // its kind is itself a return, the call comes back to execReturnsOrRaise.
        execOrderOrRaise(entry.relBillCode, relOrderType, entry.relOrderType, order, handled);
        UpdateRelOrderFlagOrRaise(entry.relBillCode, entry.relOrderType);
    }
}

} // namespace

void UpdateRelOrderExecOrRaise(const QString& relBillCode, long orderType, long relOrderType,
                               const clsOrder* order) {
    QSet<QString> handled;
    execOrderOrRaise(relBillCode, orderType, relOrderType, order, handled);
}

// Returns nothing, so a caller that has to know of a failure uses the OrRaise form in its own
// transaction.
void UpdateRelOrderExec(const QString& relBillCode, long orderType, long relOrderType,
                        const clsOrder* order) {
    ErrorBlock("mdlJXC", "UpdateRelOrderExec", QStringLiteral("cMtl"), [&] {
        vdb::RunInTransaction(
            OrderSaveConn(), [&] { UpdateRelOrderExecOrRaise(relBillCode, orderType, relOrderType, order); });
    });
}

void UpdateRelOrderByMtlOrRaise(const clsOrder& order, const clsMtl& line) {
    if (line.RelOrderType == 0 || line.RelBillCode.isEmpty()) return;
    const QString L = GetOrderDetailTblName(order.OrderType());
    const QString D = GetOrderDetailTblName(line.RelOrderType);
    if (L.isEmpty() || D.isEmpty()) return;
    // Amounts are netted by the sign in IOType here, not through AmountExec. Lines of 10 with
    // IOType -1 and 3 with IOType 1 sum to -7, and fabs stores 7, so issues and receipts both give
    // a positive amount.
    const double x = std::fabs(execSumOrRaise(QStringLiteral("Select Sum(Amount*IOType) From ") + L +
                                                  QStringLiteral(" Where RelBillCode =? And CLCode =?") +
                                                  VoidedLinesFilter(),
                                              {line.RelBillCode, line.Code}));
    if (execNoAmountKind(line.RelOrderType)) return;
    setLineAmountExecOrRaise(D, line.RelBillCode, line.Code, x);
}

void UpdateRelOrderByMtl(const clsOrder& order, const clsMtl& line) {
    ErrorBlock("mdlJXC", "UpdateRelOrderByMtl", QStringLiteral("cMtl"), [&] {
        vdb::RunInTransaction(OrderSaveConn(), [&] { UpdateRelOrderByMtlOrRaise(order, line); });
    });
}

void UpdateRelOrderFlagOrRaise(const QString& relBillCode, long relOrderType) {
    if (relBillCode.isEmpty() || execNoAmountKind(relOrderType)) return;
    const QString H = GetOrderTblName(relOrderType);
    // Headers in other tables are left alone, and a kind without a header table gives an empty
    // name that also ends here.
    if (H.compare(QStringLiteral("JXC_Order"), Qt::CaseInsensitive) != 0 &&
        H.compare(QStringLiteral("JXC_IOCK"), Qt::CaseInsensitive) != 0)
        return;
    const QString D = GetOrderDetailTblName(relOrderType);
    // Lines are counted one by one, so a surplus on one does not cover a shortage on another.
    // Lines of 10 with 12 done and 5 with 4 done leave one open, and the flag is 0. With no open
    // line it is 1.
    const double open = execSumOrRaise(QStringLiteral("Select Count(*) From ") + D +
                                           QStringLiteral(" Where Amount-AmountExec>0 And BillCode =?"),
                                       {relBillCode});
    OrderSaveConn().ExecuteOrRaise(QStringLiteral("Update ") + H +
                                       QStringLiteral(" Set FlagF=? Where Code =?"),
                                   {open > 0 ? 0 : 1, relBillCode});
}

void UpdateRelOrderFlag(const QString& relBillCode, long relOrderType, long orderType) {
    Q_UNUSED(orderType);
    ErrorBlock("mdlJXC", "UpdateRelOrderFlag", QStringLiteral("cMtl"), [&] {
        vdb::RunInTransaction(OrderSaveConn(), [&] { UpdateRelOrderFlagOrRaise(relBillCode, relOrderType); });
    });
}

// Reads the stored lines for the sums and the grid just for the references, so the order's lines
// must be saved before this runs.
void UpdateRelOrderInfoOrRaise(const clsOrder& order, vgrid::FlexGrid* grid) {
    if (!grid) return;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        switch (order.OrderType()) {
        case 31:
        case 33:
        case 41:
        case 42:
        case 51: {
            const clsMtl& line = MtlOfRowOrRaise(grid, r);
            // This break leaves the switch, not the loop: a row without a reference is skipped and
            // the next one is still handled.
            if (line.RelBillCode.isEmpty()) break;
            UpdateRelOrderByMtlOrRaise(order, line);
            // Counts open lines by AmountExec, so it has to come after the amount update above.
            UpdateRelOrderFlagOrRaise(line.RelBillCode, line.RelOrderType);
            break;
        }
        case 71:
        case 81: {
            const clsFee& fee = FeeOfRowOrRaise(grid, r);
            if (!fee.RelBillCode.isEmpty())
                UpdateRelOrderByFeeOrRaise(fee.RelBillCode, order.OrderType(), fee.RelOrderType, QString());
            break;
        }
        default:
            // The order's kind is the same for each row, so a kind without references to update
            // ends the whole loop.
            return;
        }
    }
}

// All rows share one transaction: an error on a later row also takes back the updates made for
// earlier ones.
void UpdateRelOrderInfo(const clsOrder& order, vgrid::FlexGrid* grid) {
    ErrorBlock("mdlJXC", "UpdateRelOrderInfo", QStringLiteral("cMtl"), [&] {
        vdb::RunInTransaction(OrderSaveConn(), [&] { UpdateRelOrderInfoOrRaise(order, grid); });
    });
}

} // namespace mdlJxc
