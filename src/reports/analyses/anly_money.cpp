// Purchases against sales, purchases and sales by money type, bank balances and sales by month of a
// year: grouped inserts into the user's work tables and updates joined on their keys (purchases
// against sales on the server: one query).
#include "anly_money.h"
#include "anly_frame.h"

#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/grid_load.h"
#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"
#include "reports/browser/report_sql.h"

#include <QHash>

namespace mdlRpt {

namespace {

QString zeros(int n) {
    QStringList z;
    for (int i = 0; i < n; ++i)
        z << QStringLiteral("0");
    return z.join(QLatin1Char(','));
}

QStringList prefixed(const QStringList& fields, const QString& alias) {
    QStringList out;
    for (const QString& f : fields)
        out << alias + QLatin1Char('.') + f;
    return out;
}

// Purchases against sales in one query on the server, with the work table's columns and values: the
// two grouped inserts, their indexes, the updates and the read of the table become one read, and the
// server writes nothing. The file keeps its work tables: without a declared money column there, a
// read would not round money to four places. q holds the purchases after the start date, s the
// sales from it; money is rounded to four places where the table would store it.
QString marginsQuery(AnlyWork& w, const QStringList& keys) {
    const QString k0 = keys.first();
    const QString bought = QStringLiteral("(q.") + k0 + QStringLiteral(" Is Not Null)");
    const QString qcAmount = QStringLiteral("IIf(") + bought + QStringLiteral(",q.QCAmount,0)");
    const QString qcSum = QStringLiteral("IIf(") + bought + QStringLiteral(",q.QCSumPrice,0)");
    const QString bqSum = QStringLiteral("CCur(s.QMSumPrice-") + qcSum + QLatin1Char(')');
    // Each figure of a purchase-only row, a sold-only row and a row of both, as the table held it.
    const QHash<QString, QString> figures{
        {QStringLiteral("qcamount"), qcAmount},
        {QStringLiteral("qcsumprice"), QStringLiteral("CCur(") + qcSum + QLatin1Char(')')},
        {QStringLiteral("qmamount"), QStringLiteral("s.QMAmount")},
        {QStringLiteral("qmsumprice"), QStringLiteral("s.QMSumPrice")},
        {QStringLiteral("bqamount"), QStringLiteral("s.QMAmount-") + qcAmount},
        {QStringLiteral("bqsumprice"), bqSum},
        {QStringLiteral("bqcusval1"),
         QStringLiteral("IIf(") + bought +
             QStringLiteral(",IIf(q.QCAmount<>0 And s.QMSumPrice<>0,s.QMAmount/q.QCAmount,CDbl(0)),Null)")},
        {QStringLiteral("bqcusval2"), QStringLiteral("IIf(") + bought +
                                          QStringLiteral(",IIf(q.QCAmount<>0 And s.QMSumPrice<>0,") + bqSum +
                                          QStringLiteral("/s.QMSumPrice,CDbl(0)),Null)")},
        {QStringLiteral("bqcusval3"), QStringLiteral("IIf(") + bought + QStringLiteral(",CDbl(0),Null)")},
    };
    static const QStringList alwaysZero{QStringLiteral("bqamountin"),   QStringLiteral("bqamountout"),
                                        QStringLiteral("bqcusvalin1"),  QStringLiteral("bqcusvalin2"),
                                        QStringLiteral("bqcusvalin3"),  QStringLiteral("bqcusvalout1"),
                                        QStringLiteral("bqcusvalout2"), QStringLiteral("bqcusvalout3")};
    // The keys compare without regard to case; sorted by their lower-case text, worked out once a
    // row, the rows come in the same order as by the keys, which would lower both sides of every
    // comparison.
    QStringList lowerKeys, order;
    for (const QString& k : keys) {
        lowerKeys << k.toLower();
        order << QStringLiteral("Lower(CStr(Nz(q.%1,s.%1)))").arg(k);
    }
    QStringList cols;
    for (const QString& field : w.Read(QStringLiteral("Select * From Anly_CKCJB Where 1=0")).fields) {
        const QString c = field.toLower();
        if (lowerKeys.contains(c))
            cols << QStringLiteral("Nz(q.%1,s.%1) As %1").arg(keys[lowerKeys.indexOf(c)]);
        else if (figures.contains(c))
            cols << figures.value(c) + QStringLiteral(" As ") + field;
        else if (alwaysZero.contains(c))
            cols << QStringLiteral("CDbl(0) As ") + field;
        else if (c == QLatin1String("bqsumpricein") || c == QLatin1String("bqsumpriceout"))
            cols << QStringLiteral("CCur(0) As ") + field;
        else if (c.startsWith(QLatin1String("qccusval")))
            cols << QStringLiteral("IIf(") + bought + QStringLiteral(",Null,CDbl(0)) As ") + field;
        else
            cols << QStringLiteral("Null As ") + field;
    }
    return QStringLiteral("Select ") + cols.join(QLatin1Char(',')) + QStringLiteral(" From (Select ") +
           AnlyKeySelect(keys) +
           QStringLiteral(",Sum(Amount*IOType) As QCAmount,CCur(Sum(Amount*CostPrice*IOType)) As QCSumPrice "
                          "From v_cjStock Where BillDate > ? And BillDate < ? Group By ") +
           AnlyKeyGroup(keys) + QStringLiteral(") q Full Join (Select ") + AnlyKeySelect(keys) +
           QStringLiteral(",Abs(Sum(Amount*IOType)) As QMAmount,CCur(Abs(Sum(Amount*Price*IOType))) As "
                          "QMSumPrice From v_cjSale Where BillDate >= ? And BillDate < ? Group By ") +
           AnlyKeyGroup(keys) + QStringLiteral(") s On ") +
           AnlyKeyMatch(keys, QStringLiteral("q"), QStringLiteral("s")) + QStringLiteral(" Order By ") +
           order.join(QLatin1Char(','));
}

} // namespace

QString AnlyDateLiteral(const QDateTime& when) {
    return QLatin1Char('#') + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('#');
}

QString AnlyResultWhere(const QString& condition) {
    const QString c = AnlyAndCondition(condition);
    return c.isEmpty() ? QString() : QStringLiteral(" Where 1=1") + c;
}

bool AnlyGXC(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate,
             const QString&, int, int storedTotal, const QString& fieldList) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyGXC") || !AnlyDateArg(endDate, &end, "AnlyGXC")) return false;
    QStringList keys;
    try {
        keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return false;
    }
    if (keys.isEmpty()) return false;
    const QString F = keys.join(QLatin1Char(','));
    // The purchase-only figures that start at 0 for a goods item bought in the period.
    // The period's figures (BQAmount, BQSumPrice) are sales less purchases, written with the sales
    // below: a goods item only bought keeps them empty, as its sales are.
    static const QString boughtZeros = QStringLiteral(
        "BQAmountIn,BQAmountOut,BQSumPriceIn,BQSumPriceOut,BQCusVal1,BQCusValIn1,"
        "BQCusValOut1,BQCusVal2,BQCusValIn2,BQCusValOut2,BQCusVal3,BQCusValIn3,BQCusValOut3");
    static const QString soldZeros = QStringLiteral(
        "QCAmount,QCSumPrice,QCCusVal1,QCCusVal2,QCCusVal3,BQAmountIn,BQSumPriceIn,BQAmountOut,"
        "BQSumPriceOut,BQCusValIn1,BQCusValIn2,BQCusValIn3,BQCusValOut1,BQCusValOut2,BQCusValOut3");
    const QDateTime endBound = AnlyEndBound(end);
    AnlyRs result;
    // No handling of its own: a failure goes on to the report window, which logs and tells it.
    RunAnalysisRaising(
        QStringLiteral("正在进行商品购销分析"),
        [&](AnlyWork& w) {
            if (w.IsServer()) {
                result = w.Open(marginsQuery(w, keys), {start, endBound, start, endBound});
                return;
            }
            const QString W = w.UserTable(QStringLiteral("Anly_CKCJB"));
            const QString S = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("2"));
            // Purchases after the start date up to the end date; sales from the start date on.
            w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (") + F +
                       QStringLiteral(",QCAmount,QCSumPrice,") + boughtZeros + QStringLiteral(") Select ") +
                       AnlyKeySelect(keys) +
                       QStringLiteral(",Sum(Amount*IOType),Sum(Amount*CostPrice*IOType),") + zeros(13) +
                       QStringLiteral(" From v_cjStock Where BillDate > ? And BillDate < ? Group By ") +
                       AnlyKeyGroup(keys),
                   {start, endBound});
            w.Exec(QStringLiteral("Insert Into ") + S + QStringLiteral(" (") + F +
                       QStringLiteral(",QMAmount,QMSumPrice) Select ") + AnlyKeySelect(keys) +
                       QStringLiteral(",Abs(Sum(Amount*IOType)),Abs(Sum(Amount*Price*IOType)) From v_cjSale "
                                      "Where BillDate >= ? And BillDate < ? Group By ") +
                       AnlyKeyGroup(keys),
                   {start, endBound});
            w.Index(W, keys.mid(0, 3));
            w.Index(S, keys.mid(0, 3));
            // Sales reach the row of the same whole key; keys only sold come in with zero purchases.
            w.Exec(QStringLiteral("Update ") + W + QStringLiteral(" a, ") + S +
                   QStringLiteral(" b Set a.QMAmount=b.QMAmount,a.QMSumPrice=b.QMSumPrice,a.BQAmount=b.QMAmount-"
                                  "a.QCAmount,a.BQSumPrice=b.QMSumPrice-a.QCSumPrice Where ") +
                   AnlyKeyMatch(keys));
            w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (") + F + QLatin1Char(',') +
                   soldZeros + QStringLiteral(",QMAmount,QMSumPrice,BQAmount,BQSumPrice) Select ") +
                   prefixed(keys, QStringLiteral("b")).join(QLatin1Char(',')) + QLatin1Char(',') + zeros(15) +
                   QStringLiteral(",b.QMAmount,b.QMSumPrice,b.QMAmount,b.QMSumPrice From ") + S +
                   QStringLiteral(" b Where Not Exists (Select * From ") + W + QStringLiteral(" a Where ") +
                   AnlyKeyMatch(keys) + QLatin1Char(')'));
            w.Exec(QStringLiteral("Update ") + W +
                   QStringLiteral(" Set BQCusVal2=BQSumPrice/QMSumPrice,BQCusVal1=QMAmount/QCAmount Where "
                                  "QCAmount<>0 And QMSumPrice<>0"));
            result = w.Open(QStringLiteral("Select * From ") + W + QStringLiteral(" Order By ") + F);
        });
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, storedTotal != 0, true, 0, 0, 0);
    return true;
}

bool AnlyIOByMoneyType(int side, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& reportSql) {
    const QString sql = reportSql.trimmed();
    // No text, or one that would write (it is read inside a statement that writes): the run ends in
    // the error log.
    const QString why = sql.isEmpty() ? QStringLiteral("查询语句为空") : ReadOnlyRefusal(sql);
    if (!why.isEmpty()) {
        mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("AnlyIOByMoneyType"), sql, why);
        return false;
    }
    const QString D = side == 1 ? QStringLiteral("Vender") : QStringLiteral("Customer");
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyIOByMoneyType"), QString(), [&](AnlyWork& w) {
            const QString W = w.UserTable(QStringLiteral("Anly_IO_MoneyType"));
            // A sum without a value ends the run: it cannot be converted.
            if (w.Scalar(QStringLiteral("Select Count(*) From (") + sql +
                         QStringLiteral(") q Where q.SumAmount Is Null Or q.SumHK Is Null Or q.SumCessP Is Null "
                                        "Or q.SumPrice Is Null"))
                    .toInt() > 0)
                vb::Err().Raise(94, QStringLiteral("无效使用 Null"));
            // Money columns in the base currency of their money type; the quantity as it is. One
            // entry per currency name, so a repeated entry does not count a row twice.
            w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (CorpCode,") + D +
                   QStringLiteral(",MoneyType,SumAmount,SumHK,SumCessP,SumPrice) Select q.CorpCode,q.") + D +
                   QStringLiteral(
                       ",IIf(m.Name Is Null,q.MoneyType,m.BaseUnit),q.SumAmount,"
                       "q.SumHK*Nz(m.XS,1),q.SumCessP*Nz(m.XS,1),q.SumPrice*Nz(m.XS,1)"
                       " From (") +
                   sql +
                   QStringLiteral(") q Left Join (Select Name,Min(BaseUnit) As BaseUnit,Min(XS) As XS From "
                                  "Sys_MoneyTran Group By Name) m On m.Name=q.MoneyType"));
            result =
                w.Open(QStringLiteral("Select CorpCode,MoneyType,") + D +
                       QStringLiteral(",Sum(SumAmount) As SumAmountEx,Sum(SumHK) As SumHKEx,Sum(SumCessP) "
                                      "As SumCessPEx,Sum(SumPrice) As SumPriceEx From ") +
                       W + QStringLiteral(" Group By CorpCode,MoneyType,") + D +
                       QStringLiteral(" Order By CorpCode,") + D + QStringLiteral(",MoneyType"));
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

bool AnlyBankIO(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate, const QString& endDate) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyBankIO") || !AnlyDateArg(endDate, &end, "AnlyBankIO")) return false;
    const QDateTime endBound = AnlyEndBound(end);
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyBankIO"), QStringLiteral("正在进行银计算分析"), [&](AnlyWork& w) {
            const QString T = w.UserTable(QStringLiteral("Anly_BankSumByPeriod"));
            const QString S = w.UserTable(QStringLiteral("Anly_BankSumByPeriod"), true, QStringLiteral("2"));
            w.Exec(QStringLiteral("Insert Into ") + T +
                   QStringLiteral(" (AccountName,BankAccount,OrderNo,QCMoney,BQMoneyIn,BQMoneyOut,QMMoney) "
                                  "Select Name,BankAccount,OrderNo,0,0,0,0 From Pub_Bank"));
            // Per account up to the end date: the closing balance and the money in and out of the
            // range; the opening balance is what the closing one was before the range.
            w.Exec(QStringLiteral("Insert Into ") + S +
                       QStringLiteral(
                           " (AccountName,QMMoney,BQMoneyIn,BQMoneyOut) Select AccountName,"
                           "Sum(Nz(TotalPriceReal,0)),Sum(IIf(BillDate>=?,Nz(TotalPriceIn,0),0)),"
                           "Sum(IIf(BillDate>=?,Nz(TotalPriceOut,0),0)) From v_sfbUnion Where BillDate "
                           "< ? Group By AccountName"),
                   {start, start, endBound});
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" a, ") + S +
                   QStringLiteral(
                       " b Set a.QMMoney=b.QMMoney,a.BQMoneyIn=b.BQMoneyIn,a.BQMoneyOut=b.BQMoneyOut,"
                       "a.QCMoney=b.QMMoney-b.BQMoneyIn+b.BQMoneyOut Where a.AccountName=b.AccountName"));
            result = w.Open(QStringLiteral("Select * From ") + T +
                            QStringLiteral(" Order By OrderNo,AccountName"));
        });
    if (!done) return false;
    rs = result;
    // Without accounts the grid keeps what it showed.
    if (grid && !rs->IsEmpty()) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

bool AnlySalesByMonthInYear(int, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year) {
    int y = 0;
    if (!AnlyYearArg(year, &y, "AnlySalesByMonthInYear")) return false;
    const QVariantList bounds{QDateTime(QDate(y, 1, 1), QTime(0, 0)),
                              QDateTime(QDate(y + 1, 1, 1), QTime(0, 0))};
    AnlyRs result;
    bool any = false;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlySalesByMonthInYear"), QStringLiteral("正在进行商品计算分析"), [&](AnlyWork& w) {
            const QString T = w.UserTable(QStringLiteral("Anly_SaleInYear"));
            const QString S = w.UserTable(QStringLiteral("Anly_SaleInYear"), true, QStringLiteral("2"));
            for (int m = 1; m <= 12; ++m)
                w.Exec(QStringLiteral("Insert Into ") + T + QStringLiteral(" (Month) Values (?)"), {m});
            w.Exec(
                QStringLiteral("Insert Into ") + S +
                    QStringLiteral(" (Month,SumCJPrice,SumAmount,SumCostPrice,SumCessP,SumPrice) Select "
                                   "Month(BillDate),Sum(-1*Amount*IOType*CJPrice),Sum(AmountReal),"
                                   "Sum(-1*Amount*IOType*CostPrice),Sum(SumCessReal),Sum(SumPReal) From "
                                   "v_cjSale Where BillDate >= ? And BillDate < ? Group By Month(BillDate)"),
                bounds);
            // A year without sales leaves the twelve empty rows and the grid as it was.
            any = w.Scalar(QStringLiteral("Select Count(*) From ") + S).toInt() > 0;
            if (!any) return;
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" a, ") + S +
                   QStringLiteral(
                       " b Set a.SumCJPrice=b.SumCJPrice,a.SumAmount=b.SumAmount,a.SumPrice=b.SumPrice,"
                       "a.SumCostPrice=b.SumCostPrice,a.SumCessP=b.SumCessP Where a.Month=b.Month"));
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" Set SumGain=SumPrice-SumCostPrice"));
            // Each month against the one before, an empty gain counting as 0; a previous gain of 0
            // gives a change of 0 percent.
            w.Clear(S);
            w.Exec(QStringLiteral("Insert Into ") + S +
                   QStringLiteral(" (Month,SumGain) Select Month+1,Nz(SumGain,0) From ") + T +
                   QStringLiteral(" Where Month<12"));
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" a, ") + S +
                   QStringLiteral(
                       " b Set a.IncSumGain=a.SumGain-b.SumGain,a.PerSumGain=0 Where a.Month=b.Month"));
            w.Exec(QStringLiteral("Update ") + T + QStringLiteral(" a, ") + S +
                   QStringLiteral(" b Set a.PerSumGain=(Nz(a.SumGain,0)-b.SumGain)*100/b.SumGain Where "
                                  "a.Month=b.Month And b.SumGain<>0"));
            result = w.Open(QStringLiteral("Select * From ") + T + QStringLiteral(" Order By Month"));
        });
    if (!done || !any) return done;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRs(grid, rs.get(), true);
    return true;
}

} // namespace mdlRpt
