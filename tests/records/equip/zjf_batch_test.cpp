// The equipment batch commands on both engines: automatic scrapping, the rent of lent equipment and
// the unit rows of a registered asset, with what each tells the user.
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_batch.h"
#include "zjf_fixture.h"

namespace {

// Seeds small sets of rows, runs one batch command from mdlSystem, then compares the stored rows
// with the last message box text. The commands return nothing that the tests read, so the
// database, the captured boxes and the error log are the only evidence. Within a test the steps
// build on each other: later runs see the rows and states that earlier runs left, so reordering
// them changes the expected counts and IDs. The unit-row tests pass the asset through a small grid
// whose current row holds its ID.
class ZjfBatchTest : public equiptest::ConfiguredAccountSetTest {};

// Each row covers one case: A1 reaches its limit during the test, A2 lacks a begin date and A3 its
// years, so neither is ever scrapped. A4 is already scrapped and must not be counted again, and A5
// shows that an idle asset is scrapped like one in use.
TEST_P(ZjfBatchTest, AutoScrapEndsTheLifeAfterUseYearsTimes365Days) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, BeginDate, UseYears, UseState) Values "
                        "(1, 'A1', '车床', ?, 5, '在用'), (2, 'A2', '铣床', Null, 5, '在用'), "
                        "(3, 'A3', '刨床', ?, Null, '在用'), (4, 'A4', '钻床', ?, 1, '已报废'), "
                        "(5, 'A5', '台钳', ?, 1, '闲置')"),
         {day(2020, 1, 1), day(2010, 1, 1), day(2010, 1, 1), day(2023, 6, 1)});
    const auto states = [&] {
        return rows(QStringLiteral("Select UseState From EquipMent Order By ID")).join(u',');
    };

    // 5 x 365 days from 2020-01-01 is 2024-12-30: on that day the life is not yet past.
    Today(QDate(2024, 12, 30));
    mdlSystem::EquipAutoBF();
    // Only A5 changes: 365 days from 2023-06-01 end on 2024-05-31, well before this day.
    EXPECT_EQ(states(), QStringLiteral("在用,在用,在用,已报废,已报废"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("自动报废成功，共报废 1个资产！\r[A5]台钳\r"));

    // One day past A1's limit. The two leap days in 2020 and 2024 are why 5 x 365 days end before
    // the fifth anniversary.
    Today(QDate(2024, 12, 31));
    mdlSystem::EquipAutoBF();
    EXPECT_EQ(states(), QStringLiteral("已报废,在用,在用,已报废,已报废"));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("自动报废成功，共报废 1个资产！\r[A1]车床\r"));
    // A repeat on the same day finds no candidate left, since A1 and A5 now carry the scrapped
    // state.
    mdlSystem::EquipAutoBF();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("无有效的报废资产信息！"));
}

TEST_P(ZjfBatchTest, RentOfEveryLendOutRecordToToday) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, DayRent) Values (1, 'A1', 12.5), (2, 'A2', Null)"));
    exec(QStringLiteral(
             "Insert Into Equip_IO (ID, ObjID, ZCIOType, JCDate, SumRent) Values "
             "(1, 1, '借出', ?, 0), (2, 1, '借出', ?, 0), (3, 2, '借出', ?, 9), (4, 1, '归还', ?, 5)"),
         {day(2024, 12, 28), day(2024, 12, 31), day(2024, 12, 1), day(2024, 12, 1)});
    mdlSystem::EquipAutoCalcRent();
    // Row 1 was lent on 2024-12-28 and gets 3 days x 12.5 = 37.5; row 2, lent on 2024-12-31, gets
    // 0 days. Row 3 drops from 9 to 0 because its asset has no daily rent, and row 4 keeps 5
    // because it is a return.
    EXPECT_EQ(rows(QStringLiteral("Select ID, SumRent From Equip_IO Order By ID")).join(u' '),
              QStringLiteral("1|37.5 2|0 3|0 4|5"));
    // The 3 counts lend records, not distinct assets: two of them belong to asset 1.
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("自动计算日租金成功，共有 3个资产！\r"));

    // A lend record without a date fails the run: every rent stays as it was.
    exec(QStringLiteral(
        "Insert Into Equip_IO (ID, ObjID, ZCIOType, JCDate, SumRent) Values (5, 1, '借出', Null, 1)"));
    // 99 is a marker: a run that kept part of its work would put 37.5 back here.
    exec(QStringLiteral("Update Equip_IO Set SumRent=99 Where ID=1"));
    boxes.Clear();
    mdlSystem::EquipAutoCalcRent();
    EXPECT_EQ(rows(QStringLiteral("Select ID, SumRent From Equip_IO Order By ID")).join(u' '),
              QStringLiteral("1|99 2|0 3|0 4|5 5|1"));
    // Logged only: no message.
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(dir.ErrorLog().contains("EquipAutoCalcRent"));

    // This also removes the undated record that made the previous run fail, leaving only the
    // return.
    exec(QStringLiteral("Delete From Equip_IO Where ZCIOType='借出'"));
    mdlSystem::EquipAutoCalcRent();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("无有效的资产借出信息！"));
}

// Two sessions making the detail rows of one asset at once: the second finds the first one's rows
// under the lock and makes none of its own.
TEST_P(ZjfBatchTest, UnitRowsMadeMeanwhileByAnotherSessionAreNotMadeAgain) {
    if (!isPg()) GTEST_SKIP() << "the file engine writes one transaction at a time";
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Amount, AuthStatus) Values (1, 'A01', 2, '未提交/未通过')"));
    vgrid::FlexGrid grid;
    grid.SetCols(2);
    grid.SetFixedRows(1);
    grid.SetRows(2);
    grid.SetColKey(1, QStringLiteral("ID"));
    grid.SetRow(1);
    grid.SetTextMatrix(1, 1, QStringLiteral("1"));
    ASSERT_TRUE(whileAnotherSessionHolds(
        QStringLiteral("Equip_MX"), QStringLiteral("Insert Into Equip_MX (ID, ObjID, Code) Values (50, 1, 'A01')"),
        [&] { mdlSystem::EquipAutoBuildFS(&grid, 5120); }));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("只有未提交未审核状态才能做生成操作,切勿重复生成资产明细！"));
    // The asset's amount is 2, so a count of 1 means that only the other session's row exists.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_MX Where ObjID=1")).toInt(), 1);
}

TEST_P(ZjfBatchTest, UnitRowsOfARegisteredAssetOnce) {
    EXPECT_EQ(mdlSystem::GetDBTblCodeInfo(5120).tblName, QStringLiteral("Equip_MX"));
    EXPECT_TRUE(mdlSystem::GetDBTblCodeInfo(999999).tblName.isEmpty());
    exec(QStringLiteral(
        "Insert Into EquipMent (ID, Code, Amount, AuthStatus, Address, CKName) Values "
        "(1, 'A01', 3, '未提交/未通过', '一号库', '主仓'), (2, 'B01', 0, '未提交/未通过', Null, Null), "
        "(3, 'C01', -2, '未提交/未通过', Null, Null), (4, 'D01', 2, '已审核', Null, Null), "
        "(5, '', 2, '未提交/未通过', Null, Null)"));
    // A row of another asset holds ID 7, so the new rows must continue at 8 and asset 1 must still
    // count as having none.
    exec(QStringLiteral("Insert Into Equip_MX (ID, ObjID, Code) Values (7, 99, 'X')"));
    vgrid::FlexGrid grid;
    grid.SetCols(2);
    grid.SetFixedRows(1);
    grid.SetRows(2);
    grid.SetColKey(1, QStringLiteral("ID"));
    grid.SetRow(1);
    // The boxes are not cleared between calls, so a call that showed no message would return the
    // previous one.
    const auto onAsset = [&](const QString& id) {
        grid.SetTextMatrix(1, 1, id);
        mdlSystem::EquipAutoBuildFS(&grid, 5120);
        return boxes.LastPrompt();
    };
    EXPECT_EQ(onAsset(QStringLiteral("1")), QStringLiteral("自动生成，共有 3个资产！\r"));
    EXPECT_EQ(
        rows(QStringLiteral(
                 "Select ID, Code, BarCode, Address, CKName, Amount, ObjID, LYType, DBState From Equip_MX "
                 "Where ObjID=1 Order By ID"))
            .join(u' '),
        QStringLiteral("8|A01|A01001|一号库|主仓|1|1|入库|调拨中 9|A01|A01002|一号库|主仓|1|1|入库|调拨中 "
                       "10|A01|A01003|一号库|主仓|1|1|入库|调拨中"));
    // A second run on the same asset makes no second set.
    EXPECT_EQ(onAsset(QStringLiteral("1")),
              QStringLiteral("只有未提交未审核状态才能做生成操作,切勿重复生成资产明细！"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_MX")).toInt(), 4);

    // Zero units counts as a successful run that makes nothing, while the negative amount below is
    // refused.
    EXPECT_EQ(onAsset(QStringLiteral("2")), QStringLiteral("自动生成，共有 0个资产！\r"));
    EXPECT_EQ(onAsset(QStringLiteral("3")), QStringLiteral("无有效生成资产！"));
    EXPECT_EQ(onAsset(QStringLiteral("4")),
              QStringLiteral("只有未提交未审核状态才能做生成操作,切勿重复生成资产明细！"));
    EXPECT_EQ(onAsset(QStringLiteral("5")), QStringLiteral("资产编码不能为空！"));
    EXPECT_EQ(onAsset(QStringLiteral("0")), QStringLiteral("请选定资产！"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_MX")).toInt(), 4);

    // Any count is made, however large, as long as each unit gets a key; beyond that nothing is.
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, Amount, AuthStatus) Values "
                        "(6, 'F01', 100001, '未提交/未通过'), (7, 'G01', 3000000000, '未提交/未通过')"));
    // 3000000000 units would exceed even the largest signed 32-bit number, 2147483647. Asset 7
    // goes first, so its refusal is also shown not to block the large run that follows.
    EXPECT_EQ(onAsset(QStringLiteral("7")), QStringLiteral("资产数量过大，明细编号将超出范围，无法生成资产明细！"));
    EXPECT_EQ(onAsset(QStringLiteral("6")), QStringLiteral("自动生成，共有 100001个资产！\r"));
    // 100001 rows spanning 100000 between lowest and highest ID means the keys run without a gap.
    EXPECT_EQ(rows(QStringLiteral("Select Count(*), Max(ID)-Min(ID) From Equip_MX Where ObjID=6")),
              QStringList{QStringLiteral("100001|100000")});
    // The unit number is padded to at least three digits, as in A01001, but never cut: unit 100001
    // of F01 gives F01100001.
    EXPECT_EQ(scalar(QStringLiteral("Select BarCode From Equip_MX Where ID=(Select Max(ID) From Equip_MX)")).toString(),
              QStringLiteral("F01100001"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_MX Where ObjID=7")).toInt(), 0);

    // The heading row is no asset: nothing is asked or written.
    boxes.Clear();
    // Row 0 is the fixed heading row, set up by SetFixedRows(1) above.
    grid.SetRow(0);
    mdlSystem::EquipAutoBuildFS(&grid, 5120);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(mdlSystem::ProcSendMsg(&grid, nullptr).isNull());
}

VR_INSTANTIATE_DB_TEST(ZjfBatchTest);

} // namespace
