#pragma once
// The grid's own save to a file: its visible cells, header rows first, hidden rows and columns left
// out. To a workbook the rows are streamed (a large list never sits in memory twice), numbers and
// dates typed by their column, the header rows bold, no fills, the column widths and the first data
// row's height as the grid shows them. To comma text every visible cell as it reads.
#include <QString>
#include <QVariant>

namespace vgrid {
class FlexGrid;
}

namespace mdlIO {

// False with *error (Chinese) when the file could not be written; an existing file is then kept.
// Without tidy the workbook keeps its default column widths and row heights.
bool SaveGridXlsx(const vgrid::FlexGrid& grid, const QString& path, QString* error = nullptr, bool tidy = true);
bool SaveGridCsv(const vgrid::FlexGrid& grid, const QString& path, QString* error = nullptr);

// The value a cell's text becomes in a workbook for the column's data type: a number for a
// numeric column (or an untyped one holding a plain number without leading zeros), a date for a
// date column, true/false for a boolean one; the text otherwise (codes like "007" stay text).
QVariant TypedCellValue(const QString& text, int dataType);

} // namespace mdlIO
