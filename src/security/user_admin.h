#pragma once
// What the users-and-rights editor writes: permission strings, the rights of one owner saved in one
// transaction, new users, deleted users, templates and copies of a group's rights. No window here:
// each call says whether it worked and, when not, why in words for the user.
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

namespace vdb {
class Vollex11Conn;
}

namespace mdlUserAdmin {

// Length of a permission string as the editor writes it.
constexpr int kPermLength = 15;

// The string saved for a row: position n is "A" when boxes[n] is true, "X" when false or when no box
// has that position; an "S" at a boxed position of the current string stays "S".
QString BuildPermString(const QString& current, const QMap<int, bool>& boxes);
// The report-rights string of the checked report IDs in tree order: "|5|7|", or "|" for none.
QString RptPermString(const QList<int>& ids);

// The role ID of the report rights of the product variant (gSoftID + 100000).
long RptRoleID();

struct RightRow {
    QString roleID;
    QString permString;
};

// The stored strings of the owner by RoleID; ok false when they could not be read.
QHash<QString, QString> LoadRights(vdb::Vollex11Conn& conn, long owner, bool* ok);
// Writes every row and the report row (IsRpt 1) of the owner, then PermID = UserID, in one
// transaction: all of it lands or none. New rows get keys of their own.
bool SaveRights(vdb::Vollex11Conn& conn, long owner, const QVector<RightRow>& rows, const QString& rptString,
                QString* error);

struct NewUser {
    long id = 0;
    QString name; // trimmed
};
// Adds a Sys_Users row under parentID (0: a group, which never logs in). Refuses an empty name, a
// name that exists (after trimming, in any letter case) and differing password boxes; the password
// is stored hashed. The new user holds no rights until granted, or follows templateID (a user
// marked as a template; 0 for none). message is what the user is told on refusal or failure.
bool AddUser(vdb::Vollex11Conn& conn, const QString& name, const QString& pwd, const QString& check,
             long parentID, NewUser* added, QString* message, long templateID = 0);
// The users marked as templates, by ID, with their names, in ID order; empty when none or unreadable.
QVector<QPair<long, QString>> Templates(vdb::Vollex11Conn& conn);

// Whether DeleteUser would go ahead; false with the reason in message.
bool CanDeleteUser(vdb::Vollex11Conn& conn, const QString& table, long id, QString* message);
// Deletes the row of table (Sys_Users or Sys_PermGroup) and its rights rows in one transaction.
// It refuses a row that is gone, a group that still has users and, for Sys_Users, "Admin". False
// with the reason in message.
bool DeleteUser(vdb::Vollex11Conn& conn, const QString& table, long id, QString* message);

// Replaces the user's rights with copies of the group's, in one transaction.
bool CopyGroupRights(vdb::Vollex11Conn& conn, long groupID, long userID, QString* error);
// Marks (1) or unmarks (0) the user as a template others may follow.
bool SetTemplateMark(vdb::Vollex11Conn& conn, long userID, int value, QString* error);
// The template the user follows; 0 for none.
bool SetUserTemplate(vdb::Vollex11Conn& conn, long userID, long templateID, QString* error);

} // namespace mdlUserAdmin
