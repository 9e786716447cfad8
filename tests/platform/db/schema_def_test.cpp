// Schema and rows text, what the engines make of them, and the database maker.
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

using vdb::Engine;
namespace FT = vdb::FieldType;

namespace {

// The ASSERT in here ends only this helper, not the test that called it: a file that cannot be
// opened marks the test failed, and the caller carries on. Missing parent folders are made first,
// so a path such as mini/Items/10.rows works in an empty directory. There is no Text flag on the
// open, so CRLF and other bytes land as given, and an existing file is replaced.
void WriteFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

// ---- schema text ----

TEST(SchemaParse, ReadsTablesColumnsIndexesAndViews) {
    // One text covers both block kinds and the rules around them: comments on their own line and
    // trailing, a blank line inside a table, a quote doubled within a quoted default, an index
    // naming its columns in another case, and a table with two key columns.
    const QString text = QStringLiteral("# header comment\n"
                                        "table Items\n"
                                        "    ID long key\n"
                                        "    Kind int notnull\n"
                                        "\n"
                                        "    Flag bool default True   # trailing comment\n"
                                        "    Name text(20) default 'it''s'\n"
                                        "    Note memo\n"
                                        "    Price money default -1.5\n"
                                        "    Made date default '2001-02-03'\n"
                                        "    index kind, name\n"
                                        "table Pairs\n"
                                        "    A long key\n"
                                        "    B long key\n"
                                        "view v_Items\n"
                                        "    Select * From Items\n"
                                        "    Where Made > #2000-01-01#\n");
    vdb::SchemaDef s;
    QString error;
    ASSERT_TRUE(vdb::ParseSchema(text, &s, &error, QStringLiteral("x.schema"))) << error.toStdString();
    ASSERT_EQ(s.tables.size(), 2);
    const vdb::TableDef& t = s.tables[0];
    ASSERT_EQ(t.columns.size(), 7);
    EXPECT_TRUE(t.column(QStringLiteral("id"))->key);
    EXPECT_TRUE(t.column(QStringLiteral("Kind"))->notNull);
    // Defaults are kept as normalised text rather than as typed: True becomes -1, the same value a
    // True field gets in a rows file.
    EXPECT_EQ(t.column(QStringLiteral("Flag"))->defaultValue, QStringLiteral("-1"));
    EXPECT_EQ(t.column(QStringLiteral("Name"))->type, QStringLiteral("text"));
    EXPECT_EQ(t.column(QStringLiteral("Name"))->size, 20);
    // A text default keeps its outer quotes and its doubled inner quote, so the stored form is
    // still a quoted literal and not the bare value it's.
    EXPECT_EQ(t.column(QStringLiteral("Name"))->defaultValue, QStringLiteral("'it''s'"));
    EXPECT_EQ(t.column(QStringLiteral("Price"))->defaultValue, QStringLiteral("-1.5"));
    // A date given without a time is completed to midnight, so '2001-02-03' is stored as
    // '2001-02-03 00:00:00'.
    EXPECT_EQ(t.column(QStringLiteral("Made"))->defaultValue, QStringLiteral("'2001-02-03 00:00:00'"));
    EXPECT_EQ(t.indexes, QStringList{QStringLiteral("Kind,Name")}); // declared case
    // The key word on more than one column makes them key columns together; a second key is no
    // error.
    EXPECT_TRUE(s.tables[1].columns[0].key && s.tables[1].columns[1].key);
    ASSERT_EQ(s.views.size(), 1);
    // '#' inside a view is a date literal, not a comment.
    EXPECT_EQ(s.views[0].sql, QStringLiteral("Select * From Items\nWhere Made > #2000-01-01#"));
}

// One faulty schema text, the line its error must name, counted from 1, and a fragment the message
// must contain. Only a fragment is compared, so the rest of the wording may change freely.
struct BadSchema {
    const char* text;
    int line;
    const char* message;
};

class SchemaParseErrors : public testing::TestWithParam<BadSchema> {};

TEST_P(SchemaParseErrors, NameFileAndLine) {
    vdb::SchemaDef s;
    QString error;
    ASSERT_FALSE(
        vdb::ParseSchema(QString::fromUtf8(GetParam().text), &s, &error, QStringLiteral("bad.schema")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("bad.schema:%1: ").arg(GetParam().line)))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SchemaParseErrors,
    testing::Values(BadSchema{"tabel X\n", 1, "expected"}, BadSchema{"# c\n    ID long\n", 2, "outside"},
                    BadSchema{"table 1X\n    A long\n", 1, "name"},
                    BadSchema{"table X\n    ID lng\n", 2, "unknown type"},
                    BadSchema{"table X\n    ID\n", 2, "no type"},
                    BadSchema{"table X\n    N text(0)\n", 2, "1 to 255"},
                    BadSchema{"table X\n    ID long primary\n", 2, "unknown word"},
                    BadSchema{"table X\n    ID long default\n", 2, "needs a value"},
                    BadSchema{"table X\n    N text default abc\n", 2, "quoted"},
                    BadSchema{"table X\n    N text default 'abc\n", 2, "unterminated"},
                    BadSchema{"table X\n    N long default 'a'\n", 2, "number"},
                    BadSchema{"table X\n    N long default 1.5\n", 2, "not a long"},
                    BadSchema{"table X\n    N int default 70000\n", 2, "not a int"},
                    BadSchema{"table X\n    D date default '2020-02-30'\n", 2, "not a date"},
                    BadSchema{"table X\n    N text(2) default 'abc'\n", 2, "longer"},
                    BadSchema{"table X\n    M memo key\n", 2, "cannot be a key"},
                    BadSchema{"table X\n    ID long\n    id text\n", 3, "twice"},
                    BadSchema{"table X\n    ID long\nview x\n    Select 1\n", 3, "twice"},
                    BadSchema{"table X\n\ntable Y\n    A long\n", 1, "no columns"},
                    BadSchema{"table X\n    A long\n    index A,B\n    C long\n", 3, "B"},
                    BadSchema{"table X\n    match A,B\n    A long\n", 2, "match on B"},
                    BadSchema{"table X\n    A long\n    match A\n    match A\n", 4, "twice"},
                    BadSchema{"view V\ntable T\n    A long\n", 1, "no SELECT"}));

// ---- rows text ----

vdb::TableDef RowsTable() {
    // Supplies the column types against which the rows tests read their texts. EXPECT is used
    // because a function returning a value cannot contain ASSERT, and value(0) yields an empty
    // TableDef instead of reading out of range if the parse failed.
    vdb::SchemaDef s;
    QString error;
    EXPECT_TRUE(
        vdb::ParseSchema(QStringLiteral("table R\n    ID long key\n    N int\n    B bool\n    T text(5)\n"
                                        "    M memo\n    D double\n    W date\n    X blob\n"),
                         &s, &error));
    return s.tables.value(0);
}

// The version line is read alone, as the full parse reads it, wherever it stands among the blocks.
TEST(SchemaParse, TheVersionIsReadWithoutTheRest) {
    QTemporaryDir dir;
    // Three traps in one text: the comment holds a version-like phrase with the number 9, the real
    // line comes last, right after a view's indented SQL, and line endings are mixed. Both readers
    // must arrive at 3, T and Ver.
    const QString text = QStringLiteral(
        "# a comment naming version 9 X.Y\r\ntable T\n  ID long key\n  Ver long\nview V\n  "
        "SELECT 1\nversion 3 T.Ver\r\n");
    const QString file = dir.filePath(QStringLiteral("t.schema"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    // Closing flushes the buffered bytes; the two readers open the file by its path and could
    // otherwise see it empty or cut short.
    f.close();
    vdb::SchemaDef head, full;
    QString error;
    ASSERT_TRUE(vdb::ReadSchemaVersion(file, &head));
    ASSERT_TRUE(vdb::ParseSchemaFile(file, &full, &error)) << error.toStdString();
    EXPECT_EQ(head.version, full.version);
    EXPECT_EQ(head.versionTable, full.versionTable);
    EXPECT_EQ(head.versionColumn, full.versionColumn);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("table T\n  ID long key\n");
    f.close();
    // Only the return value counts here, since head still carries what the first read put into it.
    EXPECT_FALSE(vdb::ReadSchemaVersion(file, &head)) << "no version line";
}

// The version line read alone: the forms it takes and near misses.
TEST(SchemaParse, TheVersionLineFormsReadAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("v.schema"));
    const struct {
        // The line under test, written after a table block. Accepted are any letter case of the
        // keyword, tabs or several blanks between the parts, trailing blanks with a carriage
        // return, and names beyond ASCII. Refused are a leading blank, a version of 0, a missing
        // table or column name and anything after the column.
        const char* line;
        int version; // 0: not a version line
        const char* table;
        const char* column;
    } cases[] = {
        {"version 3 T.Ver", 3, "T", "Ver"},
        {"VERSION\t12\t Sys_DBInfo.SchemaVer \t\r", 12, "Sys_DBInfo", "SchemaVer"},
        {"Version  7  表.版本", 7, "表", "版本"},
        {"version 0 T.Ver", 0, "", ""},
        {"version x T.Ver", 0, "", ""},
        {"version 3 T", 0, "", ""},
        {"version 3 T.", 0, "", ""},
        {"version 3 .Ver", 0, "", ""},
        {"version 3 T.Ver extra", 0, "", ""},
        {"versions 3 T.Ver", 0, "", ""},
        {" version 3 T.Ver", 0, "", ""},
        {"version3 T.Ver", 0, "", ""},
        {"version", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QFile f(file);
        // The same file is reused for every case, so it is truncated first; a line left from the
        // previous case could otherwise be found instead.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("table T\n  ID long key\n  Ver long\n");
        f.write(c.line);
        f.write("\n");
        f.close();
        vdb::SchemaDef head;
        EXPECT_EQ(vdb::ReadSchemaVersion(file, &head), c.version > 0);
        // For a refused line the contents of head are left open; just the false return is
        // required.
        if (c.version == 0) continue;
        EXPECT_EQ(head.version, c.version);
        EXPECT_EQ(head.versionTable, QString::fromUtf8(c.table));
        EXPECT_EQ(head.versionColumn, QString::fromUtf8(c.column));
    }
}

TEST(RowsParse, EscapesNullsAndTypes) {
    const QString text =
        QStringLiteral("id\tT\tM\tN\tB\tD\tW\tX\r\n" // header names ignore case; CRLF is fine
                       "1\t\t\\N\t\t1\t2.5\t2021-02-03\t00ff\r\n"
                       "\n"
                       "2\ta\\tb\tx\\ny\\r\\\\z\t-7\tFalse\t-1e3\t2021-02-03 04:05:06\t\n");
    // RowsTable declares N and B ahead of T and M, while the file puts T and M first. The parsed
    // values follow the file's header, so the indexes below count in the order ID, T, M, N, B, D,
    // W, X.
    vdb::RowsData d;
    QString error;
    ASSERT_TRUE(vdb::ParseRows(text, RowsTable(), &d, &error, QStringLiteral("R.rows")))
        << error.toStdString();
    // The header said "id"; the parsed column carries the name as the schema declares it.
    EXPECT_EQ(d.columns.first(), QStringLiteral("ID"));
    ASSERT_EQ(d.rows.size(), 2);
    EXPECT_EQ(d.lines, (QVector<int>{2, 4}));
    const QVariantList& r1 = d.rows[0];
    EXPECT_TRUE(r1[1].isValid() && r1[1].toString().isEmpty()); // empty text is not Null
    EXPECT_FALSE(r1[2].isValid());                              // \N is Null
    EXPECT_FALSE(r1[3].isValid());                              // empty number is Null
    EXPECT_EQ(r1[4].toInt(), -1);                               // True is -1
    EXPECT_DOUBLE_EQ(r1[5].toDouble(), 2.5);
    EXPECT_EQ(r1[6].toDateTime(), QDateTime(QDate(2021, 2, 3), QTime(0, 0)));
    EXPECT_EQ(r1[7].toByteArray(), QByteArray::fromHex("00ff"));
    const QVariantList& r2 = d.rows[1];
    EXPECT_EQ(r2[1].toString(), QStringLiteral("a\tb"));
    // The field reads x\ny\r\\z in the file, and its escapes become a line feed, a carriage return
    // and one backslash. Escapes are what let a field hold the characters that otherwise end a
    // field or a row.
    EXPECT_EQ(r2[2].toString(), QStringLiteral("x\ny\r\\z"));
    EXPECT_EQ(r2[3].toInt(), -7);
    EXPECT_EQ(r2[4].toInt(), 0);
    EXPECT_DOUBLE_EQ(r2[5].toDouble(), -1000.0);
    EXPECT_EQ(r2[6].toDateTime(), QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6)));
    // An empty blob field is Null, like an empty number. Only for text does an empty field mean an
    // empty value.
    EXPECT_FALSE(r2[7].isValid());
}

// A header and one faulty row, with the line the error must name and a fragment of its message.
// The line is 4 for a fault in the row and 1 for a fault in the header.
struct BadRows {
    const char* header;
    const char* row;
    int line;
    const char* message;
};

class RowsParseErrors : public testing::TestWithParam<BadRows> {};

TEST_P(RowsParseErrors, NameFileAndLine) {
    // A good row and a blank line come first, so the line number must count both.
    const QString header = QString::fromUtf8(GetParam().header);
    QStringList good;
    for (int i = 0; i < header.count(QLatin1Char('\t')) + 1; ++i)
        good.append(i == 0 ? QStringLiteral("1") : QString());
    const QString text = header + QLatin1Char('\n') + good.join(QLatin1Char('\t')) + QStringLiteral("\n\n") +
                         QString::fromUtf8(GetParam().row) + QLatin1Char('\n');
    vdb::RowsData d;
    QString error;
    ASSERT_FALSE(vdb::ParseRows(text, RowsTable(), &d, &error, QStringLiteral("R.rows")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("R.rows:%1: ").arg(GetParam().line))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
}

// The limits come from the column types in RowsTable: 3000000000 is beyond 32 bits for the long
// ID, 40000 beyond 16 bits for the int N, and abcdef has six characters for text(5). Numbers take
// a point, not a comma, and nan is refused. \N means Null only as the whole field, and a backslash
// at the end of a field escapes nothing. Header names repeat regardless of case, so ID and id
// count as twice.
INSTANTIATE_TEST_SUITE_P(
    Values, RowsParseErrors,
    testing::Values(
        BadRows{"ID\tN", "2\t12x", 4, "N: \"12x\""}, BadRows{"ID", "3000000000", 4, "ID: \"3000000000\""},
        BadRows{"ID\tN", "2\t40000", 4, "N: \"40000\""}, BadRows{"ID\tD", "2\t1,5", 4, "D: \"1,5\""},
        BadRows{"ID\tD", "2\tnan", 4, "D: \"nan\""}, BadRows{"ID\tB", "2\tyes", 4, "B: \"yes\""},
        BadRows{"ID\tW", "2\t2021-02-30", 4, "W: \"2021-02-30\""},
        BadRows{"ID\tW", "2\t2021/02/03", 4, "W: \"2021/02/03\""}, BadRows{"ID\tX", "2\t0g", 4, "X: \"0g\""},
        BadRows{"ID\tT", "2\tabcdef", 4, "longer"}, BadRows{"ID\tT", "2\ta\\xb", 4, "unknown escape"},
        BadRows{"ID\tT", "2\t\\Nx", 4, "whole field"}, BadRows{"ID\tT", "2\tab\\", 4, "lone"},
        BadRows{"ID\tT", "2", 4, "1 fields"}, BadRows{"ID\tNope", "2\t3", 1, "Nope"},
        BadRows{"ID\tid", "2\t3", 1, "twice"}));

// ---- on the engines ----

const char* const kAllTypesSchema = "table AllTypes\n"
                                    "    ID long key\n"
                                    "    Num int\n"
                                    "    Flag bool default True\n"
                                    "    Name text(20) default 'none'\n"
                                    "    Note memo\n"
                                    "    Ratio double\n"
                                    "    Price money\n"
                                    "    Rate decimal\n"
                                    "    Stamp date default '2001-02-03 04:05:06'\n"
                                    "    Data blob\n"
                                    "    index Name\n"
                                    "table Codes\n"
                                    "    Code text key\n"
                                    "    Left long\n"
                                    "view v_Flagged\n"
                                    "    Select ID, Name From AllTypes\n"
                                    "    Where Flag<>0\n";

// Gives each test a database with the tables and view of kAllTypesSchema already made but without
// rows. The parsed schema is kept because loading a rows file needs the table's definition as well
// as the connection.
class SchemaDbTest : public vrtest::DbTest {
protected:
    QTemporaryDir dir;
    vdb::SchemaDef schema;

    void SetUp() override {
        vrtest::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(kAllTypesSchema), &schema, &error))
            << error.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &error)) << error.toStdString();
    }
    QString rowsFile(const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        WriteFile(path, text);
        return path;
    }
    // The table name must be one of the schema's, as the lookup result is dereferenced at once. A
    // test that wants the load to be undoable opens a transaction around this call itself.
    bool load(const QString& table, const QString& path, QString* error) {
        return vdb::LoadRowsFile(conn(), *schema.table(table), path, error);
    }
    int count(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

TEST_P(SchemaDbTest, RowsReadBackWithTheirTypesAndValues) {
    // Row 1 has a value in every column. Row 2 marks Num and Note with \N, leaves Name empty and
    // leaves the fields from Ratio on empty, which sets Null apart from empty text on the way
    // through the engine.
    const QString path = rowsFile(
        QStringLiteral("AllTypes.rows"),
        QStringLiteral("ID\tNum\tFlag\tName\tNote\tRatio\tPrice\tRate\tStamp\tData\n"
                       "1\t7\t-1\tAbc\tline\\none\t0.25\t12.3456\t0.12345678\t2021-02-03 04:05:06\t0a0b\n"
                       "2\t\\N\t0\t\t\\N\t\t\t\t\t\n"));
    QString error;
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(load(QStringLiteral("AllTypes"), path, &error)) << error.toStdString();
    ASSERT_TRUE(conn().CommitTrans());

    // Without the Order By an engine may return the rows in any order, and the checks below rely
    // on row 1 coming first.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From AllTypes Order By ID"));
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    const struct {
        const char* name;
        int type;
    } expected[] = {{"ID", FT::Integer},        {"Num", FT::SmallInt},      {"Flag", FT::Boolean},
                    {"Name", FT::VarWChar},     {"Note", FT::LongVarWChar}, {"Ratio", FT::Double},
                    {"Price", FT::Currency},    {"Rate", FT::Numeric},      {"Stamp", FT::Date},
                    {"Data", FT::LongVarBinary}};
    ASSERT_EQ(rs->FieldCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rs->FieldAt(i).Name, QString::fromUtf8(expected[i].name)); // declared case on both engines
        EXPECT_EQ(rs->FieldAt(i).Type, expected[i].type) << expected[i].name;
    }
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Value(QStringLiteral("Num")).toInt(), 7);
    EXPECT_EQ(rs->Value(QStringLiteral("Flag")).toInt(), -1);
    EXPECT_EQ(rs->Value(QStringLiteral("Name")).toString(), QStringLiteral("Abc"));
    EXPECT_EQ(rs->Value(QStringLiteral("Note")).toString(), QStringLiteral("line\none"));
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("Ratio")).toDouble(), 0.25);
    // Price and Rate are compared as doubles within a tolerance, because decimal fractions such as
    // 12.3456 have no exact binary form; 0.25 above has one.
    EXPECT_NEAR(rs->Value(QStringLiteral("Price")).toDouble(), 12.3456, 1e-9);
    EXPECT_NEAR(rs->Value(QStringLiteral("Rate")).toDouble(), 0.12345678, 1e-12);
    EXPECT_EQ(rs->Value(QStringLiteral("Stamp")).toDateTime(), QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(rs->Value(QStringLiteral("Data")).toByteArray(), QByteArray::fromHex("0a0b"));
    rs->MoveNext();
    EXPECT_FALSE(rs->Value(QStringLiteral("Num")).isValid());
    EXPECT_EQ(rs->Value(QStringLiteral("Flag")).toInt(), 0);
    EXPECT_TRUE(rs->Value(QStringLiteral("Name")).isValid()); // empty text, not Null
    EXPECT_EQ(rs->Value(QStringLiteral("Name")).toString(), QString());
    EXPECT_FALSE(rs->Value(QStringLiteral("Note")).isValid());
    // Stamp has a default in the schema, yet an empty field under its header gives Null. The
    // default applies only when the column is absent from the file.
    EXPECT_FALSE(rs->Value(QStringLiteral("Stamp")).isValid());
}

// The file names ID alone, so the engine fills in the other columns from the table definition:
// Flag -1, Name 'none' and the Stamp default with its time. Num has no default and ends up Null.
TEST_P(SchemaDbTest, DefaultsFillColumnsLeftOut) {
    QString error;
    ASSERT_TRUE(load(QStringLiteral("AllTypes"),
                     rowsFile(QStringLiteral("d.rows"), QStringLiteral("ID\n5\n")), &error))
        << error.toStdString();
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From AllTypes Where ID=5"));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(QStringLiteral("Flag")).toInt(), -1);
    EXPECT_EQ(rs->Value(QStringLiteral("Name")).toString(), QStringLiteral("none"));
    EXPECT_EQ(rs->Value(QStringLiteral("Stamp")).toDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_FALSE(rs->Value(QStringLiteral("Num")).isValid());
}

// The rows file leaves out Flag, so both rows take its default True. That is what lets them
// through the Flag<>0 filter of v_Flagged further down; a Flag column holding 0 would empty the
// view.
TEST_P(SchemaDbTest, TextComparesIgnoreCase) {
    QString error;
    ASSERT_TRUE(load(
        QStringLiteral("AllTypes"),
        rowsFile(QStringLiteral("a.rows"), QStringLiteral("ID\tName\tNote\n1\tABC\tLong TEXT\n2\tabd\tx\n")),
        &error))
        << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AllTypes Where Name='abc'")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AllTypes Where Note='long text'")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AllTypes Where Name Like 'AB%'")), 2);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select Name From AllTypes Order By Name"));
    ASSERT_TRUE(rs && rs->RecordCount() == 2);
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("ABC")); // "ABC" < "abd" without case
    // The view was made through the translation and reads the table.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From v_Flagged Where Name='ABD'")), 1);
    // A text key is unique without regard to case; a keyword-named column works.
    ASSERT_TRUE(load(QStringLiteral("Codes"),
                     rowsFile(QStringLiteral("c.rows"), QStringLiteral("Code\tLeft\nKey\t3\n")), &error))
        << error.toStdString();
    // 'Key' is already stored and Code is the key, so 'KEY' has to be refused by the engine as a
    // duplicate.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Codes (Code) Values ('KEY')")));
}

TEST_P(SchemaDbTest, FailingRowsFileLeavesTableEmptyInATransaction) {
    // The second row parses but breaks the key: the first row was already sent.
    const QString path = rowsFile(QStringLiteral("AllTypes.rows"), QStringLiteral("ID\tName\n1\ta\n1\tb\n"));
    QString error;
    ASSERT_TRUE(conn().BeginTrans());
    EXPECT_FALSE(load(QStringLiteral("AllTypes"), path, &error));
    EXPECT_TRUE(error.startsWith(path + QStringLiteral(":3: "))) << error.toStdString();
    // The rollback has to come before the count: it takes back the first row, and PostgreSQL
    // refuses further statements in a transaction once one has failed.
    conn().RollbackTrans();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AllTypes")), 0);
}

VR_INSTANTIATE_DB_TEST(SchemaDbTest);

// MakeDatabase on a schema folder: everything lands, or nothing does.
class MakeDatabaseTest : public vrtest::DbTest {
protected:
    // Holds a schema file mini.schema and, beside it, the folder mini with the rows files. Nothing
    // is created in the database during SetUp, since making the tables is the job of the call
    // under test.
    QTemporaryDir dir;
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WriteFile(dir.filePath(QStringLiteral("mini.schema")),
                  QStringLiteral("table Ver\n    V long\ntable Items\n    ID long key\n    Name text\n"
                                 "view v_Items\n    Select * From Items\n"));
        WriteFile(dir.filePath(QStringLiteral("mini/Ver.rows")), QStringLiteral("V\n3\n"));
    }
};

TEST_P(MakeDatabaseTest, MakesTablesViewsAndRows) {
    // Together with Ver.rows from SetUp this gives every table its rows. The count of 2 is read
    // through v_Items, so it proves the view as well as the table.
    WriteFile(dir.filePath(QStringLiteral("mini/Items.rows")), QStringLiteral("ID\tName\n1\tx\n2\ty\n"));
    QString error;
    ASSERT_TRUE(vdb::MakeDatabase(conn(), dir.path(), QStringLiteral("mini"), &error)) << error.toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select V From Ver")).toInt(), 3);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From v_Items")).toInt(), 2);
    EXPECT_FALSE(conn().InTransaction());
}

// A table's rows may also lie in a folder of its name, one file per part: the table's own file first,
// then the folder's files in name order, each taking the next automatic IDs.
TEST_P(MakeDatabaseTest, ATablesFolderAddsItsFilesInNameOrder) {
    // Replaces the schema written by SetUp with one whose ID is numbered automatically, so the IDs
    // record the order in which rows were inserted.
    WriteFile(dir.filePath(QStringLiteral("mini.schema")),
              QStringLiteral("table Ver\n    V long\ntable Items\n    ID long key auto\n    Name text\n"));
    // The files are written in the reverse of the expected load order, so neither creation order
    // nor time can give the right result by chance. Items.rows takes ID 1, 10.rows takes 2, and
    // 20.rows takes 3 and 4.
    WriteFile(dir.filePath(QStringLiteral("mini/Items/20.rows")), QStringLiteral("Name\nthird\nfourth\n"));
    WriteFile(dir.filePath(QStringLiteral("mini/Items/10.rows")), QStringLiteral("Name\nsecond\n"));
    WriteFile(dir.filePath(QStringLiteral("mini/Items.rows")), QStringLiteral("Name\nfirst\n"));
    QString error;
    ASSERT_TRUE(vdb::MakeDatabase(conn(), dir.path(), QStringLiteral("mini"), &error)) << error.toStdString();
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Name From Items Order By ID"));
    ASSERT_TRUE(rs);
    QStringList got;
    for (; !rs->EOF_(); rs->MoveNext())
        got << rs->Value(0).toString() + rs->Value(1).toString();
    EXPECT_EQ(got, QStringList({QStringLiteral("1first"), QStringLiteral("2second"), QStringLiteral("3third"),
                                QStringLiteral("4fourth")}));
    vdb::SchemaDef schema;
    ASSERT_TRUE(vdb::ParseSchemaFile(dir.filePath(QStringLiteral("mini.schema")), &schema, &error));
    QVector<vdb::RowsFile> files;
    ASSERT_TRUE(vdb::ListRowsFiles(schema, dir.path(), QStringLiteral("mini"), &files, &error));
    // The list follows the schema's table order first, then within a table its own file before
    // those of its folder, hence Items/20.rows at index 3.
    ASSERT_EQ(files.size(), 4); // Ver.rows, Items.rows, Items/10.rows, Items/20.rows
    EXPECT_TRUE(files[3].path.endsWith(QLatin1String("Items/20.rows")));
}

TEST_P(MakeDatabaseTest, FailureLeavesNothing) {
    // A file added to the good folder, its text and a fragment of the expected error. The cases
    // fail at different points: a duplicate key, a file or a folder named after no table, a field
    // that does not parse in a second part file, and a file of the wrong kind in a table's folder.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {{"mini/Items.rows", "ID\tName\n1\tx\n1\ty\n", "Items.rows:3: "},
                 {"mini/Itemz.rows", "ID\n1\n", "no table Itemz"},
                 {"mini/Itemz/1.rows", "ID\n1\n", "no table Itemz"},
                 {"mini/Items/1.rows", "ID\tName\n1\tx\nx\ty\n", "1.rows:3: "},
                 {"mini/Items/notes.txt", "", "holds only .rows files"}};
    for (const Case& c : cases) {
        // Every case starts from a fresh copy of the good files, so the faulty file of one case
        // cannot cause the error of the next.
        QTemporaryDir d;
        for (const QString& f : {QStringLiteral("mini.schema"), QStringLiteral("mini/Ver.rows")}) {
            // QFile::copy does not create missing folders, so mini must exist before Ver.rows is
            // copied into it.
            QDir().mkpath(d.filePath(QStringLiteral("mini")));
            ASSERT_TRUE(QFile::copy(dir.filePath(f), d.filePath(f)));
        }
        WriteFile(d.filePath(QString::fromUtf8(c.file)), QString::fromUtf8(c.text));
        QString error;
        EXPECT_FALSE(vdb::MakeDatabase(conn(), d.path(), QStringLiteral("mini"), &error)) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
        // Ver and its rows are faultless in all the cases, so finding it gone shows that the whole
        // make was undone and not just the failing table. The cases share one connection, so a
        // table left behind would also disturb the next make.
        EXPECT_FALSE(conn().IsExistTable(QStringLiteral("Ver"))) << c.file;
        EXPECT_FALSE(conn().IsExistTable(QStringLiteral("Items"))) << c.file;
        EXPECT_FALSE(conn().InTransaction());
    }
}

VR_INSTANTIATE_DB_TEST(MakeDatabaseTest);

// ---- the vrdbmaker program on the real schema folder ----

class DbMakerTest : public testing::TestWithParam<Engine> {
protected:
    QTemporaryDir dir;
    QStringList madeDbs; // server databases to drop

    void SetUp() override {
        // The server check comes first, so a machine without PostgreSQL skips those runs instead
        // of failing them; the SQLite runs need only the built program.
        if (GetParam() == Engine::PostgreSQL && !vrtest::PgConfigured())
            GTEST_SKIP() << "no PostgreSQL server configured";
        ASSERT_TRUE(QFileInfo::exists(maker())) << "build the target vrdbmaker first";
    }
    void TearDown() override {
        // The list is filled only in PostgreSQL runs; SQLite files vanish with the temporary
        // directory. GoogleTest calls TearDown after a failed test too, so databases from a broken
        // run are dropped as well.
        if (madeDbs.isEmpty()) return;
        Vollex11Conn server;
        vrtest::ConfigureServer(server);
        if (!server.Open()) return;
        // A database may be listed and yet not exist, as after a make that failed on purpose. The
        // name goes into the SQL unquoted, which works because run() builds it from lower-case
        // letters, digits and an underscore. PostgreSQL will not drop a database that still has
        // sessions, so connections to it must be closed by now.
        for (const QString& db : madeDbs)
            if (server.IsExistDB(db)) server.Execute(QStringLiteral("Drop Database ") + db);
    }
    static QString maker() { return vrtest::BinaryPath("/tools/vrdbmaker"); }
    QString serverName() const {
        return QString::fromLocal8Bit(qgetenv("VR_PG_HOST")) + QLatin1Char(':') +
               QString::fromLocal8Bit(qgetenv("VR_PG_PORT"));
    }

    // Runs the maker for one database; *target is the file or server database it made.
    int run(const QString& schemaDir, const QString& db, QString* target, QString* stderrText) {
        QProcess p;
        QStringList args;
        if (GetParam() == Engine::SQLite) {
            *target = dir.filePath(db + QStringLiteral(".sys"));
            args = {QStringLiteral("sqlite"), schemaDir, db, *target};
        } else {
            *target = QStringLiteral("vrmk_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
            // Noted before the program starts, so that the database is dropped even when the
            // program fails halfway or runs out of time.
            madeDbs.append(*target);
            args = {QStringLiteral("pg"),
                    schemaDir,
                    db,
                    serverName(),
                    QString::fromLocal8Bit(qgetenv("VR_PG_USER")),
                    *target};
        }
        p.start(maker(), args); // VR_PG_PASSWORD reaches it through the environment
        // False means two minutes passed or the program never started. The caller then gets -1
        // with stderrText untouched, and a process still running is killed when p is destroyed.
        if (!p.waitForFinished(120000)) return -1;
        *stderrText = QString::fromLocal8Bit(p.readAllStandardError());
        // An exit code means something only after a normal exit, so a crash is turned into -1 and
        // cannot be taken for success.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Points a connection at what run() made: the file for SQLite, the database for a server.
    // Database is set after ConfigureServer so that the made database's name is the one that
    // stands.
    void configure(Vollex11Conn& c, const QString& target) {
        if (GetParam() == Engine::SQLite) {
            c.DBType = 0;
            c.DataSource = target;
        } else {
            vrtest::ConfigureServer(c);
            c.Database = target;
        }
    }
};

TEST_P(DbMakerTest, MakesTheShippedDatabasesWithTheirTablesAndRows) {
    const QString schemaDir = vrtest::SourcePath("/schema");
    for (const QString& db : {QStringLiteral("vrcfg"), QStringLiteral("vrLan"), QStringLiteral("tmpvr"),
                              QStringLiteral("dbmng")}) {
        SCOPED_TRACE(db.toStdString());
        QString target, err;
        ASSERT_EQ(run(schemaDir, db, &target, &err), 0) << err.toStdString();
        // A shipped file stands alone: no part file, no log beside it.
        if (GetParam() == Engine::SQLite) {
            // Both checks come before the test opens its own connection, because a connection in
            // write-ahead mode can create a -wal file itself.
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-wal")));
        }
        vdb::SchemaDef schema;
        QString error;
        ASSERT_TRUE(vdb::ParseSchemaFile(schemaDir + QLatin1Char('/') + db + QStringLiteral(".schema"),
                                         &schema, &error))
            << error.toStdString();
        // With no tables the loop below would check nothing and still pass.
        ASSERT_FALSE(schema.tables.isEmpty());
        Vollex11Conn c;
        configure(c, target);
        ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
        QVector<vdb::RowsFile> files;
        ASSERT_TRUE(vdb::ListRowsFiles(schema, schemaDir, db, &files, &error)) << error.toStdString();
        for (const vdb::TableDef& t : schema.tables) {
            EXPECT_TRUE(c.IsExistTable(t.name)) << t.name.toStdString();
            // As many rows as its rows files hold (none without a file).
            int expected = 0;
            for (const vdb::RowsFile& rf : files) {
                // A table can own several files, its own and those in its folder, so the sum runs
                // over all of the entries that belong to it. A table without any keeps 0 and must
                // be empty.
                if (rf.table->name != t.name) continue;
                QFile f(rf.path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rf.path.toStdString();
                vdb::RowsData rows;
                ASSERT_TRUE(vdb::ParseRows(QString::fromUtf8(f.readAll()), t, &rows, &error))
                    << error.toStdString();
                expected += rows.rows.size();
            }
            // Only the number of rows is compared here; the values are covered by the tests that
            // load rows through a connection.
            EXPECT_EQ(c.Scalar(QStringLiteral("Select Count(*) From ") + t.name).toInt(), expected)
                << t.name.toStdString();
        }
    }
}

TEST_P(DbMakerTest, AFailedMakeLeavesNoDatabase) {
    QTemporaryDir src;
    WriteFile(src.filePath(QStringLiteral("x.schema")), QStringLiteral("table T\n    ID long key\n"));
    WriteFile(src.filePath(QStringLiteral("x/T.rows")), QStringLiteral("ID\n1\nten\n"));
    QString target, err;
    EXPECT_NE(run(src.path(), QStringLiteral("x"), &target, &err), 0);
    // A crash or a timeout also gives a result other than 0, so the message is what shows that the
    // program stopped for the intended reason.
    EXPECT_TRUE(err.contains(QStringLiteral("T.rows:3: "))) << err.toStdString();
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(QFileInfo::exists(target));
        // The whole folder must be empty, which also rules out a leftover .part file under
        // whatever name.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    } else {
        // Connects with the general server settings and asks for the target by name, since a
        // database that should not exist cannot be connected to.
        Vollex11Conn server;
        vrtest::ConfigureServer(server);
        ASSERT_TRUE(server.Open());
        EXPECT_FALSE(server.IsExistDB(target));
    }
    // Wrong arguments are refused with a usage text.
    QProcess p;
    // The sqlite form takes four arguments, as run() passes them; here the database name and the
    // target file are left out.
    p.start(maker(), {QStringLiteral("sqlite"), src.path()});
    ASSERT_TRUE(p.waitForFinished(vrtest::kWaitMs));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("usage"));
}

VR_INSTANTIATE_DB_TEST(DbMakerTest);

} // namespace
