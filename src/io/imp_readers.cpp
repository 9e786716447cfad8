#include "io/imp_readers.h"

#include "io/mdb_reader.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/office/csv_file.h"
#include "platform/office/workbook.h"
#include "platform/office/xls_reader.h"
#include "platform/office/xlsx_reader.h"

#include <QFile>
#include <QFileInfo>
#include <map>

namespace mdlIO {

namespace {

enum class ImpFileFormat { Unknown, Xlsx, Xls, Sqlite, Access };

// By the first bytes, not the name: a renamed file still reads, a damaged one says so.
ImpFileFormat SniffImpFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ImpFileFormat::Unknown;
    const QByteArray head = f.read(32);
    if (head.startsWith("PK\x03\x04")) return ImpFileFormat::Xlsx;
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) return ImpFileFormat::Xls;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) return ImpFileFormat::Sqlite;
    if (head.mid(4).startsWith("Standard Jet DB") || head.mid(4).startsWith("Standard ACE DB"))
        return ImpFileFormat::Access;
    return ImpFileFormat::Unknown;
}

bool ImpFail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

bool ReadImpBook(const QString& path, voffice::Workbook& book, QString* error) {
    switch (SniffImpFile(path)) {
    case ImpFileFormat::Xlsx: return voffice::ReadXlsx(path, book, error);
    case ImpFileFormat::Xls: return voffice::ReadXls(path, book, error);
    default: return ImpFail(error, QStringLiteral("文件不是可以读取的电子表格：") + QFileInfo(path).fileName());
    }
}

// The sheet's rows and columns that hold a cell, in their order: a dense grid of the used range
// would be a million rows by thousands of columns for one stray cell. The rows come as a grid of
// those rows by those columns; cells spread over rows and columns of their own (a diagonal) would
// make it their number squared, so such a grid past the cells a workbook may hold is refused
// before it is built.
bool SheetRows(const voffice::Worksheet& sheet, QList<QStringList>& rows, ImpReadNotes* notes, QString* error) {
    std::map<int, int> colAt; // sheet column → column index
    qint64 filledRows = 0;
    int lastRow = 0;
    for (const auto& [key, cell] : sheet.cells()) {
        if (!cell.value.isValid()) continue;
        colAt.emplace(key.second, 0);
        if (filledRows == 0 || key.first != lastRow) ++filledRows, lastRow = key.first;
    }
    if (!voffice::GridFits(sheet, filledRows, qint64(colAt.size()), QStringLiteral("有数据的"), error))
        return false;
    int next = 0;
    for (auto& [col, at] : colAt)
        at = next++;
    rows.reserve(filledRows);
    for (const auto& [key, cell] : sheet.cells()) {
        if (!cell.value.isValid()) continue;
        if (rows.isEmpty() || key.first != lastRow) {
            rows << QStringList(next, QString());
            lastRow = key.first;
            if (notes) notes->rowNumbers << key.first;
        }
        const int c = colAt[key.second];
        rows.last()[c] = sheet.text(key.first, key.second);
        if (cell.error && notes) notes->errorCells.insert({int(rows.size()) - 1, c});
    }
    return true;
}

// A database file of the system's own (SQLite) opened read-only in effect: only read from.
bool OpenImpDb(const QString& path, vdb::Vollex11Conn& conn, QString* error) {
    conn.DBType = 0;
    conn.DataSource = path;
    if (!conn.Open()) return ImpFail(error, QStringLiteral("无法打开数据库文件：") + QFileInfo(path).fileName());
    return true;
}

QString ImpValueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd"))
                                        : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

void TrimImpRows(QList<QStringList>& rows) {
    const auto empty = [](const QStringList& r) {
        return std::all_of(r.begin(), r.end(), [](const QString& s) { return s.isEmpty(); });
    };
    while (!rows.isEmpty() && empty(rows.last())) rows.removeLast();
    int width = 0;
    for (const QStringList& r : rows)
        for (int c = int(r.size()) - 1; c >= width; --c)
            if (!r[c].isEmpty()) {
                width = c + 1;
                break;
            }
    for (QStringList& r : rows) {
        while (r.size() > width) r.removeLast();
        while (r.size() < width) r << QString();
    }
}

bool CanReadAccess() { return MdbReaderAvailable(); }

bool ListImpSheets(int kind, const QString& path, QStringList& names, QString* error) {
    names.clear();
    if (!QFileInfo(path).isFile()) return ImpFail(error, QStringLiteral("文件不存在：") + path);
    if (kind == ImpSheetFile) {
        voffice::Workbook book;
        if (!ReadImpBook(path, book, error)) return false;
        for (const auto& s : book.sheets) names << s->name;
        return true;
    }
    if (kind == ImpDatabaseFile) {
        const ImpFileFormat format = SniffImpFile(path);
        if (format == ImpFileFormat::Access) return MdbListTables(path, names, error);
        if (format != ImpFileFormat::Sqlite)
            return ImpFail(error, QStringLiteral("文件不是可以读取的数据库：") + QFileInfo(path).fileName());
        vdb::Vollex11Conn conn;
        if (!OpenImpDb(path, conn, error)) return false;
        names = conn.TableNames();
        return conn.LastError().isEmpty() || !names.isEmpty() ? true : ImpFail(error, conn.LastError());
    }
    return true;
}

bool ReadImpRows(int kind, const QString& path, const QString& sheet, QList<QStringList>& rows,
                 QString* error, ImpReadNotes* notes) {
    rows.clear();
    if (notes) *notes = ImpReadNotes();
    const auto empty = [&] {
        return ImpFail(
            error, QStringLiteral("文件为空，没有可导入的内容：") + QFileInfo(path).fileName() +
                       (sheet.isEmpty() ? QString() : QStringLiteral(" [") + sheet + QStringLiteral("]")));
    };
    if (!QFileInfo(path).isFile()) return ImpFail(error, QStringLiteral("文件不存在：") + path);
    if (kind == ImpSheetFile) {
        voffice::Workbook book;
        if (!ReadImpBook(path, book, error)) return false;
        const voffice::Worksheet* ws = sheet.isEmpty() ? book.sheet(1) : book.sheetByName(sheet);
        if (!ws) return ImpFail(error, QStringLiteral("工作表不存在：") + sheet);
        if (!SheetRows(*ws, rows, notes, error)) return false;
        if (rows.isEmpty()) return empty();
        return true;
    } else if (kind == ImpCsvFile) {
        // Quotes come in pairs ("" inside a quoted field too); an odd count means a field never
        // closed, which would swallow the rest of the file into one cell.
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().count('"') % 2 != 0)
            return ImpFail(error, QStringLiteral("CSV文件的引号不成对，文件可能已损坏：") + QFileInfo(path).fileName());
        if (!voffice::ReadCsv(path, rows, error)) return false;
        if (notes)
            for (int r = 1; r <= rows.size(); ++r)
                notes->rowNumbers << r;
    } else {
        if (SniffImpFile(path) == ImpFileFormat::Access) {
            if (!MdbReadTable(path, sheet, rows, error)) return false;
        } else {
            vdb::Vollex11Conn conn;
            if (!OpenImpDb(path, conn, error)) return false;
            if (!conn.TableNames().contains(sheet))
                return ImpFail(error, QStringLiteral("数据表不存在：") + sheet);
            vdb::RowsRead read;
            if (!conn.ReadRows(QStringLiteral("Select * From ") + sheet, {}, &read))
                return ImpFail(error, QStringLiteral("无法读取数据表：") + sheet);
            rows << read.fields;
            for (const auto& row : read.rows) {
                QStringList cells;
                for (const QVariant& v : row) cells << ImpValueText(v);
                rows << cells;
            }
            return true;
        }
    }
    TrimImpRows(rows);
    if (rows.isEmpty() || rows.first().isEmpty()) {
        rows.clear();
        return empty();
    }
    if (notes) notes->rowNumbers = notes->rowNumbers.mid(0, rows.size());
    return true;
}

} // namespace mdlIO
