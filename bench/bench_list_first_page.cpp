// The record list window's first page of a 100,000-row equipment kind on SQLite, as the user opens
// it (set up from the shipped configuration, loaded, painted), beside the bare engine reading the
// same first page of the same view:
//   ratio  time until the window has painted its first page / the bare first page.
#include "app/session.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;

// Times the query on a read-only connection of its own and returns the fastest of 20 passes in
// milliseconds, so the slower passes that first fill SQLite's page cache don't count.
double bareFirstPageMs(const QString& file) {
    sqlite3* s = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &s, SQLITE_OPEN_READONLY, nullptr);
    double best = 1e9;
    QElapsedTimer t;
    for (int i = 0; i < 20; ++i) {
        t.start();
        sqlite3_stmt* st = nullptr;
        // Prepared anew in each pass, so parsing and planning count towards the time as well as
        // the reading.
        sqlite3_prepare_v2(s, "SELECT * FROM v_EquipMent WHERE ID>0 ORDER BY Code LIMIT 301", -1, &st,
                           nullptr);
        // Asking for text makes SQLite convert the numeric columns too, and DoNotOptimize keeps
        // the compiler from dropping the unused result.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int f = 0; f < sqlite3_column_count(st); ++f)
                benchmark::DoNotOptimize(sqlite3_column_text(st, f));
        sqlite3_finalize(st);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    sqlite3_close(s);
    return best;
}

void firstPage(benchmark::State& state) {
    QTemporaryDir dir;
    vrtest::TempDatabase db(vdb::Engine::SQLite);
    QString error;
    // Leaves before any global is set, so there is nothing to put back.
    if (!db.ok() || !vrtest::CreateShippedSchema(*db.conn, "tmpvr", &error)) {
        state.SkipWithError("no account set");
        return;
    }
    // Padding to six digits makes text order equal ID order: 42 gives E000042 and the last row
    // E100000. The check for E000001 below rests on this. The index is created after the insert,
    // so it is built once over the full table.
    db.conn->ExecuteScript(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO EquipMent (ID,Code,Name,GroupID,Price,UseState) SELECT i, 'E' || "
                       "substr('000000' || i, -6), '设备' || i, 1 + i % 4, i * 1.5, '在用' FROM n;"
                       "CREATE INDEX EquipCode ON EquipMent(Code);")
            .arg(kRows));
    const QString cfg = dir.filePath(QStringLiteral("vrcfg.sys"));
    QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfg);
    // QFile::copy carries the source's permissions over, and a read-only template would give a
    // read-only copy.
    QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner);
    auto sys = std::make_shared<Vollex11Conn>();
    sys->DataSource = cfg;
    sys->Open();
    mdlReg::SetUserStorePath(dir.filePath(QStringLiteral("user.ini")));
    gDbSys = sys;
    gSession.SysVer = 15;
    gSession.DbConn = db.conn;
    gSession.IsAdmin = true;

    Vollex11Conn settings;
    db.Configure(settings);
    const double bare = bareFirstPageMs(settings.DataSource);
    double best = 1e9;
    bool shown = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        frmDocument w(QStringLiteral("dlgCustomer"));
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        w.SetSqlCont(QStringLiteral("ID>0")); // every record: no limit to the newest
        w.resize(1000, 700);
        w.show();
        // Paints at once instead of waiting for the event loop, so the time taken next includes
        // the drawing.
        w.grdPage->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        // Read after the clock, so the check isn't in ms. One wrong pass keeps shown false;
        // FixedRows() is the index of the first row below the headings.
        shown = shown &&
                w.grdPage->TextMatrix(w.grdPage->FixedRows(), w.grdPage->ColIndex(QStringLiteral("Code"))) ==
                    QStringLiteral("E000001");
        w.close();
    }
    if (!shown) state.SkipWithError("the first page did not show the first record");
    state.counters["first_ms"] = best;
    state.counters["bare_ms"] = bare;
    // A best of 30 ms against a bare 1.5 ms gives 20.
    state.counters["ratio"] = best / bare;
    std::printf("list window first page of %d rows: %.1f ms, bare engine %.2f ms, ratio %.1f\n", kRows, best,
                bare, best / bare);
    // These globals outlive the function and would hold both connections open after db and dir are
    // gone.
    gSession.DbConn.reset();
    gDbSys.reset();
}

} // namespace

BENCHMARK(firstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
