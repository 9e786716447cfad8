/*
 * Builds the SELECT statements behind the related-orders picker: the orders a calling kind may
 * reference, the lines of one of them, and the conditions from search fields. listingOf turns the
 * calling kind and a hint into a table, a partner and the kinds to list; BuildRelOrderQuery then
 * chooses the statement by table and adds the caller's conditions. Table and column names are
 * joined into the text after a plain-name check, while search values go into a list bound to the
 * question marks. That list must be filled in the order in which the marks appear.
 */
#include "stock/order_form/order_refs_query.h"

#include "core/error_block.h"
#include "data/pop_code_list.h"
#include "data/type_lists.h"

namespace mdlRelOrder {

namespace {

// Returns the reference it was given, so the name must outlive the result; in BuildRelOrderQuery
// it refers to l.table, which must stay unchanged from there on.
const QString& plainOrRaise(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的名称：") + name);
    return name;
}

// How a calling kind lists: its table, the partner it is limited to, the kinds listed and the
// referenced kind.
struct Listing {
    QString table;
    enum Partner { None, Vendor, Customer, Approved, Workshop } partner = None;
    QVector<long> kinds;
    long relKind = 0;
};

// The hint h picks among the listings of one calling kind; a hint the case does not test falls to
// its last return. Kind 1 with 9 lists approved orders of kind 9, with 0 the vendor's orders of
// kind 5. False means the kind has no listing, and l is left as it was.
bool listingOf(long kind, long h, Listing& l) {
    auto set = [&l](const char* table, Listing::Partner p, QVector<long> kinds, long rel) {
        l.table = QString::fromLatin1(table);
        l.partner = p;
        l.kinds = std::move(kinds);
        l.relKind = rel;
        return true;
    };
    switch (kind) {
    case 1:
        if (h == 2) return set("JXC_Order", Listing::None, {2}, 2);
        if (h == 32) return set("JXC_Order", Listing::None, {32}, 32);
        if (h == 9) return set("JXC_Order", Listing::Approved, {9}, 9);
        return set("JXC_Order", Listing::Vendor, {5}, 5);
    case 2:
    case 48:
        return set("JXC_Order", Listing::Customer, {3}, 3);
    case 5: {
        const long k = h != 0 ? 32 : 7;
        return set("JXC_Order", Listing::None, {k}, k);
    }
    case 7:
    case 32:
        return set("JXC_Order", Listing::None, {7}, 7);
    case 31:
        if (h == 32) return set("JXC_Order", Listing::None, {32}, 1);
        return set("JXC_Order", Listing::Vendor, {1}, 1);
    case 33:
        return set("JXC_IOCK", Listing::Vendor, {31, 36}, 31);
    case 41:
        return set("JXC_Order", Listing::Customer, {2}, 2);
    case 42:
        return set("JXC_IOCK", Listing::Customer, {41, 44}, 41);
    case 45:
        return set("JXC_IOCK", Listing::Customer, {43}, 43);
    case 51: {
        const long k = (h == 6 || h == 11) ? h : 7;
        return set("JXC_Order", Listing::None, {k}, k);
    }
    case 71:
        if (h == 101) return set("JXC_SQD", Listing::None, {101}, 101);
        return set("JXC_IOCK", Listing::Vendor, {31}, 31);
    case 81:
        return set("JXC_IOCK", Listing::Customer, {41, 45}, 41);
    case 101:
        return set("JXC_IOCK", Listing::None, {31}, 31);
    case 4702:
        if (h == 4701) return set("SC_JHD", Listing::None, {}, 4701);
        return set("JXC_OrderCJB", Listing::None, {}, 4701);
    case 4703:
        return set("SC_YSD", Listing::Workshop, {}, 0);
    case 4704:
        return set("SC_JGD", Listing::Workshop, {}, 4702);
    default:
        return false;
    }
}

} // namespace

RelQuery BuildRelOrderQuery(const RelQueryInput& in) {
    RelQuery q;
    Listing l;
    if (in.orderType == -1) {
        l.table = in.tableRel;
    } else if (!listingOf(in.orderType, in.hint, l)) {
        return q;
    }
    const QString& t = plainOrRaise(l.table);
    QVariantList v;
    // The kind condition: the partner, then the kinds listed.
    QString c;
    switch (l.partner) {
    case Listing::Vendor:
        // The text ends in "And" because a kind list follows: each vendor, customer and approved
        // listing has at least one kind. Kind 42 gives "Customer =? And (OrderType =? Or OrderType
        // =?)" with the customer, 41 and 44.
        c = QStringLiteral("Vender =? And ");
        v << in.vender;
        break;
    case Listing::Customer:
        c = QStringLiteral("Customer =? And ");
        v << in.customer;
        break;
    case Listing::Approved:
        c = QStringLiteral("AuthStatus =? And ");
        v << QStringLiteral("办理审结");
        break;
    case Listing::Workshop:
        // An empty workshop sets no limit, and the SCCJ condition ends without "And" because
        // workshop listings have no kinds.
        if (!in.customer.isEmpty()) {
            c = QStringLiteral("SCCJ =?");
            v << in.customer;
        }
        break;
    case Listing::None:
        break;
    }
    if (!l.kinds.isEmpty()) {
        QStringList parts;
        for (long k : l.kinds) {
            parts << QStringLiteral("OrderType =?");
            v << qlonglong(k);
        }
        c += QLatin1Char('(') + parts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
    }
    QString sql;
    const long kind = in.orderType;
    if (kind == -1) {
        sql = QStringLiteral("Select * From ") + t + QStringLiteral(" Where 1=1");
    } else if (t.compare(QLatin1String("JXC_Order"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("JXC_SQD"), Qt::CaseInsensitive) == 0) {
        // c is never empty here, as each listing on these two tables names a kind.
        sql = QStringLiteral("Select * From ") + t + QStringLiteral(" Where FlagF=0 And ") + c;
        const bool requests = t.compare(QLatin1String("JXC_SQD"), Qt::CaseInsensitive) == 0;
        q.tableSub = requests ? QStringLiteral("v_JXC_SQDetail") : QStringLiteral("JXC_OrderCJB");
        q.subGridType = requests ? 37 : 120;
    } else if (t.compare(QLatin1String("JXC_IOCK"), Qt::CaseInsensitive) == 0) {
        // For kinds 33 and 42 settled bills are listed too. For the others an open rest is needed:
        // a total of 500 with 300, 0 and 150 taken off leaves 50 and is listed; with 200 in place
        // of 150 it leaves 0 and is not.
        if (kind == 33 || kind == 42)
            sql = QStringLiteral("Select * , (TotalPrice-YSFMoney-YTMoney) As WSFMoney From ") + t +
                  QStringLiteral(" Where FlagF=0 And ") + c;
        else
            sql = QStringLiteral("Select * , (TotalPrice-YSFMoney-YTMoney-YUSFK) As WSFMoney From ") + t +
                  QStringLiteral(" Where (TotalPrice-YSFMoney-YTMoney-YUSFK)>0 And FlagF=0 And ") + c;
        q.tableSub = QStringLiteral("JXC_IOCKCJB");
        q.subGridType = 120;
    } else if (t.compare(QLatin1String("SC_JHD"), Qt::CaseInsensitive) == 0) {
        sql = QStringLiteral("Select * ,(JHAmount-YXDAmount) As BCAmount From SC_JHD Where (JHAmount-YXDAmount)>0 "
                             "And FlagE=0");
    } else if (t.compare(QLatin1String("SC_JGD"), Qt::CaseInsensitive) == 0) {
        sql = QStringLiteral("Select * From SC_JGD Where FlagF=0") + (c.isEmpty() ? QString() : QStringLiteral(" And ") + c);
    } else if (t.compare(QLatin1String("JXC_OrderCJB"), Qt::CaseInsensitive) == 0) {
        // Open sales-order lines with their order's header columns, as one row source so that the
        // search and the audit, void and bill-maker conditions name the header's columns.
        sql = QStringLiteral(
            "Select * From (Select C.ID, C.CLCode, C.CLName, C.XHType, C.Unit, C.Color, C.SizeEx, C.Amount, "
            "C.YXDAmount, C.Price, C.Remark, C.BillCode, M.OrderType, M.Code, M.OrderCaption, M.BillDate, "
            "M.Customer, M.CustomerCode, M.CheckFlag, M.FlagE, M.BillMan, M.ID As MID, "
            "C.Amount-C.YXDAmount As BCAmount From JXC_OrderCJB As C Inner Join JXC_Order AS M On "
            "C.BillCode=M.Code Where M.OrderType =? And (C.Amount-C.YXDAmount)>0) As Q Where 1=1");
        // This is the first value in the list, as the listing has no partner or kinds, and its
        // mark stands in the inner Select, ahead of those added below.
        v << qlonglong(2);
    } else if (t.compare(QLatin1String("SC_YSD"), Qt::CaseInsensitive) == 0) {
        // Acceptance lines with their header's number, date and workshop.
        sql = QStringLiteral(
            "Select * From (Select D.ID, D.CLCode, D.CLName, D.XHType, D.Unit, D.Amount, D.Price, D.Remark, "
            "D.BillCode, C.Code, C.OrderType, C.BillDate, C.SCCJ, C.CheckFlag, C.FlagE, C.BillMan, "
            "C.TotalPrice, C.ID As MID From SC_YSD As C Inner Join SC_YSDetail As D On C.Code=D.BillCode "
            "Where C.FlagF=0) As Q Where ") +
              (c.isEmpty() ? QStringLiteral("1=1") : c);
    } else {
        sql = QStringLiteral("Select * From ") + t + QStringLiteral(" Where 1=1");
    }
    // cond has to come without a leading "And"; it can be joined on because each statement above
    // already ends in a Where condition.
    if (!in.cond.trimmed().isEmpty()) {
        sql += QStringLiteral(" And ") + in.cond;
        v += in.condValues;
    }
    if (in.yyCheck) sql += QStringLiteral(" And CheckFlag>0 ");
    if (t.startsWith(QLatin1String("JXC"), Qt::CaseInsensitive)) {
        if (in.dbVer > 10) sql += QStringLiteral(" And FlagE>-1 ");
        if (!in.billMan.isEmpty()) {
            sql += QStringLiteral(" And BillMan=?");
            v << in.billMan;
        }
    }
    // The joined sources carry the header's ID as MID; sorting by it first keeps the lines of one
    // order together.
    sql += sql.contains(QLatin1String("As MID")) ? QStringLiteral(" Order By MID, ID") : QStringLiteral(" Order By ID");
    q.ok = true;
    q.sql = sql;
    q.values = v;
    q.table = t;
    q.relKind = l.relKind;
    return q;
}

QString RelLinesSql(const QString& tableSub, long subGridType) {
    const QString& t = plainOrRaise(tableSub);
    // Type 37 is what BuildRelOrderQuery sets for request lines; those come without the open
    // quantity, the other types with it, such as 10 less 4 as 6.
    if (subGridType == 37) return QStringLiteral("Select * From ") + t + QStringLiteral(" Where BillCode=? Order By ID");
    return QStringLiteral("Select * ,Amount-AmountExec As UnAmountExec From ") + t +
           QStringLiteral(" Where BillCode=? Order By ID");
}

// Turns the filled search fields into conditions, each starting with " And ", and appends a value
// for every mark. deptRefused is only ever set to true, so the caller must clear it beforehand.
QString FieldCondition(const QVector<ConditionRow>& rows, const ConditionContext& ctx, QVariantList& values,
                       bool* deptRefused) {
    QString r;
    const QString like = QStringLiteral(" Like ? Escape '!'");
    for (const ConditionRow& row : rows) {
        if (row.text.isEmpty() || row.text == QStringLiteral("所有")) continue;
        // A key goes into the text itself, so one that is not a plain name is dropped without an
        // error, unlike a bad table name.
        if (!mdlSystem::IsPlainName(row.key)) continue;
        const QString& key = row.key;
        const QString lower = key.toLower();
        if (row.dataType == 3 || row.dataType == 5 || lower == QLatin1String("groupid")) {
            if (!row.itemData.isValid()) continue;
            r += QStringLiteral(" And ") + key + QStringLiteral("=?");
            values << row.itemData;
        } else if (row.dataType == 11) {
            continue;
        } else if (lower == QLatin1String("barcode") && ctx.barcodeRange) {
            // One text is bound twice: it must lie between CusText1 and CusText2, both ends
            // included.
            r += QStringLiteral(" And CusText1<=? And CusText2>=?");
            values << row.text << row.text;
        } else if (lower == QLatin1String("outdepartment")) {
            QString dept = row.text;
            // Admins and users with no department of their own may search any department; anyone
            // else who asks for a different one gets their own instead, and the caller is told.
            if (!(ctx.admin || ctx.curDept.isEmpty() || row.text == ctx.curDept)) {
                dept = ctx.curDept;
                if (deptRefused) *deptRefused = true;
            }
            r += QStringLiteral(" And ") + key + like;
            values << mdlGridEx::LikeContainsPattern(dept);
        } else if (row.text.contains(QLatin1Char(';'))) {
            // "a;b" becomes two Like conditions joined by Or, with one pattern for each part. The
            // brackets keep the Or from loosening the conditions before it.
            QStringList alts;
            for (const QString& part : row.text.split(QLatin1Char(';'))) {
                alts << key + like;
                values << mdlGridEx::LikeContainsPattern(part);
            }
            r += QStringLiteral(" And (") + alts.join(QStringLiteral(" Or ")) + QLatin1Char(')');
        } else if (ctx.sqlLike) {
            r += QStringLiteral(" And ") + key + like;
            values << mdlGridEx::LikeContainsPattern(row.text);
        } else {
            r += QStringLiteral(" And ") + key + QStringLiteral("=?");
            values << row.text;
        }
    }
    return r;
}

} // namespace mdlRelOrder
