#pragma once
// Creating and deleting account sets for the account-set manager window. The window passes its
// list title and adds or removes the grid row from what these return; DBList, the account-set
// file or server database and the session record are handled here.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlAccountSet {

// One row of DBList, as the manager window's grid shows it.
struct DbListRow {
    QString DBName;
    QString ChineseName;
    QString DBSource;
    QDateTime CreateTime;
};

// Creates an account set from the template (a copy of TemplatePath() in the work folder, or on the
// server a new database made from the schema text of mdlSystem::SchemaDir()), prepares it and
// adds its DBList row. nullopt when nothing was listed (cancelled, refused or failed).
std::optional<DbListRow> CreateAccountSet(const QString& listTitle);

// Deletes the account set of the chosen row after the backup offer, a login to it and the rights
// check. removeGridRows asks the window to remove the selected grid rows (it asks the user) and says
// whether it did; then the DBList row goes, then the file or database. True when the row is gone.
// Leaves gSession pointing at that account set, as the opening does.
bool DeleteAccountSet(const DbListRow& row, const std::function<bool()>& removeGridRows);

// Run mode 1 of the network edition works in the server database "tmpvr", whatever row is opened:
// made from the template, like a new account set, when the server lacks it. False with *error.
bool MakeWorkingDatabase(QString* error);


// Warns and returns false when the code is not safe.
bool CheckAccountCode(const QString& code);

// The template account set of the current edition: the pristine tmpvr.sys of the data folder's
// template folder (never the working file of run mode 1), or the server template's schema text.
QString TemplatePath();
// The account-set file of a code in the work folder.
QString AccountFilePath(const QString& code);
// The stem of proposed codes: the executable's name, reduced to the characters of a safe code.
QString CodeStem();

// Helpers shared with the import.
namespace detail {
vdb::Vollex11Conn& Manager();
bool IsListed(const QString& code);
// The counter after every listed code stem & n from 0 on.
int CounterPastListed();
// Appends the DBList row; raises on failure.
void AddListRow(const DbListRow& row);
// Shows the code-and-name dialog; false when cancelled.
bool AskCodeAndName(const QString& caption, QString& code, QString& name);
// The code typed for a server database: PostgreSQL keeps unquoted names in lower case.
QString ServerCode(const QString& code);
} // namespace detail

} // namespace mdlAccountSet
