/*
 * Moves rows from one database into another. CopyRows does the row work behind the three public
 * copiers: each value passes through ConvertByType when that is asked for, then through Store,
 * which fits it to the destination column. CopyRows counts failures and carries on;
 * DBUpdateTableSysToAdo and CopyConfigKey turn a count above zero into a raised error, so the
 * transaction around them is not committed half done. DBSysInit walks the main tables of the
 * default configuration file and hands each key to ImportConfigKey, all inside one transaction on
 * gDbSys.
 */
#include "app/cfg_import.h"

#include "app/busy_cursor.h"
#include "app/field_types.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "platform/db/db_values.h"
#include "platform/db/vollex11_conn.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <cmath>

namespace mdlSystem {
namespace {

using vdb::Recordset;

// A value as text the way the copiers read it: Null is the empty text, a date at midnight has no time.
QString ValueText(const QVariant& v) {
    // Tested ahead of the type switch because a null variant can still carry a type, and a null
    // date must not reach the date case.
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits drop the binary noise: 0.1 + 0.2 is written as 0.3, not
        // 0.30000000000000004.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

// Bool is not in this list. Store tests for it separately, since a True needs its own value in a
// numeric column.
bool IsNumberVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Stores a value in the destination field as its type can hold it; false, leaving the field
// unset, when it cannot (a text that is no number into a numeric field, as the engines refuse it).
bool Store(Recordset& dest, int index, const QVariant& v) {
    // Null is accepted by a column of any class and counts as stored, so the cases below deal with
    // real values only.
    if (!v.isValid() || v.isNull()) {
        dest.SetValue(index, QVariant());
        return true;
    }
    const int type = dest.FieldAt(index).Type;
    // The class is that of the destination column, not of the value: 1 takes numbers, 2 dates, 3
    // booleans; the default takes text and whatever else there is.
    switch (mdlDoc::GetFieldTypeClass(type)) {
    case 1: {
        if (v.typeId() == QMetaType::Bool) {
            // True is -1 in a number column, as in VB, so code that compares the column with 1
            // will not find it.
            dest.SetValue(index, v.toBool() ? -1 : 0);
            return true;
        }
        if (IsNumberVariant(v)) {
            dest.SetValue(index, v);
            return true;
        }
        bool ok = false;
        const double n = v.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(n)) return false;
        dest.SetValue(index, n);
        return true;
    }
    case 2: {
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            dest.SetValue(index, v);
            return true;
        }
        const QVariant d = vdb::DateFromText(v.toString());
        if (!d.isValid()) return false;
        dest.SetValue(index, d);
        return true;
    }
    case 3: {
        if (v.typeId() == QMetaType::Bool || IsNumberVariant(v)) {
            // Zero is false and every other number true, so -1 and 1 both store True.
            dest.SetValue(index, v.toDouble() != 0);
            return true;
        }
        bool b = false;
        if (!mdlDoc::ReadBool(v.toString(), &b)) return false;
        dest.SetValue(index, b);
        return true;
    }
    default:
        if (vdb::FieldType::IsText(type)) {
            // A text column gets the spelling of ValueText: midnight of 1 May 2024 is stored as
            // 2024-05-01, a set flag as True.
            dest.SetValue(index, ValueText(v));
        } else {
            dest.SetValue(index, v);
        }
        return true;
    }
}

// The value of the by-type copiers, chosen by the class of the source field's type; invalid is Null.
// False when the text cannot become that class's value (the field is then left unset).
bool ConvertByType(int sourceType, const QVariant& value, QVariant* out) {
    // The text is taken before anything is written to out, which lets CopyRows pass one variable
    // as both value and result.
    const QString text = ValueText(value);
    switch (mdlDoc::GetFieldTypeClass(sourceType)) {
    case 1: {
        // No text means no number, so it becomes Null and is no failure. A text such as "12a"
        // returns false instead, and CopyRows counts it.
        if (text.isEmpty()) {
            *out = QVariant();
            return true;
        }
        bool ok = false;
        const double n = text.trimmed().toDouble(&ok);
        if (!ok) return false;
        *out = n;
        return true;
    }
    case 2: {
        // The parse is only a test: a readable date goes on as its text, which Store parses again
        // for a date column. An unreadable one becomes Null and still returns true, unlike a bad
        // number.
        const QVariant d = vdb::DateFromText(text);
        *out = d.isValid() ? QVariant(text) : QVariant();
        return true;
    }
    case 3:
        *out = mdlDoc::StrToBool(text);
        return true;
    default:
        *out = text;
        return true;
    }
}

// AsIs hands the source value straight to Store; ByType sends it through ConvertByType first.
enum class Convert { AsIs, ByType };

// Halves go to the even neighbour, as the progress value is rounded.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

CopyStats CopyRows(const std::shared_ptr<Recordset>& source, const std::shared_ptr<Recordset>& destination,
                   Convert convert, const QString& skipField, int* nextID) {
    CopyStats stats;
    if (!source || !destination) return stats;
    // Runs one step and turns an exception into one counted failure, so a bad field or row does
    // not end the copy. A step that returns false without throwing is not counted here; the steps
    // below that do so are counted where they fail.
    auto attempt = [&](auto&& step) {
        try {
            return step();
        } catch (const std::exception&) {
            vb::Err().Clear();
            ++stats.failures;
            return false;
        }
    };
    int n = -1;
    if (!attempt([&] {
            n = source->RecordCount();
            return true;
        }))
        return stats;
    if (n < 0) return stats;
    mdlMainWnd::SetProgressOn(QStringLiteral("开始复制数据"));
    int i = 1;
    // An exception from the end test also ends the loop, because attempt then returns false.
    while (attempt([&] { return !source->EOF_(); })) {
        attempt([&] {
            destination->AddNew();
            return true;
        });
        const int fieldCount = source->FieldCount();
        for (int f = 0; f < fieldCount; ++f) {
            attempt([&] {
                const vdb::FieldInfo info = source->FieldAt(f);
                if (!skipField.isEmpty() && info.Name == skipField) return true;
                // Columns are matched by name, not by position, so the two tables may order theirs
                // differently.
                const int target = destination->FieldIndex(info.Name);
                if (target < 0) return true;
                // A copy, since ConvertByType writes its result over it.
                QVariant value = source->Value(f);
                // A text field takes the text itself, so a Null number arrives as the empty text.
                const int converted =
                    vdb::FieldType::IsText(destination->FieldAt(target).Type) ? 0 : info.Type;
                if (convert == Convert::ByType && !ConvertByType(converted, value, &value)) {
                    ++stats.failures;
                    return false;
                }
                if (!Store(*destination, target, value)) {
                    ++stats.failures;
                    return false;
                }
                return true;
            });
        }
        // Done after the field loop, so the new ID replaces one the loop may have copied from the
        // source row.
        if (nextID) {
            attempt([&] {
                destination->SetValue(QStringLiteral("ID"), *nextID);
                return true;
            });
        }
        const bool saved = attempt([&] { return destination->Update(); });
        if (saved) {
            ++stats.rows;
        } else {
            ++stats.failures;
            // Drops the half-filled row, so that the next AddNew does not start on top of it.
            attempt([&] {
                destination->CancelUpdate();
                return true;
            });
        }
        // The number moves on even when the row was not saved. Three rows from ID 10 with the
        // second one failing are saved as 10 and 12, and nextID ends at 13.
        if (nextID) ++*nextID;
        // Without this break a source that cannot move on would give the same row again and again.
        if (!attempt([&] {
                source->MoveNext();
                return true;
            }))
            break;
        // With 8 rows the first gives 12.5, shown as 12, and the third 37.5, shown as 38.
        mdlMainWnd::SetProgressValue(RoundEven(double(i) * 100.0 / n));
        // Lets the progress bar repaint, but also runs other waiting events, so handlers can run
        // between two rows, inside the caller's open transaction if it has one.
        QCoreApplication::processEvents();
        ++i;
    }
    mdlMainWnd::SetProgressOff(QString());
    return stats;
}

[[noreturn]] void RaiseDb(const QString& message) {
    // Does not return, so callers may use a record set right after testing it for null.
    vb::Err().Raise(vb::ErrNo::DbFailure, message);
}

// The next free ID of a table on a connection: its largest ID plus one, 1 for an empty table.
bool NextFreeID(vdb::Vollex11Conn& conn, const QString& table, int* next) {
    // Max over an empty table still gives one row, holding Null, which counts as 0 and yields 1; a
    // largest ID of 41 yields 42. The number is only read, not reserved, so it holds as long as
    // nobody else adds rows.
    RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select Max(ID) As MaxID From ") + table);
    if (!rs) return false;
    const QVariant v = rs->EOF_() ? QVariant() : rs->Value(0);
    *next = (v.isValid() && !v.isNull() ? v.toInt() : 0) + 1;
    return true;
}

} // namespace

CopyStats CopyRs(const std::shared_ptr<Recordset>& source, const std::shared_ptr<Recordset>& destination,
                 const QString& skipField) {
    return CopyRows(source, destination, Convert::AsIs, skipField, nullptr);
}

CopyStats CopyRsByType(const std::shared_ptr<Recordset>& source,
                       const std::shared_ptr<Recordset>& destination, const QString&) {
    return CopyRows(source, destination, Convert::ByType, QString(), nullptr);
}

CopyStats CopyRsByTypeEx(const std::shared_ptr<Recordset>& source,
                         const std::shared_ptr<Recordset>& destination, int& nextID) {
    return CopyRows(source, destination, Convert::ByType, QString(), &nextID);
}

QVariant DBUpdateTableSysToAdo(vdb::Vollex11Conn& sourceConn, const QString& tableName) {
    return ErrorBlock("mdlSystem", "DBUpdateTableSysToAdo", tableName, QVariant(), [&]() -> QVariant {
        // Opened before the transaction begins: a source table that cannot be read returns here
        // with the old rows untouched.
        RecordsetPtr source =
            sourceConn.OpenRecordset(QStringLiteral("Select * From ") + tableName, 2, 3, 3, 300);
        if (!source) return QVariant();
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
        vdb::Vollex11Conn& target = *gSession.DbConn;
        // The old rows go only when the new ones are all in.
        vdb::TransGuard trans(target);
        if (!trans.Begun()) RaiseDb(target.LastError());
        // The outcome of the delete is read from LastError, as the call itself is not tested.
        DBAdoDelTable(target, tableName);
        if (!target.LastError().isEmpty()) RaiseDb(target.LastError());
        RecordsetPtr dest = target.OpenRecordset(QStringLiteral("Select * From ") + tableName, 2, 3, 3, 300);
        if (!dest) return QVariant();
        mdlMainWnd::SetProgressOn(QStringLiteral("开始更新数据库配置"));
        const CopyStats stats = CopyRs(source, dest, QString());
        // One field that could not be stored is enough to give up the whole refill, even if every
        // row was saved.
        if (!stats.Ok()) RaiseDb(QStringLiteral("%1 failures copying %2").arg(stats.failures).arg(tableName));
        if (!trans.Commit()) RaiseDb(target.LastError());
        return true;
    });
}

void ImportConfigKey(vdb::Vollex11Conn& source, int key, const QString& mainTable, const QString& detailTable,
                     const QString& keyColumn) {
    // Checked first because the next line dereferences it.
    if (!gDbSys) vb::Err().Raise(91, QStringLiteral("gDbSys"));
    CopyConfigKey(source, *gDbSys, key, mainTable, detailTable, keyColumn, false);
}

// Opens no transaction of its own, yet it writes the main row, deletes the detail rows and copies
// the new ones in turn, and can raise after any of these. Callers need a transaction around it.
// For OrderList with key 5 and keyColumn ObjID, the main row is sought by ID = 5 and the details
// by ObjID = 5; for GridList both are sought by GridType. Only the key is bound as a parameter;
// table and column names become part of the SQL text.
void CopyConfigKey(vdb::Vollex11Conn& source, vdb::Vollex11Conn& dest, int key, const QString& mainTable,
                   const QString& detailTable, const QString& keyColumn, bool keepIDs) {
    // Detail rows point at their main row's ID through ObjID.
    const QString mainWhere = keyColumn.compare(QLatin1String("ObjID"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral(" Where ID= ?")
                                  : QStringLiteral(" Where ") + keyColumn + QStringLiteral("= ?");
    const QString detailWhere = QStringLiteral(" Where ") + keyColumn + QStringLiteral("= ?");
    const QVariantList keyParam{key};

    RecordsetPtr from =
        source.OpenRecordsetP(QStringLiteral("Select * From ") + mainTable + mainWhere, keyParam);
    if (!from) RaiseDb(source.LastError());
    // A key without a main row in the source leaves the destination's main row alone, but its
    // detail rows are still replaced below.
    if (!from->EOF_()) {
        RecordsetPtr to =
            dest.OpenRecordsetP(QStringLiteral("Select * From ") + mainTable + mainWhere, keyParam);
        if (!to) RaiseDb(dest.LastError());
        // Otherwise the existing row is overwritten in place, and its columns that the source
        // lacks keep their values.
        if (to->EOF_()) to->AddNew();
        for (int f = 0; f < from->FieldCount(); ++f) {
            const int target = to->FieldIndex(from->FieldAt(f).Name);
            if (target < 0) continue;
            // The first value that does not fit raises at once, where CopyRows would count it and
            // go on. The ID column is copied like the others, so details pointing at it through
            // ObjID still match.
            if (!Store(*to, target, from->Value(f)))
                RaiseDb(QStringLiteral("%1.%2: %3")
                            .arg(mainTable, from->FieldAt(f).Name, ValueText(from->Value(f))));
        }
        if (!to->Update()) RaiseDb(to->LastError());
    }

    // Comes before NextFreeID, so the deleted rows no longer count towards the largest ID and
    // their numbers can be given again.
    if (!dest.ExecuteP(QStringLiteral("Delete From ") + detailTable + detailWhere, keyParam, 600))
        RaiseDb(dest.LastError());
    RecordsetPtr rows =
        source.OpenRecordsetP(QStringLiteral("Select * From ") + detailTable + detailWhere, keyParam);
    if (!rows) RaiseDb(source.LastError());
    // The condition is never true: the record set has the table's columns and no rows, and serves
    // only for adding.
    RecordsetPtr to =
        dest.OpenRecordset(QStringLiteral("Select * From ") + detailTable + QStringLiteral(" Where 1=0"));
    if (!to) RaiseDb(dest.LastError());
    CopyStats stats;
    if (keepIDs) {
        stats = CopyRows(rows, to, Convert::AsIs, QString(), nullptr);
    } else {
        int nextID = 0;
        if (!NextFreeID(dest, detailTable, &nextID)) RaiseDb(dest.LastError());
        // Grid columns keep their values as they are; IDs are ours to give, never the database's.
        stats = detailTable.compare(QLatin1String("GridDisp"), Qt::CaseInsensitive) == 0
                    ? CopyRows(rows, to, Convert::AsIs, QStringLiteral("ID"), &nextID)
                    : CopyRsByTypeEx(rows, to, nextID);
    }
    if (!stats.Ok())
        RaiseDb(
            QStringLiteral("%1: %2 failures copying key %3").arg(detailTable).arg(stats.failures).arg(key));
}

void DBSysInit() {
    ErrorBlock("mdlSystem", "DBSysInit", {}, [&] {
        // Without a configuration database there is nothing to import into.
        if (!gDbSys) return;
        RecordsetPtr info = gDbSys->OpenRecordset(QStringLiteral("Select * From SysInfo"), 2, 3, 3, 300);
        if (!info) return;
        double flag = 0;
        if (!info->EOF_()) flag = mdlConvert::LeadingValue(info->Value(QStringLiteral("ValueF")).toString());
        info->Close();
        if (flag == 1) return;
        // The done-flag lands with the import, in its transaction: an import that failed and was
        // rolled back is tried again. A table without rows keeps no flag: the next start imports again.
        auto setFlag = [] {
            if (!gDbSys->Execute(QStringLiteral("Update SysInfo Set ValueF=1"), 600))
                RaiseDb(gDbSys->LastError());
        };
        BusyCursor cursor;

        // A file that is not there or does not open: done all the same, and nothing is said.
        const QString file = DataPath() + gSoftParm.DftCfgFile;
        vdb::Vollex11Conn source;
        // The connection's settings must be in place before Open() in the test below.
        source.DBType = 0;
        source.DataSource = file;
        source.Password = DataDbPassword();
        // The order matters: Open() is tried only on a named file that exists. In this branch the
        // flag is written outside any transaction, as nothing was imported.
        if (gSoftParm.DftCfgFile.trimmed().isEmpty() || !QFileInfo(file).isFile() || !source.Open()) {
            setFlag();
            return;
        }

        // keyField is the main table's column the key is read from; keyColumn is the column that
        // holds it in the detail table. An OrderList row with ID 7 owns the OrderField rows with
        // ObjID 7.
        struct Pair {
            const char* main;
            const char* detail;
            const char* keyField;
            const char* keyColumn;
        };
        static const Pair pairs[] = {
            {"GridList", "GridDisp", "GridType", "GridType"},
            {"OrderList", "OrderField", "ID", "ObjID"},
            {"DBTblList", "DBTblField", "ID", "ObjID"},
        };
        // One transaction spans all three pairs and the flag, so an error in the last table also
        // undoes the first.
        vdb::TransGuard trans(*gDbSys);
        if (!trans.Begun()) RaiseDb(gDbSys->LastError());
        for (const Pair& p : pairs) {
            const QString main = QString::fromLatin1(p.main);
            RecordsetPtr rs = source.OpenRecordset(QStringLiteral("Select * From ") + main, 2, 3, 3, 300);
            if (!rs) RaiseDb(source.LastError());
            // Goes by main rows, so detail rows without a main row are not imported. A key met
            // twice is imported twice without doubling its details, as each pass deletes them
            // first.
            for (; !rs->EOF_(); rs->MoveNext()) {
                // A key that does not begin with a number is taken as 0.
                const QVariant key = rs->Value(QString::fromLatin1(p.keyField));
                ImportConfigKey(source, mdlConvert::LeadingOf(key.toString()).value_or(0), main,
                                QString::fromLatin1(p.detail), QString::fromLatin1(p.keyColumn));
            }
        }
        setFlag();
        if (!trans.Commit()) RaiseDb(gDbSys->LastError());
        source.Close();
    });
}

void CreateGroupView(vdb::Vollex11Conn& conn, const QString& groupTable, const QString& mainTable,
                     const QString& viewName, const QString& joinField) {
    try {
        // An existing view is left as it stands, even when its definition would now differ.
        if (viewName.isEmpty() || conn.IsExistView(viewName)) return;
        // The right join keeps main rows whose group is not found; their GroupCode and GroupName
        // are Null.
        conn.Execute(QStringLiteral(" Create View ") + viewName + QStringLiteral(" As ") +
                         QStringLiteral("SELECT G.Code As GroupCode, G.Name As GroupName, M.*  FROM ") +
                         groupTable + QStringLiteral(" AS G RIGHT JOIN ") + mainTable +
                         QStringLiteral(" AS M ON G.ID = M.") + joinField,
                     600);
    } catch (const std::exception&) {
        // An exception while making the view is dropped and the error cleared, so the caller
        // learns nothing of it.
        vb::Err().Clear();
    }
}

} // namespace mdlSystem
