// The check of an outbound line against its warehouse's stock before the bill is saved.
#include "stock/stock_sums.h"

#include "app/sys_parms.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_convert.h"
#include "platform/db/vollex11_conn.h"

namespace mdlMtl {

namespace {

// The quantity the bill's lines before this one take of the same material (all others when the line
// is not in the list).
double earlierBillAmount(const clsMtl& line, const QVector<MtlPtr>& billLines) {
    double sum = 0;
    const QString code = line.Code.toCaseFolded();
    for (const MtlPtr& other : billLines) {
        if (!other) continue;
        if (other.get() == &line) break;
        if (other->Code.toCaseFolded() == code) sum += other->Amount;
    }
    return sum;
}

} // namespace

bool NegativeStockSkipsType(int mtlType) {
    return mtlType == 1 || mtlType == 2 || mtlType == 6;
}

QString NegativeStockText(const QString& code, const QString& name, const QString& warehouse, double stock,
                          double after) {
    using mdlConvert::NumberText;
    const QString cr = QStringLiteral("\r");
    return QStringLiteral("  商品[") + code + QStringLiteral("  ") + name + QStringLiteral("]在仓库 [") +
           warehouse + QStringLiteral("]中当前库存为 [ ") + NumberText(stock) +
           QStringLiteral("],将出现负库存") + NumberText(after) + QStringLiteral("小于零!") + cr + cr +
           QStringLiteral(
               " 因为您在系统选项中设置了不允许零库存出库,整张单据将无法保存，请您先增加该商品库存再做出库"
               "操作！") +
           cr + cr +
           QStringLiteral("您可以在【系统维护】-【系统选项】中的【常规】设置中 【仓库选项设置】中设置 "
                          "是否允许负库存出库！");
}

bool NegativeStockAllowedOrRaise(vdb::Vollex11Conn& conn) {
    vdb::RowsRead read;
    // The first row of the code counts, as when the session loads the options.
    if (!conn.ReadRows(
            QStringLiteral("Select Value From Pub_ParmSet Where Code=? And ParentID>=0 Order By ID"),
            {QStringLiteral("AllowZeroKC")}, &read))
        vdb::RaiseDbError(conn);
    if (read.rows.isEmpty()) return false;
    const QVariant v = read.rows.first().value(0);
    const std::optional<qint32> n = mdlConvert::WholeOf(v.isNull() ? QString() : v.toString());
    // Text that is no number leaves the option as the session has it; a number, set on any
    // computer, becomes the session's too.
    if (n) gParms.AllowZeroKC = *n;
    return n ? *n != 0 : gParms.AllowZeroKC != 0;
}

bool IsValidMtlEx(const QString& warehouse, clsMtl& line, int ioType, const QVector<MtlPtr>& billLines) {
    if (ioType == 1) return true;
    QString statement;
    return ErrorBlock(
        "mdlMtl", "IsValidMtlEx", [&] { return statement; }, false,
        [&] {
            vdb::Vollex11Conn& conn = stocksql::StockConnOrRaise();
            statement =
                QStringLiteral("Select Sum(Amount*IOType) as SumAmount From v_cjio Where CkName=? And "
                               "CLCode=? And BillCode <>?");
            vdb::RowsRead saved;
            if (!conn.ReadRows(statement, {warehouse, line.Code, line.BillCode}, &saved))
                vdb::RaiseDbError(conn);
            const double stock = saved.rows.isEmpty() ? 0 : saved.rows[0][0].toDouble();

            statement =
                QStringLiteral("Select UpAmount, DownAmount From JXC_CKCJB Where CKName =? And CLCode =? "
                               "Order By ID");
            vdb::RowsRead limits;
            if (!conn.ReadRows(statement, {warehouse, line.Code}, &limits)) vdb::RaiseDbError(conn);
            const double up = limits.rows.isEmpty() ? 0 : limits.rows[0][0].toDouble();
            const double down = limits.rows.isEmpty() ? 0 : limits.rows[0][1].toDouble();

            line.CurCkSumAmount = stock + ioType * (earlierBillAmount(line, billLines) + line.Amount);
            line.UpAmount = up;
            line.DownAmount = down;
            const QString warn = line.GetWarnMsg(warehouse);
            // The option as stored now: another computer may have changed it since this session read it.
            if (!NegativeStockSkipsType(line.MtlType) && line.CurCkSumAmount < 0 &&
                !NegativeStockAllowedOrRaise(conn)) {
                MsgBox(NegativeStockText(line.Code, line.name, warehouse, stock, line.CurCkSumAmount),
                       vbExclamation);
                return false;
            }
            if (!warn.isEmpty()) MsgBox(warn, vbExclamation);
            return true;
        });
}

} // namespace mdlMtl
