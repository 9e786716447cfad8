#pragma once
// Old .xls workbooks (BIFF) read with FreeXL: the sheets' values (numbers, texts, dates). Formats,
// sizes and names of such files are not read; an .xls is never written.
#include "platform/office/workbook.h"

namespace voffice {

// False with *error (Chinese) when the file cannot be read; book is then empty.
bool ReadXls(const QString& path, Workbook& book, QString* error = nullptr);

} // namespace voffice
