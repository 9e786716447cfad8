// Date arithmetic as the program's SQL writes it: date ± days and date − date (in days, the time a
// fraction of one), and two text columns joined with "+", in Where, Select and Update on both engines.
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"

#include <QDateTime>

using vrtest::DbTest;

namespace {

// Table layout given to MakeSchema, declaring one column of each kind the arithmetic has to tell
// apart: text, date and whole number. "+" means joining, shifting by days or adding depending on
// these types, so changing a type here changes what the expressions below mean.
const char* kSchema = R"(
table Plan
    ID long key
    Name text
    Code text
    BeginDate date
    EndDate date
    UseYears long
    CQDays long
)";

class DateArithTest : public DbTest {
protected:
    // Fills Plan with four rows before each test. An ASSERT in the base SetUp only leaves that
    // function, so the skip and failure state is checked here before the connection is used.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        struct Row {
            int id;
            const char *name, *code, *begin, *end;
            int years, days;
        };
        // Expected values below are worked out from these rows. Rows 1 and 2 span exactly CQDays
        // days (10 and 30), row 3 has null Code and BeginDate, and row 4 spans 2.5 days with a
        // time of day at both ends.
        const Row rows[] = {
            {1, "A", "x1", "2020-01-15 00:00:00", "2020-01-25 00:00:00", 2, 10},
            {2, "B", "x2", "2024-06-01 00:00:00", "2024-07-01 00:00:00", 5, 30},
            {3, "C", nullptr, nullptr, "2023-03-01 00:00:00", 1, 0},
            {4, "D", "x4", "2023-12-31 08:30:00", "2024-01-02 20:30:00", 1, 1},
        };
        // A null pointer becomes an invalid QVariant, which is how row 3 gets its missing date;
        // other text is parsed into a QDateTime, so dates are bound as values rather than as SQL
        // text.
        auto date = [](const char* t) {
            return t ? QVariant(QDateTime::fromString(QString::fromLatin1(t),
                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                     : QVariant();
        };
        // The bound values must stay in the order of the column list, since the placeholders are
        // matched by position.
        for (const Row& r : rows)
            ASSERT_TRUE(
                conn().ExecuteP(QStringLiteral("Insert Into Plan (ID, Name, Code, BeginDate, EndDate, "
                                               "UseYears, CQDays) Values (?, ?, ?, ?, ?, ?, ?)"),
                                {r.id, QString::fromLatin1(r.name),
                                 r.code ? QVariant(QString::fromLatin1(r.code)) : QVariant(), date(r.begin),
                                 date(r.end), r.years, r.days}))
                << conn().LastError().toStdString();
    }
    // Returns the IDs the condition selects, in ascending order, so expected lists must be written
    // ascending too.
    QList<int> ids(const QString& where) {
        QList<int> out;
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From Plan Where ") + where +
                                               QStringLiteral(" Order By ID"));
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded with ADD_FAILURE and an empty list is returned. Without that record, a
        // statement that failed to open would look like one that matched no rows.
        if (!rs) {
            ADD_FAILURE() << where.toStdString() << ": " << conn().LastError().toStdString();
            return out;
        }
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toInt();
        return out;
    }
    // A date read back as the text it is stored and compared as.
    static QString text(const QVariant& v) {
        // Handles a driver value that is a date type as well as one that arrives as text. A plain
        // QDate comes out with midnight as its time.
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // 19 characters is the length of "yyyy-MM-dd HH:mm:ss"; anything after the seconds, such
        // as a fraction, is cut off.
        return v.toString().left(19);
    }
};

TEST_P(DateArithTest, InWhere) {
    // In the first case row 1 gives 2020-01-15 + 730 = 2022-01-14 and row 4 gives 2024-12-30
    // 08:30, both before 2025, while row 2 reaches 2029. Row 3 drops out of the conditions on
    // BeginDate or Code because a null operand makes the comparison null. The Between case hits
    // both bounds exactly, row 1 the lower and row 4 the upper.
    const struct {
        const char* where;
        QList<int> expected;
    } cases[] = {
        {"#2025-01-01# > (BeginDate + UseYears * 365)", {1, 4}},
        {"BeginDate + CQDays = EndDate", {1, 2}},
        {"CQDays + BeginDate = EndDate", {1, 2}},
        {"EndDate - BeginDate > 20", {2}},
        {"EndDate - BeginDate = 2.5", {4}},
        {"EndDate - 10 = BeginDate", {1}},
        {"EndDate - CQDays - 10 = BeginDate - 10", {1, 2}},
        {"Date() > BeginDate + 1", {1, 2, 4}},
        {"BeginDate + 1 Between #2020-01-16# And #2024-01-01 08:30:00#", {1, 4}},
        {"Code + Name = 'x1A'", {1}},
        {"Plan.Name + Plan.Code = 'Dx4'", {4}},
        {"UseYears + CQDays = 35", {2}}, // numbers still add
    };
    // EXPECT rather than ASSERT, so one wrong condition doesn't hide the results of those after
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(ids(QString::fromLatin1(c.where)), c.expected) << c.where;
}

TEST_P(DateArithTest, InSelect) {
    // Row 4 is used because its times show whether the fraction of a day survives: half a day back
    // from 2023-12-31 08:30 is 2023-12-30 20:30, and the span is two days and twelve hours, 2.5.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral(
        "Select BeginDate + 30 As Due, EndDate - BeginDate As Span, CQDays + BeginDate As Next, "
        "BeginDate - 0.5 As Half, Name + Code As Label From Plan Where ID=4"));
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    EXPECT_EQ(text(rs->Value(QStringLiteral("Due"))), QStringLiteral("2024-01-30 08:30:00"));
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Span")).toDouble(), 2.5);
    EXPECT_EQ(text(rs->Value(QStringLiteral("Next"))), QStringLiteral("2024-01-01 08:30:00"));
    EXPECT_EQ(text(rs->Value(QStringLiteral("Half"))), QStringLiteral("2023-12-30 20:30:00"));
    EXPECT_EQ(rs->Value(QStringLiteral("Label")).toString(), QStringLiteral("Dx4"));
    // Values that are dates without being a date column: aggregates and choices of dates.
    rs = conn().OpenRecordset(QStringLiteral(
        "Select Max(BeginDate) + 1 As Last1, Min(EndDate) - 1 As First1, "
        "Max(IIf(CQDays > 5, BeginDate, EndDate)) + 2 As Pick, Max(Nz(BeginDate, EndDate)) - 0.5 As Either "
        "From Plan"));
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    // The latest BeginDate is row 2's 2024-06-01, and the earliest EndDate is row 1's 2020-01-25.
    // Pick and Either also peak at row 2's BeginDate, giving 2024-06-03 after two days and noon on
    // 2024-05-31 after taking off half a day.
    EXPECT_EQ(text(rs->Value(QStringLiteral("Last1"))), QStringLiteral("2024-06-02 00:00:00"));
    EXPECT_EQ(text(rs->Value(QStringLiteral("First1"))), QStringLiteral("2020-01-24 00:00:00"));
    EXPECT_EQ(text(rs->Value(QStringLiteral("Pick"))), QStringLiteral("2024-06-03 00:00:00"));
    EXPECT_EQ(text(rs->Value(QStringLiteral("Either"))), QStringLiteral("2024-05-31 12:00:00"));
    EXPECT_EQ(ids(QStringLiteral("IIf(CQDays > 5, BeginDate, EndDate) + 1 = #2024-01-03 20:30:00#")),
              QList<int>{4});
    // Row 1 gives 2020-01-15 minus 10 days. Rows 3 and 4 take the Null branch and so can't match,
    // and row 2 lands on 2024-05-02.
    EXPECT_EQ(ids(QStringLiteral("IIf(CQDays > 5, BeginDate, Null) - CQDays = #2020-01-05#")), QList<int>{1});
    // A missing date gives no date, not a failure.
    rs = conn().OpenRecordset(
        QStringLiteral("Select BeginDate + 1, EndDate - BeginDate From Plan Where ID=3"));
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    EXPECT_TRUE(rs->Value(0).isNull());
    EXPECT_TRUE(rs->Value(1).isNull());
}

// Any number added to or taken from any date is days: columns, computed counts, functions, choices,
// parameters and subqueries on either side (row 1: 2020-01-15, UseYears 2, CQDays 10).
TEST_P(DateArithTest, EveryNumberAddedToADateCountsDays) {
    // Precedence and rounding matter here: CQDays Mod 7 is 3 and is taken before the addition,
    // giving 2020-01-18. CQDays/4 is 2.5 and adds a half day, while CInt rounds that to the even 2
    // and gives midnight on 2020-01-17. The 730 days cross the leap day of 2020, hence 2022-01-14
    // and not the 15th.
    const struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"BeginDate+UseYears*365", "2022-01-14 00:00:00"},
        {"BeginDate-UseYears*365", "2018-01-15 00:00:00"},
        {"UseYears*365+BeginDate", "2022-01-14 00:00:00"},
        {"BeginDate+UseYears*365+CQDays", "2022-01-24 00:00:00"},
        {"BeginDate+(UseYears+1)*CQDays", "2020-02-14 00:00:00"},
        {"BeginDate+CQDays/4", "2020-01-17 12:00:00"},
        {"BeginDate-Abs(CQDays-20)", "2020-01-05 00:00:00"},
        {"BeginDate+CInt(CQDays/4)", "2020-01-17 00:00:00"},
        {"BeginDate+CQDays Mod 7", "2020-01-18 00:00:00"},
        {"BeginDate+Nz(UseYears,0)*365", "2022-01-14 00:00:00"},
        {"BeginDate+IIf(UseYears>1,UseYears,0)*365", "2022-01-14 00:00:00"},
        {"BeginDate+?*365", "2022-01-14 00:00:00"},
        {"BeginDate+(Select Max(CQDays) From Plan)", "2020-02-14 00:00:00"},
        {"(Select Max(EndDate) From Plan)-UseYears*365", "2022-07-02 00:00:00"},
        {"(Select Min(BeginDate) As First From Plan)+CQDays", "2020-01-25 00:00:00"},
        {"DateAdd('d',1,BeginDate)+UseYears*365", "2022-01-15 00:00:00"},
        {"#2020-01-15#+UseYears*365", "2022-01-14 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        const QString expr = QString::fromLatin1(c.expr);
        // The bound 2 equals row 1's UseYears, so "?*365" must give the same date as the column
        // form. Expressions without a placeholder get an empty list.
        const QVariantList params = expr.contains(u'?') ? QVariantList{2} : QVariantList{};
        RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral("Select ") + expr + QStringLiteral(" As V From Plan Where ID=1"), params);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        // Converting to std::string makes the comparison with the char pointer go by content.
        EXPECT_EQ(text(rs->Value(0)).toStdString(), c.expected);
        // The same expression compared in a condition and written by an update.
        RecordsetPtr hit = conn().OpenRecordsetP(QStringLiteral("Select ID From Plan Where ID=1 And ") + expr +
                                                     QStringLiteral(" > #2000-01-01#"),
                                                 params);
        ASSERT_TRUE(hit) << conn().LastError().toStdString();
        // The earliest expected date is 2018-01-15, so row 1 must pass the condition in each case.
        EXPECT_FALSE(hit->EOF_());
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Update Plan Set EndDate=") + expr + QStringLiteral(" Where ID=1"), params))
            << conn().LastError().toStdString();
        EXPECT_EQ(text(conn().Scalar(QStringLiteral("Select EndDate From Plan Where ID=1"))).toStdString(),
                  c.expected);
        // Puts back row 1's EndDate from SetUp, so the next case starts from the original rows.
        ASSERT_TRUE(conn().Execute(QStringLiteral("Update Plan Set EndDate=#2020-01-25# Where ID=1")));
    }
}

TEST_P(DateArithTest, AStatementRunAgainFollowsItsTableAfterTheTableChanged) {
    // The text must stay identical for all the runs below, because the test is about repeating one
    // statement while the column types behind it change.
    const QString sql = QStringLiteral("Select Name + Code As Label, BeginDate + 1 As Due From Plan Where ID=1");
    for (int run = 0; run < 2; ++run) { // the second run reuses what the first one learnt
        RecordsetPtr rs = conn().OpenRecordset(sql);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        EXPECT_EQ(rs->Value(QStringLiteral("Label")).toString(), QStringLiteral("Ax1"));
        EXPECT_EQ(text(rs->Value(QStringLiteral("Due"))), QStringLiteral("2020-01-16 00:00:00"));
    }
    // The same names now hold numbers: "+" adds, through a statement and through a script.
    for (bool script : {false, true}) {
        // Two statements parted by "; ", the separator the split below relies on; the commas
        // inside the column list don't affect it.
        const QString remake =
            QStringLiteral("Drop Table Plan; Create Table Plan (ID integer, Name integer, Code integer, "
                           "BeginDate integer)");
        if (script) {
            ASSERT_TRUE(conn().ExecuteScript(remake + u';')) << conn().LastError().toStdString();
        } else {
            for (const QString& one : remake.split(QStringLiteral("; ")))
                ASSERT_TRUE(conn().Execute(one)) << conn().LastError().toStdString();
        }
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Plan (ID, Name, Code, BeginDate) Values (1, 2, 3, 4)")));
        RecordsetPtr rs = conn().OpenRecordset(sql);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        // Name 2 plus Code 3 is 5, where joining them as text would give 23. Due is likewise the
        // plain sum 4 + 1, not a date.
        EXPECT_EQ(rs->Value(QStringLiteral("Label")).toInt(), 5);
        EXPECT_EQ(rs->Value(QStringLiteral("Due")).toInt(), 5);
    }
}

TEST_P(DateArithTest, InUpdate) {
    // Each row uses its own UseYears: row 1 moves 730 days to 2022-01-14, and row 4 moves 365 days
    // to 2024-12-30 08:30, one day short of the anniversary because 2024 is a leap year.
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Update Plan Set EndDate = BeginDate + UseYears * 365 Where ID In (1, 4)")))
        << conn().LastError().toStdString();
    // Name appears on both sides: the right side reads the old value "B", so the result is "Bx2".
    // The date difference goes into a whole-number column.
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Update Plan Set CQDays = EndDate - BeginDate, Name = Name + Code "
                                      "Where ID = 2")))
        << conn().LastError().toStdString();
    EXPECT_EQ(text(conn().Scalar(QStringLiteral("Select EndDate From Plan Where ID=1"))),
              QStringLiteral("2022-01-14 00:00:00"));
    EXPECT_EQ(text(conn().Scalar(QStringLiteral("Select EndDate From Plan Where ID=4"))),
              QStringLiteral("2024-12-30 08:30:00"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select CQDays From Plan Where ID=2")).toInt(), 30);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From Plan Where ID=2")).toString(),
              QStringLiteral("Bx2"));
    // The stored dates still compare as dates.
    EXPECT_EQ(ids(QStringLiteral("EndDate = #2022-01-14#")), (QList<int>{1}));
    // Equality includes the time of day, so row 4 matches only if its 08:30 was kept by the
    // update.
    EXPECT_EQ(ids(QStringLiteral("EndDate = #2024-12-30 08:30:00#")), (QList<int>{4}));
}

// TEST_P only defines the test bodies; they run once the suite is instantiated with its
// parameters.
VR_INSTANTIATE_DB_TEST(DateArithTest);

} // namespace
