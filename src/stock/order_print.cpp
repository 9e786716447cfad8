/*
 * Supplies what an order or bill printout needs: header record sets, the query text for the lines
 * with its bound values, and a dictionary of report parameters. The header functions open their
 * record sets themselves, while the line functions only build text and fill params for the caller
 * to run. Table names are joined into the statements after a plain-name check, and codes and
 * partner names are bound. The header functions let errors reach the caller, whereas BuildRptParm
 * runs inside an ErrorBlock.
 */
#include "stock/order_print.h"

#include "app/session.h"
#include "core/error_block.h"
#include "data/grid_load.h"
#include "data/type_lists.h"
#include "platform/db/vollex11_conn.h"
#include "stock/order_header.h"

namespace mdlJxc {

namespace {

vdb::Vollex11Conn& printConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// A table name cannot be bound as a value, so it is checked before it becomes part of a statement.
// The result refers to the caller's own string, which must outlive it.
const QString& printTable(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名：") + name);
    return name;
}

// A key added twice ends the filling, as any failure but a missing column does.
void addParm(RptParms& dict, const QString& key, const QString& value) {
    if (!dict.Add(key, value))
        throw vb::VbError(457, QStringLiteral("此键已与该集合的一个元素相关联：") + key);
}

// Every column of the first row under prefix + its lower-case name; skip names a caller adds itself.
void addRowParms(RptParms& dict, vdb::Recordset& rs, const QString& prefix, const QStringList& skip = {}) {
    // Reads the current record without an end test, so callers check EOF_ first. Names are lowered
    // to make the keys independent of the column's spelling in the database.
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const QString name = rs.FieldAt(i).Name.toLower();
        if (skip.contains(name)) continue;
        addParm(dict, prefix + name, mdlGridEx::GridCellText(rs.Value(i)));
    }
}

// The partner's row: its own columns, then its code and name as corpcode and corpname.
void addPartnerParms(RptParms& dict, const QString& table, const QString& name, const QString& prefix) {
    // An order without this partner, or with a name that is not found, simply adds no keys under
    // the prefix.
    if (name.isEmpty()) return;
    RecordsetPtr rs = printConn().OpenOrRaise(
        QStringLiteral("Select * From ") + table + QStringLiteral(" Where Name=?"), {name});
    if (rs->EOF_()) return;
    // The two names are skipped because they are added below from Code and Name. A partner table
    // with a column of either name would otherwise produce the same key twice and end the filling.
    addRowParms(dict, *rs, prefix, {QStringLiteral("corpcode"), QStringLiteral("corpname")});
    addParm(dict, prefix + QStringLiteral("corpcode"),
            mdlGridEx::GridCellText(rs->Value(QStringLiteral("Code"))));
    addParm(dict, prefix + QStringLiteral("corpname"),
            mdlGridEx::GridCellText(rs->Value(QStringLiteral("Name"))));
}

} // namespace

std::shared_ptr<vdb::Recordset> GetPrintOrderSql(const clsOrder& order, const QString& headerTable,
                                                 long orderType) {
    const QString& t = printTable(headerTable);
    QString sql;
    const QString prefix = t.left(2).toUpper();
    // Kind 56 and tables starting with SC or CW get the bare header row without the type texts.
    // The prefix was upper-cased, so "sc_" tables match too.
    if (orderType == 56 || prefix == QLatin1String("SC") || prefix == QLatin1String("CW")) {
        sql = QStringLiteral("SELECT %1.* FROM %1 WHERE %1.Code=?").arg(t);
    } else {
        // An order without a receipt, payment or refund type still prints its header, the texts empty.
        sql = QStringLiteral(
                  "SELECT %1.*, S.SKTypeEx, F.FKTypeEx, T.TKTypeEx FROM ((%1 LEFT JOIN Pub_SFType AS S "
                  "ON %1.SKType = S.SKType) LEFT JOIN Pub_SFType AS F ON %1.FKType = F.FKType) LEFT "
                  "JOIN Pub_SFType AS T ON %1.TKType = T.TKType WHERE %1.Code=?")
                  .arg(t);
    }
    return printConn().OpenOrRaise(sql, {order.Code});
}

std::shared_ptr<vdb::Recordset> GetPrintBillSql(const QString& billCode, const QString& headerTable, long msgID) {
    // Held in a local variable because printTable returns a reference to its argument, which must
    // still exist when the query is built.
    const QString table = msgID == 1164 ? QStringLiteral("Hotel_BKKD") : headerTable;
    const QString& t = printTable(table);
    return printConn().OpenOrRaise(QStringLiteral("SELECT * FROM %1 WHERE BillCode=?").arg(t), {billCode});
}

QString GetPrintBillLinesSql(const QString& billCode, const QString& detailTable, bool newOnly, bool byGroup,
                             QVariantList& params) {
    const QString& d = printTable(detailTable);
    // Replaces whatever params held, so the list matches this statement's single placeholder.
    params = {billCode};
    QString q = QStringLiteral("SELECT * FROM %1 Where BillCode =?").arg(d);
    // Null counts as not printed, just like 0.
    if (newOnly) q += QStringLiteral(" And (PrintFlag Is Null Or PrintFlag=0)");
    return q + (byGroup ? QStringLiteral(" Order By GroupName, OrderNo, ID") : QStringLiteral(" Order By OrderNo, ID"));
}

QString GetPrintDetailSql(const clsOrder& order, long orderType, const QString& detailTable, long mergeFlag,
                          QVariantList& params) {
    const QString& d = printTable(detailTable);
    params = {order.Code};
    // Only these two tables, compared without regard to case, get the price and goods-group
    // columns. Others are read as they are, in line order.
    const bool goods = d.compare(QLatin1String("JXC_OrderCJB"), Qt::CaseInsensitive) == 0 ||
                       d.compare(QLatin1String("JXC_IOCKCJB"), Qt::CaseInsensitive) == 0;
    if (!goods) {
        // These lines are read through the view v_JXC_SQDetail instead of the table.
        const QString from = d.compare(QLatin1String("JXC_SQDetail"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("v_JXC_SQDetail")
                                 : d;
        return QStringLiteral("SELECT * FROM %1 Where BillCode =? Order By OrderNo").arg(from);
    }
    // Merging is decided before the kind is looked at. Cess is not a grouping column, so each line
    // contributes at its own rate: amounts 2 and 3 at a CJPrice of 10 and a Cess of 13 give 2.6 +
    // 3.9 = 6.5.
    if (mergeFlag == 1)
        // The tax of a merged line is its amount at the deal price times the rate.
        return QStringLiteral(
                   "Select CLCode,CodeEx,CLName,XHType,Unit,OriginPrice,Price,CJPrice,Sum(Amount) As "
                   "Amount,Sum(OriginPrice*Amount) As SumHK,Sum(Price*Amount) As SumP,"
                   "Sum(Amount*CJPrice*Cess/100) As SumCess From %1 Where BillCode =? Group By "
                   "CLCode,CodeEx,CLName,XHType,Unit,OriginPrice,Price,CJPrice Order By CLCode")
            .arg(d);
    // The goods' group comes first: a line table's own GroupName column would otherwise answer by name.
    QString q;
    // Kind 56 adds the difference of the two amounts, so a PDAmount of 8 against an Amount of 10
    // gives a QMAmount of -2. Its SumHK is SumP less SumCess, not price times amount.
    if (orderType == 56) {
        q = QStringLiteral(
                "SELECT V.GroupName, J.*,J.PDAmount-J.Amount As QMAmount, SumP-SumCess As SumHK FROM %1 AS "
                "J LEFT JOIN v_PubCJB AS V ON J.CLCode = V.Code Where BillCode =?")
                .arg(d);
    } else {
        q = QStringLiteral(
                "SELECT V.GroupName, J.*,OriginPrice*J.Amount As SumHK FROM %1 AS J LEFT JOIN v_PubCJB "
                "AS V ON J.CLCode = V.Code Where BillCode =?")
                .arg(d);
        // The rows with IsZZCX=1 are left out here because BuildRptParm hands the first of them to
        // the report as "zz_" parameters.
        if (orderType == 58) q += QStringLiteral(" And J.IsZZCX=0");
        if (orderType == 57) q += QStringLiteral(" And IOType<0");
    }
    return q + QStringLiteral(" Order By J.OrderNo");
}

bool BuildRptParm(RptParms& dict, const clsOrder& order, long orderType, const QString& detailTable) {
    // Emptied first, since keys left from an earlier order would collide with the new ones.
    dict.Clear();
    ErrorBlock("mdlJXC", "BuildRptParm", order.Code, [&] {
        // The separate prefixes let vendor and customer rows share column names without clashing.
        addPartnerParms(dict, QStringLiteral("Pub_Vender"), order.Vender, QStringLiteral("v_"));
        addPartnerParms(dict, QStringLiteral("Pub_Customer"), order.Customer, QStringLiteral("c_"));
        RecordsetPtr info = printConn().OpenOrRaise(QStringLiteral("Select * From Sys_Info"));
        // Codes are lowered before they become keys, so two codes that differ only in case would
        // count as a duplicate and stop the filling.
        for (; !info->EOF_(); info->MoveNext())
            addParm(dict, QStringLiteral("l_") + info->Value(QStringLiteral("Code")).toString().toLower(),
                    mdlGridEx::GridCellText(info->Value(QStringLiteral("Cont"))));
        // Leaves only the lambda; the function itself goes on to its return below.
        if (orderType != 58) return;
        RecordsetPtr zz = printConn().OpenOrRaise(QStringLiteral("SELECT *,CJPrice*Amount As SumHK FROM ") +
                                                      printTable(detailTable) +
                                                      QStringLiteral(" Where BillCode =? And IsZZCX=1"),
                                                  {order.Code});
        if (!zz->EOF_()) addRowParms(dict, *zz, QStringLiteral("zz_"));
        // Added even when no component line was found, so the report has the type text either way.
        // 0 gives 组装单, any other value 拆卸单.
        addParm(dict, QStringLiteral("zz_zzcxtype"),
                order.ZZCXType == 0 ? QStringLiteral("组装单") : QStringLiteral("拆卸单"));
    });
    return false;
}

} // namespace mdlJxc
