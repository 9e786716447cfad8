/*
 * Adds and removes layout styles by writing whole rows in the database. GenNewType gets a free ID
 * from NewStyleID, then has copyRows duplicate the base's rows table by table with the key columns
 * replaced; DeleteStyles removes rows by style ID from the same and related tables. Both put their
 * statements into one RunInTransaction call and turn a std::exception into a log entry and a
 * failure result, so callers test the return value.
 */
#include "design/kind_styles.h"

#include "core/error_log.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QStringList>

namespace mdlDesign {
namespace {

// Copies the rows of `where` (bound to key) of a table, every column but those skipped, with the
// changed columns set to their new values.
void copyRows(vdb::Vollex11Conn& conn, const QString& table, const QString& where, const QVariant& key,
              const QStringList& skip, const QVariantMap& set, bool firstOnly) {
    // A placeholder can stand only for a value, so the table and column names are put into the
    // text and the key alone is bound.
    auto rs = conn.OpenOrRaise(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + where +
                                   QStringLiteral("=?"),
                               {key});
    // names and cols run in step: the n-th column name belongs to the n-th placeholder and to
    // field index cols[n]. Reading them from the record set means columns added to the table later
    // are copied too.
    QStringList names;
    QList<int> cols;
    for (int i = 0; i < rs->FieldCount(); ++i) {
        const QString name = rs->FieldAt(i).Name;
        // A skipped column is left out of the Insert altogether, so the database fills it itself,
        // as with the row ID of GridDisp.
        if (skip.contains(name, Qt::CaseInsensitive)) continue;
        names << QLatin1Char('[') + name + QLatin1Char(']');
        cols << i;
    }
    if (names.isEmpty()) return;
    const QString sql = QStringLiteral("Insert Into ") + table + QStringLiteral(" (") + names.join(u',') +
                        QStringLiteral(") Values (") +
                        QStringList(names.size(), QStringLiteral("?")).join(u',') + QLatin1Char(')');
    for (; !rs->EOF_(); rs->MoveNext()) {
        QVariantList values;
        for (int i : cols) {
            const QString name = rs->FieldAt(i).Name;
            bool changed = false;
            // Searched entry by entry because a map lookup is case-sensitive and would miss a
            // column the table spells in another letter case.
            for (auto it = set.begin(); it != set.end(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                    values << it.value();
                    changed = true;
                    break;
                }
            if (!changed) values << rs->Value(i);
        }
        conn.ExecuteOrRaise(sql, values);
        // Keeps the copy to one row even if several rows match; with no matching row nothing is
        // inserted and no error arises.
        if (firstOnly) break;
    }
}

} // namespace

// Example: base 12 with three styles has head "1200" and starts at serial 4, so 120004 is tried
// first; base 1234 without styles gives 123401.
long NewStyleID(vdb::Vollex11Conn& conn, const QString& kindTable, long base) {
    const QString digits = QString::number(base);
    if (base <= 0 || digits.size() > kStyleBaseDigits) return 0;
    const QVariant count = conn.OpenOrRaise(QStringLiteral("Select Count(*) From ") + kindTable +
                                                QStringLiteral(" Where ParentID=?"),
                                            {qlonglong(base)})
                               ->Value(0);
    const QString head = digits + QString(kStyleBaseDigits - digits.size(), QLatin1Char('0'));
    // The count is just a starting point: with serials 01 to 03 and 01 deleted, it is 2, serial 03
    // is still taken, and the loop goes on to 04.
    for (long i = count.toLongLong() + 1;; ++i) {
        const long candidate = (head + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))).toLong();
        auto taken =
            conn.OpenOrRaise(QStringLiteral("Select ID From ") + kindTable + QStringLiteral(" Where ID=?"),
                             {qlonglong(candidate)});
        if (taken->EOF_()) return candidate;
    }
}

long GenNewType(vdb::Vollex11Conn& conn, const QString& kindTable, const QString& base, QString* error) {
    bool isNumber = false;
    const long b = base.trimmed().toLong(&isNumber);
    // The same limits as in NewStyleID, tested here so the user gets a message before a
    // transaction starts; after this NewStyleID cannot return 0.
    if (!isNumber || b <= 0 || QString::number(b).size() > kStyleBaseDigits) {
        if (error)
            *error = QStringLiteral("基础格式编号[") + base +
                     QStringLiteral("]超过四位数字，无法增加录入界面样式！");
        return 0;
    }
    long newID = 0;
    try {
        vdb::RunInTransaction(conn, [&] {
            newID = NewStyleID(conn, kindTable, b);
            const QVariant id = qlonglong(newID), parent = qlonglong(b);
            copyRows(conn, QStringLiteral("GridList"), QStringLiteral("GridType"), parent, {},
                     {{QStringLiteral("GridType"), id}}, true);
            copyRows(conn, kindTable, QStringLiteral("GridType"), parent, {},
                     {{QStringLiteral("GridType"), id},
                      {QStringLiteral("ID"), id},
                      {QStringLiteral("ParentID"), parent}},
                     true);
            // All display rows are copied, not just the first, and their ID is skipped, whereas
            // the kind row above gets its ID set explicitly.
            copyRows(conn, QStringLiteral("GridDisp"), QStringLiteral("GridType"), parent,
                     {QStringLiteral("ID")}, {{QStringLiteral("GridType"), id}}, false);
        });
        return newID;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog("mdlDesign", QStringLiteral("GenNewType"), base, QString::fromUtf8(e.what()));
        // Returns 0 and not newID, which may already hold an ID whose rows were rolled back.
        return 0;
    }
}

bool DeleteStyles(vdb::Vollex11Conn& conn, const mdlKind::KindTables& tables, const QList<long>& ids) {
    try {
        vdb::RunInTransaction(conn, [&] {
            // All styles share the transaction: a failure at the third also brings back the first
            // two. An empty list succeeds without a statement.
            for (long id : ids) {
                const QVariantList key{qlonglong(id)};
                // Rows that refer to the style by ObjID go before the kind row itself.
                conn.ExecuteOrRaise(
                    QStringLiteral("Delete From ") + tables.field + QStringLiteral(" Where  ObjID=?"), key);
                conn.ExecuteOrRaise(
                    QStringLiteral("Delete From ") + tables.dftRpt + QStringLiteral(" Where  ObjID=?"), key);
                conn.ExecuteOrRaise(
                    QStringLiteral("Delete From ") + tables.list + QStringLiteral(" Where  ID=?"), key);
                conn.ExecuteOrRaise(QStringLiteral("Delete From GridDisp Where  GridType=?"), key);
                conn.ExecuteOrRaise(QStringLiteral("Delete From GridList Where  GridType=?"), key);
            }
        });
        return true;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog("mdlDesign", QStringLiteral("ProcAddDelGridType"), QString(),
                               QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace mdlDesign
