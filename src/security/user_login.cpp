/*
 * Turns a typed name and password into a filled session, or into a refusal with its reason. LogIn
 * reads the Sys_Users row of the name and then tests in a fixed order: group row, unreadable
 * stored password, password match, system lock. A refusal by one of these returns before gSession
 * is changed. After them an old-form password is re-stored, the session fields are filled and
 * InitUserAll loads the rights; if that fails, the fields are emptied again. Grade, user info and
 * the login-log mark come last, so they are written only for a completed login.
 */
#include "security/user_login.h"

#include "app/account_log.h"
#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "security/password_hash.h"
#include "security/perm_cache.h"
#include "security/session_user.h"
#include "security/sys_lock.h"

namespace mdlSystem {

namespace {

using Outcome = LoginResult::Outcome;

// The result keeps userID 0 and an empty userName, so these refusals carry only outcome and
// message.
LoginResult fail(Outcome outcome, const QString& message) {
    LoginResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// Shared by three refusals (group row, damaged stored password, mismatch), so the text does not
// tell the user which one it was.
QString wrongPassword(const QString& name) {
    return QStringLiteral("用户") + name + QStringLiteral("不存在或者密码错误，输入错误，请重新输入");
}

// A permission group stands at the top of the user tree (or is marked as one); it is nobody's login,
// whatever its password column holds.
bool isGroupRow(const vdb::Recordset& rs) {
    // A missing column, Null and blank text all give 0 with present false, so an absent ParentID
    // is not mistaken for a real 0.
    auto number = [&](const char* field, bool* present) {
        const QString f = QString::fromLatin1(field);
        const QVariant v = rs.HasField(f) ? rs.Value(f) : QVariant();
        *present = !v.isNull() && !v.toString().trimmed().isEmpty();
        return *present ? v.toString().trimmed().toDouble() : 0.0;
    };
    bool hasFlag = false, hasParent = false;
    // IsGroup 1 decides alone. Otherwise ParentID must be filled and 0: "0" makes the row a group,
    // Null or "12" leaves it a user.
    if (number("IsGroup", &hasFlag) == 1) return true;
    return number("ParentID", &hasParent) == 0 && hasParent;
}

} // namespace

LoginResult LogIn(const QString& name, const QString& password) {
    const QString sql = QStringLiteral("Select * From Sys_Users Where Name=?");
    RecordsetPtr rs;
    const bool read = ErrorBlock("mdlSystem", "LogIn", sql, [&] {
        if (!gSession.DbConn)
            vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("no account set is open"));
        rs = gSession.DbConn->OpenRecordsetP(sql, {name});
        if (!rs) vb::Err().Raise(vb::ErrNo::DbFailure, gSession.DbConn->LastError());
    });
    // The fault is logged; the dialog stays as it was.
    if (!read) return fail(Outcome::Failed, QString());
    if (rs->EOF_())
        return fail(Outcome::NoSuchUser,
                    QStringLiteral("用户") + name + QStringLiteral("不存在！请重新输入"));

    if (isGroupRow(*rs)) return fail(Outcome::WrongPassword, wrongPassword(name));
    const QString stored = rs->Value(QStringLiteral("Pwd")).toString();
    if (mdlPassword::FormOf(stored) == mdlPassword::StoredForm::Damaged) {
        // Never read as the empty password; the administrator has to set a new one.
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LogIn"), name,
                               QStringLiteral("the stored password of this user cannot be read"));
        return fail(Outcome::WrongPassword, wrongPassword(name));
    }
    // Acted on only after the lock test, so a refused login leaves the table unchanged.
    bool rehash = false;
    if (!mdlPassword::VerifyPassword(stored, password, &rehash))
        return fail(Outcome::WrongPassword, wrongPassword(name));

    // Kept outside the recordset, because rs is released before the Update below needs the key.
    const QVariant id = rs->Value(QStringLiteral("ID"));
    // Tested after the password, so only someone who knows it learns that the account set is
    // locked.
    if (IsSysLocked() && !MayEnterLocked(long(id.toString().trimmed().toDouble()),
                                         rs->Value(QStringLiteral("Name")).toString()))
        return fail(Outcome::Locked,
                    QStringLiteral("系统已锁定，只有具有系统锁定功能的用户才能进入帐套！请联系管理员。"));

    LoginResult r;
    r.userID = long(id.toString().trimmed().toDouble());
    r.userName = name;
    // An account set without AuthGrade leaves the grade as it was.
    r.authGrade = gSession.AuthGrade;
    ErrorBlock(
        "mdlSystem", "LogIn", sql,
        [&] {
            // "3" and "3.0" both become "3"; a Null or non-numeric grade becomes "0".
            r.authGrade = QString::number(
                qlonglong(rs->Value(QStringLiteral("AuthGrade")).toString().trimmed().toDouble()));
        },
        kPassMissingField);
    const bool admin = rs->Value(QStringLiteral("Name")).toString() == QLatin1String("Admin");
    rs.reset();
    if (rehash) {
        // A failed re-store is retried at the next login; the login itself stands.
        if (!gSession.DbConn->ExecuteP(QStringLiteral("Update Sys_Users Set Pwd=? Where ID=?"),
                                       {mdlPassword::HashPassword(password), id}))
            mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("LogIn"),
                                   QStringLiteral("Update Sys_Users Set Pwd"), gSession.DbConn->LastError());
    }

    gSession.UserID = int(r.userID);
    gSession.UserName = name;
    gSession.IsAdmin = admin;
    gSession.UserPwd.clear(); // the typed password is not kept past the login
    // PermUserID is cleared on failure too, although it is not set here. The failed result still
    // carries userID and userName, so callers must go by outcome.
    if (!InitUserAll(0)) {
        gSession.UserID = 0;
        gSession.PermUserID = 0;
        gSession.UserName.clear();
        gSession.IsAdmin = false;
        r.outcome = Outcome::RightsFailed;
        r.message = QStringLiteral("用户") + name +
                    QStringLiteral("的权限读取失败，不能登录！请联系管理员检查帐套。");
        return r;
    }
    gSession.AuthGrade = r.authGrade;
    LoadUserInfo(name);
    UpdateLoginLogResult(name, 1);
    r.outcome = Outcome::LoggedIn;
    return r;
}

} // namespace mdlSystem
