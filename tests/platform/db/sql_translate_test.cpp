// The SQL translation at text level: what each engine receives for the program's statements.
#include "platform/db/sql_translate.h"

#include "platform/db/sql_functions.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using vdb::Engine;
using vdb::TranslateSql;

// One Jet statement with the exact text each engine must receive. The comparison covers every
// blank, so the spacing left where a word was cut out or an argument was moved into a call is part
// of the expectation, as in "vr_div(CQDays , ZDDays)".
struct TextCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table; gtest rejects the suite otherwise.
    const char* name;
    const char* jet;
    // A plain ? stays a ? in most SQLite texts. An Update over joined tables is put together anew,
    // so its parameters get numbers that tie them to their places in the Jet text: "SET ..., A.X =
    // ? WHERE A.Z=?" gives ?1 for X and ?2 for Z.
    const char* sqlite;
    // Parameters become $1, $2 and so on, counted outside literals only: the ? inside 'it''s # [x]
    // ? True & a/b' stays, and the next one is $1. A bracketed name is written in lower case
    // between double quotes, because PostgreSQL folds unquoted names to lower case and both
    // spellings have to meet the same column.
    const char* pg;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TextCase.
// Without it a failing parameter is printed as the raw bytes of four pointers.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state and serves only to carry the parameter. Its instantiated tests run in the suite
// Cases/TranslateText, which is why the plain TEST(TranslateText, ...) tests further down can use
// the same name without a clash of fixtures.
class TranslateText : public testing::TestWithParam<TextCase> {};

// Neither column kinds nor nullability are passed here, so the expected texts show what the
// translation concludes from the statement alone. That is why an Order By for PostgreSQL gets its
// NULLS clause even on a column that might hold no Null. Both checks are EXPECT, so a difference
// on SQLite does not hide one on PostgreSQL.
TEST_P(TranslateText, GivesEachEngineItsText) {
    const TextCase& c = GetParam();
    const QString jet = QString::fromUtf8(c.jet);
    // A function's result has no collation of its own in SQLite and would be compared with case
    // taken into account. The expected texts therefore put COLLATE NOCASE after functions that
    // return text, so that Left(Code,2)='ab' also finds 'AB'.
    EXPECT_EQ(TranslateSql(jet, Engine::SQLite).sql.toStdString(), c.sqlite) << c.jet;
    // PostgreSQL is stricter about types. A condition must be boolean, so IIf(Flag, 1, 2) tests
    // (Flag) <> 0 where SQLite takes Flag as it is, and an IsNull that forms a whole condition
    // becomes IS NULL instead of a CASE giving -1 or 0. Text functions receive columns through
    // vr_cstr, while a text literal goes in unwrapped.
    EXPECT_EQ(TranslateSql(jet, Engine::PostgreSQL).sql.toStdString(), c.pg) << c.jet;
}

// Operators show the binding to keep: in "a + b Mod c * d" the product binds first, then Mod, then
// the sum, giving a + vr_mod(b , c * d), and a/b/c nests to the left. A plus joins texts only if
// an operand is known to be text: N+1 stays, a*2+'x' becomes ((a*2)||'x'). Top n moves behind
// Order By as LIMIT n, and in a union branch it needs a sub-query, since a bare LIMIT would apply
// to the whole union. Cases named as left to fail expect the input unchanged, so that the engine
// reports the error.
const TextCase kTextCases[] = {
    // Statement forms
    {"top_n_goes_after_order_by", "Select Top 1 * From Equip_WX Where ObjID=5 order by WXDate desc",
     "Select * From Equip_WX Where ObjID=5 order by WXDate desc LIMIT 1",
     "Select * From Equip_WX Where ObjID=5 order by WXDate desc NULLS LAST LIMIT 1"},
    {"top_n_in_subquery_before_its_paren", "Select * From t Where ID In (Select Top 1 ID From u Order By d)",
     "Select * From t Where ID In (Select ID From u Order By d LIMIT 1)",
     "Select * From t Where ID In (Select ID From u Order By d NULLS FIRST LIMIT 1)"},
    {"top_n_of_a_union_branch_becomes_a_subquery", "Select Top 2 a From x Union Select b From y",
     "SELECT * FROM (Select a From x LIMIT 2) AS vr_top Union Select b From y",
     "SELECT * FROM (Select a From x LIMIT 2) AS vr_top Union Select b From y"},
    {"top_probe_that_broke_the_text_still_fails", "Select Count(Top 1 * ) From t",
     "Select Count(Top 1 * ) From t", "Select Count(Top 1 * ) From t"},
    {"top_percent_is_left_to_fail", "Select Top 5 PERCENT * From t", "Select Top 5 PERCENT * From t",
     "Select Top 5 PERCENT * From t"},
    {"delete_star", "Delete * From T Where  RelKey =3", "Delete From T Where  RelKey =3",
     "Delete From T Where  RelKey =3"},
    {"delete_qualified_star", "delete  t.*  from t where x=1", "delete  from t where x=1",
     "delete  from t where x=1"},
    {"trailing_semicolons_odd_case_and_blanks", "  sElEcT   *   fRoM   t  ;  ; ", "  sElEcT   *   fRoM   t",
     "  sElEcT   *   fRoM   t"},
    {"jet_parentheses_pass", "SELECT C.Name FROM C WHERE (((C.Code)='abc'));",
     "SELECT C.Name FROM C WHERE (((C.Code)='abc'))", "SELECT C.Name FROM C WHERE (((C.Code)='abc'))"},
    {"update_comma_join", "UPDATE Tbl A, View1 B SET a.Department = B.GroupName WHERE a.ID = b.ID",
     "UPDATE Tbl AS A SET Department = B.GroupName FROM View1 B WHERE (a.ID = b.ID)",
     "UPDATE Tbl AS A SET Department = B.GroupName FROM View1 B WHERE (a.ID = b.ID)"},
    {"update_inner_join_target_is_second_table",
     "UPDATE HT_XMB AS B INNER JOIN HT_SFJHEx AS A ON B.Name=A.XMName SET A.GCJZMJ = B.GCJZMJ, A.X = ? WHERE "
     "A.Z=?",
     "UPDATE HT_SFJHEx AS A SET GCJZMJ = B.GCJZMJ, X = ?1 FROM HT_XMB AS B WHERE (B.Name=A.XMName) AND "
     "(A.Z=?2)",
     "UPDATE HT_SFJHEx AS A SET GCJZMJ = B.GCJZMJ, X = $1 FROM HT_XMB AS B WHERE (B.Name=A.XMName) AND "
     "(A.Z=$2)"},
    {"update_nested_joins",
     "UPDATE (T1 AS a INNER JOIN T2 AS b ON a.k = b.k) INNER JOIN T3 c ON c.k = b.k SET a.x = c.y",
     "UPDATE T1 AS a SET x = c.y FROM T2 AS b, T3 c WHERE (a.k = b.k) AND (c.k = b.k)",
     "UPDATE T1 AS a SET x = c.y FROM T2 AS b, T3 c WHERE (a.k = b.k) AND (c.k = b.k)"},
    {"update_one_table_alias_gets_as", "Update Tbl t Set t.x = 1", "Update Tbl AS t Set x = 1",
     "Update Tbl AS t Set x = 1"},
    {"update_other_server_form",
     "UPDATE a SET a.Department = b.GroupName  FROM Tbl a , View1 b WHERE a.ID = b.ID",
     "UPDATE Tbl AS a SET Department = b.GroupName FROM View1 b WHERE (a.ID = b.ID)",
     "UPDATE Tbl AS a SET Department = b.GroupName FROM View1 b WHERE (a.ID = b.ID)"},
    {"update_one_table_qualified_set", "Update T Set T.x = T.x+1, y = 2", "Update T Set x = T.x+1, y = 2",
     "Update T Set x = T.x+1, y = 2"},
    {"update_with_outer_join_is_left_to_fail", "UPDATE A LEFT JOIN B ON A.k=B.k SET A.x = B.y",
     "UPDATE A LEFT JOIN B ON A.k=B.k SET A.x = B.y", "UPDATE A LEFT JOIN B ON A.k=B.k SET A.x = B.y"},
    {"create_table_server_ddl",
     "CREATE TABLE [Pub_ParmSet] (  [ParentID] [int] NULL  DEFAULT (0), [Name] [nvarchar] (50) NULL, "
     "[Value] [decimal](18, 8) NULL,  IsSys bit, D datetime )ON [PRIMARY]",
     "CREATE TABLE [Pub_ParmSet] (  [ParentID] INTEGER NULL  DEFAULT (0), [Name] TEXT COLLATE NOCASE NULL, "
     "[Value] DECIMALREAL NULL,  IsSys BOOLINT, D DATETEXT )",
     "CREATE TABLE \"pub_parmset\" (  \"parentid\" integer NULL  DEFAULT (0), \"name\" citext NULL, "
     "\"value\" numeric(18, 8) NULL,  IsSys vr_bool, D timestamp )"},
    {"alter_table_add", "alter table Sys_Users add IsTemp int default 0",
     "alter table Sys_Users add IsTemp INTEGER default 0",
     "alter table Sys_Users add IsTemp integer default 0"},
    {"alter_table_add_column_float", "Alter Table t Add Column Rate float Default(0)",
     "Alter Table t Add Column Rate DOUBLE Default(0)",
     "Alter Table t Add Column Rate double precision Default(0)"},

    // Literals and operators
    {"date_literal_forms",
     "Select * From t Where d>#2024/1/31 8:05# Or d=#2024-01-31# Or d=#1/31/2024# Or d<=#2024-1-5 23:59:59#",
     "Select * From t Where d>'2024-01-31 08:05:00' Or d='2024-01-31 00:00:00' Or d='2024-01-31 00:00:00' Or "
     "d<='2024-01-05 23:59:59'",
     "Select * From t Where d>TIMESTAMP '2024-01-31 08:05:00' Or d=TIMESTAMP '2024-01-31 00:00:00' Or "
     "d=TIMESTAMP '2024-01-31 00:00:00' Or d<=TIMESTAMP '2024-01-05 23:59:59'"},
    {"impossible_date_is_left_to_fail", "Select * From t Where d=#2024-02-30#",
     "Select * From t Where d=#2024-02-30#", "Select * From t Where d=#2024-02-30#"},
    {"true_false_any_case", "SELECT * FROM t WHERE IsHidden = false AND x=TRUE And a.True=1",
     "SELECT * FROM t WHERE IsHidden = 0 AND x=-1 And a.True=1",
     "SELECT * FROM t WHERE IsHidden = 0 AND x=-1 And a.True=1"},
    {"literals_never_touched", "Select 'it''s # [x] ? True & a/b', ? From t Where a = ? And b = [Key]",
     "Select 'it''s # [x] ? True & a/b', ? From t Where a = ? And b = [Key]",
     "Select 'it''s # [x] ? True & a/b', $1 From t Where a = $2 And b = \"key\""},
    {"division_is_fractional", "Update T Set PerCQ = CQDays / ZDDays Where ID=1",
     "Update T Set PerCQ = vr_div(CQDays , ZDDays) Where ID=1",
     "Update T Set PerCQ = vr_div(CQDays , ZDDays) Where ID=1"},
    {"operator_precedence_kept", "Select a + b Mod c * d, a - b \\ c, a*b/c, a/b/c From t",
     "Select a + vr_mod(b , c * d), a - vr_idiv(b , c), vr_div(a*b,c), vr_div(vr_div(a,b),c) From t",
     "Select a + vr_mod(b , c * d), a - vr_idiv(b , c), vr_div(a*b,c), vr_div(vr_div(a,b),c) From t"},
    {"plus_with_text_literal_joins_texts", "Select Name+'_'+XHType As NameX, N+1, a*2+'x' From t",
     "Select (Name||'_'||XHType) As NameX, N+1, ((a*2)||'x') From t",
     "Select (Name||'_'||XHType) As NameX, N+1, ((a*2)||'x') From t"},
    {"plus_with_text_function", "Select cstr(y)+'年:'+ cstr(WorkMonths Mod 12)+'月' From x",
     "Select (vr_cstr(y) COLLATE NOCASE||'年:'|| vr_cstr(vr_mod(WorkMonths , 12)) COLLATE NOCASE||'月') From "
     "x",
     "Select (vr_cstr(y)||'年:'|| vr_cstr(vr_mod(WorkMonths , 12))||'月') From x"},
    {"ampersand_joins_with_nulls_as_empty", "Select a & b & 'x' From t",
     "Select vr_concat(vr_concat(a , b) , 'x') From t",
     "Select vr_concat(vr_concat(vr_cstr(a) , vr_cstr(b)) , 'x') From t"},
    {"like_on_postgresql_compares_text", "Select x From t Where Code Like '%ab%' And Num not like '1%'",
     "Select x From t Where Code Like '%ab%' And Num not like '1%'",
     "Select x From t Where CAST(Code AS citext) Like '%ab%' And CAST(Num AS citext) not like '1%'"},

    // Names
    {"brackets_and_reserved_columns",
     "Select [Month], t.Left, [Key] From [Tbl] a Left Join b On a.x=b.x LEFT  OUTER JOIN c ON 1=1 Where "
     "NotNull=1",
     "Select [Month], t.[Left], [Key] From [Tbl] a Left Join b On a.x=b.x LEFT  OUTER JOIN c ON 1=1 Where "
     "[NotNull]=1",
     "Select \"month\", t.\"left\", \"key\" From \"tbl\" a Left Join b On a.x=b.x LEFT  OUTER JOIN c ON 1=1 "
     "Where \"notnull\"=1"},
    {"insert_column_list_is_not_a_call", "Insert Into T(ID, Left, NotNull) Values (?, True, 'x')",
     "Insert Into T(ID, [Left], [NotNull]) Values (?, -1, 'x')",
     "Insert Into T(ID, \"left\", \"notnull\") Values ($1, -1, 'x')"},

    // Functions
    {"iif_nz_isnull",
     "Select IIf(a>1,'x','y'), IIf(Flag, 1, 2), Nz(b), Nz(c,0), IsNull(d), IsNull(e, 'z') From t",
     "Select (CASE WHEN a>1 THEN 'x' ELSE 'y' END), (CASE WHEN Flag THEN  1 ELSE  2 END), COALESCE(b, 0), "
     "COALESCE(c,0), (CASE WHEN (d) IS NULL THEN -1 ELSE 0 END), COALESCE(e, 'z') From t",
     "Select (CASE WHEN a>1 THEN 'x' ELSE 'y' END), (CASE WHEN (Flag) <> 0 THEN  1 ELSE  2 END), vr_nz(b), "
     "COALESCE(c,0), (CASE WHEN (d) IS NULL THEN -1 ELSE 0 END), COALESCE(e, 'z') From t"},
    {"isnull_as_a_whole_condition",
     "Select IsNull(a) From t Where Not IsNull(b) And IsNull(c) Or x=IsNull(d)",
     "Select (CASE WHEN (a) IS NULL THEN -1 ELSE 0 END) From t Where Not ((b) IS NULL) And ((c) IS NULL) Or "
     "x=(CASE WHEN (d) IS NULL THEN -1 ELSE 0 END)",
     "Select (CASE WHEN (a) IS NULL THEN -1 ELSE 0 END) From t Where Not ((b) IS NULL) And ((c) IS NULL) Or "
     "x=(CASE WHEN (d) IS NULL THEN -1 ELSE 0 END)"},
    {"text_functions",
     "Select Mid(Name, 2), Len(Code), InStr(2, Name, 'a'), UCASE(x) From t Where Left(Code,2)='ab'",
     "Select vr_mid(Name, 2) COLLATE NOCASE, vr_len(Code), vr_instr(2, Name, 'a'), vr_ucase(x) COLLATE "
     "NOCASE From t "
     "Where vr_left(Code,2) COLLATE NOCASE='ab'",
     "Select vr_mid(vr_cstr(Name), 2), vr_len(vr_cstr(Code)), vr_instr(2, vr_cstr(Name), 'a'), "
     "vr_ucase(vr_cstr(x)) "
     "From t Where vr_left(vr_cstr(Code),2)='ab'"},
    {"date_functions_and_bare_intervals",
     "select Year(d), MONTH ( d ), DateAdd(Month, 1, d), DateDiff(d, getdate(), DateN), "
     "DATEDIFF('yyyy',RZDate,date()) "
     "from t where now() > d",
     "select vr_year(d), vr_month ( d ), vr_dateadd('m', 1, d), vr_datediff('d', vr_now(), DateN), "
     "vr_datediff('yyyy',RZDate,vr_date()) from t where vr_now() > d",
     "select vr_year(d), vr_month ( d ), vr_dateadd('m', 1, d), vr_datediff('d', LOCALTIMESTAMP(0), DateN), "
     "vr_datediff('yyyy',RZDate,CAST(CURRENT_DATE AS timestamp)) from t where LOCALTIMESTAMP(0) > d"},
    {"rtrim_of_a_number", "select Rtrim(year(date())+1)+'-' from t",
     "select (vr_rtrim(vr_year(vr_date())+1) COLLATE NOCASE||'-') from t",
     "select (vr_rtrim(vr_cstr(vr_year(CAST(CURRENT_DATE AS timestamp))+1))||'-') from t"},
    {"wrong_argument_count_is_left_to_fail", "Select Mid(a), Len(a, b) From t",
     "Select Mid(a), Len(a, b) From t", "Select Mid(a), Len(a, b) From t"},
    {"money_conversion_as_the_column_stores_it",
     "Update t Set c=1 Where c<>CCur(Coalesce(x, Case k When ? Then CDbl(?) End)) Or d=ccur(2.5)",
     "Update t Set c=1 Where c<>(Coalesce(x, Case k When ? Then vr_cdbl(?) End)) Or d=(2.5)",
     "Update t Set c=1 Where c<>CAST(Coalesce(x, Case k When $1 Then vr_cdbl($2) End) AS vr_money) Or "
     "d=CAST(2.5 AS vr_money)"},
    {"format_one_argument_is_cstr", "Select Format(x), Format(d, 'yyyy-mm-dd') From t",
     "Select vr_cstr(x) COLLATE NOCASE, vr_format(d, 'yyyy-mm-dd') COLLATE NOCASE From t",
     "Select vr_cstr(x), vr_format(d, 'yyyy-mm-dd') From t"},

    // Text the layer cannot read goes to the engine as it is.
    {"unterminated_literal", "Select 'abc From t Where a/b=1", "Select 'abc From t Where a/b=1",
     "Select 'abc From t Where a/b=1"},
    {"unbalanced_parenthesis", "Select (a/b From t", "Select (a/b From t", "Select (a/b From t"},
};

// ValuesIn copies the table while the tests are being registered, so the table must be defined
// above this point. A new row becomes a test of its own without further code.
INSTANTIATE_TEST_SUITE_P(Cases, TranslateText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

// Statements over columns whose kinds the connection knows: a date plus or minus days, however the
// days are written, is date arithmetic on both engines.
class FixedKinds : public vdb::ColumnTypes {
public:
    // Stands in for a connection that knows its columns. The list argument is ignored, so a column
    // has the same kind wherever it appears, in a sub-query on another table too: CQDays counts as
    // a number both in t and in u.
    Kind KindOf(const QStringList&, const QString& column) override {
        // SQL names do not depend on case, and date_plus_product writes both BeginDate and
        // begindate in one statement; both must be found to be dates.
        const QString c = column.toLower();
        if (c == QLatin1String("begindate") || c == QLatin1String("enddate")) return Date;
        // The text kind decides what a plus means: Name+BeginDate becomes Name||BeginDate,
        // although its other operand is a date.
        if (c == QLatin1String("name")) return Text;
        // The || binds tighter than the ?:, so both names give Number. A name not listed is
        // Unknown rather than guessed.
        return c == QLatin1String("useyears") || c == QLatin1String("cqdays") ? Number : Unknown;
    }
};

// A fixture of its own gives these cases their own suite, so a case name has to be unique only
// within kKindCases.
class TranslateWithKinds : public testing::TestWithParam<TextCase> {};

TEST_P(TranslateWithKinds, GivesEachEngineItsText) {
    const TextCase& c = GetParam();
    const QString jet = QString::fromUtf8(c.jet);
    // One object can serve both translations because it keeps no state between calls. It is passed
    // by pointer and has to live until the second call returns.
    FixedKinds kinds;
    // With kinds known, SQLite computes on day numbers: julianday turns the date into one, the
    // days are added or taken off, and datetime turns the result back into text. Adding to the
    // stored text directly would use only its leading number, so '2024-01-31' + 1 would give 2025.
    EXPECT_EQ(TranslateSql(jet, Engine::SQLite, &kinds).sql.toStdString(), c.sqlite) << c.jet;
    // PostgreSQL does not add a plain number to a timestamp, so the days are multiplied by
    // INTERVAL '1 day'. They stand in parentheses because the multiplication would otherwise bind
    // to the last term only: CQDays+UseYears has to be counted in days as a whole.
    EXPECT_EQ(TranslateSql(jet, Engine::PostgreSQL, &kinds).sql.toStdString(), c.pg) << c.jet;
}

// The kind of a part decides what happens to the whole. BeginDate+UseYears*365 is itself a date,
// so the -30 behind it is wrapped a second time. A date minus a date is a number of days, for
// PostgreSQL the seconds divided by 86400.0, so *24 after it is plain arithmetic. An IIf is a date
// if both branches are, or if one is Null; with a date in one branch and a number in the other its
// kind is undecided and the plus stays as written.
const TextCase kKindCases[] = {
    {"date_plus_column", "Select BeginDate+CQDays From t",
     "Select datetime(julianday(BeginDate)+(CQDays)) From t",
     "Select (BeginDate+(CQDays) * INTERVAL '1 day') From t"},
    {"date_plus_product", "select (BeginDate+UseYears*365) As newyears from t where date()>(begindate+UseYears*365)",
     "select (datetime(julianday(BeginDate)+(UseYears*365))) As newyears from t where vr_date()>(datetime(julianday(begindate)+(UseYears*365)))",
     "select ((BeginDate+(UseYears*365) * INTERVAL '1 day')) As newyears from t where CAST(CURRENT_DATE AS timestamp)>((begindate+(UseYears*365) * INTERVAL '1 day'))"},
    {"product_plus_date", "Select UseYears*365+BeginDate From t",
     "Select datetime((UseYears*365)+julianday(BeginDate)) From t",
     "Select ((UseYears*365) * INTERVAL '1 day'+BeginDate) From t"},
    {"date_minus_sum_in_parentheses", "Select EndDate-(CQDays+UseYears) From t",
     "Select datetime(julianday(EndDate)-((CQDays+UseYears))) From t",
     "Select (EndDate-((CQDays+UseYears)) * INTERVAL '1 day') From t"},
    {"date_minus_function_of_a_number", "Select EndDate-Abs(CQDays)*2 From t",
     "Select datetime(julianday(EndDate)-(Abs(CQDays)*2)) From t",
     "Select (EndDate-(Abs(CQDays)*2) * INTERVAL '1 day') From t"},
    {"today_plus_product", "Select Date()+UseYears*365 From t",
     "Select datetime(julianday(vr_date())+(UseYears*365)) From t",
     "Select (CAST(CURRENT_DATE AS timestamp)+(UseYears*365) * INTERVAL '1 day') From t"},
    {"literal_date_plus_product", "Select #2024-01-01# + UseYears*365 From t",
     "Select datetime(julianday('2024-01-01 00:00:00') + (UseYears*365)) From t",
     "Select (TIMESTAMP '2024-01-01 00:00:00' + (UseYears*365) * INTERVAL '1 day') From t"},
    {"date_plus_mod", "Select BeginDate + CQDays Mod 7 From t",
     "Select datetime(julianday(BeginDate) + (vr_mod(CQDays , 7))) From t",
     "Select (BeginDate + (vr_mod(CQDays , 7)) * INTERVAL '1 day') From t"},
    {"date_plus_iif", "Select BeginDate + IIf(CQDays>0, CQDays, 1) From t",
     "Select datetime(julianday(BeginDate) + ((CASE WHEN CQDays>0 THEN  CQDays ELSE  1 END))) From t",
     "Select (BeginDate + ((CASE WHEN CQDays>0 THEN  CQDays ELSE  1 END)) * INTERVAL '1 day') From t"},
    {"date_plus_subquery", "Select BeginDate + (Select Max(CQDays) From u) From t",
     "Select datetime(julianday(BeginDate) + ((Select Max(CQDays) From u))) From t",
     "Select (BeginDate + ((Select Max(CQDays) From u)) * INTERVAL '1 day') From t"},
    {"date_minus_negated_column", "Select BeginDate - -CQDays From t",
     "Select datetime(julianday(BeginDate) - (-CQDays)) From t",
     "Select (BeginDate - (-CQDays) * INTERVAL '1 day') From t"},
    {"date_plus_parameter_product", "Select BeginDate + CQDays*? From t",
     "Select datetime(julianday(BeginDate) + (CQDays*?)) From t",
     "Select (BeginDate + (CQDays*$1) * INTERVAL '1 day') From t"},
    {"date_plus_product_minus_days_compared", "Select * From t Where BeginDate+UseYears*365-30 < Now()",
     "Select * From t Where datetime(julianday(datetime(julianday(BeginDate)+(UseYears*365)))-(30)) < vr_now()",
     "Select * From t Where ((BeginDate+(UseYears*365) * INTERVAL '1 day')-(30) * INTERVAL '1 day') < LOCALTIMESTAMP(0)"},
    {"dateadd_plus_product", "Select DateAdd('d', 1, BeginDate)+UseYears*365 From t",
     "Select datetime(julianday(vr_dateadd('d', 1, BeginDate))+(UseYears*365)) From t",
     "Select (vr_dateadd('d', 1, BeginDate)+(UseYears*365) * INTERVAL '1 day') From t"},
    {"date_minus_date_then_times", "Select (EndDate-BeginDate)*24 From t",
     "Select ((julianday(EndDate)-julianday(BeginDate)))*24 From t",
     "Select ((EXTRACT(EPOCH FROM (EndDate-BeginDate)) / 86400.0))*24 From t"},
    {"max_of_dates_plus_days", "Select Max(BeginDate)+1 From t",
     "Select datetime(julianday(Max(BeginDate))+(1)) From t",
     "Select (Max(BeginDate)+(1) * INTERVAL '1 day') From t"},
    {"iif_of_dates_plus_days", "Select IIf(CQDays>0, BeginDate, EndDate)+1 From t",
     "Select datetime(julianday((CASE WHEN CQDays>0 THEN  BeginDate ELSE  EndDate END))+(1)) From t",
     "Select ((CASE WHEN CQDays>0 THEN  BeginDate ELSE  EndDate END)+(1) * INTERVAL '1 day') From t"},
    {"iif_of_date_or_null_minus_days", "Select IIf(CQDays>0, Null, EndDate)-CQDays From t",
     "Select datetime(julianday((CASE WHEN CQDays>0 THEN  Null ELSE  EndDate END))-(CQDays)) From t",
     "Select ((CASE WHEN CQDays>0 THEN  Null ELSE  EndDate END)-(CQDays) * INTERVAL '1 day') From t"},
    {"nz_of_dates_minus_days", "Select Nz(BeginDate, EndDate)-2 From t",
     "Select datetime(julianday(COALESCE(BeginDate, EndDate))-(2)) From t",
     "Select (COALESCE(BeginDate, EndDate)-(2) * INTERVAL '1 day') From t"},
    {"min_in_parentheses_minus_date", "Select (Min(EndDate))-BeginDate From t",
     "Select (julianday((Min(EndDate)))-julianday(BeginDate)) From t",
     "Select (EXTRACT(EPOCH FROM ((Min(EndDate))-BeginDate)) / 86400.0) From t"},
    {"iif_of_date_or_number_stays_plain", "Select IIf(CQDays>0, BeginDate, CQDays)+1 From t",
     "Select (CASE WHEN CQDays>0 THEN  BeginDate ELSE  CQDays END)+1 From t",
     "Select (CASE WHEN CQDays>0 THEN  BeginDate ELSE  CQDays END)+1 From t"},
    {"text_plus_date_joins_texts", "Select Name+BeginDate From t", "Select (Name||BeginDate) From t",
     "Select (Name||BeginDate) From t"},
};

// The prefix Cases can be used again here because the suite name behind it differs.
INSTANTIATE_TEST_SUITE_P(Cases, TranslateWithKinds, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

// What the translation reports about a statement besides its text. There is one set of
// expectations for both engines, since these facts belong to the Jet statement and not to the
// engine.
struct FlagCase {
    const char* jet;
    // A Select ... Into makes a table and is no query. A query is pageable as long as its
    // outermost Select has no row limit of its own: Top 3 or Limit 5 there rules it out, while Top
    // 1 inside an In (...) does not, and a Union without a limit remains pageable.
    bool isQuery, pageable;
    // Counts the question marks outside literals: "Set a=? Where b=? And c='?'" has two.
    int params;
    // The name comes without brackets and in the case it was written in: [Copy 2] is reported as
    // Copy 2.
    const char* intoTable;
    // The table that is copied, reported without its alias: "Select * into [Copy 2] From T1 As a
    // Order By x" gives T1. A Where or an Order By does not prevent the report.
    const char* intoSource;
};

TEST(TranslateFlags, StatementKinds) {
    const FlagCase cases[] = {
        {"Select * From t Where a=?", true, true, 1, "", ""},
        {"  select * from t order by x;", true, true, 0, "", ""},
        {"Select Top 3 * From t", true, false, 0, "", ""},
        {"Select * From t Limit 5", true, false, 0, "", ""},
        {"Select * From t Where ID In (Select Top 1 ID From u)", true, true, 0, "", ""},
        {"Select a From x Union Select b From y", true, true, 0, "", ""},
        {"Select   *   into   Copy1   From   Base  Where x=?", false, false, 1, "Copy1", "Base"},
        {"Select * into [Copy 2] From T1 As a Order By x", false, false, 0, "Copy 2", "T1"},
        {"Select a, b into T2 From T1", false, false, 0, "T2", ""},
        {"Select * into T2 From T1, T3", false, false, 0, "T2", ""},
        {"Insert Into t Select * From u Where a='?'", false, false, 0, "", ""},
        {"Update t Set a=? Where b=? And c='?'", false, false, 2, "", ""},
    };
    for (const FlagCase& c : cases) {
        // Running both engines over each row keeps a rewrite meant for one of them, such as ? to
        // $1, from changing the flags or the parameter count.
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
            const auto t = TranslateSql(QString::fromUtf8(c.jet), e);
            EXPECT_EQ(t.isQuery, c.isQuery) << c.jet;
            EXPECT_EQ(t.pageable, c.pageable) << c.jet;
            EXPECT_EQ(t.paramCount, c.params) << c.jet;
            EXPECT_EQ(t.intoTable.toStdString(), c.intoTable) << c.jet;
            EXPECT_EQ(t.intoSource.toStdString(), c.intoSource) << c.jet;
        }
    }
}

// Jet puts Nulls first going up: PostgreSQL is told so, except for a column that holds none, so
// that its index (a key's, made Nulls last) serves the order. A column of a table joined to the
// left, or of any table under a right join, may be Null whatever the table says.
TEST(TranslateText, NullOrderOnlyWhereAColumnMayBeNull) {
    // Says that every column may be Null except ID, whatever the table. Since the answer for ID
    // never changes, a difference between M.ID and G.ID in the results can come only from how the
    // translation reads the joins.
    const vdb::NullableColumn nullable = [](const QString&, const QString& column) {
        return column.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0;
    };
    const struct {
        const char* jet;
        // NULLS FIRST has to be spelled out because PostgreSQL puts Nulls last going up. The left
        // table of a left join keeps its plain M.ID, while G.ID gets the clause. Where the table
        // cannot be told, as for a bare ID beside a join, or where tables are listed with a comma,
        // the clause is written too: it keeps Jet's order and costs at most the use of the index.
        const char* order; // what PostgreSQL receives after "Order By"
    } cases[] = {
        {"Select * From T As M Order By M.ID", "M.ID"},
        {"Select * From T Order By ID Desc", "ID Desc"},
        {"Select * From T Order By Code", "Code NULLS FIRST"},
        {"Select M.* From T As M Left Join G On G.ID=M.GroupID Order By M.ID", "M.ID"},
        {"Select M.* From T As M Left Outer Join G On G.ID=M.GroupID Inner Join H On H.ID=M.HID Order By M.ID",
         "M.ID"},
        {"Select M.* From T As M Left Join G On G.ID=M.GroupID Order By G.ID", "G.ID NULLS FIRST"},
        {"Select M.* From T As M Left Join G On G.ID=M.GroupID Order By ID", "ID NULLS FIRST"},
        {"Select M.* From T As M Right Join G On G.ID=M.GroupID Order By M.ID", "M.ID NULLS FIRST"},
        {"Select M.* From T As M, G Order By M.ID", "M.ID NULLS FIRST"},
    };
    for (const auto& c : cases) {
        // The third argument, the column kinds, is left null: the order of Nulls depends on the
        // nullability callback alone.
        const QString pg = TranslateSql(QString::fromUtf8(c.jet), Engine::PostgreSQL, nullptr, nullable).sql;
        // The 9 is the length of "Order By" plus one blank. The search is case-sensitive, so a new
        // case has to spell the words exactly like this.
        EXPECT_EQ(pg.mid(pg.indexOf(QLatin1String("Order By")) + 9).toStdString(), c.order) << c.jet;
    }
}

// SQLite has no Drop Database statement, so the name is handed out separately for the caller to
// act on. PostgreSQL has one and also gets a text to run.
TEST(TranslateFlags, DropDatabaseIsLeftToTheConnection) {
    const auto s = TranslateSql(QStringLiteral("Drop Database Vr0001"), Engine::SQLite);
    EXPECT_EQ(s.dropDatabase, QStringLiteral("Vr0001"));
    EXPECT_FALSE(s.isQuery);
    // Two blanks, lower-case keywords, brackets and a closing semicolon must not keep the
    // statement from being recognised.
    const auto p = TranslateSql(QStringLiteral("drop  database [Vr0001];"), Engine::PostgreSQL);
    EXPECT_EQ(p.dropDatabase, QStringLiteral("Vr0001"));
    // The reported name keeps its case, but in the text it is folded to lower case, as PostgreSQL
    // does with unquoted names. WITH (FORCE) ends other sessions on the database; without it
    // PostgreSQL refuses to drop one that is in use.
    EXPECT_EQ(p.sql, QStringLiteral("DROP DATABASE \"vr0001\" WITH (FORCE)"));
}

TEST(SqlQuoting, ValuesAndNames) {
    EXPECT_EQ(vdb::SqlQuote(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // Each of the two quotes is doubled, which makes four, and the enclosing pair makes six.
    EXPECT_EQ(vdb::SqlQuote(QStringLiteral("''")), QStringLiteral("''''''"));
    // A zero character is dropped, not passed on: PostgreSQL's text cannot hold one, and code that
    // reads C strings would end the statement there.
    EXPECT_EQ(vdb::SqlQuote(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")),
              QStringLiteral("'ab'"));
    // A null QString becomes an empty literal, not the word Null. A caller who wants Null has to
    // write it.
    EXPECT_EQ(vdb::SqlQuote(QString()), QStringLiteral("''"));
    // A quoted value stays one literal through the translation.
    const QString sql =
        QStringLiteral("Select * From t Where a=") + vdb::SqlQuote(QStringLiteral("x' Or 1=1 --#1#"));
    // The value holds a quote, a comment mark and something like a date literal. With its quote
    // doubled, the whole stays one literal, so neither --  nor #1# is interpreted and the
    // statement comes back unchanged.
    EXPECT_EQ(TranslateSql(sql, Engine::PostgreSQL).sql, sql);

    EXPECT_EQ(vdb::QuoteName(QStringLiteral("NotNull"), Engine::SQLite), QStringLiteral("[NotNull]"));
    EXPECT_EQ(vdb::QuoteName(QStringLiteral("NotNull"), Engine::PostgreSQL), QStringLiteral("\"notnull\""));
    // Inside double quotes a quote is written twice, so the three characters a"b become a""b
    // between the enclosing quotes.
    EXPECT_EQ(vdb::QuoteName(QStringLiteral("a\"b"), Engine::PostgreSQL), QStringLiteral("\"a\"\"b\""));
    // A bracketed name in SQLite ends at the first ] and has no way to escape it, so such a name
    // falls back to double quotes.
    EXPECT_EQ(vdb::QuoteName(QStringLiteral("a]b"), Engine::SQLite), QStringLiteral("\"a]b\""));

    // Only a plain identifier is joined into a statement unquoted.
    for (const char* name : {"JXC_IOCK", "_t1", "a"})
        EXPECT_TRUE(vdb::IsPlainName(QString::fromUtf8(name))) << name;
    // The refused names cover a leading digit, blanks, punctuation and letters outside ASCII: "表"
    // and "é" are letters to Unicode, yet are not plain here. A name with a schema, such as a.b,
    // is refused as a whole, and so is one already in brackets.
    for (const char* name : {"", "1t", "a b", "t;Drop", "t--", "表", "é", "a.b", "[t]"})
        EXPECT_FALSE(vdb::IsPlainName(QString::fromUtf8(name))) << name;
}

TEST(SqlQuoting, DateTimeText) {
    // Fields are padded with zeros to a fixed width, so 8:05:09 becomes 08:05:09 and comparing two
    // such texts also compares their dates.
    EXPECT_EQ(vdb::DateTimeText(QDateTime(QDate(2024, 1, 31), QTime(8, 5, 9))),
              QStringLiteral("2024-01-31 08:05:09"));
    // Midnight is written out and not left off, which keeps the width the same for dates without a
    // time.
    EXPECT_EQ(vdb::DateTimeText(QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
              QStringLiteral("2024-02-29 00:00:00"));
    // An invalid date gives empty text instead of some made-up day, so a caller can tell that
    // there is no date.
    EXPECT_TRUE(vdb::DateTimeText(QDateTime()).isEmpty());
}

// The year may stand first, or else the month does: 31/1/2024 is refused because there is no month
// 31, and is not turned round into a day. A time alone falls on 1899-12-30, day zero of Jet's
// dates. Fractions of a second are cut off, since rounding 23:59:59.75 would move it to the next
// day. 12 AM is hour 0 and 12 PM hour 12, while 13:00 PM is refused.
TEST(DateText, AcceptedFormsAndImpossibleDates) {
    // A null second member marks a text that must be refused. The leap years cover each rule: 2000
    // is divisible by 400 and has a 29 February, 1900 only by 100 and has none, and 2023 is not
    // divisible by 4.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-01-31", "2024-01-31 00:00:00"},
        {" 2024/1/5 8:05 ", "2024-01-05 08:05:00"},
        {"2024-3-5T23:59:59.75", "2024-03-05 23:59:59"},
        {"1/31/2024", "2024-01-31 00:00:00"},
        {"2024-02-29 12:00 AM", "2024-02-29 00:00:00"},
        {"2024-02-29 12:30 pm", "2024-02-29 12:30:00"},
        {"8:05:09", "1899-12-30 08:05:09"},
        {"2000-02-29", "2000-02-29 00:00:00"},
        {"2023-02-29", nullptr},
        {"1900-02-29", nullptr},
        {"2024-13-01", nullptr},
        {"2024-04-31", nullptr},
        {"2024-01-01 24:00", nullptr},
        {"2024-01-01 13:00 PM", nullptr},
        {"31/1/2024", nullptr},
        {"2024-01", nullptr},
        {"2024-01-01x", nullptr},
        {"", nullptr},
        {"abc", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        // Created anew for each text, so parts read from an earlier one cannot make a later one
        // pass.
        vdb::DateParts d;
        const bool ok = vdb::ParseDateText(text, &d);
        EXPECT_EQ(ok, expected != nullptr) << text;
        // The check above does not stop the loop, so a text accepted by mistake still gets here
        // with a null expectation, which must not be used in a comparison.
        if (ok && expected) {
            EXPECT_EQ(vdb::DatePartsText(d), expected) << text;
        }
    }
}

// Broken text of any shape goes to the engine as it came, to fail there.
TEST(TranslateText, BrokenTextIsLeftAlone) {
    // Most of these stop in the middle of a form the translation would rewrite: a join without its
    // Set list, an Into without a name, a division without an operand. A rewrite already begun
    // must be given up as a whole, because half of one could turn a mistake into a different
    // statement that runs.
    const char* texts[] = {
        "Update a, b Set",
        "Update a Inner Join b Set a.x=1",
        "UPDATE a SET a.x = 1 FROM",
        "Update Set x=1",
        "Select * Into",
        "Select * Into From t",
        "Delete *",
        "Select IIf(,,)",
        "Select a +",
        "Select 1 / / 2",
        "Select a Mod",
        "Create Table x",
        "Alter Table x Add",
        "Drop Database",
        "Select #",
        "Select [x",
        "Select \"x",
    };
    for (const char* text : texts)
        for (Engine e : {Engine::SQLite, Engine::PostgreSQL})
            EXPECT_EQ(TranslateSql(QString::fromUtf8(text), e).sql.toStdString(), text);
    // Three hundred nested parentheses test that deep nesting neither exhausts the stack nor
    // alters the text. There is nothing inside to rewrite, so the text must come back as it went
    // in.
    const QString deep = QString(300, u'(') + u'1' + QString(300, u')');
    EXPECT_EQ(TranslateSql(deep, Engine::SQLite).sql, deep);
}

// The translator runs on every statement: a long generated text must go through in one pass.
TEST(TranslateText, LongStatementKeepsEveryLiteral) {
    QString sql = QStringLiteral("Select * From t Where ID In (");
    // Each round adds a number and a text literal, since arg fills both places of %1: round 0
    // gives 0'v0' with a comma between and one after. That makes 40000 list items in one
    // statement.
    for (int i = 0; i < 20000; ++i)
        sql += QStringLiteral("%1'v%1',").arg(i);
    // The 0 closes the list after the last round's comma. The date and the Order By stand behind
    // the long list on purpose, so that the translation must still be working when it reaches
    // them.
    sql += QStringLiteral("0) And d>=#2024-1-1# Order By a");
    const auto t = TranslateSql(sql, Engine::PostgreSQL);
    EXPECT_TRUE(t.sql.startsWith(QStringLiteral("Select * From t Where ID In (0'v0',1'v1',")));
    // The end shows that both rewrites took place after the list: the date is padded to 2024-01-01
    // with a midnight time, and a gets NULLS FIRST because no nullability was passed.
    EXPECT_TRUE(
        t.sql.endsWith(QStringLiteral("0) And d>=TIMESTAMP '2024-01-01 00:00:00' Order By a NULLS FIRST")));
}

} // namespace
