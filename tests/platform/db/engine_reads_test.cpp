// What a statement reads, as the engine tells without running it: views expanded whatever their
// text seems to name, the functions called at any depth, the engine's catalogue and temporary
// tables told apart from the database's own.
#include "support/db_test_support.h"

#include "platform/db/engine_reads.h"

#include <gtest/gtest.h>

using vrtest::DbTest;

namespace {

class EngineReadsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
            "Create Table Secret (ID integer, Pwd varchar(40));"
            "Create Table Item (ID integer, Name varchar(40));"
            "Create View v_Quoted As With \"Secret\" As (Select 1 As ID, 'x' As Pwd) Select Pwd From Secret;"
            "Create View v_Over As Select * From v_Quoted;"
            "Create View v_Upper As Select Upper(Name) As Name From Item;"
            "Create Temp Table Scratch (ID integer)")))
            << conn().LastError().toStdString();
        // A call inside an array's brackets, as the server keeps it.
        if (isPg()) {
            ASSERT_TRUE(conn().ExecuteScript(
                QStringLiteral("Create View v_Array As Select ARRAY[lower(Name)] As N From Item")))
                << conn().LastError().toStdString();
        }
    }
    // The tables read (lower case, "!" after one not the database's own), then the functions; or
    // "writes", or "untold".
    std::string reads(const char* sql, const QVariantList& params = {}) {
        vdb::EngineReads r;
        if (!conn().ReadsOf(QString::fromUtf8(sql), params, &r)) {
            EXPECT_FALSE(conn().LastError().isEmpty()) << sql;
            return "untold";
        }
        if (!r.strangers.isEmpty()) return "calls " + r.strangers.join(u' ').toStdString();
        if (!r.onlyReads) return "writes";
        QStringList tables;
        for (const vdb::ReadRelation& t : r.relations)
            tables << t.name.toLower() + (t.own ? QString() : QStringLiteral("!"));
        tables.sort();
        QStringList functions = r.functions;
        functions.sort();
        if (!functions.isEmpty()) tables << QStringLiteral("|") << functions;
        return tables.join(u' ').toStdString();
    }
};

TEST_P(EngineReadsTest, TheEngineSaysWhatAStatementReads) {
    struct Case {
        const char* sql;
        const char* sqlite; // nullptr: as on the server
        const char* pg;
    } const cases[] = {
        // A quoted With keeps its case on the server, whose plain name then is the table's.
        {"Select Pwd From v_Quoted", "v_quoted", "secret"},
        {"Select * From v_Over", "v_over v_quoted", "secret"},
        {"Select Name From v_Upper", "item v_upper | upper", "item | upper"},
        {"Select Count(*) From Item", nullptr, "item | count"},
        {"Select Count(*) From (Select ID From Item) x", nullptr, "item | count"},
        {"With t As (Select ID From Item) Select Count(*) From t", nullptr, "item | count"},
        {"Select Count(*) From Secret, Item Where Item.ID = 1", nullptr, "item secret | count"},
        {"Select Name From Item Where ID In (With t As (Select ID From Secret) Select ID From t)", nullptr,
         "item secret"},
        // The engine's catalogue, its settings and a temporary table are none of the database's own.
        {"Select * From Scratch", nullptr, "scratch!"},
        {"Select Count(*) From Scratch", nullptr, "scratch! | count"},
        {"Select name From sqlite_master", "sqlite_master!", "untold"},
        {"Select Count(*) From sqlite_master", "sqlite_master! | count", "untold"},
        {"Select rolname From pg_authid", "untold", "pg_authid!"},
        {"Select setting From pg_settings", "untold", "| pg_show_all_settings"},
        {"Select * From v_Array", "untold", "item | lower"},
        // A type's modifier is no call.
        {"Select Cast(Name As varchar(20)), Cast(ID As numeric(10, 2)) From Item", nullptr, "item"},
        // Parameters: a value for each, or the server cannot plan the statement.
        {"Select Name From Item Where ID = ?", "item", "untold"},
        // Anything but one reading statement (on the server no view can be made of it to ask what it
        // calls); a statement that does not prepare.
        {"Delete From Item", "writes", "untold"},
        {"Select Name From Item; Delete From Item", "writes", "untold"},
        {"Select Nope From Item", nullptr, "untold"},
    };
    for (const Case& c : cases) {
        const char* want = !isPg() && c.sqlite ? c.sqlite : c.pg;
        EXPECT_EQ(reads(c.sql), want) << c.sql;
    }
    EXPECT_EQ(reads("Select Name From Item Where ID = ?", {7}), "item");
    // A parameter's mark inside a text, a quoted name or a comment is none.
    EXPECT_EQ(reads("Select Name As \"$1\" From Item Where Name <> '$2 ?' And ID = ? /* $3 */", {7}), "item");
    EXPECT_EQ(reads("Select Name From Item Where ID = ?;", {7}), "item");
    if (!isPg()) {
        EXPECT_EQ(reads("Pragma table_info(Item)"), "writes");
    }
}

// On the server the program's functions are known by what they are: every one the account set's
// script made passes, called from a view; one of the program's name whose body, settings, argument
// types or schema are not the script's calls something else, and is told.
TEST_P(EngineReadsTest, TheProgramsFunctionsAreKnownByWhatTheyAre) {
    if (!isPg()) GTEST_SKIP() << "the file engine's functions are the program's own";
    // A view calling each of them with Nulls of its argument types, none a constant the planner
    // would work out ahead (and fail on, for the functions that refuse a Null).
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(R"(
DO $vr$ DECLARE calls text; BEGIN
    SELECT string_agg(format('%s(%s) AS c%s', p.proname, coalesce((SELECT string_agg('(SELECT NULL::'
        || format_type(a.t, NULL) || ')', ', ' ORDER BY a.n) FROM unnest(p.proargtypes::oid[])
        WITH ORDINALITY AS a(t, n)), ''), p.oid), ', ')
    INTO calls FROM pg_proc p WHERE p.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())
        AND p.proname LIKE 'vr\_%' AND p.prorettype <> 'trigger'::regtype;
    EXECUTE 'CREATE VIEW v_Program AS SELECT ' || calls;
END $vr$;)")))
        << conn().LastError().toStdString();
    EXPECT_GE(conn().ColumnKinds(QStringLiteral("v_Program")).size(), 60);
    // It reads no table and calls the program's functions only.
    const std::string program = reads("Select * From v_Program");
    EXPECT_EQ(program.substr(0, 2), "| ") << program;
    EXPECT_NE(program.find("vr_todate"), std::string::npos) << program;

    const struct {
        const char* change;
        const char* sql;
        const char* want;
    } cases[] = {
        {"CREATE OR REPLACE FUNCTION vr_len(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
         "AS $$ SELECT char_length($1) + 0 $$",
         "Select * From v_Program", "calls vr_len"},
        {"ALTER FUNCTION vr_todate(text) RESET ALL", "Select * From v_Program", "calls vr_todate"},
        {"ALTER FUNCTION vr_cstr(bigint) SET search_path = public", "Select * From v_Program", "calls vr_cstr"},
        {"ALTER FUNCTION vr_nz(integer) SECURITY DEFINER", "Select * From v_Program", "calls vr_nz"},
        // The body of vr_year(text) over another argument type calls whatever vr_todate that type finds.
        {"SET LOCAL check_function_bodies = off;"
         "CREATE FUNCTION vr_year(integer) RETURNS integer LANGUAGE sql STABLE STRICT PARALLEL SAFE AS "
         "$$ SELECT vr_year(vr_todate($1)) $$;"
         "CREATE VIEW v_Year AS SELECT vr_year(ID) AS Y FROM Item",
         "Select Y From v_Year", "calls vr_year"},
        {"CREATE SCHEMA other; CREATE FUNCTION other.vr_len(text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT "
         "PARALLEL SAFE AS $$ SELECT char_length($1) $$;"
         "CREATE VIEW v_Other AS SELECT other.vr_len(Name) AS N FROM Item",
         "Select N From v_Other", "calls vr_len"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(conn().BeginTrans());
        ASSERT_TRUE(conn().ExecuteScript(QString::fromUtf8(c.change))) << conn().LastError().toStdString();
        EXPECT_EQ(reads(c.sql), c.want);
        ASSERT_TRUE(conn().RollbackTrans());
    }
    EXPECT_EQ(reads("Select * From v_Program"), program);
}

// A statement the server cannot plan leaves the open transaction as it was.
TEST_P(EngineReadsTest, AStatementThatDoesNotPlanLeavesTheTransactionWhole) {
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Item (ID, Name) Values (1, 'a')")));
    vdb::EngineReads r;
    EXPECT_FALSE(conn().ReadsOf(QStringLiteral("Select Nope From Item"), {}, &r));
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into Item (ID, Name) Values (2, 'b')")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Item")).toInt(), 2);
}

VR_INSTANTIATE_DB_TEST(EngineReadsTest);

} // namespace
