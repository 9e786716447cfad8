/*
 * Prepares the prefix and table for the general order numbering, and moves the per-kind counter in
 * TP_OrderCode up or down by one.
 */
#include "stock/order_numbers.h"

#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/vollex11_conn.h"
#include "records/input/order_code.h"
#include "stock/order_kinds.h"

namespace mdlSystem {

QString GetNewOrderCode(long orderType, const QString& preCode, QString& format, QString& date) {
    const QString table = mdlJxc::GetOrderTblName(orderType);
    QString prefix = preCode;
    if (preCode.toLower().contains(QLatin1String("[deptcode]"))) {
        // The department code is filled in before numbering, so GetOrderCode receives the finished
        // prefix.
        prefix.replace(QLatin1String("[deptcode]"), gSession.UserDeptCode);
        prefix.replace(QLatin1String("[DeptCode]"), gSession.UserDeptCode);
    }
    return GetOrderCode(QStringLiteral("Code"), table, QString(), 0, prefix, format, date);
}

void UpdateOrderCodeFlag(long orderType, long up) {
    ErrorBlock("mdlSystem", "UpdateOrderCodeFlag", QString(), [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        const QString step = up == 1 ? QStringLiteral("+1") : QStringLiteral("-1");
        // The step is one of two fixed texts and the kind is bound. A counter at 1 that is stepped
        // down becomes 0, and from then on the Where clause passes it over in both directions.
        gSession.DbConn->ExecuteOrRaise(QStringLiteral("Update TP_OrderCode Set OrderNumber = OrderNumber") +
                                            step + QStringLiteral(" Where OrderNumber>0 And  OrderType =?"),
                                        {qlonglong(orderType)});
    });
}

} // namespace mdlSystem
