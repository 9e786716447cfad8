/*
 * Fills the function slots of the records links with stock and order work, so that code holding
 * only the link table can reach it. The slots take effect once InstallStockLinks has run. Callers
 * pass plain values or a record ID, and each slot that needs an order builds its own local one, so
 * no state is shared between calls.
 */
#include "stock/stock_links.h"

#include "records/prop/prop_rules.h"
#include "records/records_links.h"
#include "stock/mtl_stock.h"
#include "stock/order_header.h"
#include "core/dates.h"
#include "core/msg_box.h"
#include "platform/db/vollex11_conn.h"
#include "stock/order_derived.h"
#include "stock/order_fee.h"
#include "stock/order_save_support.h"
#include "stock/order_kinds.h"
#include "stock/order_writes.h"

namespace mdlJxc {

void InstallStockLinks() {
    RecordsLinks& records = mdlLinks::Records();
    records.orderDetailTable = [](int orderType) { return GetOrderDetailTblName(orderType); };
    records.updateCrmInfoByOrder = [](const mdlDoc::TabOrder& tab) {
        // Not loaded from the table: the totals update has just these four fields to work with.
        clsOrder order;
        order.Code = tab.Code;
        order.SetOrderType(tab.OrderType);
        order.Vender = tab.Vender;
        order.Customer = tab.Customer;
        UpdateCrmInfoByOrder(order);
    };
    records.buildRelOrder = [](long sourceType, const QString& code, const QString& outCK, long targetType,
                               vgrid::FlexGrid* grid, const QString& date) {
        clsOrder source;
        source.SetOrderType(sourceType);
        source.Code = code;
        source.OutCK = outCK;
        source.BillDate = date;
        BuildRelOrder(source, targetType, grid, date);
    };
    records.orderAudited = [](int recordID) {
        RecordsetPtr rs = OrderSaveConn().OpenOrRaise(
            QStringLiteral("Select * From JXC_Order Where ID=?"), {recordID});
        // An order deleted meanwhile is passed over silently.
        if (rs->EOF_()) return;
        clsOrder order;
        order.Serial(true, *rs);
        rs->Close();
        // Kind 9 with a YUSFK of 200 goes on; kind 10, or a YUSFK of 0, ends here without a
        // message.
        if (order.OrderType() > 9 || order.YUSFK <= 0) return;
        const QString code =
            BuildAdvanceSFOrderOrRaise(order, mdlSystem::Today().toString(QStringLiteral("yyyy-MM-dd")));
        if (!code.isEmpty())
            MsgBox(QStringLiteral("单据审核成功,自动产生了一张预收付款单，请注意查看！"), vbInformation);
    };
    records.stockTip = [](const QString& materialCode) {
        MtlPtr line = mdlMtl::GetMtlByKey(materialCode, 1, QString(), QStringLiteral("Code"));
        line->Code = materialCode; // the heading names the row's code even when the catalogue lost it
        return mdlMtl::GetCKAmountTip(*line, true);
    };
}

} // namespace mdlJxc
