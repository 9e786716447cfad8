// A 100,000 × 20 grid, loaded from an SQLite table, saved as an .xlsx workbook and as comma text,
// against a careful program doing the same visible work from the same rows held as plain values
// (read from the database once, before the timing, as the grid holds its rows before its save):
// written with the library's own constant-memory writer (numbers as numbers), or as the comma text
// of the texts the grid shows, made from the numbers before the timing too (the grid holds its cells
// as text). Both sides run in turn in one run; the medians and their ratio are printed.
#include "bench_support.h"
#include "io/grid_save.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/xlsxwriter_api.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;
constexpr int kRuns = 5;

// Every other column numeric (codes, names and prices as a ledger has them): C1 text, C2 a
// price, … as the columns of table Lines.
const QString& linesFile() {
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString p = dir.filePath(QStringLiteral("lines.sys"));
        QString cols, values;
        for (int c = 0; c < kCols; ++c) {
            cols += QStringLiteral("%1C%2 %3").arg(c ? ", " : "").arg(c + 1).arg(c % 2 ? "DOUBLE" : "TEXT");
            values += c % 2 ? QStringLiteral(", i * 1.25 + %1").arg(c) : QStringLiteral(", '设备' || i || '-%1'").arg(c);
        }
        Vollex11Conn conn;
        conn.DataSource = p;
        conn.CreateIfMissing = true;
        conn.Open();
        conn.ExecuteScript(QStringLiteral("CREATE TABLE Lines (ID INTEGER PRIMARY KEY, %1);"
                                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                          "INSERT INTO Lines SELECT i%3 FROM n;")
                               .arg(cols)
                               .arg(kRows)
                               .arg(values));
        return p;
    }();
    return file;
}

constexpr const char* kSelect = "SELECT C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, "
                                "C17, C18, C19, C20 FROM Lines ORDER BY ID";

// The grid as a list window shows the table: titles, then every row, prices with two decimals.
vgrid::FlexGrid& benchGrid() {
    static vgrid::FlexGrid* g = [] {
        auto* grid = new vgrid::FlexGrid;
        grid->SetCols(kCols);
        grid->SetRows(kRows + 1);
        grid->SetFixedRows(1);
        grid->SetFixedCols(0);
        for (int c = 0; c < kCols; ++c) {
            grid->SetTextMatrix(0, c, QStringLiteral("列%1").arg(c + 1));
            if (c % 2) grid->SetColDataType(c, vgrid::DataType::Double);
        }
        sqlite3* db = vrbench::OpenBareSqlite(linesFile(), true);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        for (int r = 1; sqlite3_step(st) == SQLITE_ROW; ++r)
            for (int c = 0; c < kCols; ++c)
                grid->SetTextMatrix(r, c,
                                    c % 2 ? QString::number(sqlite3_column_double(st, c), 'f', 2)
                                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return grid;
    }();
    return *g;
}

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// The titles as the grid heads its columns.
QByteArray title(int c) { return QStringLiteral("列%1").arg(c + 1).toUtf8(); }

// The table's rows as plain values: the text columns' UTF-8 and the number columns' doubles, row by
// row, in the columns' order; and the numbers as the grid shows them (two decimals).
struct PlainRows {
    std::vector<QByteArray> texts;
    std::vector<double> numbers;
    std::vector<QByteArray> shownNumbers;
};
const PlainRows& plainRows() {
    static const PlainRows rows = [] {
        PlainRows p;
        p.texts.reserve(size_t(kRows) * kCols / 2);
        p.numbers.reserve(size_t(kRows) * kCols / 2);
        sqlite3* db = vrbench::OpenBareSqlite(linesFile(), true);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < kCols; ++c) {
                if (c % 2)
                    p.numbers.push_back(sqlite3_column_double(st, c));
                else
                    p.texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
        p.shownNumbers.reserve(p.numbers.size());
        char shown[64];
        for (const double v : p.numbers)
            p.shownNumbers.emplace_back(shown, std::snprintf(shown, sizeof shown, "%.2f", v));
        return p;
    }();
    return rows;
}

double bareXlsx(const QString& path) {
    const PlainRows& rows = plainRows();
    QElapsedTimer t;
    t.start();
    const voffice::LxwApi* x = voffice::Lxw();
    lxw_workbook_options o;
    std::memset(&o, 0, sizeof o);
    o.constant_memory = LXW_TRUE;
    lxw_workbook* book = x->workbook_new_opt(QFile::encodeName(path).constData(), &o);
    lxw_worksheet* sheet = x->workbook_add_worksheet(book, nullptr);
    for (int c = 0; c < kCols; ++c) x->worksheet_write_string(sheet, 0, lxw_col_t(c), title(c).constData(), nullptr);
    size_t text = 0, number = 0;
    for (lxw_row_t r = 1; r <= lxw_row_t(kRows); ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 2) {
                // The value as the grid shows it: two decimals.
                const double v = std::round(rows.numbers[number++] * 100) / 100;
                x->worksheet_write_number(sheet, r, lxw_col_t(c), v, nullptr);
            } else {
                x->worksheet_write_string(sheet, r, lxw_col_t(c), rows.texts[text++].constData(), nullptr);
            }
        }
    if (x->workbook_close(book) != LXW_NO_ERROR) return -1;
    return msSince(t);
}

double bareCsv(const QString& path) {
    const PlainRows& rows = plainRows();
    QElapsedTimer t;
    t.start();
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return -1;
    QByteArray line;
    for (int c = 0; c < kCols; ++c) line += (c ? "," : "") + title(c);
    line += "\r\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), f);
    size_t text = 0, number = 0;
    for (int r = 0; r < kRows; ++r) {
        line.clear();
        for (int c = 0; c < kCols; ++c) {
            if (c) line += ',';
            line += c % 2 ? rows.shownNumbers[number++] : rows.texts[text++];
        }
        line += "\r\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), f);
    }
    std::fclose(f);
    return msSince(t);
}

// The program's save of the grid against the bare writer of the same file kind, in turn.
template <typename Ours, typename Bare>
void gridToFile(benchmark::State& state, const char* fileKind, const char* label, Ours ours, Bare bare) {
    const vgrid::FlexGrid& g = benchGrid();
    plainRows(); // read before the timing, as the grid was
    QTemporaryDir dir;
    const QString oursFile = dir.filePath(QStringLiteral("ours.") + QLatin1String(fileKind));
    const QString bareFile = dir.filePath(QStringLiteral("bare.") + QLatin1String(fileKind));
    vrbench::Paired p;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            p, kRuns,
            [&] {
                QElapsedTimer t;
                t.start();
                return ours(g, oursFile) ? msSince(t) : -1;
            },
            [&] { return bare(bareFile); });
        if (!ok) state.SkipWithError("a file was not written");
    }
    p.Report(state, fileKind, label);
}

void BM_GridToXlsx(benchmark::State& state) {
    gridToFile(
        state, "xlsx", "grid 100,000 × 20 to .xlsx (bare: from plain values)",
        [](const vgrid::FlexGrid& g, const QString& f) { return mdlIO::SaveGridXlsx(g, f); }, bareXlsx);
}
BENCHMARK(BM_GridToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GridToCsv(benchmark::State& state) {
    gridToFile(
        state, "csv", "grid 100,000 × 20 to CSV (bare: from the shown texts)",
        [](const vgrid::FlexGrid& g, const QString& f) { return mdlIO::SaveGridCsv(g, f); }, bareCsv);
}
BENCHMARK(BM_GridToCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
