// The tables a statement names, read from its lexemes: what a text in quotes, a sub-query, a join
// or a list of tables would hide from a look at the raw text.
#include "platform/db/sql_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(TablesOfStatement, EveryTableAStatementReadsIsNamedAndNoOther) {
    struct Case {
        const char* sql;
        QStringList tables;
    };
    const Case cases[] = {
        {"Select Name From EquipMent", {"EquipMent"}},
        {"select * from equipment as e where e.ID=?", {"equipment"}},
        {"Select * From [Sys_Users]", {"Sys_Users"}},
        {"Select * From \"Sys_Users\"", {"Sys_Users"}},
        {"Select * From main.Sys_Users", {"Sys_Users"}},
        {"Select * From EquipMent Where Name='x From Sys_Users'", {"EquipMent"}},
        {"Select * From EquipMent Where Name=\"From Sys_Users\" Or ID In (Select ObjID From Equip_FY)",
         {"EquipMent", "Equip_FY"}},
        {"Select * From A, B As x, [C] Where A.ID=x.ID", {"A", "B", "C"}},
        {"Select * From A Inner Join Sys_Permission As P On P.ID=A.ID Left Join B On B.ID=A.ID",
         {"A", "Sys_Permission", "B"}},
        {"Select * From (Select * From Sys_Users) As U, EquipMent", {"EquipMent", "Sys_Users"}},
        {"Select ID From A Union Select ID From Sys_Roles", {"A", "Sys_Roles"}},
        {"Select * From A Where Exists (Select 1 From Pub_ParmSet Where Code='pwd')", {"A", "Pub_ParmSet"}},
        {"Select 1", {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        EXPECT_TRUE(vdb::TablesOfStatement(QString::fromUtf8(c.sql), &got)) << c.sql;
        EXPECT_EQ(got, c.tables) << c.sql;
    }
    // Text that cannot be read is not taken to read nothing.
    for (const char* bad :
         {"Select * From A Where Name='open", "Select * From", "Select * From 'Sys_Users'"}) {
        QStringList got;
        EXPECT_FALSE(vdb::TablesOfStatement(QString::fromUtf8(bad), &got)) << bad;
    }
}

// What the reader used to miss: a name after a comment, Only, Table, a group of joins in
// parentheses, a join's comma; a schema is kept where it is written; a leading With's names are no
// tables, a nested one's are.
TEST(TablesOfStatement, ReadsEveryFormOfAFromListAndKeepsTheSchema) {
    struct Case {
        const char* sql;
        QStringList tables;
    };
    const Case cases[] = {
        {"Select * From Only Sys_Users", {"Sys_Users"}},
        {"Select * From EquipMent Where Exists (Table Sys_Users)", {"EquipMent", "Sys_Users"}},
        {"Select * From EquipMent E Join (Sys_Users U) On U.ID=E.ID", {"EquipMent", "Sys_Users"}},
        {"Select * From (A Inner Join B On A.ID=B.ID) Inner Join C On C.ID=A.ID", {"A", "B", "C"}},
        {"Select * From ((A))", {"A"}},
        {"Select * From A Join B On A.ID=B.ID, Sys_Users", {"A", "B", "Sys_Users"}},
        {"Select * From A Join B Using (ID) Where B.X In (1, 2)", {"A", "B"}},
        {"Select * From pg_catalog.pg_authid", {"pg_catalog.pg_authid"}},
        {"Select * From main . \"sqlite_master\"", {"main.sqlite_master"}},
        {"With t As (Select * From EquipMent) Select * From t", {"EquipMent"}},
        {"With Recursive t(n) As (Select 1 Union All Select n+1 From t), u As (Select 2) "
         "Select * From t, u, Sys_Users",
         {"Sys_Users"}},
        {"Select * From (With t As (Select 1) Select * From t) x", {"t"}},
        {"With pg_authid As (Select 1) Select * From pg_catalog.pg_authid", {"pg_catalog.pg_authid"}},
        // a view's text as the engine keeps it: its query begins after the As, maybe in parentheses
        {"CREATE VIEW v As With t As (Select * From EquipMent) Select * From t", {"EquipMent"}},
        {"Create Temp View If Not Exists \"v\" (a, b) As (With t(x) As (Select ID From EquipMent) "
         "Select x, x From t);",
         {"EquipMent"}},
        {"Create View v As ((With t As (Select 1) Select * From t))", {}},
        // parentheses that end before the query does: their With's names are theirs alone
        {"Create View v As (With Sys_Users As (Select 1) Select * From Sys_Users) Union Select Name From "
         "Sys_Users",
         {"Sys_Users", "Sys_Users"}},
        {"(With t As (Select 1) Select * From t) Union Select * From t", {"t", "t"}},
    };
    for (const Case& c : cases) {
        vdb::StatementReads got;
        EXPECT_TRUE(vdb::ReadStatement(QString::fromUtf8(c.sql), &got)) << c.sql;
        EXPECT_EQ(got.tables, c.tables) << c.sql;
    }
    QStringList bare;
    EXPECT_TRUE(vdb::TablesOfStatement("Select * From pg_catalog.pg_authid", &bare));
    EXPECT_EQ(bare, QStringList{"pg_authid"});

    // A statement read otherwise than an engine reads it, or whose list goes on past what the reader
    // knows, is not read at all.
    for (const char* unread : {
             "Select * From EquipMent -- x\n, Sys_Users",
             "Select * From EquipMent\n/* x */ , Sys_Users",
             "Select * From U&\"\\0053ys_Users\"",
             "Select * From EquipMent Where Name = E'\\' , (Select 1 From Sys_Users) --'",
             "Select $a$'$a$ From Sys_Users",
             "Select * From `Sys_Users`",
             "Select * From EquipMent *, Sys_Users",
             "Select * From pg_read_file('/etc/passwd')",
             "Select * From EquipMent E, lateral pg_ls_dir('.')",
             "Select * From A B C",
             "Select * From EquipMent Join",
         }) {
        vdb::StatementReads got;
        EXPECT_FALSE(vdb::ReadStatement(QString::fromUtf8(unread), &got)) << unread;
        EXPECT_TRUE(got.tables.isEmpty()) << unread;
    }
}

TEST(ReadStatement, NamesTheCallsAndTellsASelectFromAnythingElse) {
    vdb::StatementReads got;
    ASSERT_TRUE(vdb::ReadStatement("Select Count(*), \"pg_read_file\"('x'), pg_catalog.lo_import ('y') "
                                   "From EquipMent As E(a) Where ID In (1)",
                                   &got) == false)
        << "a column list after an alias is not read";
    ASSERT_TRUE(vdb::ReadStatement("Select Count(*), \"pg_read_file\"('x'), pg_catalog.lo_import ('y') "
                                   "From EquipMent E Where ID In (1) And Exists (Select 1 From B)",
                                   &got));
    EXPECT_EQ(got.calls, (QStringList{"count", "pg_read_file", "lo_import", "in", "exists"}));
    EXPECT_TRUE(got.onlySelect);
    // A view's name before its column list is none.
    ASSERT_TRUE(
        vdb::ReadStatement("Create View \"v\" (a, b) As Select Lower(Name), ID From EquipMent", &got));
    EXPECT_EQ(got.calls, QStringList{"lower"});
    struct Case {
        const char* sql;
        bool onlySelect;
    };
    const Case cases[] = {
        {"Select * From A;", true},
        {"With t As (Select * From A) Select * From t", true},
        {"Select * From A; Select * From B", false},
        {"Select * From A; Drop Table A", false},
        {"Select * Into B From A", false},
        {"Delete From A", false},
        {"With d As (Delete From A Returning *) Select * From d", false},
        {"Copy A To '/tmp/a'", false},
        {"Pragma table_info(A)", false},
        {"Values (1)", false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(vdb::ReadStatement(QString::fromUtf8(c.sql), &got)) << c.sql;
        EXPECT_EQ(got.onlySelect, c.onlySelect) << c.sql;
    }
}

} // namespace
