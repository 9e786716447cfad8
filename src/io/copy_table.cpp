/*
 * Copies a main table and its property tables from one database to another, row by row, pairing
 * columns by name. CopyTable checks the names, clears the targets when exporting, and lets
 * AppendRows do each table. On import the main table must go first: its pass records how every ID
 * moved, and the property passes use that record to point ObjID at the new owners.
 */
#include "io/copy_table.h"

#include "data/record_ids.h"
#include "data/type_lists.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace mdlIO {

namespace {

// Table names are joined into the SQL text, where a bound value cannot stand, so each must pass
// this check first.
void RequirePlainTable(const QString& name) {
    if (!mdlSystem::IsPlainName(name)) throw vb::VbError(5, QStringLiteral("无效的表名：") + name);
}

// Appends the rows of `select` to the table; in import mode the IDs move by `shift` (recorded in
// ids) and ObjID follows the owners' moves in `owners`.
int AppendRows(vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& select, const QVariantList& values,
               const QString& table, bool import, long shift, QHash<qint64, qint64>* ids,
               const QHash<qint64, qint64>* owners) {
    auto from = source.OpenOrRaise(select, values);
    // The condition is never true: the set is opened for its columns and for adding rows, without
    // loading existing ones.
    auto to = target.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=-1"));
    QList<QPair<int, QString>> fields; // source index, target name
    for (int i = 0; i < from->FieldCount(); ++i) {
        const QString name = from->FieldAt(i).Name;
        // A source column the target lacks is left out of the copy.
        if (to->HasField(name)) fields.append({i, name});
    }
    int copied = 0;
    for (; !from->EOF_(); from->MoveNext()) {
        to->AddNew();
        for (const auto& [index, name] : fields) {
            QVariant v = from->Value(index);
            if (import && name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && !v.isNull()) {
                const qint64 moved = v.toLongLong() + shift;
                if (ids) ids->insert(v.toLongLong(), moved);
                v = moved;
            } else if (import && owners && name.compare(QLatin1String("ObjID"), Qt::CaseInsensitive) == 0 &&
                       !v.isNull()) {
                // An owner that was not among the copied rows keeps its old number.
                v = owners->value(v.toLongLong(), v.toLongLong());
            }
            to->SetValue(name, v);
        }
        // The first refused row ends the copy with an exception; rows stored before it are not
        // undone here.
        if (!to->Update()) throw vb::VbError(3021, table + QStringLiteral("：") + to->LastError());
        ++copied;
    }
    return copied;
}

long ImportShift(vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& table) {
    // Puts the lowest source ID just above the highest target ID, so moved IDs cannot meet
    // existing ones. With a target maximum of 50 and a source minimum of 3 the shift is 48: 3
    // becomes 51 and 10 becomes 58.
    return long(mdlIndex::GetMaxID(target, table)) - long(mdlIndex::GetMinID(source, table)) + 1;
}

} // namespace

int CopyTable(long mode, vdb::Vollex11Conn& source, vdb::Vollex11Conn& target, const QString& table,
              const QString& propList, const CopyScope& scope) {
    RequirePlainTable(table);
    const QStringList props = propList.split(u'|', Qt::SkipEmptyParts);
    // All names are checked before the first table is cleared, so a bad one leaves the target
    // untouched.
    for (const QString& t : props) RequirePlainTable(t);
    const bool import = mode == CopyImport;
    if (mode == CopyExport && !target.ClearTable(table)) vdb::RaiseDbError(target);
    const QString where = scope.mainWhere.isEmpty() ? QString() : QStringLiteral(" Where ") + scope.mainWhere;
    QHash<qint64, qint64> moved;
    int copied = AppendRows(source, target, QStringLiteral("Select * From ") + table + where, scope.values, table, import,
                            import ? ImportShift(source, target, table) : 0, &moved, nullptr);
    for (const QString& t : props) {
        if (mode == CopyExport && !target.ClearTable(t)) vdb::RaiseDbError(target);
        // The subquery repeats the main condition, which is why the same scope values are bound
        // again for every property table. With no condition the whole property table is copied.
        const QString propWhere = scope.mainWhere.isEmpty()
                                      ? QString()
                                      : QStringLiteral(" Where ObjID In (Select ID From ") + table + where + u')';
        copied += AppendRows(source, target, QStringLiteral("Select * From ") + t + propWhere, scope.values, t, import,
                             import ? ImportShift(source, target, t) : 0, nullptr, &moved);
    }
    return copied;
}

} // namespace mdlIO
