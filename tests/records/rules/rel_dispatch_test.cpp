// The after-save rules' dispatch: a table picks its branch by its upper-cased name, one branch may
// carry several labels, an unknown table does nothing, the link the windows call is the dispatch,
// and a branch's failure inside the save's transaction undoes everything the save wrote.
#include "../equip/equip_fixture.h"
#include "forms/control_items.h"
#include "platform/db/vollex11_conn.h"
#include "records/records_links.h"
#include "records/rules/rel_dispatch.h"

namespace {

using mdlControl::RelDataCall;

class RelDispatchTest : public equiptest::AccountSetTest {
protected:
    QStringList calls; // "branch table objID recordID"
    void TearDown() override {
        mdlControl::InstallRelDataRules(); // the program's branches again
        AccountSetTest::TearDown();
    }
    mdlControl::RelBranch recorder(const QString& name) {
        return [this, name](const RelDataCall& c) {
            calls << QStringLiteral("%1 %2 %3 %4").arg(name, c.tableName).arg(c.objID).arg(c.recordID);
        };
    }
};

TEST_P(RelDispatchTest, TheUpperCasedTableSelectsOneBranchOnce) {
    mdlControl::ClearRelBranches();
    mdlControl::RegisterRelBranch({QStringLiteral("HT_SKB"), QStringLiteral("HT_FKB")}, recorder("pay"));
    mdlControl::RegisterRelBranch({QStringLiteral("HT_XMB")}, recorder("project"));
    struct Case {
        const char* table;
        const char* call; // "" : nothing runs
    };
    const Case cases[] = {
        {"ht_xmb", "project ht_xmb 7 11"},
        {"HT_XMB", "project HT_XMB 7 11"},
        {"Ht_Skb", "pay Ht_Skb 7 11"},
        {"HT_FKB", "pay HT_FKB 7 11"},
        {"Pub_Customer", ""},
        {"HT_XMB ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        calls.clear();
        mdlControl::UpdateRelData(nullptr, QString::fromUtf8(c.table), 7, 11, nullptr);
        EXPECT_EQ(calls, *c.call ? QStringList{QString::fromUtf8(c.call)} : QStringList());
    }
    EXPECT_TRUE(mdlControl::HasRelBranch(QStringLiteral("HT_FKB")));
    EXPECT_FALSE(mdlControl::HasRelBranch(QStringLiteral("ht_fkb"))); // labels are exact
}

TEST_P(RelDispatchTest, TheWindowsLinkIsTheDispatchAndAListPassesNoRecord) {
    mdlControl::InstallRelDataRules();
    ASSERT_TRUE(bool(mdlLinks::Records().updateRelData));
    mdlControl::RegisterRelBranch({QStringLiteral("HT_XMB")}, [this](const RelDataCall& c) {
        // From a list: no controls, so every control text is empty and nothing is read from them.
        calls << QStringLiteral("%1 %2 [%3] %4")
                     .arg(c.objID)
                     .arg(c.recordID)
                     .arg(c.CtrlText(QStringLiteral("Name")))
                     .arg(c.HasCtrl(QStringLiteral("Name")));
    });
    mdlLinks::Records().updateRelData(nullptr, QStringLiteral("ht_xmb"), 5, 0, nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("5 0 [] 0")});
}

TEST_P(RelDispatchTest, ABranchFailureUndoesTheWholeSave) {
    exec(QStringLiteral("Insert Into Equip_FY (ID, ObjID, WXF) Values (1, 7, 10)"));
    mdlControl::ClearRelBranches();
    mdlControl::RegisterRelBranch({QStringLiteral("EQUIP_FY")}, [](const RelDataCall& c) {
        vdb::Vollex11Conn& conn = mdlControl::RelConn();
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set WXF=99 Where ObjID=?"), {c.objID});
        if (!mdlControl::RelTableHas(c.tableName, {QStringLiteral("NoSuchCol")})) // skipped, no failure
            conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set WXF=WXF+1 Where ObjID=?"), {c.objID});
        conn.ExecuteOrRaise(QStringLiteral("Update Equip_FY Set NoSuchCol=1"));
    });
    bool thrown = false;
    {
        vdb::TransGuard trans(conn());
        ASSERT_TRUE(trans.Begun());
        exec(QStringLiteral("Insert Into Equip_FY (ID, ObjID, WXF) Values (2, 7, 5)"));
        try {
            mdlControl::UpdateRelData(nullptr, QStringLiteral("Equip_FY"), 7, 2, nullptr);
        } catch (const vb::VbError&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(rows(QStringLiteral("Select ID, WXF From Equip_FY Order By ID")),
              QStringList{QStringLiteral("1|10")});

    // Without the failing statement the branch's writes land with the save.
    mdlControl::ClearRelBranches();
    mdlControl::RegisterRelBranch({QStringLiteral("EQUIP_FY")}, [](const RelDataCall& c) {
        if (mdlControl::RelTableHas(c.tableName, {QStringLiteral("wxf"), QStringLiteral("ObjID")}))
            mdlControl::RelConn().ExecuteOrRaise(
                QStringLiteral("Update Equip_FY Set WXF=WXF+1 Where ObjID=?"), {c.objID});
    });
    vdb::RunInTransaction(
        conn(), [&] { mdlControl::UpdateRelData(nullptr, QStringLiteral("equip_fy"), 7, 1, nullptr); });
    EXPECT_EQ(rows(QStringLiteral("Select ID, WXF From Equip_FY Order By ID")),
              QStringList{QStringLiteral("1|11")});
}

VR_INSTANTIATE_DB_TEST(RelDispatchTest);

} // namespace
