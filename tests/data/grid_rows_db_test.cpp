// Grids that mirror a table, on both engines: orders stored by the moves, inserts with new IDs,
// confirmed deletes that land whole or not at all, and rows copied into document grids.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/grid_write.h"
#include "data/material_line.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"
#include "support/program_dir.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

using vgrid::FlexGrid;

const char* kSchema = R"(
table Item
    ID long key
    OrderNo long
    Code text
    Name text
    IsSys bool default 0
    Flag bool default -1
    ObjID long default 0

table ItemDetail
    ID long key
    ObjID long
    Qty double

table Pub_CJGroup
    ID long key
    Name text

table Pub_CJB
    ID long key
    GroupID long default 0
    Code text
    Name text
    Unit text
    CostPrice double default 0
    SalePrice double default 0

view v_PubCJB
    Select B.*, G.Name As GroupName From Pub_CJB B Left Join Pub_CJGroup G On G.ID = B.GroupID
)";

class GridRowsDbTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    std::unique_ptr<FlexGrid> grid;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        gSession.DbConn = db->conn;
        gMoneyType = QStringLiteral("人民币");
    }
    void TearDown() override {
        grid.reset();
        gSession.DbConn.reset();
        gMoneyType.clear();
        DbTest::TearDown();
    }
    QString errorLog() { return QString::fromLocal8Bit(programDir.ErrorLog()); }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    // Items 1…n with OrderNo 100 + ID, Code "C<ID>", shown one per row in ID order.
    void items(int n, const QList<int>& sysIDs = {}) {
        for (int id = 1; id <= n; ++id)
            exec(QStringLiteral(
                     "Insert Into Item (ID, OrderNo, Code, Name, IsSys, ObjID) Values (?, ?, ?, ?, ?, ?)"),
                 {id, 100 + id, QStringLiteral("C%1").arg(id), QStringLiteral("名%1").arg(id),
                  sysIDs.contains(id) ? -1 : 0, 50 + id % 2});
        grid = std::make_unique<FlexGrid>();
        grid->resize(800, 400);
        grid->SetCols(5);
        grid->SetFixedCols(1);
        grid->SetRows(n + 1);
        grid->SetFixedRows(1);
        const QStringList keys{QString(), "ID", "Code", "IsSys", "ObjID"};
        for (int c = 1; c < 5; ++c)
            grid->SetColKey(c, keys[c]);
        for (int id = 1; id <= n; ++id) {
            grid->SetTextMatrix(id, 1, QString::number(id));
            grid->SetTextMatrix(id, 2, QStringLiteral("C%1").arg(id));
            grid->SetTextMatrix(id, 3,
                                sysIDs.contains(id) ? QStringLiteral("True") : QStringLiteral("False"));
            grid->SetTextMatrix(id, 4, QString::number(50 + id % 2));
        }
        grid->show();
    }
    QMap<int, int> orderNos() {
        QMap<int, int> m;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, OrderNo From Item"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            m.insert(rs->Value(0).toInt(), rs->Value(1).toInt());
        return m;
    }
    QList<int> gridIDs() {
        QList<int> ids;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            ids << grid->TextMatrix(r, 1).toInt();
        return ids;
    }
    int count(const char* table) {
        return conn().Scalar(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table)).toInt();
    }
};

TEST_P(GridRowsDbTest, EachMoveTypeStoresExactlyTheRowsItMoved) {
    struct Case {
        const char* what;
        int type, row;
        QList<int> order;      // IDs in grid order afterwards
        QMap<int, int> stored; // ID -> OrderNo written; every other row keeps 100 + ID
    };
    const Case cases[] = {
        {"up", 2, 3, {1, 3, 2, 4, 5, 6}, {{3, 2}, {2, 3}}},
        {"down", 3, 3, {1, 2, 4, 3, 5, 6}, {{4, 3}, {3, 4}}},
        {"top", 4, 5, {5, 1, 2, 3, 4, 6}, {{5, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {"bottom", 5, 2, {1, 3, 4, 5, 6, 2}, {{3, 2}, {4, 3}, {5, 4}, {6, 5}, {2, 6}}},
        {"up on the first row", 2, 1, {1, 2, 3, 4, 5, 6}, {}},
        {"down on the last row", 3, 6, {1, 2, 3, 4, 5, 6}, {}},
        {"top on the first row", 4, 1, {1, 2, 3, 4, 5, 6}, {}},
        {"no such type", 7, 4, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("Delete From Item"));
        items(6);
        grid->Select(c.row, 2);
        mdlGridEx::ProcGridMove(grid.get(), c.type, true, conn(), QStringLiteral("Item"));
        EXPECT_EQ(gridIDs(), c.order);
        const QMap<int, int> got = orderNos();
        for (int id = 1; id <= 6; ++id)
            EXPECT_EQ(got.value(id), c.stored.value(id, 100 + id)) << "ID " << id;
        for (int r = 1; r <= 6 && !c.stored.isEmpty(); ++r)
            if (c.stored.contains(c.order[r - 1])) {
                EXPECT_EQ(grid->TextMatrix(r, 0), QString::number(r));
            }
    }
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_P(GridRowsDbTest, AMovedGroupTakesItsRowsAndStoresOnlyThem) {
    // 1 ; 2 ─ 3, 4 ; 5 ─ 6 ; 7: moving 5 up passes the whole group of 2.
    items(7);
    const QList<int> levels{0, 0, 1, 1, 0, 1, 0};
    for (int r = 1; r <= 7; ++r) {
        grid->SetIsSubtotal(r, true);
        grid->SetRowOutlineLevel(r, levels[r - 1]);
    }
    grid->Select(5, 2);
    mdlGridEx::ProcGridMove(grid.get(), mdlGridEx::MoveType::Up, true, conn(), QStringLiteral("Item"));
    EXPECT_EQ(gridIDs(), (QList<int>{1, 5, 6, 2, 3, 4, 7}));
    EXPECT_EQ(orderNos(), (QMap<int, int>{{1, 101}, {5, 2}, {6, 3}, {2, 4}, {3, 5}, {4, 6}, {7, 107}}));
    EXPECT_EQ(grid->Row(), 2);

    // The last of its siblings does not move down.
    grid->Select(5, 2); // ID 3, before its sibling 4
    mdlGridEx::ProcGridMove(grid.get(), mdlGridEx::MoveType::Down, true, conn(), QStringLiteral("Item"));
    grid->Select(6, 2); // ID 3, now the last child
    mdlGridEx::ProcGridMove(grid.get(), mdlGridEx::MoveType::Down, true, conn(), QStringLiteral("Item"));
    EXPECT_EQ(gridIDs(), (QList<int>{1, 5, 6, 2, 4, 3, 7}));
    EXPECT_EQ(grid->Row(), 6);
}

TEST_P(GridRowsDbTest, PositionWordsAndOrderByField) {
    struct Case {
        const char* word;
        int row;
        QList<int> order;
    };
    const Case cases[] = {
        {"Top", 3, {3, 1, 2, 4}},  {"up", 1, {1, 2, 3, 4}},   {"next", 3, {1, 2, 4, 3}},
        {"down", 4, {1, 2, 3, 4}}, {"LAST", 2, {1, 3, 4, 2}}, {"sideways", 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        exec(QStringLiteral("Delete From Item"));
        items(4);
        grid->SetColKey(3, QStringLiteral("OrderNo")); // the IsSys column shows the order instead
        grid->Select(c.row, 2);
        EXPECT_TRUE(
            mdlGridEx::GridGotoPos(grid.get(), QString::fromLatin1(c.word), conn(), QStringLiteral("Item")));
        EXPECT_EQ(gridIDs(), c.order);
        QMap<int, int> want;
        for (int i = 0; i < c.order.size(); ++i)
            want.insert(c.order[i], i + 1); // every row is stored, moved or not
        EXPECT_EQ(orderNos(), want);
        EXPECT_EQ(grid->TextMatrix(4, 3), QStringLiteral("4"));
    }

    // In the grid only: nothing stored.
    exec(QStringLiteral("Delete From Item"));
    items(3);
    grid->Select(1, 2);
    EXPECT_EQ(mdlGridEx::GridGotoPosEx(grid.get(), QStringLiteral("bottom")), QVariant(true));
    EXPECT_EQ(gridIDs(), (QList<int>{2, 3, 1}));
    EXPECT_EQ(grid->TextMatrix(3, 0), QStringLiteral("3"));
    EXPECT_EQ(orderNos().value(1), 101);

    // A total row without an ID stops the store; nothing of it lands.
    grid->SetRows(5);
    grid->SetTextMatrix(4, 2, QStringLiteral("合计"));
    EXPECT_FALSE(mdlGridEx::GridGotoPos(grid.get(), QStringLiteral("first"), conn(), QStringLiteral("Item")));
    EXPECT_EQ(orderNos().value(2), 102);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GridGotoPos")));

    // Ordering the grid's records by a field: IDs 7, 3, 5 numbered in the order of their codes.
    exec(QStringLiteral("Delete From Item"));
    for (auto [id, code] : {std::pair{7, "B"}, {3, "C"}, {5, "A"}})
        exec(QStringLiteral("Insert Into Item (ID, OrderNo, Code) Values (?, 0, ?)"),
             {id, QString::fromLatin1(code)});
    grid->SetRows(4);
    for (int r = 1; r <= 3; ++r)
        grid->SetTextMatrix(r, 1, QString::number(QList<int>{7, 3, 5}[r - 1]));
    EXPECT_EQ(mdlGridEx::UpdateOrderByField(grid.get(), QStringLiteral("Item"), QStringLiteral("Code")),
              QVariant(true));
    EXPECT_EQ(orderNos(), (QMap<int, int>{{5, 1}, {7, 2}, {3, 3}}));
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("7")); // the grid waits for its reload
}

TEST_P(GridRowsDbTest, RenumberingUpdatesRowObjectsAndTheTable) {
    items(3);
    auto line = std::make_shared<clsMtl>();
    line->ID = 3;
    mdlGridEx::SetRowRecord(grid.get(), 1, line); // the row shows ID 1 but its object names record 3
    int first = 0, last = 0;
    QString table; // taken from the cell data of row 1, column 1
    grid->SetCell(vgrid::CellSetting::Data, 1, 1, QStringLiteral("Item"));
    mdlGridEx::RefreshOrderNo(grid.get(), first, last, true, conn(), table);
    EXPECT_EQ(table, QStringLiteral("Item"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(line->OrderNo, 1);
    EXPECT_EQ(orderNos(), (QMap<int, int>{{1, 101}, {2, 2}, {3, 3}})); // row 3 is stored after row 1
    EXPECT_EQ(grid->TextMatrix(2, 0), QStringLiteral("2"));

    // A long list is stored in batches; every row lands, the last row stored for an ID wins.
    exec(QStringLiteral("Delete From Item"));
    items(130);
    grid->SetTextMatrix(125, 1, QStringLiteral("3")); // a second row naming record 3
    first = last = 0;
    mdlGridEx::RefreshOrderNo(grid.get(), first, last, true, conn(), table);
    const QMap<int, int> stored = orderNos();
    for (int id = 1; id <= 130; ++id)
        EXPECT_EQ(stored.value(id), id == 3 ? 125 : id == 125 ? 225 : id) << "ID " << id;
}

TEST_P(GridRowsDbTest, InsertedRowsAreNewRecordsInTheirPlace) {
    grid = std::make_unique<FlexGrid>();
    grid->SetCols(6);
    grid->SetFixedCols(1);
    grid->SetRows(1);
    grid->SetFixedRows(1);
    const QStringList keys{QString(), "ID", "Code", "Flag", "Tick", "ObjID"};
    for (int c = 1; c < 6; ++c)
        grid->SetColKey(c, keys[c]);
    grid->SetColDataType(3, vgrid::DataType::Boolean);
    grid->SetColDataType(4, vgrid::DataType::Boolean); // no field in the table
    grid->show();
    exec(QStringLiteral("Insert Into Item (ID, OrderNo) Values (9, 1)"));

    // An empty grid: a top-level node at the first data row, OrderNo 1 from the header row.
    const int r1 =
        mdlGridEx::GridAddRowToDB(grid.get(), 6, conn(), QStringLiteral("Item"), QStringLiteral("ObjID"), 77);
    ASSERT_EQ(r1, 1);
    EXPECT_TRUE(grid->IsSubtotal(1));
    EXPECT_EQ(grid->RowOutlineLevel(1), 0);
    EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("10"));
    EXPECT_EQ(grid->RowData(1).toInt(), 10);
    EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("-1")); // the field's default, as a number
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("False"));
    EXPECT_EQ(grid->TextMatrix(1, 5), QStringLiteral("77"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OrderNo From Item Where ID=10")).toInt(), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ObjID From Item Where ID=10")).toInt(), 77);

    // After the current row's node; the record's OrderNo is the row argument plus one, wherever the
    // node lands, and no other row is renumbered.
    grid->Select(1, 2);
    const int r2 = mdlGridEx::GridAddRowToDB(grid.get(), 6, conn(), QStringLiteral("Item"), QString(), {}, 5);
    EXPECT_EQ(r2, 2);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("11"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OrderNo From Item Where ID=11")).toInt(), 6);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OrderNo From Item Where ID=10")).toInt(), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select OrderNo From Item Where ID=9")).toInt(), 1);

    // A failure at any statement adds no row and leaves the records and their order as they were.
    vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare = [&] { grid->Select(1, 2); },
         .op =
             [&] {
                 return mdlGridEx::GridAddRowToDB(grid.get(), 6, conn(), QStringLiteral("Item"), QString(),
                                                  {}) > 0;
             },
         .afterFailure =
             [&](int) {
                 EXPECT_EQ(grid->Rows(), 3);
                 EXPECT_EQ(count("Item"), 3);
                 EXPECT_EQ(conn().Scalar(QStringLiteral("Select OrderNo From Item Where ID=11")).toInt(), 6);
             }});
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GridAddRowToDB")));
}

TEST_P(GridRowsDbTest, DeletesAreConfirmedAndStopAtASystemRow) {
    MsgBoxCapture box(vbYes);
    items(5, {3});
    const QMap<int, int> before = orderNos();
    grid->Select(2, 1, 4, 4); // rows 2 to 4, the system row 3 among them
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"));
    ASSERT_EQ(box.Count(), 2);
    EXPECT_TRUE(
        box.Messages()[0].prompt.startsWith(QStringLiteral("是否删除下列行？删除后数据将不可恢复：")));
    EXPECT_EQ(box.Messages()[0].Icon(), vbQuestion);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("不能删除系统初始化数据！"));
    EXPECT_EQ(box.Messages()[1].Icon(), vbExclamation);
    // From the lowest row up: row 4 goes, the system row and the row above it stay, nothing is renumbered.
    EXPECT_EQ(count("Item"), 4);
    EXPECT_EQ(gridIDs(), (QList<int>{1, 2, 3, 5}));
    QMap<int, int> kept = before;
    kept.remove(4);
    EXPECT_EQ(orderNos(), kept);
    EXPECT_TRUE(errorLog().isEmpty());

    // Skipping the test (the column settings' own rows) deletes it all the same.
    box.Clear();
    grid->Select(2, 1, 3, 4);
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"), true);
    EXPECT_EQ(count("Item"), 2);
    EXPECT_EQ(gridIDs(), (QList<int>{1, 5}));
    EXPECT_EQ(orderNos(), (QMap<int, int>{{1, 1}, {5, 2}}));
    EXPECT_EQ(grid->TextMatrix(2, 0), QStringLiteral("2"));

    // An empty system mark is no truth value: the delete ends with a log line, nothing goes.
    grid->SetTextMatrix(2, grid->ColIndex(QStringLiteral("IsSys")), QString());
    grid->Select(2, 1);
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"));
    EXPECT_EQ(count("Item"), 2);
    EXPECT_EQ(gridIDs(), (QList<int>{1, 5}));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GridDelFromDB")));
    grid->SetTextMatrix(2, grid->ColIndex(QStringLiteral("IsSys")), QStringLiteral("False"));

    // No: nothing goes.
    {
        MsgBoxCapture no(vbNo);
        grid->Select(1, 1);
        mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"));
        EXPECT_EQ(count("Item"), 2);
        EXPECT_EQ(grid->Rows(), 3);
    }

    // A list shown in virtual mode loses the deleted row and keeps the others.
    const int threshold = mdlGridEx::SetVirtualLoadThreshold(1);
    mdlGridEx::LoadGridBySQL(grid.get(), conn(),
                             QStringLiteral("Select ID, Code, IsSys, ObjID From Item Order By ID"));
    mdlGridEx::SetVirtualLoadThreshold(threshold);
    ASSERT_NE(grid->DataSource(), nullptr);
    // The count of a virtual list arrives while the window goes on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->Rows() == grid->FixedRows() + 2 && !grid->TextMatrix(2, 1).isEmpty(); },
        vrtest::kWaitMs));
    grid->Select(1, 2);
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"));
    EXPECT_EQ(count("Item"), 1);
    EXPECT_EQ(gridIDs(), (QList<int>{5}));
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("C5"));
}

TEST_P(GridRowsDbTest, TheConfirmationListsEightRowsOfVisibleColumns) {
    MsgBoxCapture box(vbNo);
    items(10);
    grid->SetColHidden(3, true);
    grid->Select(1, 1, 10, 1);
    QString prompt = QStringLiteral("删除设备？");
    QVector<int> rows{-1};
    EXPECT_FALSE(mdlGridEx::ShowDelMsg(grid.get(), prompt, 0, rows));
    EXPECT_EQ(rows, QVector<int>{-1});
    QString list;
    for (int id = 1; id <= 8; ++id)
        list += QStringLiteral(" %1 C%1 %2\r").arg(id).arg(50 + id % 2);
    EXPECT_EQ(prompt, list);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("删除设备？         \r\r") + list);
}

TEST_P(GridRowsDbTest, AFailingStatementLeavesHeaderAndDetailInPlace) {
    // Every statement of the delete fails in turn; each time the table and the grid keep it all.
    // Then the delete runs through and takes the rows with their detail rows, and nothing else.
    MsgBoxCapture box(vbYes);
    items(4);
    for (int id = 1; id <= 4; ++id)
        for (int k = 0; k < 2; ++k)
            exec(QStringLiteral("Insert Into ItemDetail (ID, ObjID, Qty) Values (?, ?, 1)"),
                 {id * 10 + k, id});
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { grid->Select(2, 1, 3, 1); },
                 .op =
                     [&] {
                         mdlGridEx::GridDelFromDBEx(grid.get(), conn(), QStringLiteral("Item"),
                                                    QStringLiteral("ItemDetail"));
                         return true;
                     },
                 .landed = [&] { return count("Item") < 4; },
                 .afterFailure =
                     [&](int) {
                         EXPECT_EQ(count("Item"), 4);
                         EXPECT_EQ(count("ItemDetail"), 8);
                         EXPECT_EQ(gridIDs(), (QList<int>{1, 2, 3, 4}));
                         EXPECT_TRUE(errorLog().contains(QStringLiteral("GridDelFromDBEx")));
                     },
                 .maxRounds = 29});
    EXPECT_GE(failed, 4); // begin, two deletes per row and the commit all failed once
    EXPECT_EQ(count("Item"), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From ItemDetail Where ObjID In (1, 4)")).toInt(),
              4);
    EXPECT_EQ(count("ItemDetail"), 4);
    EXPECT_EQ(gridIDs(), (QList<int>{1, 4}));
}

TEST_P(GridRowsDbTest, DeletingEquipmentRowsRecountsTheirEquipment) {
    MsgBoxCapture box(vbYes);
    QList<QPair<int, int>> recounts;
    mdlLinks::KeepLinks keep(mdlLinks::Data());
    mdlLinks::Data().calcEquipSBAmount = [&](int equip, int kind, int exclude) {
        EXPECT_EQ(exclude, 0);
        recounts << qMakePair(equip, kind);
        return true;
    };
    items(4);
    grid->Select(1, 1, 3, 1);
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"), false, false,
                             mdlGridEx::kKindEquipFS);
    // Once per row, from the last selected row to the first, with the row's ObjID.
    EXPECT_EQ(recounts, (QList<QPair<int, int>>{{51, 5106}, {50, 5106}, {51, 5106}}));
    recounts.clear();
    grid->Select(1, 1);
    mdlGridEx::GridDelFromDB(grid.get(), conn(), QStringLiteral("Item"));
    EXPECT_TRUE(recounts.isEmpty());
    EXPECT_EQ(count("Item"), 0);
}

TEST_P(GridRowsDbTest, GridOnlyDeleteTakesTheChildRowsAndNamesTheChosenOnes) {
    MsgBoxCapture box(vbYes);
    items(11);
    grid->SetEditable(2);
    // 1 ─ 2 ─ 3 ; 4 … 11 top-level rows
    for (int r = 1; r <= 11; ++r) {
        grid->SetIsSubtotal(r, true);
        grid->SetRowOutlineLevel(r, r == 2 ? 1 : r == 3 ? 2 : 0);
    }
    grid->Select(1, 2);
    EXPECT_TRUE(mdlGridEx::GridDelSelRows(grid.get(), QString(), 2));
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("删除下列行：") + QString(25, ' ') + QStringLiteral("\r\rC1\r"));
    EXPECT_EQ(gridIDs(), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(count("Item"), 11); // the grid only

    grid->Select(1, 1, 8, 1);
    EXPECT_TRUE(mdlGridEx::GridDelSelRows(grid.get(), QStringLiteral("删除？")));
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("删除？         \r\r4\tC4\tFalse\t50\r")));
    EXPECT_TRUE(box.LastPrompt().endsWith(QStringLiteral("11\tC11\tFalse\t51\r")));
    EXPECT_EQ(grid->Rows(), 1);

    grid->SetEditable(0);
    EXPECT_FALSE(mdlGridEx::GridDelSelRows(grid.get()));
}

TEST_P(GridRowsDbTest, CopiedRowsBecomeMaterialLinesAndReportWhatWasLeft) {
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, Name) Values (1, '配件')"));
    exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, Code, Name, Unit, CostPrice, SalePrice) Values "
                        "(1, 1, 'P-01', '轴承', '个', 12.5, 20), (2, 1, 'P-02', '皮带', '条', 3, 5), "
                        "(3, 1, 'P''03', '螺栓', '只', 1, 2)"));
    exec(QStringLiteral("Insert Into Item (ID, OrderNo) Values (7, 1)"));

    auto src = std::make_unique<FlexGrid>();
    src->SetCols(4);
    src->SetRows(6);
    const QStringList srcKeys{QString(), "Code", "Amount", "Remark"};
    for (int c = 1; c < 4; ++c)
        src->SetColKey(c, srcKeys[c]);
    const QStringList codes{"P-01", " P-02\r\n", "X-9", "P-01", "P'03"};
    for (int r = 1; r <= 5; ++r) {
        src->SetTextMatrix(r, 1, codes[r - 1]);
        src->SetTextMatrix(r, 2, QString::number(r));
        src->SetTextMatrix(r, 3, QStringLiteral("备注%1").arg(r));
    }
    auto dst = std::make_unique<FlexGrid>();
    dst->SetCols(6);
    dst->SetRows(1);
    const QStringList dstKeys{QString(), "ID", "Code", "Amount", "Remark", "Name"};
    for (int c = 1; c < 6; ++c)
        dst->SetColKey(c, dstKeys[c]);
    src->show();
    dst->show();

    // Plain lines below the table's smallest ID (7: -1, -2 …), the duplicate check on.
    MsgBoxCapture box(vbOK);
    src->Select(1, 1, 5, 1);
    mdlFile::GridCopySrcToDst(src.get(), dst.get(), 0, QStringLiteral("Item"), 33, 0, 1);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("成功导入3条记录!\r以下编码 X-9 在系统中的基本商品资料不存在，无法导入!"
                             "\r以下编码 P-01 已经存在，不能重复导入!"));
    EXPECT_EQ(box.Messages().back().Icon(), vbInformation);
    ASSERT_EQ(dst->Rows(), 4);
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(dst->TextMatrix(r, 1), QString::number(-r));
        const auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(dst.get(), r));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->ID, -r);
        EXPECT_EQ(line->ObjID, 33);
        EXPECT_EQ(line->Code, dst->TextMatrix(r, 2));
    }
    EXPECT_EQ(dst->TextMatrix(3, 2), QStringLiteral("P'03"));
    EXPECT_EQ(dst->TextMatrix(3, 4), QStringLiteral("备注5"));
    EXPECT_EQ(dst->TextMatrix(1, 5), QString()); // plain copies take the source's columns only
    // The missing code's row turned red and left the selection.
    EXPECT_EQ(src->Cell(vgrid::CellSetting::BackColor, 3, 1).toLongLong(), 255);
    EXPECT_FALSE(src->IsSelected(3));
    EXPECT_TRUE(src->IsSelected(4));

    // Goods lines from the goods master, inserted after the current row; no duplicate check.
    exec(QStringLiteral("Update Item Set ID=-4"));
    dst->Select(1, 1);
    src->Select(2, 1);
    mdlFile::GridCopySrcToDst(src.get(), dst.get(), 1, QStringLiteral("Item"), 33, 1, 0);
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("成功导入1条记录!"));
    ASSERT_EQ(dst->Rows(), 5);
    EXPECT_EQ(dst->TextMatrix(2, 2), QStringLiteral("P-02"));
    EXPECT_EQ(dst->TextMatrix(2, 5), QStringLiteral("皮带"));
    EXPECT_EQ(dst->TextMatrix(2, 3), QStringLiteral("2"));
    const auto goods = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(dst.get(), 2));
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->ID, -1);
    EXPECT_EQ(goods->Code, QStringLiteral("P-02"));
    EXPECT_DOUBLE_EQ(goods->OriginPrice(), 3); // the cost price
    EXPECT_EQ(goods->MoneyType, QStringLiteral("人民币"));
    EXPECT_EQ(goods->Remark, QStringLiteral("备注2"));

    // Only missing codes: a count of 0 and the codes.
    src->Select(3, 1);
    mdlFile::GridCopySrcToDst(src.get(), dst.get(), 0, QString(), 0, 0, 0);
    EXPECT_EQ(box.LastPrompt(),
              QStringLiteral("成功导入0条记录!\r以下编码 X-9 在系统中的基本商品资料不存在，无法导入!"));
    EXPECT_EQ(dst->Rows(), 5);

    // Lines numbered below a negative smallest ID: -4 gives -5.
    src->Select(1, 1);
    mdlFile::GridCopySrcToDst(src.get(), dst.get(), 0, QStringLiteral("Item"), 0, 0, 0);
    EXPECT_EQ(dst->TextMatrix(5, 1), QStringLiteral("-5"));

    // The goods look-up by a key with a quote in it finds its row.
    const MtlPtr quoted = mdlMtl::GetMtlByKey(QStringLiteral("P'03"), 2, QString(), QStringLiteral("Code"));
    EXPECT_EQ(quoted->name, QStringLiteral("螺栓"));
    EXPECT_DOUBLE_EQ(quoted->OriginPrice(), 2); // mode 2: the sale price
    EXPECT_EQ(mdlMtl::GetMtlByKey(QStringLiteral("none"), 1, QString(), QStringLiteral("Code"))->ID, 0);
}

TEST_P(GridRowsDbTest, ARowTakesItsRecordByTheFieldToColumnRule) {
    items(1);
    exec(QStringLiteral("Update Item Set Name='新名', IsSys=-1 Where ID=1"));
    grid->SetColDataType(3, vgrid::DataType::Boolean);
    grid->SetTextMatrix(1, 0, QStringLiteral("序"));
    auto rs = conn().OpenRecordset(QStringLiteral("Select ID, Code, IsSys From Item Where ID=1"));
    ASSERT_TRUE(rs);
    exec(QStringLiteral("Update Item Set Code='X'"));
    grid->SetTextMatrix(1, 2, QStringLiteral("old"));
    mdlGridEx::RefreshGridRowByRs(grid.get(), rs.get(), 1);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("C1"));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("-1"));
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("51")); // no field: kept
    EXPECT_EQ(grid->TextMatrix(1, 0), QStringLiteral("序"));

    auto empty = conn().OpenRecordset(QStringLiteral("Select * From Item Where 1=-1"));
    ASSERT_TRUE(empty);
    mdlGridEx::RefreshGridRowByRs(grid.get(), empty.get(), 1);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("C1"));
}

VR_INSTANTIATE_DB_TEST(GridRowsDbTest);

} // namespace
