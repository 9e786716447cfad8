/*
 * Turns an on-screen grid into the table of a report sheet. The visible columns are numbered anew
 * from 1, the fixed rows become the heading, the remaining rows are inserted below it with a
 * number format per column, and equal headings are merged. The template can choose the first row
 * through the user value of cell (2,1). The title is not written to a cell here but left in the
 * parameters under rpttitle.
 */
#include "reports/rpt_fill_steps.h"

#include "app/main_window_link.h"
#include "core/error_block.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"

#include <cmath>

namespace mdlRpt {

// A heading that repeats itself over two lines is reduced to one: "金额", CR, "金额" gives "金额", while
// two different lines come back unchanged. Only the first two lines are compared.
QString MergeText(const QString& sText) {
    const int cr = sText.indexOf(QChar(13));
    if (cr < 0) return sText;
    const QString before = sText.left(cr);
    const int next = sText.indexOf(QChar(13), cr + 1);
    const QString after = next < 0 ? sText.mid(cr + 1) : sText.mid(cr + 1, next - cr - 1);
    return before == after ? before : sText;
}

namespace {

struct GridNumberFormat {
    int kind;
    int decimals;
};

// The sheet's number format of a grid column by its data type and format string.
GridNumberFormat GridColumnFormat(int dataType, const QString& format) {
    // The format string counts only for data types 3 and 5. It must match a listed text exactly;
    // "0.0000" is not listed and falls through to kind 1 with no decimals.
    if (dataType != 3 && dataType != 5) return {8, 0};
    if (format == QLatin1String("0,000.00") || format == QLatin1String("#,###.##")) return {5, 2};
    if (format == QLatin1String("0.0") || format == QLatin1String("#.#")) return {1, 1};
    if (format == QLatin1String("0.00") || format == QLatin1String("#.##")) return {1, 2};
    if (format == QLatin1String("100%") || format == QLatin1String("#%")) return {4, 0};
    if (format == QLatin1String("100.00%") || format == QLatin1String("#.##%")) return {4, 2};
    if (format == QLatin1String("0.000") || format == QLatin1String("#.###")) return {1, 3};
    return {1, 0};
}

} // namespace

// False for a missing grid, for one without rows and after an error. The progress display is
// switched off after the error block, so it ends in those last two cases as well.
bool BuildRptDataByGrid(vrpt::ChinaExcel& report, const vgrid::FlexGrid* grid, const QString& title, RptParmDict& parms) {
    if (!grid) return false;
    mdlMainWnd::SetProgressOn(QStringLiteral("开始从网格导入数据"));
    const bool ok = ErrorBlock("ExcelRpt", "BuildRptData", {}, false, [&] {
        const int n = grid->Rows();
        if (n <= 0) return false;
        if (!title.isEmpty()) {
            if (QString* v = parms.Find(QStringLiteral("rpttitle"))) *v = title;
            else parms.Add(QStringLiteral("rpttitle"), title);
        }
        // Sheet column i shows grid column visible[i - 1]; heading, data and formats all rely on
        // this.
        std::vector<int> visible; // grid columns that reach the sheet, in order
        for (int c = grid->FixedCols(); c < grid->Cols(); ++c) {
            if (grid->ColHidden(c)) continue;
            visible.push_back(c);
            const int v = int(visible.size());
            report.SetColWidth(v, v, std::round(grid->ColWidth(c) / 15.0), 1);
        }
        const int v = int(visible.size());
        report.SetColCount(v);
        // The table never starts above row 3, so a user value of 0 gives 3 and 8 gives 8.
        const int r0 = std::max(3, report.GetCellUserValue(2, 1));
        const int fixed = grid->FixedRows();
        if (report.RowCount() < r0 + fixed) report.SetRowCount(r0 + fixed);
        for (int l = 0; l < fixed; ++l)
            for (int i = 1; i <= v; ++i) report.SetCellText(r0 + l, i, MergeText(grid->TextMatrix(l, visible[i - 1])));
        // Room for the data: every visible column moves down with the inserted rows.
        const int d = r0 + fixed;
        // One insertion per data row. With r0 = 3, one fixed row and n = 10, nine rows go in at
        // row 4 and the data fills rows 4 to 12.
        for (int k = fixed; k < n; ++k) report.InsertCellRange(d, 1, d, v, true);
        std::vector<GridNumberFormat> formats;
        for (int c : visible) formats.push_back(GridColumnFormat(grid->ColDataType(c), grid->ColFormat(c)));
        for (int l = fixed; l < n; ++l) {
            for (int i = 1; i <= v; ++i) {
                report.SetCellText(r0 + l, i, grid->TextMatrix(l, visible[i - 1]));
                report.SetRangeNumberFormat(r0 + l, i, r0 + l, i, formats[i - 1].kind, formats[i - 1].decimals);
            }
            mdlMainWnd::SetProgressValue(int(std::lround(double(l) * 100 / n)));
        }
        // Header merging: equal texts top to bottom in a column, runs of equal texts along the first row.
        auto t = [&](int r, int c) { return c < 1 || c > report.ColCount() ? QString() : report.GetCellText(r, c); };
        // For the headings A, A, B, C, C, column 1 sets start and column 2 sets end, merging 1 to
        // 2. Column 4 sets start to 4, which is past end, so nothing is merged until column 5 sets
        // end. Columns outside the sheet read as empty and so close a run at the edge.
        int start = 0, end = 0;
        for (int k = 1; k <= report.ColCount() && fixed > 0; ++k) {
            if (t(r0, k) == t(r0 + fixed - 1, k) && fixed > 1) report.MergeCells(r0, r0 + fixed - 1, k, k);
            if (t(r0, k + 1) == t(r0, k) && t(r0, k - 1) != t(r0, k)) start = k;
            if (t(r0, k - 1) == t(r0, k) && t(r0, k + 1) != t(r0, k)) end = k;
            if (start < end) report.MergeCells(r0, r0, start, end);
        }
        if (fixed > 0) report.SetRangeHorzAlign(r0, 1, r0 + fixed - 1, report.ColCount(), 2);
        // Read only now, after the insertions, so that wrapping and borders reach the last data
        // row.
        const int rows = report.RowCount(), cols = report.ColCount();
        report.SetRangeWrap(r0, 1, rows, cols, true);
        report.DrawBorder(r0, 1, rows, cols, 0, 0, 0);
        report.DrawBorder(r0, 1, rows, cols, 1, 1, 1);
        report.SetRangeWrap(1, 1, rows, cols, true);
        return true;
    });
    mdlMainWnd::SetProgressOff(QString());
    return ok;
}

} // namespace mdlRpt
