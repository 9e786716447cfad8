/*
 * Books a month's depreciation for the equipment and keeps the figures derived from it in step.
 * AutoEquipZJF asks for the month and hands over to RunEquipZJF, which works in one transaction:
 * it finds or makes the batch row, removes the month's former cost rows and lines, computes new
 * lines through clsZJF, rebuilds SumZJVal and writes cost rows from the new lines. The order
 * matters, because cost rows are found through the IDs of the lines and the sums are read back
 * from the stored lines.
 */
#include "records/equip/zjf_run.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "data/dlg_input_date.h"
#include "data/grid_totals.h"
#include "data/record_ids.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/zjf_calc.h"
#include "records/equip/zjf_scratch.h"
#include "records/records_links.h"

#include <QDate>
#include <QSet>
#include <cmath>

namespace mdlRpt {

namespace {

const QString kZJCostSource = QStringLiteral("折旧费");

// The progress bar after counted of total rows, moved only when the percentage changes.
class ZjfProgress {
public:
    explicit ZjfProgress(int total) : m_total(total) {}
    // With 400 rows the first step gives 0.25, rounded to 0, which differs from the starting -1
    // and is shown; the third gives 0.75, rounded to 1, and moves the bar again.
    void Step() {
        ++m_done;
        const int pct = int(std::nearbyint(double(m_done) * 100 / m_total));
        if (pct != m_last) mdlMainWnd::SetProgressValue(m_last = pct);
    }

private:
    int m_total;
    int m_done = 0;
    int m_last = -1;
};

// SumZJVal of the equipment chosen by the condition, from all their lines.
void zjfUpdateSums(vdb::Vollex11Conn& conn, const QString& where, const QVariantList& params) {
    // The sum is rebuilt from the lines, not adjusted by a difference, so repeating it changes
    // nothing. The params fill the marks of the condition; the rest of the statement has none.
    conn.ExecuteOrRaise(
        QStringLiteral("Update EquipMent Set SumZJVal=Coalesce((Select Sum(D.CurMonthZJVal) From "
                       "Equip_ZJDetail As D Where D.ObjID=EquipMent.ID),0) Where ") +
            where,
        params);
}

} // namespace

QString AndCondition(const QString& condition) {
    const QString c = condition.trimmed();
    if (c.isEmpty()) return QString();
    if (c.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0) return QLatin1Char(' ') + c;
    return QStringLiteral(" And ") + c;
}

QString ZJBatchDate(int year, int month) {
    // Day 28 exists in every month, so the cap keeps the date valid: on the 31st, February 2024
    // gives 2024-02-28, on the 5th 2024-02-05.
    const int day = std::min(mdlSystem::Today().day(), 28);
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

void AutoEquipZJF(const QString&, QString& condition) {
    dlgInputDate dlg(mdlMainWnd::Owner());
    dlg.Init();
    dlg.setWindowModality(Qt::ApplicationModal);
    if (const auto& run = mdlLinks::Records().runModal)
        run(dlg);
    else
        dlg.exec();
    if (dlg.Modal != 1) {
        mdlMainWnd::SetProgressOff(QString());
        return;
    }
    RunEquipZJF(dlg.mlngYear.toInt(), dlg.mlngMonth.toInt(), condition);
}

void UpdateEquipSumZJF(int id) {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
    zjfUpdateSums(*gSession.DbConn, QStringLiteral("ID=?"), {id});
}

bool RunEquipZJF(int year, int month, QString& condition) {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    const QString zjDate = ZJBatchDate(year, month);
    // A year that makes no date gives no batch date: the run books no line.
    const QDate batchDay = QDate::fromString(zjDate, QStringLiteral("yyyy-MM-dd"));
    // With a null value BeginDate<? holds for no row, so no equipment is selected; the batch row
    // is still written and the month's former lines still go.
    const QVariant zjDateValue = batchDay.isValid() ? QVariant(QDateTime(batchDay, QTime(0, 0))) : QVariant();
    // The date mark added here takes the one value bound when the equipment is opened, so the
    // caller's condition must bring no marks of its own, and an Or in it needs brackets.
    condition = AndCondition(condition) + QStringLiteral(" And BeginDate<? And DelFlag=0");
    mdlMainWnd::SetProgressOn(QStringLiteral("正在计算折旧费"));
    const bool done = ErrorBlock("mdlRpt", "AutoEquipZJF", QString(), false, [&] {
        vdb::RunInTransaction(conn, [&] {
            // One run at a time, taken before anything is read: a second run of the same month waits,
            // then sees and replaces the first one's lines and batch instead of adding its own beside them.
            if (!conn.LockForNewID(QStringLiteral("Equip_ZJDetail"))) vdb::RaiseDbError(conn);
            // The month's batch: its key is kept on a re-run, the rest refreshed.
            vdb::RowsRead found;
            if (!conn.ReadRows(QStringLiteral("Select Min(ID) From Equip_ZJB Where ZJYear=? And ZJMonth=?"),
                               {year, month}, &found))
                vdb::RaiseDbError(conn);
            // Min over no rows still returns one row holding null, which toInt turns into 0, so 0
            // stands for no batch yet.
            int batch = found.rows.isEmpty() ? 0 : found.rows[0].value(0).toInt();
            if (batch == 0)
                batch = mdlIndex::InsertWithNewID(
                    conn, QStringLiteral("Equip_ZJB"), QStringLiteral("ID"), [&](int id) {
                        return conn.ExecuteP(
                            QStringLiteral("Insert Into Equip_ZJB (ID, ZJYear, ZJMonth) Values (?,?,?)"),
                            {id, year, month});
                    });
            conn.ExecuteOrRaise(
                QStringLiteral("Update Equip_ZJB Set ZJYear=?, ZJMonth=?, ZJDate=?, BillDate=?, "
                               "BillMan=? Where ID=?"),
                {year, month, zjDateValue, mdlSystem::Now(), gSession.UserName, batch});

            // The month's earlier lines go with exactly their own cost rows; their equipment is
            // recomputed below, also when it has no line this time.
            QSet<int> earlier;
            // Read before the delete, since afterwards nothing tells which equipment had lines in
            // the month.
            vdb::RowsRead old;
            if (!conn.ReadRows(
                    QStringLiteral("Select Distinct ObjID From Equip_ZJDetail Where ZJYear=? And ZJMonth=?"),
                    {year, month}, &old))
                vdb::RaiseDbError(conn);
            for (const auto& row : old.rows)
                earlier.insert(row.value(0).toInt());
            // The cost rows go first because the subselect finds them through the lines deleted
            // next.
            conn.ExecuteOrRaise(
                QStringLiteral("Delete From Equip_FY Where ZJID>0 And ZJID In (Select ID From "
                               "Equip_ZJDetail Where ZJYear=? And ZJMonth=?)"),
                {year, month});
            conn.ExecuteOrRaise(QStringLiteral("Delete From Equip_ZJDetail Where ZJYear=? And ZJMonth=?"),
                                {year, month});

            // The run's condition asks for DelFlag=0, which a null flag would not meet, so such
            // equipment would be left out.
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set DelFlag=0 Where DelFlag Is Null"));
            // Each line is computed from its equipment row and written whole, with its batch and a key
            // numbered on from the largest, a block of lines per statement: the run never takes
            // another's lines and never updates its own row by row.
            int lineID = mdlIndex::GetMaxID(conn, QStringLiteral("Equip_ZJDetail"));
            // The select list, the insert columns and the row values all take their order from
            // this list, so a column added here must exist under the same name in both tables.
            const QStringList copied = {"Code",   "Name",     "OriginValue", "EndValue", "UseYears", "JRate",
                                        "ZJType", "ZJMethod", "BeginDate",   "DelFlag",  "DelDate"};
            vdb::RecordsetPtr source = conn.OpenOrRaise(
                QStringLiteral("Select ID,") + copied.join(QLatin1Char(',')) +
                    QStringLiteral(" From EquipMent Where 1=1 ") + condition + QStringLiteral(" Order By ID"),
                {zjDateValue}, 0);
            const int total = source->RecordCount();
            ZjfProgress progress(std::max(total, 1));
            BulkRowInserter lines(conn, QStringLiteral("Equip_ZJDetail"),
                                  QStringList{"ID", "ObjID"} + copied +
                                      QStringList{"PID", "ZJDate", "ZJYear", "ZJMonth", "SYYears", "SYMonths",
                                                  "CurMonthZJVal", "CurVal", "LjZjVal", "CurYearZJVal"});
            for (; !source->EOF_(); source->MoveNext()) {
                clsZJF calc;
                calc.CalcDate = zjDate;
                calc.Serial(true, source.get());
                // The values must follow the column list of the inserter exactly: two keys, the
                // eleven copied columns, then the ten from PID to CurYearZJVal.
                QVariantList row{++lineID, source->Value(QStringLiteral("ID"))};
                for (const QString& col : copied)
                    row << source->Value(col);
                row << batch << zjDateValue << year << month << calc.SYYears << calc.SYMonths
                    << calc.CurMonthZJVal << calc.CurVal << calc.LjZjVal << calc.CurYearZJVal;
                lines.Add(row);
                progress.Step();
            }
            // Sends the last, incomplete block; the sums and cost rows below are computed by the
            // database from the stored lines and would miss it.
            lines.Flush();
            source->Close();

            zjfUpdateSums(conn, QStringLiteral("ID In (Select ObjID From Equip_ZJDetail Where PID=?)"),
                          {batch});
            vdb::RowsRead now;
            if (!conn.ReadRows(QStringLiteral("Select Distinct ObjID From Equip_ZJDetail Where PID=?"),
                               {batch}, &now))
                vdb::RaiseDbError(conn);
            for (const auto& row : now.rows)
                earlier.remove(row.value(0).toInt());
            // If equipment 7 and 9 had lines before and now just 9 has one, 9 was summed with the
            // batch and 7 is left for this loop.
            for (int id : earlier)
                zjfUpdateSums(conn, QStringLiteral("ID=?"), {id});

            if (!conn.LockForNewID(QStringLiteral("Equip_FY"))) vdb::RaiseDbError(conn);
            const int costBase = mdlIndex::GetMaxID(conn, QStringLiteral("Equip_FY"));
            // ROW_NUMBER starts at 1, so with a largest key of 300 the cost rows become 301, 302
            // and on. ZJID takes the line's ID, by which a re-run finds them.
            conn.ExecuteOrRaise(
                QStringLiteral("Insert Into Equip_FY (ID,ObjID,ZJID,ZJF,TJDate,FYLY) Select ?+ROW_NUMBER() "
                               "OVER (ORDER BY ID),ObjID,ID,CurMonthZJVal,ZJDate,? From Equip_ZJDetail "
                               "Where PID=?"),
                {costBase, kZJCostSource, batch});
        });
        return true;
    });
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

} // namespace mdlRpt
