// The room bill's exchange with the order window's header controls (by field name) and with one
// row of the place grid (by column key).
#include "core/dates.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "forms/forms_links.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/hotel/cls_hotel.h"

#include <QComboBox>
#include <QHash>
#include <QPlainTextEdit>
#include <cmath>

namespace {

// What moves in one transfer: T text, N number text, V/VI lenient number (VI whole), S/SI strict
// number (SI whole); the others are the key's own rules.
enum class Mv {
    // Neither loadText nor saveText has a case for it, so both fall to their default and move
    // nothing.
    None,
    T,
    N,
    V,
    VI,
    S,
    SI,
    StayDays,    // whole days; the planned leave time becomes now plus the days
    LeaveDate,   // a strict date and time, stored as written by FmtDateTime
    RemainTimes, // by the control's data type: the moment itself or hours after BeginDate
    Rounded,     // the amount rounded to two places
    Computed,    // the bill's computed amount (to collect, discount)
    NotEmpty,    // written only when not empty
    Coded,       // written; an empty list control then shows its first entry
    Rate,        // "1" for no discount
};

// One key's rules for the two places a bill is shown in and the two directions. A load goes from
// the bill to the screen, a save from the screen to the bill.
struct HotelKey {
    // The name handed to Value and SetValue, which is not always the key: ssmoney stands for
    // mSSMoney.
    const char* field;
    Mv headLoad, headSave, gridLoad, gridSave;
};

using enum Mv;

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Keys are lower case, and callers lower the control's or column's name before searching.
const QHash<QString, HotelKey>& hotelKeys() {
    static const QHash<QString, HotelKey> keys = [] {
        const std::pair<const char*, HotelKey> rows[] = {
            {"id", {"ID", None, SI, None, VI}},
            {"ordertype", {"OrderType", None, None, None, VI}},
            {"objid", {"ObjID", None, None, None, VI}},
            {"parentid", {"ParentID", None, None, None, VI}},
            {"parentcode", {"ParentCode", None, T, None, T}},
            {"billcode", {"BillCode", T, None, T, T}},
            {"code", {"Code", T, T, T, T}},
            {"name", {"name", T, T, T, T}},
            {"groupname", {"GroupName", T, T, T, T}},
            {"state", {"State", N, None, N, VI}},
            {"address", {"Address", T, T, T, T}},
            {"begindate", {"BeginDate", T, T, T, T}},
            {"enddate", {"EndDate", T, T, T, T}},
            {"yzdays", {"YZDays", N, StayDays, N, VI}},
            {"xzdays", {"XZDays", None, StayDays, None, None}},
            {"ydlkdate", {"YDLKDate", T, LeaveDate, T, T}},
            {"billman", {"BillMan", T, None, T, T}},
            {"billdate", {"BillDate", T, None, T, T}},
            {"remaintimes", {"RemainTimes", RemainTimes, RemainTimes, None, None}},
            {"rzstate", {"RZState", None, None, None, T}},
            {"autocancel", {"AutoCancel", N, SI, None, None}},
            {"outdepartment", {"OutDepartMent", T, T, None, None}},
            {"indepartment", {"InDepartMent", T, T, None, None}},
            {"remark", {"Remark", T, T, T, T}},
            {"flagf", {"FlagF", None, None, None, VI}},
            {"zlmoney", {"ZLMoney", N, None, N, None}},
            {"empman", {"EmpMan", T, T, None, None}},
            {"ordercaption", {"OrderCaption", None, None, None, T}},
            {"minconsume", {"MinConsume", N, S, N, V}},
            {"maxmans", {"MaxMans", N, S, N, V}},
            {"priceday", {"PriceDay", N, None, N, V}},
            {"pricehalf", {"PriceHalf", N, None, N, V}},
            {"pricehour", {"PriceHour", N, None, N, V}},
            {"originprice", {"OriginPrice", None, None, N, V}},
            {"price", {"Price", N, V, N, V}},
            {"amountbed", {"AmountBed", N, None, N, SI}},
            {"canhourjf", {"CanHourJF", N, VI, N, VI}},
            {"totalsumhk", {"TotalSumHK", Rounded, S, Rounded, V}},
            {"totalprice", {"TotalPrice", N, V, N, V}},
            {"invoiceflag", {"InvoiceFlag", None, None, None, T}},
            {"yjmoney", {"YJMoney", N, V, N, V}},
            {"djqmoney", {"DJQMoney", N, S, N, V}},
            {"ssmoney", {"mSSMoney", Computed, None, Computed, None}},
            {"qdmoney", {"QDMoney", N, S, N, V}},
            {"skmoney", {"SKMoney", N, S, N, V}},
            {"yhmoney", {"mYHMoney", Computed, None, Computed, None}},
            {"bkzfmoney", {"BKZFMoney", N, V, N, V}},
            {"jsstate", {"JSState", None, None, T, T}},
            {"hourjf", {"HourJF", N, VI, N, VI}},
            {"skmode", {"SKMode", NotEmpty, T, NotEmpty, T}},
            {"fkmode", {"FKMode", T, T, T, T}},
            {"sex", {"Sex", Coded, T, T, T}},
            {"cussource", {"CusSource", Coded, T, T, T}},
            {"custype", {"CusType", Coded, T, None, None}},
            {"cusgrade", {"CusGrade", Coded, T, T, T}},
            {"cusarea", {"CusArea", Coded, T, None, None}},
            {"customercode", {"CustomerCode", T, T, T, T}},
            {"customer", {"Customer", T, T, T, T}},
            {"corpname", {"CorpName", T, T, T, T}},
            {"cuscount", {"CusCount", N, VI, N, None}},
            {"cusaddress", {"CusAddress", T, T, T, None}},
            {"tel", {"Tel", T, T, T, T}},
            {"idclass", {"IDClass", Coded, T, T, T}},
            {"idnumber", {"IDNumber", T, T, T, T}},
            {"agio", {"Agio", N, V, Rate, None}},
            {"inck", {"InCK", T, T, None, None}},
            {"outck", {"OutCK", T, T, None, None}},
            {"inaccount", {"InAccount", T, T, None, None}},
            {"outaccount", {"OutAccount", T, T, None, None}},
            {"ratetype", {"RateType", None, None, N, SI}},
            {"custom1", {"Custom1", T, T, None, None}},
            {"custom2", {"Custom2", T, T, None, None}},
            {"custom3", {"Custom3", T, T, None, None}},
            {"custom4", {"Custom4", T, T, None, None}},
            {"custom5", {"Custom5", T, T, None, None}},
        };
        QHash<QString, HotelKey> h;
        for (const auto& [key, def] : rows)
            h.insert(QString::fromLatin1(key), def);
        return h;
    }();
    return keys;
}

[[noreturn]] void notANumber(const QString& text) {
    vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：“%1”不是数字").arg(text));
}

// The whole text as a number (blanks around it allowed); raises type mismatch otherwise.
double strictNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) notANumber(text);
    return v;
}

// Callers round first, so what is left to decide is whether the number fits 32 bits. No result
// raises overflow, whatever the fault says.
qint32 wholeOrRaise(double v) {
    mdlConvert::ConvertFault fault = mdlConvert::ConvertFault::None;
    const auto whole = mdlConvert::WholeOfNumber(v, &fault);
    if (!whole) vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    return *whole;
}

// The text a load writes for a key; nullopt when nothing is written.
std::optional<QString> loadText(clsHotel& bill, const HotelKey& k, Mv mode) {
    const QString field = QString::fromLatin1(k.field);
    switch (mode) {
    case T:
    case Coded:
        // Both modes give the same text; the difference is made in SerialControls, which selects a
        // first entry for Coded.
        return mdlControl::ValueText(bill.Value(field));
    case N:
        return mdlConvert::NumberText(bill.Value(field).toDouble());
    case Rounded:
        return mdlConvert::NumberText(mdlHotel::RoundMoney(bill.Value(field).toDouble()));
    case Computed:
        // Any field but mSSMoney gets the discount, so a new computed key needs its own case here.
        // SSMoney also updates mSSMoney, which is why the bill is not const.
        return mdlConvert::NumberText(field == QLatin1String("mSSMoney") ? bill.SSMoney() : bill.YHMoney());
    case NotEmpty:
        // Reads SKMode directly instead of the key's field, so the mode fits no other key as it
        // stands. Writing nothing leaves the control's present choice in place.
        if (bill.SKMode.isEmpty()) return std::nullopt;
        return bill.SKMode;
    case Rate:
        // Reads Agio directly. Zero is shown as "1", in line with UpdatePrice, which also takes
        // zero as no discount.
        return bill.Agio == 0 ? QStringLiteral("1") : mdlConvert::NumberText(bill.Agio);
    default:
        return std::nullopt;
    }
}

// Stores a text as a save mode says; false when the mode moves nothing.
bool saveText(clsHotel& bill, const HotelKey& k, Mv mode, const QString& text) {
    const QString field = QString::fromLatin1(k.field);
    switch (mode) {
    case T:
        bill.SetValue(field, text);
        return true;
    case V:
        bill.SetValue(field, mdlControl::VbVal(text));
        return true;
    case VI:
        // Rounding comes before the range check, with halves going to even: 2.5 is stored as 2 and
        // 3.5 as 4.
        bill.SetValue(field, wholeOrRaise(mdlConvert::RoundEven(mdlControl::VbVal(text))));
        return true;
    case S:
        // The conversion raises before SetValue is called, so a text that is no number leaves the
        // field unchanged.
        bill.SetValue(field, strictNumber(text));
        return true;
    case SI:
        bill.SetValue(field, wholeOrRaise(mdlConvert::RoundEven(strictNumber(text))));
        return true;
    case StayDays: {
        // Used for both yzdays and xzdays, and both set YDLKDate, so with two such controls the
        // later one decides. "2.6" gives 3 days and a leave time three days from now. A ydlkdate
        // control further on replaces that time with its own.
        const qint32 days = wholeOrRaise(mdlConvert::RoundEven(mdlControl::VbVal(text)));
        bill.SetValue(field, days);
        // From the present moment, not from BeginDate.
        bill.YDLKDate = FmtDateTime(mdlSystem::Now().addDays(days));
        return true;
    }
    case LeaveDate: {
        // The text is parsed and written again, so the bill holds one uniform format whatever form
        // was typed. A text that is no date raises before YDLKDate changes.
        const QDateTime d = mdlControl::ParseDateValue(text);
        if (!d.isValid())
            vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：“%1”不是日期").arg(text));
        bill.YDLKDate = FmtDateTime(d);
        return true;
    }
    default:
        return false;
    }
}

// Whole hour boundaries passed from one time to the other (10:59 to 11:00 counts 1).
qint64 hoursBetween(const QDateTime& from, const QDateTime& to) {
    // Drops the minutes before counting hours. Where local time is offset by half an hour, the
    // division cuts both ends alike and the difference still holds.
    auto hourOf = [](const QDateTime& t) {
        return QDateTime(t.date(), QTime(t.time().hour(), 0)).toSecsSinceEpoch() / 3600;
    };
    return hourOf(to) - hourOf(from);
}

// Tests the widget pointer as well as the type, because callers use cmbBox straight after a true
// answer.
bool isListControl(const ControlItem& item) {
    return item.ControlType == CtrlType::ComboBox && item.cmbBox;
}

// Data type 2 moves the text as it stands, 0 treats the control as a number of hours after
// BeginDate, and with any other type neither side changes.
void exchangeRemainTimes(clsHotel& bill, ControlItem& item, bool bLoad) {
    if (item.DateType == 2) {
        if (bLoad)
            item.SetText(bill.RemainTimes);
        else
            bill.RemainTimes = item.Text();
        return;
    }
    if (item.DateType != 0) return;
    if (bLoad) {
        // Both times must parse, or the load raises. BeginDate at 14:20 and RemainTimes at 18:05
        // the same day show 18 - 14 = 4.
        const QDateTime begin = mdlControl::ParseDateValue(bill.BeginDate);
        const QDateTime remain = mdlControl::ParseDateValue(bill.RemainTimes);
        if (!begin.isValid() || !remain.isValid())
            vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：保留时间不是日期"));
        item.SetText(QString::number(hoursBetween(begin, remain)));
        return;
    }
    // Uses BeginDate as the bill holds it at this moment, so a begindate control counts only when
    // it comes earlier in the list. 4 hours after 14:20 gives 18:20.
    const qint32 hours = wholeOrRaise(mdlConvert::RoundEven(strictNumber(item.Text())));
    const QDateTime begin = mdlControl::ParseDateValue(bill.BeginDate);
    if (!begin.isValid())
        vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：进店时间不是日期"));
    // Widened before multiplying, as a large number of hours times 3600 would not fit 32 bits.
    bill.RemainTimes = FmtDateTime(begin.addSecs(qint64(hours) * 3600));
}

} // namespace

// Walks the controls in list order, and some rules build on fields set by earlier controls, so
// that order matters on saving. Controls handled before a failure keep what they received.
bool clsHotel::SerialControls(bool bLoad, ControlItems* mCtrlItems) {
    if (!mCtrlItems) return true;
    // A failure ends the exchange at its control; the caller goes on as after a whole exchange.
    ErrorBlock("clsHotel", "SerialControls", {}, [&] {
        const auto& keys = hotelKeys();
        const int count = mCtrlItems->Count();
        // Items are numbered from 1 to count inclusive, unlike the remark boxes below, which start
        // at 0.
        for (int i = 1; i <= count; ++i) {
            ControlItem* item = mCtrlItems->Item(i);
            if (!item) continue;
            // These three types are passed over even when their field name matches a key.
            const int type = item->ControlType;
            if (type == CtrlType::Label || type == CtrlType::CommandButton || type == CtrlType::UpDown)
                continue;
            // A list is filled on its first load, before the bill's text is put into the control,
            // and this happens even if its name has no key. The flag is set only when entries
            // arrived, so an empty list is tried again next time.
            if (bLoad && isListControl(*item) && !item->IsLoadList) {
                mdlControl::LoadFieldList(*item->cmbBox, item->FieldName, true, 0);
                if (item->cmbBox->count() > 0) {
                    item->cmbBox->setCurrentIndex(0);
                    item->IsLoadList = true;
                }
            }
            const QString name = item->FieldName.toLower();
            const auto it = keys.constFind(name);
            if (it == keys.constEnd()) continue;
            const HotelKey& k = *it;
            const Mv mode = bLoad ? k.headLoad : k.headSave;
            // Inside a method of the class, plain RemainTimes means the field, so the mode needs
            // its Mv:: prefix.
            if (mode == Mv::RemainTimes) {
                exchangeRemainTimes(*this, *item, bLoad);
                continue;
            }
            if (!bLoad) {
                // The result is not needed: a key with no save mode simply leaves the bill as it
                // was.
                saveText(*this, k, mode, item->Text());
                continue;
            }
            const auto text = loadText(*this, k, mode);
            if (!text) continue;
            item->SetText(*text);
            // Looks at the control after the text was set. The first entry is selected on the
            // screen only; the bill's field stays empty until a save reads the control.
            if (mode == Mv::Coded && isListControl(*item) && item->Text().isEmpty() &&
                item->cmbBox->count() > 0)
                item->cmbBox->setCurrentIndex(0);
        }
        // The pooled multi-line boxes tagged "remark": on saving they win over a single-line control.
        for (int i = 0; i < mCtrlItems->RemarkCount(); ++i) {
            QPlainTextEdit* box = mCtrlItems->txtRemark(i);
            if (!box) continue;
            const QString tag = box->property("Tag").toString();
            // Boxes without a tag, or with another one, are left alone; letter case does not
            // matter.
            if (tag.isEmpty() || tag.compare(QLatin1String("remark"), Qt::CaseInsensitive) != 0) continue;
            if (bLoad)
                box->setPlainText(Remark);
            else
                Remark = box->toPlainText();
        }
    });
    return true;
}

// There is no error block here, so a failure leaves the columns to its left already moved. On a
// load it also leaves the row's data unreplaced, since that is set last.
void clsHotel::SerialGridRow(bool bLoad, vgrid::FlexGrid* Grid, int lRow) {
    if (!Grid) vb::Err().Raise(91, QStringLiteral("没有表格"));
    const auto& keys = hotelKeys();
    // Starts after the fixed columns, so their cells are neither read nor written.
    for (int col = Grid->FixedCols(); col < Grid->Cols(); ++col) {
        const QString text = bLoad ? QString() : Grid->TextMatrix(lRow, col);
        const auto it = keys.constFind(Grid->ColKey(col).toLower());
        if (it == keys.constEnd()) continue;
        if (!bLoad) {
            saveText(*this, *it, it->gridSave, text);
            continue;
        }
        // A key that loads nothing leaves the cell's present text.
        if (const auto value = loadText(*this, *it, it->gridLoad)) Grid->SetTextMatrix(lRow, col, *value);
    }
    if (!bLoad) return;
    // The row carries this very bill when something shares it, else a bill of its own.
    HotelPtr self = weak_from_this().lock();
    // A bill not owned by a shared pointer, such as one on the stack, yields a null lock. The
    // plain copy made here takes the fields that Clone leaves out as well, and later changes to
    // the original do not reach the row.
    if (!self) self = std::make_shared<clsHotel>(*this);
    Grid->SetRowData(lRow, QVariant::fromValue(self));
}

// Accepts the fixed rows too, since the range starts at 0. Row data that is empty or of another
// type converts to a null pointer, so callers must test the result.
HotelPtr HotelOfRow(const vgrid::FlexGrid* grid, int row) {
    if (!grid || row < 0 || row >= grid->Rows()) return nullptr;
    return grid->RowData(row).value<HotelPtr>();
}
