// 100,000 mapped rows imported into the equipment table by the import's writer, against the bare
// engine inserting the same columns by multi-row INSERT statements in one transaction (and, on
// PostgreSQL, by one COPY), the sides timed in turn (wall time, medians), on SQLite and PostgreSQL. Reading the same rows from an .xlsx workbook and a CSV file is timed beside.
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

const QString kBareColumns = QStringLiteral("ID,GroupID,ObjID,Code,Name,Price,BuyDate,UseState,Department");
constexpr int kBareColumnCount = 9;

// One row's values as the writer stores them.
QVector<QByteArray> bareValues(int id, const QStringList& r) {
    return {QByteArray::number(id), "1", "1", r[0].toUtf8(), r[1].toUtf8(), r[2].toUtf8(),
            (r[3] + QStringLiteral(" 00:00:00")).toUtf8(), r[4].toUtf8(), r[5].toUtf8()};
}

// The same rows by multi-row INSERT statements of 1,000 rows, every value bound, each text
// prepared once, in one transaction.
bool bareInsert(vrbench::Bare& bare, const mdlIO::ImpRows& rows) {
    vrbench::BareRows lines(bare, QStringLiteral("INSERT INTO EquipMent (") + kBareColumns + QLatin1Char(')'),
                            kBareColumnCount, [](const QString& mark, int) { return mark; });
    bare.run(QStringLiteral("BEGIN"));
    int id = 1;
    for (const QStringList& r : rows.cells) lines.add(bareValues(id++, r));
    lines.flush();
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

// PostgreSQL's bulk load of the same rows: one COPY in one transaction.
bool bareCopy(vrbench::Bare& bare, const mdlIO::ImpRows& rows) {
    QByteArray data;
    data.reserve(rows.cells.size() * 96);
    int id = 1;
    for (const QStringList& r : rows.cells) {
        const QVector<QByteArray> values = bareValues(id++, r);
        for (int c = 0; c < values.size(); ++c) {
            if (c) data += '\t';
            data += values[c]; // the made texts hold no tab, newline or backslash
        }
        data += '\n';
    }
    bare.run(QStringLiteral("BEGIN"));
    bare.copyIn(QStringLiteral("COPY EquipMent (") + kBareColumns + QStringLiteral(") FROM STDIN"), data);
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
    const auto ours = [&] {
        if (!empty()) return -1.0;
        return vrbench::TimedMs([&] {
            const mdlIO::ImpResult r = mdlIO::ProcInsDataEx(conn, target, rows, {});
            return r.completed && r.imported == n;
        });
    };
    const auto stored = [&] { return conn.Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt() == n; };
    const QString engine = QLatin1String(vrbench::EngineName(e));
    vrbench::Paired inserts, copies;
    for (auto _ : state) {
        bool ok = vrbench::Interleave(
                      inserts, 3, ours,
                      [&] { return empty() ? vrbench::TimedMs([&] { return bareInsert(*bare, rows); }) : -1.0; }) &&
                  stored();
        // Against the server's bulk load as well.
        if (ok && bare->isPg())
            ok = vrbench::Interleave(
                     copies, 3, ours,
                     [&] { return empty() ? vrbench::TimedMs([&] { return bareCopy(*bare, rows); }) : -1.0; }) &&
                 stored();
        if (!ok) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    inserts.Report(state, "import",
                   qPrintable(QStringLiteral("import of %1 mapped rows (%2, bare: multi-row INSERT)").arg(n).arg(engine)));
    if (bare->isPg())
        copies.Report(state, "import_copy",
                      qPrintable(QStringLiteral("import of %1 mapped rows (%2, bare: COPY)").arg(n).arg(engine)));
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
