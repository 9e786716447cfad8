// The year analyses: stock by month, purchases and sales by month and the stock structure. Each is
// one grouped query over the year (a sum per month where months spread into columns), with one row
// per whole goods key, so that units, colours and batches never share a row.
#include "anly_frame.h"
#include "anly_goods.h"

#include "data/grid_totals.h"
#include "platform/grid/flex_grid.h"

namespace mdlRpt {

namespace {

// The two bounds of a year for "BillDate >= ? And BillDate < ?".
QVariantList monthsYearBounds(int year) {
    // The upper bound is the first moment of the next year and is itself excluded: for 2024 the
    // range runs from 2024-01-01 00:00 up to 2025-01-01 00:00, so a line late on 31 December still
    // counts.
    return {QDateTime(QDate(year, 1, 1), QTime(0, 0)), QDateTime(QDate(year + 1, 1, 1), QTime(0, 0))};
}

// "Sum(IIf(Month(BillDate)<=1,Amount*IOType,Null)) As Amount1,…": a month without lines stays empty.
QString monthsSpread(const QString& op, const QString& amount, const QString& money) {
    // op decides what a month column means. With "=" a line of March counts in Amount3 and Sum3
    // alone; with "<=" it counts in Amount3 to Amount12, which makes running figures. IIf gives
    // Null for the other lines and Sum skips Null, so a column without a matching line stays Null
    // instead of 0.
    QStringList parts;
    for (int m = 1; m <= 12; ++m) {
        const QString cond = QStringLiteral("Month(BillDate)") + op + QString::number(m);
        // The two-argument arg fills %1 and %2 in one pass; the arg(m) after it fills the
        // remaining %3, the number in the column's alias.
        parts << QStringLiteral("Sum(IIf(%1,%2,Null)) As Amount%3").arg(cond, amount).arg(m)
              << QStringLiteral("Sum(IIf(%1,%2,Null)) As Sum%3").arg(cond, money).arg(m);
    }
    return parts.join(QLatin1Char(','));
}

QString monthsCell(const QVariant& v) {
    return v.isNull() || !v.isValid() ? QString() : mdlGridEx::SumText(v.toDouble());
}

// Writes each row of the record set into a new grid row: the goods columns the grid has, the month
// cells and the further figure columns.
void monthsFillGrid(vgrid::FlexGrid* grid, vdb::Recordset* rs, const QStringList& keys,
                    const QStringList& figures) {
    // Cuts the grid back to its fixed rows, so rows of an earlier run go even when the record set
    // is empty.
    grid->SetRows(grid->FixedRows());
    // The keys come first; a goods column that is already a key, in whatever case, is not added
    // again and so is written once per row.
    QStringList textCols = keys;
    for (const char* extra :
         {"CLCode", "CLName", "XHType", "Unit", "CodeEx", "Color", "SizeEx", "ProductArea"})
        if (!textCols.contains(QString::fromLatin1(extra), Qt::CaseInsensitive))
            textCols << QString::fromLatin1(extra);
    // Columns and fields are looked up once, before the rows are walked. A name takes part only if
    // its grid column lies above 0 and the record set has the field; the others are passed over,
    // so a grid may show fewer columns than the query returns.
    QVector<std::pair<int, int>> textAt, figureAt; // grid column, record-set field
    for (const QString& k : textCols)
        if (grid->ColIndex(k) > 0 && rs->HasField(k)) textAt.append({grid->ColIndex(k), rs->FieldIndex(k)});
    for (const QString& k : figures)
        if (grid->ColIndex(k) > 0 && rs->HasField(k)) figureAt.append({grid->ColIndex(k), rs->FieldIndex(k)});
    // Rows() before the growth is the index of the row being added, as rows count from 0.
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const int row = grid->Rows();
        grid->SetRows(row + 1);
        for (const auto& [col, field] : textAt)
            grid->SetTextMatrix(row, col, rs->Value(field).toString());
        for (const auto& [col, field] : figureAt)
            grid->SetTextMatrix(row, col, monthsCell(rs->Value(field)));
    }
    // The loop leaves the record set past its last row; back on the first one, it can be read
    // again by the total row or the caller.
    rs->MoveFirst();
}

// These names have to match the aliases built in monthsSpread: a name without a field in the
// record set is skipped by monthsFillGrid, and its column would stay empty without an error.
QStringList monthsFigureKeys(const QStringList& more) {
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        out << QStringLiteral("Amount%1").arg(m) << QStringLiteral("Sum%1").arg(m);
    return out + more;
}

// Gives false for a year that is refused, a field list on which AnlyFields throws, and an empty
// key list, which would leave the Group By of the queries without columns.
bool monthsArgs(const char* procedure, const QString& yearText, const QString& fieldList, int* year,
                QStringList* keys) {
    if (!AnlyYearArg(yearText, year, procedure)) return false;
    try {
        *keys = AnlyFields(fieldList);
    } catch (const std::exception&) {
        return false;
    }
    return !keys->isEmpty();
}

} // namespace

// Running figures by month from v_cjkc, counting only lines dated within the year. FirstMonth
// serves the sort order and is not among the figures written to the grid. A year without lines
// still replaces rs and clears the grid, unlike in AnlyIOAmountByMonth.
bool AnlyCKKCByMonth(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year, const QString& fieldList) {
    int y = 0;
    QStringList keys;
    if (!monthsArgs("AnlyCKKCByMonth", year, fieldList, &y, &keys)) return false;
    AnlyRs result;
    const bool done =
        RunAnalysisLogged(QStringLiteral("AnlyCKKCByMonth"), QStringLiteral("正在进行商品计算分析"), [&](AnlyWork& w) {
                        // The figures up to the end of each month of the year; goods first met
                        // later in the year come after those met earlier.
                        result =
                            w.Open(QStringLiteral("Select ") + AnlyKeySelect(keys) + QLatin1Char(',') +
                                       monthsSpread(QStringLiteral("<="), QStringLiteral("Amount*IOType"),
                                                    QStringLiteral("SumP*IOType")) +
                                       QStringLiteral(",Sum(Amount*IOType) As SumAmount,Sum(SumP*IOType) As "
                                                      "SumPrice,Min(Month(BillDate)) As FirstMonth From "
                                                      "v_cjkc Where BillDate >= ? And BillDate < ? "
                                                      "Group By ") +
                                       AnlyKeyGroup(keys) +
                                       QStringLiteral(" Order By Min(Month(BillDate)),") + AnlyKeyGroup(keys),
                                   monthsYearBounds(y));
                    });
    if (!done) return false;
    // rs is assigned only after a run that went through, so a failed one leaves the caller's
    // record set alone.
    rs = result;
    if (grid) {
        monthsFillGrid(grid, rs.get(), keys, monthsFigureKeys({}));
        // The total row is added only if at least one data row was written.
        if (grid->Rows() > grid->FixedRows()) mdlGridEx::GridAddTotalRowByRs(grid, rs.get(), false);
    }
    return true;
}

// Sign 1 reads purchases, any other value sales. The figures of each month stand alone here, and
// the columns Amount and TotalPrice hold the year's sum.
bool AnlyIOAmountByMonth(int sign, AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year,
                         const QString& fieldList) {
    int y = 0;
    QStringList keys;
    if (!monthsArgs("AnlyIOAmountByMonth", year, fieldList, &y, &keys)) return false;
    const QString view = sign == 1 ? QStringLiteral("v_cjStock") : QStringLiteral("v_cjSale");
    // The factor turns the sales figures round: a line with Amount 5 and IOType -1 gives -1*5*-1 =
    // 5, and one with IOType 1 gives -5.
    const QString s = sign == 1 ? QStringLiteral("1") : QStringLiteral("-1");
    const QString amount = s + QStringLiteral("*Amount*IOType"), money = s + QStringLiteral("*SumP*IOType");
    AnlyRs result;
    const bool done =
        RunAnalysisLogged(QStringLiteral("AnlyIOAmountByMonth"), QStringLiteral("正在进行商品计算分析"), [&](AnlyWork& w) {
                        result =
                            w.Open(QStringLiteral("Select ") + AnlyKeySelect(keys) + QLatin1Char(',') +
                                       monthsSpread(QStringLiteral("="), amount, money) +
                                       QStringLiteral(",Sum(") + amount + QStringLiteral(") As Amount,Sum(") +
                                       money + QStringLiteral(") As TotalPrice From ") + view +
                                       QStringLiteral(" Where BillDate >= ? And BillDate < ? Group By ") +
                                       AnlyKeyGroup(keys) + QStringLiteral(" Order By ") + AnlyKeyGroup(keys),
                                   monthsYearBounds(y));
                    });
    if (!done) return false;
    // A year without lines leaves the grid and the record set as they were.
    if (result->IsEmpty()) return true;
    rs = result;
    if (grid) {
        monthsFillGrid(grid, rs.get(), keys,
                       monthsFigureKeys({QStringLiteral("Amount"), QStringLiteral("TotalPrice")}));
        mdlGridEx::GridAddTotalRow(grid, false, true);
    }
    return true;
}

// Reads the overall totals first and puts them as divisors into the grouped query. The goods
// figures cover the chosen year but the divisors all dates, so the percentages need not add up to
// 100. With an overall amount of 200, goods with 50 in the year get 100*50/200 = 25.
bool AnlyCKKCJG(AnlyRs& rs, vgrid::FlexGrid* grid, const QString& year, const QString& fieldList) {
    int y = 0;
    QStringList keys;
    if (!monthsArgs("AnlyCKKCJG", year, fieldList, &y, &keys)) return false;
    AnlyRs result;
    const bool done = RunAnalysisLogged(
        QStringLiteral("AnlyCKKCJG"), QStringLiteral("正在进行商品计算分析"),
        [&](AnlyWork& w) {
            // Shares of the overall stock of all years; an overall figure of 0 counts as 1.
            vdb::RowsRead totals =
                w.Read(QStringLiteral("Select Sum(Amount*IOType),Sum(SumP*IOType) From v_cjkc"));
            double amount = 0, money = 0;
            if (!totals.rows.isEmpty()) {
                amount = totals.rows[0][0].toDouble();
                money = totals.rows[0][1].toDouble();
            }
            if (amount == 0) amount = 1;
            if (money == 0) money = 1;
            // Seventeen significant digits carry a double through text without loss, and
            // QString::number writes a decimal point in every locale, as the statement needs.
            const QString a = QString::number(amount, 'g', 17), m = QString::number(money, 'g', 17);
            result =
                w.Open(QStringLiteral("Select ") + AnlyKeySelect(keys) +
                           QStringLiteral(",Sum(Amount*IOType) As SumAmount,100*Sum(Amount*IOType)/") + a +
                           QStringLiteral(" As PerAmount,Sum(SumCess*IOType) As SumCessP,Sum(SumP*IOType) As "
                                          "SumPrice,100*Sum(SumP*IOType)/") +
                           m +
                           QStringLiteral(" As PerPrice From v_cjkc Where BillDate >= ? And BillDate < ? "
                                          "Group By ") +
                           AnlyKeyGroup(keys) + QStringLiteral(" Order By ") + AnlyKeyGroup(keys),
                       monthsYearBounds(y));
        });
    if (!done) return false;
    rs = result;
    // With no goods in the year rs still receives the empty record set, but the grid keeps its
    // rows.
    if (grid && !rs->IsEmpty()) mdlGridEx::LoadGridByRsSum(grid, rs.get(), false, true, true, 0, 0, 0);
    return true;
}

} // namespace mdlRpt
