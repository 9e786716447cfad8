#pragma once
// Comma-separated text. Written as UTF-8 with a byte-order mark (so spreadsheets read the Chinese
// right), CRLF line ends and RFC 4180 quoting; a text a spreadsheet would run as a formula gets a
// leading apostrophe and stays text. Read from UTF-8 (with or without the mark) or code page 936.
#include "platform/office/workbook.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>

namespace voffice {

class ReplaceOnCommit;

// One field as written: quoted when it holds a comma, a quote or a line break; guarded when it
// would start a formula.
QString CsvField(const QString& text);

class CsvWriter {
public:
    explicit CsvWriter(const QString& path);
    ~CsvWriter();
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    void writeRow(const QStringList& cells);
    // Puts the file in place; false (the target untouched) when anything failed.
    bool close();

private:
    void flush();
    std::unique_ptr<ReplaceOnCommit> m_target;
    QFile m_file;
    QByteArray m_buffer;
    QString m_error;
};

// The rows of a CSV file; false with *error when it cannot be read.
bool ReadCsv(const QString& path, QList<QStringList>& rows, QString* error = nullptr);
// A CSV file into a sheet's cells (texts; numbers as numbers), and a sheet out as CSV.
bool ReadCsv(const QString& path, Worksheet& sheet, QString* error = nullptr);
bool WriteCsv(const Worksheet& sheet, const QString& path, QString* error = nullptr);

// Bytes of code page 936 as text (iconv); the bytes as Latin-1 when they do not convert.
QString FromCp936(const QByteArray& bytes);

} // namespace voffice
