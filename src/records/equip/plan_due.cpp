/*
 * Builds two lists of what falls due by a cut-off day, one for equipment maintenance and one for
 * after-sales service. Both follow the same path: a transaction first brings the stored dates up
 * to date, then opens the list that depends on them, and only afterwards are the recordset and the
 * grid handed over. ErrorBlock turns a raised error into the false result, and the progress bar is
 * switched off either way.
 */
#include "records/equip/plan_due.h"

#include "app/main_window_link.h"
#include "core/dates.h"
#include "core/error_block.h"
#include "core/period_dates.h"
#include "data/grid_totals.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_tj.h"

#include <QDate>

namespace mdlRpt {

namespace {

// The list into the grid when it has rows, with a total row; an empty list leaves the grid.
void dueLoadGrid(vgrid::FlexGrid* grid, const std::shared_ptr<vdb::Recordset>& rs) {
    if (grid && rs && !rs->EOF_()) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
}

} // namespace

bool AnlyEquipWX(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, QString& dateText, int days) {
    mdlMainWnd::SetProgressOn(QStringLiteral("正在计算维修"));
    // With 7 days on the 10th of May the cut-off day is the 17th, and the query bound below is
    // midnight of the 18th, so a date on the 17th at 15:00 is still listed.
    const QDate cutDay = mdlSystem::Today().addDays(days);
    const bool done = ErrorBlock("mdlRpt", "AnlyEquipWX", QString(), [&] {
        vdb::Vollex11Conn& conn = TjConn();
        vdb::RecordsetPtr result;
        vdb::RunInTransaction(conn, [&] {
            // The two updates split the table on EditDate, so each equipment is computed by
            // exactly one of them. Both must run before the select, which filters and sorts on
            // WXDateN. DateAdd keeps to the end of a shorter month: one month after the 31st of
            // January is the last day of February.
            conn.ExecuteOrRaise(QStringLiteral(
                "Update EquipMent Set WXDateN=DateAdd('m',WXPeriod,BeginDate) Where EditDate Is Null"));
            conn.ExecuteOrRaise(QStringLiteral(
                "Update EquipMent Set WXDateN=DateAdd('m',WXPeriod,EditDate) Where EditDate Is Not Null"));
            // Due at any time of the cut-off day: before the next day's midnight.
            result = conn.OpenOrRaise(QStringLiteral("Select * From EquipMent Where WXDateN<? Order By WXDateN, ID"),
                                      {QDateTime(cutDay.addDays(1), QTime(0, 0))});
        });
        // Assigned after the transaction, so a failed statement leaves the caller's recordset,
        // date text and grid as they were.
        rs = result;
        dateText = FmtDate(cutDay) + QStringLiteral(" 23:59:59");
        dueLoadGrid(grid, rs);
    });
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

bool AnlyCrmWX(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& dateField,
               const QString& periodField, const QString& baseDate, int days) {
    mdlMainWnd::SetProgressOn(QStringLiteral("正在计算"));
    const bool done = ErrorBlock("mdlRpt", "AnlyCrmWX", dateField + u' ' + periodField + u' ' + baseDate, [&] {
        // Date and period must belong to the same service level: BYDate1 with BYPeriod2 satisfies
        // neither test and is refused.
        const bool first = dateField.compare(QLatin1String("BYDate1"), Qt::CaseInsensitive) == 0 &&
                           periodField.compare(QLatin1String("BYPeriod1"), Qt::CaseInsensitive) == 0;
        const bool second = dateField.compare(QLatin1String("BYDate2"), Qt::CaseInsensitive) == 0 &&
                            periodField.compare(QLatin1String("BYPeriod2"), Qt::CaseInsensitive) == 0;
        if (!first && !second) vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("保养日期列不正确"));
        // The names go into the statement text, so the fixed spellings are used and not the
        // caller's strings.
        const QString f = first ? QStringLiteral("BYDate1") : QStringLiteral("BYDate2");
        const QString p = first ? QStringLiteral("BYPeriod1") : QStringLiteral("BYPeriod2");
        const QDateTime base = mdlSystem::DateFromText(baseDate);
        if (!base.isValid()) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("日期不正确：") + baseDate);
        // The cut-off is a date without time of day: services due on it at midnight are in.
        const QDateTime cutOff(base.date().addDays(days), QTime(0, 0));
        vdb::Vollex11Conn& conn = TjConn();
        vdb::RecordsetPtr result;
        vdb::RunInTransaction(conn, [&] {
            // Must precede the select, which adds the period to this column: a Null date would
            // give a Null DQDate, and no comparison accepts that.
            conn.ExecuteOrRaise(QStringLiteral("Update Crm_SaleSvc Set %1=AZDate Where %1<AZDate Or %1 Is Null").arg(f));
            // The due date is written out again in the condition because Where cannot refer to the
            // alias DQDate of its own select.
            result = conn.OpenOrRaise(QStringLiteral("Select *, DateAdd('m',%2,%1) As DQDate From v_Crm_SaleSvc Where "
                                                     "DateAdd('m',%2,%1)<=? Order By ID")
                                          .arg(f, p),
                                      {cutOff});
        });
        rs = result;
        dueLoadGrid(grid, rs);
    });
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

} // namespace mdlRpt
