#pragma once
// Numbers of new orders: the kind's prefix (with the user's department code for "[DeptCode]") and
// format code over the general numbering of coded tables; and the per-kind counter TP_OrderCode.
#include <QString>

namespace mdlSystem {

// The next free Code of the kind's header table. format and date come back normalised (see
// GetOrderCode); an empty text for a kind without a header table or on failure (logged).
QString GetNewOrderCode(long orderType, const QString& preCode, QString& format, QString& date);
// up 1 adds one to the kind's OrderNumber (while it is above 0), any other value takes one off.
void UpdateOrderCodeFlag(long orderType, long up);

} // namespace mdlSystem
