// The contract reports: payment plans by month of a period in seven groupings, and the contracts'
// share of a period. Both work on the user's own tables; the contracts themselves are only read.
#include "anly_frame.h"
#include "anly_money.h"

#include "core/msg_box.h"
#include "data/grid_marks.h"
#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

#include <QMap>
#include <algorithm>

namespace mdlRpt {

namespace {

// One report layout. The columns form both the row key and the Group By, and the flags switch
// parts of AnlyHTSFByMonth on.
struct Grouping {
    int gridType;
    QStringList columns;
    // perContract gives a row for each contract instead of each group. area and categoryPrices
    // both match on the project name, so XMName must be among the columns; categoryPrices also
    // divides by an area that only the area step fills in, so it needs that flag too.
    bool perContract, captions, needsProject, area, categoryPrices;
};

// The pointer leads into a static table and stays valid; null means the grid type is not one of
// these reports.
const Grouping* groupingOf(int gridType) {
    static const QStringList project{"XMName"}, full{"XMName", "GCLBCode", "GCLB", "Vender"};
    static const Grouping all[] = {
        {4140, {"Code"}, true, true, false, false, false},
        {4141, full, false, false, true, true, false},
        {4142, project, false, false, false, true, false},
        {4143, project, false, false, false, true, true},
        {4144, {"XMName", "Vender"}, false, true, false, false, false},
        {4145, full, false, false, true, true, false},
        {4146, project, false, false, false, true, false},
    };
    for (const Grouping& g : all)
        if (g.gridType == gridType) return &g;
    return nullptr;
}

// The row key: the grouping columns' texts run together, an empty value as empty text.
QString nameExpr(const QStringList& columns) {
    // XMName and Vender give Nz(XMName,'') & Nz(Vender,''). The same expression fills NameX in the
    // result and the scratch table, which is what lets the two be joined.
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("Nz(%1,'')").arg(c);
    return parts.join(QStringLiteral(" & "));
}

QStringList columnsOf(AnlyWork& w, const QString& table) {
    // The condition is never true, so only the column structure comes back and no rows are read.
    vdb::RecordsetPtr rs = w.Open(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    QStringList out;
    for (int i = 0; i < rs->FieldCount(); ++i)
        out << rs->FieldAt(i).Name;
    return out;
}

// The month captions of the plan columns: only the months of the period are shown.
void planCaptions(vgrid::FlexGrid* grid, const QDate& start, int months) {
    for (int k = 1; k <= 12; ++k) {
        const int c = grid->ColIndex(QStringLiteral("YSFM%1").arg(k));
        if (c < 1) continue;
        // Set in both directions, so a grid used before for a short period shows its columns again
        // for a longer one.
        grid->SetColHidden(c, k > months);
        if (k > months) continue;
        // For a start in March, YSFM1 is captioned month 3 and YSFM2 month 4. The sum cannot pass
        // 12 because the caller keeps the period within one year.
        const QString text =
            QStringLiteral("付款计划\r%1年%2月").arg(start.year()).arg(start.month() + k - 1);
        for (int r = 0; r < std::min(2, grid->FixedRows()); ++r)
            grid->SetTextMatrix(r, c, text);
    }
}

} // namespace

// Builds the report in a user table W: the contract figures go in first, then each further group
// of sums is collected in a scratch table S and joined into W by NameX. The condition is SQL text
// applied to HTB, v_HT_SFJH and v_HTSFB alike, so it may only use columns that all three have. rs
// and projectRs are set only after the whole run succeeded.
bool AnlyHTSFByMonth(int gridType, const QString& project, AnlyRs* projectRs, AnlyRs& rs,
                     vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
                     const QString& condition, bool subtotal, bool total) {
    const Grouping* g = groupingOf(gridType);
    if (!g) return false;
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyHTSFByMonth") || !AnlyDateArg(endDate, &end, "AnlyHTSFByMonth")) return false;
    // Months are placed by their number within the start year: a period stays within one year.
    const int months =
        (end.date().year() - start.date().year()) * 12 + end.date().month() - start.date().month() + 1;
    // 15 March to 2 June gives 6 - 3 + 1 = 4 months, the partly covered ones included.
    if (end < start || end.date().year() != start.date().year() || months > 12) {
        MsgBox(QStringLiteral("合同收付月报的期间须在同一年内，结束日期不能早于开始日期，请重新选择日期。"),
               vbExclamation);
        return false;
    }
    if (g->needsProject && project.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("还未选定项目，请先选择项目!"), vbExclamation);
        return false;
    }
    // Done after the checks, so a refused period or project leaves the grid as it was.
    if (grid && g->captions) planCaptions(grid, start.date(), months);

    const QDate first(start.date().year(), start.date().month(), 1);
    // F and N enclose the whole start month: for 15 March they are 1 March and 1 April.
    const QDateTime F(first, QTime(0, 0)), N(first.addMonths(1), QTime(0, 0));
    const QDateTime endBound = AnlyEndBound(end);
    const QString X = nameExpr(g->columns), G = g->columns.join(QLatin1Char(','));
    const QString where = QStringLiteral(" Where 1=1") + AnlyAndCondition(condition);
    const QString sort = mdlGridEx::GetGridSortSQL(gridType, false, QString());
    static const QString figures =
        QStringLiteral("TotalPrice,AuthMoney,AuthDiffMoney,SumWSFMoney,SumYSFMoney,SumCont");
    QStringList plan;
    for (int k = 1; k <= 12; ++k)
        plan << QStringLiteral("YSFM%1").arg(k);
    plan << QStringLiteral("YSFD1") << QStringLiteral("YSFD2") << QStringLiteral("YSFD3")
         << QStringLiteral("CurSFKMoney") << QStringLiteral("CurQDMoney");
    QStringList planZeros;
    // One zero for each of the 17 plan columns. Rows that find no match in a later join keep these
    // zeros instead of Null, which the sums and differences below depend on.
    for (int i = 0; i < plan.size(); ++i)
        planZeros << QStringLiteral("0");

    AnlyRs result, projectRow;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHTSFByMonth"), QStringLiteral("正在分析合同应收付款"), [&](AnlyWork& w) {
            if (gridType == 4141)
                projectRow = w.Open(QStringLiteral("Select * From HT_XMB Where Name=?"), {project.trimmed()});
            const QString W = w.UserTable(QStringLiteral("HT_SFJHEx"));
            const QString S = w.UserTable(QStringLiteral("HT_SFJHEx"), true, QStringLiteral("2"));
            if (g->perContract) {
                // Names and values match by position: key, ID, BZRate, the figures, then the
                // zeros. A new figure belongs in the shared list, which feeds both sides.
                w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (NameX,ObjID,BZRate,") +
                       figures + QLatin1Char(',') + plan.join(QLatin1Char(',')) +
                       QStringLiteral(") Select ") + X + QStringLiteral(",ID,BZRate,") + figures +
                       QLatin1Char(',') + planZeros.join(QLatin1Char(',')) + QStringLiteral(" From HTB") +
                       where);
            } else {
                QStringList sums;
                for (const QString& f : figures.split(QLatin1Char(',')))
                    sums << QStringLiteral("Sum(%1)").arg(f);
                // Contracts whose project name is empty or Null drop out of the grouped reports,
                // while the report by contract keeps them.
                w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (NameX,") + G +
                       QLatin1Char(',') + figures + QLatin1Char(',') + plan.join(QLatin1Char(',')) +
                       QStringLiteral(") Select ") + X + QLatin1Char(',') + G + QLatin1Char(',') +
                       sums.join(QLatin1Char(',')) + QLatin1Char(',') + planZeros.join(QLatin1Char(',')) +
                       QStringLiteral(" From HTB") + where + QStringLiteral(" And XMName<>'' Group By ") + G);
            }
            w.Index(W, {QStringLiteral("NameX")});
            w.Index(S, {QStringLiteral("NameX")});
            // Planned amounts by month of the period, and the start month's thirds over the whole
            // month whatever the start day.
            QStringList sets, sums;
            QVariantList bounds;
            // Keeps three lists in step: a sum with two placeholders, its two bounds and the
            // assignment for the join. The returned name goes into the target list, so the calls
            // must run in the order of the target columns.
            auto bucket = [&](const QString& column, const QDateTime& from, const QDateTime& to) {
                sums << QStringLiteral("Sum(IIf(YSDate>=? And YSDate<?,Nz(YSMoney,0),0))");
                bounds << from << to;
                sets << QStringLiteral("a.%1=b.%1").arg(column);
                return column;
            };
            QStringList targets;
            for (int k = 1; k <= months; ++k) {
                const QDateTime lo(first.addMonths(k - 1), QTime(0, 0)), hi(first.addMonths(k), QTime(0, 0));
                // The first and last month are cut to the period: from 15 March to 2 June, YSFM1
                // starts on 15 March and YSFM4 ends at the period's end bound.
                targets << bucket(QStringLiteral("YSFM%1").arg(k), std::max(lo, start),
                                  std::min(hi, endBound));
            }
            // Days 1 to 10, 11 to 20 and 21 to the month's end, so the last part has 8 to 11 days.
            // The chained calls rely on left-to-right evaluation, which C++17 guarantees for this
            // operator.
            targets << bucket(QStringLiteral("YSFD1"), F, F.addDays(10))
                    << bucket(QStringLiteral("YSFD2"), F.addDays(10), F.addDays(20))
                    << bucket(QStringLiteral("YSFD3"), F.addDays(20), N);
            // The bucket bounds come first because their placeholders stand in the Select, before
            // the two of the Where. The range must cover the start month whole for the thirds: a
            // period of 5 to 12 March still reads up to 1 April.
            w.Exec(QStringLiteral("Insert Into ") + S + QStringLiteral(" (NameX,") +
                       targets.join(QLatin1Char(',')) + QStringLiteral(") Select ") + X + QLatin1Char(',') +
                       sums.join(QLatin1Char(',')) + QStringLiteral(" From v_HT_SFJH") + where +
                       QStringLiteral(" And YSDate>=? And YSDate<? Group By ") + G,
                   bounds + QVariantList{F, std::max(endBound, N)});
            // Only rows with the same key in both tables change; a key found in S alone adds no
            // row to W.
            auto joinS = [&](const QString& assignments, const QString& more = QString()) {
                w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" a, ") + S +
                       QStringLiteral(" b Set ") + assignments + QStringLiteral(" Where a.NameX=b.NameX") +
                       more);
            };
            joinS(sets.join(QLatin1Char(',')));
            QStringList monthSum;
            // All twelve can be added whatever the period, since months beyond it still hold the
            // zero from the insert.
            for (int k = 1; k <= 12; ++k)
                monthSum << QStringLiteral("Nz(YSFM%1,0)").arg(k);
            w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" Set SumYSFM=") +
                   monthSum.join(QLatin1Char('+')));
            // Has to follow the statement above, whose SumYSFM it reads.
            w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" Set SumWSFMJ=SumWSFMoney-SumYSFM"));
            // Received or paid, and signed, in the start month.
            w.Clear(S);
            w.Exec(QStringLiteral("Insert Into ") + S + QStringLiteral(" (NameX,CurSFKMoney) Select ") + X +
                       QStringLiteral(",Sum(Nz(SSMoney,0)) From v_HTSFB") + where +
                       QStringLiteral(" And SSDate>=? And SSDate<? Group By ") + G,
                   {F, N});
            joinS(QStringLiteral("a.CurSFKMoney=b.CurSFKMoney"));
            // Without emptying S, the receipt rows of the same keys would still be there and join
            // as well, with no signed amount in them.
            w.Clear(S);
            w.Exec(QStringLiteral("Insert Into ") + S + QStringLiteral(" (NameX,CurQDMoney) Select ") + X +
                       QStringLiteral(",Sum(Nz(TotalPrice,0)) From HTB") + where +
                       QStringLiteral(" And BillDate>=? And BillDate<? Group By ") + G,
                   {F, N});
            joinS(QStringLiteral("a.CurQDMoney=b.CurQDMoney"));
            // Run one by one in this order, because SumGD2 reads the SumGD1 just written. With
            // TotalPrice 1000, AuthDiffMoney 100, SumYSFMoney 300 and SumWSFMoney 700, SumGD1 is
            // 600, SumGD2 100 and SumGD3 200.
            for (const char* set :
                 {"SumJDWSF=SumCont-SumYSFMoney", "SumGD1=TotalPrice-AuthDiffMoney-SumYSFMoney",
                  "SumGD2=SumWSFMoney-SumGD1", "SumGD3=TotalPrice-AuthDiffMoney-SumWSFMoney",
                  "SumGD4=SumCont-SumYSFMoney", "SumGD5=SumWSFMoney-SumYSFM"})
                w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" Set ") + QString::fromLatin1(set));
            if (g->area) {
                w.Exec(QStringLiteral("Update ") + W +
                       QStringLiteral(
                           " a, HT_XMB b Set a.GCJZMJ=b.GCJZMJ,a.GCJRMJ=b.GCJRMJ,a.GCKGJZMJ=b.GCKGJZMJ,"
                           "a.GCKGJRMJ=b.GCKGJRMJ Where a.XMName=b.Name"));
                // The condition keeps rows without this area out of the division.
                w.Exec(QStringLiteral("Update ") + W +
                       QStringLiteral(
                           " Set DFPrice=TotalPrice/GCKGJZMJ,KSDBL=GCKGJRMJ/GCKGJZMJ Where GCKGJZMJ>0"));
                // A separate statement because it needs both values from the one before. For a
                // price of 1000000, GCKGJZMJ 1000 and GCKGJRMJ 800, DFPrice is 1000, KSDBL 0.8 and
                // KSPrice 1000 * 1.2 = 1200.
                w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" Set KSPrice=DFPrice*(1+1-KSDBL)"));
            }
            if (g->categoryPrices) {
                // One price column per category number (code 01 is Price1); a category without a
                // column of its own has no price.
                const QStringList have = columnsOf(w, W);
                // Several stored texts can mean one number: 1 and 01 both land under key 1. The
                // original values are kept because the query below compares the stored text.
                QMap<int, QVariantList> codes;
                vdb::RowsRead found = w.Read(QStringLiteral("Select Distinct GCLBCode From HTB") + where +
                                             QStringLiteral(" And XMName<>''"));
                for (const auto& row : found.rows) {
                    bool ok = false;
                    const int n = row.value(0).toString().trimmed().toInt(&ok);
                    // Codes that are not numbers are passed over, and so are numbers without a
                    // matching column, which would make the update fail.
                    if (ok && have.contains(QStringLiteral("Price%1").arg(n), Qt::CaseInsensitive))
                        codes[n] << row.value(0);
                }
                for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
                    QStringList marks;
                    // One placeholder for each stored spelling, so 1 and 01 give In (?,?).
                    for (int i = 0; i < it.value().size(); ++i)
                        marks << QStringLiteral("?");
                    w.Clear(S);
                    // The key here is the project name alone, so it meets NameX only in a layout
                    // grouped by XMName and nothing else.
                    w.Exec(
                        QStringLiteral("Insert Into ") + S +
                            QStringLiteral(
                                " (NameX,TotalPrice) Select Nz(XMName,''),Sum(Nz(TotalPrice,0)) From HTB") +
                            where + QStringLiteral(" And XMName<>'' And GCLBCode In (") +
                            marks.join(QLatin1Char(',')) + QStringLiteral(") Group By XMName"),
                        it.value());
                    // A category total of 500000 over an area of 1000 gives a price of 500;
                    // projects without the area are left out of the division.
                    joinS(QStringLiteral("a.Price%1=b.TotalPrice/a.GCKGJZMJ").arg(it.key()),
                          QStringLiteral(" And a.GCKGJZMJ>0"));
                }
            }
            // Numbers the rows by key: each gets the count of keys not greater than its own, so A,
            // B and C become 1, 2 and 3. The report by contract sorts on NameX directly and needs
            // no number.
            if (!g->perContract)
                w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" Set OrderNO=(Select Count(*) From ") +
                       W + QStringLiteral(" b Where b.NameX<=") + W + QStringLiteral(".NameX)"));
            result = w.Open(QStringLiteral("Select * From ") + W +
                            (sort.isEmpty() ? (g->perContract ? QStringLiteral(" Order By NameX")
                                                              : QStringLiteral(" Order By OrderNO"))
                                            : QLatin1Char(' ') + sort.trimmed()));
        });
    if (!done) return false;
    if (gridType == 4141 && projectRs) *projectRs = projectRow;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), subtotal, total, true, 0, 0, 0);
    return true;
}

// Clips each contract's term to the period, values the days at the contract's price and lays the
// results over the contract view. As above, a failed run leaves rs and the grid alone.
bool AnlyHTSFByPeriod(int gridType, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                      const QString& endDate, const QString& condition, bool subtotal, bool total) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyHTSFByPeriod") || !AnlyDateArg(endDate, &end, "AnlyHTSFByPeriod")) return false;
    const QString s = AnlyDateLiteral(start), e = AnlyDateLiteral(end);
    const QString sort = mdlGridEx::GetGridSortSQL(gridType, true, QString());
    // These six come from the user's table. They are left out of the view's columns below, as the
    // subquery would otherwise hold the same name twice.
    static const QStringList periodColumns{"QJBeginDate", "QJEndDate", "Amount",
                                           "CusVal1",     "CusVal2",   "SumYSFMoney"};
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyHTSFByPeriod"), QStringLiteral("正在分析合同应收付款"), [&](AnlyWork& w) {
            // The terms clipped to the period and their values live in the user's table; the
            // contracts keep their own.
            const QString Q = w.UserTable(QStringLiteral("Anly_HTQJ"));
            // A term from 10 January to 31 December seen over 1 to 31 March is stored as 1 to 31
            // March; a term inside the period keeps its own dates.
            w.Exec(QStringLiteral("Insert Into ") + Q +
                   QStringLiteral(" (ObjID,QJBeginDate,QJEndDate) Select ID,IIf(BeginDate<") + s +
                   QLatin1Char(',') + s + QStringLiteral(",BeginDate),IIf(EndDate>") + e + QLatin1Char(',') +
                   e + QStringLiteral(",EndDate) From HTB"));
            w.Index(Q, {QStringLiteral("ObjID")});
            // Amount is the days within the period, CusVal2 the days from the contract's own start
            // to the clipped end. In the example that is 30, and 80 in a year that is not a leap
            // year.
            w.Exec(QStringLiteral("Update ") + Q +
                   QStringLiteral(" a, HTB b Set a.Amount=DateDiff('d',a.QJBeginDate,a.QJEndDate),"
                                  "a.CusVal2=DateDiff('d',b.BeginDate,a.QJEndDate) Where a.ObjID=b.ID"));
            // Runs after the day counts it multiplies: at a price of 10 the example gives 300 for
            // the period and 800 since the start.
            w.Exec(QStringLiteral("Update ") + Q +
                   QStringLiteral(
                       " a, HTB b Set a.CusVal1=a.Amount*b.Price,a.SumYSFMoney=a.CusVal2*b.Price Where "
                       "a.ObjID=b.ID"));
            QStringList listed;
            for (const QString& c : columnsOf(w, QStringLiteral("v_HTB")))
                if (!periodColumns.contains(c, Qt::CaseInsensitive)) listed << QStringLiteral("V.") + c;
            for (const QString& c : periodColumns)
                listed << QStringLiteral("Q.") + c;
            // The left join keeps contracts of the view that have no row in Q. The condition
            // stands outside the subquery, so it can use the period columns by their plain names.
            result = w.Open(QStringLiteral("Select * From (Select ") + listed.join(QLatin1Char(',')) +
                            QStringLiteral(" From v_HTB V Left Join ") + Q +
                            QStringLiteral(" Q On Q.ObjID=V.ID) X") + AnlyResultWhere(condition) +
                            (sort.isEmpty() ? QString() : QLatin1Char(' ') + sort.trimmed()));
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), subtotal, total, true, 0, 0, 0);
    return true;
}

} // namespace mdlRpt
