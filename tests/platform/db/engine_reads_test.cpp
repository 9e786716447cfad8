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
        // Anything but one reading statement; a statement that does not prepare.
        {"Delete From Item", nullptr, "writes"},
        {"Select Name From Item; Delete From Item", "writes", "untold"},
        {"Select Nope From Item", nullptr, "untold"},
    };
    for (const Case& c : cases) {
        const char* want = !isPg() && c.sqlite ? c.sqlite : c.pg;
        EXPECT_EQ(reads(c.sql), want) << c.sql;
    }
    EXPECT_EQ(reads("Select Name From Item Where ID = ?", {7}), "item");
    if (!isPg()) {
        EXPECT_EQ(reads("Pragma table_info(Item)"), "writes");
    }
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
