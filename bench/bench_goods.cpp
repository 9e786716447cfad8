// The goods catalogue's list: clicking the root of the group tree over 100,000 goods until the first
// page stands in the grid with the first goods item's stock rows in the stock tab below it (the count
// and the other pages come from the worker), on SQLite and PostgreSQL, against a bare program reading
// that page of the same view in the same order and that item's stock rows, shown in two plain tables
// of the window's sizes with the columns, captions and texts the window shows; and the same with both
// pages painted; the two sides timed in turn (wall time, medians). VR_BENCH_GOODS_ROWS sets the number
// of goods (default 100000), each stocked in two warehouses.
#include "bench_bare_view.h"
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_model.h"
#include "stock/goods/frm_goods.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

using vdb::Engine;

void fillGoods(vrbench::Bare& bare, int n) {
    bare.run(QStringLiteral("INSERT INTO Pub_CJGroup (ID,ParentID,OrderNo,Code,Name,IsHide) VALUES "
                            "(1,0,1,'01','备品备件',0),(2,0,2,'02','电气',0),(3,2,3,'0201','开关',0)"));
    vrbench::InsertSeries(bare, QStringLiteral("Pub_CJB (ID,Code,Name,GroupID,Unit,SalePrice)"),
                          QStringLiteral("i, 'G' || ") + vrbench::ZeroPadded(bare, QStringLiteral("i"), 7) +
                              QStringLiteral(", '商品' || i, 1 + i % 3, '个', i * 0.5"),
                          1, n);
    bare.run(QStringLiteral(
        "INSERT INTO JXC_CK (ID,Code,Name,OrderNo) VALUES (1,'01','总仓',1),(2,'02','门市',2)"));
    for (int k = 0; k < 2; ++k)
        vrbench::InsertSeries(
            bare, QStringLiteral("JXC_CKCJB (ID,CKName,CLCode,Amount,UpAmount,DownAmount)"),
            QStringLiteral("%1 + i, '%2', 'G' || ").arg(k * n).arg(k == 0 ? "门市" : "总仓") +
                vrbench::ZeroPadded(bare, QStringLiteral("i"), 7) +
                QStringLiteral(", i % 50 + %1, 100, 5").arg(k),
            1, n);
    if (bare.isPg()) bare.run(QStringLiteral("ANALYZE"));
}

// How a column shows its field: as read, as a number in its shortest form (SQLite gives a stored
// real as "5.0"), as money (grouped thousands, two decimals), or a goods kind by its name.
enum class Shown { Text, Number, Money, Kind };

// A column of the bare program's table: the field it shows, its caption and how.
struct ShownColumn {
    const char* field;
    const char* caption;
    Shown how = Shown::Text;
};

// What the goods layout shows of the page, in its order.
const ShownColumn kGoodsColumns[] = {{"Code", "编码"},
                                     {"Name", "名称"},
                                     {"XHType", "型号规格"},
                                     {"Unit", "单位"},
                                     {"BarCode", "条码"},
                                     {"CodeEx", "辅助编码"},
                                     {"PinPai", "品牌"},
                                     {"GroupName", "分组"},
                                     {"MtlType", "商品类型", Shown::Kind},
                                     {"CostPrice", "成本价", Shown::Money},
                                     {"SalePrice", "销售价", Shown::Money},
                                     {"UpAmount", "库存上限", Shown::Number},
                                     {"DownAmount", "库存下限", Shown::Number},
                                     {"BookInDate", "登记日期"},
                                     {"Remark", "备注"}};
// What the stock tab shows of a goods item's stock rows.
const ShownColumn kStockColumns[] = {{"CKName", "仓库"},
                                     {"Amount", "库存数量", Shown::Number},
                                     {"UpAmount", "库存上限", Shown::Number},
                                     {"DownAmount", "库存下限", Shown::Number}};

// The rows as read (every field as text) behind a table showing some of their fields under captions;
// the row numbers are the table's own.
class ShownModel final : public QAbstractTableModel {
public:
    template <size_t N> ShownModel(const ShownColumn (&cols)[N], const QStringList& fields) {
        QStringList lower;
        for (const QString& f : fields)
            lower << f.toLower();
        for (const ShownColumn& c : cols) {
            m_fields.push_back(int(lower.indexOf(QString::fromLatin1(c.field).toLower())));
            m_captions << QString::fromUtf8(c.caption);
            m_how.push_back(c.how);
        }
        m_money.setNumberOptions(QLocale::DefaultNumberOptions);
    }
    bool complete() const { return std::find(m_fields.begin(), m_fields.end(), -1) == m_fields.end(); }
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(m_fields.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const QByteArray& v = rows[i.row()][m_fields[size_t(i.column())]];
        switch (m_how[size_t(i.column())]) {
        case Shown::Number:
            if (!v.isEmpty()) return QString::number(v.toDouble(), 'g', 15);
            break;
        case Shown::Money:
            if (!v.isEmpty()) return m_money.toString(v.toDouble(), 'f', 2);
            break;
        case Shown::Kind: {
            static const QHash<QByteArray, QString> kinds{{"0", QStringLiteral("一般商品类")},
                                                          {"1", QStringLiteral("人工服务类")},
                                                          {"2", QStringLiteral("房间包房类")},
                                                          {"3", QStringLiteral("菜品类(经营性)")},
                                                          {"7", QStringLiteral("费用杂费类")}};
            if (auto k = kinds.constFind(v); k != kinds.cend()) return *k;
            break;
        }
        case Shown::Text:
            break;
        }
        return QString::fromUtf8(v);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, o, role);
        return m_captions.value(section);
    }
    void Reset(QList<QList<QByteArray>> r) {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    QList<QList<QByteArray>> rows;

private:
    std::vector<int> m_fields;
    QStringList m_captions;
    std::vector<Shown> m_how;
    QLocale m_money = QLocale::c();
};

// Where the bare table shows other texts, captions or columns than the grid's shown columns: empty when
// they agree cell by cell.
QString Mismatch(vgrid::FlexGrid& g, const QAbstractItemModel& m) {
    std::vector<int> cols;
    for (int c = g.FixedCols(); c < g.Cols(); ++c)
        if (!g.ColHidden(c)) cols.push_back(c);
    if (int(cols.size()) != m.columnCount())
        return QStringLiteral("%1 columns shown, bare %2").arg(cols.size()).arg(m.columnCount());
    if (g.Rows() - g.FixedRows() < m.rowCount())
        return QStringLiteral("%1 rows shown, bare %2").arg(g.Rows() - g.FixedRows()).arg(m.rowCount());
    for (int k = 0; k < int(cols.size()); ++k) {
        const QString caption = g.TextMatrix(0, cols[size_t(k)]);
        if (caption != m.headerData(k, Qt::Horizontal).toString())
            return QStringLiteral("caption %1: %2, bare %3")
                .arg(k)
                .arg(caption, m.headerData(k, Qt::Horizontal).toString());
        for (int r = 0; r < m.rowCount(); ++r) {
            const QString shown = g.Model()->DisplayText(g.FixedRows() + r, cols[size_t(k)]);
            const QString bare = m.data(m.index(r, k)).toString();
            if (shown != bare)
                return QStringLiteral("row %1, %2: %3, bare %4").arg(r).arg(caption, shown, bare);
        }
    }
    return {};
}

void goodsRun(benchmark::State& state, Engine e, int n) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    fillGoods(*bare, n);
    frmGoods w;
    w.Init(0, nullptr, nullptr);
    w.SetMsgID(1245);
    w.resize(1000, 700);
    w.show();
    QTreeWidgetItem* root = w.treeGroup->topLevelItem(0);
    const int page = mdlGridEx::QueryRows::kPageSize;
    // The list's order (the layout sorts by code), nulls first on both engines as the program orders;
    // on PostgreSQL the code index is made in that order, so the page is read along it.
    const QString sql = QStringLiteral("SELECT * FROM v_Pub_CJB WHERE 1=1 ORDER BY Code%1 LIMIT %2")
                            .arg(bare->isPg() ? QStringLiteral(" NULLS FIRST") : QString())
                            .arg(page);
    auto shownFirst = [&] {
        vgrid::FlexGrid* g = w.grdPage;
        vgrid::FlexGrid* stock = w.grdProp[0];
        return g->Rows() - g->FixedRows() >= page &&
               g->TextMatrix(g->FixedRows(), g->ColIndex(QStringLiteral("Code"))) ==
                   QStringLiteral("G0000001") &&
               w.PropMtl && w.PropMtl->Code == QStringLiteral("G0000001") &&
               stock->Rows() - stock->FixedRows() == 2;
    };
    // The previous click's list counted (untimed), as when a user clicks: a click timed while the
    // last one's count still ran would time that count too, which the bare side does not make.
    auto settled = [&] {
        QElapsedTimer t;
        t.start();
        while (w.ListRows() && !w.ListRows()->CountKnown() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    };
    // The root is clicked afresh each time; `painted` adds the grid's paint.
    auto ours = [&](bool painted) {
        return [&, painted] {
            settled();
            w.mCurGroupIndex = -2;
            return vrbench::TimedMs(
                [&] {
                    w.treeGroup_NodeClick(root);
                    if (painted) w.grdPage->repaint();
                },
                shownFirst);
        };
    };
    // The same visible work bare: a plain table of the grid's size, shown, gets the page (the first
    // row's time) and paints it (the second's); the first goods item's stock rows, read by its code in
    // the order the stock tab shows them, go into a plain table of the stock tab's grid's size.
    const QString stockSql =
        QStringLiteral("SELECT J.*, C.OrderNo FROM JXC_CKCJB AS J LEFT JOIN JXC_CK AS C ON J.CKName = C.Name "
                       "WHERE CLCode=%1 ORDER BY C.OrderNo%2, J.ID")
            .arg(bare->placeholder(1), bare->isPg() ? QStringLiteral(" NULLS FIRST") : QString());
    ShownModel model(kGoodsColumns, bare->columnNames(sql));
    ShownModel stockModel(kStockColumns, bare->columnNames(stockSql));
    const int codeField = int(bare->columnNames(sql).indexOf(
        QRegularExpression(QStringLiteral("^code$"), QRegularExpression::CaseInsensitiveOption)));
    if (!model.complete() || !stockModel.complete() || codeField < 0) {
        state.SkipWithError("the bare statements lack a shown column");
        return;
    }
    QTableView view, stockView;
    vrbench::ShowTable(view, model, w.grdPage->size());
    vrbench::ShowTable(stockView, stockModel, w.grdProp[0]->size());
    auto bareSide = [&](bool painted) {
        return [&, painted] {
            return vrbench::TimedMs([&] {
                QList<QList<QByteArray>> rows;
                bare->rows(sql, {}, [&](const QList<QByteArray>& r) { rows << r; });
                const QByteArray first = rows.isEmpty() ? QByteArray() : rows.first().at(codeField);
                model.Reset(std::move(rows));
                QList<QList<QByteArray>> stock;
                bare->rows(stockSql, {first}, [&](const QList<QByteArray>& r) { stock << r; });
                stockModel.Reset(std::move(stock));
                if (painted) view.repaint();
                return model.rowCount() == page && stockModel.rowCount() == 2;
            });
        };
    };
    // Both sides show the same texts: the window's shown columns and the bare tables, cell by cell.
    auto sameTexts = [&] {
        QString why = Mismatch(*w.grdPage, model);
        if (why.isEmpty()) why = Mismatch(*w.grdProp[0], stockModel);
        if (!why.isEmpty()) std::fprintf(stderr, "goods list: %s\n", qPrintable(why));
        return why.isEmpty();
    };
    vrbench::Paired read, shown;
    for (auto _ : state) {
        if (!vrbench::Interleave(read, 5, ours(false), bareSide(false))) {
            state.SkipWithError("a side did not do its work");
            return;
        }
        if (!sameTexts()) {
            state.SkipWithError("the bare tables show other texts than the window");
            return;
        }
        if (!vrbench::Interleave(shown, 5, ours(true), bareSide(true))) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    const QString title = QStringLiteral("goods list, first page (%1, %2 goods)")
                              .arg(QLatin1String(vrbench::EngineName(e)))
                              .arg(n);
    read.Report(state, "first_page", qPrintable(title + QStringLiteral(", bare in plain tables")));
    shown.Report(state, "shown", qPrintable(title + QStringLiteral(", both painted, bare in plain tables")));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_GoodsFirstPage", vrbench::SizesFromEnv("VR_BENCH_GOODS_ROWS", {100000}),
                               goodsRun, vrbench::PerEngineOrder::SizesFirst);
}

const bool registered = (registerAll(), true);

} // namespace
