#pragma once
// The template's own lists, read through the report control's database source.
#include "platform/report/rpt_fill.h"

#include <QStringList>
#include <map>
#include <memory>

namespace vdb {
class Vollex11Conn;
}

namespace vrpt {

// Whether a name may stand in a statement as a table or column: letters, digits and "_", not
// starting with a digit.
bool IsReportPlainName(const QString& name);

// Reads every list of the sheet: only the columns the table or view really has, the link bound as a
// parameter, nothing but a Select. A list that cannot be read is left out; why goes to failures
// (a text for the user, one per list).
std::map<QString, std::shared_ptr<RptTable>> ReadTemplateQueries(const RptSheet& sheet, vdb::Vollex11Conn* conn,
                                                                  const RptTable* main, QStringList* failures);

} // namespace vrpt
