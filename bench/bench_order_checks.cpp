// The line checks before an order is saved: the stock of a 200-line issue checked line by line among
// 1,000,000 stock lines, on SQLite and PostgreSQL, against the bare engine reading the same stock in
// one grouped query, the two timed in turn (wall time, medians). VR_BENCH_STOCK_LINES sets the
// number of stock lines (default 1000000).
#include "app/sys_parms.h"
#include "bench_per_engine.h"
#include "bench_stock_support.h"
#include "data/material_line.h"
#include "stock/mtl_stock.h"
#include "stock/order_form/order_life.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kLines = 200;

QVector<MtlPtr> issueLines() {
    QVector<MtlPtr> lines;
    for (int k = 0; k < kLines; ++k) {
        auto m = std::make_shared<clsMtl>();
        m->Code = QStringLiteral("M%1").arg((k * 97 + 11) % vrbench::kMaterials);
        m->BillCode = QStringLiteral("NEW");
        m->Amount = 1;
        lines << m;
    }
    return lines;
}

// The stock of every line's material in the warehouse, in one grouped query.
long long bareStock(vrbench::Bare& bare, const QVector<MtlPtr>& lines) {
    QVector<QByteArray> params{QByteArrayLiteral("W0"), QByteArrayLiteral("NEW")};
    QStringList marks;
    for (const MtlPtr& m : lines) {
        params << m->Code.toUtf8();
        marks << bare.placeholder(params.size());
    }
    return bare.run(
        QStringLiteral("SELECT CLCode, SUM(Amount*IOType) FROM v_cjio WHERE CKName=%1 AND BillCode<>%2 "
                       "AND CLCode IN (")
                .arg(bare.placeholder(1), bare.placeholder(2)) +
            marks.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY CLCode"),
        params);
}

void checksRun(benchmark::State& state, Engine e, int stockLines) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::FillStockLines(*bare, stockLines);
    const QVector<MtlPtr> lines = issueLines();
    // The synthetic stock goes below zero here and there: negative stock is allowed, as the account
    // set stores it (the check reads the stored option), every line is checked to its end.
    bare->run(QStringLiteral("DELETE FROM Pub_ParmSet WHERE Code='AllowZeroKC'"));
    bare->run(QStringLiteral("INSERT INTO Pub_ParmSet (Code,ID,ParentID,Value) VALUES ('AllowZeroKC',3,1,'1')"));
    gParms.AllowZeroKC = 1;
    int passed = 0;
    vrbench::RunPaired(
        state, 5,
        [&] {
            return vrbench::TimedMs([&] {
                passed = 0;
                mdlMtl::StockCheckReads reads; // one run of checks, as the window makes
                for (const MtlPtr& m : lines)
                    if (mdlOrderLife::CheckLineStock(QStringLiteral("W0"), *m, -1, lines, reads)) ++passed;
                return true;
            });
        },
        [&] { return vrbench::TimedMs([&] { return bareStock(*bare, lines) > 0; }); }, "checks",
        QStringLiteral("line checks of a %1-line issue (%2, %3 stock lines)")
            .arg(kLines)
            .arg(QLatin1String(vrbench::EngineName(e)))
            .arg(stockLines),
        [&] {
            // Every line was checked against the stock its material holds.
            return passed == kLines && lines[0]->CurCkSumAmount != 0;
        });
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderChecks", vrbench::SizesFromEnv("VR_BENCH_STOCK_LINES", {1000000}),
                               checksRun, vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
