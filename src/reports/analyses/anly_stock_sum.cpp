// Stock in/out/balance summary: the opening, in and out figures are grouped into three work tables
// of the user, merged on the whole goods key into the result table, completed with net and closing
// figures and read in one of the group modes.
#include "anly_frame.h"
#include "anly_goods.h"

#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

namespace mdlRpt {

namespace {

// The five figures of a group of Anly_CKCJB and the sums they take from a movement line.
const char* const kSumCkcjbValues[] = {"Amount*IOType", "SumP*IOType", "CusVal1*Amount*IOType",
                                       "CusVal2*Amount*IOType", "CusVal3*Amount*IOType"};

QStringList sumCkcjbCols(const char* amount, const char* price, const char* cus, const char* suffix = "") {
    QStringList out{QString::fromLatin1(amount), QString::fromLatin1(price)};
    for (int i = 1; i <= 3; ++i)
        out << QString::fromLatin1(cus) + QString::number(i) + QString::fromLatin1(suffix);
    return out;
}

const QStringList& sumCkcjbOpening() {
    static const QStringList c = sumCkcjbCols("QCAmount", "QCSumPrice", "QCCusVal");
    return c;
}
const QStringList& sumCkcjbIn() {
    static const QStringList c = {"BQAmountIn", "BQSumPriceIn", "BQCusValIn1", "BQCusValIn2", "BQCusValIn3"};
    return c;
}
const QStringList& sumCkcjbOut() {
    static const QStringList c = {"BQAmountOut", "BQSumPriceOut", "BQCusValOut1", "BQCusValOut2",
                                  "BQCusValOut3"};
    return c;
}
const QStringList& sumCkcjbNet() {
    static const QStringList c = sumCkcjbCols("BQAmount", "BQSumPrice", "BQCusVal");
    return c;
}
const QStringList& sumCkcjbClosing() {
    static const QStringList c = sumCkcjbCols("QMAmount", "QMSumPrice", "QMCusVal");
    return c;
}

// "Sum(Amount*IOType),…" with a factor in front ("-1*") for the out figures.
QString sumCkcjbSums(const QString& factor) {
    QStringList parts;
    for (const char* e : kSumCkcjbValues)
        parts << factor + QStringLiteral("Sum(") + QString::fromLatin1(e) + QLatin1Char(')');
    return parts.join(QLatin1Char(','));
}

// The sum pieces of the base-unit and group results: "Sum(QCAmount) As SumQCAmount,…".
QString sumCkcjbResultSums() {
    static const char* const cols[] = {"QCAmount",    "QCSumPrice",   "BQAmount",    "BQSumPrice",
                                       "BQAmountIn",  "BQSumPriceIn", "BQAmountOut", "BQSumPriceOut",
                                       "QMAmount",    "QMSumPrice",   "QCCusVal1",   "BQCusVal1",
                                       "BQCusValIn1", "BQCusValOut1", "QMCusVal1"};
    QStringList parts;
    for (const char* c : cols)
        parts << QStringLiteral("Sum(%1) As Sum%1").arg(QString::fromLatin1(c));
    return parts.join(QLatin1Char(','));
}

} // namespace

QString AnlyGoodsCatalogue() {
    // One catalogue row per code, so that a code entered twice does not double the goods line.
    return QStringLiteral(
        "(Select * From v_Pub_CJB Where ID In (Select Min(ID) From Pub_CJB Group By Code)) As C");
}

bool AnlyCKCJB(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
               const QString& endDate, const QString& condition, const QString& fieldList, int subtotal,
               int total, int sizeColour, int baseUnit, int groupMode, int hideZero, int batch, int, int) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start) || !AnlyDateArg(endDate, &end)) return false;
    const QDateTime endBound = AnlyEndBound(end);
    QStringList keys;
    try {
        keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return false;
    }
    (void)sizeColour; // the field list names the colour, size and batch columns itself
    (void)batch;
    if (byWarehouse && !keys.contains(QStringLiteral("CKName"), Qt::CaseInsensitive))
        keys.prepend(QStringLiteral("CKName"));
    const QString F = keys.join(QLatin1Char(','));
    const QString C =
        AnlyAndCondition(condition) + (byWarehouse ? QString() : QStringLiteral(" And OrderType<>57"));
    AnlyRs result;
    const bool done = RunAnalysis(
        QStringLiteral("AnlyCKCJB"), QStringLiteral("正在进行商品库存统计"), QStringLiteral("收发存汇总"),
        [&](AnlyWork& w) {
            const QString R = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("1"));
            const QString I = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("2"));
            const QString O = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("3"));
            const QString keySel = AnlyKeySelect(keys), keyGroup = AnlyKeyGroup(keys);
            const auto fill = [&](const QString& table, const QStringList& cols, const QString& factor,
                                  const QString& where, const QVariantList& params) {
                w.Exec(QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + F + QLatin1Char(',') +
                           cols.join(QLatin1Char(',')) + QStringLiteral(") Select ") + keySel +
                           QLatin1Char(',') + sumCkcjbSums(factor) + QStringLiteral(" From v_cjkc Where ") +
                           where + C + QStringLiteral(" Group By ") + keyGroup,
                       params);
            };
            fill(R, sumCkcjbOpening(), QString(), QStringLiteral("BillDate < ?"), {start});
            // A type-33 line counts as in whatever its direction, a type-42 or 52 line as out.
            fill(I, sumCkcjbIn(), QString(),
                 QStringLiteral("BillDate >= ? And BillDate < ? And ((IOType=1 And OrderType<>42 And "
                                "OrderType<>52) Or OrderType=33)"),
                 {start, endBound});
            fill(O, sumCkcjbOut(), QStringLiteral("-1*"),
                 QStringLiteral("BillDate >= ? And BillDate < ? And ((IOType=-1 And OrderType<>33) Or "
                                "OrderType=42 Or OrderType=52)"),
                 {start, endBound});

            // Merge the three on the whole key: every goods line once, its missing figures 0.
            for (const auto& [from, cols] : {std::pair{I, sumCkcjbIn()}, std::pair{O, sumCkcjbOut()}})
                w.Exec(QStringLiteral("Insert Into ") + R + QStringLiteral(" (") + F + QLatin1Char(',') +
                       cols.join(QLatin1Char(',')) + QStringLiteral(") Select ") + F + QLatin1Char(',') +
                       cols.join(QLatin1Char(',')) + QStringLiteral(" From ") + from);
            const QStringList figures = sumCkcjbOpening() + sumCkcjbIn() + sumCkcjbOut();
            QStringList summed;
            for (const QString& c : figures)
                summed << QStringLiteral("Sum(Nz(%1,0))").arg(c);
            w.Clear(I);
            w.Exec(QStringLiteral("Insert Into ") + I + QStringLiteral(" (") + F + QLatin1Char(',') +
                   figures.join(QLatin1Char(',')) + QStringLiteral(") Select ") + F + QLatin1Char(',') +
                   summed.join(QLatin1Char(',')) + QStringLiteral(" From ") + R +
                   QStringLiteral(" Group By ") + F);
            w.Clear(R);
            w.Exec(QStringLiteral("Insert Into ") + R + QStringLiteral(" (") + F + QLatin1Char(',') +
                   figures.join(QLatin1Char(',')) + QStringLiteral(") Select ") + F + QLatin1Char(',') +
                   figures.join(QLatin1Char(',')) + QStringLiteral(" From ") + I);

            QStringList net, closing;
            for (int i = 0; i < 5; ++i) {
                net << sumCkcjbNet()[i] + QLatin1Char('=') + sumCkcjbIn()[i] + QLatin1Char('-') +
                           sumCkcjbOut()[i];
                closing << sumCkcjbClosing()[i] + QLatin1Char('=') + sumCkcjbOpening()[i] + QLatin1Char('+') +
                               sumCkcjbNet()[i];
            }
            w.Exec(QStringLiteral("Update ") + R + QStringLiteral(" Set ") + net.join(QLatin1Char(',')));
            w.Exec(QStringLiteral("Update ") + R + QStringLiteral(" Set ") + closing.join(QLatin1Char(',')));
            if (hideZero == 1)
                w.Exec(QStringLiteral("Delete From ") + R + QStringLiteral(" Where QMAmount=0"));

            QString sql;
            if (baseUnit == 1) {
                // One joined update: a unit without a conversion row keeps factor 1 and its own name.
                QStringList scaled;
                for (const char* c : {"QCAmount", "BQAmount", "BQAmountIn", "BQAmountOut", "QMAmount"})
                    scaled << QStringLiteral("a.%1=a.%1*b.XS").arg(QString::fromLatin1(c));
                w.Exec(
                    QStringLiteral("Update ") + R + QStringLiteral(" a, Sys_UnitTran b Set ") +
                    scaled.join(QLatin1Char(',')) +
                    QStringLiteral(",a.Unit=b.BaseUnit Where a.Unit=b.Name And b.XS Is Not Null And b.XS<>1 "
                                   "And b.ID=(Select Min(ID) From Sys_UnitTran c Where c.Name=a.Unit)"));
                sql = QStringLiteral("Select ") + F + QLatin1Char(',') + sumCkcjbResultSums() +
                      QStringLiteral(" From ") + R + QStringLiteral(" Group By ") + F +
                      QStringLiteral(" Order By ") + F;
            } else if (groupMode == 1) {
                sql = QStringLiteral("Select A.*,C.CostPrice,C.SalePrice,C.GroupName,C.GroupID From ") + R +
                      QStringLiteral(" As A Left Join ") + AnlyGoodsCatalogue() +
                      QStringLiteral(" On A.CLCode=C.Code Order By Nz(C.GroupID,0),A.CLCode,A.CLName,A.Unit");
            } else if (groupMode == 2) {
                sql = QStringLiteral("Select C.GroupName,C.GroupID,") + sumCkcjbResultSums() +
                      QStringLiteral(" From ") + R + QStringLiteral(" As A Left Join ") +
                      AnlyGoodsCatalogue() +
                      QStringLiteral(
                          " On A.CLCode=C.Code Group By C.GroupName,C.GroupID Order By Nz(C.GroupID,0)");
            } else {
                sql = QStringLiteral("Select * From ") + R + QStringLiteral(" Order By ") + F;
            }
            result = w.Open(sql);
        });
    if (!done) return false;
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), subtotal != 0, total != 0, true, 0, 0, 0);
    return true;
}

} // namespace mdlRpt
