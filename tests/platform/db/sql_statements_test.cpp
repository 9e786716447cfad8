// The program's SQL run on a real database through the connection, on SQLite and on PostgreSQL:
// each construct with the rows it must give.
#include "support/db_test_support.h"

#include <QDateTime>
#include <cmath>

using vrtest::DbTest;

namespace {

// One value as text, the same for both engines: Null, dates as ISO text, numbers shortest.
QString Canon(const QVariant& v) {
    // Tests for an empty QVariant, so an empty text stays an empty cell and is not taken for Null.
    if (!v.isValid()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // Drops fractions of a second, so the engines need not agree on them.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        // A plain date gets midnight appended, so it reads the same whether a driver returns a
        // date or a timestamp.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: a sum stored as 0.30000000000000004
        // prints as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        break;
    }
    bool isNumber = false;
    const double d = v.toString().toDouble(&isNumber);
    // Other numeric types go through the same format as doubles. Texts are left alone even if they
    // look like numbers, so the "2.50" or "01" that Format returns keeps its zeros and can be
    // checked.
    if (isNumber && v.typeId() != QMetaType::QString) return QString::number(d, 'g', 15);
    return v.toString();
}

class SqlStatements : public DbTest {
protected:
    // Gives every test its own freshly filled tables, so tests may change or delete rows freely.
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it
        // must be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Both text types compare without regard to case, which many expected rows rely on:
        // Code='A02' has to find 'a02'. On PostgreSQL citext comes from an extension that the test
        // database must have.
        const QString text = isPg() ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE");
        // SQLite has no date type of its own; a declared type containing TEXT makes it store the
        // values as text, and the declared name is what can still mark the column as a date.
        const QString date = isPg() ? QStringLiteral("timestamp") : QStringLiteral("DATETEXT");
        const QString dbl = isPg() ? QStringLiteral("double precision") : QStringLiteral("DOUBLE");
        const QString script =
            QStringLiteral(
                "CREATE TABLE Item (ID integer PRIMARY KEY, Code %1, Name %1, Qty integer, Price %3, "
                "Amount %3, BDate %2, Flag integer, Grp integer);\n"
                "CREATE TABLE Dept (ID integer PRIMARY KEY, GroupName %1);\n")
                .arg(text, date, dbl);
        ASSERT_TRUE(conn().ExecuteScript(script)) << conn().LastError().toStdString();
        // Nearly all expected strings below depend on these rows. The Nulls are spread on purpose:
        // Amount in row 1, Price in row 2, Name and BDate in row 3, Grp in row 4. Row 3 also has
        // Qty 0, and the codes mix upper and lower case. The date literals come with dashes and
        // slashes, with and without a time.
        const char* rows[] = {
            "Insert Into Item Values (1, 'A01', 'Pump', 20, 2.5, Null, #2024-01-31#, True, 1)",
            "Insert Into Item Values (2, 'a02', 'valve', 25, Null, 3, #2024/2/29 8:05#, False, 1)",
            "Insert Into Item Values (3, 'B03', Null, 0, 4, 1.5, Null, False, 2)",
            "Insert Into Item Values (4, 'b04', 'Motor', 7, 1.25, 2, #2023-12-31 23:59:59#, True, Null)",
            "Insert Into Dept Values (1, 'Tools')",
            "Insert Into Dept Values (2, 'Parts')",
        };
        for (const char* r : rows)
            ASSERT_TRUE(conn().Execute(QString::fromUtf8(r))) << r << conn().LastError().toStdString();
    }

    // Rows as "a|b;c|d", or the error.
    std::string Rows(const QString& sql, const QVariantList& params = {}) {
        // An empty result gives an empty string, so it differs both from a row holding Null, which
        // reads "NULL", and from an error.
        const RecordsetPtr rs = conn().OpenRecordsetP(sql, params);
        // Returning the error as text lets a failed comparison show the reason, and lets
        // InvalidCallsFail look for the prefix.
        if (!rs) return "ERROR: " + conn().LastError().toStdString();
        QStringList rows;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << Canon(rs->Value(i));
            rows << cells.join(u'|');
        }
        return rows.join(u';').toStdString();
    }
};

// The name only labels a failure. The expected rows are written as Rows() joins them, cells by "|"
// and rows by ";", and are compared as UTF-8 text.
struct RowsCase {
    const char* name;
    const char* jet;
    const char* rows;
};

// All cases are Selects, so they share one set of tables and their order does not matter. A new
// case should pick one row or carry an Order By, as these do, since SQL promises no order
// otherwise. Halves are the delicate part: CLng rounds them to the even neighbour, 2.5 to 2 and
// 3.5 to 4, and 5.5 Mod 2 is 0 because 5.5 first becomes 6, whereas Format(2.5, '0') gives 3.
const RowsCase kRowsCases[] = {
    // Operators and literals
    {"division_is_fractional", "Select 20/25, Qty/Price, Qty/8 From Item Where ID=1", "0.8|8|2.5"},
    {"mod_and_integer_division",
     "Select 7 Mod 3, 20 \\ 6, (Qty - Qty Mod 12)/12, 5.5 Mod 2 From Item Where ID=2", "1|3|2|0"},
    {"true_and_false_are_jet_booleans",
     "Select ID From Item Where Flag = True Or (Flag=False And Qty=0) Order By ID", "1;3;4"},
    {"date_literals_compare",
     "Select ID From Item Where BDate >= #2024/1/31# And BDate < #2024-2-29 8:06# Order By ID", "1;2"},
    {"plus_joins_texts",
     "Select Code+'_'+Name, Rtrim(Year(BDate)+1)+'-'+Rtrim(Month(BDate)), CStr(Qty Mod 12)+'月' "
     "From Item Where ID=2",
     "a02_valve|2025-2|1月"},
    {"ampersand_treats_null_as_empty",
     "Select Name & '/' & Code, Name & Price, Name & Amount From Item Where ID=3", "/B03|4|1.5"},
    {"text_equality_and_like_ignore_case",
     "Select ID From Item Where Code='A02' Or Name Like 'PU%' Or Code In ('B03') Order By ID", "1;2;3"},
    {"like_on_a_number", "Select ID From Item Where Qty Like '2%' Order By ID", "1;2"},
    {"brackets_and_month_alias",
     "Select Month([BDate]) As [Month], Count(*) From [Item] Where BDate Is Not Null Group By Month(BDate) "
     "Order By Month(BDate)",
     "1|1;2|1;12|1"},

    // Statement forms
    {"top_n_with_order_by", "Select Top 2 Code From Item Order By Qty Desc", "a02;A01"},
    {"top_n_in_a_subquery",
     "Select Code From Item Where ID In (Select Top 1 ID From Item Order By Qty) Order By ID", "B03"},
    {"nulls_first_ascending", "Select ID From Item Order By Name, ID", "3;4;1;2"},
    {"nulls_last_descending", "Select ID From Item Order By Price Desc, ID", "3;1;4;2"},
    {"union_with_trailing_semicolon",
     "Select Code From Item Where ID=1 UNION Select GroupName From Dept Where ID=2 Order By 1;", "A01;Parts"},
    {"scalar_subquery_and_jet_parentheses",
     "SELECT Code FROM Item WHERE (((Item.Qty)=(select Max(Qty) from Item)));", "a02"},

    // Functions
    {"iif_and_nz",
     "Select IIf(Qty>10,'big','small'), Nz(Price), Nz(Name,'-'), IIf(Flag, 'y', 'n') From Item Where ID In "
     "(2,3) "
     "Order By ID",
     "big|0|valve|n;small|4|-|n"},
    {"isnull_both_forms", "Select IsNull(Name), IsNull(Code), IsNull(Name, 'x') From Item Where ID=3",
     "-1|0|x"},
    {"isnull_as_a_condition",
     "Select ID From Item Where Not IsNull(Name) And IsNull(Price) Or IsNull(BDate) Order By ID", "2;3"},
    {"conversions",
     "Select CStr(2.0), CStr(Price), CLng(2.5), CLng(3.5), CInt(-2.5), CDbl('1.5'), Val(' 12 34abc'), "
     "Val('abc') "
     "From Item Where ID=4",
     "2|1.25|2|4|-2|1.5|1234|0"},
    {"text_functions",
     "Select Len(Name), Mid(Name,2), Mid(Name,2,2), Left(Name,2), Right(Name,2), InStr(Name,'t'), "
     "InStr(3, 'abcabc', 'B'), Trim('  x  '), LTrim(' y'), UCase(Name), LCase(Code) From Item Where ID=4",
     "5|otor|ot|Mo|or|3|5|x|y|MOTOR|b04"},
    {"text_function_results_compare_without_case", "Select ID From Item Where Left(Code,1)='b' Order By ID",
     "3;4"},
    {"format",
     "Select Format(1234.5, '#,##0.00'), Format(Price, '0.00'), Format(BDate, 'yyyy-mm-dd'), "
     "Format(BDate, 'yyyy-mm-dd hh:nn:ss'), Format(BDate, 'yyyy'), Format(BDate, 'mm'), Format(2.5, '0'), "
     "Format(Qty, '0') From Item Where ID=1",
     "1,234.50|2.50|2024-01-31|2024-01-31 00:00:00|2024|01|3|20"},
    {"format_sections_percent_and_literals",
     "Select Format(-1234.567, '#,##0.00'), Format(0.256, '0.0%'), Format(-5, '0.00;(0.00)'), Format(0, "
     "'0.00;;\"nil\"'), "
     "Format(1, '#,##0.##'), Format(BDate, 'yyyy年m月d日'), Format(#2024-03-05 14:05:09#, 'h:nn AM/PM'), "
     "Format('12.5', '0.00'), Format(Code, '0.00') From Item Where ID=1",
     "-1,234.57|25.6%|(5.00)|nil|1.|2024年1月31日|2:05 PM|12.50|A01"},
    {"nulls_pass_through_functions",
     "Select DateAdd('d', 1, BDate), DateDiff('d', BDate, #2024-01-01#), Year(BDate), Mid(Name, 2), "
     "Len(Name), "
     "CStr(Name), Format(BDate, 'yyyy') From Item Where ID=3",
     "NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
    {"date_parts",
     "Select Year(BDate), Month(BDate), Day(BDate), Hour(BDate), Year('2024-3-5') From Item Where ID=2",
     "2024|2|29|8|2024"},
    {"dateadd_clamps_to_month_end",
     "Select DateAdd('m',1,#2024-01-31#), DateAdd('yyyy',1,#2024-02-29#), DateAdd('d',-1,#2024-03-01#), "
     "DateAdd('q', 1, #2023-11-30#), DateAdd('h', 25, #2024-01-31 08:05#), DateAdd('ww', 1, '2024-3-5'), "
     "DateAdd(Month, -1, BDate) From Item Where ID=2",
     "2024-02-29 00:00:00|2025-02-28 00:00:00|2024-02-29 00:00:00|2024-02-29 00:00:00|2024-02-01 09:05:00|"
     "2024-03-12 00:00:00|2024-01-29 08:05:00"},
    {"datediff_counts_boundaries",
     "Select DateDiff('d', #2024-01-31 23:59#, #2024-02-01 00:01#), DateDiff('m', #2023-12-31#, "
     "#2024-01-01#), "
     "DateDiff('yyyy', #2023-12-31#, #2024-01-01#), DateDiff('d', '2024-3-5', #2024-03-01#), "
     "DateDiff('ww', #2024-03-02#, #2024-03-03#), DateDiff('h', #2024-01-01 08:59#, #2024-01-01 09:00#), "
     "DateDiff('s', #2024-01-01#, #2024-01-02#), DateDiff(d, BDate, #2024-03-01#) From Item Where ID=2",
     "1|1|1|-4|1|1|86400|1"},
    {"datediff_in_a_condition",
     "Select ID From Item Where DateDiff('d', BDate, #2024-02-01#) <= 1 Order By ID", "1;2"},
};

// Nulls and date boundaries explain the less obvious results. DateDiff counts boundaries crossed,
// not time elapsed: from 23:59 to 00:01 is one day, and from Saturday 2024-03-02 to Sunday is one
// week. In the last case row 3 drops out because its Null date makes the comparison Null, and row
// 4 because it is 32 days back.
TEST_P(SqlStatements, EachConstructGivesItsRows) {
    // Each mismatch is recorded and the loop goes on, so one run shows all the constructs that
    // fail on an engine.
    for (const RowsCase& c : kRowsCases)
        EXPECT_EQ(Rows(QString::fromUtf8(c.jet)), c.rows) << c.name << ": " << c.jet;
}

// What the original engine refused fails on both engines, with the reason in LastError.
TEST_P(SqlStatements, InvalidCallsFail) {
    // The calls read the filled row 1, so the expressions are really evaluated. Positions in Mid
    // start at 1, which rules out 0; CInt ends at 32767, which rules out 40000. CLng('abc') must
    // fail although Val('abc') gives 0 in the cases above.
    const char* failing[] = {
        "Select Mid(Name, 0) From Item Where ID=1",
        "Select Left(Name, -1) From Item Where ID=1",
        "Select CInt(40000) From Item Where ID=1",
        "Select CLng('abc') From Item Where ID=1",
        "Select DateAdd('x', 1, BDate) From Item Where ID=1",
        "Select DateDiff('fortnight', BDate, BDate) From Item Where ID=1",
        "Select Year('not a date') From Item Where ID=1",
        "Select Qty / 0 From Item Where ID=1",
        "Select Count(Top 1 * ) From Item",
        "Select Top 1 a.Top 1 * From Item a",
    };
    // With a start of 0, rfind can match only at the beginning, so the result 0 means that the
    // text starts with "ERROR: ".
    for (const char* sql : failing)
        EXPECT_EQ(Rows(QString::fromUtf8(sql)).rfind("ERROR: ", 0), 0u) << sql;
}

TEST_P(SqlStatements, DatesComeBackAsDatesAndNowIsLocal) {
    const RecordsetPtr rs =
        conn().OpenRecordset(QStringLiteral("Select BDate, Now(), Date() From Item Where ID=2"));
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    // Compares the QVariant directly and not through Canon, so the value has to convert to a real
    // date and time.
    EXPECT_EQ(rs->Value(0).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 5)));
    // Goes through Canon and back, which cuts the value to whole seconds and makes it local time
    // whatever type the driver delivered.
    const QDateTime now = QDateTime::fromString(Canon(rs->Value(1)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(now.isValid()) << Canon(rs->Value(1)).toStdString();
    // Two minutes allow for a slow run or clocks slightly apart, while a time given in UTC would
    // miss by far more in a zone away from it.
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(Canon(rs->Value(2)), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
}

TEST_P(SqlStatements, DivisionByZeroFailsInsteadOfWritingNull) {
    // Flag is 0 in rows 2 and 3, so the statement must fail as a whole. SQLite by itself yields
    // Null for a division by zero and would quietly write it.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Update Item Set Amount = Qty / Flag")));
    EXPECT_FALSE(conn().LastError().isEmpty());
    EXPECT_FALSE(conn().Execute(QStringLiteral("Update Item Set Amount = Qty Mod 0")));
    // Amount was Null in row 1 from the start, so this alone cannot tell a written Null from an
    // untouched one; the refused statements above do that. What it does show is that no quotient
    // was left behind for row 1, whose own divisor is not zero.
    EXPECT_EQ(Rows(QStringLiteral("Select Amount From Item Where ID=1")), "NULL");
    // A valid division still goes through, and with fractions: 20/25 = 0.8.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Item Set Amount = Qty / 25 Where ID=1")));
    EXPECT_EQ(Rows(QStringLiteral("Select Amount From Item Where ID=1")), "0.8");
}

TEST_P(SqlStatements, UpdateThroughAJoinChangesTheRightRows) {
    // The aliases are declared as A and B but also used as a and b. Rows 1 and 2 have Grp 1 and
    // take 'Tools'; B.ID=1 keeps row 3 out, and the Null Grp of row 4 matches no department.
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("UPDATE Item A, Dept B SET a.Name = B.GroupName WHERE a.Grp = b.ID And B.ID=1")))
        << conn().LastError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Select ID, Name From Item Order By ID")),
              "1|Tools;2|Tools;3|NULL;4|Motor");
    // Read after the Select in Rows(), so the count must still be that of the update.
    EXPECT_EQ(conn().RowsAffected(), 2);
    // The target is the second table; the values come from the first.
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("UPDATE Dept AS D INNER JOIN Item AS I ON I.Grp = D.ID AND D.GroupName <> ? "
                       "SET I.Code = D.GroupName + '-' + ?, I.Qty = I.Qty + 1 WHERE I.Flag = ?"),
        {QStringLiteral("Nothing"), QStringLiteral("x"), 0}))
        << conn().LastError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Select ID, Code, Qty From Item Order By ID")),
              "1|A01|20;2|Tools-x|26;3|Parts-x|1;4|b04|7");
}

TEST_P(SqlStatements, SelectIntoKeepsRowsAndTextComparison) {
    // The uneven spacing is part of the test: finding the Into must not depend on single spaces.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Select   *   into   ItemCopy   From   Item  Where Grp=1")))
        << conn().LastError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Select ID, Code, BDate From ItemCopy Order By ID")),
              "1|A01|2024-01-31 00:00:00;2|a02|2024-02-29 08:05:00");
    // The stored code is 'a02', so the new column must have kept the caseless comparison. SQLite's
    // own CREATE TABLE AS does not carry a collation over.
    EXPECT_EQ(Rows(QStringLiteral("Select ID From ItemCopy Where Code='A02'")), "2");
    // Also covers a computed column with an alias: 20*2 = 40 and 25*2 = 50.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Select Code, Qty*2 As Q2 Into ItemQ From Item Where Qty>10")))
        << conn().LastError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("Select Code, Q2 From ItemQ Order By Code")), "A01|40;a02|50");
}

TEST_P(SqlStatements, DeleteStarAndReservedColumnNames) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete * From Item Where Qty=0")));
    EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Item")), "3");
    // Both names also occur as words of the SQL language, so creating them needs quotes or
    // brackets. PostgreSQL folds unquoted names to lower case, hence the lower-case spelling
    // there.
    ASSERT_TRUE(conn().ExecuteScript(
        isPg() ? QStringLiteral("CREATE TABLE Fld (ID integer, \"notnull\" integer, \"left\" integer)")
               : QStringLiteral("CREATE TABLE Fld (ID INTEGER, [NotNull] INTEGER, [Left] INTEGER)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Fld (ID, NotNull, Left) Values (1, 0, 0)")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Fld Set NotNull =1, Left = 5 Where ID=1")))
        << conn().LastError().toStdString();
    // Left stands here both as a column and as the start of a join, and NotNull is a column and
    // not a test for Null. The outer join keeps the Fld row whether or not Item has a match.
    EXPECT_EQ(Rows(QStringLiteral("Select F.NotNull, F.Left From Fld F Left Join Item I On I.ID = F.ID")),
              "1|5");
}

TEST_P(SqlStatements, ServerDdlRunsWithMappedTypes) {
    // Bracketed types, a space before the length and the trailing ON [PRIMARY] are SQL Server's
    // way of writing; neither engine takes the statement as it stands.
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "CREATE TABLE [Pub_ParmSet] (  [ParentID] [int] NULL  DEFAULT (0), [Name] [nvarchar] (50) NULL,"
        "  [Value] [decimal](18, 8) NULL  DEFAULT (0), [Stamp] datetime NULL )ON [PRIMARY]")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("alter table Pub_ParmSet add IsTemp int default 0")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into Pub_ParmSet (Name, Value, Stamp) Values ('Abc', 1.25, #2024-3-5 8:00#)")));
    // ParentID and IsTemp were left out of the insert, so their zeros prove that both defaults
    // arrived. 'ABC' finding 'Abc' shows that nvarchar became a caseless text type, and the
    // decimal must come back as a number, since Canon would leave a text such as 1.25000000
    // unchanged.
    EXPECT_EQ(Rows(QStringLiteral("Select ParentID, Value, IsTemp, Stamp From Pub_ParmSet Where Name='ABC'")),
              "0|1.25|0|2024-03-05 08:00:00");
}

VR_INSTANTIATE_DB_TEST(SqlStatements);

} // namespace
