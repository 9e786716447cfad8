#pragma once
// Total and subtotal rows of grids: paged loads that close each group with a "小计：" row and end
// in a "合计：" row, total rows added to grids filled by hand, and the one-row sum grid under a
// document's detail grid. Only columns of type 3 (long) or 5 (double) are summed.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}

namespace mdlGridEx {

// A cell's text as a number: blanks, an optional sign, digits (thousands separators "," between
// digits allowed), one decimal point and an exponent; reading stops at anything else, and a text
// without a leading number is 0.
double CellNumber(const QString& text);
// A sum written back: plain decimal text, up to 15 significant digits, no separators.
QString SumText(double value);

// The first visible data column, or 0 when every data column is hidden.
int GridLabelCol(const vgrid::FlexGrid* grid);

// One page of the record set (pageSize 0: every record) into the grid. bSubtotal closes each run
// of equal values of column 1's field with a "小计：" row (RowData 1; data rows get RowData 0);
// bTotal appends a "合计：" row whose sums cover the whole record set, not only the page, and whose
// ratio columns are recomputed (a zero base shows "100", or an empty cell where there is no such
// text). merge 1 sets MergeCells 3, else 5. The result is true when data rows were loaded, false
// after a failure (logged), and empty when nothing was loaded.
QVariant LoadGridByRsSum(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bSubtotal, bool bTotal, bool bClear,
                         int merge, int page, int pageSize);

// The cells of a "合计：" row from the totals of its summed columns (by column): the label in the
// first visible column, each total, and the ratio columns recomputed from the totals.
QHash<int, QString> TotalRowTexts(const vgrid::FlexGrid* grid, const QHash<int, double>& totals);
// Whether a column's values are added up by total and subtotal rows (long or double columns).
bool IsSumCol(const vgrid::FlexGrid* grid, int col);

// Data rows appended to a grid one by one, each run of equal group keys closed with a "小计：" row
// (RowData 1) over the summed columns when subtotals are asked; data rows get RowData 0 and their
// number in column 0. Finish closes the last run. LoadGridByRsSum writes its rows through it.
class SubtotalAppender {
public:
    // sumCols: the columns a subtotal adds up.
    SubtotalAppender(vgrid::FlexGrid* grid, bool subtotal, QVector<int> sumCols);
    // Appends one data row; write fills its cells.
    void Append(const QString& groupKey, const std::function<void(int row)>& write);
    void Finish();
    int DataRows() const { return m_loaded; }

private:
    void closeGroup(bool numbered);
    vgrid::FlexGrid* m_grid;
    bool m_subtotal;
    QVector<int> m_sumCols;
    int m_label = 0, m_groupStart = 0, m_loaded = 0;
    QString m_prevKey;
    bool m_first = true;
};

// Appends a "合计：" row summing every numeric column of the rows above (only the subtotal rows
// when bSubtotalOnly; otherwise subtotal rows are left out).
void GridAddTotalRowByRs(vgrid::FlexGrid* grid, vdb::Recordset* rs, bool bSubtotalOnly);
// As GridAddTotalRowByRs without price columns; bNewRow false reuses a last row that already is
// the total row (a data row is never overwritten).
void GridAddTotalRow(vgrid::FlexGrid* grid, bool bSubtotalOnly, bool bNewRow);
// Rebuilds the total row after rows were deleted: the last "合计：" row, or a new one; data rows
// are summed, subtotal rows are not.
void RefreshGridTotalRow(vgrid::FlexGrid* grid);
// The first and last steps of RefreshSumGrid, for a sum row whose totals come from elsewhere (the
// database, when the grid holds only part of the rows). Start writes "0" under every column both
// grids share and, when the detail grid has data rows, the label; it gives the columns to add up
// (numeric, not prices), none when the detail grid has no data row. Finish recomputes the
// SumLRRate cell from its totals and copies the width of column 0.
QVector<int> StartSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum);
void FinishSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum);
// Row 0 of the sum grid gets the column totals of the detail grid's top-level rows, each line
// multiplied by its StockIO number where the detail grid has that column; never fails.
void RefreshSumGrid(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum);
// The totals grid of a line grid recomputed from its rows (the name the order windows use).
inline void LoadDetailGridByRs(vgrid::FlexGrid* detail, vgrid::FlexGrid* sum) { RefreshSumGrid(detail, sum); }

} // namespace mdlGridEx
