/*
 * Holds the room bill's money and time rules and moves its fields by name, by record-set column
 * and into copies. One table, kHotelFields, ties a field name to a member, a column and a copy
 * rule; two lazily built indexes find its entries by name or by column. Values leave through
 * hotelGet in the member's own type and come in through hotelSetFromText, which converts text.
 * Amounts such as the discount and the sum to collect are worked out from the other fields when
 * asked for, and Serial writes those results instead of the stored members. Price depends on
 * OriginPrice, so UpdatePrice refreshes that first.
 */
#include "stock/hotel/cls_hotel.h"

#include "core/dates.h"
#include "core/text_convert.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <cmath>
#include <variant>

namespace {

// How a field meets the record set's columns.
enum class HotelColumnMode {
    // These entries have a null column, so they stay out of the column index and are reached by
    // name alone.
    None,     // no column
    Both,     // loaded and written
    LoadOnly, // loaded, never written
    SaveOnly, // written, never loaded
    // Serial handles ssmoney and yhmoney before it looks at the mode, so those two columns receive
    // the computed amounts on writing.
    Skipped,  // recognised and skipped on loading, not written
};

using HotelMember = std::variant<int clsHotel::*, double clsHotel::*, QString clsHotel::*, bool clsHotel::*>;

// One entry of the field table. The member pointer lets the same code read, set and copy fields of
// four types. Names must differ when lowered, and so must columns, since a later entry would
// replace an earlier one in the index.
struct HotelFieldDef {
    // The name callers use, which can differ from the column: mSSMoney belongs to column ssmoney,
    // so asking Value for "SSMoney" finds nothing.
    const char* name;
    HotelMember member;
    // Must be lower case because the index takes it as written, while Serial lowers the record
    // set's column names before looking them up.
    const char* column; // lower case; nullptr: none
    HotelColumnMode mode;
    bool keptByClone; // false: a copy keeps its construction value
};

constexpr auto B = HotelColumnMode::Both;
constexpr auto N = HotelColumnMode::None;

// The fields in their order. The region (CusArea) is mapped too: the room statistics count guests
// by the region stored with the bill.
const HotelFieldDef kHotelFields[] = {
    {"ID", &clsHotel::ID, "id", B, true},
    {"OrderType", &clsHotel::OrderType, "ordertype", B, true},
    {"ObjID", &clsHotel::ObjID, "objid", B, false},
    {"OrderNo", &clsHotel::OrderNo, nullptr, N, true},
    {"ParentID", &clsHotel::ParentID, "parentid", B, true},
    {"ParentCode", &clsHotel::ParentCode, "parentcode", B, true},
    {"BillCode", &clsHotel::BillCode, "billcode", B, true},
    {"Code", &clsHotel::Code, "code", B, true},
    {"name", &clsHotel::name, "name", B, true},
    {"GroupName", &clsHotel::GroupName, "groupname", B, true},
    {"State", &clsHotel::State, "state", B, true},
    {"RoomTel", &clsHotel::RoomTel, "roomtel", B, true},
    {"GateKeyCode", &clsHotel::GateKeyCode, "gatekeycode", HotelColumnMode::LoadOnly, true},
    {"Address", &clsHotel::Address, "address", B, true},
    {"ForeColor", &clsHotel::ForeColor, nullptr, N, false},
    {"BackColor", &clsHotel::BackColor, nullptr, N, false},
    {"BeginDate", &clsHotel::BeginDate, "begindate", B, true},
    {"EndDate", &clsHotel::EndDate, "enddate", B, true},
    {"YZDays", &clsHotel::YZDays, "yzdays", B, true},
    {"XZDays", &clsHotel::XZDays, "xzdays", HotelColumnMode::SaveOnly, true},
    {"YDLKDate", &clsHotel::YDLKDate, "ydlkdate", B, true},
    {"BillMan", &clsHotel::BillMan, "billman", B, true},
    {"BillDate", &clsHotel::BillDate, "billdate", B, true},
    {"RemainTimes", &clsHotel::RemainTimes, "remaintimes", B, true},
    {"RZState", &clsHotel::RZState, "rzstate", B, true},
    {"AutoCancel", &clsHotel::AutoCancel, "autocancel", B, true},
    {"OutDepartMent", &clsHotel::OutDepartMent, "outdepartment", B, true},
    {"InDepartMent", &clsHotel::InDepartMent, "indepartment", B, true},
    {"Remark", &clsHotel::Remark, "remark", B, true},
    {"FlagF", &clsHotel::FlagF, "flagf", B, true},
    {"ZLMoney", &clsHotel::ZLMoney, "zlmoney", HotelColumnMode::Skipped, false},
    {"EmpMan", &clsHotel::EmpMan, "empman", B, true},
    {"OrderCaption", &clsHotel::OrderCaption, "ordercaption", B, true},
    {"MinConsume", &clsHotel::MinConsume, "minconsume", B, true},
    {"MaxMans", &clsHotel::MaxMans, "maxmans", B, true},
    {"PriceDay", &clsHotel::PriceDay, "priceday", B, true},
    {"PriceHalf", &clsHotel::PriceHalf, "pricehalf", B, true},
    {"PriceHour", &clsHotel::PriceHour, "pricehour", B, true},
    {"PriceYJ", &clsHotel::PriceYJ, "priceyj", B, true},
    {"OriginPrice", &clsHotel::OriginPrice, "originprice", B, true},
    {"Price", &clsHotel::Price, "price", B, true},
    {"AmountBed", &clsHotel::AmountBed, "amountbed", B, true},
    {"CanHourJF", &clsHotel::CanHourJF, "canhourjf", B, true},
    {"TotalSumHK", &clsHotel::TotalSumHK, "totalsumhk", B, true},
    {"TotalPrice", &clsHotel::TotalPrice, "totalprice", B, true},
    {"InvoiceFlag", &clsHotel::InvoiceFlag, "invoiceflag", B, true},
    {"YJMoney", &clsHotel::YJMoney, "yjmoney", B, true},
    {"DJQMoney", &clsHotel::DJQMoney, "djqmoney", B, true},
    {"mSSMoney", &clsHotel::mSSMoney, "ssmoney", HotelColumnMode::Skipped, false},
    {"QDMoney", &clsHotel::QDMoney, "qdmoney", B, true},
    {"SKMoney", &clsHotel::SKMoney, "skmoney", HotelColumnMode::LoadOnly, true},
    {"mYHMoney", &clsHotel::mYHMoney, "yhmoney", HotelColumnMode::Skipped, false},
    {"BKZFMoney", &clsHotel::BKZFMoney, "bkzfmoney", HotelColumnMode::LoadOnly, true},
    {"JSState", &clsHotel::JSState, "jsstate", B, true},
    {"mbTYJ", &clsHotel::mbTYJ, nullptr, N, false},
    {"HourJF", &clsHotel::HourJF, "hourjf", B, true},
    {"SKMode", &clsHotel::SKMode, "skmode", B, true},
    {"FKMode", &clsHotel::FKMode, "fkmode", B, true},
    {"Sex", &clsHotel::Sex, "sex", B, true},
    {"CusSource", &clsHotel::CusSource, "cussource", B, true},
    {"CusType", &clsHotel::CusType, "custype", B, true},
    {"CusGrade", &clsHotel::CusGrade, "cusgrade", B, true},
    {"CusArea", &clsHotel::CusArea, "cusarea", B, false},
    {"Grade", &clsHotel::Grade, nullptr, N, true},
    {"CustomerCode", &clsHotel::CustomerCode, "customercode", B, true},
    {"Customer", &clsHotel::Customer, "customer", B, true},
    {"CorpName", &clsHotel::CorpName, "corpname", B, true},
    {"CusCount", &clsHotel::CusCount, "cuscount", B, true},
    {"CusAddress", &clsHotel::CusAddress, "cusaddress", B, true},
    {"Tel", &clsHotel::Tel, "tel", B, true},
    {"IDClass", &clsHotel::IDClass, "idclass", B, true},
    {"IDNumber", &clsHotel::IDNumber, "idnumber", B, true},
    {"IDCard", &clsHotel::IDCard, nullptr, N, false},
    {"AgioType", &clsHotel::AgioType, nullptr, N, true},
    {"Agio", &clsHotel::Agio, "agio", B, true},
    {"Cess", &clsHotel::Cess, "cess", B, false},
    {"ChangeType", &clsHotel::ChangeType, nullptr, N, false},
    {"InOutType", &clsHotel::InOutType, nullptr, N, true},
    {"InvoiceType", &clsHotel::InvoiceType, nullptr, N, true},
    {"ZZCXType", &clsHotel::ZZCXType, nullptr, N, false},
    {"TotalJF", &clsHotel::TotalJF, nullptr, N, false},
    {"InCK", &clsHotel::InCK, "inck", B, false},
    {"OutCK", &clsHotel::OutCK, "outck", B, false},
    {"InAccount", &clsHotel::InAccount, "inaccount", B, false},
    {"OutAccount", &clsHotel::OutAccount, "outaccount", B, false},
    {"RateType", &clsHotel::RateType, "ratetype", B, false},
    {"IsHotel", &clsHotel::IsHotel, "ishotel", B, true},
    {"FJCount", &clsHotel::FJCount, nullptr, N, false},
    {"IsKTV", &clsHotel::IsKTV, nullptr, N, false},
    {"Custom1", &clsHotel::Custom1, "custom1", B, true},
    {"Custom2", &clsHotel::Custom2, "custom2", B, true},
    {"Custom3", &clsHotel::Custom3, "custom3", B, true},
    {"Custom4", &clsHotel::Custom4, "custom4", B, true},
    {"Custom5", &clsHotel::Custom5, "custom5", B, true},
    {"GZMoney", &clsHotel::GZMoney, nullptr, N, false},
};

// The index is built on the first call and points into the constant table, so the pointers stay
// valid. An unknown name gives null, which callers must test.
const HotelFieldDef* hotelFieldByName(const QString& name) {
    static const QHash<QString, const HotelFieldDef*> byName = [] {
        QHash<QString, const HotelFieldDef*> h;
        for (const HotelFieldDef& f : kHotelFields)
            h.insert(QString::fromLatin1(f.name).toLower(), &f);
        return h;
    }();
    return byName.value(name.toLower());
}

// Unlike the search by name, this one does not lower its key; the caller has to pass it in lower
// case.
const HotelFieldDef* hotelFieldByColumn(const QString& key) {
    static const QHash<QString, const HotelFieldDef*> byColumn = [] {
        QHash<QString, const HotelFieldDef*> h;
        for (const HotelFieldDef& f : kHotelFields)
            if (f.column) h.insert(QString::fromLatin1(f.column), &f);
        return h;
    }();
    return byColumn.value(key);
}

QVariant hotelGet(const clsHotel& h, const HotelMember& m) {
    return std::visit([&](auto p) { return QVariant::fromValue(h.*p); }, m);
}

// A text read the way the record reads a column: whole numbers rounded with halves to even.
// False when the value does not fit the field (nothing is changed then).
bool hotelSetFromText(clsHotel& h, const HotelMember& m, const QString& text) {
    // get_if returns a pointer to the stored member pointer, hence the double star: the inner one
    // fetches the member pointer, and .* applies it to h. Of the four types, only the whole number
    // can be refused.
    if (auto p = std::get_if<int clsHotel::*>(&m)) {
        const auto v = mdlConvert::LeadingOf(text);
        if (!v) return false;
        h.** p = *v;
    } else if (auto p = std::get_if<double clsHotel::*>(&m)) {
        h.** p = mdlConvert::LeadingValue(text);
    } else if (auto p = std::get_if<QString clsHotel::*>(&m)) {
        h.** p = text;
    } else if (auto p = std::get_if<bool clsHotel::*>(&m)) {
        // Any leading number other than zero counts as true.
        h.** p = mdlConvert::LeadingValue(text) != 0;
    }
    return true;
}

// Raises type mismatch (13) for a text that does not parse, so callers can calculate with the
// result without testing it.
QDateTime hotelTime(const QString& text) {
    const QDateTime t = mdlControl::ParseDateValue(text);
    if (!t.isValid()) throw vb::VbError(13, QStringLiteral("类型不匹配"));
    return t;
}

QString hotelNowText(qint64 addDays = 0) {
    return mdlControl::DateValueText(mdlSystem::Now().addDays(addDays));
}

} // namespace

namespace mdlHotel {

double RoundMoney(double value) {
    // Infinity and NaN have no cents to round and are returned unchanged.
    if (!std::isfinite(value)) return value;
    // The product of a double and 100 is exact in 64 mantissa bits, so the half is judged on the
    // stored value itself (2.675 is stored below the half and goes down).
    const long double s = static_cast<long double>(value) * 100.0L;
    // floor goes downwards for negative amounts too, so frac lies from 0 up to but not including
    // 1. 0.125 gives 12.5, lower 12 is even, result 0.12; 0.375 gives 37.5, lower 37 is odd,
    // result 0.38. -0.125 gives -12.5 with lower -13; fmod returns -1 there, which is why the test
    // is "not 0", and the result is -0.12.
    const long double lower = std::floor(s);
    const long double frac = s - lower;
    long double whole = lower;
    if (frac > 0.5L || (frac == 0.5L && std::fmod(lower, 2.0L) != 0)) whole = lower + 1;
    const double r = static_cast<double>(whole / 100.0L);
    // A negative zero also equals 0 and is turned into plain zero here.
    return r == 0 ? 0.0 : r;
}

// Cuts both times down to the minute and counts minutes on one scale of days, so midnight needs no
// special case: 23:59 to 00:01 the next day is 1440 + 1 - 1439 = 2. The result is negative when
// the second time is earlier.
qint64 MinutesBetween(const QDateTime& from, const QDateTime& to) {
    auto minutes = [](const QDateTime& t) {
        return t.date().toJulianDay() * 1440 + t.time().hour() * 60 + t.time().minute();
    };
    return minutes(to) - minutes(from);
}

} // namespace mdlHotel

QVariant clsHotel::Value(const QString& field) const {
    const HotelFieldDef* f = hotelFieldByName(field);
    return f ? hotelGet(*this, f->member) : QVariant();
}

// The value goes through its text form whatever type it arrives in, so one set of conversion rules
// applies. False also comes back when a whole-number field cannot take the text, and the field
// then keeps its value.
bool clsHotel::SetValue(const QString& field, const QVariant& value) {
    const HotelFieldDef* f = hotelFieldByName(field);
    if (!f) return false;
    return hotelSetFromText(*this, f->member, mdlControl::ValueText(value));
}

QStringList clsHotel::FieldNames() {
    QStringList names;
    for (const HotelFieldDef& f : kHotelFields)
        names << QString::fromLatin1(f.name);
    return names;
}

// Calculated from the two totals without looking at mYHMoney. The sign is lost: totals of 100 and
// 90 give 10, and so do 90 and 100.
double clsHotel::YHMoney() const {
    return std::fabs(mdlHotel::RoundMoney(TotalSumHK - TotalPrice));
}

// TotalSumHK must already be set, because a later change to it does not recalculate TotalPrice.
// With 100 and a discount of 15, TotalPrice becomes 85.
void clsHotel::SetYHMoney(double v) {
    mYHMoney = v;
    TotalPrice = TotalSumHK - v;
}

// JSState is judged before SKMode, so a bill in state 挂账 follows its own rule even when SKMode is
// 免费.
double clsHotel::SSMoney() {
    double amount = 0;
    if (JSState == QStringLiteral("退单") || JSState == QStringLiteral("免费")) {
        amount = 0;
    } else if (JSState == QStringLiteral("挂账")) {
        // With TotalPrice 500, YJMoney 100, QDMoney 50, DJQMoney 0 and GZMoney 200, the amount is
        // 250 when mbTYJ is 1, which leaves YJMoney out, and 150 otherwise. A GZMoney of zero
        // gives 0.
        if (GZMoney == 0)
            amount = 0;
        else if (mbTYJ == 1)
            amount = TotalPrice - QDMoney - DJQMoney - GZMoney;
        else
            amount = TotalPrice - YJMoney - QDMoney - DJQMoney - GZMoney;
    } else if (SKMode == QStringLiteral("免费")) {
        amount = 0;
    } else {
        // Can be negative: TotalPrice 100 with YJMoney 150 gives -50.
        amount = TotalPrice - YJMoney - QDMoney - DJQMoney;
    }
    mSSMoney = amount;
    return mdlHotel::RoundMoney(amount);
}

// Calling SSMoney also refreshes mSSMoney, but the ZLMoney field is not touched. The second
// rounding removes the binary remainder of the subtraction.
double clsHotel::GetZLMoney() {
    return mdlHotel::RoundMoney(BKZFMoney - SSMoney());
}

QString clsHotel::HasXHSJ() const {
    const QDateTime begin = hotelTime(BeginDate);
    const QDateTime now = mdlSystem::Now();
    // Whole calendar days plus the difference in time of day, which may be negative: from 18:00 to
    // 06:00 two dates later is 2 - 0.5 = 1.5 days.
    const double days = double(begin.date().daysTo(now.date())) +
                        double(begin.time().msecsTo(now.time())) / (86400.0 * 1000.0);
    return mdlConvert::NumberText(days);
}

// The year comes first in the time part, so the numbers of one Code sort as text in the order of
// time within a century.
QString clsHotel::GenNewBillCode() {
    BillCode = Code + mdlSystem::Now().toString(QStringLiteral("yyMMddHHmmss"));
    return BillCode;
}

// Despite its name it also stores the result. Any non-zero HourJF selects the hourly price.
double clsHotel::GetOriginPrice() {
    OriginPrice = HourJF != 0 ? PriceHour : PriceDay;
    return OriginPrice;
}

void clsHotel::UpdatePrice() {
    GetOriginPrice();
    // An Agio of 0 counts as no discount: 200 at 0.8 gives 160, and 200 at 0 stays 200. The
    // product is not rounded.
    Price = OriginPrice * (Agio == 0 ? 1.0 : Agio);
}

bool clsHotel::IsOverTime() const {
    // These tests come before BeginDate is parsed, so a place with no open bill and an empty
    // BeginDate answers false instead of raising.
    if (!IsKTV || State != 1 || YZDays == 0) return false;
    const qint64 minutes = mdlHotel::MinutesBetween(hotelTime(BeginDate), mdlSystem::Now());
    // Three booked hours give 180 - 20 = 160, so the answer turns true at minute 161. The 64-bit
    // product cannot wrap, which lets the next line raise overflow for a limit outside 32 bits.
    const qint64 limit = qint64(YZDays) * 60 - 20;
    if (limit > INT32_MAX || limit < INT32_MIN) throw vb::VbError(6, QStringLiteral("溢出"));
    return minutes > limit;
}

clsHotel clsHotel::Clone() const {
    // mYHMoney is not among the copied fields, so SetYHMoney is what carries the discount over. On
    // the empty copy it also makes TotalPrice negative for a moment: totals of 100 and 90 give
    // -10, until the loop puts 90 there.
    clsHotel copy;
    // The discount goes first, so that the totals copied after it stand as the source has them.
    copy.SetYHMoney(YHMoney());
    for (const HotelFieldDef& f : kHotelFields) {
        if (!f.keptByClone) continue;
        std::visit([&](auto p) { copy.*p = this->*p; }, f.member);
    }
    return copy;
}

// Goes by the columns the record set has, so fields without a column there stay as they are.
// Adding a row or storing it with Update is left to the caller.
void clsHotel::Serial(bool load, vdb::Recordset& rs) {
    int count = 0;
    try {
        count = rs.FieldCount();
    } catch (const std::exception&) {
        // A record set whose columns cannot be counted moves nothing, and the caller is not told.
        return;
    }
    for (int i = 0; i < count; ++i) {
        try {
            const QString key = rs.FieldAt(i).Name.toLower();
            const HotelFieldDef* f = hotelFieldByColumn(key);
            if (!f) continue;
            if (load) {
                if (f->mode != HotelColumnMode::Both && f->mode != HotelColumnMode::LoadOnly) continue;
                // The result is ignored: a column that does not convert to a whole number leaves
                // the field at its earlier value.
                hotelSetFromText(*this, f->member, mdlControl::ValueText(rs.Value(i)));
                continue;
            }
            QVariant out;
            // This test and the next must stay ahead of the mode test, since both entries are
            // marked Skipped and would otherwise never be written.
            if (key == QLatin1String("ssmoney")) {
                out = SSMoney();
            } else if (key == QLatin1String("yhmoney")) {
                out = YHMoney();
            } else if (f->mode != HotelColumnMode::Both && f->mode != HotelColumnMode::SaveOnly) {
                continue;
            } else if (key == QLatin1String("begindate")) {
                // The default goes into the bill as well as the row, so the two agree afterwards.
                // RemainTimes and YDLKDate below are treated alike, with one day and YZDays days
                // added to the present moment.
                if (BeginDate.isEmpty()) BeginDate = hotelNowText();
                out = BeginDate;
            } else if (key == QLatin1String("enddate") || key == QLatin1String("billdate")) {
                const QString& t = key == QLatin1String("enddate") ? EndDate : BillDate;
                // No default here: an empty EndDate or BillDate leaves the row's column as it was.
                if (t.isEmpty()) continue;
                out = t;
            } else if (key == QLatin1String("remaintimes")) {
                if (RemainTimes.isEmpty()) RemainTimes = hotelNowText(1);
                out = RemainTimes;
            } else if (key == QLatin1String("ydlkdate")) {
                if (YDLKDate.isEmpty()) YDLKDate = hotelNowText(YZDays);
                out = YDLKDate;
            } else {
                out = hotelGet(*this, f->member);
            }
            QString why;
            // A value the column cannot hold is passed over without an error.
            if (!rs.CanStore(i, out, &why)) continue;
            rs.SetValue(i, out);
        } catch (const std::exception&) {
            // One column that cannot be read or set leaves the others to be mapped.
            vb::Err().Clear();
        }
    }
}
