// The plan state refresh and the monthly recalculation of the day statistics over 100,000 equipment
// and plan rows on SQLite and PostgreSQL, each against the bare engine running the same statements in
// one transaction, the two timed in turn (wall time, medians). VR_BENCH_PLAN_ROWS sets the sizes
// (default 100000).
#include "app/sys_parms.h"
#include "bench_per_engine.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "records/equip/equip_stats.h"
#include "records/equip/plan_state.h"

#include <benchmark/benchmark.h>

namespace {

using vdb::Engine;
using vrbench::Ledger;

// These belong together: May lies in quarter 2 and is its second month, which is the 2 in kK that
// picks columns such as XCWHDays2 in Equip_TJS. Moving to another month also means changing the
// date literals in bareRecalc and the month rows written by prepare.
constexpr int kYear = 2025, kMonth = 5, kSeason = 2, kK = 2;

QList<int> planSizes() { return vrbench::SizesFromEnv("VR_BENCH_PLAN_ROWS", {100000}); }

// One maintenance plan per equipment due from 40 days ago to 50 days ahead, and a month row for
// every other equipment with out-of-store days and repairs.
bool prepare(Ledger& ledger) {
    // The && chain stops at the first statement that fails, and the caller then reports the error.
    // Due dates are offset by (ID Mod 2160)-960 hours: ID 960 falls exactly on 2025-07-28 00:00,
    // ID 2159 on 1199 hours later. Every seventeenth plan gets state 0, which the refresh must
    // leave alone.
    return ledger.conn->ExecuteP(
               QStringLiteral("Insert Into Equip_WXJH (ID, ObjID, JHType, JHState, DateN) Select ID, ID, ID Mod 3, "
                              "IIf(ID Mod 17=0, 0, 1), DateAdd('h', (ID Mod 2160)-960, ?) From EquipMent"),
               {QDateTime(QDate(2025, 7, 28), QTime(0, 0))}) &&
           ledger.conn->Execute(
               QStringLiteral("Insert Into Equip_TJD (ID, ObjID, TJYear, TJMonth, TJSeason, ZDDays, WHDays, CKDays, "
                              "XCGZDays) Select ID, ID, 2025, 5, 2, 22, 20, ID Mod 23, ID Mod 3 From EquipMent "
                              "Where ID Mod 2=0")) &&
           ledger.conn->Execute(QStringLiteral("ANALYZE"));
}

// Day n counted from 2025-07-28, the date the clock in plansRun is set to, so 31 gives 2025-08-28.
// The time part is written out because SQLite compares these dates as text, which needs the same
// full form on both sides.
QString bareDay(Engine e, int n) {
    const QDate d = QDate(2025, 7, 28).addDays(n);
    return e == Engine::PostgreSQL ? QStringLiteral("'%1'::timestamp").arg(d.toString(Qt::ISODate) + " 00:00:00")
                                   : QStringLiteral("'%1 00:00:00'").arg(d.toString(Qt::ISODate));
}

// The refresh's five statements on the bare engine.
bool bareRefresh(vrbench::Bare& bare, Engine e) {
    // Plans in state 0 are left out of all five updates. The state is filled in before the date
    // condition is joined on, so that the condition can number its own markers from %1.
    const QString head = QStringLiteral("UPDATE Equip_WXJH SET JHState=%1 WHERE JHState<>0 AND ");
    bare.run(QStringLiteral("BEGIN"));
    // The five date ranges meet without overlapping, so a plan with a due date matches exactly one
    // of them and the order of the updates does not affect the result. Due on 28 July gives 3, on
    // 29 July 4, from 30 July to 27 August 5, later 6, and anything earlier 2.
    bare.run(head.arg(6) + QStringLiteral("DateN>=") + bareDay(e, 31));
    bare.run(head.arg(5) + QStringLiteral("DateN>=%1 AND DateN<%2").arg(bareDay(e, 2), bareDay(e, 31)));
    bare.run(head.arg(4) + QStringLiteral("DateN>=%1 AND DateN<%2").arg(bareDay(e, 1), bareDay(e, 2)));
    bare.run(head.arg(3) + QStringLiteral("DateN>=%1 AND DateN<%2").arg(bareDay(e, 0), bareDay(e, 1)));
    bare.run(head.arg(2) + QStringLiteral("DateN<") + bareDay(e, 0));
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

// The recalculation's statements on the bare engine: missing month, quarter and year rows, the month
// rows' derived columns, the quarter and year sums.
bool bareRecalc(vrbench::Bare& bare, Engine e) {
    const bool pg = e == Engine::PostgreSQL;
    const QString monthDate = pg ? QStringLiteral("'2025-05-01'::timestamp") : QStringLiteral("'2025-05-01 00:00:00'");
    const QString quarterDate = pg ? QStringLiteral("'2025-04-01'::timestamp") : QStringLiteral("'2025-04-01 00:00:00'");
    const QString round = pg ? QStringLiteral("round(%1)::integer") : QStringLiteral("CAST(round(%1) AS INTEGER)");
    // Leaves alone the statistics rows whose equipment is no longer in EquipMent.
    const QString inEquip = QStringLiteral(" AND ObjID IN (SELECT ID FROM EquipMent)");
    // A sum over the Equip_TJD rows of the same equipment and year as the row of table t being
    // updated. The season text narrows it to a quarter, an empty one takes the whole year, and no
    // matching rows give 0 and not NULL.
    auto sumOver = [](const QString& t, const QString& c, const QString& season) {
        return QStringLiteral("COALESCE((SELECT SUM(D.%1) FROM Equip_TJD AS D WHERE D.ObjID=%2.ObjID AND "
                              "D.TJYear=%2.TJYear%3),0)")
            .arg(c, t, season);
    };
    // Adds a row for each equipment that has none matching the period, numbering on from the
    // highest ID: with a maximum of 100000, the first new row gets 100001. Values must follow the
    // order of cols, and match refers to the target table as T. Where every row exists already,
    // nothing is inserted.
    auto addMissing = [&](const QString& table, const QString& cols, const QString& values, const QString& match) {
        const QByteArray base = bare.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0) FROM ") + table);
        bare.run(QStringLiteral("INSERT INTO %1 (ID,ObjID,%2) SELECT %3+ROW_NUMBER() OVER (ORDER BY M.ID),M.ID,%4 "
                                "FROM EquipMent AS M WHERE NOT EXISTS (SELECT 1 FROM %1 AS T WHERE T.ObjID=M.ID AND %5)")
                     .arg(table, cols, QString::fromLatin1(base), values, match));
    };
    bare.run(QStringLiteral("BEGIN"));
    addMissing("Equip_TJD", "TJYear,TJMonth,WHDays,TJDate,TJSeason,ZDDays,LYDays",
               QStringLiteral("%1,%2,22,%3,%4,22,0").arg(kYear).arg(kMonth).arg(monthDate).arg(kSeason),
               QStringLiteral("T.TJYear=%1 AND T.TJMonth=%2").arg(kYear).arg(kMonth));
    const QString monthRows = QStringLiteral(" WHERE TJYear=%1 AND TJMonth=%2").arg(kYear).arg(kMonth) + inEquip;
    // Must come before the next update, which reads the stored XCGZDays. Equipment 50 is prepared
    // with CKDays 4 and XCGZDays 2: after the reset its XCWHDays becomes 4, while the other order
    // would give 2.
    bare.run(QStringLiteral("UPDATE Equip_TJD SET XCGZDays=0") + monthRows);
    bare.run(QStringLiteral("UPDATE Equip_TJD SET XCWHDays=CKDays-XCGZDays") + monthRows);
    addMissing("Equip_TJS", "TJYear,TJSeason,TJDate", QStringLiteral("%1,%2,%3").arg(kYear).arg(kSeason).arg(quarterDate),
               QStringLiteral("T.TJYear=%1 AND T.TJSeason=%2").arg(kYear).arg(kSeason));
    const QString s = QStringLiteral("Equip_TJS"), bySeason = QStringLiteral(" AND D.TJSeason=Equip_TJS.TJSeason");
    // Runs after the month rows are finished, because every sum reads them. Besides the quarter's
    // totals it fills the columns of the single month, whose names end in kK; MAX keeps the
    // XCWHDays subselect to one value. The first arg call fills %1 to %4 together, then each
    // further call fills the lowest marker left, so the order of the calls matters.
    bare.run(QStringLiteral("UPDATE Equip_TJS SET ZDDays=%1, WHDays=%2, XCGZDays=%3, XCWHDays=%4, WHDays%5=22, "
                            "XCGZDays%5=0, XCWHDays%5=(SELECT MAX(D.XCWHDays) FROM Equip_TJD AS D WHERE "
                            "D.ObjID=Equip_TJS.ObjID AND D.TJYear=Equip_TJS.TJYear AND D.TJMonth=%6) WHERE "
                            "TJYear=%7 AND TJSeason=%8")
                 .arg(round.arg(sumOver(s, "ZDDays", bySeason)), round.arg(sumOver(s, "WHDays", bySeason)),
                      sumOver(s, "XCGZDays", bySeason), sumOver(s, "XCWHDays", bySeason))
                 .arg(kK)
                 .arg(kMonth)
                 .arg(kYear)
                 .arg(kSeason) +
             inEquip);
    addMissing("Equip_TJY", "TJYear", QString::number(kYear), QStringLiteral("T.TJYear=%1").arg(kYear));
    const QString y = QStringLiteral("Equip_TJY"), inSeason = QStringLiteral(" AND D.TJSeason=%1").arg(kSeason);
    QStringList sets;
    // Each column gets two assignments, for example WHDays for the whole year and WHDays2 for
    // quarter 2; only the yearly one is rounded. Both sum Equip_TJD directly, so they rely on the
    // month rows and not on the quarter rows updated above.
    for (const char* c : {"WHDays", "XCGZDays", "XCWHDays"})
        sets << QStringLiteral("%1=%2, %1%3=%4")
                    .arg(QString::fromLatin1(c), round.arg(sumOver(y, c, QString())))
                    .arg(kSeason)
                    .arg(sumOver(y, c, inSeason));
    bare.run(QStringLiteral("UPDATE Equip_TJY SET ") + sets.join(QStringLiteral(", ")) +
             QStringLiteral(" WHERE TJYear=%1").arg(kYear) + inEquip);
    bare.run(QStringLiteral("COMMIT"));
    return true;
}

void plansRun(benchmark::State& state, Engine e) {
    // Reads the size from the benchmark's argument, which exists only when the run was registered
    // with a size.
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok() || !prepare(ledger)) {
        state.SkipWithError(qPrintable(ledger.error.isEmpty() ? ledger.conn->LastError() : ledger.error));
        return;
    }
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    // The same day that prepare and bareDay count from, so that both sides can put a plan in the
    // same date range.
    mdlLinks::Core().now = [] { return QDateTime(QDate(2025, 7, 28), QTime(9, 0)); };
    // gParms is global, so its values are kept here and must be put back on every way out from
    // this point on.
    const ParmsRecord keptParms = gParms;
    // The 22 of ZDDays and WHDays is also written as a literal in the statements of bareRecalc;
    // the two places have to change together.
    gParms.ZDDays = 22;
    gParms.WHDays = 22;
    gParms.UseZRDaysLY = 0;
    gParms.UseZRDaysWH = 0;
    MsgBoxCapture boxes;
    auto bare = ledger.bare();
    // Warm: the month, quarter and year rows exist from here on for both sides.
    if (!mdlRpt::UpdatJHAllState(QStringLiteral("Equip_WXJH")) || !mdlRpt::CalcEquipTJ(kYear, kMonth, QString())) {
        state.SkipWithError(qPrintable(QStringLiteral("the run failed: ") + boxes.LastPrompt()));
        gParms = keptParms;
        return;
    }
    vrbench::Paired refresh, recalc;
    for (auto _ : state) {
        const bool ok = vrbench::Interleave(
            refresh, 2,
            [&] {
                QElapsedTimer t;
                t.start();
                return mdlRpt::UpdatJHAllState(QStringLiteral("Equip_WXJH")) ? t.nsecsElapsed() / 1e6 : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareRefresh(*bare, e) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        // Runs even when the refresh has failed, as both results are tested together afterwards.
        const bool recalcOk = vrbench::Interleave(
            recalc, 2,
            [&] {
                QElapsedTimer t;
                t.start();
                return mdlRpt::CalcEquipTJ(kYear, kMonth, QString()) ? t.nsecsElapsed() / 1e6 : -1.0;
            },
            [&] {
                QElapsedTimer t;
                t.start();
                return bareRecalc(*bare, e) ? t.nsecsElapsed() / 1e6 : -1.0;
            });
        if (!ok || !recalcOk) {
            state.SkipWithError(qPrintable(QStringLiteral("a side did not do its work: ") + boxes.LastPrompt()));
            // Leaves the loop without returning, so that the line restoring gParms is still
            // reached.
            break;
        }
    }
    gParms = keptParms;
    const QString where = QStringLiteral("%1, %2 rows").arg(QLatin1String(vrbench::EngineName(e))).arg(rows);
    refresh.Report(state, "refresh", qPrintable(QStringLiteral("plan state refresh (%1)").arg(where)));
    recalc.Report(state, "recalc", qPrintable(QStringLiteral("monthly day statistics (%1)").arg(where)));
}

void registerAll() {
    // The size handed to the lambda is unused because plansRun takes it from the state. The list
    // must therefore not be empty: RegisterPerEngine would then register runs without an argument.
    vrbench::RegisterPerEngine("BM_Plans", planSizes(), [](benchmark::State& s, Engine e, int) { plansRun(s, e); });
}

// Registers the runs during static initialisation, so they are known before main starts.
const bool registered = (registerAll(), true);

} // namespace
