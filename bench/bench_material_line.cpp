// Material lines of 10,000 stored rows of the shipped line table: each row loaded into a new line
// through Serial, and each line written into a grid row with its computed cells, against reading
// the same record set's fields bare (every value of every row, nothing converted or kept). The two
// run in turn; the medians and their ratio are printed.
#include "app/sys_parms.h"
#include "bench_support.h"
#include "data/material_line.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10000;
constexpr int kRuns = 9;

// A file with the shipped line table holding kLines lines.
const QString& linesFile() {
    // Both statics last for the whole process, so the table is filled on the first call only, and
    // the directory with its file is removed at exit.
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty()) return file;
    file = dir.filePath(QStringLiteral("lines.sys"));
    Vollex11Conn c;
    c.DataSource = file;
    c.CreateIfMissing = true;
    c.Open();
    vdb::SchemaDef all, some;
    QString error;
    if (!vdb::ParseSchemaFile(QStringLiteral(VR_SOURCE_DIR "/schema/tmpvr.schema"), &all, &error))
        qFatal("schema: %s", qPrintable(error));
    // The schema file is parsed whole, but only this one table is created in the bench file.
    some.tables << *all.table(QStringLiteral("JXC_IOCKCJB"));
    if (!vdb::CreateSchema(c, some, &error)) qFatal("schema: %s", qPrintable(error));
    // One transaction spans all the inserts; otherwise each row would be committed on its own and
    // the fill would be far slower.
    c.BeginTrans();
    // The condition matches no row: the record set opens empty and serves only to add rows.
    RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From JXC_IOCKCJB Where 1=-1"));
    for (int i = 1; i <= kLines; ++i) {
        clsMtl m;
        m.ID = i;
        m.OrderNo = i;
        // Integer division groups the lines into bills: i = 1 to 19 give CK0, 20 to 39 give CK1,
        // and 10000 alone gives CK500.
        m.BillCode = QStringLiteral("CK%1").arg(i / 20);
        m.Code = QStringLiteral("M%1").arg(i % 500);
        m.name = QStringLiteral("材料%1").arg(i % 500);
        m.Unit = QStringLiteral("个");
        m.SetFZUnit(QStringLiteral("箱=6=24"));
        m.Amount = i % 97 + 0.5;
        m.SetOriginPrice(10 + i % 13);
        m.SetAgio(0.9);
        m.Cess = 13;
        m.Remark = QStringLiteral("备注");
        rs->AddNew();
        // With false, Serial writes the line's fields into the row begun by AddNew, so it must run
        // before Update stores that row.
        m.Serial(false, *rs);
        if (!rs->Update()) qFatal("save: %s", qPrintable(rs->LastError()));
    }
    c.CommitTrans();
    return file;
}

void BM_MaterialLines(benchmark::State& state) {
    gParms.MoneyLen = 2;
    Vollex11Conn c;
    c.DataSource = linesFile();
    c.Open();
    RecordsetPtr rs = c.OpenRecordset(QStringLiteral("Select * From JXC_IOCKCJB Order By ID"));
    // The count must match exactly: the load below stores rows by a running index into a vector of
    // kLines entries without a bounds check.
    if (!rs || rs->RecordCount() != kLines) {
        state.SkipWithError("no lines");
        return;
    }
    const int fields = rs->FieldCount();
    FlexGrid g;
    const QStringList keys{"Code",     "Name",     "Unit",        "Amount", "UBAmount",
                           "UAmount1", "UAmount2", "OriginPrice", "Agio",   "CJPrice",
                           "Cess",     "Price",    "SumCess",     "SumP",   "Remark"};
    // Row 0 and column 0 stay free, so keys[0] (Code) sits in column 1 and lines[i] in row i + 1.
    g.SetCols(int(keys.size()) + 1);
    g.SetRows(kLines + 1);
    for (int i = 0; i < keys.size(); ++i)
        g.SetColKey(i + 1, keys[i]);
    // Filled by the load runs and then read by the grid runs, so the load has to come first.
    std::vector<MtlPtr> lines(kLines);

    // The same record set's fields read bare.
    const auto bare = [&] {
        QElapsedTimer t;
        t.start();
        qint64 seen = 0;
        // The record set is shared and each pass leaves it at the end, hence the rewind before
        // every run.
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            for (int f = 0; f < fields; ++f)
                seen += rs->Value(f).isValid();
        // Keeps the compiler from dropping the reads, whose count is otherwise unused.
        benchmark::DoNotOptimize(seen);
        return t.nsecsElapsed() / 1e6;
    };
    vrbench::Paired load, grid;
    bool ok = false, ok2 = false;
    for (auto _ : state) {
        ok = vrbench::Interleave(
            load, kRuns,
            [&] {
                QElapsedTimer t;
                t.start();
                int i = 0;
                for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
                    auto m = std::make_shared<clsMtl>();
                    m->Serial(true, *rs);
                    // From the second run on, this also releases the line of the run before,
                    // within the timed span.
                    lines[i++] = std::move(m);
                }
                const double ms = t.nsecsElapsed() / 1e6;
                // Checked after the clock is read; -1 stands for a failed run. Rows come ordered
                // by ID, so the last line must carry ID 10000.
                return i == kLines && lines.back()->ID == kLines ? ms : -1;
            },
            bare);
        ok2 = vrbench::Interleave(
            grid, kRuns,
            [&] {
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < kLines; ++i)
                    mdlMtl::UpdateMtlToGrid(&g, lines[i], i + 1, true);
                const double ms = t.nsecsElapsed() / 1e6;
                // The last grid row must show the last line's code, here M0, as 10000 % 500 is 0.
                return g.TextMatrix(kLines, 1) == lines.back()->Code ? ms : -1;
            },
            bare);
    }
    if (!ok || !ok2) state.SkipWithError("lines not loaded or not shown");
    state.counters["lines"] = kLines;
    load.Report(state, "serial", "material lines: 10,000 rows loaded through Serial (bare: the fields read)");
    grid.Report(state, "grid",
                "material lines: 10,000 lines into grid rows with computed cells (bare: the fields read)");
}
// One iteration is enough, since the repeats happen inside Interleave, which is given kRuns.
BENCHMARK(BM_MaterialLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
