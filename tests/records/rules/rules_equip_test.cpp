// The equipment branches of the after-save rules on both engines, each run as a save runs it
// (inside one transaction): maintenance and upkeep dates, accident and working-day columns, cost
// lines by source, allocation shares, and the custody branches (in/out, transfer, approval,
// handover, voucher).
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "records/rules/equip_rules.h"
#include "records/rules/rel_dispatch.h"

#include "rules_fixture.h"
#include <QWidget>

#include <QWidget>

namespace {

// Runs the equipment rules through UpdateRelData and compares what they leave in the tables. A
// test inserts rows, calls save for the table that changed, and reads back dates, states and cost
// lines. The save helper wraps the dispatch in one transaction, and a recordID of 0 stands for a
// call from a list, which has no record of its own. Branches change the item in EquipMent, the
// saved row or rows in other tables, and costs gather in Equip_FY, which costLines prints with
// their source table. SetUp installs the branches, without which the dispatch would do nothing.
class RulesEquipTest : public rulestest::RulesAccountSetTest {
protected:
    void SetUp() override {
        RulesAccountSetTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // tested again here before the rules are installed.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlControl::InstallRelDataRules();
    }
    void save(const QString& table, qint64 objID, qint64 recordID, ControlItems* items = nullptr) {
        vdb::RunInTransaction(conn(),
                              [&] { mdlControl::UpdateRelData(items, table, objID, recordID, nullptr); });
    }
    // The cost lines as "key|ObjID|cost|FYLY|IOType|SrcTable|TJDate".
    QStringList costLines(const char* key, const char* cost) {
        QStringList out;
        // Only rows whose key column is set appear, because a Null key fails the > 0 test.
        // Equip_FY rows that belong to another kind of source are left out.
        auto rs =
            conn().OpenRecordset(QStringLiteral("Select %1, ObjID, %2, FYLY, IOType, SrcTable, TJDate From "
                                                "Equip_FY Where %1>0 Order By ID")
                                     .arg(QString::fromLatin1(key), QString::fromLatin1(cost)));
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // A Null prints as the word null in these six cells, but a Null date gives an empty
            // last cell, since an invalid QDateTime formats to an empty string.
            for (int i = 0; i < 6; ++i)
                cells << (rs->Value(i).isNull() ? QStringLiteral("null") : rs->Value(i).toString());
            cells << rs->Value(6).toDateTime().toString("yyyy-MM-dd");
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_P(RulesEquipTest, MaintenanceDatesFollowTheLatestRecordWithOneCostLine) {
    // The next date is the latest maintenance plus WXPeriod in months: 10 March and 6 give 10
    // September 2024. Item 3 has no period and serves the case without a next date.
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, BeginDate, WXPeriod) Values (1, 'A1', ?, 6), "
                        "(2, 'A2', ?, 6), (3, 'A3', ?, Null)"),
         {day(2024, 1, 15), day(2024, 1, 15), day(2024, 1, 15)});
    exec(QStringLiteral("Insert Into Equip_WX (ID, ObjID, WXDate, TotalPrice) Values (10, 1, ?, 500)"),
         {day(2024, 3, 10)});
    save(QStringLiteral("Equip_WX"), 1, 10);
    EXPECT_EQ(date(QStringLiteral("Select EditDate From EquipMent Where ID=1")), "2024-03-10");
    EXPECT_EQ(date(QStringLiteral("Select WXDateN From EquipMent Where ID=1")), "2024-09-10");
    EXPECT_EQ(costLines("WXID", "WXF"), QStringList{"10|1|500|维修费|-1|EQUIP_WX|2024-03-10"});

    // Never maintained: the next date counts from BeginDate; without a period there is none.
    save(QStringLiteral("equip_wx"), 2, 0);
    save(QStringLiteral("EQUIP_WX"), 3, 0);
    EXPECT_EQ(date(QStringLiteral("Select EditDate From EquipMent Where ID=2")), "null");
    EXPECT_EQ(date(QStringLiteral("Select WXDateN From EquipMent Where ID=2")), "2024-07-15");
    EXPECT_EQ(date(QStringLiteral("Select WXDateN From EquipMent Where ID=3")), "null");

    // An older record keeps the latest date; a second save of a record rewrites its one line.
    exec(QStringLiteral("Insert Into Equip_WX (ID, ObjID, WXDate, TotalPrice) Values (11, 1, ?, 80)"),
         {day(2024, 2, 1)});
    // Record 11 gets a cost line of its own with 80, even though it does not move the item's
    // dates.
    save(QStringLiteral("Equip_WX"), 1, 11);
    exec(QStringLiteral("Update Equip_WX Set TotalPrice=600, WXDate=? Where ID=10"), {day(2024, 3, 12)});
    save(QStringLiteral("Equip_WX"), 1, 10);
    EXPECT_EQ(date(QStringLiteral("Select EditDate From EquipMent Where ID=1")), "2024-03-12");
    EXPECT_EQ(costLines("WXID", "WXF"), (QStringList{"10|1|600|维修费|-1|EQUIP_WX|2024-03-12",
                                                     "11|1|80|维修费|-1|EQUIP_WX|2024-02-01"}));
}

TEST_P(RulesEquipTest, UpkeepSetsItsNextDateAndTheItemsLatest) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, BYPeriod) Values (1, 'A1', 1), (2, 'A2', Null)"));
    exec(QStringLiteral("Insert Into Equip_BY (ID, ObjID, BYDate, TotalPrice) Values (20, 1, ?, 50), "
                        "(21, 1, ?, 0), (22, 2, ?, 0)"),
         {day(2024, 1, 31), day(2023, 6, 1), day(2024, 5, 6)});
    // The host is declared before the items and so outlives them, and Qt's parent link makes it
    // delete the inner widget.
    QWidget host;
    ControlItems items;
    items.SetForm(&host, new QWidget(&host));
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("BYDate"), QStringLiteral("保养日期"), 0, 0, 1000, 300);
    ASSERT_TRUE(items.GetItem(QStringLiteral("BYDate")));
    items.GetItem(QStringLiteral("BYDate"))->SetText(QStringLiteral("2024-01-31"));
    save(QStringLiteral("Equip_BY"), 1, 20, &items);
    // One month after 31 January has no such day, so the date falls back to the month's last, 29
    // February in the leap year 2024.
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From Equip_BY Where ID=20")), "2024-02-29");
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From EquipMent Where ID=1")), "2024-02-29");
    // No period: the next date is the upkeep's own.
    items.GetItem(QStringLiteral("BYDate"))->SetText(QStringLiteral("2024-05-06"));
    save(QStringLiteral("Equip_BY"), 2, 22, &items);
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From Equip_BY Where ID=22")), "2024-05-06");

    // The item follows the latest next date of all its records, not the one just saved.
    exec(QStringLiteral("Update Equip_BY Set BYDateN=? Where ID=21"), {day(2025, 1, 1)});
    // The control still holds 6 May from the save of record 22 and must match record 20 again.
    items.GetItem(QStringLiteral("BYDate"))->SetText(QStringLiteral("2024-01-31"));
    save(QStringLiteral("Equip_BY"), 1, 20, &items);
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From EquipMent Where ID=1")), "2025-01-01");
    // From a list after a deletion: no record changes, the item follows what remains.
    exec(QStringLiteral("Delete From Equip_BY Where ID=21"));
    save(QStringLiteral("EQUIP_BY"), 1, 0);
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From Equip_BY Where ID=20")), "2024-02-29");
    EXPECT_EQ(date(QStringLiteral("Select BYDateN From EquipMent Where ID=1")), "2024-02-29");
    // Record 20 has a TotalPrice of 50, yet the branch adds nothing. A later test gets a line for
    // Equip_BY by calling EquipADDFYMX directly.
    EXPECT_TRUE(costLines("WXID", "WXF").isEmpty()); // upkeep bears no cost line of its own
}

TEST_P(RulesEquipTest, AccidentTotalsAndWorkingDayRatiosKeepAColumnOverAZeroDivisor) {
    // Record 31 has no TJFY. Its total stays Null, because a Null operand makes the sum Null,
    // while its cost line shows 0 instead.
    exec(QStringLiteral(
             "Insert Into EQUIP_SG (ID, ObjID, TJFY, SGSHMoney, SGDate) Values (30, 1, 100, 250.5, ?), "
             "(31, 1, Null, 5, ?)"),
         {day(2024, 4, 1), day(2024, 4, 2)});
    save(QStringLiteral("EQUIP_SG"), 1, 30);
    save(QStringLiteral("Equip_SG"), 1, 31);
    EXPECT_EQ(text(QStringLiteral("Select SGSumFY From EQUIP_SG Where ID=30")), "350.5");
    EXPECT_EQ(text(QStringLiteral("Select SGSumFY From EQUIP_SG Where ID=31")), "null");
    EXPECT_EQ(costLines("SGID", "SGF"), (QStringList{"30|1|350.5|事故费|-1|EQUIP_SG|2024-04-01",
                                                     "31|1|0|事故费|-1|EQUIP_SG|2024-04-02"}));

    // Row 40 has its divisors: PerCQ is 20 / 25 = 0.8 and YHYX is 30 / 10 = 3. YHJC then takes the
    // new YHYX, 3 - 2.5 = 0.5. JCRY is 10 * 2.5 / 100 - 30 = -29.75, JCJE is that times the price
    // 7, -208.25, and YZMoney is 10 * 3 = 30.
    exec(QStringLiteral("Insert Into EQUIP_DAYS (ID, ObjID, CQDays, ZDDays, WXDays, Amount, LJYZHours, YHED, "
                        "Price, PriceED, SumP, MonthL) Values (40, 1, 20, 25, 5, 30, 10, 2.5, 7, 3, 90, ?)"),
         {day(2024, 5, 1)});
    // Row 41 has 0 for ZDDays and LJYZHours, so PerCQ, PerWH and YHYX keep 9, 8 and 4. Other
    // columns are still computed: YHJC is 4 - 2.5 = 1.5 and JCRY is 0 - 30 = -30. YZMoney stays
    // empty because PriceED is Null.
    exec(QStringLiteral("Insert Into EQUIP_DAYS (ID, ObjID, CQDays, ZDDays, WXDays, Amount, LJYZHours, YHED, "
                        "Price, PerCQ, PerWH, YHYX) Values (41, 1, 20, 0, 5, 30, 0, 2.5, 7, 9, 8, 4)"));
    save(QStringLiteral("EQUIP_DAYS"), 1, 40);
    save(QStringLiteral("equip_days"), 1, 41);
    EXPECT_EQ(rows(QStringLiteral(
                  "Select PerCQ, PerWH, YHYX, YHJC, JCRY, JCJE, YZMoney From EQUIP_DAYS Order By ID")),
              (QStringList{"0.8|0.8|3|0.5|-29.75|-208.25|30", "9|8|4|1.5|-30|-210|"}));
    EXPECT_EQ(costLines("RYID", "RANYOU"),
              (QStringList{"40|1|90|燃油费|-1|EQUIP_DAYS|2024-05-01", "41|1|0|燃油费|-1|EQUIP_DAYS|"}));
}

TEST_P(RulesEquipTest, CostLinesKeepTheirSourceAndAllocationsSpreadEvenly) {
    // Equal IDs in two source tables sharing a key column keep two lines.
    exec(QStringLiteral("Insert Into Equip_WX (ID, ObjID, WXDate, TotalPrice) Values (5, 1, ?, 500)"),
         {day(2024, 1, 2)});
    exec(QStringLiteral("Insert Into Equip_BY (ID, ObjID, WXDate, TotalPrice) Values (5, 2, ?, 70)"),
         {day(2024, 1, 3)});
    exec(QStringLiteral("Insert Into Equip_RY (ID, ObjID, JYDate, SumP) Values (5, 1, ?, 12.5)"),
         {day(2024, 1, 4)});
    exec(QStringLiteral("Insert Into EQUIP_DAYS (ID, ObjID, MonthL, SumP) Values (5, 3, ?, 8)"),
         {day(2024, 1, 5)});
    // The second pass must find the lines of the first by key and source table together. By key
    // alone, Equip_BY would overwrite the line of Equip_WX, as both store 5 in WXID.
    for (int pass = 0; pass < 2; ++pass)
        for (const char* table : {"Equip_WX", "Equip_BY", "Equip_RY", "EQUIP_DAYS"})
            vdb::RunInTransaction(conn(), [&] { mdlControl::EquipADDFYMX(QString::fromLatin1(table), 5); });
    EXPECT_EQ(costLines("WXID", "WXF"),
              (QStringList{"5|1|500|维修费|-1|EQUIP_WX|2024-01-02", "5|2|70|维修费|-1|EQUIP_BY|2024-01-03"}));
    EXPECT_EQ(costLines("RYID", "RANYOU"), (QStringList{"5|1|12.5|燃油费|-1|EQUIP_RY|2024-01-04",
                                                        "5|3|8|燃油费|-1|EQUIP_DAYS|2024-01-05"}));

    // A line written before sources were kept is taken by the record whose key it carries.
    exec(QStringLiteral("Insert Into Equip_FY (ID, WXID, ObjID, WXF) Values (100, 7, 1, 1)"));
    // Record 7 belongs to item 4, so the old line keeps its ID 100 but changes its item from 1 to
    // 4 and its cost from 1 to 33, and gains a source.
    exec(QStringLiteral("Insert Into Equip_WX (ID, ObjID, WXDate, TotalPrice) Values (7, 4, ?, 33)"),
         {day(2024, 2, 2)});
    save(QStringLiteral("Equip_WX"), 4, 7);
    EXPECT_EQ(rows(QStringLiteral("Select ID, ObjID, WXF, SrcTable From Equip_FY Where WXID=7")),
              QStringList{"100|4|33|EQUIP_WX"});

    // An allocation over four lines, whatever they held; one without lines changes nothing.
    exec(QStringLiteral("Insert Into Equip_FYM (ID, QGF, RYFY, RGF1, TJDate) Values (50, 10, 8, Null, ?), "
                        "(51, 10, 10, 10, ?)"),
         {day(2024, 3, 31), day(2024, 3, 31)});
    // Shares are the header's amounts over the number of lines: 10 / 4 = 2.5, 8 / 4 = 2, and a
    // Null amount spreads as 0. What the lines held, such as 99 or another FYLY, is overwritten.
    exec(QStringLiteral(
        "Insert Into Equip_FY (ID, PID, ObjID, FYLY, IOType, QGF) Values (201, 50, 1, '维修费', 0, 99), "
        "(202, 50, 2, Null, Null, Null), (203, 50, 3, Null, 1, Null), (204, 50, 4, Null, Null, Null)"));
    save(QStringLiteral("Equip_FYM"), 0, 50);
    // Header 51 has no lines, so there is nothing to divide by. The call must pass without an
    // error and without adding lines.
    save(QStringLiteral("EQUIP_FYM"), 0, 51);
    const QStringList spread =
        rows(QStringLiteral("Select QGF, RYFY, RGF1, FYLY, IOType From Equip_FY Where PID=50 "
                            "Order By ID"));
    EXPECT_EQ(spread, QStringList(4, QStringLiteral("2.5|2|0|费用分摊|-1")));
    EXPECT_EQ(date(QStringLiteral("Select Min(TJDate) From Equip_FY Where PID=50")), "2024-03-31");
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_FY Where PID=51")).toInt(), 0);

    // Any other table has no cost line.
    const int before = scalar(QStringLiteral("Select Count(*) From Equip_FY")).toInt();
    vdb::RunInTransaction(conn(), [&] { mdlControl::EquipADDFYMX(QStringLiteral("HT_SB"), 5); });
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_FY")).toInt(), before);
}

TEST_P(RulesEquipTest, ADepreciationLineKeepsItsCostLineByLineAndRecountsTheItem) {
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, SumZJVal) Values (1, 'A1', 0)"));
    // Only record 60 is saved, so 61 gets no cost line, but SumZJVal is summed from both rows: 120
    // + 30 = 150.
    exec(QStringLiteral(
             "Insert Into Equip_ZJDetail (ID, ObjID, CurMonthZJVal, ZJDate) Values (60, 1, 120, ?), "
             "(61, 1, 30, ?)"),
         {day(2024, 6, 30), day(2024, 5, 31)});
    // The run's own line for 60 (no source kept) is the one rewritten.
    exec(QStringLiteral(
        "Insert Into Equip_FY (ID, ZJID, ObjID, ZJF, FYLY) Values (300, 60, 1, 100, '折旧费')"));
    save(QStringLiteral("Equip_ZJDetail"), 1, 60);
    EXPECT_EQ(rows(QStringLiteral("Select ID, ZJID, ZJF From Equip_FY Order By ID")),
              QStringList{"300|60|120"});
    EXPECT_EQ(scalar(QStringLiteral("Select SumZJVal From EquipMent Where ID=1")).toDouble(), 150);
}

TEST_P(RulesEquipTest, CustodyFollowsTheLatestMovementAndTransfer) {
    exec(QStringLiteral(
        "Insert Into EquipMent (ID, Code, UseState, UseTeam) Values (1, 'A1', '在用', '一班'), "
        "(2, 'A2', '在用', '二班')"));
    struct Move {
        int id, obj;
        QDateTime when;
        const char* kind;
    };
    // The newest JCDate decides, neither the highest ID nor the saved record. Item 1 ends with 归还
    // of March 2024 though record 1 is saved, and item 2 ends with 出库 of 2024 though record 4 is
    // saved.
    const Move moves[] = {{1, 1, day(2024, 1, 1), "借出"},
                          {2, 1, day(2024, 3, 1), "归还"},
                          {3, 2, day(2024, 1, 1), "出库"},
                          {4, 2, day(2023, 1, 1), "借出"}};
    for (const Move& m : moves)
        exec(QStringLiteral("Insert Into Equip_IO (ID, ObjID, JCDate, ZCIOType) Values (?, ?, ?, ?)"),
             {m.id, m.obj, m.when, QString::fromUtf8(m.kind)});
    save(QStringLiteral("Equip_IO"), 1, 1);
    save(QStringLiteral("EQUIP_IO"), 2, 4);
    EXPECT_EQ(rows(QStringLiteral("Select UseState From EquipMent Order By ID")),
              (QStringList{"正常", "出库"}));
    // The trailing space makes this a different kind, and the state falls to 正常 as it does after a
    // return. The comparison must therefore not ignore trailing spaces.
    exec(QStringLiteral("Update Equip_IO Set ZCIOType='出库 ' Where ID=3"));
    save(QStringLiteral("Equip_IO"), 2, 3);
    EXPECT_EQ(text(QStringLiteral("Select UseState From EquipMent Where ID=2")), "正常");

    // The latest transfer wins, whichever was saved; an empty team empties the item's.
    exec(QStringLiteral(
             "Insert Into EQUIP_DBGL (ID, ObjID, DBDate, NewDepartment, NewBGMan, NewAddress, NewTeam, "
             "NewProjName) Values (1, 1, ?, '机修部', 'O''Neil', '三号库', '', '新线'), "
             "(2, 1, ?, '旧部', '旧人', '旧库', '旧班', '旧项目')"),
         {day(2024, 5, 1), day(2024, 1, 1)});
    // Record 2 is the older transfer, so saving it still copies record 1. The apostrophe in one
    // value checks that copied text arrives unchanged.
    save(QStringLiteral("Equip_DBGL"), 1, 2);
    EXPECT_EQ(rows(QStringLiteral(
                  "Select UseDepartment, BGMan, Address, UseTeam, ProjName From EquipMent Where ID=1")),
              QStringList{"机修部|O'Neil|三号库||新线"});
    // No transfer left: the item stays as it is.
    save(QStringLiteral("EQUIP_DBGL"), 2, 0);
    EXPECT_EQ(text(QStringLiteral("Select UseTeam From EquipMent Where ID=2")), "二班");
}

TEST_P(RulesEquipTest, ApprovalHandoverAndVoucher) {
    // The transfer order copies its highest step's row; when and by whom are the saving's.
    exec(QStringLiteral("Insert Into Equip_DBM (ID, Code) Values (70, 'DB1')"));
    // Step 4 is copied although record 1 is the one saved. Neither row gives AuthMan or AuthDate,
    // so the values expected on the order cannot come from them.
    exec(QStringLiteral("Insert Into Equip_DBAuth (ID, ObjID, FlowCurNo, FlowState, FlowCurStep, AuthResult, "
                        "AuthManList) Values (1, 70, 3, '审批中', '部门', '同意', '甲'), "
                        "(2, 70, 4, '已审批', '总经理', '同意', '甲,乙')"));
    save(QStringLiteral("Equip_DBAuth"), 70, 1);
    EXPECT_EQ(
        rows(QStringLiteral("Select AuthResult, FlowState, FlowCurStep, FlowCurNo, AuthMan, AuthManList From "
                            "Equip_DBM Where ID=70")),
        QStringList{"同意|已审批|总经理|4|王工|甲,乙"});
    EXPECT_EQ(scalar(QStringLiteral("Select AuthDate From Equip_DBM Where ID=70")).toDateTime(),
              QDateTime(QDate(2024, 12, 31), QTime(9, 30)));

    // A handover renames in all four tables; an empty old name takes the rows without a maker.
    exec(QStringLiteral("Insert Into EquipMent (ID, Code, BillMan, BGMan) Values (1, 'A1', '张三', '李四'), "
                        "(2, 'A2', '', Null), (3, 'A3', '王五', '王五')"));
    // Null and empty text both count as having no maker: this table holds a Null and Equip_ZCBG an
    // empty text for the second handover to fill.
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan) Values (1, '张三'), (2, Null)"));
    exec(QStringLiteral("Insert Into Equip_ZCCZ (ID, BillMan) Values (1, '张三')"));
    exec(QStringLiteral("Insert Into Equip_ZCBG (ID, BillMan) Values (1, '')"));
    exec(QStringLiteral("Insert Into Equip_ZCJJ (ID, OldBillMan, NewBillMan, OldBGMan, NewBGMan) Values "
                        "(1, '张三', 'O''Hara', '李四', '赵六'), (2, '', '新人', '', '新管')"));
    save(QStringLiteral("Equip_ZCJJ"), 0, 1);
    save(QStringLiteral("EQUIP_ZCJJ"), 0, 0); // a list's call finds no handover
    EXPECT_EQ(rows(QStringLiteral("Select BillMan, BGMan From EquipMent Order By ID"), true),
              (QStringList{"O'Hara|赵六", "|null", "王五|王五"}));
    // Run after the first handover, this one may fill only rows still without a name, and those
    // already renamed stay.
    save(QStringLiteral("Equip_ZCJJ"), 0, 2);
    EXPECT_EQ(rows(QStringLiteral("Select BillMan, BGMan From EquipMent Order By ID"), true),
              (QStringList{"O'Hara|赵六", "新人|新管", "王五|王五"}));
    EXPECT_EQ(rows(QStringLiteral("Select BillMan From Equip_ZCIO Order By ID")),
              (QStringList{"O'Hara", "新人"}));
    EXPECT_EQ(rows(QStringLiteral("Select BillMan From Equip_ZCCZ")), QStringList{"O'Hara"});
    EXPECT_EQ(rows(QStringLiteral("Select BillMan From Equip_ZCBG")), QStringList{"新人"});

    // A voucher marks the rows it covers, only from whole-number lists over an equipment kind's table.
    exec(QStringLiteral("Insert Into Equip_ZCIO (ID, BillMan) Values (3, 'x'), (4, 'x')"));
    struct Voucher {
        const char* table;
        const char* list;
        const char* marked; // CWFlag of rows 1 to 4 afterwards
    };
    // Order matters, as flags are not cleared between cases. The refused vouchers come first and
    // leave all four rows at 0, then rows 1 and 3 are marked, and row 4 adds to them. One bad
    // entry such as 2x refuses the whole list, so row 1 is not marked either. The table text has
    // to be a table's name and nothing more, though its letter case is free, and spaces around the
    // numbers are accepted.
    const Voucher vouchers[] = {
        {"Equip_ZCIO", "1,2x", "0|0|0|0"},  {"Equip_ZCIO", "", "0|0|0|0"},
        {"Sys_Users", "1", "0|0|0|0"},      {"Equip_ZCIO Set CWFlag=9 Where 1=1 Or ID", "1", "0|0|0|0"},
        {"Equip_ZCIO", " 1, 3", "1|0|1|0"}, {"equip_zcio", "4", "1|0|1|1"},
    };
    int id = 80;
    for (const Voucher& v : vouchers) {
        SCOPED_TRACE(std::string(v.table) + " / " + v.list);
        exec(QStringLiteral("Insert Into Equip_LSM (ID, tblName, ObjIDList) Values (?, ?, ?)"),
             {id, QString::fromUtf8(v.table), QString::fromUtf8(v.list)});
        save(QStringLiteral("Equip_LSM"), 0, id++);
        EXPECT_EQ(rows(QStringLiteral("Select CWFlag From Equip_ZCIO Order By ID")).join(u'|'),
                  QString::fromUtf8(v.marked));
    }
}

VR_INSTANTIATE_DB_TEST(RulesEquipTest);

} // namespace
