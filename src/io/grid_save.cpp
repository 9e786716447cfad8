/*
 * Writes what a grid displays to a workbook or to comma text. Both savers first list the displayed
 * columns, then walk the rows in grid order, skip the hidden ones and fetch each cell through one
 * lookup that swaps stored values for their list texts. The workbook path then gives data cells a
 * type from their column, while the comma path passes the texts on as they are. The position in
 * the column list ties everything together: value lists, data types and output columns are all
 * indexed by it, not by the grid's column number.
 */
#include "io/grid_save.h"

#include "platform/grid/cell_format.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_writer.h"
#include "platform/vb/plain_number.h"

namespace mdlIO {

namespace {

// The shown columns, the fixed ones (the row numbers among them) included.
std::vector<int> VisibleGridCols(const vgrid::FlexGrid& grid) {
    std::vector<int> cols;
    for (int c = 0; c < grid.Cols(); ++c)
        if (!grid.ColHidden(c) && grid.ColWidth(c) != 0) cols.push_back(c);
    return cols;
}

// Zero height counts as hidden, just as zero width does for columns.
bool GridRowShown(const vgrid::FlexGrid& grid, int r) { return !grid.RowHidden(r) && grid.RowHeight(r) != 0; }

// A column with a value list shows its entries' texts, not the stored numbers: the file holds what
// the grid shows.
class ShownTexts {
public:
    // Parses each column's list once, in the order of cols. The grid is held by reference and must
    // outlive this object.
    ShownTexts(const vgrid::FlexGrid& grid, const std::vector<int>& cols) : m_grid(grid) {
        for (int c : cols) m_lists.push_back(vgrid::ComboList::Parse(grid.ColComboList(c)));
    }
    // i is the place in cols, c the grid column at that place; the two must match. Header and
    // fixed cells skip the list, so a title is never taken for a stored value.
    QString at(int r, size_t i, int c) const {
        const QString text = m_grid.TextMatrix(r, c);
        if (r < m_grid.FixedRows() || c < m_grid.FixedCols() || m_lists[i].items.isEmpty()) return text;
        return m_lists[i].DisplayFor(text);
    }

private:
    const vgrid::FlexGrid& m_grid;
    std::vector<vgrid::ComboList> m_lists;
};

// Twips to the workbook's units: characters of a 7-pixel digit (plus 5 pixels of padding), points.
double TwipsToChars(int twips) {
    const double pixels = twips / 15.0;
    // The two formulas meet at 12 pixels, which is one character either way. 1500 twips are 100
    // pixels, giving 95 / 7, about 13.6 characters.
    return pixels > 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
}

// A plain number: no leading zeros ("007" is a code), no exponent, few enough digits to keep
// (a sign, 1 to 15 whole digits, 1 to 10 decimals).
bool KeptAsNumber(QStringView n) {
    qsizetype i = n.startsWith(u'-') ? 1 : 0;
    const auto digitsFrom = [&](qsizetype at) {
        qsizetype j = at;
        while (j < n.size() && n[j] >= u'0' && n[j] <= u'9') ++j;
        return j - at;
    };
    const qsizetype whole = digitsFrom(i);
    // The zero test needs more than one whole digit, so "0.5" passes while "007" and "-007" do
    // not.
    if (whole < 1 || whole > 15 || (whole > 1 && n[i] == u'0')) return false;
    i += whole;
    if (i == n.size()) return true;
    if (n[i] != u'.') return false;
    const qsizetype frac = digitsFrom(i + 1);
    // The decimals must reach the end of the text: "1.", "1.5e3" and "1.2.3" all stay text.
    return frac >= 1 && frac <= 10 && i + 1 + frac == n.size();
}

} // namespace

QVariant TypedCellValue(const QString& text, int dataType) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QVariant();
    namespace DT = vgrid::DataType;
    if (dataType == DT::Boolean) {
        if (t == QLatin1String("-1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QStringLiteral("是"))
            return true;
        if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QStringLiteral("否"))
            return false;
        // Other entries, "1" among them, stay text.
        return text;
    }
    if (dataType == DT::Date) {
        for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d H:mm:ss", "yyyy/M/d"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid()) return dt;
        }
        return text;
    }
    if (dataType == DT::String) return text;
    QString n = t;
    // Grouping commas go only in numeric columns: "1,234.50" becomes 1234.5 there but stays text
    // in an untyped column.
    if (DT::IsNumeric(dataType)) n.remove(u',');
    double v = 0;
    if (!KeptAsNumber(n) || !vb::PlainDecimal(n, v)) return text;
    return v;
}

bool SaveGridXlsx(const vgrid::FlexGrid& grid, const QString& path, QString* error, bool tidy) {
    voffice::XlsxStream out(path, QStringLiteral("Sheet1"));
    const std::vector<int> cols = VisibleGridCols(grid);
    if (tidy)
        for (size_t i = 0; i < cols.size(); ++i) out.setColumn(int(i) + 1, TwipsToChars(grid.ColWidth(cols[i])));
    voffice::CellFormat header;
    header.bold = true;
    header.hAlign = 2;
    const voffice::CellFormat plain;
    std::vector<int> types;
    for (int c : cols) types.push_back(grid.ColDataType(c));
    const ShownTexts shown(grid, cols);
    // The row count is tested first because a grid with headers alone has no row at that index.
    // Twentieths of a point become points; 0 leaves the heights unset.
    const double dataHeight = tidy && grid.Rows() > grid.FixedRows() ? grid.RowHeight(grid.FixedRows()) / 20.0 : 0;
    int row = 0;
    for (int r = 0; r < grid.Rows() && out.ok(); ++r) {
        if (!GridRowShown(grid, r)) continue;
        // Counts written rows, so hidden ones leave no gaps in the sheet.
        ++row;
        const bool fixed = r < grid.FixedRows();
        if (!fixed && dataHeight > 0) out.setRow(row, dataHeight);
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString text = shown.at(r, i, cols[i]);
            // Fixed cells are written as text, so row numbers do not become numeric values.
            if (fixed || cols[i] < grid.FixedCols())
                out.write(row, int(i) + 1, text.isEmpty() ? QVariant() : QVariant(text), fixed ? header : plain);
            else
                out.write(row, int(i) + 1, TypedCellValue(text, types[i]));
        }
    }
    // Closing also runs after the loop stopped early on a failed write, and its result decides
    // success.
    const bool written = out.close();
    if (!written && error) *error = out.error();
    return written;
}

bool SaveGridCsv(const vgrid::FlexGrid& grid, const QString& path, QString* error) {
    voffice::CsvWriter out(path);
    const std::vector<int> cols = VisibleGridCols(grid);
    const ShownTexts shown(grid, cols);
    QStringList cells;
    for (int r = 0; r < grid.Rows() && out.ok(); ++r) {
        if (!GridRowShown(grid, r)) continue;
        cells.clear();
        for (size_t i = 0; i < cols.size(); ++i) cells << shown.at(r, i, cols[i]);
        out.writeRow(cells);
    }
    const bool written = out.close();
    if (!written && error) *error = out.error();
    return written;
}

} // namespace mdlIO
