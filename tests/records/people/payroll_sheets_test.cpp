// Payroll sheets in the database: a new month's lines with the default sheet's amounts, the top-up
// of a sheet with new members, the default and closed marks, and every multi-row write landing
// whole or not at all.
#include "records/equip/equip_fixture.h"
#include "records/payroll/payroll_sheets.h"
#include "support/fail_each_statement.h"

#include <functional>

namespace {

// Checks the mdlPayroll functions that create, fill, top up and mark monthly payroll sheets, by
// calling them directly and reading the tables back. The fixture provides two wage sets, three
// employees and one member who is no employee; each test adds the sheets it needs. Lines are
// compared as '|'-joined text in which Null is spelt out, because Null and 0 mean different things
// here. For writes that touch several rows, failEachStatement compares a snapshot of both tables
// after each injected failure.
class PayrollSheetsTest : public equiptest::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // The base SetUp may have skipped or failed without ending this function; the inserts need
        // its database.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into GZ_ZTB (ID, Name, OrderNo) Values (1, '管理人员', 1), (2, '工人', 2)"));
        // Employees A (11), B (12), C (13); member 14 of set 1 is no employee.
        exec(QStringLiteral("Insert Into RS_Employee (ID, Name, NewDepartMent) Values (11, 'A', '财务部'), "
                            "(12, 'B', '生产部'), (13, 'C', '销售部')"));
        // Members are inserted out of order, and employee 12 belongs to both sets, so a query that
        // forgets the set or the order would show.
        exec(QStringLiteral("Insert Into GZ_ZTRYB (ZTID, EmpID) Values (1, 13), (1, 11), (1, 12), (1, 14), (2, 12)"));
    }
    // Makes an open sheet of 2024 without lines; isDft=1 marks it as its set's default.
    void sheet(int id, int zt, int month, int isDft = 0) {
        exec(QStringLiteral("Insert Into GZ_GZZT (ID, ZTID, Name, GZYear, GZMonth, IsDft, IsJZ) Values (?, ?, ?, "
                            "2024, ?, ?, 0)"),
             {id, zt, QStringLiteral("2024年%1月").arg(month), month, isDft});
    }
    // The default sheet 5 of set 1: A with 3000, C with 3200 and a Null item, excluded and text items.
    void defaultSheet() {
        sheet(5, 1, 1, 1);
        // YFGZ, EmpCode and CQDays are filled only to prove that they are not copied. The highest
        // ID, 102, is the mark the new lines' IDs must pass.
        exec(QStringLiteral("Insert Into GZ_GZDetail (ID, ObjID, EmpID, JBGZ, GWGZ, YFGZ, EmpCode, CQDays) Values "
                            "(101, 5, 11, 3000, 150, 999, 'E-A', 21), (102, 5, 13, 3200, Null, 888, 'E-C', 22)"));
    }
    QStringList lines(int sheetID) {
        return rows(QStringLiteral("Select EmpID, JBGZ, GWGZ, YFGZ, EmpCode, CQDays, GZDepartMent From GZ_GZDetail "
                                   "Where ObjID=%1 Order By EmpID")
                        .arg(sheetID),
                    true);
    }
    // The snapshot covers lines and sheet headers alike, with their IDs, so a rebuilt line or a
    // lone header left behind counts as a change.
    QStringList everything() {
        return rows(QStringLiteral("Select ID, ObjID, EmpID, JBGZ, GWGZ From GZ_GZDetail Order By ID"), true) +
               rows(QStringLiteral("Select ID, ZTID, Name, GZDays, IsDft, IsJZ From GZ_GZZT Order By ID"), true);
    }
    // Fails each statement of the write in turn: until it lands, the tables stay as they were.
    void failEachStatement(const std::function<void()>& write) {
        const QStringList before = everything();
        vrtest::FailEachStatementInTurn(
            conn(),
            [&] {
                write();
                return true;
            },
            [&](int) { ASSERT_EQ(everything(), before); });
        // Guards the check itself: a write that never changed anything would pass every comparison
        // above.
        EXPECT_NE(everything(), before);
    }
};

// Amounts are matched by employee: 11 takes 3000 and 150, 12 has no line in the default sheet and
// keeps Null, and the Null item of 13 arrives as 0. Member 14 gets no line, having no employee
// row, and the department comes from the employee.
TEST_P(PayrollSheetsTest, ANewSheetTakesTheDefaultSheetsNumericItemsPerEmployee) {
    defaultSheet();
    sheet(6, 1, 2);
    mdlPayroll::InitSheetLines(conn(), 6, 1, 18);
    EXPECT_EQ(lines(6), (QStringList{QStringLiteral("11|3000|150|null|null|null|财务部"),
                                     QStringLiteral("12|null|null|null|null|null|生产部"),
                                     QStringLiteral("13|3200|0|null|null|null|销售部")}));
    EXPECT_GT(scalar(QStringLiteral("Select Min(ID) From GZ_GZDetail Where ObjID=6")).toInt(), 102);
    // Again: new lines replace the old ones, the amounts are copied again.
    exec(QStringLiteral("Update GZ_GZDetail Set JBGZ=1 Where ObjID=6"));
    // The JBGZ of 1 set above must be gone, and the count below must still be 3, not 6.
    mdlPayroll::InitSheetLines(conn(), 6, 1, 18);
    EXPECT_EQ(lines(6).value(0), QStringLiteral("11|3000|150|null|null|null|财务部"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_GZDetail Where ObjID=6")).toInt(), 3);
    // The default sheet's own lines are untouched.
    EXPECT_EQ(lines(5).value(0), QStringLiteral("11|3000|150|999|E-A|21|null"));
}

// At version 17 the department stays Null too, though the employees have one; at 18 it is filled
// in.
TEST_P(PayrollSheetsTest, WithoutADefaultSheetOrBeforeVersion18OnlyTheLinesAreMade) {
    sheet(6, 1, 2);
    mdlPayroll::InitSheetLines(conn(), 6, 1, 17);
    EXPECT_EQ(lines(6), (QStringList{QStringLiteral("11|null|null|null|null|null|null"),
                                     QStringLiteral("12|null|null|null|null|null|null"),
                                     QStringLiteral("13|null|null|null|null|null|null")}));
}

TEST_P(PayrollSheetsTest, CopiedItemsAreTheNumericColumnsLessTheExcludedOnes) {
    // The list is read from the database's own columns, hence the comparisons without regard to
    // case.
    const QStringList items = mdlPayroll::CopiedItemColumns(conn());
    for (const char* copied : {"jbgz", "gwgz", "jxgz", "jbf", "btje", "kqkk", "sbkk", "gjj", "sds"})
        EXPECT_TRUE(items.contains(QLatin1String(copied), Qt::CaseInsensitive)) << copied;
    // The keys must stay out, or a copy would overwrite the identity of the new line; others, such
    // as yfgz and cqdays, are left out although they hold numbers.
    for (const char* kept : {"id", "objid", "empid", "yfgz", "sum", "sj", "cqdays", "curmonqjdays", "empcode"})
        EXPECT_FALSE(items.contains(QLatin1String(kept), Qt::CaseInsensitive)) << kept;
}

TEST_P(PayrollSheetsTest, AMonthsSheetIsMadeWithItsDaysAndLines) {
    defaultSheet();
    struct Case {
        int year, month, days;
        const char* name;
    } cases[] = {{2024, 2, 29, "2024年2月"}, {2023, 2, 28, "2023年2月"}, {2024, 4, 30, "2024年4月"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mdlPayroll::SheetExists(conn(), 1, c.year, c.month));
        // The date passed lies in none of the months tested, so the days must come from the year
        // and month: 29 for February 2024, 28 for February 2023.
        const int id = mdlPayroll::AddSheet(conn(), 1, c.year, c.month, QDate(2024, 5, 6), 18);
        EXPECT_TRUE(mdlPayroll::SheetExists(conn(), 1, c.year, c.month));
        // Existence is asked per wage set: the same month in set 2 is still free.
        EXPECT_FALSE(mdlPayroll::SheetExists(conn(), 2, c.year, c.month));
        EXPECT_EQ(rows(QStringLiteral("Select Name, GZDays, ZTID, GZYear, GZMonth From GZ_GZZT Where ID=%1").arg(id)),
                  QStringList{QStringLiteral("%1|%2|1|%3|%4").arg(QString::fromUtf8(c.name)).arg(c.days).arg(c.year).arg(c.month)});
        EXPECT_EQ(lines(id).size(), 3);
        EXPECT_EQ(lines(id).value(2), QStringLiteral("13|3200|0|null|null|null|销售部"));
    }
}

// The two counts look only at members who are employees, while the top-up goes by membership
// alone. So the sheet gains two lines, 13 and 14, yet its line count rises only from 2 to 3. New
// lines carry no amounts, and existing ones keep theirs.
TEST_P(PayrollSheetsTest, TheTopUpAddsALineForEachMemberWithoutOne) {
    sheet(6, 1, 2);
    exec(QStringLiteral("Insert Into GZ_GZDetail (ID, ObjID, EmpID, JBGZ) Values (201, 6, 11, 500), (202, 6, 12, 600)"));
    // Member 14 is no employee: not counted, yet topped up.
    EXPECT_EQ(mdlPayroll::MemberCount(conn(), 1), 3);
    EXPECT_EQ(mdlPayroll::SheetLineCount(conn(), 6), 2);
    EXPECT_EQ(mdlPayroll::TopUpSheet(conn(), 6, 1), 2);
    EXPECT_EQ(rows(QStringLiteral("Select EmpID, JBGZ From GZ_GZDetail Where ObjID=6 Order By EmpID"), true),
              (QStringList{QStringLiteral("11|500"), QStringLiteral("12|600"), QStringLiteral("13|null"),
                           QStringLiteral("14|null")}));
    EXPECT_EQ(mdlPayroll::SheetLineCount(conn(), 6), 3);
    // A repeated top-up finds nobody without a line and adds none.
    EXPECT_EQ(mdlPayroll::TopUpSheet(conn(), 6, 1), 0);
}

TEST_P(PayrollSheetsTest, OneDefaultSheetPerWageSetAndTheClosedMark) {
    sheet(5, 1, 1, 1);
    sheet(6, 1, 2);
    sheet(7, 2, 1, 1);
    // Marking sheet 6 takes the mark from sheet 5 of the same set; sheet 7 belongs to set 2 and
    // keeps its own.
    mdlPayroll::SetSheetDefault(conn(), 6, true);
    EXPECT_EQ(rows(QStringLiteral("Select ID, IsDft From GZ_GZZT Order By ID")),
              (QStringList{QStringLiteral("5|0"), QStringLiteral("6|1"), QStringLiteral("7|1")}));
    // Taking the mark away does not give it back to sheet 5, so the set is left without a default.
    mdlPayroll::SetSheetDefault(conn(), 6, false);
    EXPECT_EQ(scalar(QStringLiteral("Select Sum(IsDft) From GZ_GZZT Where ZTID=1")).toInt(), 0);
    mdlPayroll::SetSheetClosed(conn(), 6, true);
    EXPECT_EQ(mdlPayroll::SheetClosedMark(conn(), 6), 1);
    mdlPayroll::SetSheetClosed(conn(), 6, false);
    EXPECT_EQ(mdlPayroll::SheetClosedMark(conn(), 6), 0);
}

// The blocks build on one another: the February sheet landed by the first is rebuilt in the
// second, and sheet 9 of the third becomes the default in the fourth. Their order matters.
TEST_P(PayrollSheetsTest, AFailureInAnyMultiRowWriteLeavesNothing) {
    defaultSheet();
    {
        SCOPED_TRACE("new month");
        failEachStatement([&] { mdlPayroll::AddSheet(conn(), 1, 2024, 2, QDate(2024, 2, 1), 18); });
    }
    {
        SCOPED_TRACE("rebuilt lines");
        // Makes the sheet's amounts differ from the default's, so that the rebuild has something
        // to change.
        exec(QStringLiteral("Update GZ_GZDetail Set JBGZ=7 Where ObjID<>5"));
        const int sheetID = scalar(QStringLiteral("Select ID From GZ_GZZT Where GZMonth=2")).toInt();
        failEachStatement([&] { mdlPayroll::InitSheetLines(conn(), sheetID, 1, 18); });
    }
    {
        SCOPED_TRACE("top-up");
        exec(QStringLiteral("Insert Into GZ_GZZT (ID, ZTID, GZYear, GZMonth) Values (9, 1, 2024, 3)"));
        failEachStatement([&] { mdlPayroll::TopUpSheet(conn(), 9, 1); });
    }
    {
        SCOPED_TRACE("default sheet");
        // Two sheets change here: 5 loses the mark and 9 gains it, and no failure may leave only
        // one of these done.
        failEachStatement([&] { mdlPayroll::SetSheetDefault(conn(), 9, true); });
    }
}

VR_INSTANTIATE_DB_TEST(PayrollSheetsTest);

} // namespace
