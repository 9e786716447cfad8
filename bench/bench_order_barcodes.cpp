// 5,000 barcodes pasted into the barcode box of an order window (each code looked up among the
// goods, its line added to the detail grid, the totals recomputed once), on SQLite and PostgreSQL,
// against the bare engine looking up the same 5,000 barcodes one by one, the two timed in turn
// (wall time, medians).
#include "app/sys_parms.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kCodes = 5000;

void barcodesRun(benchmark::State& state, Engine e) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vrbench::InsertSeries(
        *bare,
        QStringLiteral(
            "Pub_CJB (ID,GroupID,Code,CLCode,Name,BarCode,Unit,CostPrice,SalePrice,MtlType,AgioFlag)"),
        QStringLiteral("i,0,'B'||i,'B'||i,'货品'||i,'69'||") +
            vrbench::ZeroPadded(*bare, QStringLiteral("i"), 8) + QStringLiteral(",'个',5+i%7,10+i%7,0,1"),
        1, kCodes);
    QStringList codes;
    for (int k = 1; k <= kCodes; ++k)
        codes << QStringLiteral("69%1").arg(k, 8, 10, QLatin1Char('0'));
    const QString pasted = codes.join(QStringLiteral("\r\n"));
    QVector<QByteArray> codeBytes;
    for (const QString& code : codes)
        codeBytes << code.toUtf8();
    gParms.MoneyLen = 2;
    dlgOrder w;
    if (!w.Init(nullptr, 41)) {
        state.SkipWithError("the kind did not open");
        return;
    }
    w.show();
    const QString sql = QStringLiteral("SELECT * FROM v_PubCJB WHERE BarCode=") + bare->placeholder(1);
    vrbench::RunPaired(
        state, 5,
        [&] {
            w.grdPage->SetRows(w.grdPage->FixedRows());
            w.txtBarCode->setText(pasted);
            return vrbench::TimedMs([&] { w.InsertMtlByCodeList(); },
                                    [&] {
                                        const int lines = w.grdPage->Rows() - w.grdPage->FixedRows();
                                        if (lines != kCodes)
                                            fprintf(stderr, "order window: %d lines of %d\n", lines, kCodes);
                                        return lines == kCodes;
                                    });
        },
        [&] {
            int found = 0;
            return vrbench::TimedMs(
                [&] {
                    for (const QByteArray& code : codeBytes)
                        found += int(bare->run(sql, {code}));
                },
                [&] {
                    if (found != kCodes) fprintf(stderr, "bare: %d codes of %d\n", found, kCodes);
                    return found == kCodes;
                });
        },
        "paste",
        QStringLiteral("%1 pasted barcodes into an order (%2)")
            .arg(kCodes)
            .arg(QLatin1String(vrbench::EngineName(e))),
        {}, "a side did not find every code");
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderBarcodes", {},
                               [](benchmark::State& s, Engine e, int) { barcodesRun(s, e); });
}

const bool registered = (registerAll(), true);

} // namespace
