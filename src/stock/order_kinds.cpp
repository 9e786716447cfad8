/*
 * Maps an order kind to its tables and reads a kind's configuration row and a stored order header.
 * The table choice is pure number ranges, and an empty name means the kind has no such table.
 * Configuration comes from gDbSys, order headers from the account set's connection in gSession.
 * Both readers run inside an ErrorBlock, so a missing connection or a failed query is raised
 * there.
 */
#include "stock/order_kinds.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/grid_load.h"
#include "platform/db/vollex11_conn.h"
#include "stock/order_header.h"

namespace mdlJxc {

// The ranges leave out exactly 20 and 60, which fall through to the empty name. Negative kinds
// take the first branch, and a kind above 60 without a case of its own, such as 102, gets JXC_SFB.
QString GetOrderTblName(long orderType) {
    const long n = orderType;
    if (n < 20) return QStringLiteral("JXC_Order");
    if (n > 20 && n < 60) return QStringLiteral("JXC_IOCK");
    if (n > 60) {
        switch (n) {
        case 101:
            return QStringLiteral("JXC_SQD");
        case 4701:
            return QStringLiteral("SC_JHD");
        case 4702:
            return QStringLiteral("SC_JGD");
        case 4703:
            return QStringLiteral("SC_FYD");
        case 4704:
            return QStringLiteral("SC_YSD");
        case 5101:
            return QStringLiteral("CW_Cert");
        default:
            return QStringLiteral("JXC_SFB");
        }
    }
    return QString();
}

// The ranges must stay in step with GetOrderTblName, or a header would be paired with another
// family's lines. Kind 4701 has a header table but no lines, so callers must test for an empty
// name.
QString GetOrderDetailTblName(long orderType) {
    const long n = orderType;
    if (n < 20) return QStringLiteral("JXC_OrderCJB");
    if (n > 20 && n < 60) return QStringLiteral("JXC_IOCKCJB");
    if (n > 60) {
        switch (n) {
        case 101:
            return QStringLiteral("JXC_SQDetail");
        case 4701:
            return QString();
        case 4702:
            return QStringLiteral("SC_JGDetail");
        case 4703:
            return QStringLiteral("SC_FYDetail");
        case 4704:
            return QStringLiteral("SC_YSDetail");
        case 5101:
            return QStringLiteral("CW_CertDetail");
        default:
            return QStringLiteral("JXC_SFDetail");
        }
    }
    return QString();
}

bool LinesHoldAuditFlag(const QString& detailTable) {
    static const QStringList goodsLines = {QStringLiteral("JXC_OrderCJB"), QStringLiteral("JXC_IOCKCJB"),
                                           QStringLiteral("SC_JGDetail"), QStringLiteral("SC_FYDetail"),
                                           QStringLiteral("SC_YSDetail")};
    // An empty name, as kind 4701 yields, is in no entry and gives false.
    return goodsLines.contains(detailTable, Qt::CaseInsensitive);
}

QString OrderTblOrRaise(long orderType) {
    const QString table = GetOrderTblName(orderType);
    if (table.isEmpty())
        throw vb::VbError(vb::ErrNo::InvalidArgument, QStringLiteral("单据类型%1没有单据表").arg(orderType));
    return table;
}

namespace {

// A whole-number column of OrderList: an empty or non-numeric value ends the reading there.
long orderListWhole(const QString& text) {
    if (const std::optional<qint32> v = mdlConvert::WholeOf(text)) return *v;
    throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
}

} // namespace

void InitOrderInfo(long key, long& childGridType, QString& caption, long& softID, long& inOutType,
                   QString& preCode, QString& format, long& relGridType, QString& parentPath,
                   QString& rptFileName) {
    ErrorBlock("mdlJXC", "InitOrderInfo", QString(), [&] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置库未打开"));
        RecordsetPtr rs =
            gDbSys->OpenOrRaise(QStringLiteral("Select * From OrderList Where ID =?"), {qlonglong(key)});
        if (rs->EOF_()) return;
        auto text = [&](const char* column, auto&& assign) {
            const QString name = QString::fromLatin1(column);
            if (!rs->HasField(name)) return; // a column the table lacks keeps the caller's value
            assign(name, mdlGridEx::GridCellText(rs->Value(name)));
        };
        auto whole = [&](long& out) {
            return [&out](const QString&, const QString& t) { out = orderListWhole(t); };
        };
        auto plain = [](QString& out) { return [&out](const QString&, const QString& t) { out = t; }; };
        // The order of these reads matters. A bad whole number throws out of the block, so with an
        // unreadable SoftID the grid type and caption are already set, while InOutType and
        // everything after it keep the caller's values.
        text("ChildGridType", whole(childGridType));
        text("Caption", plain(caption));
        text("SoftID", whole(softID));
        text("InOutType", whole(inOutType));
        // Read leniently, unlike the other numbers: a text without a usable number becomes 0 and
        // the later columns are still read.
        text("RelGridType",
             [&](const QString&, const QString& t) { relGridType = mdlConvert::LeadingOf(t).value_or(0); });
        text("PreCode", plain(preCode));
        text("RptFileName", plain(rptFileName));
        text("ParentPath", plain(parentPath));
        text("Format", plain(format));
        rs->Close();
    });
}

// order.Code must be set before the call; it is the search key as well as part of what gets
// loaded.
bool GetOrderInfo(clsOrder& order, long orderType, std::shared_ptr<vdb::Recordset>& rs) {
    return ErrorBlock("mdlJXC", "GetOrderInfo", QString(), false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
        // Kinds share tables (21 and 22 both live in JXC_IOCK), so the number alone could find
        // another kind's order. A kind without a table raises before rs is assigned; when no row
        // matches, rs still holds the opened empty set.
        rs = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From ") + OrderTblOrRaise(orderType) +
                                              QStringLiteral(" where OrderType =? And Code =?"),
                                          {qlonglong(orderType), order.Code});
        if (rs->EOF_()) return false;
        order.Serial(true, *rs);
        return true;
    });
}

} // namespace mdlJxc
