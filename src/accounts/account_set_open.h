#pragma once
// Reaching the account-set manager database (a file in the single-user edition, a server database in
// the network edition) and bringing the program to an open account set, through the main window or
// the manager window.
#include "app/sys_db.h"
#include "security/user_login.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace mdlSystem {

// Connects the manager database and opens an account set: directly (single-user edition, showManager
// false) or through the manager window. Returns what the main window's OpenFile returned, otherwise
// false. Ends the program where no account set can be reached.
bool ShowWzdFile(bool showManager);

// Opens the manager connection on the server: with the session's settings, or (showDialog) with
// those typed into the connection settings dialog, against the server's maintenance database.
bool ConnectDBMng(bool showDialog);

// Shows a dialog modally through the runModal link (accounts_links.h); without one, exec().
void RunModal(QDialog& dialog);

// Shows the login dialog over owner with RunModal. The dialog logs in through LogIn (session filled,
// rights loaded); the result is Cancelled when the user closed it instead.
LoginResult ShowLogin(QWidget* owner);

// On a server, starts the sessions the next list of the open account set reads on beside its window
// (see mdlGridEx::PrepareConnections), each making its first catalogue look-ups; nothing for a file.
void PrepareListConnections();

// The manager files of the single-user edition in the current run mode: the shipped one and the
// working copy that is opened.
QString DbMngSourceFile();
QString DbMngFile();

} // namespace mdlSystem
