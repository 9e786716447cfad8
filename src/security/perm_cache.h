#pragma once
// The logged-in user's rights, loaded from the account set into gPermCache, keyed by permission
// user, "K" and permission id (5K1073). The checks (perm_check.h) read it without the database.
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// One cached right.
class clsPerm {
public:
    long UserID = 0;
    long PermID = 0;
    QString UserName;
    QString RoleID;
    QString RoleName;
    QString PermString;
    QString PermStringEx;
    long MsgID = 0;

    QString key() const;
    // "A" at 1-based position n; a position beyond the end is not allowed.
    bool IsValidOper(int n) const;
    // "|id|" occurs in the report-rights string.
    bool IsValidRpt(long id) const;
    // IsValidOper with n = the key's last character, which must be a digit 1 to 9.
    bool IsValidOperByKey(const QString& key) const;
};

using clsPermPtr = std::shared_ptr<clsPerm>;

// A dictionary that keeps the order in which keys were added.
class PermDictionary {
public:
    bool Exists(const QString& key) const { return m_items.contains(key); }
    clsPermPtr Item(const QString& key) const { return m_items.value(key); }
    // False (and nothing changes) when the key is there already.
    bool Add(const QString& key, clsPermPtr item);
    void Remove(const QString& key);
    int Count() const { return int(m_keys.size()); }
    const QStringList& Keys() const { return m_keys; }

    // Set only by a load that read every step; the checks refuse everything while it is false.
    bool Loaded = false;
    // Every command id the rights tree (all of Sys_Roles) names: these are guarded even where the
    // cache holds no entry for them; ids the tree does not name are not.
    QSet<long> Guarded;

    // A group-scope row of Sys_Permission as read: `found` false when there is none.
    struct GroupScope {
        bool found = false;
        QString permString;
    };
    // The group-scope rows read during this login, by permission user and role, while nothing is
    // written through the account set's connection (its write mark, GroupScopesMark). They go with
    // the dictionary, so a new login (or another account set) reads them afresh; ForgetGroupScopes
    // drops them where rights are saved.
    QHash<QPair<long, long>, GroupScope> GroupScopes;
    quint64 GroupScopesMark = 0;

private:
    QHash<QString, clsPermPtr> m_items;
    QStringList m_keys;
};

extern std::shared_ptr<PermDictionary> gPermCache;

namespace mdlSystem {

// Rebuilds gPermCache for gSession.UserID and sets gSession.PermUserID. Callers pass 0.
// False when any step failed (it is logged): the cache is then left empty and not Loaded, so
// every check refuses.
bool InitUserAll(long parentRoleID);
// The ID whose rights apply to the user: its permission group, its template user, or itself.
// *failed (when given) is set when the look-up could not be read; the result is then the user's own ID.
long GetPermUserID(long userID, long& isTemplate, QString& sourceName, bool* failed = nullptr);
long GetPermUserID(long userID);
void InitUserRoles();
void InitUserRolesByParent(long parentID);
void InitUserPermission(long parentID);
void InitUserRptPerm();
// Fills gPermCache->Guarded from every Sys_Roles row with a command id.
void InitGuardedCommands();
// Loads one group-scope right (base from GetGroupPermBase) of the user's permission user.
void InitUserGroupPerm(long base, long userID);
// The group-scope row of that permission user and role: read once while the rights cache is loaded
// and nothing is written through the account set's connection, every time otherwise. Raises a
// failure (nothing is kept then).
PermDictionary::GroupScope ReadGroupScope(long permUserID, long roleID);
// Drops the group-scope rows kept this login: the next look-up reads them again (after a save of
// rights).
void ForgetGroupScopes();

} // namespace mdlSystem
