// Deleting records from a list grid with their dependants in one transaction, and the rule that
// says who may change or delete a record.
#include "approval_fixture.h"
#include "core/shared_records.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_delete.h"
#include "support/fail_each_statement.h"

#include <memory>

using namespace approvaltest;

namespace {

// A list grid with ID, Code and Name columns and one row per record, rows selectable one by one.
std::unique_ptr<FlexGrid> listGrid(const QList<QStringList>& rows,
                                   const QStringList& keys = {"ID", "Code", "Name"}) {
    auto g = MakeGrid(keys, rows);
    g->SetSelectionMode(vgrid::SelMode::ListBox);
    return g;
}

} // namespace

// The fixture behind the deletion tests: SetUp builds the extra tables, grants the rights and
// seeds the records, then a test marks grid rows with select and runs del. Each call that may
// raise a message needs a MsgBoxCapture in scope, because that object gives the answer to the
// question and keeps the prompts for the checks.
class RecordDelete : public ApprovalDbTest {
protected:
    void SetUp() override {
        ApprovalDbTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Att_A and Att_B name their record by RecID together with DBID, while Att_C can name it
        // either by BillCode or by PID. The three tables let the tests tell these kinds of link
        // apart.
        ASSERT_NO_FATAL_FAILURE(
            MakeSchema("table Att_A\n    ID long key\n    RecID long\n    DBID long\n"
                       "table Att_B\n    ID long key\n    RecID long\n    DBID long\n"
                       "table Att_C\n    ID long key\n    BillCode text\n    PID long\n"));
        // Two places in the rights string matter to these tests: an X in the fourth refuses
        // deletion, an X in the fifth takes away the approval right. This one has A in both.
        grant(1137, QStringLiteral("AAAAAAAXX"));
        ASSERT_NO_FATAL_FAILURE(seed());
        // Equip_MX has no row in SysTblRelD, so its rows can be found through this property tab
        // alone, by ObjID.
        tabs.append(clsProp());
        tabs.back().TableName = QStringLiteral("Equip_MX");
    }
    std::unique_ptr<FlexGrid> grid;
    QList<clsProp> tabs;
    // Four records with related rows, history and overview rows, and their list grid.
    void seed() {
        // The tables are emptied first because the failure test seeds again in every round, and
        // the fixed IDs below would otherwise collide with rows left from the round before.
        for (const char* t : {"Equip_ZCIO", "SysTblRelD", "Att_A", "Att_B", "Equip_FS", "Equip_MX",
                              "OA_AuthStep", "OA_FlowAuthList", "Sys_Log"})
            exec(QStringLiteral("Delete From ") + QLatin1String(t));
        exec(QStringLiteral(
            "Insert Into Equip_ZCIO (ID, BillCode, BillMan) Values (1,'E001','张三'),(2,'E002','张三'),"
            "(3,'E003','张三'),(4,'E004','张三')"));
        // The first relation lists two tables parted by a bar and needs both keys to match, RecID
        // and DBID. The second leaves RelKey2 empty, so Equip_FS is matched by PID alone.
        exec(
            QStringLiteral("Insert Into SysTblRelD (TableName, RelKey, RelKey2, TableRel) Values "
                           "('Equip_ZCIO','RecID','DBID','Att_A|Att_B'),('Equip_ZCIO','PID','','Equip_FS')"));
        // Row 2 points at record 1 but carries DBID 6000. Deleting record 1 as kind 5102 must
        // leave it, which shows that the second key is honoured.
        exec(QStringLiteral("Insert Into Att_A (ID, RecID, DBID) Values (1,1,5102),(2,1,6000),(3,4,5102)"));
        exec(QStringLiteral("Insert Into Att_B (ID, RecID, DBID) Values (1,2,5102),(2,3,5102)"));
        exec(QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID) Values (1,1,0),(2,2,0),(3,4,0)"));
        exec(QStringLiteral("Insert Into Equip_MX (ID, ObjID) Values (1,1),(2,3),(3,4)"));
        // Each record gets one history row and one overview row under kind 5102, with the row's ID
        // equal to the record's, so the remaining counts can be compared directly with the records
        // left.
        for (int id : {1, 2, 3, 4}) {
            exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID) Values (?,5102,1,?)"),
                 {id, id});
            exec(QStringLiteral("Insert Into OA_FlowAuthList (ID, DBID, FlowID, ObjID) Values (?,5102,1,?)"),
                 {id, id});
        }
        // A new grid drops any selection and any removed rows of the previous one, so seeding
        // restores the screen as well as the database.
        grid = listGrid(
            {{"1", "E001", "水泵"}, {"2", "E002", "电机"}, {"3", "E003", "阀门"}, {"4", "E004", "管道"}});
    }
    // Adds to the selection without clearing it. Row 0 holds the headings, so in the seeded grid
    // row r shows the record with ID r.
    void select(std::initializer_list<int> rows) {
        for (int r : rows)
            grid->SetIsSelected(r, true);
    }
    // Deletes the selected rows as kind 5102 under command 1137, with the Equip_MX tab and no
    // child table. It returns nothing, so tests judge the result by table counts, grid rows and
    // captured messages.
    void del() {
        mdlDoc::ObjectDel(5102, 1137, grid.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
    }
};

TEST_P(RecordDelete, SelectedRecordsGoWithTheirDependantsHistoryAndLogLines) {
    select({1, 2, 3});
    MsgBoxCapture box(vbYes);
    del();
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 1);
    EXPECT_EQ(count(QStringLiteral("Att_A")), 2); // the other kind's row and record 4's stay
    // Both Att_B rows belong to selected records, 2 and 3, so none is left.
    EXPECT_EQ(count(QStringLiteral("Att_B")), 0);
    // The rows with PID 1 and 2 go and the one with PID 4 stays.
    EXPECT_EQ(count(QStringLiteral("Equip_FS")), 1);
    EXPECT_EQ(count(QStringLiteral("Equip_MX")), 1); // by ObjID, as a property tab
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 1);
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList")), 1);
    EXPECT_EQ(grid->Rows(), 2);
    // Column 0 is the fixed one, so column 2 is Code. Record 4 has moved up to the first row below
    // the headings.
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("E004"));
    // one line per record, forced although operation logging is off, last selected first
    vdb::RecordsetPtr log =
        conn().OpenRecordset(QStringLiteral("Select BillCode, Operation, Action From Sys_Log Order By ID"));
    QStringList lines;
    for (; log && !log->EOF_(); log->MoveNext())
        lines << log->Value(0).toString() + QLatin1Char('/') + log->Value(1).toString() + QLatin1Char('/') +
                     log->Value(2).toString();
    // The action text joins the operation, the code and the name. The seed stores no name in
    // Equip_ZCIO, so the name in the log can only come from the grid row.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("E003/删除/删除E003阀门"), QStringLiteral("E002/删除/删除E002电机"),
                           QStringLiteral("E001/删除/删除E001水泵")}));
}

// Two users delete one record from their lists; a third adds a record in between, which takes the
// freed ID, with lines of its own. The later delete finds its record gone and touches nothing else.
TEST_P(RecordDelete, ADeleteFindingItsRecordGoneTakesNothingWithIt) {
    // The code column carries the table's own field name here. ID 4 will exist again, so the ID
    // cannot show that the record was replaced; the code in the row, E004 against the stored E005,
    // can.
    const QStringList keys{"ID", "BillCode", "Name"};
    auto theirs = listGrid({{"4", "E004", "管道"}}, keys);
    // Filled before the first delete runs, so this list still shows record 4 after the other user
    // has removed it.
    auto mine = listGrid({{"4", "E004", "管道"}, {"3", "E003", "阀门"}}, keys);
    theirs->SetIsSelected(1, true);
    {
        MsgBoxCapture box(vbYes);
        mdlDoc::ObjectDel(5102, 1137, theirs.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
    }
    // The rest of the test means something only if the first delete really freed ID 4.
    ASSERT_EQ(count(QStringLiteral("Equip_ZCIO"), QStringLiteral("ID=4")), 0);
    // The newcomer takes ID 4 and gets its own attachment, detail and history rows, each with row
    // ID 9. A later delete going by ID alone would match all of them.
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillCode, BillMan) Values (4,'E005','王五')"));
    exec(QStringLiteral("Insert Into Att_A (ID, RecID, DBID) Values (9,4,5102)"));
    exec(QStringLiteral("Insert Into Equip_FS (ID, PID, ObjID) Values (9,4,0)"));
    exec(QStringLiteral("Insert Into OA_AuthStep (ID, DBID, FlowID, ObjID) Values (9,5102,1,4)"));
    // Taken after the first delete, so its log line is already in the number and any further line
    // would come from the later deletes.
    const int logLines = count(QStringLiteral("Sys_Log"));
    mine->SetIsSelected(1, true);
    {
        MsgBoxCapture box(vbYes);
        mdlDoc::ObjectDel(5102, 1137, mine.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
        // The user has to be told that the record no longer exists, and which one it was, by the
        // code the list showed.
        EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("已不存在"))) << box.LastPrompt().toStdString();
        EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("E004")));
    }
    EXPECT_EQ(scalar(QStringLiteral("Select BillCode From Equip_ZCIO Where ID=4")).toString(),
              QStringLiteral("E005"));
    // One row is the newcomer's. Zero would mean the later delete took it, two that the first
    // delete had left the old record's row behind.
    EXPECT_EQ(count(QStringLiteral("Att_A"), QStringLiteral("RecID=4")), 1);
    EXPECT_EQ(count(QStringLiteral("Equip_FS"), QStringLiteral("PID=4")), 1);
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=4")), 1);
    EXPECT_EQ(count(QStringLiteral("Sys_Log")), logLines);
    EXPECT_EQ(mine->Rows(), 2); // the row of the record that is gone goes too

    // Both at once: the other user's delete of record 3 is under way when this one's runs.
    vrtest::OtherSession other(
        *db, [](Vollex11Conn& c) { c.ExecuteOrRaise(QStringLiteral("Delete From Equip_ZCIO Where ID=3")); });
    // Without this wait the delete below could run first, find record 3 still there and remove it
    // in the ordinary way, so the case of two deletes at once would not be tested.
    other.WaitStarted();
    // Record 3 was in row 2 and moved up when the row of E004 was removed.
    mine->SetIsSelected(1, true);
    {
        MsgBoxCapture box(vbYes);
        mdlDoc::ObjectDel(5102, 1137, mine.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
        EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("E003"))) << box.LastPrompt().toStdString();
    }
    EXPECT_EQ(other.Finish(), QString());
    // The other session's statement removes only the main record, so the attachment row is still
    // there unless this delete touched it.
    EXPECT_EQ(count(QStringLiteral("Att_B"), QStringLiteral("RecID=3")), 1); // the other user's to delete
    EXPECT_EQ(count(QStringLiteral("Sys_Log")), logLines);
}

// Makes the statements of one deletion fail in turn. After each failure the database must be
// either as seeded or as after a complete deletion, with nothing in between.
TEST_P(RecordDelete, AFailureAtAnyStatementDeletesAllOrNothing) {
    // Sums the seven tables a deletion can reduce. The log is counted separately, because it grows
    // when records go. The seed gives 4+3+2+3+3+4+4 = 23 rows.
    const auto total = [&] {
        return count(QStringLiteral("Equip_ZCIO")) + count(QStringLiteral("Att_A")) +
               count(QStringLiteral("Att_B")) + count(QStringLiteral("Equip_FS")) +
               count(QStringLiteral("Equip_MX")) + count(QStringLiteral("OA_AuthStep")) +
               count(QStringLiteral("OA_FlowAuthList"));
    };
    const int before = total();
    // Whole: both records with everything of theirs and both log lines.
    const auto deletedWhole = [&] {
        EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 2);
        // Records 2 and 3 account for ten rows: two records, two in Att_B, one in Equip_FS, one in
        // Equip_MX, two history and two overview rows. They have none in Att_A, so 13 of the 23
        // remain.
        EXPECT_EQ(total(), before - 10);
        EXPECT_EQ(count(QStringLiteral("Sys_Log")), 2);
    };
    // Held outside the callbacks because prepare creates a capture for the round and afterFailure
    // reads its count later.
    std::unique_ptr<MsgBoxCapture> box;
    const int failures =
        vrtest::FailEachStatementInTurn(conn(), {.prepare =
                                                     [&] {
                                                         // The old capture has to end before the new one
                                                         // begins. Assignment alone would construct the new
                                                         // one while the old one is still alive.
                                                         box.reset();
                                                         ASSERT_NO_FATAL_FAILURE(seed());
                                                         select({2, 3});
                                                         box = std::make_unique<MsgBoxCapture>(vbYes);
                                                     },
                                                 .op =
                                                     [&] {
                                                         del();
                                                         // del reports nothing, so the grid tells whether it
                                                         // worked: five rows with the headings before, three
                                                         // after both records are gone.
                                                         return grid->Rows() < 5;
                                                     },
                                                 .afterFailure =
                                                     [&](int n) {
                                                         EXPECT_EQ(total(), before);
                                                         // The seed empties the log, so a single line here
                                                         // would mean that a log line outlived the deletion
                                                         // it describes.
                                                         EXPECT_EQ(count(QStringLiteral("Sys_Log")), 0);
                                                         // the refusal, or the question and the failure
                                                         EXPECT_EQ(box->Count(), n <= 2 ? 1 : 2);
                                                     },
                                                 .afterPassedOver = [&](int) { deletedWhole(); },
                                                 .maxRounds = 40});
    deletedWhole();
    box.reset();
    // Guards the test itself: if only a few statements had been made to fail, the checks above
    // would have proved little.
    EXPECT_GT(failures, 10);
}

TEST_P(RecordDelete, NothingHappensWithoutASelectionARightOrAConfirmation) {
    {
        MsgBoxCapture box(vbYes);
        // With no row selected the call ends before any message, so not even the question appears.
        del();
        EXPECT_EQ(box.Count(), 0);
    }
    // This selection serves the rest of the test, since no call deletes the record before the last
    // one.
    select({1});
    {
        MsgBoxCapture box(vbNo);
        del();
        EXPECT_EQ(box.Count(), 1);
    }
    // The X in the fourth place withdraws the right to delete. The answer would be yes, so the
    // single message below is the refusal and not the question.
    grant(1137, QStringLiteral("AAAXAAAXX"));
    {
        MsgBoxCapture box(vbYes);
        del();
        EXPECT_EQ(box.Count(), 1); // the refusal
    }
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 4);
    EXPECT_EQ(grid->Rows(), 5);
    // command id 0 stands for the list window's command 1133, whose rights apply
    grant(1133, QStringLiteral("AAAXAAAXX"));
    MsgBoxCapture box(vbYes);
    mdlDoc::ObjectDel(5102, 0, grid.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 4);
    // Command 1137 is still without the right at this point. The deletion that follows can
    // therefore succeed only because command id 0 is checked against 1133.
    grant(1133, QStringLiteral("AAAAAAAXX"));
    mdlDoc::ObjectDel(5102, 0, grid.get(), QStringLiteral("Equip_ZCIO"), true, tabs, QString());
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 3);
}

// With no relations defined and no tabs passed, the history and overview rows must still go, and
// the child table named in the last argument is cleaned by code and by ID.
TEST_P(RecordDelete, HistoryGoesAlsoWithoutRelationsAndChildRowsByCodeAndID) {
    exec(QStringLiteral("Delete From SysTblRelD"));
    // Row 1 matches record 2 by its code only and row 2 by its PID only. Row 3 belongs to record 1
    // and row 4 to no seeded record, so two rows must remain.
    exec(QStringLiteral(
        "Insert Into Att_C (ID, BillCode, PID) Values (1,'E002',0),(2,'',2),(3,'E001',1),(4,'X',9)"));
    select({2});
    MsgBoxCapture box(vbYes);
    mdlDoc::ObjectDel(5102, 1137, grid.get(), QStringLiteral("Equip_ZCIO"), true, {},
                      QStringLiteral("Att_C"));
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 3);
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep"), QStringLiteral("ObjID=2")), 0);
    EXPECT_EQ(count(QStringLiteral("OA_FlowAuthList"), QStringLiteral("ObjID=2")), 0);
    // One of these rows points at record 2, yet it stays, because the relation that would have led
    // to it was removed above.
    EXPECT_EQ(count(QStringLiteral("Att_B")), 2);
    EXPECT_EQ(count(QStringLiteral("Att_C")), 2);
    EXPECT_EQ(count(QStringLiteral("Att_C"), QStringLiteral("ID In (1,2)")), 0);
}

// Many rows at once: the rule reads the records a chunk at a time, and one record under approval
// in the last chunk still refuses the whole deletion; allowed, every record goes with one log line
// each, their keys in a run after the log's largest, and the grid keeps only the rows not selected.
TEST_P(RecordDelete, ManyRowsAreCheckedAndDeletedAsOne) {
    exec(QStringLiteral("Delete From Equip_ZCIO"));
    // Gives the log a largest key of 40, so the new lines have to start at 41.
    exec(
        QStringLiteral("Insert Into Sys_Log (ID, BillCode, Action, Operation) Values (40, 'old', 'x', 'x')"));
    constexpr int kRows = 603;
    QList<QStringList> shown;
    {
        vdb::TransGuard trans(conn());
        for (int id = 1; id <= kRows; ++id) {
            // Record 550 alone carries 提交, the result the edit rule refuses to a user without the
            // approval right.
            exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillCode, BillMan, AuthStatus, AuthResult) "
                                "Values (?,?,'张三','',?)"),
                 {id, QStringLiteral("E%1").arg(id), id == 550 ? QStringLiteral("提交") : QString()});
            shown << QStringList{QString::number(id), QStringLiteral("E%1").arg(id), QStringLiteral("件")};
        }
        ASSERT_TRUE(trans.Commit());
    }
    grid = listGrid(shown);
    // Row 7 is left out in the middle of the selection, so the grid has to remove rows on both
    // sides of it and keep the right one. That leaves 602 rows selected.
    for (int r = 1; r <= kRows; ++r)
        if (r != 7) grid->SetIsSelected(r, true);
    grant(1137, QStringLiteral("AAAAXAAXX")); // no approval right: records under approval are refused
    {
        MsgBoxCapture box(vbYes);
        del();
        // One message, and its text is the refusal: the rule is checked for the whole selection
        // before the user is asked to confirm.
        EXPECT_EQ(box.Count(), 1);
        EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("已提交审核")))
            << box.LastPrompt().toStdString();
    }
    // Nothing has gone, not even the 549 records ahead of the refused one.
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), kRows);
    EXPECT_EQ(grid->Rows(), kRows + 1);
    // The only change between the two attempts, so the second one succeeds because no selected
    // record is under approval any longer.
    exec(QStringLiteral("Update Equip_ZCIO Set AuthResult='' Where ID=550"));
    {
        MsgBoxCapture box(vbYes);
        del();
        EXPECT_EQ(box.Count(), 1) << box.LastPrompt().toStdString(); // the question only
    }
    EXPECT_EQ(count(QStringLiteral("Equip_ZCIO")), 1);
    EXPECT_EQ(count(QStringLiteral("Sys_Log"), QStringLiteral("Operation='删除'")), kRows - 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Min(ID) From Sys_Log Where Operation='删除'")).toInt(), 41);
    // The keys run without a gap from 41 to 40 + 602 = 642, one for each deleted record.
    EXPECT_EQ(scalar(QStringLiteral("Select Max(ID) From Sys_Log")).toInt(), 40 + kRows - 1);
    // the last selected row's line first, as the rows go
    EXPECT_EQ(scalar(QStringLiteral("Select BillCode From Sys_Log Where ID=41")).toString(),
              QStringLiteral("E%1").arg(kRows));
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("E7"));
}

// Calls the edit rule directly, once for each combination of record, approval right and
// own-records setting, and then checks the wording of its two refusals for records.
TEST_P(RecordDelete, TheEditRuleMatrix) {
    exec(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name) Values (1,0,'ADMIN'),(3,0,'李四')"));
    // Record 11 waits at a step, 12 is submitted, 13 was turned down, 14 was made by another user
    // and is not in a flow, and 15 has no maker.
    exec(QStringLiteral(
        "Insert Into Equip_ZCIO (ID, BillMan, AuthStatus, AuthResult) Values (11,'张三','等待办理','通过'),"
        "(12,'张三','','提交'),(13,'张三','','未通过'),(14,'李四','',''),(15,'','','')"));
    // approver selects the rights string for command 1137, onlyMe is written to the session
    // setting, and allowed is the answer expected from the rule.
    struct Case {
        const char* table;
        int id;
        bool approver;
        int onlyMe;
        bool allowed;
    };
    // ADMIN is refused even to an approver. Records 11 and 12 are refused without the approval
    // right, while 13 is free again. Record 14 is refused only when onlyMe is 1 and the right is
    // missing. A record without a maker, an unknown ID and an unknown table are allowed.
    const Case cases[] = {
        {"Sys_Users", 1, true, 0, false},    {"Sys_Users", 3, false, 0, true},
        {"Equip_ZCIO", 11, false, 0, false}, {"Equip_ZCIO", 12, false, 0, false},
        {"Equip_ZCIO", 13, false, 0, true},  {"Equip_ZCIO", 11, true, 1, true},
        {"Equip_ZCIO", 14, false, 1, false}, {"Equip_ZCIO", 14, false, 0, true},
        {"Equip_ZCIO", 15, false, 1, true},  {"Equip_ZCIO", 14, true, 1, true},
        {"Equip_ZCIO", 99, false, 1, true},  {"NoSuchTable", 1, false, 1, true},
    };
    for (const Case& c : cases) {
        grant(1137, c.approver ? QStringLiteral("AAAAAAAXX") : QStringLiteral("AAAAXAAXX"));
        // The setting belongs to the whole session, so each case writes it, zero included, and
        // does not inherit the value of the case before.
        gSession.OnlyOperMe = c.onlyMe;
        MsgBoxCapture box;
        EXPECT_EQ(mdlDoc::IsCanEditDelRs(1137, c.id, QString::fromLatin1(c.table)), c.allowed)
            << c.table << c.id;
        // A refusal explains itself in exactly one message, and a permitted record raises none.
        EXPECT_EQ(box.Count(), c.allowed ? 0 : 1) << c.table << c.id;
    }
    MsgBoxCapture box;
    grant(1137, QStringLiteral("AAAAXAAXX"));
    EXPECT_FALSE(mdlDoc::IsCanEditDelRs(1137, 11, QStringLiteral("Equip_ZCIO")));
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("已提交审核，不能修改或删除！\r如果想要删除该记录，除非取得相应的审核权限\r"
                             "或请下阶段审核不通过退回，修改后重新提交！"));
    gSession.OnlyOperMe = 1;
    // Record 14 is in no flow, so the reason given is its maker, whose name the message takes from
    // the record.
    EXPECT_FALSE(mdlDoc::IsCanEditDelRs(1137, 14, QStringLiteral("Equip_ZCIO")));
    EXPECT_EQ(
        box.LastPrompt(),
        QStringLiteral(
            "该单据由[李四]制作，只有具有审核权限能够修改其他人的信息，无审核权限只能修改自己的信息！"));
}

TEST_P(RecordDelete, EmptyRowsGoAfterTheRightWithoutAQuestionAndTheRestIsRenumbered) {
    // Rows 2 and 4 have no name and are the ones to go. The order numbers run from 1 to 4, so
    // their removal leaves a gap to close.
    exec(QStringLiteral(
        "Insert Into Equip_Type (ID, Name, OrderNo) Values (1,'甲',1),(2,'',2),(3,'丙',3),(4,'',4)"));
    auto g = listGrid({{"1", "甲"}, {"2", ""}, {"3", "丙"}, {"4", ""}}, {"ID", "Name"});
    grant(1133, QStringLiteral("AAAXAAAXX"));
    {
        // The call takes no command id, and the refusal shows that it goes by the rights of
        // command 1133. The capture would answer yes, so nothing but the missing right stops it.
        MsgBoxCapture box(vbYes);
        mdlDoc::ObjectDelNull(g.get(), QStringLiteral("Equip_Type"), QStringLiteral("Name"));
        EXPECT_EQ(box.Count(), 1);
        EXPECT_EQ(count(QStringLiteral("Equip_Type")), 4);
    }
    grant(1133, QStringLiteral("AAAAAAAXX"));
    // The capture answers no. Had a question been asked, the rows would still be there, so their
    // deletion below also shows that none was put.
    MsgBoxCapture box(vbNo);
    // A grid without the field's column: nothing deleted, nothing renumbered.
    mdlDoc::ObjectDelNull(g.get(), QStringLiteral("Equip_Type"), QStringLiteral("Remark"));
    EXPECT_EQ(count(QStringLiteral("Equip_Type")), 4);
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNo From Equip_Type Where ID=3")).toInt(), 3);
    mdlDoc::ObjectDelNull(g.get(), QStringLiteral("Equip_Type"), QStringLiteral("Name"));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(count(QStringLiteral("Equip_Type")), 2);
    EXPECT_EQ(g->Rows(), 3);
    // Record 3 moves from order number 3 to 2, since the empty row before it is gone.
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNo From Equip_Type Where ID=3")).toInt(), 2);
}

// Parameterised tests run only once their suite is instantiated, so the cases above depend on this
// line.
VR_INSTANTIATE_DB_TEST(RecordDelete);
