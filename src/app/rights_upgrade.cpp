#include "app/rights_upgrade.h"

#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QHash>
#include <QSet>
#include <QVector>

namespace mdlSystem {

namespace {

long numberOf(const QVariant& v) {
    return long(v.toString().trimmed().toDouble());
}

struct Leaf {
    long id = 0;
    long code = 0;
    QString permString;
};

} // namespace

bool WriteOutDefaultRights(vdb::Vollex11Conn& conn, QString* error) {
    auto fail = [&](const QString& what) {
        if (error) *error = what + QStringLiteral(": ") + conn.LastError();
        return false;
    };
    // The commands whose default grants something.
    QVector<Leaf> leaves;
    RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select ID, Code, PermString From Sys_Roles Order By ID"));
    if (!rs) return fail(QStringLiteral("Sys_Roles"));
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Leaf leaf{numberOf(rs->Value(QStringLiteral("ID"))), numberOf(rs->Value(QStringLiteral("Code"))),
                        rs->Value(QStringLiteral("PermString")).toString()};
        if (leaf.code != 0 && leaf.permString.contains(QLatin1Char('A'))) leaves.append(leaf);
    }
    if (leaves.isEmpty()) return true;

    // Rights rows name users and permission groups alike by their ID.
    QVector<long> owners;
    QSet<long> seen;
    QStringList ownerTables{QStringLiteral("Sys_Users")};
    if (conn.IsExistTable(QStringLiteral("Sys_PermGroup"))) ownerTables << QStringLiteral("Sys_PermGroup");
    for (const QString& table : ownerTables) {
        rs = conn.OpenRecordset(QStringLiteral("Select ID From %1 Order By ID").arg(table));
        if (!rs) return fail(table);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long id = numberOf(rs->Value(QStringLiteral("ID")));
            if (!seen.contains(id)) {
                seen.insert(id);
                owners.append(id);
            }
        }
    }

    // A row of an owner for any leaf of a command sets that command's right: the default then
    // never applied, and the owner's rows stay as they are.
    QHash<long, QSet<long>> held; // owner -> command ids with a row
    rs = conn.OpenRecordset(QStringLiteral("Select P.UserID, R.Code From Sys_Permission AS P Inner Join "
                                           "Sys_Roles AS R On R.ID = P.RoleID"));
    if (!rs) return fail(QStringLiteral("Sys_Permission"));
    for (; !rs->EOF_(); rs->MoveNext())
        held[numberOf(rs->Value(QStringLiteral("UserID")))].insert(numberOf(rs->Value(QStringLiteral("Code"))));

    if (!conn.LockForNewID(QStringLiteral("Sys_Permission"))) return fail(QStringLiteral("Sys_Permission"));
    qlonglong next = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Permission")).toLongLong() + 1;
    for (long owner : owners) {
        const QSet<long>& has = held[owner];
        for (const Leaf& leaf : leaves) {
            if (has.contains(leaf.code)) continue;
            if (!conn.ExecuteP(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, "
                                              "PermString) Values (?, ?, ?, ?, 0, ?)"),
                               {next++, qlonglong(owner), qlonglong(leaf.id), qlonglong(owner), leaf.permString}))
                return fail(QStringLiteral("Sys_Permission"));
        }
    }
    for (const Leaf& leaf : leaves) {
        QString none = leaf.permString;
        none.replace(QLatin1Char('A'), QLatin1Char('X'));
        if (!conn.ExecuteP(QStringLiteral("Update Sys_Roles Set PermString=? Where ID=?"),
                           {none, qlonglong(leaf.id)}))
            return fail(QStringLiteral("Sys_Roles"));
    }
    return true;
}

} // namespace mdlSystem
