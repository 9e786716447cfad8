#pragma once
// The account set a benchmark works on over both engines, with its bare connection, and the made rows
// the benchmarks fill it with: numbered rows inserted in one statement (generate_series on PostgreSQL,
// a recursive CTE on SQLite), with the few expressions whose spelling differs between the engines.
#include "bench_ledger_support.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace vrbench {

// An empty account set of the shipped schema on the engine, the session on it, and a bare connection
// to the same database; the bare one is declared last so that it closes before the database goes.
struct BenchDb {
    explicit BenchDb(vdb::Engine e) : ledger(e, 0, false) {
        if (ledger.ok()) bare = ledger.bare();
    }
    // False, with the run skipped and the reason given, when the account set could not be made.
    bool ready(benchmark::State& state) const {
        if (ledger.ok()) return true;
        const QString why = !ledger.error.isEmpty() ? ledger.error
                            : ledger.conn           ? ledger.conn->LastError()
                                                    : QStringLiteral("no account set");
        state.SkipWithError(qPrintable(why));
        return false;
    }
    vdb::Vollex11Conn& conn() const { return *ledger.conn; }

    Ledger ledger;
    std::unique_ptr<Bare> bare;
};

// The rows i = from..to as a row source of the engine.
inline QString Series(const Bare& bare, int from, int to) {
    if (bare.isPg()) return QStringLiteral("generate_series(%1,%2) AS i").arg(from).arg(to);
    return QStringLiteral("(WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
                          "SELECT i FROM n)")
        .arg(from)
        .arg(to);
}

// One INSERT of the numbered rows: `into` is the table with its columns, `values` the select list over i.
inline void InsertSeries(Bare& bare, const QString& into, const QString& values, int from, int to) {
    bare.run(QStringLiteral("INSERT INTO ") + into + QStringLiteral(" SELECT ") + values +
             QStringLiteral(" FROM ") + Series(bare, from, to));
}

// An integer expression as text with leading zeros to `width` digits.
inline QString ZeroPadded(const Bare& bare, const QString& expr, int width) {
    // One pass of arg(): an expression's own "%7" is not taken for a place of a value.
    const QString w = QString::number(width);
    if (bare.isPg()) return QStringLiteral("lpad(%1::text, %2, '0')").arg(expr, w);
    return QStringLiteral("substr('%1' || %2, -%3)").arg(QString(width, QLatin1Char('0')), expr, w);
}

// How SQLite writes a made day: at midnight as the program stores times, or the day alone.
enum class DayText { Midnight, DayOnly };

// The day `days` (an integer expression) after `base` ("yyyy-MM-dd"); a timestamp on PostgreSQL.
inline QString DayAfter(const Bare& bare, const char* base, const QString& days,
                        DayText text = DayText::Midnight) {
    const QString b = QString::fromLatin1(base);
    if (bare.isPg()) return QStringLiteral("timestamp '%1' + (%2) * interval '1 day'").arg(b, days);
    return QStringLiteral("%1('%2', '+' || (%3) || ' days')")
        .arg(text == DayText::DayOnly ? QStringLiteral("date") : QStringLiteral("datetime"), b, days);
}

// Wall milliseconds of `work`, or -1 when it returns false (it did not do its work).
template <class F> double TimedMs(F&& work) {
    QElapsedTimer t;
    t.start();
    const bool done = work();
    const double ms = t.nsecsElapsed() / 1e6;
    return done ? ms : -1.0;
}

// Wall milliseconds of `work`, or -1 when `done`, asked after the clock stopped, says it did not do it.
template <class F, class D> double TimedMs(F&& work, D&& done) {
    QElapsedTimer t;
    t.start();
    work();
    const double ms = t.nsecsElapsed() / 1e6;
    return done() ? ms : -1.0;
}

// The benchmark's one iteration: the two sides timed in turn `runs` times, then `check` (untimed); the
// medians reported under `name` and `title`, or the run skipped with `failure` when a side or the check
// says the work was not done.
inline void RunPaired(benchmark::State& state, int runs, const std::function<double()>& ours,
                      const std::function<double()>& bare, const char* name, const QString& title,
                      const std::function<bool()>& check = {},
                      const char* failure = "a side did not do its work") {
    Paired paired;
    for (auto _ : state) {
        const bool ok = Interleave(paired, runs, ours, bare);
        if (!ok || (check && !check())) {
            state.SkipWithError(failure);
            return;
        }
    }
    paired.Report(state, name, qPrintable(title));
}

} // namespace vrbench
