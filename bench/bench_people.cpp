// The daily employee recalculation over 100,000 employees and a payroll sheet's initialisation for
// a wage set of 10,000 members (lines made and the default sheet's amounts copied), on SQLite and
// PostgreSQL, each against the bare engine running the same statements natively in one
// transaction, the two timed in turn (wall time, medians). VR_BENCH_PEOPLE_ROWS sets the number of
// employees (default 100000), VR_BENCH_PAYROLL_ROWS the wage set's members (default 10000).
#include "bench_per_engine.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "records/payroll/payroll_sheets.h"
#include "records/rules/people_auto_calc.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

// Bound into the bare age statements as their current date. It has to name the same day as the
// clock set in peopleRun, or the two sides would work out service and age from different dates.
const QByteArray kToday = "2024-03-15 00:00:00";

// An unset, blank or non-numeric variable reads as 0, so it falls back to dft just as zero and
// negative values do.
int peopleSize(const char* var, int dft) {
    const int n = QString::fromLocal8Bit(qgetenv(var)).trimmed().toInt();
    return n > 0 ? n : dft;
}

// Employees 1..n (every tenth has left), wage set 1 of the first m of them, its default sheet 1
// with a line each and the sheet 2 to initialise.
void fill(vrbench::Bare& bare, int n, int m) {
    // m must not exceed n. Members take the employee IDs 1..m, and the inner join in bareSheet
    // makes no line for a member without an employee.
    const QString N = QString::number(n), M = QString::number(m);
    bare.run(QStringLiteral("BEGIN"));
    if (bare.isPg()) {
        // The modulos spread the data: every tenth employee is marked 离职, and birthdays run from
        // 1960-01-01 to 2001-01-24 at the latest, so at kToday the year difference lies between 23
        // and 64.
        bare.run(QStringLiteral("INSERT INTO RS_Employee (ID,Code,Name,RZDate,birthday,ZZState,NewDepartMent) "
                                "SELECT i,'E'||i,'员工'||i,timestamp '2000-01-01'+(i%9000)*interval '1 day',"
                                "timestamp '1960-01-01'+(i%15000)*interval '1 day',CASE WHEN i%10=0 THEN '离职' "
                                "ELSE '在职' END,'部门'||(i%50) FROM generate_series(1,") + N + QStringLiteral(") AS i"));
        bare.run(QStringLiteral("INSERT INTO GZ_ZTRYB (ID,ZTID,EmpID) SELECT i,1,i FROM generate_series(1,") + M +
                 QStringLiteral(") AS i"));
        // JBGZ lies between 3000 and 3099, above zero in every line, which lets the final check in
        // peopleRun recognise copied amounts. JXGZ is left NULL, so a copy of that column goes
        // through the COALESCE to 0.
        bare.run(QStringLiteral("INSERT INTO GZ_GZDetail (ID,ObjID,EmpID,JBGZ,GWGZ,JXGZ,BTJE,GJJ) SELECT i,1,i,"
                                "3000+i%100,500,NULL,120,300 FROM generate_series(1,") + M + QStringLiteral(") AS i"));
    } else {
        // Stands in for generate_series and yields 1 up to the bound. The bound is filled in
        // before the rest of the statement is joined on, which keeps the modulo signs there out of
        // reach of QString::arg.
        const QString seq = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) ");
        bare.run(seq.arg(N) + QStringLiteral("INSERT INTO RS_Employee (ID,Code,Name,RZDate,birthday,ZZState,"
                                             "NewDepartMent) SELECT i,'E'||i,'员工'||i,date('2000-01-01','+'||(i%9000)||' "
                                             "days')||' 00:00:00',date('1960-01-01','+'||(i%15000)||' days')||' "
                                             "00:00:00',CASE WHEN i%10=0 THEN '离职' ELSE '在职' END,'部门'||(i%50) FROM n"));
        bare.run(seq.arg(M) + QStringLiteral("INSERT INTO GZ_ZTRYB (ID,ZTID,EmpID) SELECT i,1,i FROM n"));
        bare.run(seq.arg(M) + QStringLiteral("INSERT INTO GZ_GZDetail (ID,ObjID,EmpID,JBGZ,GWGZ,JXGZ,BTJE,GJJ) SELECT "
                                             "i,1,i,3000+i%100,500,NULL,120,300 FROM n"));
    }
    bare.run(QStringLiteral("INSERT INTO GZ_ZTB (ID,Name,OrderNo) VALUES (1,'全员',1)"));
    // Sheet 1 is the default that bareSheet finds through IsDft=1; sheet 2 starts without lines.
    bare.run(QStringLiteral("INSERT INTO GZ_GZZT (ID,ZTID,Name,GZYear,GZMonth,IsDft) VALUES (1,1,'2024年1月',2024,1,1),"
                            "(2,1,'2024年2月',2024,2,0)"));
    bare.run(QStringLiteral("COMMIT"));
    // Gives the planner statistics on the new rows before anything is timed.
    bare.run(QStringLiteral("ANALYZE"));
}

// The employee run's six statements in the engine's own dialect.
bool bareAges(vrbench::Bare& bare) {
    const bool pg = bare.isPg();
    // A numbered parameter, because the month formula uses the date twice while a single value is
    // bound.
    const QString d = pg ? QStringLiteral("$1::timestamp") : QStringLiteral("?1");
    // Plain difference of calendar years, without regard to month or day: a date of 2023-12-31
    // already counts as 1 year at 2024-03-15.
    const auto years = [&](const char* col) {
        return pg ? QStringLiteral("(date_part('year',%1)-date_part('year',%2))").arg(d, QLatin1String(col))
                  : QStringLiteral("(CAST(strftime('%Y',%1) AS INTEGER)-CAST(strftime('%Y',%2) AS INTEGER))")
                        .arg(d, QLatin1String(col));
    };
    // Builds on the year difference and corrects it by the month numbers; the day is ignored. For
    // 2023-12-31 at 2024-03-15 this is 1*12+3-12 = 3.
    const auto months = [&](const char* col) {
        return pg ? QStringLiteral("(%1*12+date_part('month',%2)-date_part('month',%3))")
                        .arg(years(col), d, QLatin1String(col))
                  : QStringLiteral("(%1*12+CAST(strftime('%m',%2) AS INTEGER)-CAST(strftime('%m',%3) AS INTEGER))")
                        .arg(years(col), d, QLatin1String(col));
    };
    // Splits a month count into years and the rest: 291 gives 291%12 = 3 and (291-3)/12 = 24, so
    // "24年:3月". QString::arg sees %12 as marker 12 and leaves it alone because one call fills only
    // the lowest marker, %1; a second arg on this text would eat the modulo.
    const auto yearMonth = [&](const char* col) {
        const QString c = QLatin1String(col);
        return pg ? QStringLiteral("((%1-%1%12)/12)::text||'年:'||(%1%12)::text||'月'").arg(c)
                  : QStringLiteral("((%1-%1%12)/12)||'年:'||(%1%12)||'月'").arg(c);
    };
    const QString inPost = QStringLiteral(" WHERE ZZState='在职'");
    bare.run(QStringLiteral("BEGIN"));
    bare.run(QStringLiteral("UPDATE RS_Employee SET WorkYears=") + years("RZDate") + inPost, {kToday});
    bare.run(QStringLiteral("UPDATE RS_Employee SET WorkMonths=") + months("RZDate") + inPost, {kToday});
    // Has to follow the WorkMonths update, since it reads the stored column. Merged into that
    // statement it would see the old value, as SET expressions work on the row before the change.
    bare.run(QStringLiteral("UPDATE RS_Employee SET WorkYearMonth=") + yearMonth("WorkMonths") + inPost);
    // Unlike the service figures, the age columns are not limited to employees in post.
    bare.run(QStringLiteral("UPDATE RS_Employee SET Age=") + years("birthday"), {kToday});
    bare.run(QStringLiteral("UPDATE RS_Employee SET AgeMonths=") + months("birthday"), {kToday});
    // Reads the AgeMonths stored just before. Rows where it is NULL, zero or negative keep the
    // text they had.
    bare.run(QStringLiteral("UPDATE RS_Employee SET AgeYearMonth=") + yearMonth("AgeMonths") +
             QStringLiteral(" WHERE AgeMonths>0"));
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

// The sheet initialisation's statements in the engine's own dialect.
bool bareSheet(vrbench::Bare& bare, const QStringList& items) {
    const bool pg = bare.isPg();
    // On SQLite the marks are bare question marks and the index is ignored, so the values must be
    // passed in the order their marks appear in the text, and a value used twice must be passed
    // twice.
    const auto p = [&](int i) { return pg ? QStringLiteral("$%1::int").arg(i) : QStringLiteral("?"); };
    bare.run(QStringLiteral("BEGIN"));
    // Clears the lines the previous pass left in sheet 2, so the work can be repeated. It comes
    // before MAX(ID) is read, so the IDs do not climb from pass to pass: with 10,000 lines in
    // sheet 1 the new ones get 10001 to 20000 each time.
    bare.run(QStringLiteral("DELETE FROM GZ_GZDetail WHERE ObjID=%1").arg(p(1)), {"2"});
    const QByteArray base = bare.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0) FROM GZ_GZDetail"));
    bare.run(QStringLiteral("INSERT INTO GZ_GZDetail (ID,ObjID,EmpID,GZDepartMent) SELECT %1+ROW_NUMBER() OVER (ORDER "
                            "BY A.ID),%2,A.EmpID,R.NewDepartMent FROM GZ_ZTRYB AS A INNER JOIN RS_Employee AS R ON "
                            "A.EmpID=R.ID WHERE A.ZTID=%3")
                 .arg(p(1), p(2), p(3)),
             {base, "2", "1"});
    const QByteArray dft = bare.scalar(
        QStringLiteral("SELECT ID FROM GZ_GZZT WHERE ZTID=%1 AND IsDft=1 ORDER BY ID LIMIT 1").arg(p(1)), {"1"});
    QStringList sets;
    QVector<QByteArray> params;
    int i = 0;
    for (const QString& item : items) {
        // One assignment per copied column, taken from the employee's line with the highest ID in
        // the default sheet. Each assignment uses up one parameter, always the default sheet's ID.
        sets << QStringLiteral("%1=(SELECT COALESCE(D.%1,0) FROM GZ_GZDetail AS D WHERE D.ID=(SELECT MAX(E.ID) FROM "
                               "GZ_GZDetail AS E WHERE E.ObjID=%2 AND E.EmpID=GZ_GZDetail.EmpID))")
                    .arg(item, p(++i));
        params << dft;
    }
    // The last two marks follow those of the columns: with three items they are 4 for the sheet
    // being filled and 5 for the default sheet.
    params << "2" << dft;
    // The EmpID condition leaves out employees without a line in the default sheet. For them the
    // subselect finds no row and would write NULL, since its COALESCE only acts on a row that
    // exists.
    bare.run(QStringLiteral("UPDATE GZ_GZDetail SET ") + sets.join(QLatin1Char(',')) +
                 QStringLiteral(" WHERE ObjID=%1 AND EmpID IN (SELECT EmpID FROM GZ_GZDetail WHERE ObjID=%2)")
                     .arg(p(i + 1), p(i + 2)),
             params);
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

void peopleRun(benchmark::State& state, Engine e) {
    const int employees = peopleSize("VR_BENCH_PEOPLE_ROWS", 100000);
    // Capped so that each member has an employee; otherwise the line count checked after each pass
    // could not reach members.
    const int members = std::min(employees, peopleSize("VR_BENCH_PAYROLL_ROWS", 10000));
    Ledger ledger(e, employees, false);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    auto bare = ledger.bare();
    fill(*bare, employees, members);
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    // A fixed clock on the day of kToday, so that code asking for the time gets the date the bare
    // side binds.
    mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); };
    MsgBoxCapture boxes;
    gSession.DBVer = 19;
    vdb::Vollex11Conn& conn = *ledger.conn;
    // Read once and untimed, from the program's own list, so the bare update sets the columns
    // named there.
    const QStringList items = mdlPayroll::CopiedItemColumns(conn);
    vrbench::Paired ages, sheet;
    for (auto _ : state) {
        const bool agesOk = vrbench::Interleave(
            ages, 2,
            [&] {
                // Each side returns its elapsed milliseconds (2,500,000 ns become 2.5), or -1.0 in
                // place of a time when it fails. The condition runs first, so the clock is read
                // after the work.
                QElapsedTimer t;
                t.start();
                return mdlSystem::RSAutoCalcAge() ? t.nsecsElapsed() / 1e6 : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareAges(*bare) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        const bool sheetOk = vrbench::Interleave(
            sheet, 2,
            [&] {
                QElapsedTimer t;
                t.start();
                // A failure arrives here as an exception. It is turned into the -1.0 that the
                // other sides use, so the run ends with a skip message and not with an exception
                // leaving the benchmark.
                try {
                    mdlPayroll::InitSheetLines(conn, 2, 1, 19);
                } catch (const std::exception&) {
                    return -1.0;
                }
                return t.nsecsElapsed() / 1e6;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareSheet(*bare, items) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        // Counting only lines with JBGZ above zero tests the copied amounts as well as the number
        // of lines made.
        const int lines = conn.Scalar(QStringLiteral("Select Count(*) From GZ_GZDetail Where ObjID=2 And JBGZ>0")).toInt();
        if (!agesOk || !sheetOk || lines != members) {
            state.SkipWithError("a side did not do its work");
            return;
        }
    }
    const QString engine = QLatin1String(vrbench::EngineName(e));
    ages.Report(state, "ages",
                qPrintable(QStringLiteral("employee service and age recalculation (%1, %2 employees)")
                               .arg(engine)
                               .arg(employees)));
    sheet.Report(state, "sheet",
                 qPrintable(QStringLiteral("payroll sheet initialisation (%1, %2 members)").arg(engine).arg(members)));
}

void registerAll() {
    // With no sizes given, each engine gets one run and a size of 0, which is ignored because
    // peopleRun reads its two sizes from the environment.
    vrbench::RegisterPerEngine("BM_People", {}, [](benchmark::State& s, Engine e, int) { peopleRun(s, e); });
}

// The initialiser performs the registration while the program's statics are set up, before main;
// the comma operator drops the void result and leaves true.
const bool registered = (registerAll(), true);

} // namespace
