// The equipment effects of a saved custody record on both engines: a window of the kind with its
// fields and page lines, its effects run as the save runs them (inside one transaction), and the
// ledger read back. Receipt, issue, transfer (each field present or not) and scrap (with and without
// removal, OK and Cancel); a failure at any statement of a scrap leaves nothing written.
#include "data/material_line.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "records/rules/calc_prop.h"
#include "records/rules/rel_dispatch.h"
#include "rules_fixture.h"
#include "support/fail_each_statement.h"

#include <QFile>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// Builds an input window of a given kind in memory, runs the equipment effects of saving it, and
// reads the ledger and its side tables back. SetUp files three pieces of equipment, window() makes
// the form with its text fields and page lines, and run() asks the questions and then applies the
// effects in one transaction. The fixture holds one window at a time, and the effects take their
// input from its fields, its lines and its mlng members. Requisitions go a step further:
// CalcPropAfterSave makes them after run().
class CalcPropTest : public rulestest::RulesAccountSetTest {
protected:
    std::unique_ptr<dlgInputEx> w;

    void SetUp() override {
        RulesAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // AmountIn 99 on the first two is a deliberately false figure: a recount turns it into 0,
        // so an unchanged 99 shows that none took place.
        exec(QStringLiteral(
            "Insert Into EquipMent (ID, Code, ProjName, Address, UseState, BGMan, UseDepartMent, "
            "GroupID, AmountIn) Values (1, 'E1', '工地', '一号', '在用', '老王', '旧部', 3, 99), "
            "(2, 'E2', '工地', '二号', '在用', '老李', '旧部', 3, 99), "
            "(3, 'E3', '工地', '三号', '完好', '老张', '旧部', 3, 0)"));
    }
    void TearDown() override {
        // The window goes before the base class takes down the account set it was working on.
        w.reset();
        RulesAccountSetTest::TearDown();
    }
    // A window of the kind with text fields (code=text) and a page of the keys and lines.
    dlgInputEx& window(long kind, const QList<QPair<QString, QString>>& fields, const QStringList& keys,
                       const QList<QStringList>& lines) {
        // This destroys the window of the previous call, so a reference returned earlier must not
        // be used after the next call.
        w = std::make_unique<dlgInputEx>();
        w->mlngGridType = kind;
        w->mCtrlItems = std::make_unique<ControlItems>();
        // The widget that carries the controls has the window as parent and is deleted with it.
        w->mCtrlItems->SetForm(w.get(), new QWidget(w.get()));
        for (const auto& [code, text] : fields) {
            w->mCtrlItems->AddCtrl(CtrlType::TextBox, code, code, 0, 0, 1000, 300);
            w->mCtrlItems->GetItem(code)->SetText(text);
        }
        vgrid::FlexGrid* g = w->grdPage;
        g->SetCols(int(keys.size()) + 1);
        g->SetFixedRows(1);
        g->SetRows(1 + int(lines.size()));
        for (int c = 0; c < keys.size(); ++c)
            g->SetColKey(c + 1, keys[c]);
        // A line may be shorter than the keys; its remaining cells are simply not set.
        for (int r = 0; r < lines.size(); ++r)
            for (int c = 0; c < lines[r].size(); ++c)
                g->SetTextMatrix(r + 1, c + 1, lines[r][c]);
        return *w;
    }
    // As the save runs them: the questions first, then the effects in one transaction.
    void run() {
        // The question comes before the transaction opens, so no transaction waits for the user's
        // answer. CalcProp then acts on what was answered for this same window.
        mdlDoc::CalcPropAsk(*w);
        vdb::RunInTransaction(conn(), [&] { mdlDoc::CalcProp(*w); });
    }
    // The final argument writes a Null out as the word null, as in 完好|null, so a value that was
    // not set can be told from an empty text.
    QStringList equipment(const char* columns) {
        return rows(QStringLiteral("Select %1 From EquipMent Order By ID").arg(QString::fromLatin1(columns)),
                    true);
    }
};

TEST_P(CalcPropTest, AReceiptReturnsEachLineToTheBaseInItsStateAndAnIssueRecounts) {
    window(6073, {{"BillDate", "2024-06-01"}}, {"ObjID", "IOState"}, {{"1", "完好"}, {"2", "在修"}});
    run();
    // Both lines go to 基地, each with the state of its own IOState cell, and their amounts are
    // counted anew. Equipment 3 has no line and keeps its place.
    EXPECT_EQ(equipment("ProjName, Address, UseState, AmountIn"),
              (QStringList{"基地|基地|完好|0", "基地|基地|在修|0", "工地|三号|完好|0"}));
    // The false figure goes back on all three, so the next check shows that the issue recounts the
    // equipment on its line and leaves the other two at 99.
    exec(QStringLiteral("Update EquipMent Set AmountIn=99"));
    window(6027, {{"BillDate", "2024-06-01"}}, {"ObjID"}, {{"3"}});
    run();
    EXPECT_EQ(equipment("AmountIn"), (QStringList{"99", "99", "0"}));
}

TEST_P(CalcPropTest, ATransferMovesKeeperDepartmentAndGroupOnlyWhenCompleted) {
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> fields;
        int group;         // -1: no group field; 0: a group field without a choice
        const char* after; // BGMan|UseDepartMent|GroupID|DBState of equipment 1
    };
    // The two missing fields are not treated alike: without NewDepartMent the old department
    // stays, while without NewBGMan the keeper is emptied, just as with an empty field. A pending
    // transfer writes DBState and nothing else, and without a DBState field nothing is written at
    // all.
    const Case cases[] = {
        {"pending",
         {{"DBState", "审批中"}, {"NewBGMan", "新人"}, {"NewDepartMent", "新部"}},
         7,
         "老王|旧部|3|审批中"},
        {"completed",
         {{"DBState", "已完成"}, {"NewBGMan", "新人"}, {"NewDepartMent", "新部"}},
         7,
         "新人|新部|7|已完成"},
        {"no department field", {{"DBState", "已完成"}, {"NewBGMan", "新人"}}, -1, "新人|旧部|3|已完成"},
        {"no keeper field", {{"DBState", "已完成"}, {"NewDepartMent", "新部"}}, -1, "|新部|3|已完成"},
        {"empty keeper", {{"DBState", "已完成"}, {"NewBGMan", ""}}, 0, "|旧部|3|已完成"},
        {"no state field", {{"NewBGMan", "新人"}}, 7, "老王|旧部|3|在用态"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share equipment 1, so its four values are put back before each one.
        exec(QStringLiteral(
            "Update EquipMent Set BGMan='老王', UseDepartMent='旧部', GroupID=3, DBState='在用态' "
            "Where ID=1"));
        dlgInputEx& win = window(6053, c.fields, {"ObjID"}, {{"1"}});
        // window() makes text boxes alone, so the group's tree combo is added afterwards.
        if (c.group >= 0) {
            win.mCtrlItems->AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"), QStringLiteral("分组"),
                                    0, 0, 1000, 300);
            auto* combo = win.mCtrlItems->GetItem(QStringLiteral("GroupID"))->cmbTree.data();
            ASSERT_TRUE(combo);
            combo->addItem(QStringLiteral("七组"));
            // The group's number is taken from the key, not from the caption: 7K stands for group
            // 7.
            combo->setItemData(0, QStringLiteral("7K"), mdlIndex::KeyRole);
            // Index -1 leaves the combo without a choice, and the old group 3 must then survive.
            combo->setCurrentIndex(c.group > 0 ? 0 : -1);
        }
        run();
        EXPECT_EQ(
            rows(QStringLiteral("Select BGMan, UseDepartMent, GroupID, DBState From EquipMent Where ID=1"))
                .value(0),
            QString::fromUtf8(c.after));
        EXPECT_EQ(equipment("BGMan").value(1), QStringLiteral("老李")); // no line, no change
    }
}

TEST_P(CalcPropTest, AScrapMarksItsLinesAndRemovesThemOnlyAfterOK) {
    // Equipment 2 already has a filed copy with ID 50 and equipment 1 has none, so the test covers
    // both updating a copy and adding one.
    exec(QStringLiteral("Insert Into Equip_BF (ID, ObjID, UseState) Values (50, 2, '在用')"));
    const QStringList keys{"ObjID", "Code", "UseState", "DelReason"};
    const QList<QStringList> lines{{"1", "E1", "完好", "老化"}, {"2", "E2", "损坏", "事故"}};
    const QString today = QDate(2024, 12, 31).toString("yyyy-MM-dd");

    // Without removal: marked in the ledger and in the filed copies, nothing asked or removed.
    window(6074, {{"DelFlag", "0"}}, keys, lines);
    run();
    EXPECT_EQ(boxes.Count(), 0);
    // The line in good state becomes 待报废, while 损坏 on the other line is kept. The third one has no
    // line and gets no reason.
    EXPECT_EQ(equipment("UseState, DelReason"), (QStringList{"待报废|老化", "损坏|事故", "完好|null"}));
    EXPECT_EQ(date(QStringLiteral("Select DelDate From EquipMent Where ID=2")), today);
    // Marking updates the copy that exists but files no new one for equipment 1.
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, UseState, DelReason From Equip_BF")),
              QStringList{"50|2|损坏|事故"});

    // With removal, Cancel: nothing at all.
    exec(QStringLiteral("Update EquipMent Set UseState='完好', DelReason=Null, DelDate=Null Where ID=1"));
    // Equipment 1 has just lost its marks again, so anything written in spite of Cancel would show
    // up against this list.
    const QStringList before = equipment("UseState, DelReason, DelDate");
    window(6074, {{"DelFlag", "1"}}, keys, lines);
    // The answer has to be queued before run(), since the box comes up inside it.
    boxes.Queue({vbCancel});
    run();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("以下报废设备将从主设备表中删除")));
    EXPECT_EQ(equipment("UseState, DelReason, DelDate"), before);

    // OK: each line's equipment leaves the ledger, filed among the scrapped ones, one log row each.
    boxes.Queue({vbOK});
    // This is the same window as before; the question is put again, so the earlier Cancel does not
    // carry over.
    run();
    EXPECT_EQ(equipment("ID"), QStringList{"3"});
    // Equipment 1 is filed anew as ID 1 with its code. Copy 50 is reused for equipment 2 and keeps
    // its empty code, since the state and the reason are what the scrap writes into it.
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, Code, UseState, DelReason From Equip_BF Order By ID")),
              (QStringList{"1|1|E1|待报废|老化", "50|2||损坏|事故"}));
    EXPECT_EQ(date(QStringLiteral("Select DelDate From Equip_BF Where ID=1")), today);
    EXPECT_EQ(rows(QStringLiteral("Select BillCode, Operation, Action From Sys_Log Order By BillCode")),
              (QStringList{"E1|报废设备|报废", "E2|报废设备|报废"}));

    // An empty page still asks.
    window(6074, {{"DelFlag", "1"}}, keys, {});
    boxes.Queue({vbCancel});
    run();
    // The boxes are not cleared during the test, so this counts Cancel, OK and the question for
    // the empty page.
    EXPECT_EQ(boxes.Count(), 3);
}

TEST_P(CalcPropTest, AFailureAtAnyStatementOfAScrapLeavesNothingWritten) {
    // Covers the three tables a scrap writes to: the ledger, the filed copies and the log. A
    // partial write in one of them changes the list.
    const auto snapshot = [&] {
        return equipment("ID, UseState, DelReason, DelDate") +
               rows(QStringLiteral("Select ID, ObjID, UseState From Equip_BF Order By ID"), true) +
               rows(QStringLiteral("Select BillCode From Sys_Log"), true);
    };
    const QStringList before = snapshot();
    // Each round lets another statement fail. The window and the queued OK are made anew in
    // prepare, because a round uses up its answer.
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         window(6074, {{"DelFlag", "1"}}, {"ObjID", "Code", "UseState", "DelReason"},
                                {{"1", "E1", "完好", "老化"}, {"2", "E2", "损坏", "事故"}});
                         boxes.Queue({vbOK});
                     },
                 .op =
                     [&] {
                         run();
                         return true;
                     },
                 .afterFailure = [&](int) { ASSERT_EQ(snapshot(), before); }});
    // The removal did go through in the end, so the rounds reached a run without a failure.
    EXPECT_EQ(equipment("ID"), QStringList{"3"});
}

TEST_P(CalcPropTest, AMaintenanceMovesItsPlanStatesStatisticsAndMarks) {
    exec(QStringLiteral("Update EquipMent Set UseState='完好'"));
    // Plans 5 and 6 are alike except for their ID, so the plan to move can be told by mlngRelID
    // alone and not by equipment or dates.
    exec(QStringLiteral(
             "Insert Into Equip_WXJH (ID, ObjID, JHType, JHState, Period, PeriodUnit, DateL, DateN) Values "
             "(5, 1, 0, 6, 3, '月', ?, ?), (6, 1, 0, 6, 3, '月', ?, ?)"),
         {day(2023, 11, 2), day(2024, 2, 2), day(2023, 11, 2), day(2024, 2, 2)});
    // The due day of this row is the day the maintenance ends, 2024-02-02, which lets the bill be
    // marked on it.
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, DateL, DateN, Period) Values (1, 1, ?, ?, 8)"),
         {day(2024, 2, 2), day(2024, 2, 2)});
    const QList<QPair<QString, QString>> fields{{"WXDate", "2024-01-30"},
                                                {"WXEndDate", "2024-02-02"},
                                                {"WXState", "在修"},
                                                {"BillCode", "WX001"},
                                                {"BYType", "一保"}};
    dlgInputEx& win = window(6003, fields, {"ObjID"}, {});
    // The page has no lines here; the equipment comes from mlngObjID and the plan from mlngRelID.
    win.mlngObjID = 1;
    win.mlngRelID = 5;
    run();
    EXPECT_EQ(rows(QStringLiteral("Select ID, DateL From Equip_WXJH Order By ID")).size(), 2);
    EXPECT_EQ(date(QStringLiteral("Select DateL From Equip_WXJH Where ID=5")), "2024-02-02");
    // The next date counts from the end of the work: 2024-02-02 plus the period of 3 months gives
    // 2024-05-02.
    EXPECT_EQ(date(QStringLiteral("Select DateN From Equip_WXJH Where ID=5")), "2024-05-02");
    EXPECT_EQ(date(QStringLiteral("Select DateL From Equip_WXJH Where ID=6")),
              "2023-11-02"); // not this one's
    // The state 在修 is stored as WXState and puts the equipment itself under 正在维修或检验.
    EXPECT_EQ(equipment("UseState, WXState").value(0), QStringLiteral("正在维修或检验|在修"));
    // The work runs from 30 January to 2 February, so both months get a statistics row.
    EXPECT_EQ(
        rows(QStringLiteral("Select TJYear, TJMonth From Equip_TJD Where ObjID=1 Order By TJYear, TJMonth")),
        (QStringList{"2024|1", "2024|2"}));
    // The type 一保 puts the bill code into BY1 and leaves BY2 empty.
    EXPECT_EQ(rows(QStringLiteral("Select BY1, BY2 From Equip_YX Where ID=1")), QStringList{"WX001|"});

    // Over a year's turn in the same month: only the start month; no plan row, no plan moved.
    exec(QStringLiteral("Delete From Equip_TJD"));
    dlgInputEx& direct = window(
        6003, {{"WXDate", "2023-05-10"}, {"WXEndDate", "2024-05-02"}, {"WXState", "完好"}, {"BillCode", ""}},
        {"ObjID"}, {});
    direct.mlngObjID = 2;
    run();
    EXPECT_EQ(rows(QStringLiteral("Select TJYear, TJMonth From Equip_TJD Where ObjID=2")),
              QStringList{"2023|5"});
    // No mlngRelID was set on this window, so plan 5 keeps the date the first record gave it.
    EXPECT_EQ(date(QStringLiteral("Select DateL From Equip_WXJH Where ID=5")), "2024-02-02");
    EXPECT_EQ(equipment("UseState, WXState").value(1), QStringLiteral("完好|完好"));
}

TEST_P(CalcPropTest, ARequisitionIsAskedForOnlyByAnInHouseRepairWithPartsToIssue) {
    struct Call {
        long source;
        QString code, warehouse;
        long target;
        int lines;
    };
    std::vector<Call> calls;
    struct Case {
        const char* name;
        const char* corp; // nullptr: the kind has no WXCorpType
        // Without the field the repair counts as in house, the same as with the value 0.
        int editFlag;     // -1: the line carries no material
        bool made;
    };
    const Case cases[] = {
        {"outside repair", "1", 0, false},   {"in house", "0", 0, true},
        {"no such field", nullptr, 0, true}, {"issued already", "0", 1, false},
        {"no material", "0", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QPair<QString, QString>> fields{
            {"WXDate", "2024-01-30"}, {"WXEndDate", "2024-01-31"}, {"WXState", "完好"}, {"BillCode", "WX9"}};
        if (c.corp) fields.append({QStringLiteral("WXCorpType"), QString::fromLatin1(c.corp)});
        dlgInputEx& win = window(6003, fields, {"ObjID", "Code"}, {{"1", "M1"}});
        win.mlngObjID = 1;
        // The flag sits on a material record attached to the grid row: 0 is still to be issued, 1
        // is issued already. With -1 the line has its code text but no record, and no requisition
        // follows.
        if (c.editFlag >= 0) {
            auto line = std::make_shared<clsMtl>();
            line->EditFlag = c.editFlag;
            mdlGridEx::SetRowRecord(win.grdPage, 1, line);
        }
        // The effects note that a requisition is wanted; CalcPropAfterSave makes it.
        run();
        // Made once the save landed; without order saving only a log line says so.
        mdlLinks::Records().buildRelOrder = nullptr;
        const QString infoLog = dir.filePath(QStringLiteral("Log/LogInfo.log"));
        // The old log is removed so that its existence afterwards tells about this one call.
        QFile::remove(infoLog);
        mdlDoc::CalcPropAfterSave(win);
        EXPECT_EQ(QFile::exists(infoLog), c.made);
        // The call above used up the request, so the effects run again to raise a new one for the
        // link set below.
        run();
        mdlLinks::Records().buildRelOrder = [&](long source, const QString& code, const QString& warehouse,
                                                long target, vgrid::FlexGrid* grid, const QString& date) {
            EXPECT_EQ(date, QStringLiteral("2024-12-31"));
            // A missing grid is recorded as -1, which differs from a grid without lines.
            calls.push_back({source, code, warehouse, target, grid ? grid->Rows() - grid->FixedRows() : -1});
        };
        calls.clear();
        mdlDoc::CalcPropAfterSave(win);
        mdlDoc::CalcPropAfterSave(win); // once only
        // This has to be an ASSERT, because the checks below read calls[0].
        ASSERT_EQ(calls.size(), c.made ? 1u : 0u);
        if (c.made) {
            EXPECT_EQ(calls[0].source, 6003);
            EXPECT_EQ(calls[0].code, QStringLiteral("WX9"));
            EXPECT_EQ(calls[0].warehouse, QStringLiteral("配件仓库"));
            EXPECT_EQ(calls[0].target, 51);
            EXPECT_EQ(calls[0].lines, 1);
        }
    }
}

TEST_P(CalcPropTest, InspectionPlanRowRunningLogAndUseRecords) {
    exec(QStringLiteral("Update EquipMent Set UseState='完好'"));
    exec(QStringLiteral(
             "Insert Into Equip_JYJH (ID, ObjID, JHType, JHState, Period, PeriodUnit, DateL, DateN) Values "
             "(7, 1, 0, 6, 6, '月', ?, ?), (8, 2, 0, 6, 12, '月', ?, ?)"),
         {day(2024, 1, 1), day(2024, 7, 1), day(2024, 1, 1), day(2025, 1, 1)});
    // The inspection date and state belong to the whole record, while RelID, certificate and
    // result belong to each line. RelID 0 on the third line means that no plan stands behind it.
    window(6022, {{"JYDate", "2024-06-15"}, {"JYState", "合格"}}, {"ObjID", "RelID", "ZSCode", "JYResult"},
           {{"1", "7", "Z-1", "通过"}, {"2", "8", "Z-2", "通过"}, {"3", "0", "Z-3", "复检"}});
    run();
    EXPECT_EQ(equipment("JYZSCode, JYState, JYResult"),
              (QStringList{"Z-1|合格|通过", "Z-2|合格|通过", "Z-3|合格|复检"}));
    EXPECT_EQ(date(QStringLiteral("Select DateL From Equip_JYJH Where ID=7")), "2024-06-15");
    // Each plan moves by its own period from 2024-06-15: 12 months give 2025-06-15 for plan 8, and
    // 6 months give 2024-12-15 for plan 7, which is also the next date in the ledger.
    EXPECT_EQ(date(QStringLiteral("Select DateN From Equip_JYJH Where ID=8")), "2025-06-15");
    EXPECT_EQ(date(QStringLiteral("Select JYDateN From EquipMent Where ID=1")), "2024-12-15");
    EXPECT_EQ(date(QStringLiteral("Select JYDateN From EquipMent Where ID=3")), "null"); // no plan

    // A plan row saved gets its state again: due in over a month is band 6, whatever was stored.
    exec(QStringLiteral("Update Equip_JYJH Set JHState=2"));
    // This window has neither page nor equipment; the row to work on is named by tblName and
    // mlngID.
    dlgInputEx& plan = window(6025, {{"DateN", "2025-06-15"}}, {}, {});
    plan.tblName = QStringLiteral("Equip_JYJH");
    plan.mlngID = 8;
    run();
    // Plan 8 is due on 2025-06-15, more than five months after the test's day, and returns to 6.
    // Plan 7 keeps the 2 just written, so the state is renewed for the saved row alone.
    EXPECT_EQ(rows(QStringLiteral("Select ID, JHState From Equip_JYJH Order By ID")),
              (QStringList{"7|2", "8|6"}));

    // The running log and a use record fill their months' statistics.
    dlgInputEx& log = window(6060, {{"DateL", "2024-03-05"}}, {}, {});
    log.mlngObjID = 1;
    run();
    window(6026, {{"SYBeginDate", "2024-04-20"}}, {"ObjID"}, {{"2"}, {"3"}});
    run();
    EXPECT_EQ(rows(QStringLiteral("Select ObjID, TJYear, TJMonth From Equip_TJD Order By ObjID, TJMonth")),
              (QStringList{"1|2024|3", "2|2024|4", "3|2024|4"}));
}

// A kind whose layout lacks a field the effects need, or a date they need that is no date, ends the
// effects at that step with a line in the error log; what came before stays, the save is not failed.
TEST_P(CalcPropTest, AMissingFieldOrBadDateEndsTheEffectsThereWithALogLine) {
    struct Case {
        const char* name;
        long kind;
        QList<QPair<QString, QString>> fields;
        const char* equip1; // UseState|ProjName|WXState|BGMan of equipment 1 afterwards
        int stats;          // rows of Equip_TJD afterwards
    };
    // The two maintenance cases show the order of the steps. Without a state nothing is written.
    // With a bad end date the start month is already in the statistics, hence 1 row, but the
    // equipment's own states come later and stay as they were.
    const Case cases[] = {
        {"maintenance without a state",
         6003,
         {{"WXDate", "2024-01-30"}, {"WXEndDate", "2024-02-02"}, {"BillCode", "B"}},
         "在用|工地||老王",
         0},
        {"maintenance ending on no date",
         6003,
         {{"WXDate", "2024-01-30"}, {"WXEndDate", "2024-13-45"}, {"WXState", "在修"}, {"BillCode", "B"}},
         "在用|工地||老王",
         1},
        {"receipt without its date", 6073, {}, "在用|工地||老王", 0},
        {"transfer without its state", 6053, {{"NewBGMan", "新人"}}, "在用|工地||老王", 0},
        {"use record starting on no date", 6026, {{"SYBeginDate", ""}}, "在用|工地||老王", 0},
        {"running log without its day", 6060, {}, "在用|工地||老王", 0},
    };
    const QString errorLog = dir.filePath(QStringLiteral("Log/ErrorOper.log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From Equip_TJD"));
        // Removed for each case, so that the line found at the end was written by this one.
        QFile::remove(errorLog);
        dlgInputEx& win = window(c.kind, c.fields, {"ObjID", "IOState"}, {{"1", "完好"}});
        win.mlngObjID = 1;
        // The error must not leave CalcProp: an exception would undo the transaction, and with it
        // the statistics row expected in the second case.
        EXPECT_NO_THROW(run());
        EXPECT_EQ(rows(QStringLiteral("Select UseState, ProjName, WXState, BGMan From EquipMent Where ID=1"))
                      .value(0),
                  QString::fromUtf8(c.equip1));
        EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_TJD")).toInt(), c.stats);
        EXPECT_TRUE(dir.ErrorLog().contains("CalcProp"));
    }
}

VR_INSTANTIATE_DB_TEST(CalcPropTest);

} // namespace
