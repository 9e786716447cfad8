// 5,000 barcodes pasted into the barcode box of an order window (each code looked up among the
// goods, its line added to the detail grid, the totals recomputed once), on SQLite and PostgreSQL,
// against a careful bare program doing the same visible work: the codes looked up 400 a statement,
// each line's cells the window shows (its 21 visible columns, derived ones reckoned) put into a plain
// model behind a shown table view in one reset, the totals the window shows added up once into a
// label; the two timed in turn (wall time, medians). After the runs every bare cell and total is
// checked against the window's, so the bare side can neither do less nor more than the window shows.
#include "app/sys_parms.h"
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "platform/grid/flex_grid.h"
#include "stock/order_form/dlg_order.h"

#include <QAbstractTableModel>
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

// The bare program's lines: the goods' fields as read, the derived cells reckoned and formatted when
// a cell is drawn.
struct BareLine {
    QByteArray code, name, model, unit, barCode;
    double amount, price, discount, taxRate, points, costPrice;
};

class BareLinesModel final : public QAbstractTableModel {
public:
    QList<BareLine> lines;
    int rowCount(const QModelIndex& = {}) const override { return int(lines.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 21; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return text(i.row(), i.column());
    }
    QString text(int row, int column) const {
        const BareLine& l = lines[row];
        const auto num = [](double v) { return QString::number(v, 'g', 15); };
        const double unitPrice = l.price * l.discount, goods = l.amount * unitPrice,
                     money = goods * (1 + l.taxRate), cost = l.amount * l.costPrice, profit = money - cost;
        switch (column) {
        case 0: return QString::number(row + 1);
        case 1: return QString::fromUtf8(l.code);
        case 2: return QString::fromUtf8(l.name);
        case 3: return QString::fromUtf8(l.model);
        case 4: return QString::fromUtf8(l.unit);
        case 5: return num(l.amount);
        case 6: return num(l.price);
        case 7: return num(l.discount);
        case 8: return num(l.taxRate);
        case 9: return num(unitPrice);
        case 10: return num(goods);
        case 11: return num(money);
        case 12: return num(l.points);
        case 13: return num(l.amount * l.points);
        case 14: return num(profit);
        case 15: return cost != 0 ? num(profit / cost * 100) : QStringLiteral("0");
        case 16: return num(cost);
        case 19: return QString::fromUtf8(l.barCode);
        default: return {};
        }
    }
    void Reset(QList<BareLine> l) {
        beginResetModel();
        lines = std::move(l);
        endResetModel();
    }
};

// The window's visible cells of each line and its totals, against the bare side's.
bool sameAsWindow(const dlgOrder& w, const BareLinesModel& bare, const QString& bareTotals) {
    vgrid::FlexGrid* grid = w.grdPage;
    QList<int> shown;
    for (int c = 0; c < grid->Cols(); ++c)
        if (!grid->ColHidden(c) && grid->ColWidth(c) > 0) shown << c;
    if (shown.size() != bare.columnCount()) {
        fprintf(stderr, "the window shows %d columns, the bare side %d\n", int(shown.size()), bare.columnCount());
        return false;
    }
    const int fixed = grid->FixedRows();
    if (grid->Rows() - fixed != bare.rowCount()) return false;
    for (int r = 0; r < bare.rowCount(); ++r)
        for (int k = 0; k < shown.size(); ++k) {
            const QString mine = grid->TextMatrix(r + fixed, shown[k]);
            const QString theirs = bare.text(r, k);
            if (mine != theirs) {
                fprintf(stderr, "line %d, column %s: window '%s', bare '%s'\n", r + 1,
                        qPrintable(grid->TextMatrix(0, shown[k])), qPrintable(mine), qPrintable(theirs));
                return false;
            }
        }
    // The totals the window shows, by their columns' captions.
    QString totals = QStringLiteral("合计");
    for (const char* caption : {"数量", "货款", "金额", "积分合计", "毛利", "毛利率", "成本"}) {
        int c = -1;
        for (int k : std::as_const(shown))
            if (grid->TextMatrix(0, k) == QString::fromUtf8(caption)) c = k;
        totals += QStringLiteral(" %1 %2").arg(QString::fromUtf8(caption), c >= 0 ? w.grdSum->TextMatrix(0, c) : QString());
    }
    if (totals != bareTotals) {
        fprintf(stderr, "totals: window '%s', bare '%s'\n", qPrintable(totals), qPrintable(bareTotals));
        return false;
    }
    return true;
}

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
    BareLinesModel bareModel;
    bareView->setModel(&bareModel);
    bareLayout->addWidget(bareView);
    bareLayout->addWidget(bareTotals);
    vrbench::StockLook(bareWindow);
    bareWindow.resize(w.size());
    bareWindow.show();
    auto chunkSql = [&](int n) {
        QString sql = QStringLiteral(
            "SELECT BarCode, Code, Name, GG, Unit, SalePrice, CostPrice, JF, AgioFlag FROM v_PubCJB WHERE BarCode IN (");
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
                    QList<BareLine> lines;
                    lines.reserve(kCodes);
                    // The order's own terms: the partner's discount and the tax rate.
                    constexpr double partnerDiscount = 1, taxRate = 0;
                    double quantity = 0, goodsMoney = 0, money = 0, points = 0, cost = 0;
                    for (const QByteArray& code : codeBytes) {
                        const auto it = goods.constFind(code);
                        if (it == goods.constEnd()) continue;
                        const QList<QByteArray>& g = *it;
                        BareLine l{g[1], g[2], g[3], g[4], g[0], 1, g[5].toDouble(),
                                   g[8].toInt() != 0 ? partnerDiscount : 1, taxRate, g[7].toDouble(), g[6].toDouble()};
                        const double lineGoods = l.amount * l.price * l.discount;
                        quantity += l.amount;
                        goodsMoney += lineGoods;
                        money += lineGoods * (1 + l.taxRate);
                        points += l.amount * l.points;
                        cost += l.amount * l.costPrice;
                        lines.append(std::move(l));
                    }
                    const double profit = money - cost;
                    found = int(lines.size());
                    bareModel.Reset(std::move(lines));
                    bareTotals->setText(QStringLiteral("合计 数量 %1 货款 %2 金额 %3 积分合计 %4 毛利 %5 毛利率 %6 成本 %7")
                                            .arg(quantity, 0, 'g', 15)
                                            .arg(goodsMoney, 0, 'g', 15)
                                            .arg(money, 0, 'g', 15)
                                            .arg(points, 0, 'g', 15)
                                            .arg(profit, 0, 'g', 15)
                                            .arg(cost != 0 ? profit / cost * 100 : 0, 0, 'g', 15)
                                            .arg(cost, 0, 'g', 15));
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
        [&] { return sameAsWindow(w, bareModel, bareTotals->text()); }, "a side did not find every code, or the bare side's cells differ from the window's");
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_OrderBarcodes", {},
                               [](benchmark::State& s, Engine e, int) { barcodesRun(s, e); });
}

const bool registered = (registerAll(), true);

} // namespace
