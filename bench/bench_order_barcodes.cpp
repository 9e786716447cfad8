// 5,000 barcodes pasted into the barcode box of an order window (each code looked up among the
// goods, its line added to the detail grid, the totals recomputed once), on SQLite and PostgreSQL,
// against a careful bare program: the codes looked up 400 a statement, the lines (number, barcode,
// code, name, unit, quantity, price, money) put into a plain model behind a shown table view in one
// reset, the totals added up once into a label; the two timed in turn (wall time, medians).
#include "app/sys_parms.h"
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

constexpr int kCodes = 5000;
constexpr int kChunk = 400;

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
    // The bare window: a plain table of the lines and a label of the totals.
    QWidget bareWindow;
    auto* bareLayout = new QVBoxLayout(&bareWindow);
    auto* bareView = new QTableView(&bareWindow);
    auto* bareTotals = new QLabel(&bareWindow);
    vrbench::BareTableModel bareModel;
    bareView->setModel(&bareModel);
    bareLayout->addWidget(bareView);
    bareLayout->addWidget(bareTotals);
    vrbench::StockLook(bareWindow);
    bareWindow.resize(w.size());
    bareWindow.show();
    auto chunkSql = [&](int n) {
        QString sql = QStringLiteral("SELECT BarCode, Code, Name, Unit, SalePrice FROM v_PubCJB WHERE BarCode IN (");
        for (int i = 1; i <= n; ++i)
            sql += bare->placeholder(i) + (i < n ? QStringLiteral(",") : QString());
        return sql + QStringLiteral(")");
    };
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
            bareModel.Reset({});
            int found = 0;
            return vrbench::TimedMs(
                [&] {
                    QHash<QByteArray, QList<QByteArray>> goods;
                    for (int at = 0; at < kCodes; at += kChunk) {
                        const int n = std::min(kChunk, kCodes - at);
                        bare->rows(chunkSql(n), codeBytes.mid(at, n),
                                   [&](const QList<QByteArray>& row) { goods.insert(row[0], row); });
                    }
                    QList<QList<QByteArray>> lines;
                    lines.reserve(kCodes);
                    double quantity = 0, money = 0;
                    for (const QByteArray& code : codeBytes) {
                        const auto it = goods.constFind(code);
                        if (it == goods.constEnd()) continue;
                        const double price = it->at(4).toDouble();
                        quantity += 1;
                        money += price;
                        lines.append({QByteArray::number(lines.size() + 1), it->at(0), it->at(1), it->at(2),
                                      it->at(3), QByteArrayLiteral("1"), it->at(4), QByteArray::number(price, 'f', 2)});
                    }
                    found = int(lines.size());
                    bareModel.Reset(std::move(lines));
                    bareTotals->setText(QStringLiteral("合计 数量 %1 金额 %2").arg(quantity).arg(money, 0, 'f', 2));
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
