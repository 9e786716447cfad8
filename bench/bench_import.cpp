// 100,000 mapped rows imported into the equipment table by the import's writer (one transaction,
// each row nested in its own), against the bare engine inserting the same columns with one prepared
// statement in one transaction, the two timed in turn (wall time, medians), on SQLite and
// PostgreSQL. Reading the same rows from an .xlsx workbook and a CSV file is timed beside.
// VR_BENCH_IMPORT_ROWS sets the number of rows (default 100000).
#include "bench_engine_db.h"
#include "bench_per_engine.h"
#include "io/imp_readers.h"
#include "io/imp_writers.h"
#include "platform/office/csv_file.h"
#include "platform/office/workbook.h"
#include "platform/office/xlsx_writer.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;

const QStringList kImpKeys{"Code", "Name", "Price", "BuyDate", "UseState", "Department"};

mdlIO::ImpRows importRows(int n) {
    mdlIO::ImpRows rows;
    rows.keys = kImpKeys;
    rows.cells.reserve(n);
    for (int i = 1; i <= n; ++i)
        rows.cells << QStringList{QStringLiteral("E%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("设备%1").arg(i),
                                  QString::number(i * 1.5), QStringLiteral("2024-01-%1").arg(1 + i % 28),
                                  QStringLiteral("在用"), QStringLiteral("生产部")};
    return rows;
}

// The same rows as the writer stores them, through one prepared statement.
bool bareInsert(vrbench::Bare& bare, const mdlIO::ImpRows& rows) {
    QStringList marks;
    for (int i = 1; i <= 9; ++i) marks << bare.placeholder(i);
    const QString sql = QStringLiteral("INSERT INTO EquipMent (ID,GroupID,ObjID,Code,Name,Price,BuyDate,UseState,"
                                       "Department) VALUES (") +
                        marks.join(QLatin1Char(',')) + QStringLiteral(")");
    bare.run(QStringLiteral("BEGIN"));
    int id = 1;
    for (const QStringList& r : rows.cells) {
        const QVector<QByteArray> p{QByteArray::number(id++), "1", "1", r[0].toUtf8(), r[1].toUtf8(), r[2].toUtf8(),
                                    (r[3] + QStringLiteral(" 00:00:00")).toUtf8(), r[4].toUtf8(), r[5].toUtf8()};
        bare.run(sql, p);
    }
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

void importRun(benchmark::State& state, Engine e, int n) {
    vrbench::BenchDb db(e);
    if (!db.ready(state)) return;
    vrbench::Bare* bare = db.bare.get();
    vdb::Vollex11Conn& conn = db.conn();
    const mdlIO::ImpRows rows = importRows(n);
    mdlIO::ImpTarget target;
    target.table = QStringLiteral("EquipMent");
    target.groupID = 1;
    const auto empty = [&] { return conn.Execute(QStringLiteral("Delete From EquipMent")); };
    vrbench::RunPaired(
        state, 3,
        [&] {
            if (!empty()) return -1.0;
            return vrbench::TimedMs([&] {
                const mdlIO::ImpResult r = mdlIO::ProcInsDataEx(conn, target, rows, {});
                return r.completed && r.imported == n;
            });
        },
        [&] { return empty() ? vrbench::TimedMs([&] { return bareInsert(*bare, rows); }) : -1.0; }, "import",
        QStringLiteral("import of %1 mapped rows (%2)").arg(n).arg(QLatin1String(vrbench::EngineName(e))),
        [&] {
            const int stored = conn.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt();
            return stored == n;
        });
}

// Reading the rows back from the two file kinds the dialog offers most.
void readRun(benchmark::State& state, int n) {
    QTemporaryDir dir;
    const mdlIO::ImpRows rows = importRows(n);
    voffice::Workbook book;
    voffice::Worksheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
    for (int c = 0; c < kImpKeys.size(); ++c) sheet.setValue(1, c + 1, kImpKeys[c]);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < kImpKeys.size(); ++c) sheet.setValue(r + 2, c + 1, rows.cells[r][c]);
    const QString xlsx = dir.filePath(QStringLiteral("rows.xlsx")), csv = dir.filePath(QStringLiteral("rows.csv"));
    if (!voffice::WriteXlsx(book, xlsx) || !voffice::WriteCsv(sheet, csv)) {
        state.SkipWithError("the files could not be written");
        return;
    }
    for (auto _ : state) {
        for (const auto& [kind, path, name] :
             {std::tuple{int(mdlIO::ImpSheetFile), xlsx, "xlsx"}, std::tuple{int(mdlIO::ImpCsvFile), csv, "csv"}}) {
            std::vector<double> times;
            for (int i = 0; i < 3; ++i) {
                QList<QStringList> read;
                QElapsedTimer t;
                t.start();
                if (!mdlIO::ReadImpRows(kind, path, QStringLiteral("Sheet1"), read) || read.size() != n + 1) {
                    state.SkipWithError("a file did not read back");
                    return;
                }
                times.push_back(t.nsecsElapsed() / 1e6);
            }
            const double ms = vrbench::Median(times);
            state.counters[std::string("read_") + name + "_ms"] = ms;
            std::printf("| reading %d rows from .%s | %.3f ms | | |\n", n, name, ms);
            std::fflush(stdout);
        }
    }
}

void registerAll() {
    for (const int n : vrbench::SizesFromEnv("VR_BENCH_IMPORT_ROWS", {100000})) {
        vrbench::RegisterPerEngine("BM_Import", {n}, importRun);
        benchmark::RegisterBenchmark((std::string("BM_ImportRead/") + std::to_string(n)).c_str(),
                                     [n](benchmark::State& s) { readRun(s, n); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = (registerAll(), true);

} // namespace
