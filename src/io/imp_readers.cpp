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

// The named sheet of a workbook, or its first; null with *error when the book or the sheet is not there.
const voffice::Worksheet* ReadImpSheet(const QString& path, const QString& name, voffice::Workbook& book,
                                       QString* error) {
    if (!ReadImpBook(path, book, error)) return nullptr;
    const voffice::Worksheet* ws = name.isEmpty() ? book.sheet(1) : book.sheetByName(name);
    if (!ws) ImpFail(error, QStringLiteral("工作表不存在：") + name);
    return ws;
}

// A whole sheet, from A1 to the last row and column holding a value, as the grid's workbook loader
// takes it. A few cells far apart span millions of cells: such a grid past the cells a workbook may
// hold is refused before it is built.
bool SheetGrid(const voffice::Worksheet& sheet, QList<QStringList>& rows, ImpReadNotes* notes, QString* error) {
    int bottom = 0, right = 0;
    for (const auto& [key, cell] : sheet.cells()) {
        if (!cell.value.isValid()) continue;
        bottom = std::max(bottom, key.first);
        right = std::max(right, key.second);
    }
    if (!voffice::GridFits(sheet, bottom, right, QStringLiteral("用到的"), error)) return false;
    rows = QList<QStringList>(bottom, QStringList(right, QString()));
    for (const auto& [key, cell] : sheet.cells()) {
        if (!cell.value.isValid()) continue;
        rows[key.first - 1][key.second - 1] = sheet.text(key.first, key.second);
        if (cell.error && notes) notes->errorCells.insert({key.first - 1, key.second - 1});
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


// The table reader takes at most this many fields empty in the first record, and reads up to and
// including this empty record.
constexpr int kImpEmptyFields = 10;
constexpr int kImpEmptyRecords = 6;

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

// The fields taken: those before the eleventh one empty in the first record.
template <typename EmptyInFirst>
int TakenImpFields(int fields, EmptyInFirst emptyInFirst) {
    int empties = 0;
    for (int c = 0; c < fields; ++c)
        if (emptyInFirst(c) && ++empties > kImpEmptyFields) return c;
    return fields;
}

// Fields and records (raw texts, record by record) taken as the table reader takes them.
template <typename Value>
void TakeImpRecords(const QStringList& fields, qsizetype records, Value value, QList<QStringList>& rows) {
    const int n = TakenImpFields(int(fields.size()), [&](int c) { return records == 0 || value(0, c).isEmpty(); });
    rows << fields.mid(0, n);
    int empties = 0;
    for (qsizetype r = 0; r < records; ++r) {
        QStringList cells;
        cells.reserve(n);
        bool empty = true;
        for (int c = 0; c < n; ++c) {
            const QString v = value(r, c);
            if (!v.isEmpty()) empty = false;
            cells << TrimBlanks(v);
        }
        rows << cells;
        if (empty && ++empties == kImpEmptyRecords) break;
    }
}

// A sheet as a table: its used range, the first row the field names, each row below a record, empty
// rows included. Found from the cells alone, so a stray cell far down costs nothing: the records read
// end at the sixth empty one.
bool SheetTable(const voffice::Worksheet& sheet, QList<QStringList>& rows, ImpReadNotes* notes, QString* error) {
    int top = 0, bottom = 0, left = 0, right = 0;
    for (const auto& [key, cell] : sheet.cells()) {
        if (!cell.value.isValid()) continue;
        if (top == 0) top = key.first;
        bottom = key.first;
        left = left == 0 ? key.second : std::min(left, key.second);
        right = std::max(right, key.second);
    }
    if (top == 0) return true;
    const auto filled = [&](int r, int c) { return !sheet.text(r, c).isEmpty(); };
    const int n = TakenImpFields(right - left + 1, [&](int c) { return !filled(top + 1, left + c); });
    const int last = left + n - 1;
    // The rows below the titles holding a value in the columns taken, in order.
    std::vector<int> withValues;
    for (const auto& [key, cell] : sheet.cells())
        if (key.first > top && key.second >= left && key.second <= last && filled(key.first, key.second) &&
            (withValues.empty() || withValues.back() != key.first))
            withValues.push_back(key.first);
    // The last row read: the sixth empty one, or the sheet's last row with a value.
    int end = top, empties = 0;
    for (const int r : withValues) {
        const int gap = r - end - 1;
        if (empties + gap >= kImpEmptyRecords) break;
        empties += gap;
        end = r;
    }
    end = std::min(bottom, end + (kImpEmptyRecords - empties));
    if (!voffice::GridFits(sheet, qint64(end - top + 1), qint64(n), QStringLiteral("读入的"), error)) return false;
    QStringList fields;
    for (int c = left; c <= last; ++c) fields << sheet.text(top, c);
    TakeImpRecords(fields, end - top, [&](qsizetype r, int c) { return sheet.text(top + 1 + int(r), left + c); }, rows);
    if (notes)
        for (int r = 1; r < rows.size(); ++r)
            for (int c = 0; c < n; ++c)
                if (const voffice::Cell* cell = sheet.cell(top + r, left + c); cell && cell->error)
                    notes->errorCells.insert({r, c});
    return true;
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
        const voffice::Worksheet* ws = ReadImpSheet(path, sheet, book, error);
        if (!ws) return false;
        if (!SheetGrid(*ws, rows, notes, error)) return false;
        if (rows.isEmpty()) return empty();
        return true;
    } else if (kind == ImpCsvFile) {
        // Quotes come in pairs ("" inside a quoted field too); an odd count means a field never
        // closed, which would swallow the rest of the file into one cell.
        // A file over the size limit is left to the reader, which refuses it unread.
        QFile f(path);
        if (f.size() <= voffice::ReadLimits::kFileBytes && f.open(QIODevice::ReadOnly) &&
            f.readAll().count('"') % 2 != 0)
            return ImpFail(error, QStringLiteral("CSV文件的引号不成对，文件可能已损坏：") + QFileInfo(path).fileName());
        if (!voffice::ReadCsv(path, rows, error)) return false;
    } else {
        return ReadImpTable(kind, path, sheet, rows, error, notes);
    }
    TrimImpRows(rows);
    if (rows.isEmpty() || rows.first().isEmpty()) {
        rows.clear();
        return empty();
    }
    return true;
}

bool ReadImpTable(int kind, const QString& path, const QString& table, QList<QStringList>& rows, QString* error,
                  ImpReadNotes* notes) {
    rows.clear();
    if (notes) *notes = ImpReadNotes();
    if (!QFileInfo(path).isFile()) return ImpFail(error, QStringLiteral("文件不存在：") + path);
    if (kind == ImpSheetFile) {
        voffice::Workbook book;
        const voffice::Worksheet* ws = ReadImpSheet(path, table, book, error);
        if (!ws) return false;
        if (!SheetTable(*ws, rows, notes, error)) {
            rows.clear();
            return false;
        }
        if (rows.isEmpty())
            return ImpFail(error, QStringLiteral("文件为空，没有可导入的内容：") + QFileInfo(path).fileName() +
                                      QStringLiteral(" [") + table + QStringLiteral("]"));
        return true;
    }
    if (SniffImpFile(path) == ImpFileFormat::Access) {
        QList<QStringList> all;
        if (!MdbReadTable(path, table, all, error)) return false;
        if (all.isEmpty()) return ImpFail(error, QStringLiteral("数据表不存在：") + table);
        const QStringList fields = all.takeFirst();
        TakeImpRecords(fields, all.size(), [&](qsizetype r, int c) { return all[r].value(c); }, rows);
        return true;
    }
    vdb::Vollex11Conn conn;
    if (!OpenImpDb(path, conn, error)) return false;
    if (!conn.TableNames().contains(table)) return ImpFail(error, QStringLiteral("数据表不存在：") + table);
    vdb::RowsRead read;
    if (!conn.ReadRows(QStringLiteral("Select * From ") + table, {}, &read))
        return ImpFail(error, QStringLiteral("无法读取数据表：") + table);
    TakeImpRecords(read.fields, read.rows.size(), [&](qsizetype r, int c) { return ImpValueText(read.rows[r].value(c)); },
                   rows);
    return true;
}

} // namespace mdlIO
