/*
 * Starts imports in two ways. Grids and trees get one shared dialog, set up anew for each request
 * and then shown. A whole database file is instead copied to a temporary folder, recognised by its
 * first bytes and read table by table through a TableRows function, which hides whether the source
 * is SQLite or Access. The rows are appended under new IDs, groups first, then records, then
 * property rows, because each step needs the ID maps of the earlier ones. Errors are thrown inside
 * the transaction and turned into a false result outside it.
 */
#include "io/mdl_io.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/record_ids.h"
#include "data/type_lists.h"
#include "io/dlg_imp_data.h"
#include "io/mdb_reader.h"
#include "platform/db/db_error.h"
#include "platform/db/db_file_copy.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/sys_log.h"
#include "stock/order_form/order_head.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace mdlIO {

namespace {

// The QPointer turns null by itself when the dialog is deleted, so a stale address is not handed
// out. It is returned by reference so that ImportDialogForUse can store a new dialog in it.
QPointer<dlgImpData>& TheImportDialog() {
    static QPointer<dlgImpData> dialog;
    return dialog;
}

dlgImpData& ImportDialogForUse() {
    QPointer<dlgImpData>& d = TheImportDialog();
    if (!d) d = new dlgImpData(mdlMainWnd::Owner());
    return *d;
}

// Modeless; modal over the main window while a modal window is up, so it can be reached at all.
void ShowImportDialog(dlgImpData& d) {
    // The modality is set only while the dialog is hidden, since Qt applies a change of it at the
    // next show. If the dialog is itself the active modal window, nothing needs changing.
    const bool modal = QApplication::activeModalWidget() && QApplication::activeModalWidget() != &d;
    if (modal && !d.isVisible()) d.setWindowModality(Qt::ApplicationModal);
    d.show();
    d.raise();
    d.activateWindow();
}

// The rows of a source table added after the target's, their IDs moved by a map; the fields named
// in `follow` take their new values from the maps given with them.
struct IdMaps {
    // Old ID in the source file to new ID in the target table.
    QHash<qint64, qint64> ids;
};

// A text read from a file that keeps no types (an Access file through its reader) as a value of
// the target column's type: empty is null, anything else must convert.
QVariant FromFileText(const QString& text, int type, const QString& where) {
    const QString s = text.trimmed();
    if (vdb::FieldType::IsText(type)) return text;
    if (s.isEmpty()) return {};
    bool ok = false;
    QVariant v;
    if (type == vdb::FieldType::Boolean) {
        ok = true;
        // Any other non-empty text counts as true, so "1" and "-1" both do.
        v = !(s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    } else if (vdb::FieldType::IsDate(type)) {
        QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Takes dates without a time: MdbReadTable shortens midnight values to "2024-03-05", which
        // the first format refuses.
        if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
        ok = t.isValid();
        v = t;
    } else if (type == vdb::FieldType::Single || type == vdb::FieldType::Double || type == vdb::FieldType::Currency ||
               type == vdb::FieldType::Decimal || type == vdb::FieldType::Numeric) {
        v = s.toDouble(&ok);
    } else if (vdb::FieldType::IsNumeric(type)) {
        // Whole numbers only: "12.5" fails here and raises the error instead of being rounded.
        v = s.toLongLong(&ok);
    } else {
        return text;
    }
    if (!ok) throw vb::VbError(13, where + QStringLiteral("的值无法转换：") + text);
    return v;
}

// Appends one source table to the target table of the same name and returns the number of rows. It
// fills own with the new IDs, for this table's references to itself and for the tables copied
// after it. Run it inside a transaction, because an error halfway through leaves the earlier rows
// inserted.
int CopyWithMaps(const TableRows& read, vdb::Vollex11Conn& target, const QString& table, IdMaps& own,
                 const QList<QPair<QString, const IdMaps*>>& follow) {
    // The name becomes part of the SQL text and cannot be passed as a parameter, so anything but a
    // plain name is refused first.
    if (!mdlSystem::IsPlainName(table)) throw vb::VbError(5, QStringLiteral("无效的表名：") + table);
    vdb::RowsRead rows;
    read(table, rows);
    // The condition is false for every row, so this yields the target's columns and their types
    // without data.
    auto shape = target.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    QList<int> from;
    QStringList names;
    for (int i = 0; i < shape->FieldCount(); ++i) {
        // Columns are matched by name, not by position. A column found on one side only is left
        // out of the insert. The lists from and names stay parallel: entry k of each describes the
        // same column.
        const int s = rows.FieldIndex(shape->FieldAt(i).Name);
        if (s < 0) continue;
        from << s;
        names << shape->FieldAt(i).Name;
    }
    const int idAt = int(names.indexOf(QRegularExpression(QStringLiteral("^id$"), QRegularExpression::CaseInsensitiveOption)));
    if (idAt < 0) throw vb::VbError(5, table + QStringLiteral("没有ID列"));
    // Positions in names whose values must be translated, each with its map. A follow field that
    // the two tables do not share simply adds no entry.
    QList<QPair<int, const IdMaps*>> remaps;
    for (const auto& [field, map] : follow)
        for (int k = 0; k < names.size(); ++k)
            if (names[k].compare(field, Qt::CaseInsensitive) == 0) remaps.append({k, map});
    // The lock comes before GetNewID, as the numbers after the first are counted up here without
    // asking the database again.
    if (!target.LockForNewID(table)) vdb::RaiseDbError(target);
    qint64 next = mdlIndex::GetNewID(target, table);
    // All numbers are given out before the first insert, since a row may point to a parent that
    // comes later. With next at 101, the source IDs 3, 7 and 9 become 101, 102 and 103, and a row
    // 3 whose ParentID is 9 gets 103. Source IDs must be unique, as the map holds one number for
    // each.
    for (const auto& row : rows.rows) own.ids.insert(row.value(from[idAt]).toLongLong(), next++);
    // One placeholder per column: for three names "?,?,?," loses its last comma and becomes
    // "?,?,?".
    const QString sql = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                        QStringLiteral(") Values (") + QStringLiteral("?,").repeated(names.size()).chopped(1) +
                        QStringLiteral(")");
    QList<int> types;
    // Looked up by name again: skipped columns make position k in names differ from the position
    // in shape.
    for (int k = 0; k < names.size(); ++k) types << shape->FieldAt(shape->FieldIndex(names[k])).Type;
    for (const auto& row : rows.rows) {
        QVariantList values;
        for (int k = 0; k < from.size(); ++k) {
            const QVariant v = row.value(from[k]);
            // Strings are converted to the column's type whichever source they come from; values
            // that already have another type go through unchanged.
            values << (v.typeId() == QMetaType::QString ? FromFileText(v.toString(), types[k], table + u'.' + names[k]) : v);
        }
        // The row's old ID is read from the source row again, as the map is keyed by it.
        values[idAt] = own.ids.value(row.value(from[idAt]).toLongLong());
        for (const auto& [k, map] : remaps) {
            // A null reads as 0 here, so it normally finds no entry and stays null.
            const qint64 old = values[k].toLongLong();
            // 0 (no parent, no group) and a value the file does not hold stay as they are.
            if (map->ids.contains(old)) values[k] = map->ids.value(old);
        }
        target.ExecuteOrRaise(sql, values);
    }
    return int(rows.rows.size());
}

} // namespace

dlgImpData* OpenImportDialog() { return TheImportDialog(); }

// Takes the same path as ProcImportProp; the two differ only in the last argument of Init. Init
// runs before the dialog is shown, so a dialog that is already open is switched to the new
// request.
void ProcImport(QWidget* frm, long parentID, long gridType, const QString& tableGroup, const QString& table,
                vgrid::FlexGrid* grid, const QString& caption) {
    dlgImpData& d = ImportDialogForUse();
    d.Init(frm, parentID, gridType, tableGroup, table, grid, caption, 0);
    ShowImportDialog(d);
}

void ProcImportProp(QWidget* frm, long parentID, long gridType, const QString& tableGroup, const QString& table,
                    vgrid::FlexGrid* grid, const QString& caption) {
    dlgImpData& d = ImportDialogForUse();
    d.Init(frm, parentID, gridType, tableGroup, table, grid, caption, 2);
    ShowImportDialog(d);
}

// The parent ID, group table and caption are ignored; the parameters keep the call in line with
// the other import functions.
void ProcImportTree(QWidget* frm, long, long gridType, const QString&, const QString& table, QTreeWidget* tree,
                    const QString&) {
    dlgImpData& d = ImportDialogForUse();
    d.InitTree(frm, tree, gridType, table);
    ShowImportDialog(d);
}

// Fills a caller's grid through InitEx, the same entry that the bar code link uses with a field
// chosen by its caller.
void GridImportMtl(QWidget* frm, vgrid::FlexGrid* grid, long gridType, const QString& table, long objID) {
    dlgImpData& d = ImportDialogForUse();
    d.InitEx(frm, grid, gridType, table, objID, QString());
    ShowImportDialog(d);
}

// Wraps the connection in a TableRows function and passes it to the general overload. The lambda
// holds source by reference, which works because it is used only during this call. An unreadable
// table throws, and the other overload catches that.
bool ImportTables(vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& groupTable,
                  const QString& table, const QString& propList, TableImportCounts* counts, QString* error) {
    const TableRows read = [&source](const QString& name, vdb::RowsRead& rows) {
        if (!source.ReadRows(QStringLiteral("Select * From ") + name + QStringLiteral(" Order By ID"), {}, &rows))
            throw vb::VbError(vb::ErrNo::DbFailure, QStringLiteral("文件中没有可读的数据表：") + name);
    };
    return ImportTables(read, target, groupTable, table, propList, counts, error);
}

TableRows MdbTableRows(const QString& path) {
    // The path is captured by value because the function outlives this call. Each use opens the
    // file again.
    return [path](const QString& name, vdb::RowsRead& rows) {
        QList<QStringList> texts;
        QString error;
        // A table without records still yields its row of titles, so an empty list means that
        // nothing was read.
        if (!MdbReadTable(path, name, texts, &error) || texts.isEmpty())
            throw vb::VbError(vb::ErrNo::DbFailure, QStringLiteral("文件中没有可读的数据表：") + name);
        // Takes the titles out of the list, leaving only records to sort and copy.
        rows.fields = texts.takeFirst();
        const int id = rows.FieldIndex(QStringLiteral("ID"));
        // In the order of their IDs, as the database file gives them.
        if (id >= 0)
            std::stable_sort(texts.begin(), texts.end(), [id](const QStringList& a, const QStringList& b) {
                // Compared as numbers, because as texts "10" would come before "9".
                return a.value(id).toLongLong() < b.value(id).toLongLong();
            });
        rows.rows.clear();
        for (const QStringList& t : texts) {
            QVector<QVariant> row;
            // The cells stay strings; CopyWithMaps converts them once it knows the target column's
            // type.
            for (const QString& cell : t) row << cell;
            rows.rows << row;
        }
    };
}

// The copying order is fixed: GroupID needs the finished group map and ObjID the finished record
// map. Only vb::VbError is turned into a false result; other exceptions reach the caller.
bool ImportTables(const TableRows& read, vdb::Vollex11Conn& target, const QString& groupTable, const QString& table,
                  const QString& propList, TableImportCounts* counts, QString* error) {
    // Filled during the transaction and handed out only after it has returned, so counts is
    // untouched on failure.
    TableImportCounts n;
    try {
        vdb::RunInTransaction(target, [&] {
            IdMaps groups, records;
            if (!groupTable.isEmpty())
                n.groups = CopyWithMaps(read, target, groupTable, groups, {{QStringLiteral("ParentID"), &groups}});
            // The map is still empty here. CopyWithMaps gets the same object as own and fills it
            // before it translates the first ParentID.
            QList<QPair<QString, const IdMaps*>> follow{{QStringLiteral("ParentID"), &records}};
            if (!groupTable.isEmpty()) follow.append({QStringLiteral("GroupID"), &groups});
            n.records = CopyWithMaps(read, target, table, records, follow);
            for (const QString& prop : propList.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
                // Nothing refers to property rows, so their map is dropped after each table.
                IdMaps own;
                n.propRows += CopyWithMaps(read, target, prop.trimmed(), own, {{QStringLiteral("ObjID"), &records}});
            }
        });
    } catch (const vb::VbError& e) {
        if (error) *error = e.Description();
        return false;
    }
    if (counts) *counts = n;
    return true;
}

// Returns false without a connection, when the user cancels, when the file is unusable and when
// the import fails.
bool ProcImportTable(const QString& groupTable, const QString& table, const QString& propList) {
    if (!gSession.DbConn) return false;
    const QString file = mdlFile::ShowOpenFileDialog(QString(), QStringLiteral("db_mdb"));
    if (file.isEmpty()) return false;
    // A copy is read: opening the chosen file itself could leave it changed.
    QTemporaryDir dir;
    QFile head(file);
    // A file that cannot be opened gives an empty array, matches neither format and ends at the
    // message below.
    const QByteArray first = head.open(QIODevice::ReadOnly) ? head.read(32) : QByteArray();
    head.close();
    // The signature is 16 bytes long with its closing zero byte, hence the explicit length.
    const bool isDb = first.startsWith(QByteArray("SQLite format 3\0", 16));
    // In an Access file the format name starts at the fifth byte and is 15 characters long.
    const bool isMdb = first.mid(4, 15) == "Standard Jet DB" || first.mid(4, 15) == "Standard ACE DB";
    const QString copy = dir.filePath(isMdb ? QStringLiteral("import.mdb") : QStringLiteral("import.db"));
    // Declared after dir and so destroyed before it, which is before the folder with the copy is
    // removed.
    vdb::Vollex11Conn source;
    source.DBType = 0;
    source.DataSource = copy;
    TableRows read;
    // The file may be in use, its latest rows still in its log.
    bool usable = isDb ? vdb::CopyDatabaseFile(file, copy).isEmpty() : isMdb && QFile::copy(file, copy);
    if (usable && isDb) {
        usable = source.Open();
    } else if (usable) {
        QStringList names;
        // The names are not used further. The call shows that the copy opens and its catalog can
        // be read, and it also fails when the Access library is missing.
        usable = MdbListTables(copy, names);
        read = MdbTableRows(copy);
    }
    if (!usable) {
        MsgBox(QStringLiteral("不是有效的mdb文件，无法导入！"), vbOKOnly);
        return false;
    }
    mdlJxc::WriteSysLog(QStringLiteral("ProcImportTable"), QStringLiteral("导入操作"),
                        QStringLiteral("导入") + groupTable + QStringLiteral("|") + table, 0);
    if (!groupTable.isEmpty() &&
        MsgBox(QStringLiteral("此次导入操作将删除现有的左边分组信息和主表信息,操作是不可逆的，建议先备份数据库之后再执行此操作,"
                              "单击确定开始导入！"),
               vbOKCancel | vbQuestion) != vbOK)
        return false;
    TableImportCounts n;
    QString error;
    // read is set only for an Access file; a SQLite file goes through the overload that takes the
    // connection.
    const bool done = isMdb ? ImportTables(read, *gSession.DbConn, groupTable, table, propList, &n, &error)
                            : ImportTables(source, *gSession.DbConn, groupTable, table, propList, &n, &error);
    // Nothing is said of the outcome; a failure (nothing changed) is logged.
    if (!done) {
        mdlFile::WriteErrorLog(QStringLiteral("mdlIO"), QStringLiteral("ProcImportTable"), QString(), error);
        return false;
    }
    // The lists of the table show the rows added.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* doc = dynamic_cast<frmDocument*>(w); doc && doc->GetTableName().compare(table, Qt::CaseInsensitive) == 0)
            doc->RefreshList();
    return true;
}

// Puts functions into link objects that other layers call, so those layers need not know this
// code. Run it before any window can start an import. The lambdas capture nothing and therefore
// depend on no object's lifetime.
void InstallImportLinks() {
    RecordsLinks& records = mdlLinks::Records();
    mdlOrderForm::BarCodeImportLink() = [](QWidget* window, vgrid::FlexGrid* grid, long gridType,
                                           const QString& table, long objID, const QString& field) {
        dlgImpData& d = ImportDialogForUse();
        d.InitEx(window, grid, gridType, table, objID, field);
        ShowImportDialog(d);
    };
    records.importRecords = [](QWidget* owner, long groupID, long gridType, const QString& tableGroup,
                               const QString& table, vgrid::FlexGrid* grid, const QString& caption) {
        ProcImport(owner, groupID, gridType, tableGroup, table, grid, caption);
    };
    records.importPropRows = [](QWidget* owner, qint64 recordID, int gridType, const QString& mainTable,
                                const QString& tabTable, vgrid::FlexGrid* grid, const QString& caption) {
        ProcImportProp(owner, long(recordID), gridType, mainTable, tabTable, grid, caption);
    };
    records.importTable = [](const QString& tableGroup, const QString& table, const QString& propTables) {
        ProcImportTable(tableGroup, table, propTables);
    };
    mdlLinks::Data().importEntries = [](QWidget* window, int listID, int gridType, const QString& groupTable,
                                        const QString& table, vgrid::FlexGrid* grid, QTreeWidget* tree) {
        // A tree, when given, decides the path and the grid is then ignored.
        if (tree)
            ProcImportTree(window, listID, gridType, groupTable, table, tree, QStringLiteral("导入"));
        else
            ProcImportProp(window, listID, gridType, groupTable, table, grid, QStringLiteral("导入"));
    };
}

} // namespace mdlIO
