#pragma once
// The rows of a record kind that belong to one record, for the detail lists of printed documents.
#include <memory>

namespace vdb {
class Recordset;
}

namespace mdlRpt {

// The rows of kind `kind` (its view, else its table, from DBTblList) whose ObjID is recordID, the
// owner bound; null when the kind has no row or names no plain table name.
std::shared_ptr<vdb::Recordset> OpenKindRows(long kind, long recordID);

} // namespace mdlRpt
