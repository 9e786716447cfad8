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

} // namespace
