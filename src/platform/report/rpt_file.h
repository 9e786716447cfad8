#pragma once
// The template file (UTF-8 JSON, extension .tab; FORMAT.md beside this file) and the workbook files
// a sheet opens from and exports to.
#include "platform/report/rpt_sheet.h"

#include <QByteArray>
#include <QString>

namespace vrpt {

QByteArray SheetToJson(const RptSheet& sheet);
// False with *error (Chinese) for a text that is not our template; the sheet is then unchanged.
bool SheetFromJson(const QByteArray& json, RptSheet& sheet, QString* error = nullptr);

// A missing, foreign or damaged file gives false with *error and leaves the sheet unchanged.
bool LoadTemplateFile(const QString& path, RptSheet& sheet, QString* error = nullptr);
// Written whole into a temporary file and put in place; false with *error when it failed.
bool SaveTemplateFile(const RptSheet& sheet, const QString& path, QString* error = nullptr);

// The first sheet of an .xlsx or .xls workbook as a template (texts, formulas, formats, merges, sizes).
bool LoadWorkbookFile(const QString& path, RptSheet& sheet, QString* error = nullptr);
// The sheet as an .xlsx workbook: shown texts, formats, merges, widths and heights.
bool ExportWorkbookFile(const RptSheet& sheet, const QString& path, QString* error = nullptr);

} // namespace vrpt
