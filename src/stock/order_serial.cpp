// The order header and one header row: columns matched by their lower-cased names, in the record
// set's own column order, so the discount column works on the totals as far as they were read.
#include "stock/order_header.h"

#include "core/dates.h"
#include "core/text_convert.h"
#include "data/grid_load.h"
#include "data/row_guard.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <optional>

namespace {

using HdrLoad = void (*)(clsOrder&, const QString&);
using HdrSave = std::optional<QVariant> (*)(clsOrder&); // nothing: the column is left as it is

// One mapping between a column and the order. The hooks are plain function pointers, so the
// lambdas in the table cannot capture anything. The save hook takes the order non-const because
// the billdate entry fills the member while saving.
struct HdrColumn {
    const char* name;
    HdrLoad load; // null: not read (the column goes to the companions)
    HdrSave save; // null: not written (the column goes to the companions)
};

// A conversion that cannot be made leaves the field as it was: the loaders raise and Serial moves on.
[[noreturn]] void hdrRefuse(const QString& text) {
    throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：%1").arg(text));
}

double hdrNumber(const QString& text) {
    return mdlConvert::ValOf(text);
}

// Goes through hdrNumber first and refuses when the resulting number has no qint32 form;
// hdrStrictWhole hands over the text itself instead.
long hdrWhole(const QString& text) {
    const std::optional<qint32> v = mdlConvert::WholeOfNumber(hdrNumber(text));
    if (!v) hdrRefuse(text);
    return *v;
}

long hdrStrictWhole(const QString& text) {
    const std::optional<qint32> v = mdlConvert::WholeOf(text);
    if (!v) hdrRefuse(text);
    return *v;
}

// Surrounding blanks are accepted, but the rest must be a number as a whole: " 12.5 " gives 12.5,
// while "12abc" and an empty text are refused, so an empty cell leaves the member at its earlier
// value.
double hdrStrictNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) hdrRefuse(text);
    return v;
}

// An empty text becomes "nothing", which makes Serial skip the column, so no empty text is offered
// to a date column. The row then keeps whatever the column already held.
std::optional<QVariant> hdrUnlessEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return QVariant(text);
}

// Text passes unchanged both ways, and an empty member is written as an empty text, unlike
// HDR_DATE.
#define HDR_TEXT(col, member)                                                                                \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = t; },                                            \
            [](clsOrder& o) { return std::optional<QVariant>(QVariant(o.member)); }                          \
    }
// Loads like HDR_TEXT but saves through hdrUnlessEmpty, so emptying the member does not clear a
// date the row already holds.
#define HDR_DATE(col, member)                                                                                \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = t; },                                            \
            [](clsOrder& o) { return hdrUnlessEmpty(o.member); }                                             \
    }
// The member may be of another numeric type; the cast to double fixes the type of the variant that
// Serial offers to the column.
#define HDR_NUMBER(col, member)                                                                              \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = hdrNumber(t); },                                 \
            [](clsOrder& o) { return std::optional<QVariant>(QVariant(double(o.member))); }                  \
    }
// Saves like HDR_NUMBER; the difference is in loading, where a text that is not wholly a number is
// refused and the member stays as it was.
#define HDR_STRICT_NUMBER(col, member)                                                                       \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = hdrStrictNumber(t); },                           \
            [](clsOrder& o) { return std::optional<QVariant>(QVariant(double(o.member))); }                  \
    }
// The value is narrowed to int for the variant, which matches loading, where hdrWhole lets through
// no more than a qint32.
#define HDR_WHOLE(col, member)                                                                               \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = hdrWhole(t); },                                  \
            [](clsOrder& o) { return std::optional<QVariant>(QVariant(int(o.member))); }                     \
    }
#define HDR_STRICT_WHOLE(col, member)                                                                        \
    HdrColumn {                                                                                              \
        col, [](clsOrder& o, const QString& t) { o.member = hdrStrictWhole(t); },                            \
            [](clsOrder& o) { return std::optional<QVariant>(QVariant(int(o.member))); }                     \
    }

// Keys must be lower case, since Serial lowers the column name before the lookup, and unique,
// since a later duplicate would replace the earlier one in the hash. The order of entries has no
// effect: the record set decides the sequence. A null hook makes an entry one-way: id is loaded
// but not written, objid and jstypeex are written but not loaded. Both agio and yhagio load into
// Agio, and agio alone writes it back.
const HdrColumn kHdrColumns[] = {
    {"id", [](clsOrder& o, const QString& t) { o.ID = hdrStrictWhole(t); }, nullptr},
    {"objid", nullptr, [](clsOrder& o) { return std::optional<QVariant>(QVariant(int(o.ObjID))); }},
    HDR_TEXT("code", Code),
    HDR_TEXT("relbillcode", RelBillCode),
    HDR_TEXT("indepartment", InDepartMent),
    HDR_TEXT("outdepartment", OutDepartMent),
    HDR_TEXT("customercode", CustomerCode),
    HDR_TEXT("vender", Vender),
    HDR_TEXT("customer", Customer),
    HDR_TEXT("linkman", LinkMan),
    HDR_TEXT("linkcall", LinkCall),
    HDR_TEXT("corpaddress", CorpAddress),
    HDR_TEXT("corpfax", CorpFax),
    HDR_TEXT("headship", HeadShip),
    HDR_DATE("dhdate", DHDate),
    HDR_DATE("jhdate", JHDate),
    HDR_TEXT("jhaddress", JHAddress),
    HDR_NUMBER("totalsumhk", TotalSumHK),
    HDR_NUMBER("totalprice", TotalPrice),
    HDR_NUMBER("yusfk", YUSFK),
    HDR_NUMBER("realsfmoney", RealSFMoney),
    HDR_WHOLE("flage", FlagE),
    HDR_NUMBER("bcsfmoney", BCSFMoney),
    {"jstypeex", nullptr, [](clsOrder& o) { return std::optional<QVariant>(QVariant(o.JSTypeEx)); }},
    HDR_NUMBER("ysfmoney", YSFMoney),
    HDR_NUMBER("ytmoney", YTMoney),
    HDR_TEXT("empcode", EmpCode),
    HDR_TEXT("empman", EmpMan),
    HDR_TEXT("bgman", BGMan),
    HDR_TEXT("ysman", YSMan),
    HDR_WHOLE("checkflag", CheckFlag),
    HDR_TEXT("oldcode", OldCode),
    HDR_TEXT("checkcode", CheckCode),
    HDR_TEXT("moneytype", MoneyType),
    HDR_WHOLE("flagy", FlagY),
    HDR_WHOLE("flagf", FlagF),
    HDR_TEXT("ddstate", DDState),
    HDR_TEXT("remark", Remark),
    HDR_TEXT("ordercaption", OrderCaption),
    HDR_TEXT("shtype", SHType),
    HDR_STRICT_WHOLE("jhqx", JHQX),
    HDR_TEXT("inck", InCK),
    HDR_TEXT("branch", Branch),
    HDR_TEXT("outck", OutCK),
    HDR_TEXT("srtype", SRType),
    HDR_TEXT("zctype", ZCType),
    HDR_TEXT("custom1", Custom1),
    HDR_TEXT("custom2", Custom2),
    HDR_TEXT("custom3", Custom3),
    HDR_TEXT("custom4", Custom4),
    HDR_TEXT("custom5", Custom5),
    HDR_TEXT("custom6", Custom6),
    HDR_TEXT("custom7", Custom7),
    HDR_TEXT("custom8", Custom8),
    HDR_TEXT("custom9", Custom9),
    HDR_TEXT("custom10", Custom10),
    HDR_TEXT("htcode", HTCode),
    HDR_TEXT("projname", ProjName),
    HDR_TEXT("inaccount", InAccount),
    HDR_TEXT("outaccount", OutAccount),
    HDR_TEXT("fkmode", FKMode),
    HDR_TEXT("skmode", SKMode),
    HDR_STRICT_WHOLE("fktype", FKType),
    HDR_STRICT_WHOLE("sktype", SKType),
    HDR_WHOLE("tktype", TKType),
    HDR_TEXT("fktypet", FKTypeT),
    HDR_TEXT("sktypet", SKTypeT),
    HDR_TEXT("tktypet", TKTypeT),
    HDR_WHOLE("jstype", JSType),
    HDR_WHOLE("sfktimelimit", SFKTimeLimit),
    HDR_TEXT("agiotype", AgioType),
    HDR_STRICT_NUMBER("agio", Agio),
    {"yhagio", [](clsOrder& o, const QString& t) { o.Agio = hdrStrictNumber(t); }, nullptr},
    HDR_STRICT_NUMBER("cess", Cess),
    HDR_TEXT("changetype", ChangeType),
    HDR_WHOLE("inouttype", InOutType),
    HDR_TEXT("invoicetype", InvoiceType),
    HDR_WHOLE("zzcxtype", ZZCXType),
    HDR_NUMBER("totaljf", TotalJF),
    HDR_STRICT_WHOLE("flowid", FlowID),
    HDR_TEXT("authstatus", AuthStatus),
    HDR_TEXT("billman", BillMan),
    {"billdate", [](clsOrder& o, const QString& t) { o.BillDate = t; },
     [](clsOrder& o) {
         // An order saved without a bill date gets the current time. It is stored in the member
         // too, so the object and the row carry the same value afterwards.
         if (o.BillDate.isEmpty()) o.BillDate = FmtDateTime(mdlSystem::Now());
         return std::optional<QVariant>(QVariant(o.BillDate));
     }},
    HDR_TEXT("authman", AuthMan),
    HDR_DATE("authdate", AuthDate),
    {"ordertype", [](clsOrder& o, const QString& t) { o.SetOrderType(hdrWhole(t)); },
     [](clsOrder& o) { return std::optional<QVariant>(QVariant(int(o.OrderType()))); }},
    {"yhmoney", [](clsOrder& o, const QString& t) { o.SetYHMoney(hdrNumber(t)); },
     [](clsOrder& o) { return std::optional<QVariant>(QVariant(o.YHMoney())); }},
};

#undef HDR_TEXT
#undef HDR_DATE
#undef HDR_NUMBER
#undef HDR_STRICT_NUMBER
#undef HDR_WHOLE
#undef HDR_STRICT_WHOLE

// The hash is built once, on the first call, and points into the static table, so the returned
// pointers stay valid. An unknown name gives null, which Serial treats as unmapped.
const HdrColumn* hdrColumnOf(const QString& lowerName) {
    static const QHash<QString, const HdrColumn*> byName = [] {
        QHash<QString, const HdrColumn*> h;
        for (const HdrColumn& c : kHdrColumns)
            h.insert(QString::fromLatin1(c.name), &c);
        return h;
    }();
    return byName.value(lowerName, nullptr);
}

} // namespace

// One loop serves both directions: loading turns each mapped cell into text for its hook, saving
// asks the hook for a value and puts it into the record set. Loading tolerates a bad cell, saving
// does not.
void clsOrder::Serial(bool bLoad, vdb::Recordset& rs) {
    const int n = rs.FieldCount();
    for (int i = 0; i < n; ++i) {
        const HdrColumn* col = hdrColumnOf(rs.FieldAt(i).Name.toLower());
        // The test depends on the direction. The id column goes to its hook on loading but to the
        // companions on saving; objid does the reverse.
        const bool mapped = col && (bLoad ? col->load != nullptr : col->save != nullptr);
        if (!mapped) {
            // Both companions are offered the same column when the order has both; neither call
            // excludes the other.
            if (HasSCD && mcSCD) mcSCD->SerialRsField(bLoad, rs, i);
            if (HasCW && mCW) mCW->SerialRsField(bLoad, rs, i);
            continue;
        }
        if (bLoad) {
            // The catch sits inside the loop so that one bad cell costs one member and not the
            // rest of the row. With "abc" in the agio column, hdrStrictNumber raises, Agio keeps
            // its value and the next column is read.
            try {
                col->load(*this, mdlGridEx::GridCellText(rs.Value(i)));
            } catch (const vb::VbError&) {
                // A value that does not convert leaves the field as it was.
            }
            continue;
        }
        const std::optional<QVariant> v = col->save(*this);
        // Nothing to write is not an error: an empty AuthDate, for example, leaves its column
        // alone.
        if (!v) continue;
        QString why;
        // A value the row would refuse fails the whole save rather than leave the column unwritten.
        if (!rs.CanStore(i, *v, &why)) throw vb::VbError(vb::ErrNo::TypeMismatch, why);
        rs.SetValue(i, *v);
    }
    // Taken from the row and not from the members, so a cell that failed to convert is still in
    // the snapshot as stored. HoldStoredOrderOrRaise later compares the stored row with it to find
    // changes by other users. Saving does not renew it; KeepStoredRowOrRaise does that.
    if (bLoad) StoredRow = mdlIndex::SnapshotRow(rs);
}
