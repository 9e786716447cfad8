// Deposits of a room bill and a member's totals on both engines: movements in and back, a deposit
// saved twice, extra days, the bill's deposit total, a failure leaving nothing; the member's
// balance, consumption, card consumption and points from their sources.
#include "hotel_fixture.h"
#include "support/fail_each_statement.h"

namespace {

using hoteltest::HotelDbTest;

// Checks two services that bring stored totals in line with their source rows: HotelAddYJ for a
// room bill's deposits and SavePropEx for a member's balance, points and consumption. The tests
// seed rows, run the service and compare a short text picture of the tables. The same picture is
// taken again while statements are made to fail, to show that the stored values stay as they were.
// These runs repeat the operation, so a round that went through has to be undone before the next.
class HotelDepositTest : public HotelDbTest {
protected:
    // Renders the deposit rows as own code>bill code:amount:mode and then YZDays and YJMoney of
    // bill B1, so one comparison covers both tables. Ordering by ID keeps the text stable.
    QString deposits() {
        QStringList out;
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select BillCode, RelBillCode, TotalPrice, SKMode From Hotel_YJGL Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1>%2:%3:%4")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(),
                            QString::number(rs->Value(2).toDouble()), rs->Value(3).toString());
        out << QStringLiteral("days=%1 yj=%2")
                   .arg(scalar(QStringLiteral("Select YZDays From Hotel_BKKD Where BillCode='B1'")).toInt())
                   .arg(scalar(QStringLiteral("Select YJMoney From Hotel_BKKD Where BillCode='B1'"))
                            .toDouble());
        return out.join(QLatin1Char(';'));
    }
    // A working bill as HotelAddYJ takes it: YJMoney carries this movement's amount and XZDays the
    // days to add. A successful call overwrites YJMoney with the bill's deposit total, so the
    // tests build a new one for each movement.
    static clsHotel movement(const QString& billCode, double amount, const QString& mode, int days = 0) {
        clsHotel r;
        r.BillCode = billCode;
        r.YJMoney = amount;
        r.SKMode = mode;
        r.XZDays = days;
        return r;
    }
};

// The bill starts at 2 days. Saving under code B1 again replaces 500 by 600 and its extra day
// makes 3. Y2 is a new code, so the total is 600+200=800 and the days 3+2=5. Giving back 800
// brings the total to 0 and leaves the days at 5. The steps build on each other and cannot be
// reordered.
TEST_P(HotelDepositTest, MovementsInAndBackKeepTheBillsDepositTotalAndStay) {
    bkkd(1, QStringLiteral("K1"), QStringLiteral("B1"), 0, 0, 0, 2);
    struct Step {
        const char* billCode; // the working bill's own code
        double amount;
        const char* mode;
        int days;
        double total; // the working bill's YJMoney afterwards
        const char* stored;
    };
    const Step steps[] = {
        // The opening deposit without a payment mode is cash.
        {"B1", 500, "", 0, 500, "B1>B1:500:现金;days=2 yj=500"},
        // Saving the same deposit again replaces its row.
        {"B1", 600, "刷卡", 1, 600, "B1>B1:600:刷卡;days=3 yj=600"},
        {"Y2", 200, "刷卡", 2, 800, "B1>B1:600:刷卡;Y2>B1:200:刷卡;days=5 yj=800"},
        // Money given back is cash whatever the mode.
        {"Y3", -800, "刷卡", 0, 0, "B1>B1:600:刷卡;Y2>B1:200:刷卡;Y3>B1:-800:现金;days=5 yj=0"},
    };
    for (const Step& s : steps) {
        clsHotel r = movement(QString::fromUtf8(s.billCode), s.amount, QString::fromUtf8(s.mode), s.days);
        ASSERT_TRUE(mdlHotel::HotelAddYJ(r, QStringLiteral("B1")));
        EXPECT_DOUBLE_EQ(r.YJMoney, s.total) << s.billCode << s.amount;
        EXPECT_EQ(deposits().toStdString(), std::string(s.stored));
    }
    // A hostile bill code deletes nothing and lands as a value.
    clsHotel r = movement(QStringLiteral("X' Or '1'='1"), 1, QStringLiteral("现金"));
    ASSERT_TRUE(mdlHotel::HotelAddYJ(r, QStringLiteral("B2")));
    // Three rows from the steps and this one make four. The test has written no room bill B2, and
    // the deposit is still accepted.
    EXPECT_EQ(count(QStringLiteral("Hotel_YJGL")), 4);
}

TEST_P(HotelDepositTest, AFailureAtAnyStatementOfADepositLeavesNothing) {
    // Lays one bill of 2 days with one deposit of 500. The old rows go first, so the picture
    // equals the one in before however often this runs. The ASSERT leaves just the lambda when it
    // fails, not the test.
    auto seed = [&] {
        exec(QStringLiteral("Delete From Hotel_YJGL"));
        exec(QStringLiteral("Delete From Hotel_BKKD"));
        bkkd(1, QStringLiteral("K1"), QStringLiteral("B1"), 0, 0, 0, 2);
        clsHotel first = movement(QStringLiteral("B1"), 500, QString());
        ASSERT_TRUE(mdlHotel::HotelAddYJ(first, QStringLiteral("B1")));
    };
    seed();
    const QString before = deposits();
    // Lives outside the callbacks because they share it: prepare refills it, op passes it on and
    // the failure check reads it.
    clsHotel r;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { r = movement(QStringLiteral("B1"), 700, QStringLiteral("刷卡"), 3); },
                 .op = [&] { return mdlHotel::HotelAddYJ(r, QStringLiteral("B1")); },
                 .afterFailure =
                     [&](int) {
                         EXPECT_EQ(deposits(), before);
                         EXPECT_DOUBLE_EQ(r.YJMoney, 700)
                             << "a failed deposit leaves the working bill's amount";
                     },
                 .afterPassedOver =
                     [&](int) {
                         // A round that went through has replaced 500 by 700 and made 2+3=5 days,
                         // so the seed is laid again for the next one.
                         EXPECT_EQ(deposits().toStdString(), "B1>B1:700:刷卡;days=5 yj=700");
                         seed();
                     },
                 .maxRounds = 27});
    // Without a lower bound the test would also pass if hardly any statement had been made to
    // fail.
    EXPECT_GT(failures, 3);
    EXPECT_EQ(deposits().toStdString(), "B1>B1:700:刷卡;days=5 yj=700");
    EXPECT_TRUE(errorLog().contains("HotelAddYJ"));
}

// Member 7 starts with ones and member 8 with nines, so totals that are added to instead of
// rebuilt, or written to the wrong member, stand out. Member 8 also has a bill of 999 that must
// stay out of member 7's sums.
TEST_P(HotelDepositTest, AMembersTotalsComeFromPaymentsBillsAndCheckOuts) {
    exec(QStringLiteral("Insert Into Member (ID, Code, TotalJE, TotalJF, TotalXF, TotalXFCZK) Values "
                        "(7, 'V007', 1, '1', 1, 1), (8, 'V008', 9, '9', 9, 9)"));
    exec(QStringLiteral(
        "Insert Into Mem_Pay (Code, ObjID, JFValue, JF) Values ('V007', 7, 600, 10), ('V007', 7, 400, 5)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCK (ID, Code, ObjID, TotalPrice, InOutType, SKMode, TotalJF, OrderType) Values "
        "(1, 'S1', 7, 300, -1, '储值卡扣除', 0, 41), (2, 'S2', 7, 0, 0, '', 30, 46), "
        "(3, 'S3', 7, 0, 0, '', 8, 47)"));
    exec(QStringLiteral("Insert Into Hotel_SFB (ID, BillCode, CustomerCode, TotalPrice, SKMode) Values "
                        "(1, 'F1', 'V007', 200, '现金'), (2, 'F2', 'V008', 999, '储值卡扣除')"));
    auto totals = [&](int id) {
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select TotalJE, TotalJF, TotalXF, TotalXFCZK From Member Where ID=?"), {id});
        if (!rs || rs->EOF_()) return std::string("none");
        return QStringLiteral("%1/%2/%3/%4")
            .arg(rs->Value(0).toDouble())
            .arg(rs->Value(1).toString())
            .arg(rs->Value(2).toDouble())
            .arg(rs->Value(3).toDouble())
            .toStdString();
    };
    struct Case {
        const char* table;
        const char* code;
        const char* member7;
    };
    // The first two rows must change nothing, so the ones are still there when the third rebuilds
    // them. Balance is 600+400 paid in less 300 by card, 700. Points are 10+5+30-8=37. Consumption
    // is 300+200=500, of which 300 by card.
    const Case cases[] = {
        {"Hotel_BKKD", "V007", "1/1/1/1"},      // another table: nothing
        {"mem_pay", "V999", "1/1/1/1"},         // no such member: nothing
        {"JXC_IOCK", "V007", "700/37/500/300"}, // letter case ignored
    };
    for (const Case& c : cases) {
        // The call reports success also where there is nothing to update.
        EXPECT_TRUE(mdlHotel::SavePropEx(QString::fromUtf8(c.table), QString::fromUtf8(c.code)));
        EXPECT_EQ(totals(7), c.member7) << c.table << c.code;
    }
    EXPECT_EQ(totals(8), "9/9/9/9");
    // A failure at any statement leaves the totals as they were.
    exec(QStringLiteral("Insert Into Mem_Pay (Code, ObjID, JFValue, JF) Values ('V007', 7, 100, 1)"));
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        {.op = [&] { return mdlHotel::SavePropEx(QStringLiteral("mem_pay"), QStringLiteral("V007")); },
         .afterFailure = [&](int) { EXPECT_EQ(totals(7), "700/37/500/300"); },
         .afterPassedOver =
             [&](int) {
                 EXPECT_EQ(totals(7), "800/38/500/300");
                 // The added payment moves balance and points by 100 and 1 and nothing else, so
                 // these two columns are enough to restore what the failure check expects.
                 exec(QStringLiteral("Update Member Set TotalJE=700, TotalJF='37' Where ID=7"));
             },
         .maxRounds = 30});
    EXPECT_GT(failures, 3);
    EXPECT_EQ(totals(7), "800/38/500/300");
    exec(QStringLiteral("Update Member Set TotalJE=700, TotalJF='37' Where ID=7"));
    // A code is a value, never part of a statement.
    EXPECT_TRUE(mdlHotel::SavePropEx(QStringLiteral("hotel_sfb"), QStringLiteral("V008' Or '1'='1")));
    // Member 8 has a bill in this table, so a rebuild would have replaced the nines.
    EXPECT_EQ(totals(8), "9/9/9/9");
}

VR_INSTANTIATE_DB_TEST(HotelDepositTest);

} // namespace
