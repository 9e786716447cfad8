// The equipment record operations on both engines: quantities recomputed from the rows that move an
// asset (with the exclusion that only computes), and plans executed into records at the current time.
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/grid_write.h"
#include "equip_fixture.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "program_links.h"
#include "records/equip/equip_amounts.h"
#include "records/equip/equip_plan.h"
#include "records/records_links.h"
#include "support/fail_each_statement.h"

#include <QDateTime>

namespace {

const QDateTime kNow(QDate(2026, 1, 31), QTime(10, 20, 30));

class EquipOpsTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [] { return kNow; };
    }
};

// Equipment 1: entries 4 (located) and 2.5 (no location), issues 1 (located) and 0.5 (none), direct
// use 2; changes 1 and 0.25; a disposal 2; acceptances 3 and 1. Equipment 2 has no rows.
class EquipAmountsTest : public EquipOpsTest {
protected:
    void SetUp() override {
        EquipOpsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, AmountDJ, Price) Values (1, 'E1', 10, 3), "
                            "(2, 'E2', 5, 2)"));
        exec(QStringLiteral("Insert Into Equip_ZCIO (ID, ObjID, ZCIOType, AmountEx, CWCode) Values "
                            "(1, 1, '入库', 4, 'A1'), (2, 1, '入库', 2.5, ''), (3, 1, '出库', 1, 'A1'), "
                            "(4, 1, '出库', 0.5, Null), (5, 1, '直接领用', 2, 'A1'), (6, 2, '其他', 7, 'A1')"));
        exec(QStringLiteral("Insert Into Equip_ZCBG (ID, ObjID, AmountEx) Values (1, 1, 1), (2, 1, 0.25)"));
        exec(QStringLiteral("Insert Into Equip_ZCCZ (ID, ObjID, AmountEx) Values (1, 1, 2)"));
        exec(QStringLiteral("Insert Into Equip_FS (ID, ObjID, AmountEx) Values (1, 1, 3), (2, 1, 1)"));
    }
    // The program's links, as the grid engine's deletion calls the recount through them.
    struct ProgramLinks {
        mdlLinks::KeepLinks<DataLinks> keep{mdlLinks::Data()};
        mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
        ProgramLinks() { InstallProgramLinks(); }
    };
    // Equipment 1's quantities once acceptance row 1 is gone.
    const std::vector<double> kAfterDelete{8.5, 3.5, 4, 1, 0.5, 1.25, 2, 1, 5.75, 17.25};
    // Acceptance rows 1 and 2 of equipment 1, row 1 selected.
    static void acceptanceGrid(vgrid::FlexGrid& grid) {
        grid.SetCols(3);
        grid.SetRows(3);
        grid.SetColKey(1, QStringLiteral("ID"));
        grid.SetColKey(2, QStringLiteral("ObjID"));
        for (int r = 1; r <= 2; ++r) {
            grid.SetTextMatrix(r, 1, QString::number(r));
            grid.SetTextMatrix(r, 2, QStringLiteral("1"));
        }
        grid.Select(1, 1, 1, 2);
    }
    void untouched() {
        exec(QStringLiteral("Update EquipMent Set AmountIn=99, AmountOut=99, AmountInReal=99, AmountOutReal=99, "
                            "AmountKC=99, AmountBG=99, AmountCZ=99, AmountHB=99, Amount=99, SumP=99"));
    }
    // AmountIn, Out, InReal, OutReal, KC, BG, CZ, HB, Amount, SumP of an equipment.
    std::vector<double> stored(int id) {
        std::vector<double> out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select AmountIn, AmountOut, AmountInReal, AmountOutReal, AmountKC, AmountBG, AmountCZ, "
                           "AmountHB, Amount, SumP From EquipMent Where ID=?"),
            {id});
        for (int i = 0; rs && !rs->EOF_() && i < rs->FieldCount(); ++i) out.push_back(rs->Value(i).toDouble());
        return out;
    }
};

TEST_P(EquipAmountsTest, SumsExclusionsAndWrites) {
    struct Case {
        const char* what;
        int id;
        long kind;
        long exclude;
        std::vector<double> q; // in, out, kc, bg, cz, hb
        std::vector<double> written; // empty: nothing written
    };
    const std::vector<double> all{8.5, 3.5, 0.5, 1.25, 2, 4};
    const Case cases[] = {
        {"all rows, written", 1, 0, 0, all, {8.5, 3.5, 4, 1, 0.5, 1.25, 2, 4, 2.75, 8.25}},
        {"no rows: Amount is the registered quantity", 2, 0, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 10}},
        {"an entry without location left out", 1, 5102, 2, {6, 3.5, 0.5, 1.25, 2, 4}, {}},
        {"direct use left out", 1, 5303, 5, {6.5, 1.5, 2.5, 1.25, 2, 4}, {}},
        {"a change left out", 1, 5107, 2, {8.5, 3.5, 0.5, 1, 2, 4}, {}},
        {"a disposal left out", 1, 5105, 1, {8.5, 3.5, 0.5, 1.25, 0, 4}, {}},
        {"an acceptance left out", 1, 5106, 1, {8.5, 3.5, 0.5, 1.25, 2, 1}, {}},
        {"kind 0 leaves nothing out", 1, 0, 2, all, {}},
        {"a negative exclusion leaves nothing out", 1, 5106, -1, all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        untouched();
        mdlDoc::EquipAmounts q;
        ASSERT_TRUE(mdlDoc::CalcEquipSBAmount(c.id, c.kind, c.exclude, &q));
        EXPECT_EQ((std::vector<double>{q.in, q.out, q.kc, q.bg, q.cz, q.hb}), c.q);
        EXPECT_EQ(stored(c.id), c.written.empty() ? std::vector<double>(10, 99) : c.written);
        EXPECT_EQ(stored(c.id == 1 ? 2 : 1), std::vector<double>(10, 99)); // the other equipment
    }
    EXPECT_TRUE(dir.ErrorLog().isEmpty()) << dir.ErrorLog().toStdString();
}

// A source that cannot be read leaves every column as it was and is reported.
TEST_P(EquipAmountsTest, AFailedSumWritesNothing) {
    for (const char* drop : {"Drop View v_Equip_ZCCZ", "Drop Table Equip_FS"}) {
        SCOPED_TRACE(drop);
        untouched();
        exec(QString::fromLatin1(drop));
        mdlDoc::EquipAmounts q;
        EXPECT_FALSE(mdlDoc::CalcEquipSBAmount(1, 0, 0, &q));
        EXPECT_EQ(stored(1), std::vector<double>(10, 99));
        EXPECT_DOUBLE_EQ(q.in, 8.5); // computed before the failure
        EXPECT_TRUE(dir.ErrorLog().contains("CalcEquipSBAmount"));
    }
}

// The grid engine's deletion of acceptance rows recounts their equipment through the program's links.
TEST_P(EquipAmountsTest, DeletedAcceptanceRowsRecountTheirEquipment) {
    ProgramLinks links;
    untouched();
    vgrid::FlexGrid grid;
    acceptanceGrid(grid);
    MsgBoxCapture boxes(vbYes);
    mdlGridEx::GridDelFromDB(&grid, conn(), QStringLiteral("Equip_FS"), false, false, 5106);
    EXPECT_EQ(rows(QStringLiteral("Select ID From Equip_FS")), QStringList{"2"});
    EXPECT_EQ(stored(1), kAfterDelete);
    EXPECT_EQ(stored(2), std::vector<double>(10, 99));
}

// A failure at any statement of the deletion, the recount's own included, takes the whole of it
// back: the row stays and the equipment keeps its quantities.
TEST_P(EquipAmountsTest, AFailedRecountTakesTheDeletionBack) {
    ProgramLinks links;
    vgrid::FlexGrid grid;
    MsgBoxCapture boxes(vbYes);
    const QStringList both{"1", "2"};
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare =
             [&] {
                 exec(QStringLiteral("Delete From Equip_FS Where ID=1"));
                 exec(QStringLiteral("Insert Into Equip_FS (ID, ObjID, AmountEx) Values (1, 1, 3)"));
                 untouched();
                 acceptanceGrid(grid);
             },
         .op =
             [&] {
                 mdlGridEx::GridDelFromDB(&grid, conn(), QStringLiteral("Equip_FS"), false, false, 5106);
                 return true;
             },
         .landed = [&] { return rows(QStringLiteral("Select ID From Equip_FS Order By ID")) != both; },
         .afterFailure =
             [&](int) {
                 EXPECT_EQ(rows(QStringLiteral("Select ID From Equip_FS Order By ID")), both);
                 EXPECT_EQ(stored(1), std::vector<double>(10, 99));
                 EXPECT_EQ(grid.Rows(), 3) << "the grid keeps the row the table kept";
             },
         .afterPassedOver =
             [&](int) {
                 EXPECT_EQ(stored(1), kAfterDelete);
                 EXPECT_EQ(grid.Rows(), 2);
             },
         .maxRounds = 40});
    EXPECT_GE(failures, 7) << "the delete, the four sums and the recount's write each failed it";
    EXPECT_EQ(rows(QStringLiteral("Select ID From Equip_FS")), QStringList{"2"});
    EXPECT_EQ(stored(1), kAfterDelete);
}

// Deleted through a connection of its own, the rows go in its transaction and their equipment is
// recounted on the account set after it: a recount that fails then goes to the error log.
TEST_P(EquipAmountsTest, ARecountFailingAfterADeletionElsewhereIsLogged) {
    ProgramLinks links;
    untouched();
    vgrid::FlexGrid grid;
    acceptanceGrid(grid);
    MsgBoxCapture boxes(vbYes);
    auto other = db->OpenAnother();
    ASSERT_TRUE(other && other->IsOpen());
    conn().SetFailAfter(1);
    mdlGridEx::GridDelFromDB(&grid, *other, QStringLiteral("Equip_FS"), false, false, 5106);
    conn().SetFailAfter(0);
    EXPECT_EQ(rows(QStringLiteral("Select ID From Equip_FS")), QStringList{"2"});
    EXPECT_EQ(stored(1), std::vector<double>(10, 99));
    EXPECT_TRUE(vb::FromCP936(dir.ErrorLog()).contains(QStringLiteral("设备数量重算失败")));

    // Recounted without a failure, nothing is said after the question.
    untouched();
    exec(QStringLiteral("Insert Into Equip_FS (ID, ObjID, AmountEx) Values (1, 1, 3)"));
    acceptanceGrid(grid);
    boxes.Clear();
    mdlGridEx::GridDelFromDB(&grid, *other, QStringLiteral("Equip_FS"), false, false, 5106);
    EXPECT_EQ(stored(1), kAfterDelete);
    EXPECT_EQ(boxes.Count(), 1); // the question whether to delete
}

// Plans: maintenance 1 (fixed-time, monthly, two items, one with quotes), 2 (single, no date move),
// 3 (running hours), 4 (fixed-time every 2 hours, no items); inspection 1 (fixed-time, yearly).
class EquipPlanTest : public EquipOpsTest {
protected:
    void SetUp() override {
        EquipOpsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into Equip_BYJH (ID, BYName, JHType, Period, PeriodUnit, DateL, DateN) Values "
                            "(1, '月度保养', 0, 1, '月', ?, ?), (2, '一次保养', 2, 3, '日', ?, ?), "
                            "(3, '运行保养', 1, 500, '小时', ?, ?), (4, '巡视', 0, 2, '小时', ?, ?)"),
             {old, old, old, old, old, old, old, old});
        exec(QStringLiteral("Insert Into Equip_BYJHD (ID, PID, ObjID, OrderNo, BYCont) Values "
                            "(10, 1, 7, 2, '换滤芯'), (11, 1, 8, 1, '检查''油位''; Drop Table Equip_BYM'), "
                            "(12, 2, 9, 1, '润滑')"));
        exec(QStringLiteral("Insert Into Equip_BYM (ID, ObjID, BYName) Values (5, 0, '旧记录')"));
        exec(QStringLiteral("Insert Into Equip_BYD (ID, PID, ObjID, ExecCont) Values (20, 5, 1, '旧')"));
        exec(QStringLiteral("Insert Into Equip_DJJH (ID, DJName, JHType, Period, PeriodUnit, DateL) Values "
                            "(1, '年检', 0, 1, '年', ?)"),
             {old});
        exec(QStringLiteral("Insert Into Equip_DJJHD (ID, PID, ObjID, OrderNo, JYCont) Values (1, 1, 7, 1, '压力表')"));
    }
    QDateTime date(const QString& sql, const QVariantList& params = {}) {
        const QVariant v = scalar(sql, params);
        return v.isNull() ? QDateTime() : v.toDateTime();
    }
    QStringList all() {
        return rows(QStringLiteral("Select ID, ObjID, BYName From Equip_BYM Order By ID")) +
               rows(QStringLiteral("Select ID, PID, ObjID, ExecCont From Equip_BYD Order By ID")) +
               rows(QStringLiteral("Select ID, DateL, DateN From Equip_BYJH Order By ID"));
    }
    const QDateTime old{QDate(2025, 12, 1), QTime(8, 0)};
};

TEST_P(EquipPlanTest, APlanBecomesARecordDatedNow) {
    struct Case {
        long kind, plan;
        int record;           // the new record's ID
        QStringList lines;    // ID|PID|ObjID|ExecCont of its lines
        QDateTime next;       // DateN afterwards
    };
    const Case cases[] = {
        {6042, 1, 6, {"21|6|8|检查'油位'; Drop Table Equip_BYM", "22|6|7|换滤芯"}, kNow.addMonths(1)},
        {6042, 4, 7, {}, kNow.addSecs(2 * 3600)},
        {6042, 2, 8, {"23|8|9|润滑"}, old},
        {6042, 3, 9, {}, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        MsgBoxCapture boxes;
        ASSERT_TRUE(mdlDoc::ExecEquipPlan(conn(), c.kind, c.plan)) << dir.ErrorLog().toStdString();
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("执行成功!"));
        EXPECT_EQ(rows(QStringLiteral("Select ObjID, BYName From Equip_BYM Where ID=%1").arg(c.record)),
                  rows(QStringLiteral("Select ID, BYName From Equip_BYJH Where ID=%1").arg(c.plan)));
        EXPECT_EQ(date(QStringLiteral("Select BYDate From Equip_BYM Where ID=?"), {c.record}), kNow);
        EXPECT_EQ(rows(QStringLiteral("Select ID, PID, ObjID, ExecCont From Equip_BYD Where PID=%1 Order By ID")
                           .arg(c.record)),
                  c.lines);
        EXPECT_EQ(date(QStringLiteral("Select DateL From Equip_BYJH Where ID=?"), {qlonglong(c.plan)}), kNow);
        EXPECT_EQ(date(QStringLiteral("Select DateN From Equip_BYJH Where ID=?"), {qlonglong(c.plan)}), c.next);
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_BYM")).toInt(), 5);

    // An inspection plan: its own tables and a yearly step.
    MsgBoxCapture boxes;
    ASSERT_TRUE(mdlDoc::ExecEquipPlan(conn(), 6045, 1));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, DJName From Equip_JYJLM")), QStringList{"1|1|年检"});
    EXPECT_EQ(rows(QStringLiteral("Select ID, PID, ObjID, ExecCont From Equip_JYJLD")), QStringList{"1|1|7|压力表"});
    EXPECT_EQ(date(QStringLiteral("Select DateN From Equip_DJJH Where ID=1")), kNow.addYears(1));
    EXPECT_TRUE(dir.ErrorLog().isEmpty()) << dir.ErrorLog().toStdString();
}

// Another kind writes and says nothing; a missing plan or a failed write leaves everything as it was.
TEST_P(EquipPlanTest, AFailureLeavesNothingWritten) {
    const QStringList before = all();
    {
        MsgBoxCapture boxes;
        EXPECT_FALSE(mdlDoc::ExecEquipPlan(conn(), 5010, 1));
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_EQ(all(), before);
    }
    struct Case {
        const char* what;
        const char* fault; // run before the execution, nullptr for none
        long plan;
    };
    const Case cases[] = {
        {"no such plan", nullptr, 99},
        {"items unreadable", "Drop View v_Equip_BYJHD", 1},
        {"lines not writable", "Drop Table Equip_BYD", 1},
        {"plan not writable", "Alter Table Equip_BYJH Drop Column DateN", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.fault) exec(QString::fromLatin1(c.fault));
        const QStringList rowsBefore = rows(QStringLiteral("Select ID, ObjID, BYName From Equip_BYM Order By ID"));
        const QVariant dateL = scalar(QStringLiteral("Select DateL From Equip_BYJH Where ID=1"));
        MsgBoxCapture boxes;
        EXPECT_FALSE(mdlDoc::ExecEquipPlan(conn(), 6042, c.plan));
        EXPECT_EQ(boxes.Count(), 0); // only the error log hears of it
        EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, BYName From Equip_BYM Order By ID")), rowsBefore);
        EXPECT_EQ(scalar(QStringLiteral("Select DateL From Equip_BYJH Where ID=1")), dateL);
        if (!c.fault || QByteArray(c.fault).contains("View")) {
            EXPECT_EQ(rows(QStringLiteral("Select ID From Equip_BYD Order By ID")), QStringList{"20"});
        }
        EXPECT_TRUE(dir.ErrorLog().contains("ExecEquipPlan"));
    }
}

VR_INSTANTIATE_DB_TEST(EquipAmountsTest);
VR_INSTANTIATE_DB_TEST(EquipPlanTest);

} // namespace
