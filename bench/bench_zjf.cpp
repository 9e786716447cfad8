// The monthly depreciation run and the fixed-asset register analysis over 100,000 equipment rows on
// SQLite and PostgreSQL, each against the bare engine running the same statements in one
// transaction (the same calculator for each line, statements prepared once, every value bound, the
// computed rows by multi-row INSERT statements of 1,000 rows),
// the two timed in turn (wall time, medians). VR_BENCH_ZJF_ROWS sets the sizes (default 100000).
#include "bench_per_engine.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "records/equip/zjf_calc.h"
#include "records/equip/zjf_run.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

constexpr int kYear = 2025, kMonth = 6;
const QByteArray kBatchDate = "2025-06-28";

QList<int> zjfSizes() { return vrbench::SizesFromEnv("VR_BENCH_ZJF_ROWS", {100000}); }

// Every ledger row depreciates by straight line and has one approved register line.
bool prepare(Ledger& ledger) {
    return ledger.conn->Execute(
               QStringLiteral("Update EquipMent Set ZJType=1, ZJMethod='平均年限法', UseYears=5, "
                              "JRate=5, EndValue=OriginValue*0.05, DelFlag=0")) &&
           ledger.conn->Execute(
               QStringLiteral("Insert Into Equip_ZCIO (ObjID, BillDate, Amount1, SumP1, Amount2, SumP2, "
                              "AuthStatus) Select ID, BeginDate, 1, OriginValue, 0, 0, '办理审结' From "
                              "EquipMent")) &&
           ledger.conn->Execute(QStringLiteral("ANALYZE"));
}

// The run's statements on the bare engine: the month's lines replaced, each computed and written,
// the totals and the cost rows.
bool bareRun(vrbench::Bare& bare, const QByteArray& batch) {
    const auto p = [&](int i) { return bare.placeholder(i); };
    bare.run(QStringLiteral("BEGIN"));
    bare.run(
        QStringLiteral(
            "DELETE FROM Equip_FY WHERE ZJID>0 AND ZJID IN (SELECT ID FROM Equip_ZJDetail WHERE ZJYear=%1 "
            "AND ZJMonth=%2)")
            .arg(p(1), p(2)),
        {QByteArray::number(kYear), QByteArray::number(kMonth)});
    bare.run(QStringLiteral("DELETE FROM Equip_ZJDetail WHERE ZJYear=%1 AND ZJMonth=%2").arg(p(1), p(2)),
             {QByteArray::number(kYear), QByteArray::number(kMonth)});
    // Each line computed from its equipment row and inserted whole with its key, one prepared
    // statement per line.
    long long lineID =
        bare.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0) FROM Equip_ZJDetail")).toLongLong();
    const auto cast = [&](int i, const char* type) {
        return bare.isPg() ? p(i) + QStringLiteral("::") + QString::fromLatin1(type) : p(i);
    };
    const char* types[] = {"int", "int",  "text",      "text",   "float8",    "float8", "int",       "float8",
                           "int", "text", "timestamp", "int",    "timestamp", "int",    "timestamp", "int",
                           "int", "int",  "int",       "float8", "float8",    "float8", "float8"};
    // The lines a block per statement, as a careful program writes many computed rows.
    vrbench::BareRows lines(
        bare,
        QStringLiteral(
            "INSERT INTO Equip_ZJDetail (ID,ObjID,Code,Name,OriginValue,EndValue,UseYears,JRate,ZJType,"
            "ZJMethod,BeginDate,DelFlag,DelDate,PID,ZJDate,ZJYear,ZJMonth,SYYears,SYMonths,CurMonthZJVal,"
            "CurVal,LjZjVal,CurYearZJVal)"),
        23, [&](const QString& mark, int c) {
            if (!bare.isPg()) return mark;
            if (c == 12) return QStringLiteral("NULLIF(%1,'')::timestamp").arg(mark); // no scrapping date
            return mark + QStringLiteral("::") + QString::fromLatin1(types[c]);
        });
    std::vector<QVector<QByteArray>> source;
    bare.rows(QStringLiteral(
                  "SELECT ID,Code,Name,OriginValue,EndValue,UseYears,JRate,ZJType,ZJMethod,BeginDate,DelFlag,"
                  "DelDate FROM EquipMent WHERE BeginDate<%1 AND DelFlag=0 ORDER BY ID")
                  .arg(cast(1, "timestamp")),
              {kBatchDate + " 00:00:00"}, [&](const QVector<QByteArray>& r) { source.push_back(r); });
    for (const QVector<QByteArray>& r : source) {
        clsZJF z;
        z.OriginValue = r[3].toDouble();
        z.EndValue = r[4].toDouble();
        z.UseYears = r[5].toDouble();
        z.JRate = r[6].toDouble();
        z.ZJMethod = QString::fromUtf8(r[8]);
        z.BeginDate = QString::fromUtf8(r[9].left(10));
        z.CalcDate = QString::fromLatin1(kBatchDate);
        z.Calc();
        const auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
        QVector<QByteArray> values{QByteArray::number(++lineID),
                                   r[0],
                                   r[1],
                                   r[2],
                                   r[3],
                                   r[4],
                                   r[5],
                                   r[6],
                                   r[7],
                                   r[8],
                                   r[9],
                                   r[10].isEmpty() ? QByteArray("0") : r[10]};
        values << (r[11].isEmpty() ? QByteArray() : r[11]) << batch << kBatchDate + " 00:00:00"
               << QByteArray::number(kYear) << QByteArray::number(kMonth) << QByteArray::number(z.SYYears)
               << QByteArray::number(z.SYMonths) << num(z.CurMonthZJVal) << num(z.CurVal) << num(z.LjZjVal)
               << num(z.CurYearZJVal);
        lines.add(values);
    }
    lines.flush();
    bare.run(
        QStringLiteral(
            "UPDATE EquipMent SET SumZJVal=COALESCE((SELECT SUM(D.CurMonthZJVal) FROM Equip_ZJDetail AS D "
            "WHERE D.ObjID=EquipMent.ID),0) WHERE ID IN (SELECT ObjID FROM Equip_ZJDetail WHERE PID=%1)")
            .arg(bare.isPg() ? p(1) + QStringLiteral("::int") : p(1)),
        {batch});
    const QByteArray costBase = bare.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0) FROM Equip_FY"));
    bare.run(
        QStringLiteral(
            "INSERT INTO Equip_FY (ID,ObjID,ZJID,ZJF,TJDate,FYLY) SELECT %1+ROW_NUMBER() OVER (ORDER BY ID),"
            "ObjID,ID,CurMonthZJVal,ZJDate,'折旧费' FROM Equip_ZJDetail WHERE PID=%2")
            .arg(bare.isPg() ? p(1) + QStringLiteral("::int") : p(1),
                 bare.isPg() ? p(2) + QStringLiteral("::int") : p(2)),
        {costBase, batch});
    bare.run(QStringLiteral("COMMIT"));
    return !source.empty();
}

// The register's statements on the bare engine: the approved lines of the range read, ordered,
// their running balance computed and written to the user's table, and read back in order.
bool bareRegister(vrbench::Bare& bare, const QString& table) {
    const auto p = [&](int i) { return bare.placeholder(i); };
    bare.run(QStringLiteral("BEGIN"));
    bare.run(QStringLiteral("DELETE FROM ") + table);
    struct Row {
        QVector<QByteArray> cells;
    };
    std::vector<Row> rows;
    bare.rows(
        QStringLiteral(
            "SELECT Name,XHType,BillDate,Code,Amount1,SumP1,Amount2,SumP2 FROM v_Equip_ZCOper WHERE "
            "EquipType=%1 AND AuthStatus=%2 AND BillDate>=%3 AND BillDate<=%4 ORDER BY Name,XHType,BillDate")
            .arg(p(1), p(2), bare.isPg() ? p(3) + QStringLiteral("::timestamp") : p(3),
                 bare.isPg() ? p(4) + QStringLiteral("::timestamp") : p(4)),
        {"固定资产", "办理审结", "2015-01-01 00:00:00", "2025-12-31 00:00:00"},
        [&](const QVector<QByteArray>& r) { rows.push_back({r}); });
    // PostgreSQL takes the bound texts with the columns' types.
    const char* types[] = {"int", nullptr, "timestamp", nullptr, "float8", "float8", "float8", "float8", "float8", "float8"};
    vrbench::BareRows lines(
        bare,
        QStringLiteral("INSERT INTO ") + table +
            QStringLiteral(" (ID,NameX,BillDate,Code,Amount1,SumP1,Amount2,SumP2,Amount3,SumP3)"),
        10, [&](const QString& mark, int c) {
            return bare.isPg() && types[c] ? mark + QStringLiteral("::") + QString::fromLatin1(types[c]) : mark;
        });
    double a3 = 0, s3 = 0;
    long long id = 0;
    for (const Row& r : rows) {
        a3 += r.cells[4].toDouble() - r.cells[6].toDouble();
        s3 += r.cells[5].toDouble() - r.cells[7].toDouble();
        lines.add({QByteArray::number(++id), r.cells[0] + "_" + r.cells[1], r.cells[2], r.cells[3], r.cells[4],
                   r.cells[5], r.cells[6], r.cells[7], QByteArray::number(a3, 'g', 17),
                   QByteArray::number(s3, 'g', 17)});
    }
    lines.flush();
    bare.run(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY NameX,BillDate,ID"));
    bare.run(QStringLiteral("COMMIT"));
    return !rows.empty();
}

void zjfRun(benchmark::State& state, Engine e) {
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok() || !prepare(ledger)) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().now = [] { return QDateTime(QDate(2025, 7, 28), QTime(9, 0)); };
    MsgBoxCapture boxes;
    auto bare = ledger.bare();
    QString cond;
    if (!mdlRpt::RunEquipZJF(kYear, kMonth, cond)) { // warm: the batch row, the caches
        state.SkipWithError(qPrintable(QStringLiteral("the run failed: ") + boxes.LastPrompt()));
        return;
    }
    const QByteArray batch =
        ledger.conn->Scalar(QStringLiteral("Select ID From Equip_ZJB")).toString().toUtf8();
    vrbench::Paired run, reg;
    const QString table = QStringLiteral("Anly_EquipIO002");
    std::shared_ptr<vdb::Recordset> rs;
    QString regCond;
    mdlRpt::AnlyEquipIO(rs, nullptr, QStringLiteral("2015-01-01"), QStringLiteral("2025-12-31"),
                        QStringLiteral("固定资产"), regCond, 0, 0); // warm: the user's table
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            run, 2,
            [&] {
                QElapsedTimer t;
                t.start();
                QString c;
                return mdlRpt::RunEquipZJF(kYear, kMonth, c) ? t.nsecsElapsed() / 1e6 : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareRun(*bare, batch) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        const bool regOk = vrbench::Interleave(
            reg, 2,
            [&] {
                QElapsedTimer t;
                t.start();
                QString c;
                const bool done =
                    mdlRpt::AnlyEquipIO(rs, nullptr, QStringLiteral("2015-01-01"),
                                        QStringLiteral("2025-12-31"), QStringLiteral("固定资产"), c, 0, 0);
                const double ms = t.nsecsElapsed() / 1e6;
                rs.reset();
                return done ? ms : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareRegister(*bare, table) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok || !regOk) {
            state.SkipWithError(
                qPrintable(QStringLiteral("a side did not do its work: ") + boxes.LastPrompt()));
            return;
        }
    }
    const QString where = QStringLiteral("%1, %2 rows").arg(QLatin1String(vrbench::EngineName(e))).arg(rows);
    run.Report(state, "run", qPrintable(QStringLiteral("monthly depreciation run (%1)").arg(where)));
    reg.Report(state, "register",
               qPrintable(QStringLiteral("fixed-asset register analysis (%1)").arg(where)));
}

void registerAll() {
    vrbench::RegisterPerEngine("BM_Depreciation", zjfSizes(),
                               [](benchmark::State& s, Engine e, int) { zjfRun(s, e); });
}

const bool registered = (registerAll(), true);

} // namespace
