/*
 * Loads the rights of the logged-in user into gPermCache and answers questions about single
 * operations and reports from permission strings. InitUserAll runs the load: it finds the user
 * whose rights apply, creates an empty entry for each command in the role tree, then fills those
 * entries from that user's permission rows. The loaders share gPermCache, gSession.PermUserID and
 * a failure flag, so their order matters, and one failed step discards the whole cache. Group
 * scopes are read on demand afterwards and remembered until the connection's write mark changes.
 */
#include "security/perm_cache.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "core/error_block.h"
#include "core/text_helpers.h"
#include "data/data_scope.h"
#include "platform/db/vollex11_conn.h"

// InitUserAll puts a new dictionary here instead of emptying the old one, so code that still holds
// the earlier pointer keeps the earlier rights.
std::shared_ptr<PermDictionary> gPermCache = std::make_shared<PermDictionary>();

// The letter keeps the two numbers apart: user 1 with command 23 gives "1K23", user 12 with
// command 3 gives "12K3".
QString clsPerm::key() const {
    return QString::number(UserID) + QLatin1Char('K') + QString::number(MsgID);
}

// Operations count from 1, and only a capital A grants. "ABA" allows 1 and 3; a number past the
// end of the string is refused, so an empty string allows nothing.
bool clsPerm::IsValidOper(int n) const {
    return n >= 1 && n <= PermString.size() && PermString.at(n - 1) == QLatin1Char('A');
}

// The bars on both sides prevent partial matches: "|12|15|" contains report 12 but not report 1.
bool clsPerm::IsValidRpt(long id) const {
    return PermString.contains(QLatin1Char('|') + QString::number(id) + QLatin1Char('|'));
}

// Only the last character counts, so a key ending in "12" asks for operation 2. Comparing with '1'
// and '9' also keeps out digits of other scripts, which digitValue() would accept.
bool clsPerm::IsValidOperByKey(const QString& key) const {
    if (key.isEmpty()) return false;
    const QChar last = key.back();
    if (last < QLatin1Char('1') || last > QLatin1Char('9')) return false;
    return IsValidOper(last.digitValue());
}

// An existing key is kept and the new item refused; to replace an entry, callers call Remove
// first. m_keys keeps the order of insertion.
bool PermDictionary::Add(const QString& key, clsPermPtr item) {
    if (m_items.contains(key)) return false;
    m_items.insert(key, std::move(item));
    m_keys.append(key);
    return true;
}

// The map and the key list must change together, so the list is touched only when the map really
// held the key.
void PermDictionary::Remove(const QString& key) {
    if (m_items.remove(key) > 0) m_keys.removeOne(key);
}

namespace mdlSystem {

namespace {

// Set by any loader step that failed since InitUserAll began.
bool s_loadFailed = false;

// Handed to ErrorBlock by the loader steps, so that an error in a nested one also reaches
// InitUserAll, which looks at the flag once at the end.
ErrOptions markFailure() {
    return ErrOptions{0, [](int, const QString&) { s_loadFailed = true; }};
}

Vollex11Conn& conn() {
    if (!gSession.DbConn)
        vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("no account set is open"));
    return *gSession.DbConn;
}

// Turns a missing recordset into a raised error, so callers can use the result without testing it
// and a failed query is not taken for an empty table.
RecordsetPtr openOrRaise(const QString& sql, const QVariantList& params = {}) {
    Vollex11Conn& c = conn();
    RecordsetPtr rs = params.isEmpty() ? c.OpenRecordset(sql) : c.OpenRecordsetP(sql, params);
    if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, c.LastError());
    return rs;
}

// The product's function-tree roots as an In list of whole numbers.
QString roleRoots() {
    return mdlString::IdList(gSoftParm.RoleStrIndex);
}

// Goes through text and double, so "12" and "12.0" both give 12 and a fraction is cut off. Null or
// unreadable text gives 0, which the loaders treat as "none".
long numberOf(const QVariant& v) {
    return long(v.toString().trimmed().toDouble());
}

clsPermPtr makePerm(long userID, long msgID, const QString& permString, const QString& roleID = QString()) {
    auto p = std::make_shared<clsPerm>();
    p->UserID = userID;
    p->MsgID = msgID;
    p->PermString = permString;
    p->RoleID = roleID;
    return p;
}

// Adds a default entry per command leaf; descends into folders.
void loadRoleRows(Recordset& rs) {
    // A row with a command code is a leaf, and one without is a folder whose children are loaded
    // by recursion. A row with neither code nor ID is skipped. The tree must not contain a cycle,
    // since nothing here would stop the descent.
    while (!rs.EOF_()) {
        const long code = numberOf(rs.Value(QStringLiteral("Code")));
        const long id = numberOf(rs.Value(QStringLiteral("ID")));
        if (code != 0) {
            // The tree's default string only marks which operations a command has: a permission
            // user holds what its own rows grant, nothing else.
            auto p = makePerm(gSession.PermUserID, code, QString(), QString::number(id));
            gPermCache->Add(p->key(), p); // the first leaf of a command wins
        } else if (id != 0) {
            InitUserRolesByParent(id);
        }
        rs.MoveNext();
    }
}

} // namespace

// Finds whose permission rows apply to userID: its permission group, or another user it takes its
// rights from, else itself. The output arguments are written only where a value is found, so
// callers must set them beforehand; isTemplate is not touched when permission groups are in use.
long GetPermUserID(long userID, long& isTemplate, QString& sourceName, bool* failed) {
    if (failed) *failed = false;
    long result = userID;
    // Up to this account set version the user's own ID is returned without any query.
    if (gSession.DBVer <= 13) return result;
    try {
        if (gSession.UsePermGroup != 0) {
            RecordsetPtr rs =
                openOrRaise(QStringLiteral("SELECT S.PermID,  U.Name AS UserAuthName"
                                           "   FROM Sys_Users AS S LEFT JOIN Sys_PermGroup AS U ON "
                                           "S.PermID = U.ID Where S.ID=?"),
                            {qlonglong(userID)});
            if (rs->EOF_()) return result;
            const long permID = numberOf(rs->Value(QStringLiteral("PermID")));
            // 0 means that no group is assigned, and the user's own rows apply.
            if (permID == 0) return result;
            result = permID;
            sourceName = rs->Value(QStringLiteral("UserAuthName")).toString();
        } else {
            RecordsetPtr rs =
                openOrRaise(QStringLiteral("SELECT S.IsTemp, S.ID, S.UserAuthID, U.Name AS UserAuthName"
                                           "   FROM Sys_Users AS S LEFT JOIN Sys_Users AS U ON "
                                           "S.UserAuthID = U.ID Where S.ID=?"),
                            {qlonglong(userID)});
            if (rs->EOF_()) return result;
            const long authID = numberOf(rs->Value(QStringLiteral("UserAuthID")));
            if (authID != 0) {
                result = authID;
                sourceName = rs->Value(QStringLiteral("UserAuthName")).toString();
            }
            isTemplate = numberOf(rs->Value(QStringLiteral("IsTemp")));
        }
    } catch (...) {
        // Never fails: whatever was found so far stands, else the user's own ID. The cache load
        // treats this as a failed load, since the user's own rights may be wider than its group's.
        if (failed) *failed = true;
    }
    return result;
}

// For callers that need only the ID; a failed read cannot be told from a user without a group
// here.
long GetPermUserID(long userID) {
    long isTemplate = 0;
    QString sourceName;
    return GetPermUserID(userID, isTemplate, sourceName);
}

// Returns false with an empty cache when any loader step fails.
bool InitUserAll(long parentRoleID) {
    gPermCache = std::make_shared<PermDictionary>();
    // No warehouse until the new rights say which: never the previous user's list.
    gUserCKList = QStringLiteral("NULL");
    long isTemplate = 0;
    QString sourceName;
    bool failed = false;
    // Must be set before the loaders run, because it is part of every cache key and of their
    // queries.
    gSession.PermUserID = int(GetPermUserID(gSession.UserID, isTemplate, sourceName, &failed));
    if (failed) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("InitUserAll"), QString::number(gSession.UserID),
                               QStringLiteral("the permission user could not be read"));
        return false;
    }
    // Cleared here because the flag may still be set from an earlier load.
    s_loadFailed = false;
    // The roles come first: InitUserPermission only fills entries that already exist and creates
    // none.
    InitUserRoles();
    InitUserPermission(parentRoleID);
    InitUserRptPerm();
    InitGuardedCommands();
    if (s_loadFailed) {
        // Half a cache would hand out defaults the user's own rows take away: keep nothing.
        gPermCache = std::make_shared<PermDictionary>();
        return false;
    }
    // Set only after every step has succeeded; until then ReadGroupScope remembers nothing and
    // InitUserGroupPerm does not rely on the session's permission user.
    gPermCache->Loaded = true;
    // A warehouse list that cannot be read leaves the user none.
    if (!ErrorBlock("mdlSystem", "GetUserCKList", {}, [] { GetUserCKList(); }))
        gUserCKList = QStringLiteral("NULL");
    return true;
}

// Without configured roots the whole table is read. Leaves inside folders are then met more than
// once, and Add refuses the repeats.
void InitUserRoles() {
    ErrorBlock(
        "mdlSystem", "InitUserRoles", {},
        [&] {
            const QString roots = roleRoots();
            QString sql = QStringLiteral("Select * From Sys_Roles");
            if (!roots.isEmpty()) sql += QStringLiteral(" Where ParentID In (") + roots + QLatin1Char(')');
            RecordsetPtr rs = openOrRaise(sql);
            loadRoleRows(*rs);
        },
        markFailure());
}

// Collects the command codes of the whole table, regardless of product roots and of what the user
// may do.
void InitGuardedCommands() {
    ErrorBlock(
        "mdlSystem", "InitGuardedCommands", {},
        [&] {
            RecordsetPtr rs = openOrRaise(QStringLiteral("Select Code From Sys_Roles"));
            for (; !rs->EOF_(); rs->MoveNext()) {
                const long code = numberOf(rs->Value(QStringLiteral("Code")));
                if (code != 0) gPermCache->Guarded.insert(code);
            }
        },
        markFailure());
}

void InitUserRolesByParent(long parentID) {
    ErrorBlock(
        "mdlSystem", "InitUserRoles", parentID,
        [&] {
            RecordsetPtr rs = openOrRaise(QStringLiteral("Select * From Sys_Roles Where ParentID=?"),
                                          {qlonglong(parentID)});
            loadRoleRows(*rs);
        },
        markFailure());
}

// Writes the permission user's strings into the entries made by InitUserRoles. Called with 0 it
// starts at the product's roots; with a folder's ID it handles that folder's children.
void InitUserPermission(long parentID) {
    ErrorBlock(
        "mdlSystem", "InitUserPermission", parentID,
        [&] {
            QString sql = QStringLiteral(
                "Select Sys_Roles.ParentID, Sys_Roles.ID, Sys_Roles.Code, Sys_Roles.Name, "
                "Sys_Permission.PermString, "
                "Sys_Permission.RoleID, Sys_Permission.UserID From Sys_Roles Left Join Sys_Permission On "
                "Sys_Roles.ID = Sys_Permission.RoleID");
            QVariantList params;
            // The first level joins the rows of all users and picks the right ones in the loop.
            // Deeper levels filter by user in the query, so there a folder is entered only when
            // the permission user has a row for it.
            if (parentID == 0) {
                const QString roots = roleRoots();
                if (!roots.isEmpty())
                    sql += QStringLiteral(" Where Sys_Roles.ParentID In (") + roots + QLatin1Char(')');
            } else {
                sql += QStringLiteral(" Where Sys_Roles.ParentID=? And Sys_Permission.UserID=?");
                params = {qlonglong(parentID), qlonglong(gSession.PermUserID)};
            }
            RecordsetPtr rs = openOrRaise(sql, params);
            while (!rs->EOF_()) {
                const long code = numberOf(rs->Value(QStringLiteral("Code")));
                const long id = numberOf(rs->Value(QStringLiteral("ID")));
                if (code != 0) {
                    // Must read exactly like clsPerm::key(), or the lookup below finds nothing.
                    const QString key = QString::number(gSession.PermUserID) + QLatin1Char('K') +
                                        rs->Value(QStringLiteral("Code")).toString().trimmed();
                    const QVariant rowUser = rs->Value(QStringLiteral("UserID"));
                    // The left join leaves UserID Null for a role without permission rows. Null is
                    // tested first, since numberOf would turn it into 0, which could equal a
                    // permission user of 0.
                    if (rowUser.isValid() && !rowUser.isNull() && numberOf(rowUser) == gSession.PermUserID) {
                        // A command without an entry is passed over. When several leaves share a
                        // command, the last row read decides its string.
                        if (clsPermPtr p = gPermCache->Item(key))
                            p->PermString = rs->Value(QStringLiteral("PermString")).toString();
                    }
                } else if (id != 0) {
                    InitUserPermission(id);
                }
                rs->MoveNext();
            }
        },
        markFailure());
}

void InitUserRptPerm() {
    ErrorBlock(
        "mdlSystem", "InitUserRptPerm", {},
        [&] {
            // The report rights sit under a role ID of their own, outside the role tree: with
            // gSoftID 3 it is 100003, and user 5 gets the key "5K100003".
            const long roleID = gSoftID + 100000;
            RecordsetPtr rs =
                openOrRaise(QStringLiteral("Select * From Sys_Permission Where UserID=? And RoleID=?"),
                            {qlonglong(gSession.PermUserID), qlonglong(roleID)});
            if (rs->EOF_()) return;
            auto p =
                makePerm(gSession.PermUserID, roleID, rs->Value(QStringLiteral("PermString")).toString());
            // Add refuses an existing key, so the old entry has to go first.
            gPermCache->Remove(p->key());
            gPermCache->Add(p->key(), p);
        },
        markFailure());
}

// Raises on a failed read, so callers need an error block of their own. A row that does not exist
// is a normal result, with found false.
PermDictionary::GroupScope ReadGroupScope(long permUserID, long roleID) {
    const bool keep = gPermCache && gPermCache->Loaded;
    const QPair<long, long> key(permUserID, roleID);
    if (keep) {
        // Taken before the query: a write that comes later changes the mark, and the next call
        // drops what was remembered.
        const quint64 mark = conn().WriteMark();
        if (gPermCache->GroupScopesMark != mark) {
            gPermCache->GroupScopes.clear();
            gPermCache->GroupScopesMark = mark;
        }
        if (auto it = gPermCache->GroupScopes.constFind(key); it != gPermCache->GroupScopes.constEnd()) return *it;
    }
    RecordsetPtr rs = openOrRaise(QStringLiteral("Select * From Sys_Permission Where UserID=? And RoleID=?"),
                                  {qlonglong(permUserID), qlonglong(roleID)});
    PermDictionary::GroupScope scope;
    if (!rs->EOF_()) {
        scope.found = true;
        scope.permString = rs->Value(QStringLiteral("PermString")).toString();
    }
    // Missing rows are remembered too, so asking again for a role without a row costs no query.
    if (keep) gPermCache->GroupScopes.insert(key, scope);
    return scope;
}

// Drops only the remembered scopes; the command entries stay, and the next ReadGroupScope reads
// its row again.
void ForgetGroupScopes() {
    if (gPermCache) gPermCache->GroupScopes.clear();
}

void InitUserGroupPerm(long base, long userID) {
    ErrorBlock("mdlSystem", "InitUserGroupPerm", base, [&] {
        // The logged-in user's permission user was read at login.
        const long permUser = gPermCache && gPermCache->Loaded && userID == gSession.UserID
                                  ? long(gSession.PermUserID)
                                  : GetPermUserID(userID);
        // With base 500 and gSoftID 3 the role is 503. The entry is stored under the permission
        // user's ID, not under userID.
        const long roleID = base + gSoftID;
        const PermDictionary::GroupScope scope = ReadGroupScope(permUser, roleID);
        // Without a row, an entry already in the cache stays as it is.
        if (!scope.found) return;
        auto p = makePerm(permUser, roleID, scope.permString);
        gPermCache->Remove(p->key());
        gPermCache->Add(p->key(), p);
    });
}

} // namespace mdlSystem
