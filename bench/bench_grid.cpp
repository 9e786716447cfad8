// 100,000 rows of an SQLite table into the grid through the record set, then to the last row:
// as a virtual source (rows asked for as shown), by copying every row into the cells, and beside
// them the same rows read with bare sqlite3.
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 5;

const QString& benchFile() {
    static QTemporaryDir dir;
    static QString path = [] {
        const QString p = dir.filePath(QStringLiteral("grid.sys"));
        Vollex11Conn c;
        c.DataSource = p;
        c.CreateIfMissing = true;
        c.Open();
        c.ExecuteScript(QStringLiteral(
            "CREATE TABLE Equip (ID INTEGER PRIMARY KEY, Code TEXT COLLATE NOCASE, Name TEXT COLLATE NOCASE, "
            "Price DOUBLE, BuyDate DATETEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO Equip SELECT i, 'E' || i, '设备' || i, i * 1.5, '2024-01-01 00:00:00' FROM n;"));
        return p;
    }();
    return path;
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
    sqlite3* db = nullptr;
    sqlite3_open_v2(benchFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Equip ORDER BY ID", -1, &st, nullptr);
        long long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int f = 0; f < kFields; ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(st, f));
            ++n;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3ReadRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
