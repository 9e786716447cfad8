#pragma once
// Writing order headers: adding, rewriting, deleting and voiding, each in one transaction with the
// partner's totals, the vendor's last receipt date and the operation-log row, so that either all of
// it lands or nothing does; and the test whether an order number is taken.
#include <QString>

class clsOrder;
namespace vdb {
class Recordset;
}

namespace mdlJxc {

// Why a header write gave false.
struct OrderWriteFault {
    enum Kind { None, Refused, CodeTaken, Failed };
    Kind kind = None;
    QString message; // for the user, in Chinese; the details went to the error log
};

// mode 2 adds a header row with a new ID; any other mode rewrites the row whose Code is the order's.
// True when the row, the partner totals and the log row were written; the order's ID is then the
// row's. A number that another order took meanwhile gives CodeTaken: the caller may renumber and
// try again. partnerTotals false: the caller writes the partner totals itself later in its own
// transaction (a whole order's save, after its lines), so they are not read and written twice.
bool AddEditOrder(clsOrder& order, long mode, OrderWriteFault* fault = nullptr, bool partnerTotals = true);
bool AddOrder(clsOrder& order, OrderWriteFault* fault = nullptr, bool partnerTotals = true);
bool EditOrder(clsOrder& order, OrderWriteFault* fault = nullptr, bool partnerTotals = true);
// Deletes the header row (by its stored ID), its lines and its review rows; an order without a stored
// ID is refused.
bool DelOrder(clsOrder& order, OrderWriteFault* fault = nullptr);
// Marks the header (by its stored ID) and its lines void; FlagE becomes -1 once it is stored.
bool VoidOrder(clsOrder& order, OrderWriteFault* fault = nullptr);
// Whether the kind's header table holds a row with the order's Code (any kind sharing the table).
bool IsExistOrder(const clsOrder& order);
// The partner totals (TotalJE, QMMoney) of the order's vendor or customer from the view v_JXC_YSFB;
// kinds without a partner side change nothing. Failures are logged.
void UpdateCrmInfoByOrder(const clsOrder& order);
// Kinds 31 and 36: the vendor's LastRKDate becomes the order's BillDate. Failures are logged.
void UpdateVenderCus(const clsOrder& order);
// The operation-log row of an order operation (code, caption, action), when AutoLog is on.
void AddLogInfo(const clsOrder& order, const QString& action);

// The same raising its failure, for a caller's transaction; one statement, the server summing the
// view as it writes. lastDate: kinds 31 and 36 also set the vendor's LastRKDate (UpdateVenderCus),
// in the same statement where the partner row is the vendor's.
void UpdateCrmInfoOrRaise(const clsOrder& order, bool lastDate = false);

// A stored order's header rewritten through its row as HoldStoredOrderOrRaise holds it, with the log
// row, straight in the caller's transaction: a failure raises and rolls the caller's work back whole,
// so no nested transaction is taken. The order gets the row's ID, and the row as stored becomes its StoredRow.
// The partner totals and the vendor's date are the caller's (UpdateCrmInfoOrRaise(order, true)).
void RewriteHeldOrderOrRaise(clsOrder& order, vdb::Recordset& held);

} // namespace mdlJxc
