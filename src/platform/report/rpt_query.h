#pragma once
// The template's own lists, read through the report control's database source.
#include "platform/report/rpt_fill.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace vrpt {

// Whether a name may stand in a statement as a table or column: letters, digits and "_", not
// starting with a digit.
bool IsReportPlainName(const QString& name);

// What a template may read. Asked for each table or view the statement of one of its lists names:
// false refuses the list, with why (a text for the user); *scope, when set, is a condition the
// list's rows must meet (the user's data scope, program text built from configuration). Tables
// that hold users, rights and settings are refused before the guard is asked; without a guard
// installed (the control alone) nothing else is.
using RptTableGuard = std::function<bool(const QString& table, QString* scope, QString* why)>;
void SetReportTableGuard(RptTableGuard guard);
// The tables no template reads, whoever prints it: users and their password hashes, rights, the
// settings with their secrets.
bool IsReportSecretTable(const QString& table);
// Whether a template's statement may call the function (or open a parenthesis after the keyword):
// the plain functions of text, numbers, dates and totals, never one that reads files, the server or
// its settings, or loads anything.
bool IsReportCallAllowed(const QString& name);
// Whether what the engine reads for the statement (views expanded, every depth) is a template's to
// read: only the account set's own tables, none of those above, calling only the functions above and
// the program's own. Otherwise false with why: that `shown` may not be read (the table found, when
// shown is empty), the function a report may not call, or that the engine cannot tell (the
// statement does not plan, a parameter's value is missing).
bool EngineReadAllowed(vdb::Vollex11Conn& conn, const QString& sql, const QVariantList& params,
                       const QString& shown, QString* why);
// Whether a template may run the statement: one Select calling only the functions above, every
// table it names passing the guard, and what the engine reads for it allowed as above; otherwise
// *why says why not. A statement that cannot be read whole is refused.
bool ReportStatementAllowed(vdb::Vollex11Conn& conn, const QString& sql, QString* why);

// Reads every list of the sheet: only the columns the table or view really has, the link bound as a
// parameter, nothing but a Select, only tables the guard allows, within the scope it gives. A list
// that cannot be read is left out; why goes to failures (a text for the user, one per list).
// *refused (when given) tells whether a list was refused its table.
std::map<QString, std::shared_ptr<RptTable>> ReadTemplateQueries(const RptSheet& sheet,
                                                                 vdb::Vollex11Conn* conn,
                                                                 const RptTable* main, QStringList* failures,
                                                                 bool* refused = nullptr);

} // namespace vrpt
