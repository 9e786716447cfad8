/*
 * Works out how far one piece of equipment is written down at a given date and keeps the related
 * money fields of its form in step. Serial fills the members from a row and ends in Calc, which
 * first derives the months and years of use, then runs the method named by ZJMethod, and last
 * holds the net value at the residual value. The methods that accrue by year take their
 * accumulated amount from const functions of the month count. Members are both input and result,
 * so CalcDate and the other inputs must be set before Calc runs.
 */
#include "records/equip/zjf_calc.h"

#include "core/dates.h"
#include "data/grid_totals.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Calc compares ZJMethod with these texts exactly. A text that matches none of the last three
// takes no depreciation, just as the first one does.
const QString kNoDepreciation = QStringLiteral("不计提折旧");
const QString kStraightLine = QStringLiteral("平均年限法");
const QString kSumOfYears = QStringLiteral("年数总和法");
const QString kDoubleDeclining = QStringLiteral("双倍余额法");

// A life of 2.5 years thus counts as 2 whole years and one of 3.5 as 4.
int zjfRoundEven(double v) {
    return int(std::nearbyint(v)); // the default rounding mode sends a tie to the even neighbour
}

QDate zjfDateOrRaise(const QString& text) {
    const QDateTime d = mdlControl::ParseDateValue(text);
    if (!d.isValid()) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配：") + text);
    return d.date();
}

// Calendar months from a to b; the days play no part.
int zjfMonthsBetween(const QDate& a, const QDate& b) {
    // 31 January to 1 February counts 1, while 1 to 31 January counts 0. A date before the start
    // month gives a negative number, which the callers have to allow for.
    return (b.year() - a.year()) * 12 + (b.month() - a.month());
}

QString zjfNum(double v) {
    return mdlGridEx::SumText(v);
}

// One step of Serial: a failing field (missing, or a value that does not convert) is skipped.
void zjfStep(const std::function<void()>& step) {
    // The member a failed step was to set keeps its earlier value, so an object reused for another
    // row can carry the old value over.
    try {
        step();
    } catch (...) {
        vb::Err().Clear();
    }
}

double zjfDoubleOrRaise(const QVariant& v) {
    // Refused before the conversion, so that a missing value cannot pass as 0.
    if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
        vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) vb::Err().Raise(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配"));
    return d;
}

bool zjfBoolOrRaise(const QVariant& v) {
    // The words are tried first and a number after them, so "True", 1 and -1 all mean true. Null
    // or blank text falls through to the number test and raises.
    const QString t = v.isNull() ? QString() : v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return zjfDoubleOrRaise(v) != 0;
}

} // namespace

QString clsZJF::MethodName(int code) {
    switch (code) {
    case 0:
        return kNoDepreciation;
    case 1:
        return kStraightLine;
    case 2:
        return kSumOfYears;
    case 3:
        return kDoubleDeclining;
    default:
        return QString();
    }
}

void clsZJF::Init(int lZJType, int lUseYears, const QString& strBgeinDate, double dOriginvalue,
                  double dEndValue, double dJRate, const QString& sCalcDate) {
    // ZJMethod, DelFlag and DelDate are left as they were and nothing is calculated. The caller
    // has to set ZJMethod as well, because Calc goes by that text and not by ZJType.
    ZJType = lZJType;
    UseYears = lUseYears;
    BeginDate = strBgeinDate;
    OriginValue = dOriginvalue;
    EndValue = dEndValue;
    JRate = dJRate;
    CalcDate = sCalcDate;
}

void clsZJF::Calc() {
    // The branches below set only the figures that apply to them, and one object may be calculated
    // again for another date, so leftovers must go first.
    LjZjVal = CurVal = CurMonthZJVal = CurYearZJVal = YearZJRate = MonthZJRate = 0;
    const QString today = FmtDate(mdlSystem::Today());
    if (CalcDate.trimmed().isEmpty()) CalcDate = today;
    if (DelDate.trimmed().isEmpty()) DelDate = today;
    const QDate begin = zjfDateOrRaise(BeginDate);
    const QDate calc = zjfDateOrRaise(CalcDate);
    const int M = zjfMonthsBetween(begin, calc);
    bool scrappedBy = false;
    QDate del;
    if (DelFlag) {
        del = zjfDateOrRaise(DelDate);
        // Scrapping on the calculation date itself counts; a scrapping date still to come is
        // ignored.
        scrappedBy = calc.daysTo(del) <= 0;
    }
    // Use ends with the scrapping: begun January 2022, scrapped March 2023 and calculated for June
    // 2023 gives M = 17 but SYMonths = 14.
    SYMonths = scrappedBy ? zjfMonthsBetween(begin, del) : M;
    // Months of use that fall in the calculation year. For March 2023, a start in November 2022
    // gives min(3, 4) = 3 and a start in January 2023 gives min(3, 2) = 2.
    int m = std::min(calc.month(), SYMonths);
    // Scrapped in an earlier month: this year's months end at the scrapping month (none when it
    // was scrapped in an earlier year).
    if (scrappedBy && M > SYMonths) m = del.year() == calc.year() ? std::min(del.month(), SYMonths) : 0;
    // Rounds up to begun years: 14 months leave r = 2 and give 2 years, 24 months leave r = 0 and
    // also give 2.
    const int r = SYMonths % 12;
    SYYears = (SYMonths - r) / 12 + (r > 0 ? 1 : 0);
    // The rates divide by UseYears, so a life of 0 has to be replaced before any method runs.
    if (UseYears == 0) UseYears = 1;
    const int years = zjfRoundEven(UseYears);
    // Sum of the weights 1 to n: 5 years give 15, and below, a life of 6 months gives 21.
    SumYear = years >= 1 ? double(years) * (years + 1) / 2 : 0;
    UseMonths = zjfRoundEven(UseYears * 12);
    SumMonhs = UseMonths >= 1 ? double(UseMonths) * (UseMonths + 1) / 2 : 0;
    // Caps the years at the life. A life of half a year rounds to 0, so SYYears is 0 even in use,
    // which is why the sum-of-years test below looks at SYMonths for lives under a year.
    if (SYYears >= UseYears) SYYears = years;

    bool netValue = true;
    if (ZJMethod == kStraightLine)
        calcStraightLine(m);
    else if (ZJMethod == kSumOfYears) {
        // Before its first month of use the method computes no net value.
        netValue = UseYears < 1 ? SYMonths > 0 : SYYears > 0;
        calcSumOfYears();
    } else if (ZJMethod == kDoubleDeclining)
        calcDoubleDeclining();
    else
        netValue = false;

    if (!netValue) {
        // No depreciation (or none begun yet): the equipment keeps its original value.
        LjZjVal = 0;
        CurVal = OriginValue;
    } else if (CurVal <= EndValue) {
        // Both figures are set together so that accumulated depreciation and net value still add
        // up to OriginValue.
        LjZjVal = OriginValue - EndValue;
        CurVal = EndValue;
        // Nothing more once the life is over; for a life of whole years that is past 12 x SYYears
        // months, and a fractional life keeps its last months.
        if (SYMonths > std::max(12 * SYYears, UseMonths)) CurMonthZJVal = 0;
    }
    // True only when the scrapping fell in an earlier month than the calculation date. The amounts
    // stay as they stood at the scrapping, while the month count reported runs on to the
    // calculation date.
    if (M > SYMonths) {
        CurMonthZJVal = 0;
        SYMonths = M;
    }
}

// With 12000, a rate of 5 and 5 years, the year rate is 0.19 and the month 190. After 14 months
// with m = 2 the year stands at 380, the accumulated amount at 2660 and the net value at 9340.
void clsZJF::calcStraightLine(int m) {
    YearZJRate = (1 - JRate / 100) / UseYears;
    MonthZJRate = YearZJRate / 12;
    if (SYMonths <= UseYears * 12) {
        if (SYMonths > 0) {
            CurMonthZJVal = OriginValue * MonthZJRate;
            CurYearZJVal = m * CurMonthZJVal;
            LjZjVal = SYMonths * CurMonthZJVal;
        }
    } else {
        LjZjVal = OriginValue - EndValue;
    }
    CurVal = OriginValue - LjZjVal;
}

// With d = 15000 and 5 years, n = 14 gives the whole first year 15000 * 5 / 15 = 5000 plus two
// months of the second, 2 * 4000 / 12, so 5666.67. Under a year the months carry the weights: 6
// months and d = 2100 give 600, then 500.
double clsZJF::sumOfYearsAfter(int n) const {
    const double d = OriginValue - EndValue;
    if (n <= 0) return 0;
    if (UseYears < 1) {
        if (n >= UseMonths) return d;
        double share = 0;
        for (int k = 1; k <= n; ++k)
            share += (UseMonths - k + 1) / SumMonhs;
        return d * share;
    }
    if (n >= UseMonths) return d;
    const int whole = n / 12;
    double lj = 0;
    for (int j = 1; j <= whole; ++j)
        lj += d * (UseYears - j + 1) / SumYear;
    lj += (n % 12) * d * (UseYears - whole) / SumYear / 12;
    return std::min(lj, d);
}

void clsZJF::calcSumOfYears() {
    const double d = OriginValue - EndValue;
    if (UseYears < 1) {
        // A life that rounds to 0 months, such as 0.04 years, has no weights to divide by.
        if (SumMonhs == 0) vb::Err().Raise(11, QStringLiteral("除数为零"));
        if (SYMonths <= 0) return;
        if (SYMonths <= UseMonths) {
            MonthZJRate = (UseMonths - SYMonths + 1) / SumMonhs;
            YearZJRate = 12 * MonthZJRate;
            CurMonthZJVal = d * MonthZJRate;
        }
        LjZjVal = sumOfYearsAfter(SYMonths);
        CurVal = OriginValue - LjZjVal;
        return;
    }
    if (SYYears <= 0) return;
    if (SumYear == 0) vb::Err().Raise(11, QStringLiteral("除数为零"));
    // The weight falls by one each year: in year 2 of 5 it is 4 / 15, and a twelfth of that is the
    // month rate.
    YearZJRate = (UseYears - SYYears + 1) / SumYear;
    MonthZJRate = YearZJRate / 12;
    if (SYMonths <= UseYears * 12) {
        CurMonthZJVal = d * MonthZJRate;
        LjZjVal = sumOfYearsAfter(SYMonths);
    } else {
        LjZjVal = d;
    }
    CurVal = OriginValue - LjZjVal;
}

// Years 1 .. UseYears - 2 (rounded) take the declining step on the opening book value; the book value
// then left is written off in two equal years; the last month of the life takes up what remains
// above the residual value, and no month goes below it.
double clsZJF::decliningAfter(int n) const {
    // With 10000, a residual value of 500 and 5 years, the rate is 0.4 and three years decline by
    // 4000, 2400 and 1440. The 2160 left gives 1080 for each of the last two, and the result is
    // capped at 9500.
    const double d = OriginValue - EndValue;
    if (n <= 0) return 0;
    if (n >= UseMonths) return d;
    const int declining = std::max(0, zjfRoundEven(UseYears - 2));
    const double rate = 2 / UseYears;
    const auto yearAmount = [&](int j, double opening) {
        return j <= declining ? (OriginValue - opening) * rate : 0.0;
    };
    double lj = 0;
    double tail = -1; // each of the last two years' amount, once the declining years are over
    const int whole = n / 12;
    for (int j = 1; j <= whole + 1; ++j) {
        double amount;
        if (j <= declining) {
            amount = yearAmount(j, lj);
        } else {
            // Fixed once, at the first year after the declining ones; halving the remainder again
            // in the next year would leave part of it unwritten.
            if (tail < 0) tail = (OriginValue - lj) / 2;
            amount = j <= declining + 2 ? tail : 0;
        }
        // The pass after the whole years adds only the begun year's share: n = 14 gives 4000 +
        // 2400 * 2 / 12 = 4400.
        lj += j <= whole ? amount : amount * (n % 12) / 12;
    }
    return std::min(lj, d);
}

void clsZJF::calcDoubleDeclining() {
    YearZJRate = 2 / UseYears;
    MonthZJRate = YearZJRate / 12;
    // The last month itself still goes through the difference below, so that it gets its own
    // figure.
    if (SYMonths > UseMonths) {
        // The life is over.
        LjZjVal = OriginValue - EndValue;
        CurVal = EndValue;
        return;
    }
    if (UseYears - SYYears < 2) {
        const int declining = std::max(0, zjfRoundEven(UseYears - 2));
        const double bookLeft = OriginValue - decliningAfter(declining * 12);
        CurYearZJVal = bookLeft / 2;
    }
    LjZjVal = decliningAfter(SYMonths);
    // Taking the difference keeps the monthly figures adding up to LjZjVal, including the month in
    // which the residual value is reached.
    CurMonthZJVal = SYMonths > 0 ? LjZjVal - decliningAfter(SYMonths - 1) : 0;
    CurVal = OriginValue - LjZjVal;
}

QString clsZJF::GetMsg() const {
    // Rounds to two decimals of a percent: 0.0158333 becomes 1.58.
    const auto pct = [](double rate) { return zjfNum(std::nearbyint(rate * 100 * 100) / 100); };
    const QString nl = QStringLiteral("\r\n");
    return QStringLiteral("折旧方法:") + ZJMethod + nl + QStringLiteral("使用年限:") + zjfNum(UseYears) + nl +
           QStringLiteral("期初值:") + zjfNum(OriginValue) + nl + QStringLiteral("净残值:") +
           zjfNum(EndValue) + nl + QStringLiteral("残值率:") + zjfNum(JRate) + QStringLiteral("%") + nl +
           QStringLiteral("使用年数:") + QString::number(SYYears) + nl + QStringLiteral("使用月数:") +
           QString::number(SYMonths) + nl + QStringLiteral("累计折旧:") + zjfNum(LjZjVal) + nl +
           QStringLiteral("净值:") + zjfNum(CurVal) + nl + QStringLiteral("年折旧率:") + pct(YearZJRate) +
           QStringLiteral("%") + nl + QStringLiteral("月折旧率:") + pct(MonthZJRate) + QStringLiteral("%") +
           nl + QStringLiteral("本月折旧:") + zjfNum(CurMonthZJVal) + nl;
}

void clsZJF::Serial(bool bLoad, vdb::Recordset* rs) {
    if (!rs) return;
    const auto text = [&](const char* name) {
        return mdlControl::ValueText(rs->Fields(QString::fromLatin1(name)).Value());
    };
    if (bLoad) {
        zjfStep([&] { ID = mdlControl::VbInt32(mdlControl::VbVal(text("ID"))); });
        zjfStep([&] {
            ZJType = mdlControl::VbInt32(zjfDoubleOrRaise(rs->Fields(QStringLiteral("ZJType")).Value()));
        });
        zjfStep([&] { ZJMethod = text("ZJMethod"); });
        zjfStep([&] { UseYears = mdlControl::VbVal(text("UseYears")); });
        zjfStep([&] { DelFlag = zjfBoolOrRaise(rs->Fields(QStringLiteral("DelFlag")).Value()); });
        zjfStep([&] { BeginDate = text("BeginDate"); });
        zjfStep([&] { DelDate = text("DelDate"); });
        zjfStep([&] { OriginValue = zjfDoubleOrRaise(rs->Fields(QStringLiteral("OriginValue")).Value()); });
        zjfStep([&] { EndValue = mdlControl::VbVal(text("EndValue")); });
        zjfStep([&] { JRate = mdlControl::VbVal(text("JRate")); });
        // Runs last because it needs the members read above. CalcDate is not read from the row, so
        // the caller sets it beforehand.
        zjfStep([&] { Calc(); });
        return;
    }
    zjfStep([&] { rs->Fields(QStringLiteral("SYYears")).SetValue(SYYears); });
    zjfStep([&] { rs->Fields(QStringLiteral("SYMonths")).SetValue(SYMonths); });
    zjfStep([&] { rs->Fields(QStringLiteral("CurMonthZJVal")).SetValue(CurMonthZJVal); });
    zjfStep([&] { rs->Fields(QStringLiteral("CurVal")).SetValue(CurVal); });
    zjfStep([&] { rs->Fields(QStringLiteral("LjZjVal")).SetValue(LjZjVal); });
    zjfStep([&] { rs->Fields(QStringLiteral("CurYearZJVal")).SetValue(CurYearZJVal); });
}

void clsZJF::SerialControls(bool bLoad, ControlItems* mCtrlItems) {
    if (!mCtrlItems) return;
    // Hands out the member itself, so values read from the form are stored as they are, without
    // the recalculation that the Set methods do.
    const auto member = [&](const QString& field) -> double* {
        if (field == QLatin1String("price")) return &Price;
        if (field == QLatin1String("amount")) return &Amount;
        if (field == QLatin1String("originvalue")) return &OriginValue;
        if (field == QLatin1String("endvalue")) return &EndValue;
        if (field == QLatin1String("jrate")) return &JRate;
        return nullptr;
    };
    for (int i = 1; i <= mCtrlItems->Count(); ++i) {
        zjfStep([&] {
            ControlItem* item = mCtrlItems->Item(i);
            if (!item) return;
            double* value = member(item->FieldName.toLower());
            if (!value) return;
            if (bLoad) {
                item->SetText(zjfNum(*value));
            } else if (item->ControlType != CtrlType::Label && item->ControlType != CtrlType::CommandButton) {
                *value = mdlControl::VbVal(item->Text());
            }
        });
    }
}

void clsZJF::SetEndValue(double dVal) {
    EndValue = dVal;
    // A rate cannot be formed from an original value of 0, so the old one stays. Otherwise 600 of
    // 12000 gives 5.
    if (OriginValue != 0) JRate = EndValue * 100 / OriginValue;
}

void clsZJF::SetOriginValue(double dVal) {
    OriginValue = dVal;
    if (dVal != 0) EndValue = dVal * JRate / 100;
}

void clsZJF::SetJRate(double dVal) {
    JRate = dVal;
    EndValue = dVal / 100 * OriginValue;
}

void clsZJF::SetAmount(double dVal) {
    Amount = dVal;
    // Derived in this order because the residual value depends on the new original value: 3 at
    // 4000 gives 12000, and a rate of 5 then gives 600.
    OriginValue = dVal * Price;
    EndValue = JRate / 100 * OriginValue;
}

void clsZJF::SetPrice(double dVal) {
    Price = dVal;
    OriginValue = dVal * Amount;
    EndValue = JRate / 100 * OriginValue;
}
