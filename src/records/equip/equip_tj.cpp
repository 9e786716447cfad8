/*
 * Keeps the month, quarter and year statistics rows of a single equipment in step. A changed month
 * figure passes through tjRollUp, which sums the month rows again instead of adding a difference,
 * so repeating a call gives the same totals. Derived columns go through tjDerive, which lets the
 * database compute them in the month row, reads them back and sends them along the same path. The
 * month row must therefore hold its new value before a roll-up starts. Connection, scalar and date
 * helpers at this level also serve the plan calculations.
 */
#include "records/equip/equip_tj.h"

#include "app/session.h"
#include "app/sys_parms.h"
#include "core/dates.h"
#include "core/period_dates.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_state.h"

#include <QDate>
#include <cmath>

namespace mdlRpt {

namespace {

// Adds the row of the key values to the table when it has none, numbered on from its largest ID.
// The new-key lock is taken before the look-up, so two sessions never make the same row twice.
void tjEnsureRow(vdb::Vollex11Conn& conn, const QString& table, const QStringList& keys,
                 const QVariantList& keyValues, const QStringList& more = {}, const QVariantList& moreValues = {}) {
    if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
    // Join places "=? And " between the keys and the last "=?" closes the final one: ObjID and
    // TJYear become "ObjID=? And TJYear=?". The key list must not be empty.
    const QString where = keys.join(QStringLiteral("=? And ")) + QStringLiteral("=?");
    if (TjScalar(conn, QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ") + where,
                 keyValues)
            .toInt() > 0)
        return;
    const QStringList cols = QStringList{QStringLiteral("ID")} + keys + more;
    // One mark for each column, ID included, with the trailing comma cut off.
    QString marks = QStringLiteral("?,").repeated(cols.size());
    marks.chop(1);
    const QString sql = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + cols.join(u',') +
                        QStringLiteral(") Values (") + marks + u')';
    // InsertWithNewID supplies the number and the callback runs the insert with it. The values
    // must keep the order of cols: ID, keys, further columns.
    mdlIndex::InsertWithNewID(conn, table, QStringLiteral("ID"),
                              [&](int id) { return conn.ExecuteP(sql, QVariantList{id} + keyValues + moreValues); });
}

// Turns the empty quarter of a month outside 1 to 12 into a raised error. tjRollUp calls it first,
// so a bad month stops there before any row is read or written.
int tjSeasonOf(int month) {
    const QVariant s = GetSeason(month);
    if (!s.isValid()) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("月份不正确"));
    return s.toInt();
}

// One statistic of the month rolled up: the quarter's sum with the month's own column (monthValue,
// which may be empty), the quarter's day totals, the year's rounded sum with the quarter's column.
void tjRollUp(vdb::Vollex11Conn& conn, int objId, int year, int month, const QVariant& monthValue,
              const QString& column) {
    const int season = tjSeasonOf(month);
    // The day totals are read along with the statistic, because the quarter row carries ZDDays and
    // WHDays whichever column is being rolled up.
    vdb::RowsRead q;
    if (!conn.ReadRows(QStringLiteral("Select Sum(ZDDays), Sum(WHDays), Sum(") + column +
                           QStringLiteral(") From Equip_TJD Where ObjID=? And TJYear=? And TJSeason=?"),
                       {objId, year, season}, &q))
        vdb::RaiseDbError(conn);
    const auto& sums = q.rows.value(0);
    const int sumZD = TjRoundInt(sums.value(0).toDouble());
    const int sumWH = TjRoundInt(sums.value(1).toDouble());
    const double quarterSum = sums.value(2).toDouble();
    const QVariantList quarterKey{objId, year, season};
    // The quarter row is dated by its first month: quarter 3 gives 3 * 3 - 2 = 7, the first of
    // July. The row must exist before the update below, which would otherwise match nothing.
    tjEnsureRow(conn, QStringLiteral("Equip_TJS"), {"ObjID", "TJYear", "TJSeason"}, quarterKey,
                {"TJDate", "ZDDays", "WHDays"}, {TjMonthDate(year, season * 3 - 2), sumZD, sumWH});
    const int k = month % 3 == 0 ? 3 : month % 3;
    // The quarter's WHDays is its rounded day total, whichever statistic rolls up.
    QString sets = QStringLiteral("%1%2=?, ZDDays=?, WHDays=?").arg(column).arg(k);
    QVariantList values{monthValue, sumZD, sumWH};
    // WHDays already stands in the list with its rounded total, and a statement may not set one
    // column twice. For the others the sum goes in front of both lists, keeping marks and values
    // aligned: CKDays in May becomes "CKDays=?, CKDays2=?, ZDDays=?, WHDays=?".
    if (column != QLatin1String("WHDays")) {
        sets.prepend(column + QStringLiteral("=?, "));
        values.prepend(quarterSum);
    }
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJS Set ") + sets +
                            QStringLiteral(" Where ObjID=? And TJYear=? And TJSeason=?"),
                        values + quarterKey);

    // The year total is summed from the month rows, not from the quarter rows, so quarters never
    // rolled up still count. Only this total is rounded; the quarter's column in the year row
    // takes quarterSum as it is.
    const int yearSum = TjRoundInt(
        TjScalar(conn, QStringLiteral("Select Sum(") + column + QStringLiteral(") From Equip_TJD Where ObjID=? And TJYear=?"),
                 {objId, year})
            .toDouble());
    tjEnsureRow(conn, QStringLiteral("Equip_TJY"), {"ObjID", "TJYear"}, {objId, year});
    conn.ExecuteOrRaise(
        QStringLiteral("Update Equip_TJY Set %1=?, %1%2=? Where ObjID=? And TJYear=?").arg(column).arg(season),
        {yearSum, quarterSum, objId, year});
}

// A derived column of the month row recomputed by the database, then rolled up with its new value.
void tjDerive(vdb::Vollex11Conn& conn, int objId, int year, int month, const QString& column,
              const QString& expression) {
    const QVariantList key{objId, year, month};
    conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJD Set ") + column + u'=' + expression +
                            QStringLiteral(" Where ObjID=? And TJYear=? And TJMonth=?"),
                        key);
    // Read back instead of computed here, so the quarter's month column gets just what the
    // database stored. If a term of the expression is Null the result is Null too, and an empty
    // value is passed on.
    const QVariant v = TjScalar(
        conn, QStringLiteral("Select ") + column + QStringLiteral(" From Equip_TJD Where ObjID=? And TJYear=? And TJMonth=?"),
        key);
    tjRollUp(conn, objId, year, month, v, column);
}

} // namespace

vdb::Vollex11Conn& TjConn() {
    // Checked on each call, so a calculation started without an open account set ends in a raised
    // error and not in a null dereference.
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
    return *gSession.DbConn;
}

QVariant TjScalar(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    vdb::RowsRead r;
    if (!conn.ReadRows(sql, params, &r)) vdb::RaiseDbError(conn);
    if (r.rows.isEmpty() || r.rows[0].isEmpty()) return {};
    return r.rows[0][0];
}

QDateTime TjDateValue(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // A date without a time becomes midnight, so that it compares as the start of its day.
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return mdlSystem::DateFromText(v.toString());
}

// Column names cannot be bound as parameters and are joined into the statement text. Returning the
// list's own spelling keeps the caller's text out of the SQL, and tjRollUp relies on that spelling
// when it compares with "WHDays" in exact case.
QString TjColumnName(const QString& name) {
    static const QStringList columns = {"WHDays",   "CKDays",   "SYDays",   "LYDays",
                                        "XCGZDays", "XCWHDays", "XCLYDays", "YZHours"};
    for (const QString& c : columns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("未知的统计项：") + name);
}

// With the switch at 1 the month counts its calendar days, 30 for April; otherwise each month
// takes the same fixed number. TjWhDaysOfMonth has a switch of its own, so the two totals may
// follow different rules.
int TjZdDaysOfMonth(int year, int month) {
    return gParms.UseZRDaysLY == 1 ? mdlSystem::GetMonthLastDay(year, month) : gParms.ZDDays;
}

int TjWhDaysOfMonth(int year, int month) {
    return gParms.UseZRDaysWH == 1 ? mdlSystem::GetMonthLastDay(year, month) : gParms.WHDays;
}

QDateTime TjMonthDate(int year, int month) {
    return QDateTime(QDate(year, month, 1), QTime(0, 0));
}

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int TjRoundInt(double v) {
    return int(std::nearbyint(v));
}

// An existing row is left untouched, so its day totals stay as they were when the day parameters
// change later.
void TjEnsureMonthRow(vdb::Vollex11Conn& conn, int objId, int year, int month) {
    tjEnsureRow(conn, QStringLiteral("Equip_TJD"), {"ObjID", "TJYear", "TJMonth"}, {objId, year, month},
                {"TJSeason", "TJDate", "ZDDays", "WHDays"},
                {tjSeasonOf(month), TjMonthDate(year, month), TjZdDaysOfMonth(year, month),
                 TjWhDaysOfMonth(year, month)});
}

QVariant GetSeason(int month) {
    if (month < 1 || month > 12) return {};
    // Integer division groups the months by three: March gives 2 / 3 + 1 = 1 and April 3 / 3 + 1 =
    // 2.
    return (month - 1) / 3 + 1;
}

// The value goes only into the quarter's month column, while the sums come from the stored month
// rows. A value differing from the month row would leave that column at odds with its total. The
// name is checked before the transaction starts, and season is set only once the roll-up has
// succeeded.
void CalcEquipTJSum(int objId, int year, int& season, int month, double value, const QString& name) {
    vdb::Vollex11Conn& conn = TjConn();
    const QString column = TjColumnName(name);
    vdb::RunInTransaction(conn, [&] { tjRollUp(conn, objId, year, month, value, column); });
    season = tjSeasonOf(month);
}

void CalcEquipTJDays(int objId, int year, int& season, int month, double& value, const QString& name,
                     const QVariant& faultDays) {
    vdb::Vollex11Conn& conn = TjConn();
    const QString key = name.toLower();
    const QString lyDays = QStringLiteral("LYDays"), xcwhDays = QStringLiteral("XCWHDays");
    const QString lyExpr = QStringLiteral("CKDays+SYDays"), xcwhExpr = QStringLiteral("CKDays-XCGZDays");
    vdb::RunInTransaction(conn, [&] {
        // XCGZDays is stored before XCWHDays is derived, since the expression subtracts it: CKDays
        // 20 with 3 fault days gives 17. Empty fault days count as 0.
        if (key == QStringLiteral("whdays")) {
            value = faultDays.toDouble();
            conn.ExecuteOrRaise(
                QStringLiteral("Update Equip_TJD Set XCGZDays=? Where ObjID=? And TJYear=? And TJMonth=?"),
                {value, objId, year, month});
            tjRollUp(conn, objId, year, month, value, QStringLiteral("XCGZDays"));
            tjDerive(conn, objId, year, month, xcwhDays, xcwhExpr);
        } else if (key == QStringLiteral("sydays")) {
            tjDerive(conn, objId, year, month, lyDays, lyExpr);
        } else if (key == QStringLiteral("ckdays")) {
            // CKDays is a term of both expressions, so both derived columns are stale after it
            // changes, whereas SYDays enters only LYDays. A name outside the three branches writes
            // nothing and raises nothing.
            tjDerive(conn, objId, year, month, lyDays, lyExpr);
            tjDerive(conn, objId, year, month, xcwhDays, xcwhExpr);
        }
    });
    // A month outside 1 to 12 gets this far only with a name no branch handles; season then keeps
    // the caller's value.
    if (const QVariant s = GetSeason(month); s.isValid()) season = s.toInt();
}

} // namespace mdlRpt
