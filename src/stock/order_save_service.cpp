#include "stock/order_save_service.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "data/material_line.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_fee.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_numbers.h"
#include "stock/order_save.h"
#include "stock/order_save_support.h"
#include "stock/order_state.h"
#include "stock/order_writes.h"

#include <QRandomGenerator>
#include <QThread>

namespace mdlJxc {

namespace {

bool gOrderSaveRunning = false;

// What the stored lines of an order touch: their stock and cost, and the orders they reference.
struct StoredOrderState {
    StockTouch touch;
    std::vector<std::pair<QString, long>> goodsRefs, feeRefs;
    bool linesDeleted = false; // the goods lines went as they were read
    vdb::RowsRead lines;       // and what they held, every column
};

void addStoredRef(std::vector<std::pair<QString, long>>& refs, const QString& code, long kind) {
    if (code.isEmpty()) return;
    for (const auto& ref : refs)
        if (ref.first == code) return;
    refs.push_back({code, kind});
}

// Lines of money rather than goods, written from the fee grid: receipts and payments, and the
// payment requests, which keep theirs apart.
bool isFeeTable(const QString& table) {
    return table.compare(QStringLiteral("JXC_SFDetail"), Qt::CaseInsensitive) == 0 ||
           table.compare(QStringLiteral("JXC_SQDetail"), Qt::CaseInsensitive) == 0;
}

// takeLines: the goods lines are to be written anew, so the read deletes them too (one statement).
StoredOrderState storedStateOf(const clsOrder& order, bool takeLines = false) {
    StoredOrderState state;
    const QString T = GetOrderDetailTblName(order.OrderType());
    if (T.isEmpty() || order.Code.isEmpty()) return state;
    vdb::Vollex11Conn& conn = OrderSaveConn();
    if (isFeeTable(T)) {
        RecordsetPtr rs = conn.OpenOrRaise(QStringLiteral("Select RelBillCode, RelOrderType From ") + T +
                                               QStringLiteral(" Where BillCode=?"),
                                           {order.Code});
        for (; !rs->EOF_(); rs->MoveNext())
            addStoredRef(state.feeRefs, rs->Value(0).toString(), long(rs->Value(1).toLongLong()));
        rs->Close();
        return state;
    }
    if (T.compare(QStringLiteral("CW_CertDetail"), Qt::CaseInsensitive) == 0) return state;
    // Lines to be written anew are taken whole: the save compares them with those the window read.
    vdb::RowsRead& read = state.lines;
    const bool ok =
        takeLines
            ? conn.ReadRows(QStringLiteral("Delete From ") + T + QStringLiteral(" Where BillCode=? Returning *"),
                            {order.Code}, &read)
            : conn.ReadRows(QStringLiteral("Select CLCode, CKName, RelBillCode, RelOrderType From ") + T +
                                QStringLiteral(" Where BillCode=?"),
                            {order.Code}, &read);
    if (!ok) vdb::RaiseDbError(conn);
    state.linesDeleted = takeLines;
    const int codeAt = read.FieldIndex(QStringLiteral("CLCode")), ckAt = read.FieldIndex(QStringLiteral("CKName")),
              relAt = read.FieldIndex(QStringLiteral("RelBillCode")),
              relKindAt = read.FieldIndex(QStringLiteral("RelOrderType"));
    for (const auto& row : read.rows) {
        clsMtl line;
        line.Code = row[codeAt].toString();
        if (order.OrderType() > 10 && !line.Code.isEmpty()) {
            state.touch.stock.insert({row[ckAt].toString().trimmed(), line.Code});
            CollectCKByOrderMtl(order, line, state.touch);
        }
        addStoredRef(state.goodsRefs, row[relAt].toString(), long(row[relKindAt].toLongLong()));
    }
    return state;
}

// The goods lines of the order as now stored, every column, in their order (one statement).
vdb::RowsRead writtenLinesOrRaise(const QString& T, const QString& code) {
    vdb::Vollex11Conn& conn = OrderSaveConn();
    vdb::RowsRead out;
    const QString order =
        LineTableShapeOrRaise(conn, T).orderNo ? QStringLiteral("OrderNo, ID") : QStringLiteral("ID");
    if (!conn.ReadRows(QStringLiteral("Select * From ") + T + QStringLiteral(" Where BillCode=? Order By ") + order,
                       {code}, &out))
        vdb::RaiseDbError(conn);
    return out;
}

// The referenced orders' executed or paid amounts, once each, after the order's lines changed.
void settleReferencesOrRaise(const clsOrder& order, const StoredOrderState& state) {
    for (const auto& [code, kind] : state.goodsRefs) {
        UpdateRelOrderExecOrRaise(code, order.OrderType(), kind, &order);
        UpdateRelOrderFlagOrRaise(code, kind);
    }
    for (const auto& [code, kind] : state.feeRefs)
        UpdateRelOrderByFeeOrRaise(code, order.OrderType(), kind, QString(), false);
}

// Whether the order's lines, stored or new, reference the order itself: settling the reference then
// writes its own header.
bool referencesItself(const clsOrder& order, const StoredOrderState& old, vgrid::FlexGrid* lines,
                      vgrid::FlexGrid* fees) {
    const auto named = [&](const QString& code) { return code.compare(order.Code, Qt::CaseInsensitive) == 0; };
    for (const auto& refs : {old.goodsRefs, old.feeRefs})
        for (const auto& ref : refs)
            if (named(ref.first)) return true;
    if (lines)
        for (int r = lines->FixedRows(); r < lines->Rows(); ++r)
            if (auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(lines, r));
                line && named(line->RelBillCode))
                return true;
    if (fees)
        for (int r = fees->FixedRows(); r < fees->Rows(); ++r)
            if (auto fee = std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(fees, r)); fee && named(fee->RelBillCode))
                return true;
    return false;
}

// The IDs of a grid's lines, put back when a try is rolled back.
struct LineIDs {
    std::vector<std::pair<RowRecordPtr, int>> ids;
    void take(vgrid::FlexGrid* grid) {
        ids.clear();
        if (!grid) return;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (RowRecordPtr rec = mdlGridEx::RowRecordOf(grid, r)) ids.push_back({rec, rec->ID});
    }
    void restore() const {
        for (const auto& [rec, id] : ids)
            rec->ID = id;
    }
};

bool isRetryableFailure(const vdb::DbFailure& f) {
    static const QStringList codes{QStringLiteral("40001"), QStringLiteral("40P01"), QStringLiteral("5"),
                                   QStringLiteral("6"), QStringLiteral("517")};
    return codes.contains(f.code);
}

class SaveProgress {
public:
    explicit SaveProgress(const QString& caption) { mdlMainWnd::SetProgressOn(caption); }
    ~SaveProgress() { mdlMainWnd::SetProgressOff(QString()); }
};

// kept: the order's lines as stored before, which may stay although their goods are gone.
void saveLinesOfKindOrRaise(clsOrder& order, vgrid::FlexGrid* lines, StockTouch& touch,
                            const vdb::RowsRead& kept) {
    long direction = 0, flag = 0;
    QString warehouse;
    if (order.OrderType() == 54) { // stock-take lines: column by column, no movement
        SavePDCJBOrRaise(order, lines, order.InCK, &kept);
        return;
    }
    LineDirectionOf(order, direction, warehouse);
    SaveMtlsOrRaise(order, lines, direction, warehouse, flag, touch, &kept);
    if (order.OrderType() == 57) { // the incoming copy, under new IDs
        flag = 1;
        SaveMtlsOrRaise(order, lines, 1, order.InCK, flag, touch, &kept);
    }
}

} // namespace

// Runs body in one transaction that first takes the stock lock; a deadlock or serialisation failure
// is tried again (restore() puts the caller's objects back first), anything else is logged and told.
OrderSaveOutcome RunOrderWork(const char* procedure, const clsOrder& order, const QString& failText,
                              const std::function<void()>& body, const std::function<void()>& restore) {
    OrderSaveOutcome out;
    if (gOrderSaveRunning) {
        out.message = QStringLiteral("正在保存单据，请稍候再试。");
        return out;
    }
    gOrderSaveRunning = true;
    QString why;
    bool refused = false;
    out.ok = ErrorBlock("mdlJXC", procedure, order.Code, false,
                        [&] {
                            vdb::Vollex11Conn& conn = OrderSaveConn();
                            constexpr int kAttempts = 5;
                            for (int attempt = 1;; ++attempt) {
                                try {
                                    vdb::RunInTransaction(conn, [&] {
                                        LockStockOrRaise(conn);
                                        StockFloor floor;
                                        body();
                                        floor.CheckOrRaise();
                                    });
                                    return true;
                                } catch (const vdb::DbError& e) {
                                    if (!isRetryableFailure(e.Failure()) || attempt == kAttempts ||
                                        conn.InTransaction())
                                        throw;
                                    restore();
                                    QThread::msleep(QRandomGenerator::global()->bounded(10, 60 * attempt));
                                }
                            }
                        },
                        // A refusal (a stale window, a state that forbids the work, stock that would
                        // go below zero) is told as it stands and is no failure to log.
                        {kOrderRefused, [&](int number, const QString& description) {
                             why = description;
                             refused = number == kOrderRefused;
                         }});
    gOrderSaveRunning = false;
    if (refused) out.refusal = TakeOrderRefusal();
    if (!out.ok) out.message = refused ? why : failText.arg(order.Code, why);
    return out;
}

void LineDirectionOf(const clsOrder& order, long& direction, QString& warehouse) {
    const long K = order.OrderType();
    direction = order.InOutType;
    warehouse.clear();
    if (K < 20) return;
    if (K == 57) {
        direction = -1;
        warehouse = order.OutCK;
    } else if (K == 58) {
        direction = order.ZZCXType != 0 ? 1 : -1;
        warehouse = order.InCK;
    } else if (K == 56 || (K >= 4701 && K <= 4704)) {
        if (K == 56) direction = 1;
        warehouse = order.InCK;
    } else {
        warehouse = order.InOutType == 1 ? order.InCK : order.OutCK;
    }
}

OrderSaveOutcome SaveWholeOrder(clsOrder& order, vgrid::FlexGrid* lines, vgrid::FlexGrid* fees,
                                const std::function<void(clsOrder&, StockTouch&)>& afterLines) {
    SaveProgress progress(QStringLiteral("开始保存属性表数据"));
    const clsOrder before = order;
    LineIDs lineIDs, feeIDs;
    lineIDs.take(lines);
    feeIDs.take(fees);
    bool renumbered = false;
    auto body = [&] {
        const QString T = GetOrderDetailTblName(order.OrderType());
        StoredOrderState old;
        // Held until the end: nobody audits, changes or deletes it before this save lands.
        const std::shared_ptr<vdb::Recordset> held =
            order.Code.isEmpty() ? nullptr : HoldStoredOrderOrRaise(order, OrderAct::Save);
        const bool stored = held != nullptr;
        if (stored) {
            old = storedStateOf(order, lines != nullptr);
            if (old.linesDeleted) CompareStoredLinesOrRaise(order, old.lines);
        }
        OrderWriteFault fault;
        // The partner totals are written once, after the lines; a stored header goes through its held
        // row, in this transaction with no savepoint, as nothing of it is tried again on its own.
        bool written = true;
        if (stored)
            RewriteHeldOrderOrRaise(order, *held);
        else
            written = AddOrder(order, &fault, false);
        // A number another user took meanwhile: the next free one.
        for (int tries = 0; !written && fault.kind == OrderWriteFault::CodeTaken && tries < 5; ++tries) {
            long grid = 0, soft = 0, inOut = 0, relGrid = 0;
            QString caption, preCode, format, path, rpt, day = order.BillDate.left(10);
            InitOrderInfo(order.OrderType(), grid, caption, soft, inOut, preCode, format, relGrid, path, rpt);
            order.Code = mdlSystem::GetNewOrderCode(order.OrderType(), preCode, format, day);
            renumbered = true;
            written = AddOrder(order, &fault, false);
        }
        if (!written) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
        StockTouch touch = old.touch;
        if (!T.isEmpty()) {
            if (isFeeTable(T)) {
                if (fees) SaveFeeOrRaise(order.Code, fees, order.OrderType(), T, true);
            } else if (lines) {
                if (!old.linesDeleted)
                    OrderSaveConn().ExecuteOrRaise(
                        QStringLiteral("Delete From ") + T + QStringLiteral(" Where BillCode =?"), {order.Code});
                saveLinesOfKindOrRaise(order, lines, touch, old.lines);
            }
        }
        if (afterLines) afterLines(order, touch);
        // The lines as written, kept for the next save's compare.
        if (lines && !isFeeTable(T) && !T.isEmpty())
            order.StoredLines = StoredLinesDigest(order.OrderType(), writtenLinesOrRaise(T, order.Code));
        ApplyStockTouchOrRaise(touch);
        // Orders only the old lines referenced lose what those lines executed or paid.
        settleReferencesOrRaise(order, old);
        UpdateCrmInfoOrRaise(order, stored);
        // The row the header's write gave back, unless a later step wrote the header again (and
        // cleared it) or a line's reference names the order itself.
        if (!stored || order.StoredRow.isEmpty() || referencesItself(order, old, lines, fees))
            KeepStoredRowOrRaise(order);
    };
    auto restore = [&] {
        order = before;
        lineIDs.restore();
        feeIDs.restore();
        renumbered = false;
    };
    OrderSaveOutcome out =
        RunOrderWork("SaveWholeOrder", order, QStringLiteral("单据[%1]未能保存：%2"), body, restore);
    if (!out.ok) restore();
    out.renumbered = out.ok && renumbered;
    return out;
}

void DeleteWholeOrderOrRaise(clsOrder& order) {
    HoldStoredOrderOrRaise(order, OrderAct::Delete);
    const StoredOrderState old = storedStateOf(order);
    OrderWriteFault fault;
    if (!DelOrder(order, &fault)) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
    ApplyStockTouchOrRaise(old.touch);
    settleReferencesOrRaise(order, old);
}

OrderSaveOutcome DeleteWholeOrder(clsOrder& order) {
    SaveProgress progress(QStringLiteral("开始删除数据"));
    return RunOrderWork(
        "DeleteWholeOrder", order, QStringLiteral("单据[%1]未能删除：%2"),
        [&] { DeleteWholeOrderOrRaise(order); }, [] {});
}

OrderSaveOutcome VoidWholeOrder(clsOrder& order) {
    SaveProgress progress(QStringLiteral("开始删除数据"));
    const long flagBefore = order.FlagE;
    const auto rowBefore = order.StoredRow;
    OrderSaveOutcome out = RunOrderWork(
        "VoidWholeOrder", order, QStringLiteral("单据[%1]未能作废：%2"),
        [&] {
            HoldStoredOrderOrRaise(order, OrderAct::Void);
            const StoredOrderState old = storedStateOf(order);
            OrderWriteFault fault;
            if (!VoidOrder(order, &fault)) vb::Err().Raise(vb::ErrNo::DbFailure, fault.message);
            ApplyStockTouchOrRaise(old.touch);
            settleReferencesOrRaise(order, old);
            KeepStoredRowOrRaise(order);
        },
        [&] {
            order.FlagE = flagBefore;
            order.StoredRow = rowBefore;
        });
    if (!out.ok) {
        order.FlagE = flagBefore;
        order.StoredRow = rowBefore;
    }
    return out;
}

} // namespace mdlJxc
