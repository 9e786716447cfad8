#pragma once
// The steps that fill a print template in the report control for the preview and for order
// printing: parameter cells, code pictures, padding, sub-reports, the grid copied into the sheet.
#include "data/ref_dicts.h"

#include <QString>

namespace vgrid {
class FlexGrid;
}
namespace vdb {
class Recordset;
}
namespace vrpt {
class ChinaExcel;
}

namespace mdlRpt {

// Report parameters by exact key (callers store them in lower case).
using RptParmDict = KeyedDict<QString>;

// Connects the report control to the program: its log lines go to the error log, its notices to a
// message box, PDFs without a printer to the output folder, and MoneyToChinese joins its formulas.
void InstallReportServices();

// Writes the parameters into the cells whose string user value (lower-cased, trimmed; keys joined by
// "|" give their values run together) or whose own text names a key.
void CalcRptUserValue(vrpt::ChinaExcel& report, const RptParmDict& parms);
// Turns QR cells (integer user value 6) and Code 128 cells (5) into pictures in the work folder's
// Image/BarQRCode, one detail record per QR cell in reading order.
void CalcRptQRCode(vrpt::ChinaExcel& report, vdb::Recordset* records);
// The folder of the code pictures, made when missing.
QString QRCodeFolder();
// A picture file name from a cell text: kept when it is a safe name, otherwise its unsafe
// characters replaced and a short hash of the text appended, so it stays inside its folder.
QString CodePictureName(const QString& text);
// The width of the barcode picture box for a text, in twips: 300 per character and 700.
int BarPictureWidthTwips(const QString& text);

// A main/sub template (cell (1,1) user value 1) pads a non-empty detail list with empty records
// up to the next multiple of cell (1,2)'s user value.
void PadDetailRows(vrpt::ChinaExcel& report);

// Sub-reports of other record kinds named in cell (2,2), the entry listed last first. An entry
// without a comma or naming an unknown kind is skipped and logged.
void BuildSubRptList(vrpt::ChinaExcel& report, vdb::Recordset* mainRs);
// One sub-report: the kind's rows whose ObjID is the main record's ID laid out from row down.
void BuildSubRpt(vrpt::ChinaExcel& report, int row, int kindId, vdb::Recordset* mainRs);
// The rows marked "subrs2" / "subrs3" in column 1 receive the second and third detail lists; the
// walk runs upward and ends at the "subrs3" row.
void BuildSubRptOtherList(vrpt::ChinaExcel& report, vdb::Recordset* rs2, vdb::Recordset* rs3);
void BuildSubRptOther(vrpt::ChinaExcel& report, int row, vdb::Recordset* rs);

// The header text of a grid column: "A\rA" (the same text on both sides of the first carriage
// return) becomes "A"; any other text stays.
QString MergeText(const QString& sText);
// Copies a grid (header and data, widths, number formats, merged headers, borders) into a grid
// template from the row in cell (2,1)'s user value (at least 3); the title, when not empty, becomes
// the parameter "rpttitle". False when there was no grid, an empty one or an error.
bool BuildRptDataByGrid(vrpt::ChinaExcel& report, const vgrid::FlexGrid* grid, const QString& title, RptParmDict& parms);

} // namespace mdlRpt
