// The room bill record: money rules, prices, bill numbers, the over-time test, Clone and the
// exchange with record-set rows on both engines.
#include "core/core_links.h"
#include "forms/field_values.h"
#include "order_fixture.h"
#include "platform/vb/vb_error.h"
#include "stock/hotel/cls_hotel.h"

#include <gtest/gtest.h>

namespace {

// Exercises the room bill record clsHotel, first in memory and then against record-set rows. The
// in-memory tests set fields, call a computation and compare its result with the fields it leaves
// behind, so returned and stored amounts can be told apart. Time enters through the now link,
// which a test replaces before calling anything that reads the clock. The database tests use
// Serial in both directions: true copies a row into the bill, false fills the row, which reaches
// the table with Update. This moment is the default clock; its digits reappear in the expected
// bill number.
const QDateTime kHotelClock(QDate(2024, 1, 5), QTime(14, 30, 22));

// Pins the clock while the object lives. Bill numbers, over-time and elapsed days read the time
// through this link, so an instance has to exist before the call under test.
struct HotelClock {
    // Initialised before the constructor body runs, so it is handed the links as they stood before
    // now is replaced.
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    explicit HotelClock(QDateTime t = kHotelClock) {
        // Captures t by value, because the link is called long after the constructor's argument is
        // gone.
        mdlLinks::Core().now = [t] { return t; };
    }
};

// One settlement situation: state and payment mode as UTF-8 text, the mbTYJ flag, then the amounts
// for TotalPrice, YJMoney, QDMoney, DJQMoney and GZMoney.
struct SSCase {
    const char* jsState;
    const char* skMode;
    int tyj;
    double total, yj, qd, djq, gz;
    double expected;
};

TEST(HotelRecord, AmountToCollectFollowsTheSettlementStateAndFlags) {
    // In state 挂账 the amount is total less deposit less GZMoney, 300-100-50=150. With mbTYJ set
    // the deposit is not taken off, 300-50=250, and a GZMoney of 0 gives 0. Under the general rule
    // mbTYJ and GZMoney play no part: 300-100-20-30=150. The states 退单 and 免费 give 0, and so does
    // payment mode 免费, but 挂账 is decided before that mode. A deposit above the total gives a
    // negative amount, 80-200=-120.
    const SSCase cases[] = {
        {"挂账", "现金", 0, 300, 100, 20, 10, 0, 0},   {"挂账", "现金", 0, 300, 100, 0, 0, 50, 150},
        {"挂账", "现金", 1, 300, 100, 0, 0, 50, 250},  {"挂账", "免费", 0, 300, 100, 0, 0, 50, 150},
        {"", "免费", 0, 300, 100, 0, 0, 0, 0},         {"", "现金", 0, 80, 200, 0, 0, 0, -120},
        {"", "现金", 1, 300, 100, 20, 30, 70, 150},    {"已结账", "现金", 1, 300, 100, 20, 30, 0, 150},
        {"退单", "现金", 0, 300, 0, 0, 0, 0, 0},       {"免费", "现金", 0, 300, 0, 0, 0, 0, 0},
        {"挂账 ", "现金", 0, 300, 100, 0, 0, 50, 200}, // not exactly 挂账: the general rule
    };
    for (const SSCase& c : cases) {
        clsHotel h;
        h.JSState = QString::fromUtf8(c.jsState);
        h.SKMode = QString::fromUtf8(c.skMode);
        h.mbTYJ = c.tyj;
        h.TotalPrice = c.total;
        h.YJMoney = c.yj;
        h.QDMoney = c.qd;
        h.DJQMoney = c.djq;
        h.GZMoney = c.gz;
        EXPECT_DOUBLE_EQ(h.SSMoney(), c.expected) << c.jsState << "/" << c.skMode << "/" << c.tyj;
    }
}

// SSMoney() keeps the amount it works out unrounded in mSSMoney and returns it rounded to two
// places, so the call and the field can differ.
TEST(HotelRecord, AmountsAreRoundedWhileTheUnroundedAmountIsKept) {
    clsHotel h;
    h.TotalPrice = 33.3333;
    EXPECT_DOUBLE_EQ(h.SSMoney(), 33.33);
    EXPECT_DOUBLE_EQ(h.mSSMoney, 33.3333);

    // Change: tendered minus the rounded amount, rounded again; mSSMoney follows.
    h.TotalPrice = 185.5;
    h.BKZFMoney = 200;
    // The amount due is worked out anew from TotalPrice, 200-185.5=14.5. The change is returned
    // without being stored, which is why ZLMoney stays 0, and with nothing tendered the whole
    // amount due comes back as a negative.
    EXPECT_DOUBLE_EQ(h.GetZLMoney(), 14.5);
    EXPECT_DOUBLE_EQ(h.ZLMoney, 0);
    h.BKZFMoney = 0;
    EXPECT_DOUBLE_EQ(h.GetZLMoney(), -185.5);
    EXPECT_DOUBLE_EQ(h.mSSMoney, 185.5);
}

// 0.125 and 0.375 are exact in binary, so they are true halves and go to the even cent, 0.12 and
// 0.38. 1.005 is held slightly below its half and drops to 1.0, while 123.4550000001 lies above
// and goes up. A decimal correction before the rounding would change 2.675 and 1.005.
TEST(HotelRecord, RoundingGoesHalvesToEvenOnTheStoredValue) {
    const std::pair<double, double> cases[] = {
        {0.125, 0.12}, {0.375, 0.38}, {-0.125, -0.12}, {2.675, 2.67}, // 2.675 is stored below the half
        {1.005, 1.0},  {0.135, 0.14}, {10.0, 10.0},    {-0.004, 0.0}, {123.4550000001, 123.46},
    };
    // A result of negative zero for -0.004 would pass too, as EXPECT_DOUBLE_EQ takes both zeros as
    // equal.
    for (auto [in, out] : cases)
        EXPECT_DOUBLE_EQ(mdlHotel::RoundMoney(in), out) << in;
}

// YHMoney() gives the size of the gap between TotalSumHK and TotalPrice, so a price above the sum,
// 120 against 100, reads as 20 and not -20.
TEST(HotelRecord, DiscountIsReadRoundedAndNeverNegativeAndSetsTheAmountDue) {
    clsHotel h;
    h.TotalSumHK = 100;
    h.TotalPrice = 120;
    EXPECT_DOUBLE_EQ(h.YHMoney(), 20);
    h.TotalPrice = 66.666;
    EXPECT_DOUBLE_EQ(h.YHMoney(), 33.33);
    h.TotalSumHK = 200;
    // The setter works the other way: it keeps the discount in mYHMoney and sets TotalPrice to the
    // sum less the discount, 200-30=170. It starts from TotalSumHK and not from the current price,
    // so the second call replaces the first discount instead of adding to it.
    h.SetYHMoney(30);
    EXPECT_DOUBLE_EQ(h.TotalPrice, 170);
    EXPECT_DOUBLE_EQ(h.mYHMoney, 30);
    h.SetYHMoney(0.333);
    EXPECT_DOUBLE_EQ(h.TotalPrice, 200 - 0.333); // not rounded
}

// Mode 0 takes the day price; modes 1 and 2 both take the hour price. OriginPrice keeps that price
// and Price is it times Agio, 40*0.85=34. A factor of 0 counts as no discount and leaves 40, and a
// factor above 1 raises the price, 40*1.2=48.
TEST(HotelRecord, PricesFollowTheChargingModeAndTheDiscountFactor) {
    struct {
        int hourJF;
        double agio, expectOrigin, expectPrice;
    } cases[] = {{1, 0.85, 40, 34}, {1, 0, 40, 40}, {0, 0.5, 300, 150}, {0, 1, 300, 300}, {2, 1.2, 40, 48}};
    for (const auto& c : cases) {
        clsHotel h;
        h.PriceHour = 40;
        h.PriceDay = 300;
        // Matches none of the expected results, so a price drawn from PriceHalf would show.
        h.PriceHalf = 999;
        h.HourJF = c.hourJF;
        h.Agio = c.agio;
        h.UpdatePrice();
        EXPECT_DOUBLE_EQ(h.OriginPrice, c.expectOrigin) << c.hourJF << " " << c.agio;
        EXPECT_DOUBLE_EQ(h.Price, c.expectPrice) << c.hourJF << " " << c.agio;
    }
}

// The number is Code followed by year, month, day, hour, minute and second in two digits each: R12
// and 240105143022 for 2024-01-05 14:30:22.
TEST(HotelRecord, BillNumbersAreTheCodeAndTheClock) {
    HotelClock clock;
    clsHotel h;
    h.Code = QStringLiteral("R12");
    EXPECT_EQ(h.GenNewBillCode(), QStringLiteral("R12240105143022"));
    // The new number is stored in the bill as well as returned.
    EXPECT_EQ(h.BillCode, QStringLiteral("R12240105143022"));
    // A second clock inside the first one's scope takes over now. Minutes and seconds below ten
    // keep their leading zero, 23:05:07 as 230507.
    HotelClock late(QDateTime(QDate(2031, 12, 9), QTime(23, 5, 7)));
    EXPECT_EQ(h.GenNewBillCode(), QStringLiteral("R12311209230507"));
}

TEST(HotelRecord, ConstructionDefaultsAndFieldsByName) {
    clsHotel h;
    EXPECT_EQ(h.YZDays, 1);
    EXPECT_EQ(h.Agio, 1);
    EXPECT_EQ(h.CusCount, 1);
    EXPECT_EQ(h.State, 0);
    EXPECT_TRUE(h.BeginDate.isEmpty());
    // The count and both end names pin the field list, so adding or dropping a field has to be
    // followed here.
    EXPECT_EQ(clsHotel::FieldNames().size(), 95);
    EXPECT_EQ(clsHotel::FieldNames().first(), QStringLiteral("ID"));
    EXPECT_EQ(clsHotel::FieldNames().last(), QStringLiteral("GZMoney"));
    EXPECT_TRUE(h.SetValue(QStringLiteral("billcode"), QStringLiteral("B1")));
    EXPECT_TRUE(h.SetValue(QStringLiteral("YZDays"), QStringLiteral("2.5")));
    EXPECT_FALSE(h.SetValue(QStringLiteral("NoSuchField"), 1));
    EXPECT_EQ(h.BillCode, QStringLiteral("B1"));
    // The text 2.5 is converted to the field's own type and arrives as the whole number 2.
    EXPECT_EQ(h.YZDays, 2);
    EXPECT_EQ(h.Value(QStringLiteral("BILLCODE")).toString(), QStringLiteral("B1"));
}

// YZDays holds booked hours here, not days. Two hours are 120 minutes: after 100 there are 20 left
// and the answer is false, after 101 there are 19 and it is true; one hour has turned at 41. The
// rule needs IsKTV, State 1 and hours above zero, and three rows take away one of these each with
// the time long past.
TEST(HotelRecord, OverTimeTurnsTrueWhenFewerThanTwentyMinutesOfTheBookedHoursRemain) {
    struct {
        bool ktv;
        int state, hours;
        int minutesAfter, seconds;
        bool expected;
    } cases[] = {
        {true, 1, 2, 100, 0, false}, {true, 1, 2, 101, 0, true},  {true, 1, 2, 100, 59, false},
        {true, 2, 2, 500, 0, false}, {true, 1, 0, 500, 0, false}, {false, 1, 2, 500, 0, false},
        {true, 1, 1, 41, 0, true},
    };
    for (const auto& c : cases) {
        const QDateTime begin(QDate(2024, 1, 5), QTime(10, 0, 0));
        // The row with 59 seconds lands on 11:40:59, where the count is still 100 because no new
        // minute has begun.
        HotelClock clock(begin.addSecs(c.minutesAfter * 60 + c.seconds));
        clsHotel h;
        h.IsKTV = c.ktv;
        h.State = c.state;
        h.YZDays = c.hours;
        h.BeginDate = QStringLiteral("2024-01-05 10:00:00");
        EXPECT_EQ(h.IsOverTime(), c.expected) << c.minutesAfter << "min " << c.state << " " << c.hours;
    }
    // The minute boundary counts, not whole minutes: 10:00:59 to 10:01:00 is one.
    EXPECT_EQ(mdlHotel::MinutesBetween(QDateTime(QDate(2024, 1, 5), QTime(10, 0, 59)),
                                       QDateTime(QDate(2024, 1, 5), QTime(10, 1, 0))),
              1);
    // A begin that is no date fails to the caller once the test gets that far.
    HotelClock clock;
    // IsKTV, State 1 and the default YZDays of 1 pass the early checks, so the unreadable begin is
    // converted and throws. With State 2 the method answers false before it looks at the date.
    clsHotel bad;
    bad.IsKTV = true;
    bad.State = 1;
    bad.BeginDate = QStringLiteral("昨天");
    EXPECT_THROW(bad.IsOverTime(), vb::VbError);
    bad.State = 2;
    EXPECT_FALSE(bad.IsOverTime());
}

// 26 hours are 1.08333 days and so on, returned as text with 15 significant digits. Unlike the
// over-time test, no flag or state has to be set first, so a begin that is no date throws straight
// away.
TEST(HotelRecord, ElapsedDaysAreReadWithTheirFraction) {
    HotelClock clock(QDateTime(QDate(2024, 1, 6), QTime(16, 30, 22)));
    clsHotel h;
    h.BeginDate = QStringLiteral("2024-01-05 14:30:22");
    EXPECT_EQ(h.HasXHSJ(), QStringLiteral("1.08333333333333"));
    h.BeginDate = QStringLiteral("x");
    EXPECT_THROW(h.HasXHSJ(), vb::VbError);
}

// Each excluded field gets a value unlike the constructor's; one left at its default would look
// the same in the copy whether Clone took it or not.
TEST(HotelRecord, CloneLeavesOutTheExcludedFieldsAndCarriesTheDiscount) {
    clsHotel src;
    src.ID = 7;
    src.Code = QStringLiteral("R01");
    src.OrderNo = 3;
    src.ObjID = 5;
    src.ForeColor = 9;
    src.BackColor = QStringLiteral("red");
    src.ZLMoney = 4;
    src.mSSMoney = 8;
    src.mbTYJ = 1;
    src.CusArea = QStringLiteral("国内");
    src.IDCard = QStringLiteral("card");
    src.Cess = 17;
    src.ChangeType = QStringLiteral("c");
    src.ZZCXType = 2;
    src.TotalJF = 3;
    src.InCK = QStringLiteral("in");
    src.OutCK = QStringLiteral("out");
    src.InAccount = QStringLiteral("ia");
    src.OutAccount = QStringLiteral("oa");
    src.RateType = 2;
    src.FJCount = 4;
    src.IsKTV = true;
    src.GZMoney = 50;
    src.Grade = QStringLiteral("金卡");
    src.AgioType = QStringLiteral("会员");
    src.InOutType = -1;
    src.InvoiceType = QStringLiteral("普通");
    src.Agio = 0.8;
    src.YZDays = 3;
    src.TotalSumHK = 200;
    src.TotalPrice = 150.555;
    // A stale discount: copying the field as it stands would give 1 instead of the rounded
    // 200-150.555.
    src.mYHMoney = 1;

    const clsHotel copy = src.Clone();
    // Excluded fields must hold what a new bill holds, so an untouched bill is the reference, not
    // a list of literal defaults.
    const clsHotel fresh;
    for (const char* excluded :
         {"ObjID",     "ForeColor",  "BackColor",  "ZLMoney",  "mSSMoney", "mbTYJ",  "CusArea",
          "IDCard",    "Cess",       "ChangeType", "ZZCXType", "TotalJF",  "InCK",   "OutCK",
          "InAccount", "OutAccount", "RateType",   "FJCount",  "IsKTV",    "GZMoney"})
        EXPECT_EQ(copy.Value(QString::fromLatin1(excluded)), fresh.Value(QString::fromLatin1(excluded)))
            << excluded;
    for (const char* kept : {"ID", "Code", "OrderNo", "Grade", "AgioType", "InOutType", "InvoiceType", "Agio",
                             "YZDays", "TotalSumHK", "TotalPrice"})
        EXPECT_EQ(copy.Value(QString::fromLatin1(kept)), src.Value(QString::fromLatin1(kept))) << kept;
    // The source's computed discount (49.445 is stored below the half), not its last setter value.
    EXPECT_DOUBLE_EQ(copy.mYHMoney, 49.44);
}

// ---- the exchange with record-set rows, on both engines ----

class HotelSerialTest : public stocktest::OrderDbTest {
protected:
    // EXPECT_TRUE reports the database error without stopping the test, so a null pointer can come
    // back. Callers check with ASSERT_TRUE before they dereference it.
    RecordsetPtr open(const QString& sql) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        return rs;
    }
};

TEST_P(HotelSerialTest, LoadingReadsEachColumnByItsClassWhateverTheLetterCase) {
    for (const char* alias : {"BillCode", "BILLCODE", "billcode"}) {
        RecordsetPtr rs = open(QStringLiteral("Select 'B-9' As %1").arg(QLatin1String(alias)));
        ASSERT_TRUE(rs);
        clsHotel h;
        h.Serial(true, *rs);
        EXPECT_EQ(h.BillCode, QStringLiteral("B-9")) << alias;
    }
    // Literal text columns let one row carry values of the wrong kind or size for their fields,
    // next to a column the bill does not know.
    RecordsetPtr rs = open(QStringLiteral(
        "Select '12.5' As State, '13.5' As YZDays, 'abc' As FlagF, '7.25kg' As PriceDay, '2' As XZDays,"
        " '5' As ZLMoney, '6' As YHMoney, '7' As SSMoney, 'K1' As GateKeyCode, '9' As SKMoney,"
        " '11' As BKZFMoney, '国内' As CusArea, '3' As Unknown, '99999999999' As AmountBed, '1' As "
        "CanHourJF"));
    ASSERT_TRUE(rs);
    clsHotel h;
    // Starting values other than the defaults separate a column read as 0 from one passed over:
    // FlagF goes from 4 to 0 on abc, while ZLMoney, mYHMoney and mSSMoney keep 1, 2 and 3 although
    // the row offers 5, 6 and 7.
    h.FlagF = 4;
    h.AmountBed = 5;
    h.ZLMoney = 1;
    h.mYHMoney = 2;
    h.mSSMoney = 3;
    h.Serial(true, *rs);
    // Halves go to the even number: 12.5 becomes 12 here and 13.5 becomes 14 below.
    EXPECT_EQ(h.State, 12);
    EXPECT_EQ(h.YZDays, 14);
    EXPECT_EQ(h.FlagF, 0);
    // The leading number is read and the rest dropped, 7.25kg as 7.25.
    EXPECT_DOUBLE_EQ(h.PriceDay, 7.25);
    EXPECT_EQ(h.XZDays, 0); // written only
    EXPECT_DOUBLE_EQ(h.ZLMoney, 1);
    EXPECT_DOUBLE_EQ(h.mYHMoney, 2);
    EXPECT_DOUBLE_EQ(h.mSSMoney, 3);
    EXPECT_EQ(h.GateKeyCode, QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(h.SKMoney, 9);
    EXPECT_DOUBLE_EQ(h.BKZFMoney, 11);
    EXPECT_EQ(h.CusArea, QStringLiteral("国内"));
    EXPECT_EQ(h.AmountBed, 5); // does not fit 32 bits: skipped, the next column still read
    EXPECT_EQ(h.CanHourJF, 1);

    // Null gives 0 and empty text; a stored bill row loads its times as dates.
    exec(QStringLiteral(
             "Insert Into Hotel_BKKD (ID, BillCode, BeginDate, CusCount) Values (1, 'B1', ?, Null)"),
         {QDateTime(QDate(2024, 3, 2), QTime(8, 15, 0))});
    rs = open(QStringLiteral("Select * From Hotel_BKKD Where ID=1"));
    ASSERT_TRUE(rs);
    clsHotel stored;
    stored.Serial(true, *rs);
    EXPECT_EQ(stored.BeginDate, QStringLiteral("2024-03-02 08:15:00"));
    // A new bill starts with CusCount 1, so this 0 comes from the Null column.
    EXPECT_EQ(stored.CusCount, 0);
    EXPECT_EQ(stored.Remark, QString());
}

// The row starts with values unlike the bill's, so each column shows afterwards whether the bill
// wrote it. GateKeyCode, SKMoney and BKZFMoney are loaded from rows but not written back, and
// ZLMoney goes neither way, so KEY, 5, 6 and 7 survive.
TEST_P(HotelSerialTest, WritingFillsTheSpecialColumnsAndLeavesTheOneWayOnesAlone) {
    const QDateTime now(QDate(2024, 1, 5), QTime(14, 30, 22));
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    mdlLinks::Core().now = [now] { return now; };
    exec(QStringLiteral(
             "Insert Into Hotel_BKKD (ID, BillCode, EndDate, BillDate, GateKeyCode, SKMoney, BKZFMoney,"
             " ZLMoney) Values (1, 'OLD', ?, ?, 'KEY', 5, 6, 7)"),
         {QDateTime(QDate(2023, 12, 1), QTime(9, 0)), QDateTime(QDate(2023, 11, 30), QTime(9, 0))});
    RecordsetPtr rs = open(QStringLiteral("Select * From Hotel_BKKD Where ID=1"));
    ASSERT_TRUE(rs);
    clsHotel h;
    h.ID = 1;
    h.BillCode = QStringLiteral("R01240105143022");
    h.YZDays = 3;
    h.XZDays = 2;
    h.PriceYJ = 500;
    h.TotalSumHK = 300;
    h.TotalPrice = 280;
    h.YJMoney = 100;
    h.GateKeyCode = QStringLiteral("NEW");
    h.SKMoney = 1;
    h.BKZFMoney = 2;
    h.ZLMoney = 3;
    h.CusArea = QStringLiteral("香港");
    h.Customer = QString();
    h.Serial(false, *rs);
    // Serial has only filled the row so far; Update sends it to the table, where the second query
    // reads it.
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();

    // Saving completes the bill in memory too. The empty BeginDate becomes now, YDLKDate lies
    // three days on for YZDays 3, and RemainTimes one day on. mSSMoney is 280-100=180.
    EXPECT_EQ(h.BeginDate, QStringLiteral("2024-01-05 14:30:22"));
    EXPECT_EQ(h.YDLKDate, QStringLiteral("2024-01-08 14:30:22"));
    EXPECT_EQ(h.RemainTimes, QStringLiteral("2024-01-06 14:30:22"));
    EXPECT_DOUBLE_EQ(h.mSSMoney, 180);
    RecordsetPtr back = open(QStringLiteral(
        "Select BillCode, BeginDate, EndDate, BillDate, YDLKDate, RemainTimes, XZDays, PriceYJ, SSMoney, "
        "YHMoney,"
        " GateKeyCode, SKMoney, BKZFMoney, ZLMoney, CusArea, Customer From Hotel_BKKD Where ID=1"));
    ASSERT_TRUE(back);
    // Brings dates, numbers and text into one text form, so a single kind of comparison serves
    // columns of different types.
    auto text = [&](const char* c) { return mdlControl::ValueText(back->Value(QString::fromLatin1(c))); };
    EXPECT_EQ(text("BillCode"), QStringLiteral("R01240105143022"));
    EXPECT_EQ(text("BeginDate"), QStringLiteral("2024-01-05 14:30:22"));
    EXPECT_EQ(text("EndDate"), QStringLiteral("2023-12-01 09:00:00")); // empty: the row keeps its own
    EXPECT_EQ(text("BillDate"), QStringLiteral("2023-11-30 09:00:00"));
    EXPECT_EQ(text("YDLKDate"), QStringLiteral("2024-01-08 14:30:22"));
    EXPECT_EQ(text("RemainTimes"), QStringLiteral("2024-01-06 14:30:22"));
    EXPECT_EQ(text("XZDays"), QStringLiteral("2"));
    EXPECT_EQ(text("PriceYJ"), QStringLiteral("500"));
    EXPECT_EQ(text("SSMoney"), QStringLiteral("180"));
    EXPECT_EQ(text("YHMoney"), QStringLiteral("20"));
    EXPECT_EQ(text("GateKeyCode"), QStringLiteral("KEY"));
    EXPECT_EQ(text("SKMoney"), QStringLiteral("5"));
    EXPECT_EQ(text("BKZFMoney"), QStringLiteral("6"));
    EXPECT_EQ(text("ZLMoney"), QStringLiteral("7"));
    EXPECT_EQ(text("CusArea"), QStringLiteral("香港"));
    EXPECT_FALSE(back->Value(QStringLiteral("Customer")).isNull()); // empty text, not Null
}

TEST_P(HotelSerialTest, ARowWithoutSomeColumnsTakesTheOthers) {
    // The place table has no xzdays, ssmoney or customer columns.
    exec(QStringLiteral("Insert Into Hotel (ID, Code, State) Values (1, 'R01', 0)"));
    RecordsetPtr rs = open(QStringLiteral("Select * From Hotel Where ID=1"));
    ASSERT_TRUE(rs);
    clsHotel h;
    h.ID = 1;
    h.Code = QStringLiteral("R01");
    h.State = 1;
    // Set although the table has no such column: the save must pass over it and still write State
    // and BillCode.
    h.XZDays = 4;
    h.BillCode = QStringLiteral("B7");
    h.Serial(false, *rs);
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select State From Hotel Where ID=1")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select BillCode From Hotel Where ID=1")).toString(),
              QStringLiteral("B7"));
}

VR_INSTANTIATE_DB_TEST(HotelSerialTest);

} // namespace
