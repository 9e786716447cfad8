// What a saved (or deleted) row of a contract's tables writes into the contract, its project, its
// plan rows, a seal of the register or an equipment row.
#include "contract_fixture.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/rules/rules_contract.h"

#include <QWidget>

using namespace contracttest;

namespace {

// An input window's field controls holding the given texts, as the after-save rules get them for
// a row of a contract.
struct FormTexts {
    // Members are destroyed in reverse order, so host, declared first, outlives items, which is
    // given its address. In the same way items outlives call, which points to it.
    QWidget host;
    ControlItems items;
    mdlControl::RelDataCall call;
    // Each pair is a field name and the text its control shows. A test of a branch that finds its
    // row by something else, such as a seal's code, leaves contract at 0.
    explicit FormTexts(const QList<QPair<QString, QString>>& fields, qint64 contract = 0) {
        call.ctrlItems = &items;
        call.objID = contract;
        items.SetForm(&host, &host);
        int top = 0;
        for (const auto& [field, value] : fields) {
            // The field name is passed twice, and GetItem finds the control again by that name.
            // top grows before it is used, so the controls get 400, 800, 1200 and so on.
            items.AddCtrl(CtrlType::TextBox, field, field, 0, top += 400, 1000, 300);
            items.GetItem(field)->SetText(value);
        }
    }
};

} // namespace

class ContractBranches : public ContractTest {
protected:
    // Runs one branch directly, without the dispatcher, in a transaction of its own. The branch is
    // handed the same connection that the checks read from afterwards.
    template <class F> void saved(F&& branch) {
        vdb::RunInTransaction(conn(), [&] { branch(conn()); });
    }
};

// The unsettled sum is the audited amount less the settled one once the audited amount reaches a
// small threshold, and the contract amount less the settled one below it.
TEST_P(ContractBranches, SettledAndUnsettledByTheAuditedAmountAroundItsThreshold) {
    struct Case {
        double audited, unsettled;
    };
    // Settlements come to 5000. Audited 0 and 0.05 fall below the threshold, so the contract
    // amount counts: 10000 - 5000 = 5000. From 0.1 on the audited amount counts, which may go
    // negative: 0.1 - 5000 = -4999.9, and 8000 - 5000 = 3000.
    const Case cases[] = {{0, 5000}, {0.05, 5000}, {0.1, -4999.9}, {8000, 3000}};
    for (const Case& c : cases) {
        // Each case starts from empty tables, since it adds contract 1 and both settlements anew.
        // Rows left from the case before would double the settled sum.
        exec(QStringLiteral("Delete From HTB"));
        exec(QStringLiteral("Delete From HT_YJS"));
        contract(1, 10000, c.audited);
        // The later settlement, with state Y, is inserted first. Taking the state of the last
        // inserted row instead of the latest JSDate would give X.
        exec(QStringLiteral(
                 "Insert Into HT_YJS (ObjID, JSMoney, JSDate, GCJSQK) Values (1,2000,?,'Y'),(1,3000,?,'X')"),
             {at("2024-03-05T00:00:00"), at("2024-01-10T00:00:00")});
        // The table name is passed in lower case here and in upper case further down; both must
        // reach the same rows.
        saved([](auto& db) { mdlControl::ContractSettlementSaved(db, QStringLiteral("ht_yjs"), 1); });
        EXPECT_EQ(figures(QStringLiteral("SumJSMoney, SumWJSMoney"), 1), (QList<double>{5000, c.unsettled}))
            << c.audited;
        EXPECT_EQ(text(QStringLiteral("Select GCJSQK From HTB Where ID=1")), QStringLiteral("Y"));
        // the contract's own save gives the same sums
        exec(QStringLiteral("Update HTB Set SumJSMoney=0, SumWJSMoney=0 Where ID=1"));
        // Both sums were just set to 0, so the expected figures can only come from this save
        // working them out again from the settlements.
        saved([](auto& db) { mdlControl::ContractSaved(db, 1); });
        EXPECT_EQ(figures(QStringLiteral("SumJSMoney, SumWJSMoney"), 1), (QList<double>{5000, c.unsettled}))
            << c.audited;
    }
    // the last settlement deleted: nothing settled, the state text emptied
    exec(QStringLiteral("Delete From HT_YJS"));
    saved([](auto& db) { mdlControl::ContractSettlementSaved(db, QStringLiteral("HT_YJS"), 1); });
    // The contract left by the last case has 8000 audited, and with no settlement all of it is
    // unsettled: 8000 - 0. The contract amount of 10000 plays no part.
    EXPECT_EQ(figures(QStringLiteral("SumJSMoney, SumWJSMoney"), 1), (QList<double>{0, 8000}));
    EXPECT_EQ(text(QStringLiteral("Select GCJSQK From HTB Where ID=1")), QString());
}

// Saving a child sets HasChild on the contract its ParentID names. Moving the child to another
// parent marks the new one and does not clear the old one.
TEST_P(ContractBranches, ASavedContractMarksItsParentAndTheMarkStays) {
    contract(12, 0, 0);
    contract(13, 0, 0);
    contract(1, 100, 0, QStringLiteral("ParentID"), {12});
    saved([](auto& db) { mdlControl::ContractSaved(db, 1); });
    exec(QStringLiteral("Update HTB Set ParentID=13 Where ID=1"));
    saved([](auto& db) { mdlControl::ContractSaved(db, 1); });
    // Contract 12 has no child any more after the move to 13, yet keeps its mark. A reader of
    // HasChild can't take 1 as proof that a child still exists.
    EXPECT_EQ(num(QStringLiteral("Select HasChild From HTB Where ID=12")), 1);
    EXPECT_EQ(num(QStringLiteral("Select HasChild From HTB Where ID=13")), 1);
    // The saved contract is nobody's parent, so its own mark is not written at all, not even as 0.
    EXPECT_TRUE(scalar(QStringLiteral("Select HasChild From HTB Where ID=1")).isNull());
    // its profit figures and totals were recomputed with it
    EXPECT_EQ(figures(QStringLiteral("LR, SumWSFMoney"), 1), (QList<double>{100, 100}));
}

// A receipt is matched to its instalment by contract and SFKName together. Contract 2 uses the
// same instalment name to show that the name alone must not be enough.
TEST_P(ContractBranches, ReceiptsFillTheirInstalmentsAndTheContract) {
    contract(1, 10000, 0);
    exec(QStringLiteral(
        "Insert Into HT_SFJH (ID, ObjID, SFKName, YSMoney) Values (1,1,'首付款',3000),(2,1,'尾款',800),"
        "(3,2,'首付款',99)"));
    // Receipt 4 belongs to contract 2 and has the latest date of all. If it leaked in, the
    // received sum would be 7 too high and the state text empty.
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SFKName, SSMoney, SSDate, GCJSState) Values "
                        "(1,1,'首付款',1000,?,'新'),(2,1,'首付款',500,?,'旧'),(3,1,'首付款',-200,?,'中'),"
                        "(4,2,'首付款',7,?,'')"),
         {at("2025-05-01T00:00:00"), at("2025-03-01T00:00:00"), at("2025-04-01T00:00:00"),
          at("2025-06-01T00:00:00")});
    saved([](auto& db) { mdlControl::ContractReceiptSaved(db, QStringLiteral("HT_SFB"), 1); });
    const auto plan = rows(QStringLiteral("Select SFKName, YiShouMoney, WSFMoney From HT_SFJH Order By ID"));
    // Two plan rows of contract 1 and one of contract 2: the branch updates the plan and neither
    // adds nor removes rows.
    ASSERT_EQ(plan.size(), 3);
    // a refund stays a subtraction; an instalment without receipts is owed whole
    EXPECT_EQ(figures(QStringLiteral("SumYSFMoney, SumWSFMoney"), 1), (QList<double>{1300, 8700}));
    EXPECT_DOUBLE_EQ(num(QStringLiteral("Select YiShouMoney From HT_SFJH Where ID=1")), 1300);
    // The first instalment is due 3000, so 3000 - 1300 = 1700 is open.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("Select WSFMoney From HT_SFJH Where ID=1")), 1700);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("Select YiShouMoney From HT_SFJH Where ID=2")), 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("Select WSFMoney From HT_SFJH Where ID=2")), 800);
    EXPECT_TRUE(
        scalar(QStringLiteral("Select YiShouMoney From HT_SFJH Where ID=3")).isNull()); // another contract
    // The state comes from the receipt with the latest SSDate, 2025-05-01. Going by the highest ID
    // would give the state of receipt 3 instead.
    EXPECT_EQ(text(QStringLiteral("Select GCJSState From HTB Where ID=1")), QStringLiteral("新"));
}

// The branch reads the instalment's name and due amount from the form's controls, not from the
// saved plan row, so it can do its work only when a form is there.
TEST_P(ContractBranches, APlanRowGivesItsDueToTheReceiptsOfItsInstalmentOnlyFromItsForm) {
    contract(1, 10000, 0);
    // The doubled quote stores the name A's. Receipt 2 differs from the form below in its
    // instalment and receipt 3 in its contract, so each shows one half of the match.
    exec(QStringLiteral("Insert Into HT_SFB (ID, ObjID, SFKName, YSMoney) Values (1,1,'A''s',1),(2,1,'B',1),"
                        "(3,2,'A''s',1)"));
    // from a list window (no form) nothing changes
    saved([](auto& db) {
        mdlControl::RelDataCall fromList;
        fromList.objID = 1;
        mdlControl::ContractPlanSaved(db, fromList);
    });
    // Three receipts with 1 each: the sum stays 3 as long as none was changed.
    EXPECT_EQ(num(QStringLiteral("Select Sum(YSMoney) From HT_SFB")), 3);
    // The name holds a quote, which must reach the statement as plain text. The amount carries its
    // unit, and 2500元 has to be stored as 2500.
    FormTexts form({{QStringLiteral("SFKName"), QStringLiteral("A's")},
                    {QStringLiteral("YSMoney"), QStringLiteral("2500元")}},
                   1);
    saved([&](auto& db) { mdlControl::ContractPlanSaved(db, form.call); });
    EXPECT_EQ(rows(QStringLiteral("Select YSMoney From HT_SFB Order By ID")),
              (QStringList{QStringLiteral("2500"), QStringLiteral("1"), QStringLiteral("1")}));
}

// The three cost branches write the same SumCost, each from its own table. They replace the value
// rather than add to it, so the order of saves decides what the contract shows.
TEST_P(ContractBranches, CostsHoldTheValueOfTheBranchThatRanLast) {
    contract(1, 1000, 0);
    exec(QStringLiteral("Insert Into HT_COST (ObjID, CBMoney) Values (1,100),(1,50)"));
    exec(QStringLiteral("Insert Into HT_PRODUCT (ObjID, SumP) Values (1,300)"));
    exec(QStringLiteral("Insert Into HT_CBF (ObjID, RGF, CLF, FBF) Values (1,10,20,Null),(1,1,2,3)"));
    saved([](auto& db) {
        // The amount column is passed in because the cost table and the product table keep their
        // amounts under different names.
        mdlControl::ContractCostSaved(db, QStringLiteral("ht_cost"), QStringLiteral("CBMoney"), 1);
    });
    EXPECT_EQ(figures(QStringLiteral("SumCost, LR"), 1), (QList<double>{150, 850}));
    saved([](auto& db) {
        mdlControl::ContractCostSaved(db, QStringLiteral("HT_PRODUCT"), QStringLiteral("SumP"), 1);
    });
    // The 150 from HT_COST is gone, not added to: SumCost is 300, not 450, and the profit is 1000
    // - 300 = 700.
    EXPECT_EQ(figures(QStringLiteral("SumCost, LR"), 1), (QList<double>{300, 700}));
    saved([](auto& db) { mdlControl::ContractSplitCostSaved(db, QStringLiteral("HT_CBF"), 1); });
    // Each kind of cost is summed by itself: 10 + 1 = 11, 20 + 2 = 22, and null + 3 = 3. Together
    // they make 36, and the profit is 1000 - 36 = 964.
    EXPECT_EQ(figures(QStringLiteral("SumRGF, SumCLF, SumFBF, SumCost, LR"), 1),
              (QList<double>{11, 22, 3, 36, 964}));
    // the last split row deleted: null sums count 0
    exec(QStringLiteral("Delete From HT_CBF"));
    saved([](auto& db) { mdlControl::ContractSplitCostSaved(db, QStringLiteral("HT_CBF"), 1); });
    // The rows of HT_COST and HT_PRODUCT are still there, yet SumCost falls to 0, because this
    // branch looks only at the split rows.
    EXPECT_EQ(figures(QStringLiteral("SumRGF, SumCLF, SumFBF, SumCost, LR"), 1),
              (QList<double>{0, 0, 0, 0, 1000}));
}

// Several rows feed one contract: the row with the latest JDDate gives the state and current
// figures, the one with the earliest SDate gives start and memo, and SumExec adds up all of them.
TEST_P(ContractBranches, TheLatestProgressRowGivesTheStateAndTheEarliestStartTheMemo) {
    // An old completion date is set beforehand, so the checks can tell a kept date from one that
    // was written.
    contract(1, 1000, 0, QStringLiteral("WGDate"), {at("2020-01-01T00:00:00")});
    const QString insert = QStringLiteral("Insert Into HT_JDGL (ObjID, JDDate, SDate, EDate, GCState, "
                                          "PerExec, CurExec, CurCont, LJCont, JDMemo) "
                                          "Values (1,?,?,?,?,?,?,?,?,?)");
    exec(insert, {at("2024-04-01T00:00:00"), at("2024-03-01T00:00:00"), QVariant(), QStringLiteral("施工"),
                  40, 100, 200, 300, QStringLiteral("四月")});
    saved([](auto& db) { mdlControl::ContractProgressSaved(db, QStringLiteral("HT_JDGL"), 1); });
    // a state other than 竣工 leaves the completion date
    EXPECT_EQ(scalar(QStringLiteral("Select WGDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2020, 1, 1));
    // This row has the latest JDDate and the state 竣工, so its EDate becomes the completion date.
    exec(insert, {at("2024-05-01T00:00:00"), at("2024-04-20T00:00:00"), at("2024-05-20T00:00:00"),
                  QStringLiteral("竣工"), 100, 60, 250, 550, QStringLiteral("五月")});
    // Inserted last but dated before the May row, so it must not give the state. Its missing SDate
    // must not count as the earliest start either, or the memo would become 无开始.
    exec(insert, {at("2024-04-15T00:00:00"), QVariant(), QVariant(), QStringLiteral("施工"), 70, 1, 1, 1,
                  QStringLiteral("无开始")});
    saved([](auto& db) { mdlControl::ContractProgressSaved(db, QStringLiteral("ht_jdgl"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select GCState From HTB Where ID=1")), QStringLiteral("竣工"));
    EXPECT_EQ(scalar(QStringLiteral("Select WGDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2024, 5, 20));
    EXPECT_EQ(scalar(QStringLiteral("Select KGDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2024, 3, 1));
    EXPECT_EQ(text(QStringLiteral("Select JDMemo From HTB Where ID=1")), QStringLiteral("四月"));
    // PerExec, CurCont and SumCont (from LJCont) are the May row's values, while SumExec adds
    // CurExec over all rows: 100 + 60 + 1 = 161.
    EXPECT_EQ(figures(QStringLiteral("PerExec, CurCont, SumCont, SumExec"), 1),
              (QList<double>{100, 250, 550, 161}));
    EXPECT_EQ(text(QStringLiteral("Select CurExec From HTB Where ID=1")).toDouble(), 60);
    // every row deleted from a list: the state stays, the totals follow
    exec(QStringLiteral("Delete From HT_JDGL"));
    saved([](auto& db) { mdlControl::ContractProgressSaved(db, QStringLiteral("HT_JDGL"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select GCState From HTB Where ID=1")), QStringLiteral("竣工"));
    EXPECT_EQ(num(QStringLiteral("Select SumExec From HTB Where ID=1")), 0);
}

// The text and the custom values are copied from the latest row, while the supply amount is a sum
// over the rows and is written only if some row has an amount.
TEST_P(ContractBranches, SupplyAndCustomValuesComeFromTheLatestRow) {
    // No sum in this test gives 77, so finding it later proves that the amount was left alone.
    contract(1, 1000, 0, QStringLiteral("SumCLCB"), {77});
    exec(QStringLiteral(
             "Insert Into HT_CLGY (ObjID, CLDate, CLGY, SumP) Values (1,?,'钢材',Null),(1,?,'水泥',Null)"),
         {at("2024-02-01T00:00:00"), at("2024-01-01T00:00:00")});
    saved([](auto& db) { mdlControl::ContractSupplySaved(db, QStringLiteral("HT_CLGY"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select CLGY From HTB Where ID=1")), QStringLiteral("钢材"));
    EXPECT_EQ(num(QStringLiteral("Select SumCLCB From HTB Where ID=1")), 77); // no amount anywhere: kept
    exec(QStringLiteral("Update HT_CLGY Set SumP=-40 Where CLGY='水泥'"));
    saved([](auto& db) { mdlControl::ContractSupplySaved(db, QStringLiteral("HT_CLGY"), 1); });
    // One row has -40 and the other null. The sum is written although it is negative: what matters
    // is whether there is an amount, not its sign.
    EXPECT_EQ(num(QStringLiteral("Select SumCLCB From HTB Where ID=1")), -40);

    // The June row is inserted first and holds 1.5 and 2. Adding the rows up would give 10.5 and
    // 11, and taking the last inserted one 9 and 9.
    exec(QStringLiteral(
             "Insert Into HT_JSGL (ObjID, BookinDate, CusVal1, CusVal2) Values (1,?,1.5,2),(1,?,9,9)"),
         {at("2024-06-01T00:00:00"), at("2024-01-01T00:00:00")});
    saved([](auto& db) { mdlControl::ContractCustomValuesSaved(db, QStringLiteral("HT_JSGL"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select CusVal1 From HTB Where ID=1")).toDouble(), 1.5);
    EXPECT_EQ(text(QStringLiteral("Select CusVal2 From HTB Where ID=1")).toDouble(), 2);
}

// Each settlement stores what came before it (SQ columns) and the total including itself (QM
// columns). The rows before it are those of the same equipment with a lower ID.
TEST_P(ContractBranches, EquipmentSettlementsCarryForwardInIDOrder) {
    exec(QStringLiteral("Insert Into HT_SB (ID, TotalPrice) Values (3, 0)"));
    // Row 5 belongs to equipment 8, although its ID lies between those of equipment 3. Its 99s
    // would show at once in any sum that forgot ObjID.
    exec(QStringLiteral(
        "Insert Into HT_SBJS (ID, ObjID, BQAmount, BQSumP, CQAmount1, CQJE1, CQAmount2, CQJE2, JCF, "
        "SYKK, SumJS) Values (4,3,10,100,0,0,0,0,1,0,50),(7,3,20,200,0,0,0,0,1,0,60),"
        "(9,3,5,50,0,0,0,0,1,0,-10),(5,8,99,99,0,0,0,0,0,0,99)"));
    // The last row is saved first, while rows 4 and 7 have no totals stored yet. Its earlier
    // amount must therefore be added up from their own BQ columns: 10 + 20 = 30, and 30 + 5 = 35
    // with itself.
    saved([](auto& db) { mdlControl::EquipSettlementSaved(db, 3, 9); });
    saved([](auto& db) { mdlControl::EquipSettlementSaved(db, 3, 4); });
    EXPECT_EQ(
        rows(QStringLiteral(
            "Select ID, SQAmount, QMAmount, SQSumP, QMSumP, SQJCF, QMJCF, QMSumJS From HT_SBJS "
            "Where ID In (4,9) Order By ID")),
        (QStringList{QStringLiteral("4|0|10|0|100|0|1|50"), QStringLiteral("9|30|35|300|350|2|3|100")}));
    // Row 4 was saved last, but the equipment gets the sum over all its settlements, 50 + 60 - 10
    // = 100, not the 50 reached at row 4.
    EXPECT_EQ(num(QStringLiteral("Select TotalPrice From HT_SB Where ID=3")), 100);
}

TEST_P(ContractBranches, ASealIsLentAndReturnedByItsCodeOnly) {
    // Seal 2 has an empty code and is lent out. A save without a code that still ran its update
    // would match this row and change it.
    exec(QStringLiteral(
        "Insert Into HT_YZB (ID, Code, YZState, ProjName, DepartMent) Values (1,'YZ1','正常','',''),"
        "(2,'','借出','空码','部')"));
    // LYMan is not inserted for either seal; joining with & turns its null into empty text, so the
    // whole row can be compared as one string.
    const auto seal = [&](int id) {
        return text(
            QStringLiteral("Select YZState & '|' & ProjName & '|' & DepartMent & '|' & LYMan From HT_YZB "
                           "Where ID=?"),
            {id});
    };
    // Taking a seal out counts only when JCState is 已完成. This request is still in progress, so the
    // register must not change.
    FormTexts pending({{QStringLiteral("ZCIOType"), QStringLiteral("出库")},
                       {QStringLiteral("YZCode"), QStringLiteral("YZ1")},
                       {QStringLiteral("JCState"), QStringLiteral("进行中")}});
    saved([&](auto& db) { mdlControl::SealUseSaved(db, pending.call); });
    EXPECT_EQ(seal(1), QStringLiteral("正常|||"));
    FormTexts lend({{QStringLiteral("ZCIOType"), QStringLiteral("出库")},
                    {QStringLiteral("YZCode"), QStringLiteral("YZ1")},
                    {QStringLiteral("JCState"), QStringLiteral("已完成")},
                    {QStringLiteral("DepartMent"), QStringLiteral("工程部")},
                    {QStringLiteral("JCDate"), QStringLiteral("2024-05-06")},
                    {QStringLiteral("LYMan"), QStringLiteral("张三")},
                    {QStringLiteral("ProjName"), QStringLiteral("一号楼")}});
    saved([&](auto& db) { mdlControl::SealUseSaved(db, lend.call); });
    EXPECT_EQ(seal(1), QStringLiteral("借出|一号楼|工程部|张三"));
    EXPECT_EQ(scalar(QStringLiteral("Select JCDate From HT_YZB Where ID=1")).toDateTime().date(),
              QDate(2024, 5, 6));
    // The return carries no JCState and works all the same, so the finished state is asked for
    // only when a seal goes out.
    FormTexts back({{QStringLiteral("ZCIOType"), QStringLiteral("入库")},
                    {QStringLiteral("YZCode"), QStringLiteral("YZ1")}});
    saved([&](auto& db) { mdlControl::SealUseSaved(db, back.call); });
    // The return resets the state and empties project and department, but leaves the name of the
    // last borrower.
    EXPECT_EQ(seal(1), QStringLiteral("正常|||张三"));
    // a list window (no form) names no seal: the register row without a code stays
    saved([](auto& db) { mdlControl::SealUseSaved(db, mdlControl::RelDataCall()); });
    EXPECT_EQ(seal(2), QStringLiteral("借出|空码|部|"));
}

TEST_P(ContractBranches, ReviewChangeArchiveAndDocumentRows) {
    contract(1, 0, 0, QStringLiteral("ZLList, BGDate"), {QStringLiteral("旧"), at("2020-01-01T00:00:00")});
    // no rows: the earlier values stay
    saved([](auto& db) { mdlControl::ContractDocumentsSaved(db, QStringLiteral("HT_ZLZW"), 1); });
    saved([](auto& db) { mdlControl::ContractChangeSaved(db, QStringLiteral("HT_CBG"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select ZLList From HTB Where ID=1")), QStringLiteral("旧"));
    EXPECT_EQ(scalar(QStringLiteral("Select BGDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2020, 1, 1));

    exec(QStringLiteral("Insert Into HT_SCS (ObjID, EmpMan1, EmpMan3) Values (1,'甲','丙')"));
    saved([](auto& db) { mdlControl::ContractReviewSaved(db, QStringLiteral("HT_SCS"), 1); });
    // Only the first and third names are filled. An empty one keeps its separator, so a name's
    // position still tells which field it came from.
    EXPECT_EQ(text(QStringLiteral("Select AuthManList From HTB Where ID=1")), QStringLiteral("甲||丙||||"));

    // In both tables the later row goes in first, so the expected values can't come from simply
    // reading the last inserted row.
    exec(QStringLiteral("Insert Into HT_CBG (ObjID, BGDate) Values (1,?),(1,?)"),
         {at("2024-05-01T00:00:00"), at("2024-03-01T00:00:00")});
    exec(QStringLiteral("Insert Into HT_GD (ObjID, GDDate, GDCode) Values (1,?,'G2'),(1,?,'G1')"),
         {at("2024-07-01T00:00:00"), at("2024-02-01T00:00:00")});
    saved([](auto& db) { mdlControl::ContractChangeSaved(db, QStringLiteral("ht_cbg"), 1); });
    saved([](auto& db) { mdlControl::ContractArchiveSaved(db, QStringLiteral("HT_GD"), 1); });
    EXPECT_EQ(scalar(QStringLiteral("Select BGDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2024, 5, 1));
    EXPECT_EQ(text(QStringLiteral("Select GDCode From HTB Where ID=1")), QStringLiteral("G2"));
    EXPECT_EQ(scalar(QStringLiteral("Select GDDate From HTB Where ID=1")).toDateTime().date(),
              QDate(2024, 7, 1));

    struct Case {
        QList<QVariant> codes;
        QString list;
    };
    // The codes are sorted and joined with commas. An empty or a null code sorts first and keeps
    // its comma, giving ,A01. A single empty code gives an empty list, which replaces the ,A01 of
    // the case before: unlike no rows at all, a row without a code is written.
    const Case cases[] = {
        {{QStringLiteral("B02"), QStringLiteral("A01"), QStringLiteral("A10")},
         QStringLiteral("A01,A10,B02")},
        {{QString(), QStringLiteral("A01")}, QStringLiteral(",A01")},
        {{QVariant(), QStringLiteral("A01")}, QStringLiteral(",A01")},
        {{QString()}, QString()},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("Delete From HT_ZLZW"));
        for (const QVariant& code : c.codes)
            exec(QStringLiteral("Insert Into HT_ZLZW (ObjID, ZLCode) Values (1,?)"), {code});
        saved([](auto& db) { mdlControl::ContractDocumentsSaved(db, QStringLiteral("HT_ZLZW"), 1); });
        EXPECT_EQ(text(QStringLiteral("Select ZLList From HTB Where ID=1")), c.list) << c.list.toStdString();
    }
}

// Contracts are found by XMID, and the project's current values overwrite the copies they hold.
// The quote in the custom field must arrive unchanged.
TEST_P(ContractBranches, ProjectsPassTheirNameAndCustomFieldsToTheirContracts) {
    exec(QStringLiteral(
        "Insert Into HT_XMB (ID, Name, HTCust1, XMVal1, XMVal5) Values (5,'一期','甲''方',12.5,-3)"));
    contract(1, 0, 0, QStringLiteral("XMID, XMName"), {5, QStringLiteral("旧")});
    contract(2, 0, 0, QStringLiteral("XMID, XMName"), {6, QStringLiteral("别的")});
    saved([](auto& db) { mdlControl::ContractProjectSaved(db, 5); });
    EXPECT_EQ(rows(QStringLiteral("Select XMName, HTCust1, XMVal1, XMVal5 From HTB Order By ID")).value(0),
              QStringLiteral("一期|甲'方|12.5|-3"));
    EXPECT_EQ(text(QStringLiteral("Select XMName From HTB Where ID=2")), QStringLiteral("别的"));
    // a project that is gone empties the name of its contracts
    saved([](auto& db) { mdlControl::ContractProjectSaved(db, 6); });
    // Contract 2 names project 6, which has no row in HT_XMB. Its old name is emptied instead of
    // being kept.
    EXPECT_EQ(text(QStringLiteral("Select XMName From HTB Where ID=2")), QString());
}

TEST_P(ContractBranches, CompletionAfterSevenApprovedSettlementsAndTheLatestApproval) {
    contract(1, 0, 0);
    for (int i = 0; i < 6; ++i)
        exec(QStringLiteral("Insert Into HT_XMJS (ObjID, AuthResult) Values (1,'通过')"));
    // With six approvals in place, either row would make a seventh if it were counted: 不通过
    // contains the text 通过 but is a refusal, and the other approval belongs to contract 2.
    exec(QStringLiteral("Insert Into HT_XMJS (ObjID, AuthResult) Values (1,'不通过'),(2,'通过')"));
    saved([](auto& db) { mdlControl::ContractCompletionSaved(db, QStringLiteral("HT_XMJS"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select WGState From HTB Where ID=1")), QString());
    exec(QStringLiteral("Insert Into HT_XMJS (ObjID, AuthResult) Values (1,'通过')"));
    saved([](auto& db) { mdlControl::ContractCompletionSaved(db, QStringLiteral("HT_XMJS"), 1); });
    EXPECT_EQ(text(QStringLiteral("Select WGState From HTB Where ID=1")), QStringLiteral("完工"));

    // The May approval is inserted before the February one, so all three values must be picked by
    // AuthDate.
    exec(QStringLiteral("Insert Into OA_AUTH (ObjID, AuthDate, AuthResult, FlowState, FlowCurStep) Values "
                        "(1,?,'通过','结束','3'),(1,?,'退回','进行','1')"),
         {at("2024-05-01T00:00:00"), at("2024-02-01T00:00:00")});
    saved([](auto& db) { mdlControl::ContractApprovalSaved(db, QStringLiteral("OA_AUTH"), 1); });
    EXPECT_EQ(
        text(QStringLiteral("Select AuthResult & '|' & FlowState & '|' & FlowCurStep From HTB Where ID=1")),
        QStringLiteral("通过|结束|3"));
}

VR_INSTANTIATE_DB_TEST(ContractBranches);
