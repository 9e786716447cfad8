// The recount of the stored stock rows after a save: 50 (warehouse, material) pairs among 1,000,000
// stock lines (100,000 pairs of ten lines each, every pair with its stored row), inside a
// transaction, on SQLite and PostgreSQL, against the bare engine running the same statements natively
// in one transaction, the two timed in turn (wall time, medians). VR_BENCH_STOCK_LINES sets the
// number of stock lines (default 1000000).
#include "bench_ledger_support.h"
#include "stock/mtl_stock.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

constexpr int kMaterials = 20000;
constexpr int kWarehouses = 5;
constexpr int kBills = 10000;
constexpr int kPairs = 50;

// Lines 1..n: material i % kMaterials, warehouse (i / kMaterials) % kWarehouses, two in and one out of
// every three; one stored row per pair.
void fillStock(vrbench::Bare& bare, int n) {
    const QString billCount = QString::number(kBills), materials = QString::number(kMaterials),
                  warehouses = QString::number(kWarehouses);
    const QString lines = QStringLiteral("INSERT INTO JXC_IOCKCJB (ID,BillCode,CKName,Code,CLCode,Amount,IOType) "
                                         "SELECT i,'B'||(i%") + billCount + QStringLiteral("),'W'||((i/") + materials +
                          QStringLiteral(")%") + warehouses + QStringLiteral("),'M'||(i%") + materials +
                          QStringLiteral("),'M'||(i%") + materials +
                          QStringLiteral("),1+i%7,CASE WHEN i%3=0 THEN -1 ELSE 1 END FROM ");
    const QString bills = QStringLiteral("INSERT INTO JXC_IOCK (ID,Code,OrderType,FlagE) SELECT i,'B'||i,31,0 FROM ");
    const QString stored = QStringLiteral("INSERT INTO JXC_CKCJB (ID,CKName,CLCode,Amount,UpAmount,DownAmount) SELECT "
                                          "i+1,'W'||(i/") + materials + QStringLiteral("),'M'||(i%") + materials +
                           QStringLiteral("),0,0,0 FROM ");
    const int pairs = kMaterials * kWarehouses;
    bare.run(QStringLiteral("BEGIN"));
    if (bare.isPg()) {
        const auto series = [](int from, int to) {
            return QStringLiteral("generate_series(%1,%2) AS i").arg(from).arg(to);
        };
        bare.run(bills + series(0, kBills - 1));
        bare.run(lines + series(1, n));
        bare.run(stored + series(0, pairs - 1));
    } else {
        const auto seq = [](int from, int to) {
            return QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                                  "SELECT i FROM n)")
                .arg(from)
                .arg(to);
        };
        bare.run(bills + seq(0, kBills - 1));
        bare.run(lines + seq(1, n));
        bare.run(stored + seq(0, pairs - 1));
    }
    bare.run(QStringLiteral("COMMIT"));
    bare.run(QStringLiteral("ANALYZE"));
}

QVector<mdlMtl::StockPair> recountPairs() {
    QVector<mdlMtl::StockPair> pairs;
    for (int k = 0; k < kPairs; ++k) {
        const int j = (k * 1999 + 7) % (kMaterials * kWarehouses);
        pairs << mdlMtl::StockPair{QStringLiteral("W%1").arg(j / kMaterials), QStringLiteral("M%1").arg(j % kMaterials)};
    }
    return pairs;
}

// The recount's statements in the engine's own dialect: the sums, the stored rows, the rewrite.
bool bareRecount(vrbench::Bare& bare, const QVector<mdlMtl::StockPair>& pairs) {
    QStringList terms;
    QVector<QByteArray> params;
    for (const mdlMtl::StockPair& p : pairs) {
        terms << QStringLiteral("(CKName=%1 AND CLCode=%2)").arg(bare.placeholder(params.size() + 1),
                                                                 bare.placeholder(params.size() + 2));
        params << p.CKName.toUtf8() << p.CLCode.toUtf8();
    }
    const QString where = QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    bare.run(QStringLiteral("BEGIN"));
    const long long sums = bare.run(
        QStringLiteral("SELECT CKName,CLCode,SUM(Amount*IOType) AS SumAmount FROM v_cjkc WHERE ") + where +
            QStringLiteral(" GROUP BY CKName,CLCode"),
        params);
    const long long rows = bare.run(
        QStringLiteral("SELECT ID,CKName,CLCode,UpAmount,DownAmount FROM JXC_CKCJB WHERE ") + where +
            QStringLiteral(" ORDER BY ID"),
        params);
    bare.run(QStringLiteral("UPDATE JXC_CKCJB SET GG='1',Amount=COALESCE((SELECT SUM(V.Amount*V.IOType) FROM v_cjkc "
                            "AS V WHERE V.CKName=JXC_CKCJB.CKName AND V.CLCode=JXC_CKCJB.CLCode),0) WHERE ") +
                 where,
             params);
    bare.run(QStringLiteral("COMMIT"));
    return sums == pairs.size() && rows == pairs.size();
}

void stockRun(benchmark::State& state, Engine e, int lines) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    fillStock(*bare, lines);
    vdb::Vollex11Conn& conn = *ledger.conn;
    const QVector<mdlMtl::StockPair> pairs = recountPairs();
    vrbench::Paired recount;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            recount, 5,
            [&] {
                QElapsedTimer t;
                t.start();
                try {
                    vdb::TransGuard guard(conn);
                    mdlMtl::UpdateCKAmountByMtl(pairs, 31);
                    if (!guard.Commit()) return -1.0;
                } catch (const std::exception&) {
                    return -1.0;
                }
                return t.nsecsElapsed() / 1e6;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareRecount(*bare, pairs) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        // Both sides wrote the same recount: the rows of the pairs hold their lines' sums.
        const double stored = conn.Scalar(QStringLiteral("Select Sum(Amount) From JXC_CKCJB Where GG='1'")).toDouble();
        const double counted =
            conn.Scalar(QStringLiteral("Select Sum(Amount*IOType) From v_cjkc Where CKName=? And CLCode=?"),
                        {pairs[0].CKName, pairs[0].CLCode})
                .toDouble();
        const double first = conn.Scalar(QStringLiteral("Select Amount From JXC_CKCJB Where CKName=? And CLCode=?"),
                                         {pairs[0].CKName, pairs[0].CLCode})
                                 .toDouble();
        const int recounted = conn.Scalar(QStringLiteral("Select Count(*) From JXC_CKCJB Where GG='1'")).toInt();
        if (!ok || recounted != kPairs || first != counted || stored == 0) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    recount.Report(state, "recount",
                   qPrintable(QStringLiteral("stock recount of %1 pairs (%2, %3 stock lines)")
                                  .arg(kPairs)
                                  .arg(QLatin1String(vrbench::EngineName(e)))
                                  .arg(lines)));
}

void registerAll() {
    for (const int lines : vrbench::SizesFromEnv("VR_BENCH_STOCK_LINES", {1000000}))
        for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
            benchmark::RegisterBenchmark(
                (std::string("BM_StockRecount_") + vrbench::EngineName(e) + "/" + std::to_string(lines)).c_str(),
                [e, lines](benchmark::State& s) { stockRun(s, e, lines); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
