// The designer's layout grid loading a kind's layout of 2,000 cells (200 rows of ten fields) with
// LoadTableField, painted once, against reading the same layout rows with a bare record set of the
// connection, every field of every row. Both run in turn in one run on one SQLite configuration
// database; the medians and their ratio are printed.
#include "app/session.h"
#include "bench_support.h"
#include "design/dlg_db_style.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a layout in a temporary database, then times two closures over it that each return
// milliseconds, or -1 when the data they got is not complete. One goes through the designer's
// dialog, the other straight through the connection, and both use the same connection object,
// which is also placed in gDbSys before the dialog is made. Each closure runs once untimed before
// the paired runs begin, so the first-use cost stays out of the medians.
constexpr int kLayoutRows = 200;
constexpr int kPairs = 10;
constexpr int kRuns = 15;
constexpr int kKind = 6020;

// The two tables the load reads, as the shipped configuration defines them.
const char* const kLayoutSchema = R"(table DBTblList
    ID long key
    Rows long
    Cols long
    tblName text
table DBTblField
    ID long key
    GridType long
    ObjID long
    Row long
    Col long
    Code text
    Title text
    Field text
    Style int
    RowCount int
    ColCount int
    HasButton int
    CmbStyle int
    IsLocked int
    NotNull int
    DataFormat int
    DataType int
    index ObjID
)";

// Creates the two tables, then fills them; on false, error holds the text from the schema step or
// the connection's last error.
bool makeLayout(Vollex11Conn& c, QString* error) {
    vdb::SchemaDef schema;
    if (!vdb::ParseSchema(QString::fromLatin1(kLayoutSchema), &schema, error) ||
        !vdb::CreateSchema(c, schema, error))
        return false;
    // The 2,001 inserts (one list row, 2,000 fields) share one transaction, which avoids a commit
    // per row.
    vdb::TransGuard guard(c);
    bool ok =
        c.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, Rows, Cols, tblName) Values (?, ?, ?, ?)"),
                   {kKind, 10, 2 * kPairs, QStringLiteral("EquipMent")});
    int id = 0;
    for (int r = 1; r <= kLayoutRows && ok; ++r)
        for (int k = 1; k <= kPairs && ok; ++k) {
            const QString title = QStringLiteral("字段%1_%2").arg(r).arg(k);
            // A failed insert clears ok, which ends both loops and skips the Commit below. Fields
            // take the even columns 2 to 20, and the IDs run from 1 to 2000.
            ok = c.ExecuteP(
                QStringLiteral("Insert Into DBTblField (ID, GridType, ObjID, Row, Col, Code, Title, Field, "
                               "Style, RowCount, ColCount) Values (?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 1)"),
                {++id, kKind, kKind, r, 2 * k, QStringLiteral("F%1").arg(id), title,
                 QStringLiteral("@") + title});
        }
    if (!ok || !guard.Commit()) {
        *error = c.LastError();
        return false;
    }
    return true;
}

void BM_LoadTableField(benchmark::State& state) {
    // Declared first so that it is destroyed last: the folder outlives the dialog and this
    // function's hold on the connection.
    QTemporaryDir dir;
    auto conn = std::make_shared<Vollex11Conn>();
    conn->DataSource = dir.filePath(QStringLiteral("vrcfg.sys"));
    conn->CreateIfMissing = true;
    QString error;
    if (!conn->Open() || !makeLayout(*conn, &error)) {
        state.SkipWithError(qPrintable(conn->LastError() + error));
        return;
    }
    gDbSys = conn;
    dlgDBStyle d;
    d.resize(1000, 700);
    d.show();
    const auto load = [&] {
        QElapsedTimer t;
        t.start();
        d.LoadTableField(kKind);
        d.grdField->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        // Checked after the clock is read, so it costs no measured time. The grid must have 201
        // rows, one more than the layout, and its last cell, row 200 column 20, must read
        // "@字段200_10".
        const bool whole = d.grdField->Rows() == kLayoutRows + 1 &&
                           d.grdField->TextMatrix(kLayoutRows, 2 * kPairs) ==
                               QStringLiteral("@字段%1_%2").arg(kLayoutRows).arg(kPairs);
        return whole ? ms : -1.0;
    };
    const auto bare = [&] {
        QElapsedTimer t;
        t.start();
        auto rs = conn->OpenRecordsetP(
            QStringLiteral("Select * From DBTblField Where ObjID =? Order By Row,Col"), {kKind});
        long long cells = 0;
        // A null record set leaves cells at 0, so the run returns -1 instead of a very short time.
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            for (int i = 0; i < rs->FieldCount(); ++i)
                benchmark::DoNotOptimize(rs->Value(i));
            // Counts records, not field values: one per layout cell, 200 * 10 = 2,000.
            ++cells;
        }
        const double ms = t.nsecsElapsed() / 1e6;
        return cells == kLayoutRows * kPairs ? ms : -1.0;
    };
    load(); // warm: fonts, the engine's pages, the statements
    bare();
    vrbench::Paired p;
    // The benchmark is registered with one iteration, so this body runs once; the repeats come
    // from kRuns.
    for (auto _ : state)
        if (!vrbench::Interleave(p, kRuns, load, bare)) state.SkipWithError("cells missing");
    state.counters["cells"] = kLayoutRows * kPairs;
    p.Report(state, "layout",
             "designer layout grid of 2,000 cells (bare: the same rows through a record set)");
    gDbSys.reset();
}
BENCHMARK(BM_LoadTableField)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
