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
// owner bound; null when the kind has no row or names no plain table name.
std::shared_ptr<vdb::Recordset> OpenKindRows(long kind, long recordID);
// The record kinds whose rows a template may read (their view, else their table), for the report
// control's data wizard.
std::vector<vrpt::RptKindSource> ReportKindSources();

} // namespace mdlRpt
