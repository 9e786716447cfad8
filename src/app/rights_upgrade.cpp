/*
 * Brings the rights tables up to date in two independent ways. AddShippedRights inserts missing
 * Sys_Roles rows, such as those KindRights names, and grants each to the holders of a like right
 * or to all owners. WriteOutDefaultRights turns the defaults in Sys_Roles into Sys_Permission rows
 * for each owner and then withdraws them. Both number new permission rows in memory from the
 * highest ID after LockForNewID. Neither begins or commits a transaction, so what remains of a run
 * that returns false is for the caller to settle.
 */
#include "app/rights_upgrade.h"

#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <algorithm>

namespace mdlSystem {

namespace {

long numberOf(const QVariant& v) {
    // Going through text and double reads an ID alike whether the column arrives as an integer, a
    // float or text; null and empty give 0.
    return long(v.toString().trimmed().toDouble());
}

// A row of Sys_Roles: id is what Sys_Permission.RoleID refers to, while code names the command and
// may be shared by several rows.
struct Leaf {
    long id = 0;
    long code = 0;
    QString permString;
};

// Rights rows name users and permission groups alike by their ID: every one of them, once.
bool readOwners(vdb::Vollex11Conn& conn, QVector<long>* owners, QString* failedTable) {
    // One set serves both tables, so an ID found in both is a single owner and gets its rows once.
    QSet<long> seen;
    QStringList ownerTables{QStringLiteral("Sys_Users")};
    // The group table may be absent; the users alone are then the owners.
    if (conn.IsExistTable(QStringLiteral("Sys_PermGroup"))) ownerTables << QStringLiteral("Sys_PermGroup");
    for (const QString& table : ownerTables) {
        RecordsetPtr rs = conn.OpenRecordset(QStringLiteral("Select ID From %1 Order By ID").arg(table));
        if (!rs) {
            *failedTable = table;
            return false;
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long id = numberOf(rs->Value(QStringLiteral("ID")));
            if (!seen.contains(id)) {
                seen.insert(id);
                owners->append(id);
            }
        }
    }
    return true;
}

} // namespace

// Handles the rights in the order given, each role row before its grants. A right can therefore be
// modelled on one added earlier in the same call.
bool AddShippedRights(vdb::Vollex11Conn& conn, const vdb::RowsData& shippedRoles,
                      const QVector<NewRight>& rights, QString* error) {
    auto fail = [&](const QString& what) {
        if (error) *error = what + QStringLiteral(": ") + conn.LastError();
        return false;
    };
    const int idCol = int(shippedRoles.columns.indexOf(QStringLiteral("ID")));
    const int codeCol = int(shippedRoles.columns.indexOf(QStringLiteral("Code")));
    if (idCol < 0 || codeCol < 0) {
        // Written without fail, because no database call failed and the connection's last error
        // would mislead.
        if (error) *error = QStringLiteral("the shipped Sys_Roles rows lack their ID or Code column");
        return false;
    }
    QVector<long> owners;
    QString failed;
    if (!readOwners(conn, &owners, &failed)) return fail(failed);
    // Both locks come before the highest IDs are read, since a number taken by another connection
    // in between would collide with the inserts below.
    if (!conn.LockForNewID(QStringLiteral("Sys_Roles")) ||
        !conn.LockForNewID(QStringLiteral("Sys_Permission")))
        return fail(QStringLiteral("Sys_Roles"));
    // An empty table has no highest ID; that reads as 0, so numbering starts at 1. The counter
    // then runs on across all rights of the call.
    qlonglong nextPerm = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Permission")).toLongLong() + 1;
    QStringList marks;
    // One placeholder for each shipped column, so the insert follows whatever columns the shipped
    // rows bring: three columns give ?,?,?.
    for (int i = 0; i < shippedRoles.columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insertRole =
        QStringLiteral("Insert Into Sys_Roles (%1) Values (%2)")
            .arg(shippedRoles.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const QString insertPerm = QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, "
                                              "IsRpt, PermString) Values (?, ?, ?, ?, 0, ?)");
    for (const NewRight& right : rights) {
        // Looked up before the check for an existing entry, so a code without a shipped row is an
        // error even where the database already has it.
        const auto shipped =
            std::find_if(shippedRoles.rows.cbegin(), shippedRoles.rows.cend(),
                         [&](const QVariantList& r) { return numberOf(r[codeCol]) == right.code; });
        if (shipped == shippedRoles.rows.cend()) {
            if (error) *error = QStringLiteral("no shipped Sys_Roles row names %1").arg(right.code);
            return false;
        }
        // Run again, or granted by hand already: the tree's entry stays as it is.
        if (conn.Scalar(QStringLiteral("Select Count(*) From Sys_Roles Where Code=?"),
                        {qlonglong(right.code)})
                .toInt() > 0)
            continue;
        // Whoever holds the like right, with its string; the first row of an owner counts, as at login.
        struct Grant {
            qlonglong user, permID;
            QVariant permString;
        };
        QVector<Grant> grants;
        // A like code of 0 means there is no model, and each owner gets the right.
        if (right.like != 0) {
            vdb::RowsRead held;
            if (!conn.ReadRows(
                    QStringLiteral("Select P.UserID, P.PermID, P.PermString From Sys_Permission As P "
                                   "Inner Join Sys_Roles As R On R.ID=P.RoleID Where R.Code=? And "
                                   "(P.IsRpt=0 Or P.IsRpt Is Null) Order By P.ID"),
                    {qlonglong(right.like)}, &held))
                return fail(QStringLiteral("Sys_Permission"));
            QSet<qlonglong> seen;
            for (const auto& row : held.rows) {
                const qlonglong user = numberOf(row.value(0));
                // The rows come ordered by ID: if a user holds rows 12 and 40 for the like right,
                // the string of row 12 is copied and row 40 is passed over.
                if (seen.contains(user)) continue;
                seen.insert(user);
                grants.append({user, qlonglong(numberOf(row.value(1))), row.value(2)});
            }
        } else {
            // Without a model row to copy from, PermID is the owner's own ID, as in
            // WriteOutDefaultRights.
            for (long owner : owners)
                grants.append({qlonglong(owner), qlonglong(owner), QStringLiteral("AAAAAAAXAAASSSS")});
        }
        // A copy, because the ID may change below while the shipped data must stay as given.
        QVariantList row = *shipped;
        if (conn.Scalar(QStringLiteral("Select Count(*) From Sys_Roles Where ID=?"), {row[idCol]}).toInt() >
            0)
            row[idCol] = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Roles")).toLongLong() + 1;
        if (!conn.ExecuteP(insertRole, row)) return fail(QStringLiteral("Sys_Roles"));
        for (const Grant& g : grants)
            if (!conn.ExecuteP(insertPerm, {nextPerm++, g.user, row[idCol], g.permID, g.permString}))
                return fail(QStringLiteral("Sys_Permission"));
    }
    return true;
}

// Each owner without a row for a command receives the default as a row of its own, and only then
// is the default removed from the role.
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
        // Rows with code 0 are passed over here, so the update at the end leaves their strings
        // alone too.
        if (leaf.code != 0 && leaf.permString.contains(QLatin1Char('A'))) leaves.append(leaf);
    }
    // Makes a repeated run harmless to the tables: after a complete one no such row still has an
    // A.
    if (leaves.isEmpty()) return true;

    QVector<long> owners;
    QString failed;
    if (!readOwners(conn, &owners, &failed)) return fail(failed);

    // A row of an owner for any leaf of a command sets that command's right: the default then
    // never applied, and the owner's rows stay as they are.
    QHash<long, QSet<long>> held; // owner -> command ids with a row
    // The join is needed because Sys_Permission stores the role's ID, while the decision is made
    // by command code.
    rs = conn.OpenRecordset(QStringLiteral("Select P.UserID, R.Code From Sys_Permission AS P Inner Join "
                                           "Sys_Roles AS R On R.ID = P.RoleID"));
    if (!rs) return fail(QStringLiteral("Sys_Permission"));
    for (; !rs->EOF_(); rs->MoveNext())
        held[numberOf(rs->Value(QStringLiteral("UserID")))].insert(numberOf(rs->Value(QStringLiteral("Code"))));

    if (!conn.LockForNewID(QStringLiteral("Sys_Permission"))) return fail(QStringLiteral("Sys_Permission"));
    qlonglong next = conn.Scalar(QStringLiteral("Select Max(ID) From Sys_Permission")).toLongLong() + 1;
    for (long owner : owners) {
        // An owner without rows gets an empty set here. Nothing is added to held inside the loop,
        // so the reference stays valid.
        const QSet<long>& has = held[owner];
        for (const Leaf& leaf : leaves) {
            // If a command has three leaves and the owner has a row for one, none of the three is
            // added. The set is not extended as rows are inserted, so an owner without any gets
            // all three.
            if (has.contains(leaf.code)) continue;
            if (!conn.ExecuteP(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, "
                                              "PermString) Values (?, ?, ?, ?, 0, ?)"),
                               {next++, qlonglong(owner), qlonglong(leaf.id), qlonglong(owner), leaf.permString}))
                return fail(QStringLiteral("Sys_Permission"));
        }
    }
    // Comes last: if the defaults were withdrawn first, a failed insert would leave owners with
    // neither the default nor a row.
    for (const Leaf& leaf : leaves) {
        QString none = leaf.permString;
        // Only the A letters change, so each position keeps its place: AAXS becomes XXXS.
        none.replace(QLatin1Char('A'), QLatin1Char('X'));
        if (!conn.ExecuteP(QStringLiteral("Update Sys_Roles Set PermString=? Where ID=?"),
                           {none, qlonglong(leaf.id)}))
            return fail(QStringLiteral("Sys_Roles"));
    }
    return true;
}

// Each pair is a new code and the code whose holders receive it, so a holder of 1485 gets five new
// rights. No new code here is the model of another, so the order of the pairs does not decide who
// gets what. The list is built at the first call and the reference stays valid for the run.
const QVector<NewRight>& KindRights() {
    // Order kinds: production (1420, 1421, 1423–1425) beside the production order, member sales
    // (1422, 1426) beside the sales delivery, the accounting voucher (1427) beside the asset voucher;
    // 1133, everyone's before; the detail kinds' lists beside their document's kind.
    static const QVector<NewRight> rights{
        {1421, 1485},   {1420, 1485},   {1423, 1485},   {1425, 1485},   {1424, 1485},   {1422, 1084},
        {1426, 1084},   {1427, 15108},  {1133, 0},      {14262, 14051}, {15004, 15003}, {15037, 15036},
        {15075, 15073}, {16028, 16027}, {16029, 16074}, {16047, 16046}, {16048, 16042}, {16049, 16045},
        {16050, 16064}, {16051, 16003}, {16094, 15106}, {16113, 16112},
    };
    return rights;
}

} // namespace mdlSystem
