#pragma once
// .xlsx files read into a Workbook: typed values (shared and inline texts, numbers, true/false,
// dates by their number formats), formulas with their last values, bold, italic, font and fill
// colours, number formats, merged ranges, defined names, column widths, row heights, hidden rows and
// columns, page breaks and margins.
#include "platform/office/workbook.h"

#include <QByteArray>
#include <QHash>

namespace voffice {

// False with *error (in Chinese) when the file cannot be read as a workbook; book is then empty.
bool ReadXlsx(const QString& path, Workbook& book, QString* error = nullptr);

// The entries of a zip container by name, for the readers of the other zipped formats.
bool ReadZipEntries(const QString& path, const QStringList& wanted, QHash<QString, QByteArray>& out,
                    QString* error = nullptr);

} // namespace voffice
