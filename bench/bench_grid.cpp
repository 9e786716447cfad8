// 100,000 rows of an SQLite table into the grid through the record set, then to the last row:
// as a virtual source (rows asked for as shown), by copying every row into the cells, and beside
// them the same rows read with bare sqlite3.
#include "bench_support.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kFields = vrbench::kEquipFields;

const QString& benchFile() {
    return vrbench::EquipFile(kRows);
}

// Grid column c (1-based data columns) shows field c - 1 of the record at the row.
class RecordsetSource : public vgrid::FlexDataSource {
public:
    explicit RecordsetSource(RecordsetPtr rs) : m_rs(std::move(rs)), m_count(m_rs->RecordCount()) {}
    int RowCount() const override { return m_count; }
    QString CellText(int row, int col) const override {
        if (col == 0) return QString::number(row + 1);
        if (m_rs->AbsolutePosition() != row + 1) m_rs->SetAbsolutePosition(row + 1);
        return m_rs->Value(col - 1).toString();
    }

private:
    RecordsetPtr m_rs;
    int m_count;
};

void prepareGrid(FlexGrid& g) {
    g.resize(800, 600);
    g.SetCols(kFields + 1);
    g.SetRows(1);
    g.show();
}

void BM_GridVirtualToLastRow(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state) {
        FlexGrid g;
        prepareGrid(g);
        g.SetDataSource(std::make_shared<RecordsetSource>(
            c.OpenRecordset(QStringLiteral("Select * From Equip Order By ID"))));
        g.ShowCell(g.Rows() - 1, 1);
        g.repaint();
        benchmark::DoNotOptimize(g.TextMatrix(g.Rows() - 1, 2));
    }
}
BENCHMARK(BM_GridVirtualToLastRow)->Unit(benchmark::kMillisecond);

void BM_GridCopyRowsToLastRow(benchmark::State& state) {
    Vollex11Conn c;
    c.DataSource = benchFile();
    c.Open();
    for (auto _ : state) {
        FlexGrid g;
        prepareGrid(g);
        RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From Equip Order By ID"));
        g.SetRedraw(false);
        g.SetRows(1 + rs->RecordCount());
        for (int r = 1; !rs->EOF_(); ++r, rs->MoveNext()) {
            g.SetTextMatrix(r, 0, QString::number(r));
            for (int f = 0; f < kFields; ++f)
                g.SetTextMatrix(r, f + 1, rs->Value(f).toString());
        }
        g.SetRedraw(true);
        g.ShowCell(g.Rows() - 1, 1);
        g.repaint();
        benchmark::DoNotOptimize(g.TextMatrix(g.Rows() - 1, 2));
    }
}
BENCHMARK(BM_GridCopyRowsToLastRow)->Unit(benchmark::kMillisecond);

void BM_Sqlite3ReadRows(benchmark::State& state) {
    vrbench::ReadAllRowsBare(state, benchFile());
}
BENCHMARK(BM_Sqlite3ReadRows)->Unit(benchmark::kMillisecond);

} // namespace
