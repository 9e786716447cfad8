#pragma once
// Printing a record into a Word template of the user's own: "[field]" placeholders take the
// record's values ("{field}" of an amount its Chinese capital numerals), and detail sections of the
// first table ("[PS]" head rows, "[PTotal]" total rows) take lines. The template is only read; the
// new document goes to the output folder as "<Code>_<template name>.docx".
#include <QString>
#include <memory>

namespace vdb {
class Recordset;
}
namespace voffice {
class DocxDocument;
}

namespace mdlRpt {

// Documents are filled directly, so Word is always there.
bool IsWordInstalled();
// Asks for the template, fills it for the current row of rs (and rsDetail's lines), saves the new
// document and offers its folder. The new document's path, empty when nothing was written.
QString PrintWord(vdb::Recordset* rs, vdb::Recordset* rsDetail, const QString& unused = QString());
// The same without the dialogs: false with *error (Chinese) when nothing was written.
bool FillWordTemplate(const QString& templatePath, vdb::Recordset& rs, vdb::Recordset* rsDetail,
                      const QString& outputFolder, QString* outputPath, QString* error);
// The new document's file name: the record's code (characters a file name cannot hold made "_"),
// "_" and the template's name.
QString WordOutputName(const QString& code, const QString& templatePath);
// Fills the section found from startRow; rows: the lines, or none to read the section's kind
// (then handed back). The row to go on from; -1 at the table's end; 0 when there is no table or
// no further section.
int PrintWordTotal(voffice::DocxDocument& doc, int startRow, long recordID, std::shared_ptr<vdb::Recordset>& rows);
// The field's total over all rows (a value that is no number counts 0).
double SumRsField(vdb::Recordset& rows, const QString& fieldName);

// Fills the print links of the record windows (the Word mode; the others are not there yet) and the
// order list's batch print, and connects the report control to the program.
void InstallReportLinks();

} // namespace mdlRpt
