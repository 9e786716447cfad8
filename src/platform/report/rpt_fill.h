#pragma once
// Filling a template from its bound data, computing its formulas and cutting it into pages.
#include "platform/report/rpt_sheet.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

namespace vdb {
class Recordset;
}

namespace vrpt {

// Bound data, read whole: field names and rows of values.
struct RptTable {
    QStringList fields;
    std::vector<std::vector<QVariant>> rows;
    int fieldIndex(const QString& name) const; // without regard to case; -1 when missing
    QString text(int row, int field) const;    // null gives ""
};
// Reads a record set from its first record to its end (its position is left at the end).
RptTable TableFromRecordset(vdb::Recordset& rs);

// Where something went wrong while filling or computing: a cell and why.
using RptLog = std::function<void(const QString& procedure, const QString& message)>;

// Further bound lists by lower-case name: their fields are written "name.Field".
using RptLists = std::map<QString, const RptTable*>;

// The list a data field belongs to (lower case: "main", "detail" for "detail." and bare names, else
// the name before the dot) and the field's name in it.
QString FieldListName(const QString& field);
QString FieldName(const QString& field);

// The band of a template: the first and last rows holding detail fields (0, 0 when none).
std::pair<int, int> DetailBand(const RptSheet& sheet);
// The bands of every list (detail and the further ones) in sheet order: the rows from the first to
// the last holding the list's fields. A band overlapping one above it is not a band (its fields
// take the list's first record).
struct RptBand {
    QString list;
    int first = 0, last = 0;
};
std::vector<RptBand> ListBands(const RptSheet& sheet);
// The "#list.Field" texts the designer shows for bound fields, turned into the fields they name.
void BindTypedFields(RptSheet& sheet);
// The formulas of a sheet whose band b1..b2 is about to grow by `extra` rows: references below the
// band move down, ranges over it grow over all its copies, a lone band cell outside it means the
// first copy, references inside the band stay (they point into each copy).
void MapBandFormulas(RptSheet& sheet, int b1, int b2, int extra);
// A band cell's formula (mapped as above) as the copy `shift` rows further down has it.
QString MapCopyFormula(const QString& formula, int b1, int b2, int shift);
// Fills the sheet in place: main fields from the main record, each band once per record of its list
// (rows below move down, formulas follow), the detail rows' records noted in rowRecord. The sheet is
// no longer a template afterwards; a filled sheet is left as it is.
void FillSheet(RptSheet& sheet, const RptTable* main, const RptTable* detail, const RptLists& lists = {});
// Computes every formula that does not depend on the page into its cell's text; a failed one shows
// "#错误" and is logged.
void ComputeFormulas(RptSheet& sheet, const RptLog& log);

// The shown text of a cell with its number format applied.
QString FormattedText(const RptCell& cell);
QString FormattedText(const QString& text, int numberKind, int decimals, const QString& dateFormat = QString());

// Pages: the sheet rows on each page, in order. printable is the page's printable area in sheet
// pixels (already divided by the drawing scale).
std::vector<std::vector<int>> PaginateSheet(const RptSheet& sheet, const QSizeF& printable);
// The same for rows 1..rows of the given heights under the page settings of layout.
std::vector<std::vector<int>> PaginateRows(int rows, const RptPage& layout, const std::function<double(int)>& rowHeight,
                                           const QSizeF& printable);
// The paper's size in millimetres (portrait), A4 for an unknown name.
QSizeF PaperSizeMM(const QString& paper);

} // namespace vrpt
