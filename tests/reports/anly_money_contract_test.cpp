// Contract plans by month in their groupings, and the contracts' share of a period, on both engines.
#include "anly_fixture.h"
#include "reports/analyses/anly_money.h"

namespace anlytest {
using mdlRpt::AnlyRs;

// Checks the contract analyses against HTB contracts seeded with their plans and receipts. The
// fixture's methods insert rows through bound parameters. The first two tests share one data set,
// which has to be loaded before the analysis runs, and the third builds its own contracts with
// start and end dates. Each test then calls the analysis and compares the record set row by row as
// text joined with bars, along with grid captions, prompts or the untouched source table where
// these matter.
class AnlyContractTest : public AnlyDbTest {
protected:
    // One counter serves both plans and receipts, so IDs stay unique within each table but are not
    // consecutive there.
    int nextId = 1;
    // The open amount is derived as total less paid, and SumCont is fixed at 70 percent of the
    // total, so expected values can be worked out from the arguments. HT01 with 1000 and 400 paid
    // gets 600 open and a SumCont of 700.
    void contract(int id, const char* code, const char* project, const char* category, double total,
                  const char* signedOn, double paid = 0) {
        exec(QStringLiteral(
                 "Insert Into HTB (ID,Code,Name,XMName,GCLBCode,GCLB,Vender,TotalPrice,AuthDiffMoney,"
                 "SumYSFMoney,SumWSFMoney,SumCont,BillDate) Values (?,?,?,?,?,?,'单位甲',?,0,?,?,?,?)"),
             {id, text(code), text(code), text(project), text(category),
              category ? QStringLiteral("类别") + QString::fromUtf8(category) : QString(), total, paid,
              total - paid, total * 0.7, when(signedOn)});
    }
    void plan(int contractId, const char* date, double money) {
        exec(QStringLiteral("Insert Into HT_SFJH (ID,ObjID,YSDate,YSMoney) Values (?,?,?,?)"),
             {nextId++, contractId, when(date), money});
    }
    void received(int contractId, const char* date, double money) {
        exec(QStringLiteral("Insert Into HT_SFB (ID,ObjID,SSDate,SSMoney) Values (?,?,?,?)"),
             {nextId++, contractId, when(date), money});
    }
    void fixture() {
        // The quote in the project name makes a run fail if it puts the name into SQL without
        // doubling it.
        contract(1, "HT01", "项目'一", "01", 1000, "2024-03-15", 400);
        contract(2, "HT02", "", "01", 200, "2024-01-15"); // no project
        contract(3, "HT03", "项目'一", "02", 500, "2024-02-15");
        contract(4, "HT04", "项目二", "01", 300, "2024-04-01");
        // Only the first project gets areas. 项目二 has no row here, so its prices per area are
        // expected empty rather than zero.
        exec(QStringLiteral("Insert Into HT_XMB (ID,Name,GCKGJZMJ,GCKGJRMJ,GCJZMJ,GCJRMJ) Values "
                            "(1,'项目''一',100,80,120,90)"));
        plan(1, "2024-03-05", 100); // March, its first third
        plan(1, "2024-03-15", 50);  // second third
        plan(1, "2024-03-25", 20);  // last third
        plan(1, "2024-05-31", 10);  // May, on the end date
        plan(1, "2024-06-01", 999); // after the period
        plan(1, "2024-02-28", 999); // before it
        // An April plan, so it must land in the second month column when the period starts in
        // March.
        plan(3, "2024-04-10", 40);
        received(1, "2024-03-10", 30);
        received(1, "2024-04-01", 77); // the first day of the next month
    }
};

TEST_P(AnlyContractTest, PlansByMonthInTheirGroupings) {
    fixture();
    // The order here fixes the order of the cells in the expected rows below.
    QStringList cols{"NameX",    "OrderNO",  "TotalPrice", "YSFM1",  "YSFM2", "YSFM3",       "YSFM4",
                     "SumYSFM",  "SumWSFMJ", "YSFD1",      "YSFD2",  "YSFD3", "CurSFKMoney", "CurQDMoney",
                     "SumJDWSF", "DFPrice",  "KSPrice",    "Price1", "Price2"};
    for (int k = 5; k <= 12; ++k)
        cols << QStringLiteral("YSFM%1").arg(k);
    // For HT01 from March 1, the month column is 100 + 50 + 20 = 170 and May adds 10, giving 180
    // planned. What stays open is 1000 - 400 - 180 = 420, and SumJDWSF is 700 - 400 = 300.
    // CurSFKMoney and CurQDMoney look at the starting month only: the receipt of April 1 is left
    // out, and HT04, signed that day, shows 0.
    struct Case {
        int kind;
        const char* start;
        // Grouped by project, HT01 and HT03 add up to 1500 and HT02 drops out for want of a
        // project. 1500 over the area of 100 gives 15, and over 80 gives 18.75, cut to 18. The
        // last two cells match the categories' totals over 100: 1000 gives 10 and 500 gives 5.
        QStringList rows;
    } cases[] = {
        {4140,
         "2024-03-01",
         {"HT01||1000|170|0|10|0|180|420|100|50|20|30|1000|300||||",
          "HT02||200|0|0|0|0|0|200|0|0|0|0|0|140||||", "HT03||500|0|40|0|0|40|460|0|0|0|0|0|350||||",
          "HT04||300|0|0|0|0|0|300|0|0|0|0|0|210||||"}},
        // From the middle of March: the month leaves out the plan of the 5th, the thirds keep it.
        {4140,
         "2024-03-10",
         {"HT01||1000|70|0|10|0|80|520|100|50|20|30|1000|300||||",
          "HT02||200|0|0|0|0|0|200|0|0|0|0|0|140||||", "HT03||500|0|40|0|0|40|460|0|0|0|0|0|350||||",
          "HT04||300|0|0|0|0|0|300|0|0|0|0|0|210||||"}},
        {4143,
         "2024-03-01",
         {"项目'一|1|1500|170|40|10|0|220|880|100|50|20|30|1000|650|15|18|10|5",
          "项目二|2|300|0|0|0|0|0|300|0|0|0|0|0|210||||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.start);
        AnlyRs rs, project;
        auto g = grid(cols);
        ASSERT_TRUE(mdlRpt::AnlyHTSFByMonth(c.kind, QString(), &project, rs, g.get(),
                                            QString::fromUtf8(c.start), QStringLiteral("2024-05-31"),
                                            QString(), false, true))
            << dir.ErrorLog().toStdString();
        QStringList got = rsRows(rs.get(), cols);
        for (QString& row : got) // the months after the period
            row = row.section(QLatin1Char('|'), 0, 18);
        EXPECT_ROWS(got, c.rows);
        if (c.kind == 4140) {
            // Three months captioned from March, the others hidden.
            EXPECT_EQ(g->TextMatrix(0, g->ColIndex(QStringLiteral("YSFM1"))),
                      QStringLiteral("付款计划\r2024年3月"));
            EXPECT_EQ(g->TextMatrix(0, g->ColIndex(QStringLiteral("YSFM3"))),
                      QStringLiteral("付款计划\r2024年5月"));
            EXPECT_FALSE(g->ColHidden(g->ColIndex(QStringLiteral("YSFM3"))));
            EXPECT_TRUE(g->ColHidden(g->ColIndex(QStringLiteral("YSFM4"))));
        }
    }
    // A condition with or without its leading "and" selects the same contracts.
    for (const char* condition : {" and Vender='单位甲' And XMName='项目二'", "XMName='项目二'"}) {
        AnlyRs rs, project;
        ASSERT_TRUE(mdlRpt::AnlyHTSFByMonth(4142, QString(), &project, rs, nullptr,
                                            QStringLiteral("2024-03-01"), QStringLiteral("2024-05-31"),
                                            QString::fromUtf8(condition), false, false));
        EXPECT_ROWS(rsRows(rs.get(), {"NameX", "TotalPrice"}), QStringList{"项目二|300"});
    }
}

TEST_P(AnlyContractTest, ProjectsAndPeriodsRefused) {
    fixture();
    AnlyRs rs, project;
    // The project groupings need a project; 4141 hands back its row.
    EXPECT_FALSE(mdlRpt::AnlyHTSFByMonth(4145, QString(), &project, rs, nullptr, QStringLiteral("2024-03-01"),
                                         QStringLiteral("2024-03-31"), QString(), false, false));
    EXPECT_EQ(msgs->LastPrompt(), QStringLiteral("还未选定项目，请先选择项目!"));
    ASSERT_TRUE(mdlRpt::AnlyHTSFByMonth(4141, QStringLiteral("项目'一"), &project, rs, nullptr,
                                        QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"), QString(),
                                        false, false));
    ASSERT_TRUE(project);
    EXPECT_ROWS(rsRows(project.get(), {"Name", "GCKGJZMJ"}), QStringList{"项目'一|100"});
    // The chosen project does not filter the rows, as 项目二 is listed too. KSPrice is again cut to a
    // whole number: 1000 / 80 = 12.5 becomes 12.
    EXPECT_ROWS(rsRows(rs.get(), {"NameX", "TotalPrice", "KSPrice"}),
                (QStringList{"项目'一01类别01单位甲|1000|12", "项目'一02类别02单位甲|500|6",
                             "项目二01类别01单位甲|300|"}));
    // A period across a year end, longer than twelve months or backwards is refused.
    for (const auto& [from, to] :
         {std::pair{"2024-11-01", "2025-01-31"}, std::pair{"2024-01-01", "2025-01-01"},
          std::pair{"2024-05-01", "2024-03-01"}}) {
        // A fresh record set for each period, so that a result left from an earlier run cannot
        // hide a refusal.
        AnlyRs none;
        EXPECT_FALSE(mdlRpt::AnlyHTSFByMonth(4140, QString(), &project, none, nullptr,
                                             QString::fromUtf8(from), QString::fromUtf8(to), QString(), false,
                                             false));
        EXPECT_FALSE(none);
    }
    // One prompt for the missing project and one for each of the three periods; the successful run
    // adds none.
    EXPECT_EQ(msgs->Count(), 4);
}

TEST_P(AnlyContractTest, PeriodValuesLeaveTheContractsAlone) {
    // A null date is stored as a database null. The 55 and the two texts fill columns whose names
    // the result reuses for computed values, so writing back to HTB would show up.
    auto term = [&](int id, const char* code, const char* begin, const char* end, double price) {
        exec(QStringLiteral("Insert Into HTB (ID,Code,BeginDate,EndDate,Price,SumYSFMoney,CusVal1,CusVal2) "
                            "Values (?,?,?,?,?,55,'自定1','自定2')"),
             {id, text(code), begin ? QVariant(when(begin)) : QVariant(),
              end ? QVariant(when(end)) : QVariant(), price});
    };
    term(1, "P1", "2024-03-01", "2024-03-31", 10);
    term(2, "P2", "2024-01-01", "2024-12-31", 2);
    term(3, "P3", "2024-01-01", "2024-02-10", 1); // ended before the period
    term(4, "P4", nullptr, "2024-12-31", 1);      // no start
    const QString kept =
        QStringLiteral("Select ID,QJBeginDate,QJEndDate,SumYSFMoney,CusVal1,CusVal2 From HTB Order By ID");
    const QStringList before = rows(kept);
    const QStringList cols{"Code", "QJBeginDate", "QJEndDate", "Amount", "CusVal1", "CusVal2", "SumYSFMoney"};
    // Cuts the second and third cells to the bare date, so it depends on the two date columns
    // keeping their places in the column list.
    auto dates = [](QStringList in) {
        for (QString& row : in) {
            QStringList cells = row.split(QLatin1Char('|'));
            cells[1] = cells[1].left(10);
            cells[2] = cells[2].left(10);
            row = cells.join(QLatin1Char('|'));
        }
        return in;
    };
    // All three conditions select every contract, so the same rows are expected each time.
    for (const char* condition : {"", "and Code<>'P9'", "Code<>'P9'"}) {
        SCOPED_TRACE(condition);
        AnlyRs rs;
        auto g = grid(cols);
        ASSERT_TRUE(mdlRpt::AnlyHTSFByPeriod(4172, rs, g.get(), QStringLiteral("2024-03-01"),
                                             QStringLiteral("2024-03-31"), QString::fromUtf8(condition),
                                             false, false));
        // Days are plain date differences, so March 1 to 31 counts 30. P2 is clipped to March: 30
        // days at 2 make 60, while January 1 to March 31 is 90 days and 180. P3 ended 20 days
        // before the period began, hence -20, with 40 days up to its own end. Without a start date
        // P4 has no amounts at all.
        EXPECT_ROWS(
            dates(rsRows(rs.get(), cols)),
            (QStringList{"P1|2024-03-01|2024-03-31|30|300|30|300", "P2|2024-03-01|2024-03-31|30|60|90|180",
                         "P3|2024-03-01|2024-02-10|-20|-20|40|40", "P4||2024-03-31||||"}));
        EXPECT_EQ(g->Rows(), 1 + 4);
    }
    EXPECT_EQ(rows(kept), before);
}

VR_INSTANTIATE_DB_TEST(AnlyContractTest);

} // namespace anlytest
