/*
 * Builds the equipment cost and benefit list in stages: period sums go into three scratch tables,
 * from there into EquipMent, and the list is read back from EquipMent with profit and ratio worked
 * out in the query. These steps share one transaction, since the ledger update relies on the
 * scratch rows just written and the list relies on the updated ledger. A failure ends in the
 * handler of AnlySBTJ, which turns it into a false result.
 */
#include "records/equip/equip_cost_stats.h"

#include "app/main_window_link.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/period_dates.h"
#include "data/grid_totals.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/equip/equip_tj.h"

namespace mdlRpt {

namespace {

// The user's own empty copy of the scratch table (forced, or the table itself on a single-user set).
QString sbtjScratch(vdb::Vollex11Conn& conn, bool force, const QString& suffix = QString()) {
    const QString name = mdlSystem::MakeUserTable(QStringLiteral("Anly_SBFYTJ"), force, suffix);
    if (!conn.IsExistTableEx(name)) vdb::RaiseDbError(conn);
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + name);
    return name;
}

// Raises rather than handing back an invalid date. Both period dates pass through here before the
// transaction opens, so a bad text stops the run with no table touched.
QDateTime sbtjDate(const QString& text) {
    const QDateTime d = mdlSystem::DateFromText(text);
    if (!d.isValid()) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("日期不正确：") + text);
    return d;
}

} // namespace

bool AnlySBTJ(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& beginDate,
              const QString& endDate, QString& condition) {
    mdlMainWnd::SetProgressOn(QStringLiteral("正在进行设备统计"));
    if (!condition.isEmpty()) {
        // The caller's string is changed in place. Lower-casing and trimming come first so that
        // the prefix test sees "and" in any case: "ObjID=5" becomes " and objid=5", and a second
        // call with that text only swaps the lead for blanks instead of adding another "and".
        condition = condition.toLower().trimmed();
        condition = (condition.left(3) == QLatin1String("and") ? QStringLiteral("  ") : QStringLiteral(" and ")) +
                    condition;
    }
    // Lives outside the lambda so the handler below can log the SQL that was running when a step
    // failed.
    QString statement;
    const auto work =
        [&] {
            vdb::Vollex11Conn& conn = TjConn();
            const QVariantList period{sbtjDate(beginDate), sbtjDate(endDate)};
            vdb::RecordsetPtr result;
            vdb::RunInTransaction(conn, [&] {
                if (sbtjScratch(conn, false) != QLatin1String("Anly_SBFYTJ"))
                    conn.ExecuteOrRaise(QStringLiteral("Delete From Anly_SBFYTJ"));
                const QString t[3] = {sbtjScratch(conn, true, QStringLiteral("1")),
                                      sbtjScratch(conn, true, QStringLiteral("2")),
                                      sbtjScratch(conn, true, QStringLiteral("3"))};
                // Ends with two markers, which the period dates fill in this order. It is appended
                // only after arg() has put in the table name, so a % in the condition is not taken
                // for a place marker.
                const QString daysWhere = QStringLiteral(" From Equip_Days Where 1=1 ") + condition +
                                          QStringLiteral(" And MonthN>? And MonthN<? Group By ObjID");
                const QString sums[3] = {
                    QStringLiteral("Insert Into %1 (ObjID,LJYZHours) Select ObjID,Sum(LJYZHours)").arg(t[0]) + daysWhere,
                    QStringLiteral("Insert Into %1 (ObjID,InMoney) Select ObjID,Sum(YZMoney)").arg(t[1]) + daysWhere,
                    QStringLiteral("Insert Into %1 (ObjID,OutMoney) Select ObjID,Sum(ZJF+GPSF+RYFY+RANYOU+WXF+RHYF+"
                                   "WXHJXF+WXCLF) From Equip_FY Where 1=1 ")
                            .arg(t[2]) +
                        condition + QStringLiteral(" And TJDate>? And TJDate<? Group By ObjID")};
                const char* columns[3] = {"LJYZHours", "InMoney", "OutMoney"};
                for (int i = 0; i < 3; ++i) {
                    statement = sums[i];
                    conn.ExecuteOrRaise(statement, period);
                }
                // The ledger takes the sums of the equipment that has rows in the period.
                for (int i = 0; i < 3; ++i) {
                    // Max only makes the subquery a single value, as Group By left one row per
                    // ObjID. The outer Where matters: without it, equipment missing from the
                    // scratch table would get Null here and 0 in the next loop.
                    statement = QStringLiteral("Update EquipMent Set %1=(Select Max(B.%1) From %2 As B Where "
                                               "B.ObjID=EquipMent.ID) Where ID In (Select ObjID From %2)")
                                    .arg(QString::fromLatin1(columns[i]), t[i]);
                    conn.ExecuteOrRaise(statement);
                }
                for (const char* c : columns) {
                    statement = QStringLiteral("Update EquipMent Set %1=0 Where %1 Is Null").arg(QString::fromLatin1(c));
                    conn.ExecuteOrRaise(statement);
                }
                // The profit and its ratio are the result's own: the ledger's columns of those names are
                // left out of the list and keep what they hold.
                statement = QStringLiteral("Select * From EquipMent Where 1=0");
                const vdb::RecordsetPtr shape = conn.OpenOrRaise(statement);
                QStringList ledger;
                for (int i = 0; i < shape->FieldCount(); ++i) {
                    const QString name = shape->FieldAt(i).Name;
                    if (name.compare(QLatin1String("YKMoney"), Qt::CaseInsensitive) != 0 &&
                        name.compare(QLatin1String("PerYK"), Qt::CaseInsensitive) != 0)
                        ledger << name;
                }
                shape->Close();
                // InMoney>0 also keeps the division from meeting a zero. With income 200 and costs
                // 150, YKMoney is 50 and PerYK is 50/200, a fraction and not a percentage.
                statement = QStringLiteral("Select ") + ledger.join(QLatin1Char(',')) +
                            QStringLiteral(", InMoney-OutMoney As YKMoney, (InMoney-OutMoney)/InMoney As PerYK "
                                           "From EquipMent Where InMoney>0 Order By ID");
                result = conn.OpenOrRaise(statement);
            });
            // Handed over only after the transaction, so a failed statement leaves the caller's
            // recordset as it was.
            rs = result;
            if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
        };
    // The log line of this analysis carries a hint after the error's text.
    bool done = true;
    try {
        work();
    } catch (...) {
        done = false;
        errblock_detail::RecordCurrent(std::current_exception());
        const int number = vb::Err().Number;
        if (number != 457 && number != vb::ErrNo::ItemNotFound)
            mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("AnlySBTJ"), statement,
                                   vb::Err().Description + QStringLiteral("可能有数据字段溢出"));
        vb::Err().Clear();
    }
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

} // namespace mdlRpt
