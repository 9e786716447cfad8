/*
 * Decides from stored rights whether a command, a report or a set of groups is open to a user. The
 * command and report checks read gPermCache under keys built from gSession.PermUserID, so
 * InitUserAll has to run before them; the Msg variants add a message box to the same answer.
 * HasUserOperPerm and the group-scope functions read through the account set's connection instead,
 * and answer a failed read with a refusal or "none".
 */
#include "security/perm_check.h"

#include "app/session.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/shared_records.h"
#include "platform/db/vollex11_conn.h"
#include "security/perm_cache.h"

#include <cmath>
#include <utility>

namespace mdlSystem {

namespace {

const QChar CR(13);

QString cacheKey(long id) {
    return QString::number(gSession.PermUserID) + QLatin1Char('K') + QString::number(id);
}

} // namespace

QString RefusalText(const QString& what) {
    return QStringLiteral("用户") + gSession.UserName + what + CR + CR +
           QStringLiteral("您也可以 单击 【文件】再选择【用户设置】或者【操作员管理】进行操作授权！");
}

// The Loaded test comes before the id test, so even id 0 is refused until a load has finished.
bool IsOperDenied(long id, long n) {
    if (!gPermCache || !gPermCache->Loaded) return true;
    // 0 (and below) names no right: a window without a message id of its own.
    if (id <= 0) return false;
    const clsPermPtr p = gPermCache->Item(cacheKey(id));
    // A right the user holds no entry for (outside the rights tree, or another product's branch)
    // is the administrator's only: nobody could have granted it.
    if (!p) return !gSession.IsAdmin;
    return !p->IsValidOper(int(n));
}

bool IsGuardedCommand(long id) {
    return gPermCache && gPermCache->Guarded.contains(id);
}

namespace {

void showRefusal() {
    MsgBox(RefusalText(QStringLiteral("没有对该操作的权限，请联系管理员为您开通权限！")), vbExclamation);
}

} // namespace

bool IsOperDeniedMsg(long id, long n) {
    const bool denied = IsOperDenied(id, n);
    if (denied) showRefusal();
    return denied;
}

bool IsCommandDeniedMsg(long id, long n) {
    // An unloaded cache must not take this shortcut: it falls through to IsOperDeniedMsg, which
    // refuses and tells the user.
    if (gPermCache && gPermCache->Loaded && !gPermCache->Guarded.contains(id)) return false;
    return IsOperDeniedMsg(id, n);
}

bool HasUserOperPerm(long userID, long code, long n) {
    if (!gSession.DbConn) return false;
    try {
        // Rights may be stored under a group or template user, so the ID is mapped before the
        // query.
        const long permUser = GetPermUserID(userID);
        RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("SELECT R.Code, R.Name, P.UserID, P.RoleID, P.PermString"
                           "  FROM Sys_Roles AS R INNER JOIN Sys_Permission AS P ON R.ID = P.RoleID "
                           " Where  P.UserID=? and R.Code=?"),
            {qlonglong(permUser), qlonglong(code)});
        if (!rs || rs->EOF_()) return false;
        // A temporary clsPerm applies the same position rule as the cached rights.
        clsPerm p;
        p.PermString = rs->Value(QStringLiteral("PermString")).toString();
        return p.IsValidOper(int(n));
    } catch (...) {
        return false;
    }
}

bool CheckRptPerm(long rptID) {
    // A missing cache and a missing entry both give a null pointer, which counts as refused.
    const clsPermPtr p = gPermCache ? gPermCache->Item(cacheKey(gSoftID + 100000)) : nullptr;
    const bool allowed = p && p->IsValidRpt(rptID);
    if (!allowed)
        MsgBox(RefusalText(QStringLiteral("没有对该报表查询的权限，请联系管理员为您开通权限！")),
               vbExclamation);
    return allowed;
}

QString GetGroupPermString(long userID, long roleID) {
    const QString none = QStringLiteral("none");
    QString s;
    try {
        if (!gSession.DbConn) return none;
        s = ReadGroupScope(userID, roleID).permString;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("GetGroupPermString"), QString::number(roleID),
                               QString::fromUtf8(e.what()));
        return none;
    } catch (...) {
        return none;
    }
    // No row and an empty stored string both become "all"; a failed read has already returned
    // "none", so an error never widens the scope.
    return s.isEmpty() ? QStringLiteral("all") : s;
}

QString GetGroupPermList(long base, long softID) {
    if (base == 0) return QString();
    const long roleID = base + (softID == 0 ? gSoftID : softID);
    QString s = GetGroupPermString(gSession.PermUserID, roleID);
    // "|3|17|" becomes ",3,17," and then "3,17"; "all" and "none" hold no bars and pass unchanged.
    s.replace(QLatin1Char('|'), QLatin1Char(','));
    if (s.startsWith(QLatin1Char(','))) s.remove(0, 1);
    if (s.endsWith(QLatin1Char(','))) s.chop(1);
    return s;
}

long GetGroupPermBase(const QString& tableName) {
    static const std::pair<const char*, double> kFactors[] = {
        {"jxc_ck", 0.2},      {"pub_cjgroup", 0.5}, {"pub_cjb", 0.5},    {"pub_vengroup", 1},
        {"pub_vender", 1},    {"pub_cusgroup", 2},  {"pub_customer", 2}, {"sys_ugroup", 3},
        {"ht_group", 4},      {"htb", 4},           {"ht_gcb", 4},       {"ht_gcgroup", 4},
        {"equip_group", 5},   {"equipment", 5},     {"rs_empgroup", 7},  {"rs_employee", 7},
        {"hotel_group", 21},  {"hotel", 21},        {"vr_group", 22},    {"vr_table", 22},
        {"ht_filegroup", 23}, {"rs_dagroup", 27},   {"rs_dab", 27},      {"oa_flowgroup", 28},
        {"yl_spgroup", 264},  {"yl_sp", 264},
    };
    const QString name = tableName.toLower();
    // For jxc_ck the factor 0.2 gives (0.02 + 1) * 100000 = 102000, for hotel 21 gives 310000.
    // Rounding matters because a product just below the whole number would otherwise be cut to one
    // less.
    for (const auto& [table, n] : kFactors)
        if (name == QLatin1String(table)) return long(std::lround((n / 10 + 1) * 100000));
    return 0;
}

long GetPropPermID(const clsProp& tab) {
    return tab.ControlType == 5 || tab.ControlType == 6 ? tab.GridType + 10000L : 0L;
}

// Uses the same offset as GetPropPermID, so a kind ID and a grid type of equal value share one
// permission id: 534 gives 10534.
long GetDocPermID(long kindID) {
    return kindID + 10000;
}

} // namespace mdlSystem
