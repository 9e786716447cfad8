// The depreciation report and the stock-asset register: the rows are computed in one pass and
// written to the user's own scratch table a block of rows per statement.
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "data/data_scope.h"
#include "data/grid_totals.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_cost_stats.h"
#include "records/equip/plan_due.h"
#include "records/equip/zjf_calc.h"
#include "records/equip/zjf_run.h"
#include "records/equip/zjf_scratch.h"

#include <algorithm>

namespace mdlRpt {

namespace {

// Read from EquipMent and written to the scratch table under the same names; the row loop copies
// them by name in this order.
const QStringList kZjfCopied = {"ID",    "Code",   "Name",     "OriginValue", "EndValue", "UseYears",
                                "JRate", "ZJType", "ZJMethod", "BeginDate",   "DelFlag",  "DelDate"};
// The order must match the values appended after the copied columns in AnlyEquipZJF. Names ending
// in 1 hold the figures at the start date, their namesakes those at the end date, and the last two
// the differences.
const QStringList kZjfFigures = {"CurMonthZJVal", "LjZjVal",        "SYYears",     "SYMonths",   "CurVal",
                                 "CurYearZJVal",  "CurMonthZJVal1", "LJZJVal1",    "SYYears1",   "SYMonths1",
                                 "CurVal1",       "CurYearZJVal1",  "PeriodZJVal", "PeriodMonth"};

// Grouping 1 sums by using department, 2 by equipment type, and any other value lists single rows.
// Below DBVer 16 the statement leaves out the year, start-date and period columns.
QString zjfReportQuery(const QString& table, int grouping) {
    const bool full = gSession.DBVer >= 16;
    QString sums =
        QStringLiteral("Sum(Z.OriginValue) As SumOriginValue,Sum(Z.EndValue) As SumEndValue,Sum(Z.CurVal) "
                       "As SumCurVal, Sum(Z.CurMonthZJVal) As SumCurMonthZJVal");
    if (full)
        sums += QStringLiteral(
            ",Sum(Z.CurYearZJVal) As SumCurYearZJVal, Sum(Z.LJZJVal) As SumLJZJVal ,Sum(Z.PeriodZJVal) "
            "as SumPeriodZJVal,Sum(Z.CurVal1) As SumCurVal1, Sum(Z.CurMonthZJVal1) As "
            "SumCurMonthZJVal1,Sum(Z.CurYearZJVal1) As SumCurYearZJVal1, Sum(Z.LJZJVal1) As SumLJZJVal1");
    else
        sums += QStringLiteral(", Sum(Z.LJZJVal) As SumLJZJVal");
    // Every row of the scratch table, with its equipment where there is one.
    const QString join =
        QStringLiteral(" FROM ") + table + QStringLiteral(" AS Z LEFT JOIN EquipMent AS E ON E.ID = Z.ID ");
    // The grouping column comes from the joined equipment, so scratch rows without a match gather
    // under a null group.
    if (grouping == 1 || grouping == 2) {
        const QString col = grouping == 1 ? QStringLiteral("E.UseDepartMent") : QStringLiteral("E.EquipType");
        return QStringLiteral("SELECT ") + col + QLatin1Char(',') + sums + join +
               QStringLiteral(" Group By ") + col + QStringLiteral(" Order By ") + col;
    }
    if (full)
        return QStringLiteral(
                   "SELECT E.*, Z.SYYears, Z.SYMonths, Z.CurVal, Z.CurMonthZJVal,Z.CurYearZJVal, Z.LJZJVal, "
                   "Z.SYYears1, Z.SYMonths1, Z.CurVal1, Z.CurMonthZJVal1,Z.CurYearZJVal1, Z.LJZJVal1,"
                   "Z.PeriodZJVal,Z.PeriodMonth") +
               join + QStringLiteral(" Order By Z.ID");
    return QStringLiteral("SELECT E.*, Z.SYYears, Z.SYMonths, Z.CurVal, Z.CurMonthZJVal, Z.LJZJVal") + join +
           QStringLiteral(" Order By Z.ID");
}

// The user's scratch copy of the table, emptied.
QString zjfScratchTable(vdb::Vollex11Conn& conn, const QString& table) {
    // Both callers run this inside their transaction, so emptying and refilling the table belong
    // to the same unit of work. The table is checked first, and a missing one raises before the
    // delete is tried.
    const QString name = mdlSystem::MakeUserTable(table, true);
    if (!conn.IsExistTableEx(name)) vdb::RaiseDbError(conn);
    conn.ExecuteOrRaise(QStringLiteral("Delete From ") + name);
    return name;
}

// Text made only of blanks does not count as empty, since nothing is trimmed.
bool zjfEmpty(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toString().isEmpty();
}

// The heading rows stay, so an empty result shows as a grid without data.
void zjfClearRows(vgrid::FlexGrid* grid) {
    if (grid) grid->SetRows(grid->FixedRows());
}

} // namespace

// Each asset is calculated twice, at the end and at the start date, and the period's depreciation
// is the difference of the two accumulated amounts. The condition is changed in place and goes
// back to the caller in its extended form, so passing the same string again would add the scrapped
// filter a second time.
bool AnlyEquipZJF(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& startDate,
                  const QString& endDate, QString& condition, int grouping, int hideScrapped) {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    mdlMainWnd::SetProgressOn(QStringLiteral("正在计算折旧费"));
    condition = AndCondition(condition);
    if (hideScrapped == 1) condition += QStringLiteral(" And DelFlag=0");
    const bool done = ErrorBlock("mdlRpt", "AnlyEquipZJF", QString(), false, [&] {
        vdb::RecordsetPtr result;
        vdb::RunInTransaction(conn, [&] {
            const QString table = zjfScratchTable(conn, QStringLiteral("Equip_ZJF"));
            vdb::RecordsetPtr source =
                conn.OpenOrRaise(QStringLiteral("Select ") + kZjfCopied.join(QLatin1Char(',')) +
                                     QStringLiteral(" From EquipMent Where ZJType>0 ") + condition +
                                     QStringLiteral(" Order By ID"),
                                 {}, 0);
            // Keeps the divisor of the percentage at 1 or more, whatever count is reported.
            const int total = std::max(1, source->RecordCount());
            int counted = 0, shown = -1;
            BulkRowInserter rows(conn, table, kZjfCopied + kZjfFigures);
            for (; !source->EOF_(); source->MoveNext()) {
                // A new object for each row: Serial skips fields that fail, and on a shared object
                // those would keep the previous asset's values.
                clsZJF calc;
                // Has to come before Serial, which calculates as its last step and would take an
                // empty date as today.
                calc.CalcDate = endDate;
                calc.Serial(true, source.get());
                // The end-date figures are copied aside because the second load overwrites the
                // same members.
                const clsZJF atEnd = calc;
                calc.CalcDate = startDate;
                // Loading the row again also restores inputs that the first calculation may have
                // filled in, such as a blank scrapping date or a life of 0.
                calc.Serial(true, source.get());
                // Before its start an asset has no months of use: a date before the start month
                // counts 0, not a negative number, and the period's months count from the start.
                const int monthsAtEnd = std::max(0, atEnd.SYMonths), monthsAtStart = std::max(0, calc.SYMonths);
                QVariantList row;
                for (const QString& col : kZjfCopied)
                    row << source->Value(col);
                // Follows the order of kZjfFigures. With 12000, 5 percent, 5 years straight line
                // and a start in January 2023, March 2024 stands at 14 months and 2660, June 2024
                // at 17 months and 3230, so the period shows 570 over 3 months.
                row << atEnd.CurMonthZJVal << atEnd.LjZjVal << std::max(0, atEnd.SYYears) << monthsAtEnd
                    << atEnd.CurVal << atEnd.CurYearZJVal << calc.CurMonthZJVal << calc.LjZjVal
                    << std::max(0, calc.SYYears) << monthsAtStart << calc.CurVal << calc.CurYearZJVal
                    << atEnd.LjZjVal - calc.LjZjVal << monthsAtEnd - monthsAtStart;
                rows.Add(row);
                const int pct = int(std::nearbyint(double(++counted) * 100 / total));
                // The bar is touched only when the whole percentage changes, not for each row.
                if (pct != shown) mdlMainWnd::SetProgressValue(shown = pct);
            }
            // Rows may still be waiting in the last block, and the report query below reads the
            // table, so they have to be written first.
            rows.Flush();
            source->Close();
            // With no row counted, result stays null, which the code after the transaction takes
            // as an empty report.
            if (counted > 0) result = conn.OpenOrRaise(zjfReportQuery(table, grouping));
        });
        // No matching equipment is a success: the grid is cleared and the caller's rs keeps what
        // it held.
        if (!result) {
            zjfClearRows(grid);
            return true;
        }
        // Handed over only after the transaction has ended, so a failure inside it leaves the
        // caller's rs as it was.
        rs = result;
        if (grid && !rs->EOF_()) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
        return true;
    });
    // Stands outside the block so that the early return for an empty report also ends the progress
    // display.
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

bool AnlyEquipIO(std::shared_ptr<vdb::Recordset>& rs, vgrid::FlexGrid* grid, const QString& startDate,
                 const QString& endDate, const QString& registerKind, QString& condition, int showSubtotals,
                 int showTotals) {
    if (!gSession.DbConn) return false;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    mdlMainWnd::SetProgressOn(QStringLiteral("正在进行库存物资登记分析"));
    // One list serves the select, the insert and the row copy. The fields of a line are appended
    // by position, so the order must stay the same in all three.
    static const QStringList columns = {
        "Vender",    "EmpMan",    "BuyDate",   "Department", "UseDepartMent", "SumMary", "BillDate",
        "SJSubject", "LBSubject", "EquipType", "LYType",     "ZCIOType",      "Code",    "Name",
        "BarCode",   "XHType",    "BGMan",     "Unit",       "Price",         "SumP",    "AccountType",
        "GroupID",   "AmountEx",  "Amount1",   "SumP1",      "Amount2",       "SumP2"};
    // The fixed-asset register reads another view and keeps one running balance over all its
    // lines; other registers start anew with each article.
    const bool fixedAssets = registerKind == QStringLiteral("固定资产");
    // Declared outside the block and captured by reference, so the error text shows the statement
    // the work had reached.
    QString statement;
    const bool done = ErrorBlock(
        "mdlRpt", "AnlyEquipIO", [&] { return statement; }, false,
        [&] {
            const QString view =
                fixedAssets ? QStringLiteral("v_Equip_ZCOper") : QStringLiteral("v_Equip_ZCIOEx");
            const QString group =
                mdlSystem::GetGroupFilter(QStringLiteral("Sys_UGroup"), QStringLiteral("GroupID"), 0, 0, 0);
            condition = condition.trimmed();
            // Each branch ends in And because more terms always follow. "And Price>100" becomes
            // "1=1 And Price>100 And ", while "Price>100" is simply given the trailing And.
            QString where;
            if (condition.isEmpty())
                where = QStringLiteral("1=1 And ");
            else if (condition.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
                where = QStringLiteral("1=1 ") + condition + QStringLiteral(" And ");
            else
                where = condition + QStringLiteral(" And ");
            where += QStringLiteral("EquipType=? And AuthStatus=? And ");
            // An empty filter adds nothing; appending it anyway would leave two Ands in a row.
            if (!group.isEmpty()) where += group + QStringLiteral(" And ");
            statement = QStringLiteral("Select ") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(" From ") + view + QStringLiteral(" Where ") + where +
                        QStringLiteral(" BillDate >= ? And BillDate <= ?");
            // A copy that fails (a refused condition, a date that is none) is logged and the
            // analysis goes on without lines.
            vdb::RowsRead lines;
            const QDateTime from = mdlControl::ParseDateValue(startDate),
                            to = mdlControl::ParseDateValue(endDate);
            // An unusable date short-circuits, so the query is not run with it. The values bind in
            // the order of the question marks: kind, status, first and last date.
            if (!from.isValid() || !to.isValid() ||
                !conn.ReadRows(statement, {registerKind, QStringLiteral("办理审结"), from, to}, &lines)) {
                mdlFile::WriteErrorLog(QStringLiteral("mdlRpt"), QStringLiteral("AnlyEquipIO"), statement,
                                       QString());
                // Drops whatever a failed read may have left, so the register is built from no
                // lines rather than from some of them.
                lines = vdb::RowsRead();
            }
            // Runs even without lines, so that the rows of an earlier analysis are cleared from
            // the scratch table.
            vdb::RunInTransaction(conn, [&] {
                const QString table = zjfScratchTable(conn, QStringLiteral("Anly_EquipIO"));

                // The article key: name and model joined, empty when either is empty.
                const int nameCol = lines.FieldIndex(QStringLiteral("Name")),
                          modelCol = lines.FieldIndex(QStringLiteral("XHType"));
                const int dateCol = lines.FieldIndex(QStringLiteral("BillDate"));
                // The sort moves positions only; the lines and their keys stay in place and are
                // reached through order.
                QVector<QString> keys(lines.rows.size());
                QVector<int> order(lines.rows.size());
                for (int i = 0; i < lines.rows.size(); ++i) {
                    const auto& r = lines.rows[i];
                    keys[i] = zjfEmpty(r[nameCol]) || zjfEmpty(r[modelCol])
                                  ? QString()
                                  : r[nameCol].toString() + QLatin1Char('_') + r[modelCol].toString();
                    order[i] = i;
                }
                // Brings the lines of an article together by date, as the running balance needs.
                // Empty keys come first, and lines with equal key and date keep the order in which
                // they were read.
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                    const int c = keys[a].compare(keys[b], Qt::CaseInsensitive);
                    if (c != 0) return c < 0;
                    return lines.rows[a][dateCol].toDateTime() < lines.rows[b][dateCol].toDateTime();
                });

                statement = QStringLiteral("Insert Into ") + table;
                // The columns match the row built below: number, key, the fields as read, then the
                // two balances and the memo.
                BulkRowInserter out(conn, table,
                                    QStringList{"ID", "NameX"} + columns +
                                        QStringList{"Amount3", "SumP3", "MemoF"});
                const auto num = [&](const QVector<QVariant>& r, const char* col) {
                    return mdlControl::VbVal(
                        mdlControl::ValueText(r[lines.FieldIndex(QString::fromLatin1(col))]));
                };
                double a3 = 0, s3 = 0;
                QString previous;
                int id = 0;
                for (int i : order) {
                    const auto& r = lines.rows[i];
                    // Net movement of the line, the first column of each pair less the second; it
                    // may be negative.
                    const double in = num(r, "Amount1") - num(r, "Amount2");
                    const double sum = num(r, "SumP1") - num(r, "SumP2");
                    // An empty key never starts a group; the fixed-asset register runs as one list.
                    const bool starts = !fixedAssets && !keys[i].isEmpty() && keys[i] != previous;
                    // Receipts of 10 and then an issue of 4 under one key give balances of 10 and
                    // 6; a first line of 5 under the next key starts again at 5.
                    a3 = starts ? in : a3 + in;
                    s3 = starts ? sum : s3 + sum;
                    previous = keys[i];
                    const QVariant buy = r[lines.FieldIndex(QStringLiteral("BuyDate"))];
                    const QVariant man = r[lines.FieldIndex(QStringLiteral("EmpMan"))];
                    const QVariant vender = r[lines.FieldIndex(QStringLiteral("Vender"))];
                    // Joins purchase date, person and vendor with underscores, but only when all
                    // three are filled; otherwise the memo is null.
                    const QVariant memo =
                        zjfEmpty(buy) || zjfEmpty(man) || zjfEmpty(vender)
                            ? QVariant()
                            : QVariant(mdlControl::ValueText(buy) + QLatin1Char('_') + man.toString() +
                                       QLatin1Char('_') + vender.toString());
                    // The numbers follow the sorted order, starting at 1, and an empty key is
                    // stored as null.
                    QVariantList row{++id, keys[i].isEmpty() ? QVariant() : QVariant(keys[i])};
                    for (const QVariant& v : r)
                        row << v;
                    row << a3 << s3 << memo;
                    out.Add(row);
                }
                // The select below reads the same table, so the last block must be written before
                // it.
                out.Flush();
                // ID settles ties, so lines of one article with the same date appear in the order
                // in which their balances were accumulated.
                statement =
                    QStringLiteral("Select * From ") + table + QStringLiteral(" Order By NameX,BillDate,ID");
                rs = conn.OpenOrRaise(statement);
            });
            // The grid is optional; without one the caller still receives the recordset.
            if (grid)
                mdlGridEx::LoadGridByRsSum(grid, rs.get(), showSubtotals != 0, showTotals != 0, true, 0, 0,
                                           0);
            return true;
        });
    mdlMainWnd::SetProgressOff(QString());
    return done;
}

} // namespace mdlRpt
