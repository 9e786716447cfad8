// Row colours of list grids from the colours of lookup-list entries, on both engines.
#include "app/session.h"
#include "core/app_info.h"
#include "data/grid_colors.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using vgrid::FlexGrid;
namespace CellSetting = vgrid::CellSetting;

const char* kSchema = R"(
table GridDisp
    ID long key
    GridType long
    OrderNo long
    Key text
    FlagC long

table Pub_TypeList
    ID long key
    Code text

table Pub_TypeDetail
    ID long key
    ObjID long
    Name text
    OrderNo long
    BackColor double default 0
)";

class GridColorsTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        gSession.DbConn = db->conn;
        gDbSys = db->conn;
        mdlGridEx::ResetDicColorKeys();
        exec("Insert Into Pub_TypeList (ID, Code) Values (1, 'State'), (2, 'Level')");
        // State: 正常 has no colour, 维修 two entries (the first in list order counts).
        exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo, BackColor) Values "
             "(1, 1, '正常', 1, 0), (2, 1, '维修', 3, 255), (3, 1, '维修', 2, 65535), (4, 1, '报废', 4, "
             "8421504), "
             "(5, 2, '高', 1, 16711680)");
    }
    void TearDown() override {
        gSession.DbConn.reset();
        gDbSys.reset();
        mdlGridEx::ResetDicColorKeys();
        DbTest::TearDown();
    }
    void exec(const QString& sql) { ASSERT_TRUE(conn().Execute(sql)) << conn().LastError().toStdString(); }

    // Columns ID, State, Level, FlagE and Name; one row per state, level and flag.
    std::unique_ptr<FlexGrid> grid(const QList<QStringList>& rows) {
        auto g = std::make_unique<FlexGrid>();
        const QStringList keys{"ID", "State", "Level", "FlagE", "Name"};
        g->SetCols(int(keys.size()) + 1);
        g->SetRows(int(rows.size()) + 1);
        g->SetFixedRows(1);
        g->SetFixedCols(1);
        for (int c = 0; c < keys.size(); ++c)
            g->SetColKey(c + 1, keys[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                g->SetTextMatrix(r + 1, c + 1, rows[r][c]);
        return g;
    }
    static qint64 back(FlexGrid* g, int r, int c) {
        return g->Cell(CellSetting::BackColor, r, c).toLongLong();
    }
};

TEST_P(GridColorsTest, RowsTakeTheColourOfTheirValueAndALaterColumnWins) {
    exec("Insert Into GridDisp (ID, GridType, OrderNo, Key, FlagC) Values (1, 500, 1, 'State', 1), "
         "(2, 500, 2, 'Level', 2), (3, 500, 3, 'Name', 0)");
    auto g = grid(
        {{"1", "正常", "", "0"}, {"2", "维修", "", "0"}, {"3", "报废", "高", "0"}, {"4", "其他", "", "0"}});
    g->SetCell(CellSetting::BackColor, 4, 1, 4, 5, qint64(123));
    mdlGridEx::GridSetColor(g.get(), 500);
    EXPECT_EQ(back(g.get(), 1, 1), 0);        // colour 0 paints nothing
    EXPECT_EQ(back(g.get(), 2, 1), 65535);    // the first 维修 in list order
    EXPECT_EQ(back(g.get(), 2, 5), 65535);    // over every data column
    EXPECT_EQ(back(g.get(), 2, 0), 0);        // not the fixed column
    EXPECT_EQ(back(g.get(), 3, 3), 16711680); // Level comes later and wins over 报废
    EXPECT_EQ(back(g.get(), 4, 2), 123);      // a value without an entry keeps its colour
    EXPECT_EQ(g->Cols(), 6);                  // no link columns for this kind

    // Colours changed while the program runs stay as first read.
    exec("Update Pub_TypeDetail Set BackColor = 1 Where ID = 3");
    auto h = grid({{"1", "维修"}});
    mdlGridEx::GridSetColor(h.get(), 500);
    EXPECT_EQ(back(h.get(), 1, 2), 65535);
    mdlGridEx::ResetDicColorKeys();
    mdlGridEx::GridSetColor(h.get(), 500);
    EXPECT_EQ(back(h.get(), 1, 2), 1);
}

TEST_P(GridColorsTest, ExecutedRowsGreenAndLinkColumnsByListKind) {
    exec("Insert Into GridDisp (ID, GridType, OrderNo, Key, FlagC) Values (1, 4251, 1, 'State', 1), "
         "(2, 6042, 1, 'State', 1), (3, 4249, 1, 'Missing', 1)");
    auto g = grid({{"1", "维修", "", "1"}, {"2", "正常", "", "0"}});
    mdlGridEx::GridSetColor(g.get(), 4251);
    EXPECT_EQ(back(g.get(), 1, 2), 65280); // FlagE 1 paints over the state's colour
    EXPECT_EQ(back(g.get(), 2, 2), 0);
    EXPECT_GE(g->ColIndex("opergcjd"), 1);
    EXPECT_LT(g->ColIndex("operexec"), 0);

    auto e = grid({{"1", "维修", "", "1"}});
    mdlGridEx::GridSetColor(e.get(), 6042);
    EXPECT_EQ(back(e.get(), 1, 2), 65535); // not a kind with executed rows
    EXPECT_GE(e->ColIndex("operexec"), 1);

    // A colour column the grid lacks ends the painting before the green rows.
    auto m = grid({{"1", "维修", "", "1"}});
    mdlGridEx::GridSetColor(m.get(), 4249);
    EXPECT_EQ(back(m.get(), 1, 2), 0);
}

TEST_P(GridColorsTest, AnAccountSetWithoutEntryColoursPaintsNothing) {
    exec("Drop Table Pub_TypeDetail");
    exec("Create Table Pub_TypeDetail (ID int primary key, ObjID int, Name varchar(50), OrderNo int)");
    exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (1, 1, '维修', 1)");
    exec("Insert Into GridDisp (ID, GridType, OrderNo, Key, FlagC) Values (1, 4251, 1, 'State', 1)");
    auto g = grid({{"1", "维修", "", "0"}});
    mdlGridEx::GridSetColor(g.get(), 4251);
    EXPECT_EQ(back(g.get(), 1, 2), 0);
    ASSERT_TRUE(mdlGridEx::GetDicColorKey("State"));
    EXPECT_TRUE(mdlGridEx::GetDicColorKey("State")->isEmpty());
    EXPECT_GE(g->ColIndex("opergcjd"), 1);
}

VR_INSTANTIATE_DB_TEST(GridColorsTest);

} // namespace
