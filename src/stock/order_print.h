#pragma once
// What printing an order binds: the header record set, the text of its detail lines with the values
// it binds, and the report parameters (partner fields, company information, the component line of an
// assembly).
#include "data/ref_dicts.h"

#include <QString>
#include <QVariantList>
#include <memory>

class clsOrder;
namespace vdb {
class Recordset;
}

// Report parameters by exact key, in the order they were added.
using RptParms = KeyedDict<QString>;

namespace mdlJxc {

// The header row of the order (by its Code) in headerTable, for most kinds with the texts of its
// receipt, payment and refund types from Pub_SFType (a type code without its row gives no row).
// Raises a failure to the printing caller.
std::shared_ptr<vdb::Recordset> GetPrintOrderSql(const clsOrder& order, const QString& headerTable,
                                                 long orderType);
// The query of the order's lines for printing; params receives the values it binds. mergeFlag 1
// merges the goods lines per goods and price.
QString GetPrintDetailSql(const clsOrder& order, long orderType, const QString& detailTable, long mergeFlag,
                          QVariantList& params);
// A consumption bill's header row from its kind's bill table (the room bill for the add-consumption
// window, 1164), by its bill number.
std::shared_ptr<vdb::Recordset> GetPrintBillSql(const QString& billCode, const QString& headerTable, long msgID);
// The bill's consumption lines for printing: only those not printed yet when newOnly, by goods
// group when byGroup; params receives the values it binds.
QString GetPrintBillLinesSql(const QString& billCode, const QString& detailTable, bool newOnly, bool byGroup,
                             QVariantList& params);
// dict becomes the parameters: "v_"/"c_" + the lower-case columns of the order's vendor and customer
// rows (with corpcode and corpname), "l_" + each company information code, and for kind 58 "zz_" +
// the columns of the first component line and "zz_zzcxtype". A failure is logged and ends the filling
// (a missing column only skips itself). Always false.
bool BuildRptParm(RptParms& dict, const clsOrder& order, long orderType, const QString& detailTable);

} // namespace mdlJxc
