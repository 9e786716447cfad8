// The monthly depreciation run and the fixed-asset register analysis over 100,000 equipment rows on
// SQLite and PostgreSQL, each against the bare engine running the same statements in one
// transaction (the same calculator for each line, statements prepared once, every value bound),
// the two timed in turn (wall time, medians). VR_BENCH_ZJF_ROWS sets the sizes (default 100000).
#include "bench_ledger_support.h"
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

QList<int> zjfSizes() {
    QList<int> out;
    for (const QString& s :
         QString::fromLocal8Bit(qgetenv("VR_BENCH_ZJF_ROWS")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.trimmed().toInt() > 0) out << s.trimmed().toInt();
    if (out.isEmpty()) out << 100000;
    return out;
}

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
    const QByteArray lineBase = bare.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0) FROM Equip_ZJDetail"));
    bare.run(QStringLiteral(
                 "INSERT INTO Equip_ZJDetail (ID,ObjID,Code,Name,OriginValue,EndValue,UseYears,JRate,ZJType,"
                 "ZJMethod,BeginDate,DelFlag,DelDate,PID,ZJDate,ZJYear,ZJMonth) SELECT %6+ROW_NUMBER() OVER "
                 "(ORDER BY ID),"
                 "ID,Code,Name,OriginValue,EndValue,UseYears,JRate,ZJType,ZJMethod,BeginDate,DelFlag,DelDate,"
                 "%1,%2,%3,%4 FROM EquipMent WHERE BeginDate<%5 AND DelFlag=0")
                 .arg(bare.isPg() ? p(2) + QStringLiteral("::int") : p(2),
                      bare.isPg() ? p(3) + QStringLiteral("::timestamp") : p(3),
                      bare.isPg() ? p(4) + QStringLiteral("::int") : p(4),
                      bare.isPg() ? p(5) + QStringLiteral("::int") : p(5),
                      bare.isPg() ? p(6) + QStringLiteral("::timestamp") : p(6),
                      bare.isPg() ? p(1) + QStringLiteral("::int") : p(1)),
             {lineBase, batch, kBatchDate + " 00:00:00", QByteArray::number(kYear),
              QByteArray::number(kMonth), kBatchDate + " 00:00:00"});
    struct Line {
        QByteArray id;
        clsZJF calc;
    };
    std::vector<Line> lines;
    bare.rows(
        QStringLiteral("SELECT ID,OriginValue,EndValue,UseYears,JRate,ZJMethod,BeginDate FROM Equip_ZJDetail "
                       "WHERE PID=%1")
            .arg(p(1)),
        {batch}, [&](const QVector<QByteArray>& r) {
            Line l;
            l.id = r[0];
            l.calc.OriginValue = r[1].toDouble();
            l.calc.EndValue = r[2].toDouble();
            l.calc.UseYears = r[3].toDouble();
            l.calc.JRate = r[4].toDouble();
            l.calc.ZJMethod = QString::fromUtf8(r[5]);
            l.calc.BeginDate = QString::fromUtf8(r[6].left(10));
            l.calc.CalcDate = QString::fromLatin1(kBatchDate);
            l.calc.Calc();
            lines.push_back(std::move(l));
        });
    const QString update =
        QStringLiteral("UPDATE Equip_ZJDetail SET SYYears=%1, SYMonths=%2, CurMonthZJVal=%3, CurVal=%4, "
                       "LjZjVal=%5, CurYearZJVal=%6 WHERE ID=%7")
            .arg(p(1), p(2), p(3), p(4), p(5), p(6), p(7));
    for (const Line& l : lines) {
        const clsZJF& z = l.calc;
        bare.run(bare.isPg()
                     ? QStringLiteral("UPDATE Equip_ZJDetail SET SYYears=$1::int, SYMonths=$2::int, "
                                      "CurMonthZJVal=$3::float8, CurVal=$4::float8, LjZjVal=$5::float8, "
                                      "CurYearZJVal=$6::float8 WHERE ID=$7::int")
                     : update,
                 {QByteArray::number(z.SYYears), QByteArray::number(z.SYMonths),
                  QByteArray::number(z.CurMonthZJVal, 'g', 17), QByteArray::number(z.CurVal, 'g', 17),
                  QByteArray::number(z.LjZjVal, 'g', 17), QByteArray::number(z.CurYearZJVal, 'g', 17), l.id});
    }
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
    return !lines.empty();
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
    const auto cast = [&](int i, const char* type) {
        return bare.isPg() ? p(i) + QStringLiteral("::") + QString::fromLatin1(type) : p(i);
    };
    const QString insert =
        QStringLiteral("INSERT INTO ") + table +
        QStringLiteral(" (ID,NameX,BillDate,Code,Amount1,SumP1,Amount2,SumP2,Amount3,SumP3) VALUES (") +
        QStringList{cast(1, "int"),       p(2),
                    cast(3, "timestamp"), p(4),
                    cast(5, "float8"),    cast(6, "float8"),
                    cast(7, "float8"),    cast(8, "float8"),
                    cast(9, "float8"),    cast(10, "float8")}
            .join(QLatin1Char(',')) +
        QLatin1Char(')');
    double a3 = 0, s3 = 0;
    long long id = 0;
    for (const Row& r : rows) {
        a3 += r.cells[4].toDouble() - r.cells[6].toDouble();
        s3 += r.cells[5].toDouble() - r.cells[7].toDouble();
        bare.run(insert, {QByteArray::number(++id), r.cells[0] + "_" + r.cells[1], r.cells[2], r.cells[3],
                          r.cells[4], r.cells[5], r.cells[6], r.cells[7], QByteArray::number(a3, 'g', 17),
                          QByteArray::number(s3, 'g', 17)});
    }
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
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL})
        for (int rows : zjfSizes())
            benchmark::RegisterBenchmark((std::string("BM_Depreciation_") + vrbench::EngineName(e)).c_str(),
                                         [e](benchmark::State& s) { zjfRun(s, e); })
                ->Arg(rows)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
}

const bool registered = (registerAll(), true);

} // namespace
