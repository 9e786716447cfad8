#pragma once
// Opening the single-user account set and its login, shared by the main window and the start-up,
// which shows the login before the main window is made.
class QWidget;

namespace mdlShell {

enum class AccountSetOpen { Ready, NotOpened, Cancelled, ToManager };

// Finds the working account set (made from the template when missing) and, unless this run has
// logged in already, connects it and shows the login over owner. A missing file asks whether to go
// to the manager window (ToManager) or to end (Cancelled); a connection that failed has told the
// user (NotOpened).
AccountSetOpen OpenSingleUserAccountSet(QWidget* owner, bool loggedIn);

// The single-user account set is open and a user logged in (by the manager window or the login).
bool LoggedInByManager();

// Before the main window exists: true when it may be made and open the account set (the user has
// logged in, or the server edition's manager window did). Otherwise *result is what the opening
// gives: false when nothing opened, the manager window's result when the user went there; a
// cancelled login ends the program.
bool LoginBeforeMainWindow(int kind, bool* result);

} // namespace mdlShell
