#pragma once
// Order kinds and their tables: the kind number alone chooses the header and line tables an order
// lives in; the kind's configuration row of OrderList; one stored header loaded by kind and number.
#include <QString>
#include <memory>

class clsOrder;
namespace vdb {
class Recordset;
}

namespace mdlJxc {

// The kind's header table; empty for 20 and 60, which have none.
QString GetOrderTblName(long orderType);
// The kind's line table; empty for 20, 60 and 4701.
QString GetOrderDetailTblName(long orderType);
// Whether the line table holds goods lines with an audit flag of their own (CheckFlag).
bool LinesHoldAuditFlag(const QString& detailTable);
// The header table, raising vb::VbError with a message for a kind without one, so that no statement
// runs against an empty table name.
QString OrderTblOrRaise(long orderType);

// The OrderList row of the configuration database whose ID is key into the outputs; an output whose
// column is missing keeps what the caller put in, and so do all when there is no row. An empty or
// non-numeric number column reads as 0 (one error-log line) and the reading goes on.
void InitOrderInfo(long key, long& childGridType, QString& caption, long& softID, long& inOutType,
                   QString& preCode, QString& format, long& relGridType, QString& parentPath,
                   QString& rptFileName);

// Loads the stored header of the kind whose Code is order.Code into order; rs receives the open
// record set. False when there is no such row, the kind has no header table or the query failed
// (logged).
bool GetOrderInfo(clsOrder& order, long orderType, std::shared_ptr<vdb::Recordset>& rs);

} // namespace mdlJxc
