// The stock summary and the stock detail ledger over 100,000 and 1,000,000 stock lines (20,000 goods
// in five warehouses over two years) on SQLite and PostgreSQL, each against the bare engine running
// one grouped query that computes the same sums (for the ledger also reading the period's lines), the
// two timed in turn in the same run (wall time, medians). VR_BENCH_ANLY_LINES sets the sizes.
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "core/msg_box.h"
#include "reports/analyses/anly_goods.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

// The period: the second year's first half; the lines spread over 2023 and 2024.
const char* const kAnlyStart = "2024-01-01";
const char* const kAnlyEnd = "2024-06-30";
const char* const kAnlyFields = "CLCode,Unit,CLName,XHType";

void anlyDates(vrbench::Bare& bare) {
    bare.run(QStringLiteral("UPDATE JXC_IOCKCJB SET BillDate=") +
             vrbench::DayAfter(bare, "2023-01-01", QStringLiteral("ID%730")) +
             QStringLiteral(",Unit='个',XHType='M1',CLName='品名',SumP=Amount*10"));
    bare.run(QStringLiteral("ANALYZE"));
}

QString anlyBound(vrbench::Bare& bare, int i) {
    // Numbered on SQLite too: each bound value is used several times.
    return bare.isPg() ? bare.placeholder(i) + QStringLiteral("::timestamp") : QStringLiteral("?%1").arg(i);
}

// Opening, in and out of the period per goods line in one grouped read.
bool bareSummary(vrbench::Bare& bare) {
    const QString s = anlyBound(bare, 1), e = anlyBound(bare, 2);
    const QString in = QStringLiteral("BillDate>=") + s +
                       QStringLiteral(" AND ((IOType=1 AND OrderType<>42 AND "
                                      "OrderType<>52) OR OrderType=33)");
    const QString out =
        QStringLiteral("BillDate>=") + s +
        QStringLiteral(" AND ((IOType=-1 AND OrderType<>33) OR OrderType=42 OR OrderType=52)");
    const QString sql =
        QStringLiteral("SELECT CLCode,Unit,CLName,XHType,SUM(CASE WHEN BillDate<") + s +
        QStringLiteral(" THEN Amount*IOType ELSE 0 END),SUM(CASE WHEN BillDate<") + s +
        QStringLiteral(" THEN SumP*IOType ELSE 0 END),SUM(CASE WHEN ") + in +
        QStringLiteral(" THEN Amount*IOType ELSE 0 END),SUM(CASE WHEN ") + in +
        QStringLiteral(" THEN SumP*IOType ELSE 0 END),SUM(CASE WHEN ") + out +
        QStringLiteral(" THEN -Amount*IOType ELSE 0 END),SUM(CASE WHEN ") + out +
        QStringLiteral(" THEN -SumP*IOType ELSE 0 END) FROM v_cjkc WHERE BillDate<") + e +
        QStringLiteral(
            " AND OrderType<>57 GROUP BY CLCode,Unit,CLName,XHType ORDER BY CLCode,Unit,CLName,XHType");
    return bare.run(sql, {QByteArray(kAnlyStart) + " 00:00:00", "2024-07-01 00:00:00"}) > 0;
}

// The ledger's sums before the start and to the end, and the period's lines, read.
bool bareLedger(vrbench::Bare& bare) {
    const QString sums = QStringLiteral("SUM(Amount*IOType),SUM(Amount*CostPrice*IOType),SUM(SumP*IOType)");
    const long long opening =
        bare.run(QStringLiteral("SELECT CLCode,Unit,CLName,XHType,") + sums +
                     QStringLiteral(" FROM v_cjkc WHERE BillDate<") + anlyBound(bare, 1) +
                     QStringLiteral(" GROUP BY CLCode,Unit,CLName,XHType"),
                 {QByteArray(kAnlyStart) + " 00:00:00"});
    const long long closing =
        bare.run(QStringLiteral("SELECT CLCode,Unit,CLName,XHType,") + sums +
                     QStringLiteral(" FROM v_cjkc WHERE BillDate<") + anlyBound(bare, 1) +
                     QStringLiteral(" GROUP BY CLCode,Unit,CLName,XHType"),
                 {"2024-07-01 00:00:00"});
    const long long moves = bare.run(
        QStringLiteral(
            "SELECT Customer,Vender,BillCode,OrderType,OrderCaption,BillDate,CKName,CLCode,Unit,CLName,"
            "XHType,Color,SizeEx,BarCode,Amount*IOType,CostPrice,Price,Amount*CostPrice,SumP FROM v_cjkc "
            "WHERE BillDate>=") +
            anlyBound(bare, 1) + QStringLiteral(" AND BillDate<") + anlyBound(bare, 2) +
            QStringLiteral(" ORDER BY CLCode,Unit,BillDate"),
        {QByteArray(kAnlyStart) + " 00:00:00", "2024-07-01 00:00:00"});
    return opening > 0 && closing > 0 && moves > 0;
}

void anlyRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    anlyDates(*bare);
    MsgBoxCapture boxes;
    vrbench::Paired summary, ledgerRun;
    for (auto _ : state) {
        mdlRpt::AnlyRs rs;
        const bool ok = vrbench::Interleave(
            summary, 3,
            [&] {
                bool done = false;
                return vrbench::TimedMs(
                    [&] {
                        done = mdlRpt::AnlyCKCJB(false, rs, nullptr, QString::fromLatin1(kAnlyStart),
                                                 QString::fromLatin1(kAnlyEnd), QString(),
                                                 QString::fromLatin1(kAnlyFields), 0, 0, 0, 0, 0, 0, 0);
                    },
                    [&] { return done && rs && rs->RecordCount() > 0; });
            },
            [&] { return vrbench::TimedMs([&] { return bareSummary(*bare); }); });
        const bool ledgerOk = vrbench::Interleave(
            ledgerRun, 3,
            [&] {
                return vrbench::TimedMs([&] {
                    const QString sql = mdlRpt::AnlyCJBMX(
                        false, rs, nullptr, QString::fromLatin1(kAnlyStart), QString::fromLatin1(kAnlyEnd),
                        QString::fromLatin1(kAnlyFields), QString(), 0, 0, 0);
                    if (sql.isEmpty()) return false;
                    vdb::RowsRead read; // the ledger's rows, as the window reads them
                    return db.conn().ReadRows(sql, {}, &read) && !read.rows.isEmpty();
                });
            },
            [&] { return vrbench::TimedMs([&] { return bareLedger(*bare); }); });
        if (!ok || !ledgerOk) {
            state.SkipWithError(
                qPrintable(QStringLiteral("a side did not do its work: ") + boxes.LastPrompt()));
            return;
        }
    }
    const QString where =
        QStringLiteral("%1, %2 stock lines").arg(QLatin1String(vrbench::EngineName(e))).arg(lines);
    summary.Report(state, "summary",
                   qPrintable(QStringLiteral("stock in/out/balance summary (%1)").arg(where)));
    ledgerRun.Report(state, "ledger", qPrintable(QStringLiteral("stock detail ledger (%1)").arg(where)));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_GoodsAnalyses",
                               vrbench::SizesFromEnv("VR_BENCH_ANLY_LINES", {100000, 1000000}), anlyRun,
                               vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
