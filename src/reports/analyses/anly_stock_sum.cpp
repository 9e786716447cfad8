// Stock in/out/balance summary: the opening, in and out figures are grouped into three work tables
// of the user, merged on the whole goods key into the result table, completed with net and closing
// figures and read in one of the group modes.
#include "anly_frame.h"
#include "anly_goods.h"
#include "app/sys_parms.h"
#include "core/text_convert.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "platform/grid/flex_grid.h"

#include <algorithm>
#include <cmath>

namespace mdlRpt {

namespace {

// The five figures of a group of Anly_CKCJB and the sums they take from a movement line.
const char* const kSumCkcjbValues[] = {"Amount*IOType", "SumP*IOType", "CusVal1*Amount*IOType",
                                       "CusVal2*Amount*IOType", "CusVal3*Amount*IOType"};

// Names the five columns of a figure group in the order of kSumCkcjbValues: quantity, money, then
// the three custom values. "QCCusVal" becomes QCCusVal1 to QCCusVal3. The order is a rule, because
// figures and sums are later paired by position alone.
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
// Written out in full, since the digit follows the direction in these names. The sequence must
// still be quantity, money, custom values 1 to 3.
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

// The sum pieces of the base-unit and group results: "Sum(QCAmount) As SumQCAmount,…".
QString sumCkcjbResultSums() {
    // The placeholder occurs twice in the pattern, so one name fills both places. Of the custom
    // values just the first is summed, so the grouped results carry no second or third.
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

// Yields a derived table that already carries the alias C, so a statement using it must address
// its columns through C and give that alias to nothing else.
QString AnlyGoodsCatalogue() {
    // One catalogue row per code, so that a code entered twice does not double the goods line.
    return QStringLiteral(
        "(Select * From v_Pub_CJB Where ID In (Select Min(ID) From Pub_CJB Group By Code)) As C");
}

// One insert fills the result table with 25 figures per goods key, rows with a zero closing
// quantity are deleted on request, and a final select reads the table in the wanted form. baseUnit
// 1 takes precedence over groupMode. A bad date or field list or a failed run returns false and
// leaves rs and the grid as they were.
bool AnlyCKCJB(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& startDate,
               const QString& endDate, const QString& condition, const QString& fieldList, int subtotal,
               int total, int sizeColour, int baseUnit, int groupMode, int hideZero, int batch, int, int) {
    QDateTime start, end;
    if (!AnlyDateArg(startDate, &start, "AnlyCKCJB") || !AnlyDateArg(endDate, &end, "AnlyCKCJB")) return false;
    const QDateTime endBound = AnlyEndBound(end);
    QStringList keys;
    try {
        keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return false;
    }
    (void)sizeColour; // the field list names the colour, size and batch columns itself
    (void)batch;
    // The warehouse goes first because the key order is also the sort order of the plain result.
    // The test ignores case, so a list that already names the column does not get it twice.
    if (byWarehouse && !keys.contains(QStringLiteral("CKName"), Qt::CaseInsensitive))
        keys.prepend(QStringLiteral("CKName"));
    const QString F = keys.join(QLatin1Char(','));
    // This text is appended directly after a Where condition, so it has to be empty or start with
    // And. Lines of type 57 count only when the stock is split by warehouse.
    const QString C =
        AnlyAndCondition(condition) + (byWarehouse ? QString() : QStringLiteral(" And OrderType<>57"));
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyCKCJB"), QStringLiteral("正在进行商品库存统计"),
        [&](AnlyWork& w) {
            const QString R = w.UserTable(QStringLiteral("Anly_CKCJB"), true, QStringLiteral("1"));
            // Opening, in and out of every goods line in one grouped pass: each line once, its missing
            // figures 0. A type-33 line counts as in whatever its direction, a type-42 or 52 line as out.
            const QString in =
                QStringLiteral("BillDate >= ? And BillDate < ? And ((IOType=1 And OrderType<>42 And "
                               "OrderType<>52) Or OrderType=33)");
            const QString out =
                QStringLiteral("BillDate >= ? And BillDate < ? And ((IOType=-1 And OrderType<>33) Or "
                               "OrderType=42 Or OrderType=52)");
            // The grouped pass names its figures G0..G14; the outer select adds net (in - out) and
            // closing (opening + net) on the way in, so the work table is written once and never updated.
            QStringList sums;
            // The placeholders are bound by position, so values must be added in the order in
            // which the sums appear in the statement: 5 for opening, 10 for in, 10 for out and 1
            // for the outer Where, 26 in all.
            QVariantList params;
            // The number is taken from the list length before the piece is added, so the first sum
            // is G0. Changing the order of the three loops below would shift the meaning of the G
            // columns.
            auto named = [&sums](const QString& sum) {
                sums << sum + QStringLiteral(" As G") + QString::number(sums.size());
            };
            // G0 to G4, the opening figures: lines before the start, summed with their sign and
            // with one date each.
            for (const char* e : kSumCkcjbValues) {
                named(QStringLiteral("Sum(IIf(BillDate < ?,%1,0))").arg(QString::fromLatin1(e)));
                params << start;
            }
            // G5 to G9, the in figures, with two dates each.
            for (const char* e : kSumCkcjbValues) {
                named(QStringLiteral("Sum(IIf(%1,%2,0))").arg(in, QString::fromLatin1(e)));
                params << start << endBound;
            }
            // G10 to G14, the out figures. The factor -1 turns them positive: a line of 3 with
            // IOType -1 is stored as 3, which is why net subtracts them.
            for (const char* e : kSumCkcjbValues) {
                named(QStringLiteral("-1*Sum(IIf(%1,%2,0))").arg(out, QString::fromLatin1(e)));
                params << start << endBound;
            }
            // The later of the two dates limits the read. If the end lies before the start, the in
            // and out sums are empty, but the opening still needs the lines up to the start.
            params << std::max(start, endBound);
            QStringList outer;
            for (int i = 0; i < 15; ++i)
                outer << QStringLiteral("G%1").arg(i);
            // Net for figure i is G(5+i)-G(10+i). With opening 10, in 4 and out 3, the net is 1
            // and the loop below gives a closing of 10+(4-3) = 11.
            for (int i = 0; i < 5; ++i)
                outer << QStringLiteral("(G%1-G%2)").arg(5 + i).arg(10 + i);
            for (int i = 0; i < 5; ++i)
                outer << QStringLiteral("(G%1+(G%2-G%3))").arg(i).arg(5 + i).arg(10 + i);
            // The sequence must mirror the outer select: opening, in and out for G0 to G14, then
            // the five net and the five closing expressions.
            const QStringList figures =
                sumCkcjbOpening() + sumCkcjbIn() + sumCkcjbOut() + sumCkcjbNet() + sumCkcjbClosing();
            // The outer select reads the keys by their plain names, so AnlyKeySelect has to give
            // its columns exactly those names.
            w.Exec(QStringLiteral("Insert Into ") + R + QStringLiteral(" (") + F + QLatin1Char(',') +
                       figures.join(QLatin1Char(',')) + QStringLiteral(") Select ") + F + QLatin1Char(',') +
                       outer.join(QLatin1Char(',')) + QStringLiteral(" From (Select ") + AnlyKeySelect(keys) +
                       QLatin1Char(',') + sums.join(QLatin1Char(',')) +
                       QStringLiteral(" From v_cjkc Where BillDate < ?") + C + QStringLiteral(" Group By ") +
                       AnlyKeyGroup(keys) + QStringLiteral(") As G"),
                   params);
            // The rows go before any unit conversion or grouping, so the test applies to the
            // quantity in the row's own unit. A row with movements in the period is dropped as
            // well if its closing quantity is zero.
            if (hideZero == 1) {
                // Zero as the quantity is shown: in and out lines that cancel leave a residue far below
                // the last decimal place.
                const int places = std::clamp(gParms.AmountLen, 0, 10);
                // With two decimal places the limit is 0.005: a closing of 0.004 is deleted, one
                // of exactly 0.005 stays because the comparison is strict.
                const double half = 0.5 * std::pow(10.0, -places);
                w.Exec(QStringLiteral("Delete From ") + R + QStringLiteral(" Where QMAmount>? And QMAmount<?"),
                       {-half, half});
            }

            QString sql;
            if (baseUnit == 1) {
                // One joined update: a unit without a conversion row keeps factor 1 and its own name.
                QStringList scaled;
                for (const char* c : {"QCAmount", "BQAmount", "BQAmountIn", "BQAmountOut", "QMAmount"})
                    scaled << QStringLiteral("a.%1=a.%1*b.XS").arg(QString::fromLatin1(c));
                // With a factor of 12, a quantity of 2 becomes 24 and the row takes the base
                // unit's name. The money columns are not scaled, as a value does not depend on the
                // unit. Of several conversion rows for a name the one with the lowest ID decides;
                // if its factor is 1 or null, the row stays unchanged.
                w.Exec(
                    QStringLiteral("Update ") + R + QStringLiteral(" a, Sys_UnitTran b Set ") +
                    scaled.join(QLatin1Char(',')) +
                    QStringLiteral(",a.Unit=b.BaseUnit Where a.Unit=b.Name And b.XS Is Not Null And b.XS<>1 "
                                   "And b.ID=(Select Min(ID) From Sys_UnitTran c Where c.Name=a.Unit)"));
                // The grouping is needed after the update: rows of the same goods in different
                // units may now share one unit and have to be added up.
                sql = QStringLiteral("Select ") + F + QLatin1Char(',') + sumCkcjbResultSums() +
                      QStringLiteral(" From ") + R + QStringLiteral(" Group By ") + F +
                      QStringLiteral(" Order By ") + F;
            } else if (groupMode == 1) {
                // The left join keeps goods that have no catalogue row; Nz sorts them with group 0
                // at that place in the order.
                sql = QStringLiteral("Select A.*,C.CostPrice,C.SalePrice,C.GroupName,C.GroupID From ") + R +
                      QStringLiteral(" As A Left Join ") + AnlyGoodsCatalogue() +
                      QStringLiteral(" On A.CLCode=C.Code Order By Nz(C.GroupID,0),A.CLCode,A.CLName,A.Unit");
            } else if (groupMode == 2) {
                // One row per goods group. Goods without a catalogue row have a null group and are
                // summed together in one row.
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
    // Assigned after the run has succeeded, so a failure leaves the caller's earlier record set in
    // place. An empty result does replace it.
    rs = result;
    if (grid) mdlGridEx::LoadGridByRsSum(grid, rs.get(), subtotal != 0, total != 0, true, 0, 0, 0);
    return true;
}

// Prepares a stock count: the book stock is summed into a work table, read back with the catalogue
// data and written to the grid line by line, with the counted quantity preset to the book
// quantity. Without a grid only rs is delivered.
bool AnlyPDCKCJB(bool byWarehouse, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& condition,
                 const QString& fieldList, int, int) {
    QStringList keys;
    try {
        keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return false;
    }
    if (byWarehouse && !keys.contains(QStringLiteral("CKName"), Qt::CaseInsensitive))
        keys.prepend(QStringLiteral("CKName"));
    const QString C =
        AnlyAndCondition(condition) + (byWarehouse ? QString() : QStringLiteral(" And OrderType<>57"));
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyPDCKCJB"), QStringLiteral("正在进行商品库存统计"),
        [&](AnlyWork& w) {
            // Only the keys and the five closing columns are filled here. The money figure is
            // quantity times CostPrice, unlike AnlyCKCJB, which sums SumP.
            const QString W = w.UserTable(QStringLiteral("Anly_CKCJB"));
            // The book stock before today, valued at each line's cost price.
            w.Exec(QStringLiteral("Insert Into ") + W + QStringLiteral(" (") + keys.join(QLatin1Char(',')) +
                       QStringLiteral(",QMAmount,QMSumPrice,QMCusVal1,QMCusVal2,QMCusVal3) Select ") +
                       AnlyKeySelect(keys) +
                       QStringLiteral(
                           ",Sum(Amount*IOType),Sum(Amount*CostPrice*IOType),Sum(CusVal1*Amount*IOType),"
                           "Sum(CusVal2*Amount*IOType),Sum(CusVal3*Amount*IOType) From v_cjkc Where "
                           "BillDate < ?") +
                       C + QStringLiteral(" Group By ") + AnlyKeyGroup(keys),
                   {today});
            result = w.Open(
                QStringLiteral("Select A.*,C.CostPrice,C.SalePrice,C.GroupName,C.GroupID From ") + W +
                QStringLiteral(" As A Left Join ") + AnlyGoodsCatalogue() +
                QStringLiteral(" On A.CLCode=C.Code Order By Nz(C.GroupID,0),A.CLCode,A.CLName,A.Unit"));
        });
    if (!done) return false;
    rs = result;
    if (!grid) return true;
    // Cuts the grid back to its header rows before the loop appends. This also happens for an
    // empty result, so no lines of an earlier count remain.
    grid->SetRows(grid->FixedRows());
    const int bookCol = grid->ColIndex(QStringLiteral("QMAmount")),
              countCol = grid->ColIndex(QStringLiteral("PDAmount"));
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        // A new object per record, so that no value carries over from the previous line.
        auto line = std::make_shared<clsMtl>();
        line->Serial(true, *rs);
        // These assignments must follow Serial, which loads the object from the record; earlier
        // they could be overwritten. The origin price is set first because the next price is read
        // from it.
        line->Amount = 0;
        line->SetOriginPrice(line->CostPrice);
        line->SetCJPrice(line->OriginPrice());
        line->ID = -1;
        const double book = rs->Value(QStringLiteral("QMAmount")).toDouble();
        line->QMAmount = book;
        // Counted and book quantity start equal, so a line shows no difference until a count is
        // entered.
        line->PDAmount = book;
        // The old row count is the index of the appended row: with one header row the first line
        // lands in row 1.
        const int row = grid->Rows();
        grid->SetRows(row + 1);
        mdlMtl::UpdateMtlToGrid(grid, line, row, true);
        // Written after the general row update so that these texts stand last. A column index of 0
        // or less is skipped, which covers a grid without that column.
        if (bookCol > 0) grid->SetTextMatrix(row, bookCol, mdlConvert::NumberText(book));
        if (countCol > 0) grid->SetTextMatrix(row, countCol, mdlConvert::NumberText(book));
    }
    // The loop leaves the record set past its last row, so it is moved back for the caller. An
    // empty one has no first row to go to.
    if (!rs->IsEmpty()) rs->MoveFirst();
    return true;
}

} // namespace mdlRpt
