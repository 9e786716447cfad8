// The report browser's SQL completion: keywords found at the main level only, literals kept, date
// conditions per condition frame, and the read-only rule; the conditions also run on both engines.
#include "app/session.h"
#include "core/core_links.h"
#include "platform/db/recordset.h"
#include "platform/report/rpt_query.h"
#include "reports/browser/report_sql.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// This callback answers with the condition for a table's customer groups. The table name is
// compared in lower case because BuildAnlySql has put the statement into lower case by then. An
// empty answer means no condition, and the table T in the cases below gets none.
QString groupsOf(const QString& table) {
    return table == QLatin1String("pub_customer") ? QStringLiteral("GroupID In (3,5,0)") : QString();
}

struct AnlyCase {
    const char* name;
    const char* sql;
    const char* dateWhere;
    const char* gridSort;
    const char* expected;
};

TEST(ReportSql, BuildAnlySqlCompletesAtTheMainLevel) {
    // The added conditions go behind the statement's own where and before its group by and order
    // by, date first and groups last. Without a where, " and X=1" needs "Where 1=1" in front,
    // while a date condition without a leading "and" follows "Where" directly. The comparison is
    // exact, so the doubled blanks in the expected texts count too.
    const AnlyCase cases[] = {
        {"where, order, year and groups", "Select * From Pub_Customer Where Kind='VIP' Order By Code",
         " CYear= 2024   ", "",
         "select * from pub_customer where kind='VIP'  And CYear= 2024    And GroupID In (3,5,0) order by code"},
        {"no where, no date: groups after 1=1", "Select * From Pub_Customer", "", "",
         "select * from pub_customer Where 1=1 And GroupID In (3,5,0)"},
        {"date not beginning with and: two blanks", "Select * From T", "D >= 202401 And D<=202403  ", "",
         "select * from t Where  D >= 202401 And D<=202403"},
        {"grid sort replaces the order", "Select * From T Order By A Desc", "", " Order By B",
         "select * from t   Order By B"},
        {"group by kept after the where", "Select A, Count(*) From T Where X=1 Group By A Order By A",
         " and Y=2", "", "select a, count(*) from t where x=1  and Y=2 group by a  order by a"},
        {"literal keeps its case and its keywords", "Select * From T Where Name='A Where B Order By C'", "", "",
         "select * from t where name='A Where B Order By C'"},
        {"subquery stays whole; main table after the main from",
         "Select A, (Select Max(B) From Sub Where Sub.K=T.K Group By K) From Pub_Customer T", " and X=1", "",
         "select a, (select max(b) from sub where sub.k=t.k group by k) from pub_customer t Where 1=1 and X=1 "
         "And GroupID In (3,5,0)"},
    };
    for (const AnlyCase& c : cases) {
        mdlRpt::AnlySqlInput in;
        in.sqlQuery = QString::fromUtf8(c.sql);
        in.dateWhere = QString::fromUtf8(c.dateWhere);
        in.gridSort = QString::fromUtf8(c.gridSort);
        in.groupFilter = groupsOf;
        EXPECT_EQ(mdlRpt::BuildAnlySql(in).toStdString(), c.expected) << c.name;
    }
}

// Both ends of the range are open: types 7002 and 7999 use the merged view, 7001 and 8000 do not,
// whatever the flag says. The view's name inside the quoted text must stay as it is, so a plain
// replacement over the whole statement would fail here.
TEST(ReportSql, StaffReportsUseTheMergedViewWhenAsked) {
    mdlRpt::AnlySqlInput in;
    in.sqlQuery = QStringLiteral("Select * From V_RS_Employee Where Note='v_rs_employee'");
    in.groupFilter = nullptr;
    for (int type : {7001, 7002, 7999, 8000}) {
        for (bool merge : {false, true}) {
            in.gridType = type;
            in.mergeDeptGroup = merge;
            const bool merged = merge && type > 7001 && type < 8000;
            EXPECT_EQ(mdlRpt::BuildAnlySql(in),
                      merged ? QStringLiteral("select * from v_rs_employeeex where note='v_rs_employee'")
                             : QStringLiteral("select * from v_rs_employee where note='v_rs_employee'"))
                << type << merge;
        }
    }
}

// One row of input for BuildDateWhere with the text it must return. A period of 0 means that none
// is chosen; chosenPeriod is what the function reports back when it had to pick one itself.
struct DateCase {
    const char* name;
    int conType;
    const char* code;
    int isTip, tipDays;
    const char* dayStart;
    QDateTime start, end;
    const char* year;
    int period;
    const char* expected;
    int chosenPeriod;
};

TEST(ReportSql, BuildDateWherePerFrame) {
    const QDateTime d1(QDate(2024, 1, 15), QTime(0, 0)), d2(QDate(2024, 3, 2), QTime(0, 0));
    const QDateTime t1(QDate(2024, 1, 15), QTime(8, 0)), t2(QDate(2024, 3, 2), QTime(7, 59, 59));
    // The frame decides how the same inputs are read. Frame 2 puts the day start on both dates,
    // and the reminder moves the end from 2 March by 10 days to 12 March. The due column drops the
    // start and adds its 7 days to the end, giving 9 March. Month 2 of 2024 ends on the 29th, and
    // quarter 4 runs from 1 October to 31 December.
    const DateCase cases[] = {
        {"plain range with times", 0, "BillDate", 0, 30, "00:00:00", t1, t2, "", 0,
         " BillDate>= #2024-01-15 08:00:00# And BillDate<=#2024-03-02 07:59:59#  and X=1", 0},
        {"dates take the day start", 2, "BillDate", 0, 30, "08:00:00", d1, d2, "", 0,
         " BillDate>= #2024-01-15 08:00:00# And BillDate<=#2024-03-02 08:00:00#  and X=1", 0},
        {"reminder extends the end", 0, "BillDate", 1, 10, "00:00:00", t1, t2, "", 0,
         " BillDate>= #2024-01-15 08:00:00# And BillDate<=#2024-03-12 07:59:59#  and X=1", 0},
        {"due column: end plus days only", 4, "WXDateN", 0, 7, "00:00:00", d1, d2, "", 0,
         " WXDateN<= #2024-03-09#  and X=1", 0},
        {"no column: panel filter only", 0, "", 0, 30, "00:00:00", d1, d2, "", 0, " and X=1", 0},
        {"month of a year", 1, "BillDate", 0, 30, "00:00:00", d1, d2, "2024", 2, 
         " BillDate>= #2024-02-01# And BillDate<=#2024-02-29#  and X=1", 0},
        {"year frame without a month keeps the filter", 1, "BillDate", 0, 30, "00:00:00", d1, d2, "2024", 0,
         " and X=1", 0},
        {"month range as numbers", 3, "YM", 0, 30, "00:00:00", d1, d2, "", 0, "YM >= 202401 And YM<=202403   and X=1",
         0},
        {"year", 5, "TJYear", 0, 30, "00:00:00", d1, d2, " 2024 ", 0, " TJYear= 2024    and X=1", 0},
        {"quarter chosen", 6, "BillDate", 0, 30, "00:00:00", d1, d2, "2024", 4,
         " BillDate>= #2024-10-01# And BillDate<=#2024-12-31#  and X=1", 0},
        {"no quarter: today's, and it is selected", 6, "BillDate", 0, 30, "00:00:00", d1, d2, "2024", 0,
         " BillDate>= #2024-04-01# And BillDate<=#2024-06-30#  and X=1", 2},
        {"unknown frame", 9, "BillDate", 0, 30, "00:00:00", d1, d2, "", 0, " and X=1", 0},
    };
    for (const DateCase& c : cases) {
        mdlRpt::DateWhereInput in;
        in.conType = c.conType;
        in.dateCode = QString::fromUtf8(c.code);
        in.isTip = c.isTip;
        in.tipDays = c.tipDays;
        in.dayStart = QString::fromUtf8(c.dayStart);
        in.start = c.start;
        in.end = c.end;
        in.year = QString::fromUtf8(c.year);
        in.period = c.period;
        // A fixed day keeps the quarter case stable: 20 May lies in quarter 2, so that period is
        // chosen on whatever day the test runs.
        in.today = QDate(2024, 5, 20);
        in.panelFilter = QStringLiteral(" and X=1");
        const mdlRpt::DateWhereResult r = mdlRpt::BuildDateWhere(in);
        EXPECT_EQ(r.sql.toStdString(), c.expected) << c.name;
        EXPECT_EQ(r.period, c.chosenPeriod) << c.name;
        EXPECT_TRUE(r.error.isEmpty()) << c.name;
    }
}

// Frames 1, 5 and 6 put the typed year into the SQL, so it must be a number from 1 to 9999 at the
// most; 0 and 10000 are both refused. Blanks around the number are accepted, as the " 2024 " case
// above shows. On refusal the SQL stays empty as well, leaving a caller nothing to run.
TEST(ReportSql, AYearThatIsNoNumberIsRefused) {
    for (int frame : {1, 5, 6})
        for (const char* year : {"", "20x4", "2024 Or 1=1", "0", "10000"}) {
            mdlRpt::DateWhereInput in;
            in.conType = frame;
            in.dateCode = QStringLiteral("TJYear");
            in.year = QString::fromUtf8(year);
            in.period = 1;
            const mdlRpt::DateWhereResult r = mdlRpt::BuildDateWhere(in);
            EXPECT_FALSE(r.error.isEmpty()) << frame << year;
            EXPECT_TRUE(r.sql.isEmpty()) << frame << year;
        }
}

TEST(ReportSql, OnlyOneReadingStatementRuns) {
    // An empty refusal text means the statement may run. Words inside quotes do not count, and one
    // closing semicolon is allowed, but a second statement, Select Into and a quote left open are
    // refused. The statement must begin with Select, so a With query is turned away although it
    // only reads.
    const struct {
        const char* sql;
        bool allowed;
    } cases[] = {
        {"Select * From T", true},
        {"select a from t where note='drop table x; delete'", true},
        {"Select * From T;", true},
        {"Select * From T; Delete From T", false},
        {"Delete From T", false},
        {"Update T Set A=1", false},
        {"Select * Into Copy From T", false},
        {"Select * From T Where A In (Select B From U); Drop Table T", false},
        {"Select * From T Where Name='open", false},
        {"", false},
        {"With X As (Select 1) Select * From X", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlRpt::ReadOnlyRefusal(QString::fromUtf8(c.sql)).isEmpty(), c.allowed) << c.sql;
}

// The conditions as written run on both engines: a range, a due column and the anniversary across
// the year's end (2 January seen on 20 December) and on 29 February.
class ReportSqlEngineTest : public vrtest::DbTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    void SetUp() override {
        vrtest::DbTest::SetUp();
        // A skip or a failure in the base class ends only its own SetUp, so this one has to look
        // for it before it builds a table on a connection that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema("table P\n    ID long key\n    Birthday date\n    EndDate date\n    BillDate date\n"));
    }
    // The condition is appended behind "1=1 And", so it must not begin with an "and" itself. That
    // holds here because the inputs carry no panel filter. If the query fails, the expectation
    // reports it and the list stays empty.
    QStringList ids(const QString& where) {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID From P Where 1=1 And ") + where + " Order By ID");
        EXPECT_TRUE(rs) << where.toStdString() << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString();
        return out;
    }
};

TEST_P(ReportSqlEngineTest, ConditionsRunOnTheEngine) {
    const QDate today = QDate::currentDate();
    auto at = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    const QDate soon = today.addDays(5), later = today.addDays(40);
    // Row 1 has its birthday in five days and ends in three, row 2 has 40 and 20 days to go, and
    // row 3 has its birthday today and ended 400 days ago. Days are held to 28 where the birth
    // year might lack the date, as 1990 has no 29 February.
    conn().ExecuteOrRaise(QStringLiteral("Insert Into P (ID, Birthday, EndDate) Values (1, ?, ?), (2, ?, ?), (3, ?, ?)"),
                          {at(QDate(1980, soon.month(), soon.day() > 28 && soon.month() == 2 ? 28 : soon.day())),
                           at(today.addDays(3)), at(QDate(1990, later.month(), std::min(later.day(), 28))),
                           at(today.addDays(20)), at(QDate(2000, today.month(), std::min(today.day(), 28))),
                           at(today.addDays(-400))});
    mdlRpt::DateWhereInput in;
    in.conType = 0;
    in.tipDays = 10;
    in.start = at(today);
    in.end = at(today);
    in.dateCode = QStringLiteral("Birthday");
    const QString anniversary = mdlRpt::BuildDateWhere(in).sql;
    // On the 29th to the 31st the capped birthday of row 3 already lies behind today, so it falls
    // out of the window of ten days and only row 1 remains.
    const bool thirdToday = today.day() <= 28;
    EXPECT_EQ(ids(anniversary), thirdToday ? (QStringList{"1", "3"}) : QStringList{"1"}) << anniversary.toStdString();
    in.dateCode = QStringLiteral("EndDate");
    // A due column has no lower bound: the end is today plus 10 days, which takes in row 1 and
    // also the long overdue row 3, but not row 2 with its 20 days.
    EXPECT_EQ(ids(mdlRpt::BuildDateWhere(in).sql), (QStringList{"1", "3"}));
    conn().ExecuteOrRaise(QStringLiteral("Update P Set BillDate=EndDate"));
    in.dateCode = QStringLiteral("BillDate");
    in.conType = 2;
    in.isTip = 1;
    in.tipDays = 30;
    // An ordinary column keeps its start. From today to 30 days ahead, rows 1 and 2 match, while
    // row 3, 400 days back, is now left out, unlike in the check before.
    EXPECT_EQ(ids(mdlRpt::BuildDateWhere(in).sql), (QStringList{"1", "2"}));
}

VR_INSTANTIATE_DB_TEST(ReportSqlEngineTest);

// Every shipped report with its own SQL reads the shipped account set in one read-only statement,
// what the engine reads for it as a template may read it; the plan reports list the plans of their
// state.
class ShippedReportSqlTest : public vrtest::DbTest {};

TEST_P(ShippedReportSqlTest, ShippedReportsRunOverTheShippedViews) {
    QString error;
    ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
    // Two plans are in state 3, one in state 2 and one in state 0. The counts at the end rest on
    // these rows: report 6042 lists the two in state 3 and report 6041 the one in state 2.
    conn().ExecuteOrRaise(QStringLiteral("Insert Into Equip_WXJH (ID, JHState) Values (1, 3), (2, 3), (3, 2), (4, 0)"));
    QFile f(vrtest::SourcePath("/schema/vrcfg/AnlyList.rows"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList head = lines.value(0).split(u'\t');
    const int idCol = head.indexOf(QStringLiteral("ID")), sqlCol = head.indexOf(QStringLiteral("SqlQuery"));
    ASSERT_GE(sqlCol, 0);
    QMap<int, int> counts;
    for (int i = 1; i < lines.size(); ++i) {
        // Empty cells are kept when a line is split, unlike the empty lines above, because
        // dropping them would shift the later columns away from the positions found in the
        // heading.
        const QStringList cells = lines[i].split(u'\t');
        const QString sql = cells.value(sqlCol);
        if (sql.isEmpty()) continue;
        // The rule is applied to the text as shipped, while the engine's check below gets the
        // completed statement. Both must agree, since completion rewrites the text that is finally
        // run.
        EXPECT_EQ(mdlRpt::ReadOnlyRefusal(sql), QString()) << cells.value(idCol).toStdString();
        mdlRpt::AnlySqlInput in;
        in.sqlQuery = sql;
        in.groupFilter = nullptr;
        const QString built = mdlRpt::BuildAnlySql(in);
        QString why;
        EXPECT_TRUE(vrpt::EngineReadAllowed(conn(), built, {}, QString(), &why))
            << cells.value(idCol).toStdString() << " " << why.toStdString();
        auto rs = conn().OpenRecordset(built);
        EXPECT_TRUE(rs) << cells.value(idCol).toStdString() << " " << conn().LastError().toStdString();
        if (rs) counts[cells.value(idCol).toInt()] = rs->RecordCount();
    }
    EXPECT_EQ(counts.value(6032), 3);
    EXPECT_EQ(counts.value(6041), 1);
    EXPECT_EQ(counts.value(6042), 2);
    EXPECT_EQ(counts.value(6043), 0);
}

VR_INSTANTIATE_DB_TEST(ShippedReportSqlTest);

// A shipped analysis that reads a year (and a period list) shows a condition frame holding them: a
// date-range frame left its year empty and every run was refused.
TEST(ShippedReportFrames, AnalysesOfAYearShowAYearFrame) {
    QFile f(vrtest::SourcePath("/schema/vrcfg/AnlyList.rows"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList head = lines.value(0).split(u'\t');
    const int idCol = head.indexOf(QStringLiteral("ID")), gridCol = head.indexOf(QStringLiteral("GridType")),
              buildCol = head.indexOf(QStringLiteral("BuildType")),
              frameCol = head.indexOf(QStringLiteral("SqlConType"));
    ASSERT_TRUE(gridCol >= 0 && buildCol >= 0 && frameCol >= 0);
    // These sets hold grid types, not report IDs. Those that need only a year may use frame 1, 5
    // or 6, the three that read the typed year. Those that need a period as well may use only 1 or
    // 6, because frame 5 builds its condition from the year alone.
    const QSet<int> yearOnly{52, 62, 64, 71, 72, 162, 172, 174, 181, 182};
    const QSet<int> withPeriods{53, 63, 163, 173, 519};
    int seen = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        if (cells.value(buildCol) != QLatin1String("1")) continue;
        const int grid = cells.value(gridCol).toInt(), frame = cells.value(frameCol).toInt();
        const std::string id = cells.value(idCol).toStdString();
        if (yearOnly.contains(grid)) {
            ++seen;
            EXPECT_TRUE(frame == 1 || frame == 5 || frame == 6) << id;
        } else if (withPeriods.contains(grid)) {
            ++seen;
            EXPECT_TRUE(frame == 1 || frame == 6) << id;
        }
    }
    // The count guards against a test that checks nothing, for instance when the grid types in the
    // file no longer match the two sets.
    EXPECT_GE(seen, 7);
}

} // namespace
