#pragma once
// Importing an account set into the manager's list: an account-set file of this program (checked by
// its Sys_DBInfo table) copied into the work folder, or on the server a backup of the custom
// format of the server's dump tool restored as a new database under a typed code.
#include "accounts/account_set_create.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mdlAccountSet {

// Asks for the file and imports it; the new DBList row, nullopt when nothing was listed.
std::optional<DbListRow> ImportAccountSet(const QString& listTitle);

} // namespace mdlAccountSet
