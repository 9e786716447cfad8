// 5,000 barcodes pasted into the barcode box of an order window (each code looked up among the
// goods, its line added to the detail grid, the totals recomputed once), on SQLite and PostgreSQL,
// against the bare engine looking up the same 5,000 barcodes one by one, the two timed in turn
// (wall time, medians).
#include "app/sys_parms.h"
#include "bench_ledger_support.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

constexpr int kCodes = 5000;

void barcodesRun(benchmark::State& state, Engine e) {
    Ledger ledger(e, 0, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    bare->run(QStringLiteral("BEGIN"));
    for (int k = 1; k <= kCodes; ++k)
        bare->run(
            QStringLiteral(
                "INSERT INTO Pub_CJB (ID,GroupID,Code,CLCode,Name,BarCode,Unit,CostPrice,SalePrice,MtlType,"
                "AgioFlag) VALUES (%1,0,'B%1','B%1','货品%1','69%2','个',%3,%4,0,1)")
                .arg(k)
                .arg(k, 8, 10, QLatin1Char('0'))
                .arg(5 + k % 7)
                .arg(10 + k % 7));
    bare->run(QStringLiteral("COMMIT"));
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
    vrbench::Paired paste;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            paste, 5,
            [&] {
                w.grdPage->SetRows(w.grdPage->FixedRows());
                w.txtBarCode->setText(pasted);
                QElapsedTimer t;
                t.start();
                w.InsertMtlByCodeList();
                const double ms = t.nsecsElapsed() / 1e6;
                const int lines = w.grdPage->Rows() - w.grdPage->FixedRows();
                if (lines != kCodes) fprintf(stderr, "order window: %d lines of %d\n", lines, kCodes);
                return lines == kCodes ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                int found = 0;
                for (const QByteArray& code : codeBytes)
                    found += int(bare->run(sql, {code}));
                if (found != kCodes) fprintf(stderr, "bare: %d codes of %d\n", found, kCodes);
                return found == kCodes ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok) {
            state.SkipWithError("a side did not find every code");
            return;
        }
    }
    paste.Report(state, "paste",
                 qPrintable(QStringLiteral("%1 pasted barcodes into an order (%2)")
                                .arg(kCodes)
                                .arg(QLatin1String(vrbench::EngineName(e)))));
}

void registerAll() {
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
        benchmark::RegisterBenchmark((std::string("BM_OrderBarcodes_") + vrbench::EngineName(e)).c_str(),
                                     [e](benchmark::State& s) { barcodesRun(s, e); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
