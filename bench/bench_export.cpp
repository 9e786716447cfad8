// A 100,000 × 20 grid saved as an .xlsx workbook and as comma text, against bare loops doing the
// same: the library's own constant-memory writer fed every cell of the grid (numbers as numbers),
// and a plain write of the cells joined by commas. Both sides read the same grid, in turn, in one
// run; the medians and their ratio are printed.
#include "bench_support.h"
#include "io/grid_save.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/xlsxwriter_api.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;
constexpr int kRuns = 5;

// Every other column numeric (codes, names and prices as a ledger has them).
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
        for (int r = 1; r <= kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                grid->SetTextMatrix(r, c,
                                    c % 2 ? QString::number(r * 1.25 + c, 'f', 2)
                                          : QStringLiteral("设备%1-%2").arg(r).arg(c));
        return grid;
    }();
    return *g;
}

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

double bareXlsx(const vgrid::FlexGrid& g, const QString& path) {
    QElapsedTimer t;
    t.start();
    const voffice::LxwApi* x = voffice::Lxw();
    lxw_workbook_options o;
    std::memset(&o, 0, sizeof o);
    o.constant_memory = LXW_TRUE;
    lxw_workbook* book = x->workbook_new_opt(QFile::encodeName(path).constData(), &o);
    lxw_worksheet* sheet = x->workbook_add_worksheet(book, nullptr);
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const QString text = g.TextMatrix(r, c);
            if (r > 0 && c % 2)
                x->worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), text.toDouble(), nullptr);
            else
                x->worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(),
                                          nullptr);
        }
    if (x->workbook_close(book) != LXW_NO_ERROR) return -1;
    return msSince(t);
}

double bareCsv(const vgrid::FlexGrid& g, const QString& path) {
    QElapsedTimer t;
    t.start();
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return -1;
    QByteArray line;
    for (int r = 0; r <= kRows; ++r) {
        line.clear();
        for (int c = 0; c < kCols; ++c) {
            if (c) line += ',';
            line += g.TextMatrix(r, c).toUtf8();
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
            [&] { return bare(g, bareFile); });
        if (!ok) state.SkipWithError("a file was not written");
    }
    p.Report(state, fileKind, label);
}

void BM_GridToXlsx(benchmark::State& state) {
    gridToFile(
        state, "xlsx", "grid 100,000 × 20 to .xlsx",
        [](const vgrid::FlexGrid& g, const QString& f) { return mdlIO::SaveGridXlsx(g, f); }, bareXlsx);
}
BENCHMARK(BM_GridToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GridToCsv(benchmark::State& state) {
    gridToFile(
        state, "csv", "grid 100,000 × 20 to CSV",
        [](const vgrid::FlexGrid& g, const QString& f) { return mdlIO::SaveGridCsv(g, f); }, bareCsv);
}
BENCHMARK(BM_GridToCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
