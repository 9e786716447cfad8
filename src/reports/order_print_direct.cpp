/*
 * Prints an order through a template in one pass. PrintOrderByCode loads the order and hands it
 * with a fresh report to PrintOrder, which opens header and lines by the order's number, binds
 * them to the template, fills in the parameters and sends the result to the printer. Each step
 * that fails throws, and the error block around them ends the job before printing.
 */
#include "reports/order_print_direct.h"

#include "app/busy_cursor.h"
#include "app/session.h"
#include "core/error_block.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/report/china_excel.h"
#include "platform/vb/vb_error.h"
#include "reports/rpt_fill_steps.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"
#include "stock/order_print.h"

namespace mdlRpt {

void PrintOrder(const clsOrder& order, vrpt::ChinaExcel& report, const QString& templatePath) {
    ErrorBlock("mdlRpt", "PrintOrder", {}, [&] {
        const long orderType = order.OrderType();
        const QString headerTable = mdlJxc::OrderTblOrRaise(orderType);
        const QString lineTable = mdlJxc::GetOrderDetailTblName(orderType);
        // The kind and the connection are checked first, before any query runs or the report is
        // touched.
        if (lineTable.isEmpty()) throw vb::VbError(3078, QStringLiteral("该单据类型没有明细表"));
        if (!gSession.DbConn) throw vb::VbError(91, QStringLiteral("帐套数据库未打开"));
        auto& db = *gSession.DbConn;
        // The order's number is bound: an apostrophe in it prints like any other character.
        auto header = db.OpenOrRaise(QStringLiteral("Select * From ") + headerTable + QStringLiteral(" Where Code=?"),
                                     {order.Code});
        auto lines = db.OpenOrRaise(QStringLiteral("Select * From ") + lineTable + QStringLiteral(" Where BillCode=?"),
                                    {order.Code});
        RptParmDict parms;
        mdlJxc::BuildRptParm(parms, order, orderType, lineTable);
        // A template that cannot be opened prints nothing, never the previous one.
        if (!report.OpenFile(templatePath)) throw vb::VbError(53, report.LastError());
        // The report gets bare pointers; header and lines own the record sets and live until the
        // block ends, after PrintDirect.
        if (report.GetCellUserValue(1, 1) == 1) report.SetMainSubRecordsets(header.get(), lines.get());
        else report.SetRecordset(lines.get());
        report.Recalculate();
        // Runs after Recalculate because it also compares the text of the cells with the parameter
        // names.
        CalcRptUserValue(report, parms);
        report.SetDatabaseSource(gSession.DbConn);
        if (!report.PrintDirect()) throw vb::VbError(482, QStringLiteral("打印失败：") + report.LastError());
    });
}

void PrintOrderByCode(long orderType, const QString& code, const QString& templatePath) {
    BusyCursor busy;
    clsOrder order;
    order.SetOrderType(orderType);
    order.Code = code;
    std::shared_ptr<vdb::Recordset> rs;
    // An order that is not found is logged without a message, so a batch can go on with the next
    // number.
    if (!mdlJxc::GetOrderInfo(order, orderType, rs)) {
        mdlFile::WriteErrorLog("mdlRpt", QStringLiteral("PrintOrder"), code, QStringLiteral("单据不存在"));
        return;
    }
    vrpt::ChinaExcel report;
    PrintOrder(order, report, templatePath);
}

} // namespace mdlRpt
