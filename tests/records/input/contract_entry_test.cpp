// Rows of a contract entered in the input window as the contract ledger's tabs open it: a plan
// instalment, a receipt against it, a progress entry and a settlement, each saved with the
// contract's figures recomputed in the same save.
#include "save_fixture.h"

#include "records/rules/rel_dispatch.h"

using namespace inputtest;

namespace {

// Drives the input window of a contract's tabs and then reads the database to see what the saves
// left there. SetUp stores contract 7 with a total of 10000, enter adds one row under it through
// the window, and contractFigures or scalar reads the result. The contract row is the state that
// the steps of a test share, so their order matters: a receipt is entered after its instalment,
// and each open figure is what remains of 10000.
class ContractEntryTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlControl::InstallRelDataRules();
        exec(QStringLiteral("Insert Into HTB (ID, Code, Name, TotalPrice, AuthMoney) Values "
                            "(7, 'HT202601-0001', '一号楼', 10000, 0)"));
    }
    // A new row of the contract's tab kind, typed field by field and saved with OK.
    bool enter(int kind, const char* table, const QList<QPair<const char*, QString>>& fields) {
        // The -1 goes with a row that does not exist yet; the closing 7 is the contract it will
        // belong to.
        dlgInputEx& d = open(kind, table, 2, -1, nullptr, 7);
        for (const auto& [field, value] : fields) {
            ControlItem* item = Field(d, field);
            if (!item) {
                // ASSERT macros need a void function, so the failure is recorded here and the
                // false result stops the caller's ASSERT_TRUE.
                ADD_FAILURE() << "no field " << field;
                return false;
            }
            item->SetText(value);
        }
        // Emptied after the typing, so the check below sees the prompts of the save alone.
        boxes().Clear();
        const bool ok = d.ProcSave(true);
        EXPECT_EQ(boxes().LastPrompt(), QString());
        return ok;
    }
    QList<double> contractFigures(const char* columns) {
        QList<double> out;
        // A failed query or a missing contract gives an empty list, which fails the caller's
        // comparison instead of crashing.
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select %1 From HTB Where ID=7").arg(QString::fromLatin1(columns)));
        for (int i = 0; rs && !rs->EOF_() && i < rs->FieldCount(); ++i)
            out << rs->Value(i).toDouble();
        return out;
    }
};

TEST_P(ContractEntryTest, AReceiptAgainstAnInstalmentUpdatesItAndTheContract) {
    ASSERT_TRUE(enter(4006, "HT_SFJH",
                      {{"ObjName", QStringLiteral("一号楼")},
                       {"SFKName", QStringLiteral("首付款")},
                       {"YSDate", QStringLiteral("2026-01-10")},
                       {"YSMoney", QStringLiteral("3000")}}));
    ASSERT_TRUE(enter(4002, "HT_SFB",
                      {{"ObjName", QStringLiteral("一号楼")},
                       {"SSDate", QStringLiteral("2026-01-12")},
                       {"SFKName", QStringLiteral("首付款")},
                       {"YSMoney", QStringLiteral("3000")},
                       {"SSMoney", QStringLiteral("1200")}}));
    // Read without a Where, so this must come before the second plan row is entered.
    auto plan = conn().OpenRecordset(QStringLiteral("Select YiShouMoney, WSFMoney, ObjID From HT_SFJH"));
    ASSERT_TRUE(plan && !plan->EOF_());
    EXPECT_EQ(plan->Value(0).toDouble(), 1200);
    EXPECT_EQ(plan->Value(1).toDouble(), 1800);
    // The contract ID was never typed; it comes from the 7 that enter passes to the window.
    EXPECT_EQ(plan->Value(2).toInt(), 7);
    // 1200 received leaves 10000 - 1200 = 8800 open on the contract, against 3000 - 1200 = 1800 on
    // the instalment.
    EXPECT_EQ(contractFigures("SumYSFMoney, SumWSFMoney"), (QList<double>{1200, 8800}));
    // the instalment's due follows a change of the plan into its receipts
    ASSERT_TRUE(enter(4006, "HT_SFJH",
                      {{"ObjName", QStringLiteral("一号楼")},
                       {"SFKName", QStringLiteral("首付款")},
                       {"YSMoney", QStringLiteral("2500")}}));
    // The receipt was saved with 3000. The second plan row has the same contract and payment name,
    // and saving it brings the receipt to 2500.
    EXPECT_EQ(scalar(QStringLiteral("Select YSMoney From HT_SFB")).toDouble(), 2500);
}

TEST_P(ContractEntryTest, ProgressAndSettlementEntriesSetTheContractsStateAndSums) {
    ASSERT_TRUE(enter(4008, "HT_JDGL",
                      {{"ObjName", QStringLiteral("一号楼")},
                       {"JDDate", QStringLiteral("2025-11-01")},
                       {"GCState", QStringLiteral("施工")},
                       {"SDate", QStringLiteral("2025-10-01")},
                       {"PerExec", QStringLiteral("40")},
                       {"CurExec", QStringLiteral("3500")},
                       {"JDMemo", QStringLiteral("主体完成")}}));
    EXPECT_EQ(scalar(QStringLiteral("Select GCState From HTB Where ID=7")).toString(),
              QStringLiteral("施工"));
    EXPECT_EQ(contractFigures("PerExec, SumExec"), (QList<double>{40, 3500}));
    ASSERT_TRUE(enter(4009, "HT_YJS",
                      {{"ObjName", QStringLiteral("一号楼")},
                       {"JSDate", QStringLiteral("2025-12-01")},
                       {"JSMoney", QStringLiteral("4000")},
                       {"GCJSQK", QStringLiteral("部分结算")}}));
    // The settlement is taken from the contract total, 10000 - 4000 = 6000; the 3500 of progress
    // does not enter into it.
    EXPECT_EQ(contractFigures("SumJSMoney, SumWJSMoney"), (QList<double>{4000, 6000}));
    EXPECT_EQ(scalar(QStringLiteral("Select GCJSQK From HTB Where ID=7")).toString(),
              QStringLiteral("部分结算"));
}

// A grid layout's column formulas are kept as text: a contract saved with OK keeps what was typed
// and what the after-save rules wrote.
TEST_P(ContractEntryTest, OkLeavesTheColumnFormulasOfTheLayoutUnapplied) {
    ASSERT_TRUE(cfg->conn->Execute(QStringLiteral(
        "Update GridList Set FuncList='TotalPrice=TotalPrice*2;AuthMoney=1;' Where GridType=4007")));
    // Without a layout row to change, the test would pass with no formula in place.
    ASSERT_EQ(cfg->conn->RowsAffected(), 1);
    exec(QStringLiteral("Insert Into HT_Group (ID, Code, Name, ParentID) Values (1, '01', '工程', 0)"));
    exec(QStringLiteral("Update HTB Set GroupID=1 Where ID=7"));
    dlgInputEx& d = open(4007, "HTB", 3, 7);
    Field(d, "BeginDate")->SetText(QStringLiteral("2026-01-01"));
    Field(d, "TotalPrice")->SetText(QStringLiteral("12000"));
    boxes().Clear();
    QAction* ok = d.TopButton(QStringLiteral("OK"));
    ASSERT_TRUE(ok && ok->isEnabled());
    ok->trigger();
    EXPECT_EQ(boxes().LastPrompt(), QString());
    // Applied formulas would have given 24000 and 1.
    EXPECT_EQ(contractFigures("TotalPrice, AuthMoney"), (QList<double>{12000, 0}));
}

VR_INSTANTIATE_DB_TEST(ContractEntryTest);

} // namespace
