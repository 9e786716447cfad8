// Price analysis and period comparison over the purchase or sales lines.
#include "anly_frame.h"
#include "anly_goods.h"

#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

#include <QWidget>

namespace mdlRpt {

namespace {

// Sign 1 reads v_cjStock and any other value v_cjSale. The callers build their IOType text with
// the same test, so view and direction agree even for a sign that is neither 1 nor -1.
QString pricesView(int sign) {
    return sign == 1 ? QStringLiteral("v_cjStock") : QStringLiteral("v_cjSale");
}

// A field list that AnlyFields rejects by throwing becomes an empty list here. Both callers test
// for that and return false before they build any SQL.
QStringList pricesKeys(const QString& fieldList) {
    try {
        return AnlyFields(fieldList);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Builds one statement from two grouped sub-selects, price statistics and partner prices, and
// joins the second twice, once at the highest and once at the lowest price. A bad date, an
// unusable field list or a failed run returns false. In those cases, and when no line is found, rs
// and the grid stay untouched.
bool AnlyIOPrice(int sign, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
                 const QString& endDate, const QString& fieldList) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyIOPrice") || !AnlyDateArg(endDate, &end, "AnlyIOPrice")) return false;
    const QStringList keys = pricesKeys(fieldList);
    if (keys.isEmpty()) return false;
    const QString io = sign == 1 ? QStringLiteral("1") : QStringLiteral("-1");
    // This tail is shared by both sub-selects and must end with the Group By list, because the
    // partner select appends its own group columns straight after it. The date range is half-open:
    // the start is included, the end bound is not.
    const QString lines = QStringLiteral(" From ") + pricesView(sign) + QStringLiteral(" Where IOType=") +
                          io + QStringLiteral(" And BillDate >= ? And BillDate < ? Group By ") +
                          AnlyKeyGroup(keys);
    const QVariantList range{start, AnlyEndBound(end)};
    // The price statistics of the lines whose direction is the side's (returns left out; a plain mean
    // of line prices), then every partner at the highest and at the lowest price of the same goods key.
    const QString stats =
        QStringLiteral("(Select ") + AnlyKeySelect(keys) + QStringLiteral(",") + io +
        QStringLiteral(" As IOType,Max(Price) As maxprice,Min(Price) As minprice,Avg(Price) As "
                       "avgprice") +
        lines + QStringLiteral(") C");
    // Several lines with the same key, price and partner collapse into one row here, otherwise
    // each would multiply the joined result. The Nz expressions are repeated in the Group By so
    // that a null and an empty partner fall into the same group.
    const QString partners = QStringLiteral("(Select ") + AnlyKeySelect(keys) +
                             QStringLiteral(",Price,Nz(Vender,'') As Vender,Nz(Customer,'') As Customer") +
                             lines + QStringLiteral(",Price,Nz(Vender,''),Nz(Customer,''))");
    QStringList cKeys;
    for (const QString& k : keys)
        cKeys << QStringLiteral("C.") + k;
    // A goods key sold at 10 to X, at 12 to Y and at 12 to Z gives maximum 12, minimum 10 and
    // average 11.33, and comes out as two rows: Y with X, and Z with X. Two partners at each
    // extreme give four rows. The left joins keep the price row when no partner row matches.
    const QString sql =
        QStringLiteral("Select C.*,A.Vender As MaxVender,A.Customer As MaxCustomer,B.Vender As "
                       "MinVender,B.Customer As MinCustomer From ") +
        stats + QStringLiteral(" Left Join ") + partners + QStringLiteral(" A On ") +
        AnlyKeyMatch(keys, QStringLiteral("C"), QStringLiteral("A")) +
        QStringLiteral(" And C.maxprice=A.Price Left Join ") + partners + QStringLiteral(" B On ") +
        AnlyKeyMatch(keys, QStringLiteral("C"), QStringLiteral("B")) +
        QStringLiteral(" And C.minprice=B.Price Order By ") + cKeys.join(QLatin1Char(',')) +
        QStringLiteral(",A.Vender,A.Customer,B.Vender,B.Customer");
    AnlyRs result;
    // The range is passed three times because its two placeholders occur once in the statistics
    // and once in each of the two partner selects, six values in all.
    const bool done = RunAnalysisLogged(QStringLiteral("AnlyIOPrice"), QStringLiteral("正在进行商品计算分析"),
                                  [&](AnlyWork& w) { result = w.Open(sql, range + range + range); });
    if (!done) return false;
    // An empty result still counts as success, but it is not handed over: rs also keeps the
    // caller's earlier record set.
    if (result->IsEmpty()) return true; // the grid keeps what it showed
    rs = result;
    // Every row: one per goods key and pair of partners at the extremes (a goods code in two units
    // keeps both rows).
    if (grid) mdlGridEx::LoadGridByRs(grid, rs.get(), true);
    return true;
}

// Compares a month or quarter with the one before it. The previous period's sums go into one work
// table and the chosen period's into a second, which is merged into the first before the
// differences are computed. An invalid choice asks the user and returns false; the first period
// returns true with rs and the grid unchanged.
bool AnlyIOAmountByPeriod(int sign, const QStringList& periodList, int periodIndex, AnlyRs& rs,
                          vgrid::FlexGrid* grid, const QString& year, const QString& fieldList,
                          QWidget* periodBox) {
    // Returns false itself, so that a failed check can report and leave in one statement.
    const auto choosePeriod = [&] {
        MsgBox(QStringLiteral("请选择时期"), vbExclamation);
        if (periodBox) periodBox->setFocus();
        return false;
    };
    if (periodIndex < 0 || periodIndex >= periodList.size()) return choosePeriod();
    const QString entry = periodList.at(periodIndex).trimmed();
    // The number is read from the leading digits: an entry "2季度" gives 2 and is taken as a
    // quarter. An entry that does not start with a digit gives 0 and is refused by the range check
    // below.
    int digits = 0;
    while (digits < entry.size() && entry.at(digits).isDigit())
        ++digits;
    const int n = entry.left(digits).toInt();
    const bool quarter = entry.contains(QStringLiteral("季度"));
    if (n < 1 || n > (quarter ? 4 : 12)) return choosePeriod();
    // The first month and the first quarter have no previous period within the year: nothing is read.
    if (n == 1) return true;
    int y = 0;
    if (!AnlyYearArg(year, &y, "AnlyIOAmountByPeriod")) return false;
    const QStringList keys = pricesKeys(fieldList);
    if (keys.isEmpty()) return false;
    const int months = quarter ? 3 : 1;
    // Quarter 3 starts in month (3-1)*3+1 = 7, so p0 is 1 April, p1 is 1 July and e is 1 October.
    // Month 12 ends on 1 January of the next year. The two periods share p1 as a border, and a
    // line dated exactly then belongs to the later one.
    const QDate current(y, (n - 1) * months + 1, 1);
    const QDateTime p0(current.addMonths(-months), QTime(0, 0)), p1(current, QTime(0, 0)),
        e(current.addMonths(months), QTime(0, 0));

    const QString view = pricesView(sign);
    const QString s = sign == 1 ? QStringLiteral("1") : QStringLiteral("-1");
    const QString F = keys.join(QLatin1Char(','));
    // Multiplying by both the sign and IOType makes lines in the side's own direction positive and
    // opposite ones negative. For sign -1, a line of 5 with IOType -1 and one of 2 with IOType 1
    // sum to 3. Nz matters later: a null previous figure would match neither the <>0 nor the =0
    // update.
    const QString sums = QStringLiteral("Nz(Sum(") + s + QStringLiteral("*Amount*IOType),0),Nz(Sum(") + s +
                         QStringLiteral("*SumP*IOType),0)");
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyIOAmountByPeriod"), QStringLiteral("正在进行商品计算分析"), [&](AnlyWork& w) {
            const QString T = w.UserTable(QStringLiteral("Anly_IOAmountByPeriod"));
            const QString T2 =
                w.UserTable(QStringLiteral("Anly_IOAmountByPeriod"), true, QStringLiteral("2"));
            const QString from = QStringLiteral(" From ") + view +
                                 QStringLiteral(" Where BillDate >= ? And BillDate < ? Group By ") +
                                 AnlyKeyGroup(keys);
            w.Exec(QStringLiteral("Insert Into ") + T + QStringLiteral(" (") + F +
                       QStringLiteral(",PreAmount,PreSumPrice,SumAmount,SumPrice) Select ") +
                       AnlyKeySelect(keys) + QLatin1Char(',') + sums + QStringLiteral(",0,0") + from,
                   {p0, p1});
            // The column order differs from the first insert: here the same sums fill SumAmount
            // and SumPrice, while there they fill the previous figures and the chosen ones start
            // at 0. A key that moved only in the previous period therefore ends with 0.
            w.Exec(QStringLiteral("Insert Into ") + T2 + QStringLiteral(" (") + F +
                       QStringLiteral(",SumAmount,SumPrice) Select ") + AnlyKeySelect(keys) +
                       QLatin1Char(',') + sums + from,
                   {p1, e});
            // At most the first three keys are indexed, to speed up the merge; the match itself
            // still compares the whole key.
            w.Index(T, keys.mid(0, 3));
            w.Index(T2, keys.mid(0, 3));
            // Merge the chosen period on the whole goods key: matching rows take its figures, the others
            // come in without previous figures.
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" a, ") + T2 +
                   QStringLiteral(" b Set a.SumAmount=b.SumAmount,a.SumPrice=b.SumPrice Where ") +
                   AnlyKeyMatch(keys));
            w.Exec(QStringLiteral("Insert Into ") + T + QStringLiteral(" (") + F +
                   QStringLiteral(",PreAmount,PreSumPrice,SumAmount,SumPrice) Select ") + F +
                   QStringLiteral(",0,0,SumAmount,SumPrice From ") + T2 +
                   QStringLiteral(" b Where Not Exists (Select * From ") + T + QStringLiteral(" a Where ") +
                   AnlyKeyMatch(keys) + QLatin1Char(')'));
            // Each change in percent stands on its own previous figure; a previous 0 reads 100.
            w.Exec(QStringLiteral("Update ") + T +
                   QStringLiteral(" Set IncAmount=SumAmount-PreAmount,IncSumPrice=SumPrice-PreSumPrice"));
            // From 80 to 100 reads 25, and from 80 to 0 reads -100. The condition keeps the
            // division away from a previous 0, which the next statement handles.
            w.Exec(QStringLiteral("Update ") + T +
                   QStringLiteral(" Set PerAmount=100*(SumAmount-PreAmount)/PreAmount Where PreAmount<>0"));
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" Set PerAmount=100 Where PreAmount=0"));
            w.Exec(QStringLiteral("Update ") + T +
                   QStringLiteral(
                       " Set PerSumPrice=100*(SumPrice-PreSumPrice)/PreSumPrice Where PreSumPrice<>0"));
            w.Exec(QStringLiteral("Update ") + T +
                   QStringLiteral(" Set PerSumPrice=100 Where PreSumPrice=0"));
            result = w.Open(QStringLiteral("Select * From ") + T + QStringLiteral(" Order By ") + F);
        });
    if (!done) return false;
    rs = result;
    // The two flags ask for no subtotals but a total, in the positions where AnlyCKCJB passes its
    // subtotal and total settings. There is no test for an empty result, so an empty period also
    // replaces rs and is sent to the grid.
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

} // namespace mdlRpt
