// Batch approval from a list grid: the flow box of ordinary lists, one action per marked row, the
// summary, lists mixing kinds, and the marks row.
#include "approval_fixture.h"
#include "data/grid_oper_cols.h"
#include "data/modal_script.h"
#include "platform/db/db_driver.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_auth_batch.h"
#include "support/fail_each_statement.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace approvaltest;
using vrtest::ModalScript;

namespace {

// A list grid: one column per key, then the tick columns of the approval state.
std::unique_ptr<FlexGrid> authGrid(const QStringList& keys, const QList<QStringList>& rows, int state) {
    // The headings take row 0, so rows[i] lands in grid row i + 1. Tests pass a blank first entry
    // to stand for the marks row, which puts the first record in grid row 2.
    auto g = MakeGrid(keys, rows);
    // The state decides which columns exist: the tests tick @AuthPass and @AuthNoPass in state 1,
    // and @AuthSubmit in states 0 and 2. It should match the state given to SaveAuthInfoAll.
    mdlGridEx::GridAddAuthCols(g.get(), state);
    return g;
}

void mark(FlexGrid* g, int row, const char* key, const QString& value = QStringLiteral("True")) {
    // The key must name a column this grid has; where that depends on the state, the caller checks
    // ColIndex first.
    g->SetTextMatrix(row, g->ColIndex(QString::fromLatin1(key)), value);
}

} // namespace

// Sets up the flows and kinds the batch tests share. Kind 5102 has one flow open to everyone, one
// for 张三 and one for 李四, so a test can tell which flows a maker is offered. Tests that need
// another kind or more steps add their own flow with a higher ID.
class BatchAuth : public ApprovalDbTest {
protected:
    void SetUp() override {
        ApprovalDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        addFlow(1, 5102, QStringLiteral("[所有人]"),
                {{QStringLiteral("部门审核"), QStringLiteral("甲")},
                 {QStringLiteral("领导审批"), QStringLiteral("乙")}});
        addFlow(2, 5102, QStringLiteral("张三"), {{QStringLiteral("快审"), QStringLiteral("甲")}},
                QStringLiteral("0"));
        addFlow(3, 5102, QStringLiteral("李四"), {{QStringLiteral("别人的"), QStringLiteral("甲")}});
        // This table leads from a kind number to its record table. Only 5102 and 5105 are entered,
        // so a row of a kind such as 5999 finds no table.
        exec(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption) Values "
                            "(5102,5102,'Equip_ZCIO','资产入库'),"
                            "(5105,5105,'Equip_ZCCZ','资产处置')"));
    }
    QString status(const char* table, int id) {
        // Table names cannot be bound as parameters, hence arg for the name and a bound value for
        // the ID. A null status comes back as an empty string, which the tests read as not
        // submitted.
        return scalar(QStringLiteral("Select AuthStatus From %1 Where ID=?").arg(QLatin1String(table)), {id})
            .toString();
    }
};

TEST_P(BatchAuth, AnApprovalListActsOnEachMarkedRowAndSumsUp) {
    // All five wait at flow 1, but record 2 waits for 乙, so a pass by 甲 must be refused for that
    // one alone.
    exec(QStringLiteral(
        "Insert Into Equip_ZCIO (ID, BillMan, FlowID, NextAuthMan, AuthStatus) Values "
        "(1,'张三',1,'甲,','等待办理'),(2,'张三',1,'乙,','等待办理'),(3,'张三',1,'甲,','等待办理'),"
        "(4,'张三',1,'甲,','等待办理'),(5,'张三',1,'甲,','等待办理')"));
    auto g = authGrid({"ID", "BillMan", "FLowID"},
                      {{"", "", ""},
                       {"1", "张三", "1"},
                       {"2", "张三", "1"},
                       {"3", "张三", "1"},
                       {"4", "张三", "1"},
                       {"5", "张三", "1"}},
                      1);
    mark(g.get(), 1, "@AuthPass"); // the marks row is no record
    mark(g.get(), 2, "@AuthPass");
    mark(g.get(), 3, "@AuthPass");
    mark(g.get(), 4, "@AuthPass");
    mark(g.get(), 4, "@AuthNoPass");
    // A tick may be stored as -1 as well as True; both have to count.
    mark(g.get(), 5, "@AuthNoPass", QStringLiteral("-1"));
    mark(g.get(), 5, "@AuthNote", QStringLiteral("金额不符"));
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    ASSERT_EQ(box.Count(), 1);
    // The first number counts marks, not rows: 1 for record 1, 1 for record 2, 2 for record 3 with
    // both marks and 1 for record 4, which makes 5. The second is record 2, which 甲 may not
    // decide.
    EXPECT_EQ(
        box.Messages()[0].prompt,
        QStringLiteral("已经提交[5]条记录\r[1]条记录信息不全不能通过审批!")); // both marks count twice
    EXPECT_EQ(box.Messages()[0].style, vbInformation);
    EXPECT_EQ(scalar(QStringLiteral("Select AuthStepNo From Equip_ZCIO Where ID=1")).toInt(), 1);
    EXPECT_EQ(status("Equip_ZCIO", 2), QStringLiteral("等待办理")); // not 甲's to decide
    EXPECT_EQ(status("Equip_ZCIO", 3), QStringLiteral("未提交/未通过")); // both marks: rejected
    EXPECT_EQ(status("Equip_ZCIO", 4), QStringLiteral("未提交/未通过"));
    EXPECT_EQ(scalar(QStringLiteral("Select AuthNote From Equip_ZCIO Where ID=4")).toString(),
              QStringLiteral("金额不符"));
    const int lock = g->ColIndex(QStringLiteral("@IsLock"));
    // A row is locked only when its action was recorded. Grid row 3 holds the refused record 2 and
    // row 6 the unmarked record 5, so both stay open for another try.
    EXPECT_EQ(g->TextMatrix(2, lock), QStringLiteral("True"));
    EXPECT_EQ(g->TextMatrix(3, lock), QString());
    EXPECT_EQ(g->TextMatrix(4, lock), QStringLiteral("True"));
    EXPECT_EQ(g->TextMatrix(5, lock), QStringLiteral("True"));
    EXPECT_EQ(g->TextMatrix(6, lock), QString());
    // One history row each for records 1, 3 and 4. The double mark on record 3 counts twice in the
    // summary but acts once.
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 3);
}

TEST_P(BatchAuth, AnOrdinaryListAsksForTheFlowFirst) {
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan) Values (1,'张三'),(2,'张三'),(3,'张三')"));
    // The three rows carry another maker's flow, a zero and a blank. Only the last two are marked,
    // so the first shows whether unmarked rows are left alone.
    auto g = authGrid({"ID", "BillMan", "FLowID"},
                      {{"", "", ""}, {"1", "张三", "3"}, {"2", "张三", "0"}, {"3", "张三", ""}}, 0);
    mark(g.get(), 3, "@AuthSubmit");
    mark(g.get(), 4, "@AuthSubmit");
    login(QStringLiteral("张三"));
    QStringList offered;
    // cancelled: nothing happens, nothing is said
    {
        MsgBoxCapture box;
        // SaveAuthInfoAll waits in the modal flow box, so the script has to work the box while the
        // call is still running.
        ModalScript script("dlgInput", [&](QWidget* w) {
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("cmbEdit"));
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            // Nothing is preselected, which is why the box can be confirmed without a choice, as
            // the next part does.
            EXPECT_EQ(combo->currentIndex(), -1);
            EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblInput"))->text(),
                      QStringLiteral("请选择审核流程"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        mdlDoc::SaveAuthInfoAll(0, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(box.Count(), 0);
    }
    // Flow 3 is missing because it belongs to 李四. Flow 2 comes before flow 1, and the index picked
    // further down relies on that order.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("流程2"), QStringLiteral("流程1")}));
    // confirmed without a choice
    {
        MsgBoxCapture box;
        ModalScript script("dlgInput", [&](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        mdlDoc::SaveAuthInfoAll(0, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
        EXPECT_EQ(box.LastPrompt(), QStringLiteral("还未选定审核流程!"));
        EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 0);
    }
    MsgBoxCapture box;
    ModalScript script("dlgInput", [&](QWidget* w) {
        // Index 1 is 流程1 in the order checked above.
        w->findChild<QComboBox*>(QStringLiteral("cmbEdit"))->setCurrentIndex(1);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    mdlDoc::SaveAuthInfoAll(0, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[2]条记录"));
    const int flow = g->ColIndex(QStringLiteral("FLowID"));
    EXPECT_EQ(g->TextMatrix(2, flow), QStringLiteral("3")); // the unmarked row keeps its flow
    // The chosen flow is written back to the grid as well as to the record, replacing the zero
    // here and the blank in the next row.
    EXPECT_EQ(g->TextMatrix(3, flow), QStringLiteral("1"));
    EXPECT_EQ(g->TextMatrix(4, flow), QStringLiteral("1"));
    EXPECT_EQ(status("Equip_ZCIO", 2), QStringLiteral("等待办理"));
    EXPECT_EQ(status("Equip_ZCIO", 3), QStringLiteral("等待办理"));
    EXPECT_EQ(scalar(QStringLiteral("Select FlowID From Equip_ZCIO Where ID=3")).toInt(), 1);
    EXPECT_TRUE(status("Equip_ZCIO", 1).isEmpty());
}

TEST_P(BatchAuth, AListMixingKindsTakesEachRowsTableAndTheMakersFlow) {
    // Record 7 exists in both tables, so a row that used the wrong table would still find a
    // record, and only the checks below would show it.
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan) Values (7,'张三')"));
    exec(QStringLiteral("Insert Into Equip_ZCCZ (ID, BillMan) Values (7,'李四'),(8,'赵六')"));
    addFlow(4, 5105, QStringLiteral("[所有人]"), {{QStringLiteral("处置审核"), QStringLiteral("甲")}});
    // In this list ID is only the list's own key. DBID names the kind and ObjID the record, so row
    // 2 of the list means record 7 of kind 5105, not record 2.
    auto g = authGrid({"ID", "DBID", "ObjID", "OrderCaption", "BillMan", "FLowID"},
                      {{"", "", "", "", "", ""},
                       {"1", "5102", "7", "资产入库", "张三", "0"},
                       {"2", "5105", "7", "资产处置", "李四", "0"},
                       {"3", "5999", "8", "未知", "赵六", "4"}},
                      2);
    for (int r : {2, 3, 4})
        mark(g.get(), r, "@AuthSubmit");
    login(QStringLiteral("张三"));
    MsgBoxCapture box;
    // The kind and table passed here belong to the list itself and must not be used for its rows.
    // No script answers a flow box, since the flows are to be found without asking.
    mdlDoc::SaveAuthInfoAll(2, QStringLiteral("提醒"), g.get(), 4213, QStringLiteral("OA_FlowAuthList"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[3]条记录\r[1]条记录信息不全不能通过审批!"));
    // 张三 could start flows 2 and 1 of kind 5102; with nobody asked, the one offered first is
    // taken.
    EXPECT_EQ(scalar(QStringLiteral("Select FlowID From Equip_ZCIO Where ID=7")).toInt(),
              2); // 张三's first flow
    EXPECT_EQ(scalar(QStringLiteral("Select FlowID From Equip_ZCCZ Where ID=7")).toInt(), 4);
    // The caption has to come from the row's OrderCaption column, not from the 提醒 passed for the
    // whole list.
    EXPECT_EQ(scalar(QStringLiteral("Select OrderCaption From OA_FlowAuthList Where DBID=5105 And ObjID=7"))
                  .toString(),
              QStringLiteral("资产处置"));
    EXPECT_TRUE(status("Equip_ZCCZ", 8).isEmpty()); // kind 5999 has no table
}

TEST_P(BatchAuth, AListWithoutTheFlowColumnStopsWithItsHint) {
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan, NextAuthMan) Values (1,'张三','甲,')"));
    auto g = authGrid({"ID", "BillMan"}, {{"", ""}, {"1", "张三"}}, 1);
    // The row is marked and waits for 甲, so only the absent flow column can stop it.
    mark(g.get(), 2, "@AuthPass");
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    mdlDoc::SaveAuthInfoAll(1, QString(), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(
        box.LastPrompt(),
        QStringLiteral("缺少流程ID 【FlowID】字段将无法正确保存,请在显示隐藏列操作中增加FlowID字段！ "));
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 0);
    // no marked row
    auto plain = authGrid({"ID", "BillMan", "FLowID"}, {{"", "", ""}, {"1", "张三", "1"}}, 1);
    mdlDoc::SaveAuthInfoAll(1, QString(), plain.get(), 5102, QStringLiteral("Equip_ZCIO"));
    // The capture is still the one from above, so LastPrompt now reads the second message.
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("没有明确审核意见，不能批量提交,请至少选定一条记录进行审核!"));
}

// Statements the work sent to the engine.
int statementsOf(vdb::Vollex11Conn& conn, const std::function<void()>& work) {
    return vrtest::StatementsSent(conn, work);
}

TEST_P(BatchAuth, ARowFailingHalfwayGoesBackAloneAndTheOthersAreKept) {
    // The third record's overview row cannot be written (its code is taken), after its history row and
    // its own columns were.
    exec(QStringLiteral("Create Unique Index ux_overview_code On OA_FlowAuthList (Code)"));
    // Takes code B3 for record 999. The checks below filter by ObjID 3, so this row is not
    // mistaken for an overview of record 3.
    exec(QStringLiteral(
        "Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code) Values (90, 999, 5102, 1, 'B3')"));
    for (int id = 1; id <= 5; ++id)
        exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, NextAuthMan, AuthStatus) "
                            "Values (?, ?, '张三', 1, '甲,', '等待办理')"),
             {id, QStringLiteral("B%1").arg(id)});
    QList<QStringList> rows{{"", "", ""}};
    for (int id = 1; id <= 5; ++id)
        rows << QStringList{QString::number(id), QStringLiteral("张三"), QStringLiteral("1")};
    auto g = authGrid({"ID", "BillMan", "FLowID"}, rows, 1);
    for (int r = 2; r <= 6; ++r)
        mark(g.get(), r, "@AuthPass");
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    // The failed row still counts as submitted: five marks, one of them not carried out.
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[5]条记录\r[1]条记录信息不全不能通过审批!"));
    const int lock = g->ColIndex(QStringLiteral("@IsLock"));
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        const bool kept = id != 3;
        // Record 3 must be back at step 0 with no history row, although both were written before
        // its overview failed.
        EXPECT_EQ(scalar(QStringLiteral("Select AuthStepNo From Equip_ZCIO Where ID=?"), {id}).toInt(),
                  kept ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=?"), {id}), kept ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList"), QStringLiteral("ObjID=?"), {id}), kept ? 1 : 0);
        EXPECT_EQ(g->TextMatrix(id + 1, lock), kept ? QStringLiteral("True") : QString());
    }
    // The failed row must not leave its transaction open, or later work on the connection would
    // run inside it.
    EXPECT_FALSE(conn().InTransaction());
}

TEST_P(BatchAuth, TheFlowIsReadOnceForTheWholeBatch) {
    // Leaders named by group: each row would read the maker's group and its leaders again.
    addUser(11, QStringLiteral("组长"), 5, 1);
    addUser(12, QStringLiteral("张三"), 5);
    exec(QStringLiteral("Insert Into Sys_UGroup (ID, ParentID, Name) Values (5, 0, '一组')"));
    addFlow(6, 5102, QStringLiteral("[所有人]"),
            {{QStringLiteral("初审"), QStringLiteral("甲")},
             {QStringLiteral("复审"), QStringLiteral("[本级领导]")},
             {QStringLiteral("终审"), QStringLiteral("乙")}});
    // Inserts n records from the given ID on, all waiting for 甲 at flow 6, and returns a grid with
    // each of them ticked. Called outside the counted work, so that its own inserts do not enter
    // the figures.
    const auto batchOf = [&](int first, int n) {
        QList<QStringList> rows{{"", "", ""}};
        for (int id = first; id < first + n; ++id) {
            exec(QStringLiteral(
                     "Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, NextAuthMan, AuthStatus) "
                     "Values (?, ?, '张三', 6, '甲,', '等待办理')"),
                 {id, QStringLiteral("B%1").arg(id)});
            rows << QStringList{QString::number(id), QStringLiteral("张三"), QStringLiteral("6")};
        }
        auto g = authGrid({"ID", "BillMan", "FLowID"}, rows, 1);
        for (int r = 2; r < g->Rows(); ++r)
            mark(g.get(), r, "@AuthPass");
        return g;
    };
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    // One row shows what a batch costs at all; three rows then show what two further rows add.
    auto one = batchOf(1, 1);
    const int first = statementsOf(conn(), [&] {
        mdlDoc::SaveAuthInfoAll(1, QString(), one.get(), 5102, QStringLiteral("Equip_ZCIO"));
    });
    auto three = batchOf(11, 3);
    const int more = statementsOf(conn(), [&] {
        mdlDoc::SaveAuthInfoAll(1, QString(), three.get(), 5102, QStringLiteral("Equip_ZCIO"));
    });
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[3]条记录"));
    // Record 13 is the last row of the second batch, so the leader found for the first row has to
    // serve the later ones correctly too.
    EXPECT_EQ(scalar(QStringLiteral("Select NextAuthMan From Equip_ZCIO Where ID=13")).toString(),
              QStringLiteral("组长,"));
    // The second and third rows cost less than the first: the flow's steps, its last step and the
    // leaders were read with the first row only.
    const int perFurtherRow = (more - first) / 2;
    EXPECT_LT(perFurtherRow, first - 2) << first << " " << more;
    EXPECT_GE(first - perFurtherRow, 5) << first << " " << more;
    // A further row: the record written; the records, histories and overviews of the batch were read
    // ahead, its new history and overview rows go together at one level.
    EXPECT_LE(perFurtherRow, 1) << first << " " << more;
}

TEST_P(BatchAuth, TheRecordsAreReadAheadAndEachRowLandsWholeOrNotAtAll) {
    const auto batchOf = [&](int first, int n) {
        QList<QStringList> rows{{"", "", ""}};
        for (int id = first; id < first + n; ++id) {
            exec(QStringLiteral(
                     "Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, NextAuthMan, AuthStatus) "
                     "Values (?, ?, '张三', 1, '甲,', '等待办理')"),
                 {id, QStringLiteral("B%1").arg(id)});
            rows << QStringList{QString::number(id), QStringLiteral("张三"), QStringLiteral("1")};
        }
        auto g = authGrid({"ID", "BillMan", "FLowID"}, rows, 1);
        for (int r = 2; r < g->Rows(); ++r)
            mark(g.get(), r, "@AuthPass");
        return g;
    };
    const auto pass = [&](FlexGrid* g) {
        mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g, 5102, QStringLiteral("Equip_ZCIO"));
    };
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    auto five = batchOf(1, 5);
    // 105 rows make one full hundred and five more, so against the five-row batch exactly one more
    // block is read and written. IDs start at 101 to stay clear of the first batch.
    auto hundredFive = batchOf(101, 105);
    const int few = statementsOf(conn(), [&] { pass(five.get()); });
    const int many = statementsOf(conn(), [&] { pass(hundredFive.get()); });
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[105]条记录"));
    // A hundred rows more cost their records written; their new history and overview rows go in one
    // statement each, at one level (opened and released) for the hundred, and the second hundred is
    // read with one statement each for the records, histories and overviews: nothing else row by row.
    EXPECT_EQ(many - few, 100 + 2 + 2 + 3);
    // Both batches together: 5 + 105. The saving in statements must not have left a record behind.
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO"), QStringLiteral("AuthStepNo=1")), 110);

    // Whichever statement fails, each record stands either where it was or passed with its history
    // and overview row, and the summary counts the rows that failed.
    auto three = batchOf(301, 3);
    // Checks one record for being whole and returns its step, 0 or 1. The step must equal the
    // number of history rows and of overview rows: at 0 there may be neither, at 1 exactly one of
    // each. Callers add up the results to learn how many passed.
    const auto stands = [&](int id) {
        const int step = scalar(QStringLiteral("Select AuthStepNo From Equip_ZCIO Where ID=?"), {id}).toInt();
        const int history = count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=?"), {id});
        const int overview = count(QStringLiteral("OA_FlowAuthList"), QStringLiteral("ObjID=?"), {id});
        EXPECT_EQ(history, step) << id;
        EXPECT_EQ(overview, step) << id;
        return step;
    };
    vrtest::FailEachStatementInTurn(
        conn(),
        vrtest::FailRounds{
            .prepare =
                [&] {
                    // Puts the records back to waiting for 甲 at the first step. Without this,
                    // records passed in an earlier round would no longer be his to decide.
                    exec(QStringLiteral("Update Equip_ZCIO Set AuthStepNo=0, NextAuthMan='甲,', "
                                        "AuthStatus='等待办理' Where ID>300"));
                    exec(QStringLiteral("Delete From OA_AuthStep Where ObjID>300"));
                    exec(QStringLiteral("Delete From OA_FlowAuthList Where ObjID>300"));
                    // The same grid serves every round, so the locks set by an earlier round have
                    // to be cleared along with the records.
                    for (int r = 2; r < three->Rows(); ++r)
                        three->SetTextMatrix(r, three->ColIndex(QStringLiteral("@IsLock")), QString());
                },
            .op =
                [&] {
                    pass(three.get());
                    // Says nothing about success; that is judged from the records in landed, which
                    // wants all three passed.
                    return true;
                },
            .landed =
                [&] {
                    return count(QStringLiteral("Equip_ZCIO"), QStringLiteral("ID>300 And AuthStepNo=1")) ==
                           3;
                },
            .afterFailure =
                [&](int n) {
                    SCOPED_TRACE(n);
                    int passed = 0;
                    for (int id = 301; id <= 303; ++id)
                        passed += stands(id);
                    const QString prompt = box.LastPrompt();
                    // With 2 of 3 passed the summary must name 1. When none passed, only the
                    // records and the transaction are checked, not the wording of the message.
                    if (passed > 0) {
                        EXPECT_EQ(prompt, QStringLiteral("已经提交[3]条记录\r[%1]条记录信息不全不能通过审批!")
                                              .arg(3 - passed));
                    }
                    EXPECT_FALSE(conn().InTransaction());
                }});
    for (int id = 301; id <= 303; ++id)
        EXPECT_EQ(stands(id), 1);
}

TEST_P(BatchAuth, ARowFailingAmongAHundredIsNamedAndTheOthersAreAskedOnceAndKept) {
    // 120 submissions of kind 5101, each asked; the 30th is answered "cancel", the 50th cannot have
    // its overview row (its code is taken) after its history row and its own columns were written.
    addFlow(5, 5101, QStringLiteral("[所有人]"), {{QStringLiteral("部门审核"), QStringLiteral("甲")}});
    exec(QStringLiteral("Create Unique Index ux_overview_code On OA_FlowAuthList (Code)"));
    // Code E50 is now taken by record 999, so the overview row of record 50 breaks the unique
    // index.
    exec(QStringLiteral(
        "Insert Into OA_FlowAuthList (ID, ObjID, DBID, FlowID, Code) Values (900, 999, 5101, 5, 'E50')"));
    constexpr int kRows = 120, kRefused = 30, kFailing = 50;
    QList<QStringList> rows{{"", "", ""}};
    for (int id = 1; id <= kRows; ++id) {
        // Quantity, price and amount agree (2 × 10 = 20), and the flow is left blank because it is
        // chosen in the flow box.
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, BillMan, Amount, Price, SumP) "
                            "Values (?, ?, '张三', 2, 10, 20)"),
             {id, QStringLiteral("E%1").arg(id)});
        rows << QStringList{QString::number(id), QStringLiteral("张三"), QString()};
    }
    auto g = authGrid({"ID", "BillMan", "FLowID"}, rows, 0);
    for (int r = 2; r < g->Rows(); ++r)
        mark(g.get(), r, "@AuthSubmit");
    login(QStringLiteral("张三"));
    MsgBoxCapture box(vbOK);
    // 29 confirmations followed by one cancel: the answers are used in the order of the questions,
    // so the cancel meets record 30. Later questions get the vbOK given to the capture.
    for (int id = 1; id < kRefused; ++id)
        box.Queue({vbOK});
    box.Queue({vbCancel});
    ModalScript script("dlgInput", [&](QWidget* w) {
        // Flow 5 is the only one of kind 5101; those from SetUp belong to 5102 and must not be
        // offered here.
        w->findChild<QComboBox*>(QStringLiteral("cmbEdit"))->setCurrentIndex(0);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    mdlDoc::SaveAuthInfoAll(0, QStringLiteral("设备台账"), g.get(), 5101, QStringLiteral("EquipMent"));
    // Every row asked once, then the summary naming the two rows not submitted.
    ASSERT_EQ(box.Count(), kRows + 1);
    const QString question =
        QStringLiteral("请确认提交审核部门是否正确，数量 单价 金额 是否吻合，单击确定继续提交！");
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(box.Messages()[std::size_t(i)].prompt, question) << i;
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[120]条记录\r[2]条记录信息不全不能通过审批!"));
    const int lock = g->ColIndex(QStringLiteral("@IsLock"));
    for (int id = 1; id <= kRows; ++id) {
        SCOPED_TRACE(id);
        // Refusal and failure must look the same afterwards: no status, no history, no overview
        // and an unlocked row. The neighbours in the same hundred keep everything.
        const bool kept = id != kRefused && id != kFailing;
        EXPECT_EQ(status("EquipMent", id), kept ? QStringLiteral("等待办理") : QString());
        EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=?"), {id}), kept ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList"), QStringLiteral("ObjID=?"), {id}), kept ? 1 : 0);
        EXPECT_EQ(g->TextMatrix(id + 1, lock), kept ? QStringLiteral("True") : QString());
    }
    // The history keys follow one another: none was lost to the hundred that went again.
    EXPECT_EQ(scalar(QStringLiteral("Select Max(ID) - Min(ID) + 1 From OA_AuthStep")).toInt(), kRows - 2);
    EXPECT_FALSE(conn().InTransaction());
}

TEST_P(BatchAuth, ARecordTwiceInABatchActsOnWhatItsFirstRowWrote) {
    // 甲 decides the first two steps; record 1 is listed twice, record 2 has its overview row already.
    addFlow(7, 5102, QStringLiteral("[所有人]"),
            {{QStringLiteral("初审"), QStringLiteral("甲")},
             {QStringLiteral("复审"), QStringLiteral("甲")},
             {QStringLiteral("终审"), QStringLiteral("乙")}});
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, AuthStepNo, NextAuthMan, "
                        "AuthStatus) Values (1, 'B1', '张三', 7, 0, '甲,', '等待办理'), "
                        "(2, 'B2', '张三', 7, 0, '甲,', '等待办理')"));
    // Record 2 starts with overview row 70, so its pass has to update that row, while record 1
    // needs a new one.
    exec(QStringLiteral("Insert Into OA_FlowAuthList (ID, DBID, ObjID, FlowID, Code, AuthStepNo) "
                        "Values (70, 5102, 2, 7, 'B2', 0)"));
    // Record 1 stands in the first and third rows with record 2 between them, so the repeat is not
    // simply the row before.
    auto g = authGrid({"ID", "BillMan", "FLowID"},
                      {{"", "", ""}, {"1", "张三", "7"}, {"2", "张三", "7"}, {"1", "张三", "7"}}, 1);
    for (int r = 2; r <= 4; ++r)
        mark(g.get(), r, "@AuthPass");
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[3]条记录"));
    const auto number = [&](const char* sql, int id) { return scalar(QString::fromUtf8(sql), {id}).toInt(); };
    // The third row has to start from step 1, as left by the first, and not from the step 0 read
    // ahead. With the old value both rows would end at step 1, and history would hold step 1
    // twice.
    EXPECT_EQ(number("Select AuthStepNo From Equip_ZCIO Where ID=?", 1), 2);
    EXPECT_EQ(number("Select Count(*) From OA_AuthStep Where ObjID=?", 1), 2);
    EXPECT_EQ(number("Select Max(StepNo) From OA_AuthStep Where ObjID=?", 1), 2);
    // The overview of record 1 may still be unwritten when the record comes up again. The result
    // must be one row showing step 2, not one row for each action.
    EXPECT_EQ(number("Select Count(*) From OA_FlowAuthList Where ObjID=?", 1), 1);
    EXPECT_EQ(number("Select AuthStepNo From OA_FlowAuthList Where ObjID=?", 1), 2);
    EXPECT_EQ(number("Select Count(*) From OA_FlowAuthList Where ObjID=?", 2), 1);
    EXPECT_EQ(number("Select AuthStepNo From OA_FlowAuthList Where ID=?", 70), 1);
}

TEST_P(BatchAuth, RowsOfABatchKeepTheirHistoryAndActorsAsSingleActionsDo) {
    // Record 1 has history in another flow and in this one; record 2 none; 丙 acted before.
    for (int id = 1; id <= 2; ++id)
        exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, AuthStepNo, NextAuthMan, "
                            "AuthStatus) Values (?, ?, '张三', 1, 0, '甲,', '等待办理')"),
             {id, QStringLiteral("B%1").arg(id)});
    // Row 40 belongs to another flow of the same record, row 41 has blanks around the name, and
    // row 42 has the same ObjID but another kind. Each tests a different rule for who counts as
    // having acted.
    exec(QStringLiteral(
        "Insert Into OA_AuthStep (ID, DBID, ObjID, FlowID, StepNo, StepName, AuthMan, AuthResult) "
        "Values (40, 5102, 1, 3, 1, '别人的', '丙', '通过'), "
        "(41, 5102, 1, 1, 0, '发起申请', ' 张三 ', '通过'), "
        "(42, 5105, 1, 1, 0, '发起申请', '丁', '通过')"));
    auto g = authGrid({"ID", "BillMan", "FLowID"}, {{"", "", ""}, {"1", "张三", "1"}, {"2", "张三", "1"}}, 1);
    mark(g.get(), 2, "@AuthPass");
    mark(g.get(), 3, "@AuthPass");
    login(QStringLiteral("甲"));
    MsgBoxCapture box;
    mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[2]条记录"));
    const auto text = [&](const char* sql, int id) {
        return scalar(QString::fromUtf8(sql), {id}).toString();
    };
    // 丙 counts although he acted in another flow, 张三 is trimmed, and 丁 is left out because his row
    // is of kind 5105. 甲, who acts now, comes last, and every name ends with a comma.
    EXPECT_EQ(text("Select AuthEdManList From Equip_ZCIO Where ID=?", 1), QStringLiteral("丙,张三,甲,"));
    // Record 2 has no history, so nothing of its neighbour's may slip in from the rows read
    // together.
    EXPECT_EQ(text("Select AuthEdManList From Equip_ZCIO Where ID=?", 2), QStringLiteral("甲,"));
    EXPECT_EQ(text("Select AuthEdManList From OA_FlowAuthList Where ObjID=?", 1),
              QStringLiteral("丙,张三,甲,"));
    EXPECT_EQ(text("Select AuthStepName From Equip_ZCIO Where ID=?", 2), QStringLiteral("部门审核"));
    EXPECT_EQ(text("Select NextAuthMan From Equip_ZCIO Where ID=?", 2), QStringLiteral("乙,"));
    // The new history rows take the next keys in turn.
    EXPECT_EQ(text("Select ObjID From OA_AuthStep Where ID=?", 43), QStringLiteral("1"));
    EXPECT_EQ(text("Select ObjID From OA_AuthStep Where ID=?", 44), QStringLiteral("2"));
    EXPECT_EQ(text("Select StepNo From OA_AuthStep Where ID=?", 44), QStringLiteral("1"));
}

TEST_P(BatchAuth, ARowOfABatchWritesWhatASingleActionWrites) {
    // Records 1 and 2 stand alike; 1 is decided alone, 2 in a batch. Keys, codes and the times
    // (which may fall in another second) aside, the record, its history and its overview come out
    // the same.
    const struct {
        // Step and next describe the record before the decision: how many steps are done and who
        // is awaited. The approver must be the one in next, or the action would be refused.
        const char* name;
        int step;
        const char* approver;
        const char* next;
        bool pass;
    } cases[] = {{"a pass at the first step", 0, "甲", "甲,", true},
                 {"the final pass", 1, "乙", "乙,", true},
                 {"a rejection", 0, "甲", "甲,", false}};
    // Turns each row of a table that belongs to one record into a single text of name=value pairs,
    // in ID order, so that two records can be compared over all their columns, including ones
    // added later.
    const auto rowsOf = [&](const QString& table, const char* key, int id) {
        std::vector<std::string> rows;
        vdb::RecordsetPtr rs = conn().OpenRecordsetP(
            QStringLiteral("Select * From %1 Where %2=? Order By ID").arg(table, QLatin1String(key)), {id});
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList fields;
            for (int f = 0; f < rs->FieldCount(); ++f) {
                const QString name = rs->FieldAt(f).Name;
                // These differ between the two records by construction: their own keys and the
                // codes B1 and B2.
                if (QStringList{"ID", "ObjID", "BillCode", "Code"}.contains(name, Qt::CaseInsensitive))
                    continue;
                const QVariant v = rs->Value(f);
                fields << name + QLatin1Char('=') +
                              (v.typeId() == QMetaType::QDateTime ? QStringLiteral("<time>") : v.toString());
            }
            // Kept as std::string so that a failed comparison prints readable text.
            rows.push_back(fields.join(QLatin1Char(';')).toStdString());
        }
        return rows;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses records 1 and 2 again, so nothing of the case before may remain.
        for (const char* table : {"Equip_ZCIO", "OA_AuthStep", "OA_FlowAuthList"})
            exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        for (int id = 1; id <= 2; ++id) {
            exec(QStringLiteral(
                     "Insert Into Equip_ZCIO (ID, BillCode, BillMan, FlowID, AuthStepNo, NextAuthMan, "
                     "AuthStatus) Values (?, ?, '张三', 1, ?, ?, '等待办理')"),
                 {id, QStringLiteral("B%1").arg(id), c.step, QString::fromUtf8(c.next)});
            // A record already at step 1 needs the history of that step. The rows get keys 11 and
            // 12, one for each record.
            if (c.step > 0)
                exec(QStringLiteral(
                         "Insert Into OA_AuthStep (ID, DBID, ObjID, FlowID, StepNo, StepName, AuthMan, "
                         "AuthResult, NextAuthMan) Values (?, 5102, ?, 1, 1, '部门审核', '甲', '通过', ?)"),
                     {10 + id, id, QString::fromUtf8(c.next)});
        }
        login(QString::fromUtf8(c.approver));
        MsgBoxCapture box;
        const QString result = c.pass ? mdlDoc::kAuthPass : mdlDoc::kAuthReject;
        // Record 1 goes first and alone; the batch below then decides record 2 with the same user,
        // flow and result.
        ASSERT_TRUE(mdlDoc::SaveAuthInfoOne(QStringLiteral("资产入库"), 1, 5102, QStringLiteral("Equip_ZCIO"),
                                            1, result, QString(), QString()));
        auto g = authGrid({"ID", "BillMan", "FLowID"}, {{"", "", ""}, {"2", "张三", "1"}}, 1);
        mark(g.get(), 2, c.pass ? "@AuthPass" : "@AuthNoPass");
        mdlDoc::SaveAuthInfoAll(1, QStringLiteral("资产入库"), g.get(), 5102, QStringLiteral("Equip_ZCIO"));
        EXPECT_EQ(box.LastPrompt(), QStringLiteral("已经提交[1]条记录"));
        const std::vector<std::string> record = rowsOf(QStringLiteral("Equip_ZCIO"), "ID", 1);
        // Ensures there is a row, since front() on an empty vector is undefined.
        ASSERT_EQ(record.size(), 1);
        EXPECT_EQ(rowsOf(QStringLiteral("Equip_ZCIO"), "ID", 2), record);
        // Equality alone would also hold if neither action had written anything; the approver's
        // name shows that the decision reached the record.
        EXPECT_NE(record.front().find(std::string("AuthMan=") + c.approver), std::string::npos)
            << record.front();
        EXPECT_EQ(rowsOf(QStringLiteral("OA_AuthStep"), "ObjID", 2),
                  rowsOf(QStringLiteral("OA_AuthStep"), "ObjID", 1));
        const std::vector<std::string> overview = rowsOf(QStringLiteral("OA_FlowAuthList"), "ObjID", 1);
        // Guards against two empty results comparing equal: a decision has to leave exactly one
        // overview row.
        ASSERT_EQ(overview.size(), 1);
        EXPECT_EQ(rowsOf(QStringLiteral("OA_FlowAuthList"), "ObjID", 2), overview);
    }
}

TEST(BatchAuthMarks, TheMarksRowGoesOnTopOfApprovalAndOpenLists) {
    // Each case gives the state, the status chosen for the list, and whether a marks row is
    // expected. State 0 appears twice because there the status decides: a list of unsubmitted
    // records gets the row, a list of waiting ones does not.
    for (const auto& [state, nav, marksRow] :
         {std::tuple{1, QString(), true}, std::tuple{0, QStringLiteral("未提交/未通过"), true},
          std::tuple{0, QStringLiteral("等待办理"), false},
          std::tuple{2, QStringLiteral("办理审结"), false}}) {
        auto g = authGrid({"ID", "Name"}, {{"1", "甲"}, {"2", "乙"}, {"3", "丙"}}, state == 1 ? 1 : 0);
        // Ticks every mark the grid has before the call, so that the check for False below proves
        // they were cleared.
        for (int r = 1; r < g->Rows(); ++r)
            for (const char* key : {"@AuthPass", "@AuthNoPass", "@AuthSubmit"})
                if (g->ColIndex(QString::fromLatin1(key)) > 0) mark(g.get(), r, key);
        // Grid row 2 holds record 2. A row put on top moves that record to row 3, and the current
        // row has to move with it.
        g->SetRow(2);
        mdlDoc::InitGridAuthCols(state, g.get(), 5102, QString(), nav);
        const int id = g->ColIndex(QStringLiteral("ID"));
        // Heading and three records make 4 rows; the marks row makes 5.
        EXPECT_EQ(g->Rows(), marksRow ? 5 : 4) << state << nav.toStdString();
        EXPECT_EQ(g->TextMatrix(g->Row(), id), QStringLiteral("2")); // still on the same record
        // Row 1 has no ID when it is the marks row; otherwise it is still the first record.
        EXPECT_EQ(g->TextMatrix(1, id), marksRow ? QString() : QStringLiteral("1"));
        const int submit = g->ColIndex(QStringLiteral("@AuthSubmit"));
        if (submit > 0) {
            // Submitting is offered only where the marks row is; in the other lists the column
            // stays in the grid but hidden.
            EXPECT_EQ(g->ColHidden(submit), !marksRow);
        }
        for (int r = 1; r < g->Rows(); ++r)
            for (const char* key : {"@AuthPass", "@AuthNoPass", "@AuthSubmit"}) {
                const int c = g->ColIndex(QString::fromLatin1(key));
                if (c > 0) {
                    // The text must be False, not blank, and this includes the marks row just
                    // added.
                    EXPECT_EQ(g->TextMatrix(r, c), QStringLiteral("False"));
                }
            }
        if (marksRow) {
            // Read in the last column, to show the colour runs across the whole row. Compared as a
            // 64-bit number because the value does not fit a signed 32-bit one.
            EXPECT_EQ(g->Cell(vgrid::CellSetting::BackColor, 1, g->Cols() - 1).toLongLong(), 0x80000018LL);
        }
    }
}

// Needed for the TEST_P cases only; BatchAuthMarks is a plain TEST and works on a grid without the
// database fixture.
VR_INSTANTIATE_DB_TEST(BatchAuth);
