#pragma once
// .xlsx files written with libxlsxwriter. XlsxStream writes one sheet row by row (constant memory:
// a large grid never sits in memory twice); WriteXlsx writes a whole Workbook. Both write into a
// temporary file and put it in the target's place only when the file is complete.
#include "platform/office/workbook.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace voffice {

class ReplaceOnCommit;

class XlsxStream {
public:
    // rowsInOrder: rows are written top to bottom only (constant memory); otherwise in any order.
    XlsxStream(const QString& path, const QString& sheetName, bool rowsInOrder = true);
    ~XlsxStream();
    XlsxStream(const XlsxStream&) = delete;
    XlsxStream& operator=(const XlsxStream&) = delete;

    bool ok() const { return m_sheet != nullptr && m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Rows and columns are 1-based. Widths in characters, heights in points.
    void setColumn(int col, double width, bool hidden = false);
    void setRow(int row, double height, bool hidden = false);
    // A value by its type: text, whole or real number, true/false, date or date-time; invalid: blank
    // when the format is not the default, else nothing.
    void write(int row, int col, const QVariant& value, const CellFormat& format = CellFormat());
    void writeText(int row, int col, const QString& text, const CellFormat& format = CellFormat());
    void writeNumber(int row, int col, double number, const CellFormat& format = CellFormat());
    void writeFormula(int row, int col, const QString& formula, const CellFormat& format = CellFormat());
    void merge(const QRect& range, const QString& text, const CellFormat& format = CellFormat());
    // The raw handles, for the parts of a workbook the stream does not wrap.
    lxw_workbook* workbookHandle() const { return m_book; }
    lxw_worksheet* sheetHandle() const { return m_sheet; }
    lxw_worksheet* addSheet(const QString& name);
    void useSheet(lxw_worksheet* sheet) { m_sheet = sheet; }
    lxw_format* format(const CellFormat& format); // null for the default format

    // Finishes the file and puts it in place; false (the target untouched) when anything failed.
    bool close();

private:
    void fail(int code);
    std::unique_ptr<ReplaceOnCommit> m_target;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<QString, lxw_format*> m_formats;
    QString m_error;
    bool m_closed = false;
};

// Writes a whole workbook (shapes become pictures drawn in their place). False with *error when it
// could not be written; an existing file is then left as it was.
bool WriteXlsx(const Workbook& book, const QString& path, QString* error = nullptr);

} // namespace voffice
