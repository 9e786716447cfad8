#pragma once
// What a print template may read: the program's own tables and views in the account set, never the
// engine's catalogues; of those, the tables and views of the record kinds, order kinds and reports
// whose right the user holds, within the data scope the program's lists apply; never the users,
// rights or settings. Installed as the report control's table guard.
#include <QString>

namespace mdlRpt {

// The report control's guard (vrpt::RptTableGuard): true when the logged-in user may read the
// table or view; *scope then holds the condition its rows must meet ("" for none); otherwise *why
// says, in Chinese, that the table is not the user's to see.
bool TemplateTableAllowed(const QString& table, QString* scope, QString* why);

} // namespace mdlRpt
