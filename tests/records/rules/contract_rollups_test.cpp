// The contract roll-ups: progress, receipt and invoice totals with their periods, project totals,
// payment-detail totals, and the receivables, payables and profit of a contract.
#include "contract_fixture.h"
#include "records/approval/doc_auth_after.h"
#include "records/records_links.h"
#include "records/rules/contract_rollups.h"
#include "support/fail_each_statement.h"

using namespace contracttest;

// Checks how rows of progress, receipts, invoices and payments are summed into columns of their
// contract and project. A test writes a contract with its detail rows, calls a roll-up and reads
// the stored columns back as numbers, Null as 0. UpdateJDFK picks its totals by the name of the
// changed table, while UpdateHTLR covers collections, payments and profit. Periods follow the
// fixture's clock and the invoice source follows gSession.DBVer, so both must be set before the
// call. Columns often start with odd values, to tell one left alone from one recomputed.
class ContractRollups : public ContractTest {};

// The month takes its first instant in, the year leaves its first instant out, and both stop short
// of the current time, while the overall sum ignores the clock. At 15 January the month is 10 + 20
// = 30, the year only 20, and the row of the 16th is in neither.
TEST_P(ContractRollups, ProgressCountsInItsPeriodsFromTheirFirstInstants) {
    struct Case {
        const char* now;
        double overall, month, year;
    };
    // Rows: 1 Jan at midnight 10, 1 Jan one second later 20, 31 Dec before 40, 1 Mar 80, 16 Jan 160.
    const Case cases[] = {
        {"2026-01-15T10:00:00", 310, 30, 20},  // midnight of the 1st is in the month, not in the year
        {"2026-03-10T12:00:00", 310, 80, 260}, // March: the later rows of the year count in it
        {"2026-01-01T00:00:01", 310, 10, 0},   // periods end before now
    };
    contract(1, 1000, 0);
    exec(QStringLiteral(
             "Insert Into HT_JDGL (ObjID, JDDate, CurExec) Values (1,?,10),(1,?,20),(1,?,40),(1,?,80),"
             "(1,?,160),(2,?,999)"),
         {at("2026-01-01T00:00:00"), at("2026-01-01T00:00:01"), at("2025-12-31T23:59:59"),
          at("2026-03-01T00:00:00"), at("2026-01-16T00:00:00"), at("2026-01-10T00:00:00")});
    // Only the clock moves between passes, so a call has to overwrite the period figures that the
    // previous one stored.
    for (const Case& c : cases) {
        clock = at(c.now);
        mdlControl::UpdateJDFK(QStringLiteral("ht_jdgl"), 1);
        EXPECT_EQ(figures(QStringLiteral("SumExec, CurMonExec, CurYearExec"), 1),
                  (QList<double>{c.overall, c.month, c.year}))
            << c.now;
    }
}

// The base is the audited amount once it counts, otherwise the contract amount. Unpaid is the base
// less receipts, and the rate is receipts over the base times 100: 800 - 250 = 550 and 250 / 800 =
// 31.25. With a refund, 250 - 300 = -50 gives 1000 + 50 = 1050 unpaid and a rate of -5.
TEST_P(ContractRollups, ReceiptsAgainstTheAuditedOrTheContractAmount) {
    struct Case {
        double total, audited;
        QList<double> receipts;
        double unpaid, percent;
    };
    const Case cases[] = {
        {1000, 0.05, {250}, 750, 25},     // under 0.1 the audit counts as none
        {1000, 800, {250}, 550, 31.25},   // the audited amount is the base
        {0, 0, {250}, -250, 0},           // no base: no percentage
        {1000, 0, {250, -300}, 1050, -5}, // a refund stays a subtraction
        {1000, 0, {}, 1000, 0},           // nothing received
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        contract(id, c.total, c.audited);
        for (double r : c.receipts)
            exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SSMoney, SSDate) Values (?,?,?,?)"),
                 {id * 10 + int(conn().Scalar(QStringLiteral("Select Count(*) From HT_SFB")).toInt()), id, r,
                  at("2026-01-05T08:00:00")});
        mdlControl::UpdateJDFK(QStringLiteral("HT_SFB"), id);
        double sum = 0;
        for (double r : c.receipts)
            sum += r;
        EXPECT_EQ(figures(QStringLiteral("SumYSFMoney, SumWSFMoney, PerYSF, CurMonYSF, CurYearYSF"), id),
                  (QList<double>{sum, c.unpaid, c.percent, sum, sum}))
            << "contract " << id;
    }
}

// Invoices add up to 400 + 200 = 600 in HT_FPGL, which is 30 percent of 2000 and 50 percent of
// 1200. Version 13 reads KPMoney of HT_SFB instead, and 500 of 2000 is 25 percent.
TEST_P(ContractRollups, InvoiceTotalsComeFromTheTableOfTheAccountSetsVersion) {
    struct Case {
        int version;
        double total, audited, perKP;
    };
    const Case cases[] = {
        {25, 2000, 0, 30},    // HT_FPGL, by the contract amount
        {25, 2000, 1200, 50}, // by the audited amount
        {25, 0, 0, 7},        // no amount: the rate stays as it was
        {13, 2000, 0, 25},    // version 13 keeps them on the receipt rows
    };
    exec(QStringLiteral("Insert Into HT_FPGL (ObjID, KPMoney, KPDate) Values (1,400,?),(1,200,?)"),
         {at("2026-01-03T00:00:00"), at("2025-11-03T00:00:00")});
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SSMoney, KPMoney, KPDate) Values (1,1,100,500,?)"),
         {at("2025-06-01T00:00:00")});
    for (const Case& c : cases) {
        // A fresh contract row per case puts PerKP back to 7, so a rate that was kept cannot be
        // mistaken for one left over from the case before. SumYSFMoney is given as 100 because an
        // HT_FPGL call does not recompute receipts.
        exec(QStringLiteral("Delete From HTB"));
        contract(1, c.total, c.audited, QStringLiteral("PerKP, SumYSFMoney"), {7, 100});
        gSession.DBVer = c.version;
        mdlControl::UpdateJDFK(QStringLiteral("HT_FPGL"), 1);
        const double kp = c.version == 13 ? 500 : 600;
        const double month = c.version == 13 ? 0 : 400;
        // Invoiced but not received is 600 - 100 = 500. What is still to invoice is measured
        // against the contract amount even when an audited one exists: 2000 - 600 = 1400, and -600
        // for a contract of 0.
        EXPECT_EQ(
            figures(QStringLiteral("SumKPMoney, PerKP, SumKPWSFMoney, SumWKPMoney, CurMonKP, CurYearKP"), 1),
            (QList<double>{kp, c.perKP, kp - 100, c.total - kp, month, month}))
            << c.version << " " << c.total << " " << c.audited;
    }
}

TEST_P(ContractRollups, EachKindOfRowRecomputesItsOwnGroupAndTheContractAllThree) {
    // None of the sums can give -1 here, so a column still at -1 was not touched.
    contract(1, 1000, 0, QStringLiteral("SumExec, SumYSFMoney, SumKPMoney"), {-1, -1, -1});
    exec(QStringLiteral("Insert Into HT_JDGL (ObjID, JDDate, CurExec) Values (1,?,5)"),
         {at("2025-01-01T00:00:00")});
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SSMoney, SSDate) Values (1,1,6,?)"),
         {at("2025-01-01T00:00:00")});
    exec(QStringLiteral("Insert Into HT_FPGL (ObjID, KPMoney, KPDate) Values (1,7,?)"),
         {at("2025-01-01T00:00:00")});
    mdlControl::UpdateJDFK(QStringLiteral("HT_JDGL"), 1);
    EXPECT_EQ(figures(QStringLiteral("SumExec, SumYSFMoney, SumKPMoney"), 1), (QList<double>{5, -1, -1}));
    mdlControl::UpdateJDFK(QStringLiteral("Ht_Fpgl"), 1);
    EXPECT_EQ(figures(QStringLiteral("SumExec, SumYSFMoney, SumKPMoney"), 1), (QList<double>{5, -1, 7}));
    exec(QStringLiteral("Update HTB Set SumExec=-1, SumKPMoney=-1 Where ID=1"));
    mdlControl::UpdateJDFK(QStringLiteral("HTB"), 1);
    EXPECT_EQ(figures(QStringLiteral("SumExec, SumYSFMoney, SumKPMoney"), 1), (QList<double>{5, 6, 7}));
}

TEST_P(ContractRollups, ProjectTotalsAreInTenThousands) {
    // Project 5 plans 2 for progress and has 0 in YearJHTZ, so one rate has a divisor and the
    // other has none. Project 0 needs a row, or the totals of contract 3 would have nowhere to
    // land.
    exec(QStringLiteral("Insert Into HT_XMB (ID, YearJHExec, YearJHTZ, PerYearExec, PerYearTZ) Values "
                        "(5, 2, 0, 0, 9), (0, 0, 0, 0, 0)"));
    contract(1, 100000, 0, QStringLiteral("XMID"), {5});
    contract(2, 100000, 0, QStringLiteral("XMID"), {5});
    contract(3, 100000, 0, QStringLiteral("XMID"), {0}); // no project: its totals go to project 0
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SSMoney, SSDate) Values (1,1,100000,?),(2,2,23456,?),"
                        "(3,3,10000,?)"),
         {at("2026-01-02T00:00:00"), at("2026-01-02T00:00:00"), at("2026-01-02T00:00:00")});
    exec(QStringLiteral("Insert Into HT_JDGL (ObjID, JDDate, CurExec) Values (1,?,5000)"),
         {at("2025-01-02T00:00:00")});
    // Contracts 1 and 2 share project 5, so the second call has to leave the sum of both: (100000
    // + 23456) / 10000 = 12.3456.
    for (int id : {1, 2, 3})
        mdlControl::UpdateJDFK(QStringLiteral("HTB"), id);
    auto rs = conn().OpenRecordset(QStringLiteral("Select SumYSF, MonthYSF, YearSJTZ, SumExec, YearSJExec, "
                                                  "PerYearExec, PerYearTZ From HT_XMB Where ID=5"));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_DOUBLE_EQ(rs->Value(0).toDouble(), 12.3456);
    EXPECT_DOUBLE_EQ(rs->Value(1).toDouble(), 12.3456);
    EXPECT_DOUBLE_EQ(rs->Value(2).toDouble(), 12.3456);
    EXPECT_DOUBLE_EQ(rs->Value(3).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(rs->Value(4).toDouble(), 0);
    EXPECT_DOUBLE_EQ(rs->Value(5).toDouble(), 0);
    EXPECT_DOUBLE_EQ(rs->Value(6).toDouble(), 9); // no planned figure: the rate stays
    EXPECT_DOUBLE_EQ(num(QStringLiteral("Select SumYSF From HT_XMB Where ID=0")), 1);
}

TEST_P(ContractRollups, PaymentDetailTotalsLandWholeOrNotAtAll) {
    QStringList cols, marks;
    for (int n = 1; n <= 10; ++n) {
        cols << QStringLiteral("CusVal%1").arg(n);
        marks << QStringLiteral("?");
    }
    const QString insertLine = QStringLiteral("Insert Into HT_FKMX (ObjID, ") + cols.join(u',') +
                               QStringLiteral(") Values (?,") + marks.join(u',') + QStringLiteral(")");
    exec(QStringLiteral("Insert Into HT_GCB (ID, ") + cols.join(u',') + QStringLiteral(") Values (1,") +
         QStringLiteral("9,9,9,9,9,9,9,9,9,9),(2,") + QStringLiteral("9,9,9,9,9,9,9,9,9,9),(3,") +
         QStringLiteral("9,9,9,9,9,9,9,9,9,9)"));
    for (int line = 1; line <= 3; ++line) {
        // The full line goes to contract 1 and sums to 1 + 2 + 3 = 6 in CusVal2 and 3 * -1.5 =
        // -4.5 elsewhere. The gap line goes to contract 2 and leaves CusVal7 Null on all three
        // lines, so that sum is Null rather than 0.
        QVariantList full{1}, gap{2};
        for (int n = 1; n <= 10; ++n) {
            full << (n == 2 ? double(line) : -1.5);
            gap << (n == 7 ? QVariant() : QVariant(1.0));
        }
        exec(insertLine, full);
        exec(insertLine, gap);
    }
    for (int id : {1, 2, 3})
        mdlControl::UpdateHTFKMX(QStringLiteral("HTB"), id, QStringLiteral("HT_FKMX"), 0);
    EXPECT_EQ(num(QStringLiteral("Select CusVal2 From HT_GCB Where ID=1")), 6);
    EXPECT_EQ(num(QStringLiteral("Select CusVal10 From HT_GCB Where ID=1")), -4.5);
    // an empty column everywhere, or no line at all: the ten values stay
    EXPECT_EQ(num(QStringLiteral("Select CusVal1 + CusVal7 + CusVal10 From HT_GCB Where ID=2")), 27);
    EXPECT_EQ(num(QStringLiteral("Select CusVal1 + CusVal7 + CusVal10 From HT_GCB Where ID=3")), 27);
}

TEST_P(ContractRollups, ReceivablesAndPayablesByAuditedAmountAndMadePayments) {
    struct Case {
        double total, audited;
        double outstandingReceipt, outstandingPaid;
    };
    // collections 300; made payments of the sub-contract 150+50 of 400 applied
    const Case cases[] = {{1000, 0, 700, 800}, {1000, 900, 600, 700}};
    for (const Case& c : cases) {
        exec(QStringLiteral("Delete From HTB"));
        exec(QStringLiteral("Delete From HT_SKB"));
        exec(QStringLiteral("Delete From HT_FKB"));
        contract(1, c.total, c.audited, QStringLiteral("FBF, CLF, PerYFFBF"), {400, 0, 77});
        contract(2, 0, 0, QStringLiteral("ParentID"), {1});
        // The 5000 collected on sub-contract 2 must stay out of contract 1's 300, while the
        // payments of the sub-contract do feed the parent's applied and paid sums.
        exec(QStringLiteral("Insert Into HT_SKB (ObjID, SSMoney) Values (1,100),(1,200),(2,5000)"));
        // the contract's own payments: one made, one not
        exec(
            QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKFBF, FKCLF, FKMoneySQ, FKMoneySJ, FlagE) Values "
                           "(1,1,100,30,130,130,1),(2,1,50,20,70,70,0),"
                           "(3,2,150,50,200,200,1),(4,2,90,10,200,100,0)"));
        mdlControl::UpdateHTLR(QStringLiteral("HTB"), 1, QStringLiteral("HT_FKB"), 1);
        // Only the made payment of the contract itself counts here: 400 - 100 = 300 is left on FBF
        // and 0 - 30 = -30 on CLF. PerYFCLF is Null in the table and reads as 0.
        EXPECT_EQ(figures(QStringLiteral(
                              "SumYSMoney, SumWSMoney, SumYFFBF, SumYFCLF, SumWFFBF, SumWFCLF, PerYFFBF, "
                              "PerYFCLF"),
                          1),
                  (QList<double>{300, c.outstandingReceipt, 100, 30, 300, -30, 25, 0}))
            << c.audited;
        // applied and paid through the payment view: payments not marked made are not paid
        EXPECT_EQ(figures(QStringLiteral("SumFKMoneySQ, SumFKMoneySJ, SumYFMoney, SumWFMoney"), 1),
                  (QList<double>{400, 200, 200, c.outstandingPaid}))
            << c.audited;
        EXPECT_EQ(num(QStringLiteral("Select PerYFFBF From HTB Where ID=1")), 25);
    }
    // CLF 0 leaves its rate as it was
    EXPECT_TRUE(scalar(QStringLiteral("Select PerYFCLF From HTB Where ID=1")).isNull());
}

TEST_P(ContractRollups, ProfitAndItsRateFollowTheAuditedAmount) {
    struct Case {
        double total, audited, cost;
        double profit, rate;
    };
    // Profit is the base less SumCost, and its rate is profit over the base times 100: 500 - 250 =
    // 250 is 50 percent of the audited 500.
    const Case cases[] = {
        {1000, 0, 250, 750, 75},
        {1000, 500, 250, 250, 50},
        {0, 0, 250, -250, 3}, // no amount: the rates stay as they were
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("Delete From HTB"));
        contract(1, c.total, c.audited, QStringLiteral("SumCost, LRL, PerYF"), {c.cost, 3, 3});
        // SumCostReal becomes the sub-contracts' 100 + 250 = 350. It does not enter the profit,
        // which stays 1000 - 250 = 750.
        contract(2, 100, 0, QStringLiteral("ParentID"), {1});
        contract(3, 250, 0, QStringLiteral("ParentID"), {1});
        mdlControl::UpdateHTLR(QStringLiteral("HTB"), 1, QString(), 0);
        EXPECT_EQ(figures(QStringLiteral("SumCostReal, LR, LRL, PerYF"), 1),
                  (QList<double>{350, c.profit, c.rate, c.total > 0 ? 0.0 : 3.0}))
            << c.total << " " << c.audited;
    }
}

TEST_P(ContractRollups, AFailingStatementRaisesAndTheCallersSaveRollsBackWhole) {
    contract(1, 1000, 0, QStringLiteral("XMID, SumCost"), {5, 250});
    exec(QStringLiteral("Insert Into HT_XMB (ID) Values (5)"));
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SSMoney, SSDate) Values (1,1,100,?)"),
         {at("2026-01-02T00:00:00")});
    exec(QStringLiteral("Insert Into HT_SKB (ObjID, SSMoney) Values (1,300)"));
    const QString state = QStringLiteral("TotalPrice, SumYSFMoney, SumKPMoney, SumYSMoney, LR");
    const QList<double> before = figures(state, 1);
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            // The amount change and both roll-ups share one transaction. A roll-up that swallowed
            // its error would let the rest commit, and the check below would then find 2000 with
            // missing totals.
            vdb::RunInTransaction(conn(), [&] {
                conn().ExecuteOrRaise(QStringLiteral("Update HTB Set TotalPrice=2000 Where ID=1"));
                mdlControl::UpdateJDFK(QStringLiteral("HTB"), 1);
                mdlControl::UpdateHTLR(QStringLiteral("HTB"), 1, QString(), 0);
            });
            return true;
        },
        [&](int) {
            // The transaction has to be closed before the reads, otherwise they would see its
            // uncommitted values and not what a rollback left.
            ASSERT_FALSE(conn().InTransaction());
            EXPECT_EQ(figures(state, 1), before);
            EXPECT_TRUE(scalar(QStringLiteral("Select SumYSF From HT_XMB Where ID=5")).isNull());
        });
    // Profit uses the new amount, written before the roll-ups in the same transaction: 2000 - 250
    // = 1750.
    ASSERT_FALSE(conn().InTransaction());
    // more statements than the save sends: it landed whole
    EXPECT_EQ(figures(state, 1), (QList<double>{2000, 100, 0, 300, 1750}));
}

TEST_P(ContractRollups, ApprovingAContractPaymentRecomputesTheContract) {
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    // The approval step reaches the roll-ups through links, so they have to be installed before it
    // runs.
    mdlControl::InstallContractRollupLinks();
    contract(1, 1000, 0, QStringLiteral("SumCost"), {400});
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKFBF, FKMoneySQ, FlagE) Values (4,1,100,100,1)"));
    // The call gets the payment's ID 4. The contract to recompute is the one in that row's ObjID,
    // and its 1000 - 400 = 600 gives a rate of 60.
    ASSERT_TRUE(mdlDoc::SaveAuthInfoOneAfter(4249, QStringLiteral("HT_FKB"), 4));
    EXPECT_EQ(figures(QStringLiteral("SumYFFBF, LR, LRL"), 1), (QList<double>{100, 600, 60}));
}

VR_INSTANTIATE_DB_TEST(ContractRollups);
