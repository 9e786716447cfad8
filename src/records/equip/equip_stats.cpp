/*
 * Recalculates one calendar month of day statistics for the whole equipment table with set-wise
 * statements instead of a loop over equipment. Data flows upward through three tables: the month
 * rows in Equip_TJD are completed and corrected first, then the quarter rows in Equip_TJS and the
 * year rows in Equip_TJY are summed from them. The order matters, because both roll-ups read the
 * month rows the earlier statements wrote. One transaction holds the three levels together, so
 * they change as a unit.
 */
#include "records/equip/equip_stats.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "data/record_ids.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_state.h"
#include "records/equip/equip_tj.h"

namespace mdlRpt {

namespace {

// Limits the updates to rows whose equipment still stands in EquipMent, the same table that
// tjAddMissingRows draws new rows from. Rows left behind by an equipment no longer there keep
// their old figures.
const QString kTjOfEquipment = QStringLiteral(" And ObjID In (Select ID From EquipMent)");

// Adds the rows an equipment lacks in a statistics table, numbered on from the table's largest ID:
// keyColumns besides ObjID with keyValues, and further columns with their values.
void tjAddMissingRows(vdb::Vollex11Conn& conn, const QString& table, const QStringList& keyColumns,
                      const QVariantList& keyValues, const QStringList& more = {}, const QVariantList& moreValues = {}) {
    // The lock has to come before GetMaxID: the new IDs are counted on from that number, and two
    // sessions starting from the same one would hand out the same IDs.
    if (!conn.LockForNewID(table)) vdb::RaiseDbError(conn);
    const int base = mdlIndex::GetMaxID(conn, table);
    QStringList match;
    for (const QString& k : keyColumns)
        match << QStringLiteral("T.") + k + QStringLiteral("=?");
    const QStringList cols = QStringList{"ID", "ObjID"} + keyColumns + more;
    // Each mark brings its own leading comma, as the list continues after M.ID in the select.
    QString marks = QStringLiteral(",?").repeated(keyColumns.size() + more.size());
    // Parameters bind by position: the base ID, the key values and further values of the select
    // list, then the key values again for the Not Exists test. With base 120 and two equipment
    // lacking a row, the new IDs are 121 and 122.
    conn.ExecuteOrRaise(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + cols.join(u',') +
                            QStringLiteral(") Select ?+ROW_NUMBER() OVER (ORDER BY M.ID), M.ID") + marks +
                            QStringLiteral(" From EquipMent As M Where Not Exists (Select 1 From ") + table +
                            QStringLiteral(" As T Where T.ObjID=M.ID And ") + match.join(QStringLiteral(" And ")) +
                            u')',
                        QVariantList{base} + keyValues + moreValues + keyValues);
}

// The sum of a month column over the month rows of the table's row (its quarter, or its year), 0 when none.
QString tjSumOver(const QString& table, const QString& column, bool bySeason, bool seasonBound = false) {
    // The subquery is tied to the row being updated by ObjID and TJYear, so one statement gives
    // each equipment its own sum. Sum over no rows is Null, which Coalesce turns into 0.
    QString s = QStringLiteral("Coalesce((Select Sum(D.%1) From Equip_TJD As D Where D.ObjID=%2.ObjID And "
                               "D.TJYear=%2.TJYear")
                    .arg(column, table);
    // The quarter comes from the updated row's own TJSeason or, with seasonBound, from a
    // parameter, as the year rows are keyed by TJYear alone. Each use with seasonBound adds one
    // mark that the caller must fill in text order.
    if (bySeason) s += seasonBound ? QStringLiteral(" And D.TJSeason=?") : QStringLiteral(" And D.TJSeason=") + table + QStringLiteral(".TJSeason");
    return s + QStringLiteral("),0)");
}

} // namespace

bool CalcEquipTJ(int year, int month, const QString&) {
    if (month < 1) {
        mdlMainWnd::SetProgressOff(QString());
        return true;
    }
    mdlMainWnd::SetProgressOn(QStringLiteral("开始计算完好天数"));
    // Connection, row creation and updates all run inside ErrorBlock, so a missing account set
    // ends in the false result just like a failed statement, and the progress bar is still
    // switched off below.
    const bool done = ErrorBlock("mdlRpt", "CalcEquipTJ", QString(), [&] {
        vdb::Vollex11Conn& conn = TjConn();
        const int season = GetSeason(month).toInt();
        // The month's place in its quarter, used as a column suffix: May gives 5 % 3 = 2, and
        // June, where the remainder is 0, gives 3.
        const int k = month % 3 == 0 ? 3 : month % 3;
        const int whTotal = TjWhDaysOfMonth(year, month);
        vdb::RunInTransaction(conn, [&] {
            tjAddMissingRows(conn, QStringLiteral("Equip_TJD"), {"TJYear", "TJMonth"}, {year, month},
                             {"WHDays", "TJDate", "TJSeason", "ZDDays", "LYDays"},
                             {whTotal, TjMonthDate(year, month), season, TjZdDaysOfMonth(year, month), 0});
            mdlMainWnd::SetProgressValue(20);
            const QString monthRows = QStringLiteral(" Where TJYear=? And TJMonth=?") + kTjOfEquipment;
            conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJD Set XCGZDays=0") + monthRows, {year, month});
            // Must follow the reset of XCGZDays, which it subtracts: CKDays 12 then gives XCWHDays
            // 12, whatever fault days the row held before.
            conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJD Set XCWHDays=CKDays-XCGZDays") + monthRows,
                                {year, month});
            mdlMainWnd::SetProgressValue(40);

            // The quarter: sums of its month rows, the month's own columns (WHDays takes the month's
            // intact-day total, XCWHDays the month row's value).
            tjAddMissingRows(conn, QStringLiteral("Equip_TJS"), {"TJYear", "TJSeason"}, {year, season}, {"TJDate"},
                             {TjMonthDate(year, season * 3 - 2)});
            const QString s = QStringLiteral("Equip_TJS");
            // The first arg call fills the four sums together and the second puts k into the
            // column names, so May writes WHDays2, XCGZDays2 and XCWHDays2. Max makes the month
            // look-up return a single value, as a subquery in Set must.
            conn.ExecuteOrRaise(
                QStringLiteral("Update Equip_TJS Set ZDDays=CLng(%1), WHDays=CLng(%2), XCGZDays=%3, XCWHDays=%4, "
                               "WHDays%5=?, XCGZDays%5=0, XCWHDays%5=(Select Max(D.XCWHDays) From Equip_TJD As D "
                               "Where D.ObjID=Equip_TJS.ObjID And D.TJYear=Equip_TJS.TJYear And D.TJMonth=?) "
                               "Where TJYear=? And TJSeason=?")
                        .arg(tjSumOver(s, "ZDDays", true), tjSumOver(s, "WHDays", true), tjSumOver(s, "XCGZDays", true),
                             tjSumOver(s, "XCWHDays", true))
                        .arg(k) +
                    kTjOfEquipment,
                {whTotal, month, year, season});
            mdlMainWnd::SetProgressValue(70);

            // The year: rounded sums of its month rows, and the quarter's sums in the quarter's columns.
            tjAddMissingRows(conn, QStringLiteral("Equip_TJY"), {"TJYear"}, {year});
            const QString y = QStringLiteral("Equip_TJY");
            QStringList sets;
            for (const char* c : {"WHDays", "XCGZDays", "XCWHDays"})
                sets << QStringLiteral("%1=CLng(%2), %1%3=%4")
                            .arg(QString::fromLatin1(c), tjSumOver(y, c, false))
                            .arg(season)
                            .arg(tjSumOver(y, c, true, true));
            // The three leading season values feed the bound quarter sums, one for each column in
            // the loop above. A column added to that loop needs one more season here, before the
            // year.
            conn.ExecuteOrRaise(QStringLiteral("Update Equip_TJY Set ") + sets.join(QStringLiteral(", ")) +
                                    QStringLiteral(" Where TJYear=?") + kTjOfEquipment,
                                {season, season, season, year});
        });
    });
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

} // namespace mdlRpt
