// The after-save rules of member, staff, customer, sales-service and vendor records: the owner's
// totals, latest dates and values from all of its rows, and a failure that leaves the save's
// transaction with nothing of them.
#include "core/core_links.h"
#include "data/ref_dicts.h"
#include "records/equip/equip_fixture.h"
#include "records/records_links.h"
#include "records/rules/rel_dispatch.h"
#include "records/rules/rules_people.h"
#include "support/fail_each_statement.h"

namespace {

// Each test seeds tables through SQL, calls an mdlControl update with an owner's ID and compares
// the owner's stored row with totals worked out by hand. Old values in the owner's row and rows of
// other owners or periods show what a rule must replace, keep or leave out. The last two tests go
// beyond direct calls: one runs a save and its roll-up in a transaction while statements fail, the
// other reaches the rules through the updateRelData link by table name. The base class supplies
// the database and its SQL helpers; this class adds shorthands and keeps the grade dictionary from
// carrying over between tests.
class PeopleRulesTest : public equiptest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The dictionary outlives a single test, while each test seeds its own Mem_Grade rows;
        // entries left from an earlier one could give a member the wrong grade.
        gDicMemGrade.Clear();
    }
    void TearDown() override {
        gDicMemGrade.Clear();
        AccountSetTest::TearDown();
    }
    // Gives midnight of an ISO date, so a row lies exactly on a day's boundary unless a test
    // builds its own time.
    static QDateTime day(const char* iso) {
        return QDateTime(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate), QTime(0, 0));
    }
    // Joins the five totals with bars in the order of the Select. An ID with no row gives an empty
    // string through value(0), so a comparison fails instead of reading past the list.
    QString member(int id) {
        return rows(QStringLiteral("Select TotalXF, TotalXFCZK, TotalJE, TotalJF, MemGrade From Member Where ID=%1").arg(id),
                    true)
            .value(0);
    }
    // An inOut of -1 is a sale and 1 a return, which takes its price off the totals again. The
    // kind decides what the points do: 46 adds them, 47 subtracts them, and 40 leaves them out.
    void order(int id, int objID, double price, int inOut, const QString& mode, double points, int kind) {
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, ObjID, TotalPrice, InOutType, SKMode, TotalJF, OrderType) "
                            "Values (?, ?, ?, ?, ?, ?, ?)"),
             {id, objID, price, inOut, mode, points, kind});
    }
};

// Sales and receipts with this SKMode count in TotalXFCZK as well as TotalXF and lower the balance
// in TotalJE; cash counts in TotalXF alone.
const QString kCard = QStringLiteral("储值卡扣除");

TEST_P(PeopleRulesTest, MemberTotalsCountCardAndCashSalesReturnsPointsAndReceipts) {
    exec(QStringLiteral("Insert Into Mem_Grade (ID, Name, Agio, Data, OrderNo) Values (1, '普通会员', 1, 0, 1), "
                        "(2, '银卡会员', 0.95, 5000, 2), (3, '金卡会员', 0.9, 10000, 3)"));
    // The apostrophe in the code matters because room receipts are matched by code, not by ID: a
    // code pasted unescaped into SQL would break the statement. Member 2 exists so that its rows
    // can be seen to stay out of member 1's totals.
    exec(QStringLiteral("Insert Into Member (ID, Code, TotalJF) Values (1, 'O''Neil', '0'), (2, 'M2', '0')"));
    exec(QStringLiteral("Insert Into Mem_Pay (ObjID, JFValue, JF) Values (1, 500, 50), (1, 300, 30), (2, 9999, 9999)"));
    order(1, 1, 200, -1, kCard, 0, 40);
    order(2, 1, 100, -1, QStringLiteral("现金"), 0, 40);
    mdlControl::UpdateMemberTotals(1);
    // Spent 200 + 100 = 300, of which 200 by card; balance 500 + 300 - 200 = 600; points 50 + 30 =
    // 80, below the 5000 of the second grade.
    EXPECT_EQ(member(1), QStringLiteral("300|200|600|80|普通会员"));

    // The steps build on each other's rows, so their order matters and each expected text includes
    // all earlier steps. For the receipts, 50 by card and 30 in cash raise the spending from 100
    // to 180 and lower the balance from 800 to 750, while M2's 70 is ignored. In the last step
    // 5000 + 30 + 20 - 20 gives 5030 points, past 5000 but short of 10000.
    struct Step {
        const char* name;
        std::function<void()> add;
        const char* expected;
    } steps[] = {
        {"a return of a card sale", [&] { order(3, 1, 200, 1, kCard, 0, 40); }, "100|0|800|80|普通会员"},
        {"points spent", [&] { order(4, 1, 0, -1, QString(), 20, 47); }, "100|0|800|60|普通会员"},
        {"points given", [&] { order(5, 1, 0, -1, QString(), 20, 46); }, "100|0|800|80|普通会员"},
        {"points of another kind", [&] { order(6, 1, 0, -1, QString(), 500, 40); }, "100|0|800|80|普通会员"},
        {"room receipts by the member's code",
         [&] {
             exec(QStringLiteral("Insert Into Hotel_SFB (ID, CustomerCode, TotalPrice, SKMode) Values (1, 'O''Neil', 50, "
                                 "?), (2, 'O''Neil', 30, '现金'), (3, 'M2', 70, ?)"),
                  {kCard, kCard});
         },
         "180|50|750|80|普通会员"},
        {"enough points for the silver grade", [&] { exec(QStringLiteral("Update Mem_Pay Set JF=5000 Where JF=50")); },
         "180|50|750|5030|银卡会员"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.add();
        mdlControl::UpdateMemberTotals(1);
        EXPECT_EQ(member(1), QString::fromUtf8(s.expected));
    }
    // An unknown member: nothing anywhere.
    const QStringList before = rows(QStringLiteral("Select * From Member Order By ID"), true);
    mdlControl::UpdateMemberTotals(99);
    EXPECT_EQ(rows(QStringLiteral("Select * From Member Order By ID"), true), before);
}

TEST_P(PeopleRulesTest, AnEmployeeTakesItsLatestTransfer) {
    exec(QStringLiteral("Insert Into RS_Employee (ID, NewDepartMent, HeadShip, GroupID, GWType) Values "
                        "(1, '旧部门', '旧职务', 3, '旧岗'), (2, '不动', '不动', 4, '不动')"));
    // With no transfer row for the employee yet, the update must keep the current values rather
    // than blank them.
    mdlControl::UpdateEmployeeTransfer(QStringLiteral("Rs_DDgl"), 1);
    EXPECT_EQ(rows(QStringLiteral("Select NewDepartMent, HeadShip, GroupID, GWType From RS_Employee Where ID=1")),
              QStringList{QStringLiteral("旧部门|旧职务|3|旧岗")});
    // The later row wins by ddDate, and its Nulls are taken over too: the group becomes 0 and
    // GWType empty instead of keeping 3 and the old text. Employee 2 has no transfer and stays as
    // it was.
    exec(QStringLiteral("Insert Into RS_DDGL (ObjID, ddDate, NewDepartment, NewHeadShip, NewGroupID, NewGWType) "
                        "Values (1, ?, '销售部', '经理', 12, '管理'), (1, ?, '生产部', 'O''Brien', Null, Null)"),
         {day("2024-01-10"), day("2024-05-01")});
    mdlControl::UpdateEmployeeTransfer(QStringLiteral("Rs_DDgl"), 1);
    EXPECT_EQ(rows(QStringLiteral("Select NewDepartMent, HeadShip, GroupID, GWType From RS_Employee Order By ID")),
              (QStringList{QStringLiteral("生产部|O'Brien|0|"), QStringLiteral("不动|不动|4|不动")}));
}

TEST_P(PeopleRulesTest, DayCountsOfTheCurrentMonthOnly) {
    exec(QStringLiteral("Insert Into RS_Employee (ID, HSTxDays) Values (1, 9), (2, 9)"));
    // The count is JBDays less TXDays over the month of the given date: (3 - 1) + (2 - 0.5) = 3.5.
    // The row at 23:00 on 31 March must still count, so the month's end has to cover the whole
    // last day, while 29 February and 1 April fall outside. Employee 2's row is from March of
    // another year, so its old 9 becomes 0.
    exec(QStringLiteral("Insert Into RS_KQB (ObjID, TXDate, JBDays, TXDays) Values (1, ?, 3, 1), (1, ?, 2, 0.5), "
                        "(1, ?, 10, 0), (1, ?, 10, 0), (2, ?, 5, 0)"),
         {day("2024-03-01"), QDateTime(QDate(2024, 3, 31), QTime(23, 0)), day("2024-02-29"), day("2024-04-01"),
          day("2023-03-10")});
    mdlControl::UpdateEmployeeDayCounts(1, QDate(2024, 3, 15));
    mdlControl::UpdateEmployeeDayCounts(2, QDate(2024, 3, 15));
    EXPECT_EQ(rows(QStringLiteral("Select HSTxDays From RS_Employee Order By ID")),
              (QStringList{QStringLiteral("3.5"), QStringLiteral("0")}));
}

TEST_P(PeopleRulesTest, AFileTakesItsLatestMovement) {
    exec(QStringLiteral("Insert Into RS_DAB (ID, ZCIOType, JYManL) Values (1, '入库', '张三')"));
    // The latest movement has no EmpMan, so JYManL must end up empty, not keep the name from the
    // earlier movement or from the file itself.
    exec(QStringLiteral("Insert Into RS_DAIO (ObjID, JCDate, ZCIOType, EmpMan) Values (1, ?, '借出', '李四'), "
                        "(1, ?, '归还', Null)"),
         {day("2024-01-01"), day("2024-02-01")});
    mdlControl::UpdateFileMovement(QStringLiteral("rs_daio"), 1);
    EXPECT_EQ(rows(QStringLiteral("Select ZCIOType, JYManL From RS_DAB")), QStringList{QStringLiteral("归还|")});
    EXPECT_EQ(scalar(QStringLiteral("Select JYDate From RS_DAB")).toDateTime(), day("2024-02-01"));
}

TEST_P(PeopleRulesTest, CustomerServiceAndVendorDates) {
    exec(QStringLiteral("Insert Into Pub_Customer (ID) Values (1)"));
    // The later date is inserted first, so taking the last row inserted would give the wrong
    // answer.
    exec(QStringLiteral("Insert Into CRM_NOTE (ObjID, RelDate) Values (1, ?), (1, ?)"),
         {day("2024-06-01"), day("2024-02-01")});
    mdlControl::UpdateCustomerNote(1);
    EXPECT_EQ(scalar(QStringLiteral("Select LastRelDate From Pub_Customer")).toDateTime().date(), QDate(2024, 6, 1));

    exec(QStringLiteral("Insert Into Crm_SaleSvc (ID, BYDate1, BYDate2) Values (1, ?, ?)"),
         {day("2000-01-01"), day("2000-01-02")});
    exec(QStringLiteral("Insert Into CRM_SALEBY (ObjID, BYDate1) Values (1, ?)"), {day("2024-03-03")});
    exec(QStringLiteral("Insert Into CRM_SALEBY2 (ObjID, BYDate2) Values (1, ?)"), {day("2024-04-04")});
    // The second argument picks the pair of table and column: 1 reads CRM_SALEBY into BYDate1, 2
    // reads CRM_SALEBY2 into BYDate2. The other date must stay untouched, which is why BYDate2 is
    // checked between the two calls.
    mdlControl::UpdateServiceDate(1, 1);
    EXPECT_EQ(scalar(QStringLiteral("Select BYDate1 From Crm_SaleSvc")).toDateTime().date(), QDate(2024, 3, 3));
    EXPECT_EQ(scalar(QStringLiteral("Select BYDate2 From Crm_SaleSvc")).toDateTime().date(), QDate(2000, 1, 2));
    mdlControl::UpdateServiceDate(1, 2);
    EXPECT_EQ(scalar(QStringLiteral("Select BYDate2 From Crm_SaleSvc")).toDateTime().date(), QDate(2024, 4, 4));

    exec(QStringLiteral("Insert Into Pub_Vender (ID, SumGrade) Values (1, 7), (2, 7)"));
    // Only the latest grading counts, with Null grades as nothing: 20 + 30.5 = 50.5, without the
    // 99s of 2023. Vendor 2's grading is all Null, so its sum becomes 0 in place of 7.
    exec(QStringLiteral("Insert Into VEN_GRADE (ObjID, GradeDate, Grade1, Grade2, Grade15) Values (1, ?, 20, 30.5, Null), "
                        "(1, ?, 99, 99, 99), (2, ?, Null, Null, Null)"),
         {day("2024-05-05"), day("2023-05-05"), day("2024-01-01")});
    mdlControl::UpdateVendorGrade(1);
    mdlControl::UpdateVendorGrade(2);
    EXPECT_EQ(rows(QStringLiteral("Select SumGrade From Pub_Vender Order By ID")),
              (QStringList{QStringLiteral("50.5"), QStringLiteral("0")}));
    EXPECT_EQ(scalar(QStringLiteral("Select LastGradeDate From Pub_Vender Where ID=1")).toDateTime().date(),
              QDate(2024, 5, 5));
}

TEST_P(PeopleRulesTest, StockSumsKeepAllThreeWhenOneIsEmpty) {
    exec(QStringLiteral("Insert Into Pub_Customer (ID, CrmVal1, CrmVal2, CrmVal3) Values (1, 1, 1, 1), (2, 2, 2, 2), "
                        "(3, 3, 3, 3)"));
    // StockIO gives the sign. Customer 1 gets 10 - 4 = 6, 1 with the Null skipped, and 5 - 2 = 3.
    // Customer 2 has no SVal3 at all, so none of its three values is written, although the first
    // two could be summed; customer 3 has no stock rows and also keeps its values.
    exec(QStringLiteral("Insert Into Crm_Stock (ObjID, StockIO, SVal1, SVal2, SVal3) Values (1, 1, 10, 1, 5), "
                        "(1, -1, 4, Null, 2), (2, 1, 10, 1, Null), (2, -1, 4, 1, Null)"));
    for (int id : {1, 2, 3})
        mdlControl::UpdateCustomerStock(id);
    EXPECT_EQ(rows(QStringLiteral("Select CrmVal1, CrmVal2, CrmVal3 From Pub_Customer Order By ID")),
              (QStringList{QStringLiteral("6|1|3"), QStringLiteral("2|2|2"), QStringLiteral("3|3|3")}));
}

TEST_P(PeopleRulesTest, AFailedStatementLeavesTheSaveWithNothingOfIt) {
    exec(QStringLiteral("Insert Into Member (ID, Code, TotalJF) Values (1, 'M1', '0')"));
    exec(QStringLiteral("Insert Into Mem_Pay (ObjID, JFValue, JF) Values (1, 500, 50)"));
    // Both tables are captured, so a top-up left behind without its roll-up shows as clearly as a
    // half-written member.
    const auto state = [&] { return rows(QStringLiteral("Select * From Member"), true) + rows(QStringLiteral("Select * From Mem_Pay"), true); };
    const QStringList before = state();
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            // The save of a top-up row and its roll-up, as one transaction.
            vdb::RunInTransaction(conn(), [&] {
                // The top-up changes inside the same transaction as the totals, so a failure in
                // the roll-up must also undo this 600 and bring back 500.
                conn().ExecuteOrRaise(QStringLiteral("Update Mem_Pay Set JFValue=600"));
                mdlControl::UpdateMemberTotals(1);
            });
            return true;
        },
        [&](int) { ASSERT_EQ(state(), before); });
    // The balance of 600 shows that a run without a failure did commit in the end; otherwise the
    // unchanged state above would prove little.
    EXPECT_EQ(scalar(QStringLiteral("Select TotalJE From Member")).toDouble(), 600);
}

TEST_P(PeopleRulesTest, TheSavedTableChoosesTheBranchInAnyLetterCase) {
    // The links are global and are changed below, so both keepers must be created before the first
    // change.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    // The day-count branch gets no date from its caller, so the clock is fixed in March 2024: the
    // March row gives 3 - 1 = 2 and the February row's 5 stays out.
    mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 0)); };
    mdlControl::InstallRelDataRules();
    exec(QStringLiteral("Insert Into Member (ID, Code, TotalJF) Values (1, 'M1', '0')"));
    exec(QStringLiteral("Insert Into Mem_Pay (ObjID, JFValue, JF) Values (1, 500, 50)"));
    exec(QStringLiteral("Insert Into RS_Employee (ID, HSTxDays) Values (1, 9)"));
    exec(QStringLiteral("Insert Into RS_KQB (ObjID, TXDate, JBDays, TXDays) Values (1, ?, 3, 1), (1, ?, 5, 0)"),
         {day("2024-03-02"), day("2024-02-02")});
    exec(QStringLiteral("Insert Into Pub_Customer (ID, CrmVal1, CrmVal2, CrmVal3) Values (1, 0, 0, 0)"));
    exec(QStringLiteral("Insert Into Crm_Stock (ObjID, StockIO, SVal1, SVal2, SVal3) Values (1, 1, 2, 3, 4)"));
    auto& update = mdlLinks::Records().updateRelData;
    ASSERT_TRUE(update);
    for (const char* table : {"Mem_Pay", "jxc_iock", "Hotel_SFB"}) {
        // Zeroing the balance before each call means that 500 can only come from this table's
        // branch, not from the previous round.
        exec(QStringLiteral("Update Member Set TotalJE=0"));
        update(nullptr, QString::fromLatin1(table), 1, 0, nullptr);
        EXPECT_EQ(scalar(QStringLiteral("Select TotalJE From Member")).toDouble(), 500) << table;
    }
    update(nullptr, QStringLiteral("rs_kqb"), 1, 0, nullptr);
    EXPECT_EQ(scalar(QStringLiteral("Select HSTxDays From RS_Employee")).toDouble(), 2);
    update(nullptr, QStringLiteral("Crm_Stock"), 1, 0, nullptr);
    EXPECT_EQ(rows(QStringLiteral("Select CrmVal1, CrmVal2, CrmVal3 From Pub_Customer")), QStringList{QStringLiteral("2|3|4")});
    // A table of no branch changes nothing.
    update(nullptr, QStringLiteral("Pub_Customer"), 1, 0, nullptr);
    // Member 1 shares the ID passed with the unrelated table, so a branch taken by mistake could
    // reach its row.
    EXPECT_EQ(scalar(QStringLiteral("Select TotalJE From Member")).toDouble(), 500);
}

// TEST_P bodies run only once their suite is instantiated with parameters.
VR_INSTANTIATE_DB_TEST(PeopleRulesTest);

} // namespace
