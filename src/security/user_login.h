#pragma once
// The one way a user logs in to the open account set: the name and password are checked against
// Sys_Users, the session is filled and the user's rights are loaded. The login dialog edits the
// values and calls it; whoever opens an account set acts on the result.
#include <QString>

namespace mdlSystem {

struct LoginResult {
    enum class Outcome {
        LoggedIn,
        Cancelled,     // the user closed the dialog
        NoSuchUser,    // no row of that name
        WrongPassword, // the password does not match (or the stored one cannot be read)
        Failed,        // the account set could not be read (logged, nothing shown)
        RightsFailed,  // the rights could not be loaded: no login without them
        Locked,        // the account set is locked and the user lacks the system-lock right
    };
    Outcome outcome = Outcome::Cancelled;
    QString message; // what the user is told; empty when logged in or cancelled
    long userID = 0;
    QString userName; // as typed, trimmed
    QString authGrade;

    bool LoggedIn() const { return outcome == Outcome::LoggedIn; }
};

// Checks name and password (both as the dialog trims them). On a match: re-stores an old-form
// password hashed, fills gSession (UserID, UserName, IsAdmin, the typed password not kept) and
// AuthGrade, loads the rights with InitUserAll and the department, and marks the session's login row. A
// failed rights load takes the user out of the session again and fails the login. Nothing is shown here.
LoginResult LogIn(const QString& name, const QString& password);

} // namespace mdlSystem
