// The recount of the stored stock rows after a save: 50 (warehouse, material) pairs among 1,000,000
// stock lines (100,000 pairs of ten lines each, every pair with its stored row), inside a
// transaction, on SQLite and PostgreSQL, against the bare engine running the same statements natively
// in one transaction, the two timed in turn (wall time, medians). VR_BENCH_STOCK_LINES sets the
// number of stock lines (default 1000000).
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "stock/mtl_stock.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

using vrbench::kMaterials;
using vrbench::kWarehouses;
constexpr int kPairs = 50;

QVector<mdlMtl::StockPair> recountPairs() {
    QVector<mdlMtl::StockPair> pairs;
    for (int k = 0; k < kPairs; ++k) {
        const int j = (k * 1999 + 7) % (kMaterials * kWarehouses);
        pairs << mdlMtl::StockPair{QStringLiteral("W%1").arg(j / kMaterials),
                                   QStringLiteral("M%1").arg(j % kMaterials)};
    }
    return pairs;
}

// The recount's statements in the engine's own dialect: the sums, the stored rows, the rewrite.
bool bareRecount(vrbench::Bare& bare, const QVector<mdlMtl::StockPair>& pairs) {
    QStringList terms;
    QVector<QByteArray> params;
    for (const mdlMtl::StockPair& p : pairs) {
        terms << QStringLiteral("(CKName=%1 AND CLCode=%2)")
                     .arg(bare.placeholder(params.size() + 1), bare.placeholder(params.size() + 2));
        params << p.CKName.toUtf8() << p.CLCode.toUtf8();
    }
    const QString where = QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    bare.run(QStringLiteral("BEGIN"));
    const long long sums =
        bare.run(QStringLiteral("SELECT CKName,CLCode,SUM(Amount*IOType) AS SumAmount FROM v_cjkc WHERE ") +
                     where + QStringLiteral(" GROUP BY CKName,CLCode"),
                 params);
    const long long rows =
        bare.run(QStringLiteral("SELECT ID,CKName,CLCode,UpAmount,DownAmount FROM JXC_CKCJB WHERE ") + where +
                     QStringLiteral(" ORDER BY ID"),
                 params);
    bare.run(QStringLiteral(
                 "UPDATE JXC_CKCJB SET GG='1',Amount=COALESCE((SELECT SUM(V.Amount*V.IOType) FROM v_cjkc "
                 "AS V WHERE V.CKName=JXC_CKCJB.CKName AND V.CLCode=JXC_CKCJB.CLCode),0) WHERE ") +
                 where,
             params);
    bare.run(QStringLiteral("COMMIT"));
    return sums == pairs.size() && rows == pairs.size();
}

void stockRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    vdb::Vollex11Conn& conn = db.conn();
    const QVector<mdlMtl::StockPair> pairs = recountPairs();
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs([&] {
                try {
                    vdb::TransGuard guard(conn);
                    mdlMtl::UpdateCKAmountByMtl(pairs, 31);
                    return guard.Commit();
                } catch (const std::exception&) {
                    return false;
                }
            });
        },
        [&] { return vrbench::TimedMs([&] { return bareRecount(*bare, pairs); }); }, "recount",
        QStringLiteral("stock recount of %1 pairs (%2, %3 stock lines)")
            .arg(kPairs)
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(lines),
        [&] {
            // Both sides wrote the same recount: the rows of the pairs hold their lines' sums.
            const double stored =
                conn.Scalar(QStringLiteral("Select Sum(Amount) From JXC_CKCJB Where GG='1'")).toDouble();
            const double counted =
                conn.Scalar(
                        QStringLiteral("Select Sum(Amount*IOType) From v_cjkc Where CKName=? And CLCode=?"),
                        {pairs[0].CKName, pairs[0].CLCode})
                    .toDouble();
            const double first =
                conn.Scalar(QStringLiteral("Select Amount From JXC_CKCJB Where CKName=? And CLCode=?"),
                            {pairs[0].CKName, pairs[0].CLCode})
                    .toDouble();
            const int recounted =
                conn.Scalar(QStringLiteral("Select Count(*) From JXC_CKCJB Where GG='1'")).toInt();
            return recounted == kPairs && first == counted && stored != 0;
        });
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_StockRecount", vrbench::SizesFromEnv("VR_BENCH_STOCK_LINES", {1000000}), stockRun,
                               vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
