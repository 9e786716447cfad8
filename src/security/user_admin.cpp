/*
 * Maintains users, their templates and their rows in Sys_Permission for the users-and-rights
 * windows. Writing functions pass their statements to inTransaction, where a raised error undoes
 * the whole change and comes back as text, and a success drops the cached group scopes. New
 * permission rows get their keys from PermInserter, new users from mdlIndex::InsertWithNewID.
 * BuildPermString and RptPermString produce the strings that SaveRights stores and the permission
 * checks later read.
 */
#include "security/user_admin.h"

#include "app/session.h"
#include "core/error_log.h"
#include "data/record_ids.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "security/password_hash.h"
#include "security/perm_cache.h"
#include "security/perm_check.h"

#include <optional>

namespace mdlUserAdmin {

namespace {

// Goes through text and double, so "12.0" gives 12 and a fraction is cut off; null, empty or
// non-numeric values give 0.
long numberOf(const QVariant& v) {
    return long(v.toString().trimmed().toDouble());
}

// Runs body in one transaction; a failure is logged and handed back as the engine's words. Rights
// and users written, the group scopes kept this login are read again.
template <class F>
bool inTransaction(vdb::Vollex11Conn& conn, const char* procedure, F&& body, QString* error) {
    // ForgetGroupScopes is reached only after the transaction has succeeded, since a failure
    // throws past it. Only vb::VbError is turned into false; other exceptions go on to the caller.
    try {
        vdb::RunInTransaction(conn, body);
        mdlSystem::ForgetGroupScopes();
        return true;
    } catch (const vb::VbError& e) {
        mdlFile::WriteErrorLog("mdlUserAdmin", QString::fromLatin1(procedure), {}, e.Description());
        if (error) *error = e.Description();
        return false;
    }
}

// Raises on failure, which is what makes inTransaction abandon the statements already run; a plain
// false return would be lost here.
void run(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params) {
    conn.ExecuteOrRaise(sql, params);
}

// Inserts copies of rows as new Sys_Permission rows with keys taken under the new-key lock.
class PermInserter {
public:
    // The lock comes before the key is read; in the other order two sessions could read the same
    // next ID. Create the object inside the transaction that does the inserts.
    explicit PermInserter(vdb::Vollex11Conn& conn) : m_conn(conn) {
        if (!conn.LockForNewID(QStringLiteral("Sys_Permission"))) vdb::RaiseDbError(conn);
        m_next = mdlIndex::GetNewID(conn, QStringLiteral("Sys_Permission"));
    }
    // Keys are counted up in memory, so many rows cost one key read: a first key of 41 is followed
    // by 42 and 43. PermID receives the same value as UserID.
    void Add(long userID, const QVariant& roleID, const QString& permString, int isRpt) {
        run(m_conn,
            QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, PermString) "
                           "Values (?, ?, ?, ?, ?, ?)"),
            {m_next++, qlonglong(userID), roleID, qlonglong(userID), isRpt, permString});
    }

private:
    vdb::Vollex11Conn& m_conn;
    int m_next = 1;
};

} // namespace

// Builds a new string of kPermLength characters, position 1 first. With current "ASX" and boxes 1
// off, 2 on, 3 on, the result starts "XSA": the S stays whatever its box says, the others follow
// their boxes.
QString BuildPermString(const QString& current, const QMap<int, bool>& boxes) {
    // Positions without a box keep this X, even where current holds another letter.
    QString out(kPermLength, QLatin1Char('X'));
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        const int n = it.key();
        if (n < 1 || n > kPermLength) continue;
        // The size test comes first because current may be shorter than kPermLength, or empty for
        // a right not stored yet.
        if (n <= current.size() && current.at(n - 1) == QLatin1Char('S'))
            out[n - 1] = QLatin1Char('S');
        else
            out[n - 1] = it.value() ? QLatin1Char('A') : QLatin1Char('X');
    }
    return out;
}

// The bars on both sides let a search for "|7|" miss 17: the IDs 3 and 17 give "|3|17|", an empty
// list gives "|".
QString RptPermString(const QList<int>& ids) {
    QString s = QStringLiteral("|");
    for (int id : ids)
        s += QString::number(id) + QLatin1Char('|');
    return s;
}

// Must stay equal to the id CheckRptPerm looks up, or saved report rights would not be found.
long RptRoleID() {
    return gSoftID + 100000;
}

// ok turns true only after the last row is read, so a caller can tell an owner without rights from
// a failed read, which also returns an empty hash.
QHash<QString, QString> LoadRights(vdb::Vollex11Conn& conn, long owner, bool* ok) {
    QHash<QString, QString> out;
    if (ok) *ok = false;
    auto rs = conn.OpenRecordsetP(
        QStringLiteral("Select RoleID, PermString From Sys_Permission Where UserID=? Order By ID"),
        {qlonglong(owner)});
    if (!rs) {
        mdlFile::WriteErrorLog("mdlUserAdmin", QStringLiteral("LoadRights"), QString::number(owner),
                               conn.LastError());
        return out;
    }
    while (!rs->EOF_()) {
        // Passing the ID through numberOf gives each role one spelling as key, whatever type the
        // column delivers.
        const QString role = QString::number(numberOf(rs->Value(QStringLiteral("RoleID"))));
        // The first row of a role is the one the permission cache reads too.
        if (!out.contains(role)) out.insert(role, rs->Value(QStringLiteral("PermString")).toString());
        rs->MoveNext();
    }
    if (ok) *ok = true;
    return out;
}

// Each right is updated in place and inserted only when the update touched no row. All rows and
// the report string share one transaction, so a failure leaves the earlier rights as they were.
bool SaveRights(vdb::Vollex11Conn& conn, long owner, const QVector<RightRow>& rows, const QString& rptString,
                QString* error) {
    return inTransaction(
        conn, "SaveRights",
        [&] {
            // Created at the first missing row, so a save that only updates takes no new-key lock;
            // later inserts reuse it and its key counter.
            std::optional<PermInserter> inserter;
            auto write = [&](const QString& roleID, const QString& permString, bool report) {
                run(conn,
                    report ? QStringLiteral("Update Sys_Permission Set PermString=?, IsRpt=1 Where UserID=? "
                                            "And RoleID=?")
                           : QStringLiteral(
                                 "Update Sys_Permission Set PermString=? Where UserID=? And RoleID=?"),
                    {permString, qlonglong(owner), qlonglong(numberOf(roleID))});
                if (conn.RowsAffected() > 0) return;
                if (!inserter) inserter.emplace(conn);
                inserter->Add(owner, qlonglong(numberOf(roleID)), permString, report ? 1 : 0);
            };
            for (const RightRow& row : rows)
                write(row.roleID, row.permString, false);
            // Written on every save, also when no report is chosen, so that withdrawn report
            // rights do not stay stored.
            write(QString::number(RptRoleID()), rptString, true);
            // Has no Where clause: it sets PermID in the rows of every owner, not just this one.
            run(conn, QStringLiteral("Update Sys_Permission Set PermID=UserID"), {});
        },
        error);
}

// A failed read gives an empty list, the same as having no templates.
QVector<QPair<long, QString>> Templates(vdb::Vollex11Conn& conn) {
    QVector<QPair<long, QString>> out;
    auto rs = conn.OpenRecordset(QStringLiteral("Select ID, Name From Sys_Users Where IsTemp=1 Order By ID"));
    for (; rs && !rs->EOF_(); rs->MoveNext())
        out.append({numberOf(rs->Value(QStringLiteral("ID"))), rs->Value(QStringLiteral("Name")).toString()});
    return out;
}

// The checks run before the transaction and stop at the first refusal: name taken, passwords
// differ, template gone. message is set only on refusal and added only on success; both may be
// null.
bool AddUser(vdb::Vollex11Conn& conn, const QString& name, const QString& pwd, const QString& check,
             long parentID, NewUser* added, QString* message, long templateID) {
    const QString user = name.trimmed();
    auto refuse = [&](const QString& text) {
        if (message) *message = text;
        return false;
    };
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select ID From Sys_Users Where Name=?"), {user});
    if (!rs) return refuse(QStringLiteral("增加用户失败！") + conn.LastError());
    if (!rs->EOF_())
        return refuse(QStringLiteral("用户名") + user + QStringLiteral("已经存在，请重新输入！"));
    rs.reset();
    const QString password = pwd.trimmed();
    // Both entries are trimmed before comparing, and the trimmed password is the one hashed, so
    // outer blanks never become part of it.
    if (password != check.trimmed()) return refuse(QStringLiteral("校验密码必须和新密码一致！"));
    // A group (top level) is a folder of the tree: it never logs in, whatever was typed.
    const bool group = parentID == 0;
    if (group) templateID = 0;
    // The template may have been deleted or unmarked since the list was shown. 0 means no template
    // and skips the query.
    if (templateID != 0 &&
        conn.Scalar(QStringLiteral("Select Count(*) From Sys_Users Where ID=? And IsTemp=1"),
                    {qlonglong(templateID)})
                .toInt() != 1)
        return refuse(QStringLiteral("所选的权限模板已经不存在，请重新选择！"));
    // A group stores this fixed mark in place of a hash, and the typed password is dropped.
    const QString stored = group ? QStringLiteral("!") : mdlPassword::HashPassword(password);
    int id = 0;
    QString error;
    const bool ok = inTransaction(
        conn, "AddUser",
        [&] {
            // The new ID also serves as OrderNo. The lambda hands back the outcome of the insert,
            // and id is kept outside the transaction body for the caller's NewUser.
            id = mdlIndex::InsertWithNewID(
                conn, QStringLiteral("Sys_Users"), QStringLiteral("ID"), [&](int newID) {
                    return conn.ExecuteP(
                        QStringLiteral(
                            "Insert Into Sys_Users (ID, ParentID, OrderNo, Name, Pwd, IsGroup, IsTemp, "
                            "UserAuthID, PermID) Values (?, ?, ?, ?, ?, ?, 0, ?, 0)"),
                        {newID, qlonglong(parentID), newID, user, stored, group ? 1 : 0, qlonglong(templateID)});
                });
        },
        &error);
    if (!ok) return refuse(QStringLiteral("增加用户失败！") + error);
    if (added) {
        added->id = id;
        added->name = user;
    }
    return true;
}

namespace {
// Table names cannot be bound as parameters, so whatever the caller passes is reduced to one of
// two fixed names; anything but Sys_Users, in any letter case, means Sys_PermGroup.
QString tableOf(const QString& table) {
    return table.compare(QLatin1String("Sys_Users"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("Sys_Users")
               : QStringLiteral("Sys_PermGroup");
}
} // namespace

// Only reads, so a window can ask before it shows a confirmation; DeleteUser asks again itself.
bool CanDeleteUser(vdb::Vollex11Conn& conn, const QString& table, long id, QString* message) {
    auto refuse = [&](const QString& text) {
        if (message) *message = text;
        return false;
    };
    const QString tableName = tableOf(table);
    const bool users = tableName == QLatin1String("Sys_Users");
    auto rs = conn.OpenRecordsetP(
        QStringLiteral("Select ID, Name From ") + tableName + QStringLiteral(" Where ID=?"), {qlonglong(id)});
    if (!rs) return refuse(QStringLiteral("删除失败！") + conn.LastError());
    if (rs->EOF_()) return refuse(QStringLiteral("该用户已经不存在！"));
    const QString name = rs->Value(QStringLiteral("Name")).toString();
    rs.reset();
    const QVariant children =
        conn.Scalar(QStringLiteral("Select Count(*) From ") + tableName + QStringLiteral(" Where ParentID=?"),
                    {qlonglong(id)});
    // An invalid value means the count failed. Without this test it would convert to 0 and look
    // like a group without members.
    if (!children.isValid()) return refuse(QStringLiteral("删除失败！") + conn.LastError());
    const QChar cr(13);
    if (children.toLongLong() > 0)
        return refuse(QStringLiteral("不能删除管理员分组,请先删除该分组的用户!") + cr + cr);
    if (users) {
        if (name == QLatin1String("Admin")) return refuse(QStringLiteral("系统管理员不能删除!") + cr + cr);
    }
    return true;
}

// The rights go first and the user or group row second, in one transaction, so neither is left
// without the other when a statement fails.
bool DeleteUser(vdb::Vollex11Conn& conn, const QString& table, long id, QString* message) {
    if (!CanDeleteUser(conn, table, id, message)) return false;
    const QString tableName = tableOf(table);
    QString error;
    const bool ok = inTransaction(
        conn, "DeleteUser",
        [&] {
            run(conn, QStringLiteral("Delete From Sys_Permission Where UserID=?"), {qlonglong(id)});
            run(conn, QStringLiteral("Delete From ") + tableName + QStringLiteral(" Where ID=?"),
                {qlonglong(id)});
        },
        &error);
    if (!ok && message) *message = QStringLiteral("删除失败！") + error;
    return ok;
}

// Replaces the user's rights instead of merging them: rows the group lacks are gone afterwards.
bool CopyGroupRights(vdb::Vollex11Conn& conn, long groupID, long userID, QString* error) {
    return inTransaction(
        conn, "CopyGroupRights",
        [&] {
            struct Row {
                QVariant roleID;
                QString permString;
                int isRpt;
            };
            // The rows are held in memory so the record set can be closed before the same table is
            // changed.
            QVector<Row> rows;
            RecordsetPtr rs = conn.OpenOrRaise(
                QStringLiteral(
                    "Select RoleID, PermString, IsRpt From Sys_Permission Where UserID=? Order By ID"),
                {qlonglong(groupID)});
            for (; !rs->EOF_(); rs->MoveNext())
                rows.push_back({rs->Value(QStringLiteral("RoleID")),
                                rs->Value(QStringLiteral("PermString")).toString(),
                                int(numberOf(rs->Value(QStringLiteral("IsRpt"))))});
            rs.reset();
            run(conn, QStringLiteral("Delete From Sys_Permission Where UserID=?"), {qlonglong(userID)});
            // A group without rights leaves the user with none, and no key lock is taken.
            if (rows.isEmpty()) return;
            PermInserter inserter(conn);
            for (const Row& r : rows)
                inserter.Add(userID, r.roleID, r.permString, r.isRpt);
        },
        error);
}

// A value of 1 puts the user in the list from Templates and lets AddUser accept it as a template.
bool SetTemplateMark(vdb::Vollex11Conn& conn, long userID, int value, QString* error) {
    return inTransaction(
        conn, "SetTemplateMark",
        [&] {
            run(conn, QStringLiteral("Update Sys_Users Set IsTemp=? Where ID=?"), {value, qlonglong(userID)});
        },
        error);
}

// Sets the same column AddUser fills, where 0 stands for no template; the user's own
// Sys_Permission rows are not touched.
bool SetUserTemplate(vdb::Vollex11Conn& conn, long userID, long templateID, QString* error) {
    return inTransaction(
        conn, "SetUserTemplate",
        [&] {
            run(conn, QStringLiteral("Update Sys_Users Set UserAuthID=? Where ID=?"),
                {qlonglong(templateID), qlonglong(userID)});
        },
        error);
}

} // namespace mdlUserAdmin
