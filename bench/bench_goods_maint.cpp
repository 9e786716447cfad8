// Goods maintenance among 1,000,000 stock lines (VR_BENCH_STOCK_LINES), on SQLite and PostgreSQL,
// each against the bare engine running the same statements natively, the two timed in turn (wall
// time, medians): the stock recount of one goods item (its movements read, then its stored rows
// zeroed and rewritten in one transaction), and the unit of 100 goods items copied into all their
// order and stock lines in one transaction.
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "data/material_line.h"
#include "stock/goods/goods_edit.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kSynced = 100;

bool bareRecount(vrbench::Bare& bare, const QString& code) {
    const QByteArray c = code.toUtf8();
    bare.run(QStringLiteral("BEGIN"));
    const long long sums = bare.run(QStringLiteral("SELECT CKName,SUM(Amount*IOType) AS SumAmount FROM v_cjkc WHERE "
                                                   "CLCode=%1 GROUP BY CKName")
                                        .arg(bare.placeholder(1)),
                                    {c});
    bare.run(QStringLiteral("UPDATE JXC_CKCJB SET Amount=0 WHERE CLCode=%1").arg(bare.placeholder(1)), {c});
    bare.run(QStringLiteral("UPDATE JXC_CKCJB SET GG='1',Amount=COALESCE((SELECT SUM(V.Amount*V.IOType) FROM v_cjkc "
                            "AS V WHERE V.CKName=JXC_CKCJB.CKName AND V.CLCode=JXC_CKCJB.CLCode),0) WHERE CLCode=%1")
                 .arg(bare.placeholder(1)),
             {c});
    bare.run(QStringLiteral("COMMIT"));
    return sums > 0;
}

bool bareSync(vrbench::Bare& bare, const QVector<MtlPtr>& items) {
    bare.run(QStringLiteral("BEGIN"));
    for (const MtlPtr& m : items)
        for (const char* table : {"JXC_OrderCJB", "JXC_IOCKCJB"})
            bare.run(QStringLiteral("UPDATE %1 SET Unit=%2 WHERE CLCode=%3")
                         .arg(QString::fromLatin1(table), bare.placeholder(1), bare.placeholder(2)),
                     {m->Unit.toUtf8(), m->Code.toUtf8()});
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

void recountRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    vdb::Vollex11Conn& conn = db.conn();
    const QString code = QStringLiteral("M1234");
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs([&] {
                try {
                    mdlGoods::RecountGoodsStock(conn, code, mdlGoods::GoodsMovementSums(conn, code));
                } catch (const std::exception&) {
                    return false;
                }
                return true;
            });
        },
        [&] { return vrbench::TimedMs([&] { return bareRecount(*bare, code); }); }, "recount",
        QStringLiteral("recount of one goods item (%1, %2 stock lines)")
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(lines),
        [&] {
            const double stored =
                conn.Scalar(QStringLiteral("Select Sum(Amount) From JXC_CKCJB Where CLCode=?"), {code})
                    .toDouble();
            const double counted =
                conn.Scalar(QStringLiteral("Select Sum(Amount*IOType) From v_cjkc Where CLCode=?"), {code})
                    .toDouble();
            return stored == counted && stored != 0;
        });
}

void syncRun(benchmark::State& state, Engine e, int lines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, lines);
    vdb::Vollex11Conn& conn = db.conn();
    QVector<MtlPtr> items;
    for (int i = 0; i < kSynced; ++i) {
        auto m = std::make_shared<clsMtl>();
        m->Code = QStringLiteral("M%1").arg(i * 97);
        m->Unit = QStringLiteral("件");
        items << m;
    }
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs([&] {
                try {
                    return mdlGoods::SyncGoodsLines(conn, items, true) == kSynced;
                } catch (const std::exception&) {
                    return false;
                }
            });
        },
        [&] { return vrbench::TimedMs([&] { return bareSync(*bare, items); }); }, "unit sync",
        QStringLiteral("unit sync of %1 goods (%2, %3 stock lines)")
            .arg(kSynced)
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(lines),
        [&] {
            const int synced = conn.Scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where Unit=?"),
                                           {QStringLiteral("件")})
                                   .toInt();
            return synced == lines / vrbench::kMaterials * kSynced;
        });
}

void registerAll() {
    const QList<int> sizes = vrbench::SizesFromEnv("VR_BENCH_STOCK_LINES", {1000000});
    vrbench::RegisterPerEngine("BM_GoodsRecount", sizes, recountRun, vrbench::PerEngineOrder::SizesFirst);
    vrbench::RegisterPerEngine("BM_GoodsUnitSync", sizes, syncRun, vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
