#pragma once
// The rows of a record kind that belong to one record, for the detail lists of printed documents.
#include "platform/report/china_excel.h"

#include <memory>
#include <vector>

namespace vdb {
class Recordset;
}

namespace mdlRpt {

// The rows of kind `kind` (its view, else its table, from DBTblList) whose ObjID is recordID, the
// owner bound, within the user's data scope; null when the kind has no row or names no plain table
// name, and when the user may not see the table (*refused then says so).
std::shared_ptr<vdb::Recordset> OpenKindRows(long kind, long recordID, QString* refused = nullptr);
// The record kinds whose rows a template may read (their view, else their table), for the report
// control's data wizard.
std::vector<vrpt::RptKindSource> ReportKindSources();

} // namespace mdlRpt
