// Saving a 50-line order again among 1,000,000 stock lines (its header, its lines deleted and written
// anew, the stock rows of its 50 pairs recounted, the moving average of its 50 materials, the partner
// totals and the log row), in one transaction, on SQLite and PostgreSQL, against a careful program doing
// the same visible work natively in one transaction, the two timed in turn (wall time, medians).
// VR_BENCH_STOCK_LINES sets the number of stock lines (default 1000000).
#include "app/sys_parms.h"
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "data/material_line.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_header.h"
#include "stock/order_save_service.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kLines = 50;

QString materialOf(int k) {
    return QStringLiteral("M%1").arg(k * 397 % vrbench::kMaterials);
}

clsOrder benchOrder() {
    clsOrder o;
    o.SetOrderType(31);
    o.Code = QStringLiteral("ORD1");
    o.InCK = QStringLiteral("W0");
    o.InOutType = 1;
    o.Vender = QStringLiteral("V1");
    o.BillDate = QStringLiteral("2024-05-07 10:00:00");
    o.OrderCaption = QStringLiteral("采购收货单");
    return o;
}

std::unique_ptr<vgrid::FlexGrid> benchLines() {
    auto g = std::make_unique<vgrid::FlexGrid>();
    g->SetCols(2);
    g->SetFixedCols(0);
    g->SetRows(kLines + 1);
    g->SetFixedRows(1);
    g->SetColKey(0, QStringLiteral("Code"));
    g->SetColKey(1, QStringLiteral("Amount"));
    for (int k = 0; k < kLines; ++k) {
        auto m = std::make_shared<clsMtl>();
        m->Code = materialOf(k);
        m->name = m->Code;
        m->Amount = 1 + k % 5;
        m->UpdatePrice(10 + k % 7);
        m->ID = -1;
        mdlGridEx::SetRowRecord(g.get(), k + 1, m);
    }
    return g;
}

// The order as the program stored it, read once before the timing: the header's written fields and every
// field its lines hold a value in. A careful program saving the same order writes the same values, so
// each side's save finds the order as the other one left it (the program refuses to save over lines
// that another user changed).
struct StoredOrder {
    QByteArray remark, total;
    QStringList lineColumns;
    QVector<QByteArray> lineValues; // line by line, in the order of lineColumns
    int stampAt = -1;               // RelBillDate among lineColumns: stamped by every save
};

StoredOrder storedOrder(vrbench::Bare& bare) {
    StoredOrder o;
    bare.rows(QStringLiteral("SELECT Remark, TotalPrice FROM JXC_IOCK WHERE Code='ORD1'"), {},
              [&](const QList<QByteArray>& f) {
                  o.remark = f[0];
                  o.total = f[1];
              });
    const QString lines = QStringLiteral("SELECT * FROM JXC_IOCKCJB WHERE BillCode='ORD1' ORDER BY OrderNo");
    const QStringList columns = bare.columnNames(lines);
    QList<QList<QByteArray>> rows;
    bare.rows(lines, {}, [&](const QList<QByteArray>& f) { rows << f; });
    for (int c = 0; c < columns.size(); ++c)
        if (std::any_of(rows.begin(), rows.end(), [c](const QList<QByteArray>& r) { return !r[c].isNull(); }))
            o.lineColumns << columns[c];
    for (const QList<QByteArray>& r : std::as_const(rows))
        for (const QString& column : std::as_const(o.lineColumns))
            o.lineValues << r[columns.indexOf(column)];
    for (int c = 0; c < o.lineColumns.size(); ++c)
        if (o.lineColumns[c].compare(QLatin1String("RelBillDate"), Qt::CaseInsensitive) == 0) o.stampAt = c;
    return o;
}

// A careful program doing the same visible work in one transaction: the header and the partner's
// totals updated, the lines replaced by one multi-row insert of every field they hold, the stock rows
// of the 50 pairs recounted and the moving average of the 50 goods set, each by one set-based
// statement, and the log row.
bool bareSave(vrbench::Bare& bare, const StoredOrder& order, const QVector<QByteArray>& stamps) {
    auto p = [&](int i) { return bare.placeholder(i); };
    const QByteArray code = "ORD1", vender = "V1", ck = "W0", when = "2024-05-07 10:00:00";
    bare.run(bare.isPg() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    if (bare.isPg()) bare.run(QStringLiteral("SELECT pg_advisory_xact_lock(20417, hashtext('jxc_ckcjb'))"));
    bare.run(QStringLiteral("UPDATE JXC_IOCK SET Remark=%1, TotalPrice=%2 WHERE Code=%3").arg(p(1), p(2), p(3)),
             {order.remark, order.total, code});
    bare.run(QStringLiteral("DELETE FROM JXC_IOCKCJB WHERE BillCode=") + p(1), {code});
    const int width = int(order.lineColumns.size());
    // The program stamps a line without a referenced bill with the time of its save, and its next save
    // expects its own stamps: the bare side writes them back as it found them.
    QVector<QByteArray> values = order.lineValues;
    if (order.stampAt >= 0)
        for (int k = 0; k < kLines && k < stamps.size(); ++k)
            values[k * width + order.stampAt] = stamps[k];
    QStringList rows;
    for (int k = 0; k < kLines; ++k) {
        QStringList marks;
        for (int c = 0; c < width; ++c)
            marks << p(k * width + c + 1);
        rows << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    bare.run(QStringLiteral("INSERT INTO JXC_IOCKCJB (") + order.lineColumns.join(QLatin1Char(',')) +
                 QStringLiteral(") VALUES ") + rows.join(QLatin1Char(',')),
             values);
    QStringList terms, marks;
    QVector<QByteArray> pairParams, codes;
    for (int k = 0; k < kLines; ++k) {
        terms << QStringLiteral("(CKName=%1 AND CLCode=%2)").arg(p(2 * k + 1), p(2 * k + 2));
        pairParams << ck << materialOf(k).toUtf8();
        marks << p(k + 1);
        codes << materialOf(k).toUtf8();
    }
    const QString where = QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    bare.run(QStringLiteral(
                 "UPDATE JXC_CKCJB SET GG='1',Amount=COALESCE((SELECT SUM(V.Amount*V.IOType) FROM v_cjkc "
                 "AS V WHERE V.CKName=JXC_CKCJB.CKName AND V.CLCode=JXC_CKCJB.CLCode),0) WHERE ") +
                 where,
             pairParams);
    const QString in = QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")");
    bare.run(QStringLiteral("UPDATE Pub_CJB SET CostPrice=COALESCE((SELECT CASE WHEN SUM(V.Amount*V.IOType)>0 "
                            "THEN SUM(V.SumP*V.IOType)/SUM(V.Amount*V.IOType) ELSE 0 END FROM v_cjio AS V "
                            "WHERE V.OrderType IN (31,33,35,36,53) AND V.CLCode=Pub_CJB.Code AND "
                            "(V.EditFlag>-1 OR V.EditFlag IS NULL)),0) WHERE Code") +
                 in,
             codes);
    // Only the lines whose cost moved are written (compared as the column stores it).
    const QString cost = QStringLiteral("(SELECT G.CostPrice FROM Pub_CJB AS G WHERE G.Code=JXC_IOCKCJB.CLCode)");
    const QString stored = bare.isPg() ? QStringLiteral("CAST(") + cost + QStringLiteral(" AS vr_money)") : cost;
    bare.run(QStringLiteral("UPDATE JXC_IOCKCJB SET CostPrice=") + cost + QStringLiteral(" WHERE CLCode") + in +
                 QStringLiteral(" AND (CostPrice IS NULL OR CostPrice<>") + stored + QStringLiteral(")"),
             codes);
    bare.run(QStringLiteral("UPDATE Pub_Vender SET TotalJE=COALESCE((SELECT SUM(TotalPrice) FROM v_JXC_YSFB WHERE "
                            "Vender=%1),0), QMMoney=COALESCE((SELECT SUM(QKMoney-HKMoney) FROM v_JXC_YSFB WHERE "
                            "Vender=%1),0), LastRKDate=%2 WHERE Name=%1")
                 .arg(p(1), p(2)),
             {vender, when});
    bare.run(
        QStringLiteral("INSERT INTO Sys_Log (ID,OccurTime,BillCode,Action,Operation,LoginUserName) SELECT "
                       "COALESCE(MAX(ID),0)+1,%1,%2,'修改操作','采购收货单','admin' FROM Sys_Log")
            .arg(p(1), p(2)),
        {when, code});
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

void orderSaveRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    bare->run(
        QStringLiteral("INSERT INTO Pub_Vender (ID,Code,Name,TotalJE,QMMoney) VALUES (1,'V1','V1',0,0)"));
    // The save takes only a warehouse of the list.
    bare->run(QStringLiteral("INSERT INTO JXC_CK (ID,Code,Name) SELECT COALESCE(MAX(ID),0)+1,'W0','W0' FROM JXC_CK"));
    // The goods of line k for a series i starting at `first`: goods ID k+1 holds materialOf(k).
    auto materialFrom = [](int first) {
        return QStringLiteral("'M' || (((i-%1)*397) % %2)").arg(first).arg(vrbench::kMaterials);
    };
    const QString material = materialFrom(1);
    vrbench::InsertSeries(
        *bare, QStringLiteral("Pub_CJB (ID,Code,Name,CostPrice)"),
        QStringLiteral("i,") + material + QStringLiteral(",") + material + QStringLiteral(",0"), 1, kLines);
    // The made lines leave a third of the pairs below zero; the order's goods get stock in W0 so that the
    // save's stock check passes at every size.
    vrbench::InsertSeries(*bare, QStringLiteral("JXC_IOCKCJB (ID,BillCode,CKName,Code,CLCode,Amount,IOType)"),
                          QStringLiteral("i,'B0','W0',%1,%1,1000,1").arg(materialFrom(lines + 1)),
                          lines + 1, lines + kLines);
    bare->run(QStringLiteral("UPDATE JXC_CKCJB SET Amount=COALESCE((SELECT SUM(V.Amount*V.IOType) FROM JXC_IOCKCJB "
                             "AS V WHERE V.CKName=JXC_CKCJB.CKName AND V.CLCode=JXC_CKCJB.CLCode),0) WHERE CKName='W0'"));
    gParms.GoodsPriceCalcType = 1;
    gParms.MoneyLen = 2;
    clsOrder order = benchOrder();
    std::unique_ptr<vgrid::FlexGrid> grid = benchLines();
    if (const auto first = mdlJxc::SaveWholeOrder(order, grid.get()); !first.ok) {
        state.SkipWithError(("the first save did not land: " + first.message.toStdString()).c_str());
        return;
    }
    const StoredOrder stored = storedOrder(*bare);
    vdb::Vollex11Conn& conn = db.conn();
    // Which side did not do its work, and why (the program's own message).
    QString failure;
    auto ours = [&] {
        return vrbench::TimedMs([&] {
            const auto out = mdlJxc::SaveWholeOrder(order, grid.get());
            if (!out.ok) failure = QStringLiteral("the program's save failed: ") + out.message;
            return out.ok;
        });
    };
    auto bareSide = [&] {
        QVector<QByteArray> stamps; // read untimed, as the bare program would hold them
        bare->rows(QStringLiteral("SELECT RelBillDate FROM JXC_IOCKCJB WHERE BillCode='ORD1' ORDER BY OrderNo"), {},
                   [&](const QList<QByteArray>& f) { stamps << f[0]; });
        return vrbench::TimedMs([&] { return bareSave(*bare, stored, stamps); });
    };
    // Both sides left the order whole and its stock rows recounted.
    auto check = [&] {
        const int held =
            conn.Scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode='ORD1'")).toInt();
        const double row = conn.Scalar(QStringLiteral("Select Amount From JXC_CKCJB Where CKName='W0' And CLCode=?"),
                                       {materialOf(0)})
                               .toDouble();
        const double counted =
            conn.Scalar(QStringLiteral("Select Sum(Amount*IOType) From v_cjkc Where CKName='W0' And CLCode=?"),
                        {materialOf(0)})
                .toDouble();
        if (held != kLines)
            failure = QStringLiteral("the order holds %1 lines, not %2").arg(held).arg(kLines);
        else if (row != counted)
            failure = QStringLiteral("the stock row of %1 holds %2, its lines count %3").arg(materialOf(0)).arg(row).arg(counted);
        return held == kLines && row == counted;
    };
    vrbench::Paired paired;
    for (auto _ : state) {
        if (!vrbench::Interleave(paired, 5, ours, bareSide) || !check()) {
            state.SkipWithError(qPrintable(failure.isEmpty() ? QStringLiteral("a side did not do its work") : failure));
            return;
        }
    }
    paired.Report(state, "save",
                  qPrintable(QStringLiteral("saving an order of %1 lines (%2, %3 stock lines)")
                                 .arg(kLines)
                                 .arg(QLatin1String(vrbench::EngineName(e)))
                                 .arg(lines)));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderSave", vrbench::SizesFromEnv("VR_BENCH_STOCK_LINES", {1000000}), orderSaveRun,
                               vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
