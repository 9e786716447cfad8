// The contract rows through the after-save rules as the windows call them: every contract table
// reaches its branch, and a branch that fails undoes the whole save.
#include "contract_fixture.h"
#include "records/records_links.h"
#include "records/rules/rel_dispatch.h"
#include "support/fail_each_statement.h"

using namespace contracttest;

class ContractDispatch : public ContractTest {
protected:
    // Built with the fixture, so before SetUp installs the rules: it receives the links as they
    // were until then.
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    void SetUp() override {
        ContractTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlControl::InstallRelDataRules();
    }
    // A list window's save of rows of a contract's tab: its own statement, then the rules.
    void listSave(const QString& statement, const QString& table, qint64 contract) {
        // The statement and the rules share one transaction, so an error in a rule also takes back
        // the row that was just saved. The null arguments mean that no form is there, as in a list
        // window.
        vdb::RunInTransaction(conn(), [&] {
            conn().ExecuteOrRaise(statement);
            mdlLinks::Records().updateRelData(nullptr, table, contract, 0, nullptr);
        });
    }
};

TEST_P(ContractDispatch, EveryContractTableHasItsBranch) {
    // This asks only whether a branch is found for each label; what a branch writes is tested
    // elsewhere.
    for (const char* label :
         {"HT_XMB",  "HT_FJ_YZSP", "HTB",        "HT_YJS",  "HT_SFJH", "HT_COST", "HT_PRODUCT",
          "HT_FPGL", "HT_SFB",     "HT_SKB",     "HT_FKB",  "HT_FKMX", "HT_CLGY", "HT_JSGL",
          "HT_CBF",  "HT_JDGL",    "HT_FJ_GZZB", "HT_XMJS", "HT_SBJS", "OA_AUTH", "HT_SCS",
          "HT_CBG",  "HT_GD",      "HT_ZLZW",    "HT_SBZL"})
        EXPECT_TRUE(mdlControl::HasRelBranch(QString::fromLatin1(label))) << label;
    // Installing the rules also sets this link, which is separate from the branches by table.
    EXPECT_TRUE(mdlLinks::Records().updateHTLR);
}

TEST_P(ContractDispatch, AReceiptSavedOnATabFillsItsInstalmentAndTheContract) {
    contract(1, 10000, 0);
    exec(QStringLiteral("Insert Into HT_SFJH (ID, ObjID, SFKName, YSMoney) Values (1,1,'进度款',3000)"));
    // The table name goes through in lower case and must still find its branch. The 1200 received
    // leaves 3000 - 1200 = 1800 on the instalment and 10000 - 1200 = 8800 on the contract.
    listSave(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SFKName, SSMoney, SSDate) Values "
                            "(1,1,'进度款',1200,'2025-12-01')"),
             QStringLiteral("ht_sfb"), 1);
    EXPECT_EQ(rows(QStringLiteral("Select YiShouMoney, WSFMoney From HT_SFJH Where ID=1")),
              QStringList{QStringLiteral("1200|1800")});
    EXPECT_EQ(figures(QStringLiteral("SumYSFMoney, SumWSFMoney"), 1), (QList<double>{1200, 8800}));
    // the table of a seal register row without a form leaves the register alone
    exec(QStringLiteral("Insert Into HT_YZB (ID, Code, YZState) Values (1,'','借出')"));
    // The delete finds no rows and only serves as the save's statement. The seal's code is empty,
    // so a rule that took a missing form for an empty code would change it.
    listSave(QStringLiteral("Delete From HT_FJ_YZSP"), QStringLiteral("HT_FJ_YZSP"), 1);
    EXPECT_EQ(text(QStringLiteral("Select YZState From HT_YZB Where ID=1")), QStringLiteral("借出"));
}

TEST_P(ContractDispatch, AFailingStatementInABranchUndoesTheWholeSave) {
    contract(1, 10000, 0);
    exec(QStringLiteral(
        "Insert Into HT_SFJH (ID, ObjID, SFKName, YSMoney) Values (1,1,'A',3000),(2,1,'B',500)"));
    // Covers what the save touches: the plan rows, the contract's sums and the number of receipts,
    // which shows whether the inserted row itself was undone.
    const auto state = [&] {
        return rows(QStringLiteral("Select ID, YiShouMoney, WSFMoney From HT_SFJH Order By ID"), true) +
               rows(QStringLiteral("Select SumYSFMoney, SumWSFMoney, CurMonYSF, SumKPMoney From HTB"), true) +
               rows(QStringLiteral("Select Count(*) From HT_SFB"));
    };
    const QStringList before = state();
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            listSave(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SFKName, SSMoney, SSDate) Values "
                                    "(1,1,'A',1000,'2026-01-02')"),
                     QStringLiteral("HT_SFB"), 1);
            return true;
        },
        [&](int) {
            // ASSERT leaves only this lambda, not the test, so the same check is made again after
            // the loop.
            ASSERT_FALSE(conn().InTransaction());
            EXPECT_EQ(state(), before);
        },
        40);
    ASSERT_FALSE(conn().InTransaction());
    // After the run that goes through, instalment A has 3000 - 1000 = 2000 open and B its whole
    // 500. Only the two plan rows, which come first in the list, are compared.
    EXPECT_EQ(state().mid(0, 2), (QStringList{QStringLiteral("1|1000|2000"), QStringLiteral("2|0|500")}));
}

VR_INSTANTIATE_DB_TEST(ContractDispatch);
