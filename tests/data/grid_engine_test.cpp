// The grid engine as a window meets it: a real FlexGrid built offscreen, a shipped layout applied,
// rows loaded, widths saved and restored, columns withheld from users without the right.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/app_info.h"
#include "core/dates.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <limits>
#include <random>

namespace {

using vgrid::FlexGrid;

// Permits everything except the (id, position) pairs a test puts into deniedOps. Only
// IsOperDenied() varies its answer, so the withholding tests turn a right off by inserting one
// pair.
class Permissions : public mdlSystem::PermissionSource {
public:
    QSet<QPair<int, int>> deniedOps;
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int id, int pos) override { return deniedOps.contains({id, pos}); }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

// Records the progress calls of a load instead of showing them. Captions are kept for "on" but
// dropped for "off". maxValue starts at -1, so a load that reports no progress differs from one
// that reports 0.
class MainWindow : public mdlMainWnd::MainWindowLink {
public:
    QStringList calls;
    int maxValue = -1;
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& c) override { calls << QStringLiteral("on:") + c; }
    void SetProgressValue(int v) override { maxValue = std::max(maxValue, v); }
    void SetProgressOff(const QString&) override { calls << QStringLiteral("off"); }
    bool OpenFile(int) override { return false; }
};

// Every test gets a fresh database with the shipped grid layouts, a small Equip table and a
// visible grid. The usual path is GridApplyDisp(), which gives the grid its columns for a type,
// then LoadGridBySQL(), which fills columns by field name, then checks on the grid's cells.
// Layouts, parameters, permissions and the progress display are reached through globals, so
// SetUp() sets them and TearDown() puts them back before the members they point to are destroyed.
class GridEngineTest : public vrtest::DbTest {
protected:
    // Equip holds the assets 1 to 1000 (code "C<n>", name "N<n>"); a new grid has the ledger's layout.
    void thousandRowsOnANewGrid() {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Equip")));
        // The recursive query starts at 1 and adds rows while n < 1000, so the last row is 1000.
        // Columns other than ID, Code and Name stay NULL.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into Equip (ID, Code, Name) Select n, 'C' || n, 'N' || n From (With Recursive s(n) As "
            "(Select 1 Union All Select n + 1 From s Where n < 1000) Select n From s) t")));
        grid = newGrid();
        mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    }
    QTemporaryDir programDir;
    Permissions perms;
    MainWindow mainWnd;
    std::unique_ptr<FlexGrid> grid;

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        vdb::SchemaDef schema;
        ASSERT_TRUE(
            vdb::ParseSchemaFile(vrtest::SourcePath("/schema/vrcfg.schema"), &schema, &err));
        // The shipped rows of these two tables give type 6020 its real layout. Types added by
        // addGridType() come on top of them.
        for (const char* t : {"GridList", "GridDisp"})
            ASSERT_TRUE(vdb::LoadTableRows(conn(), schema, QString::fromLatin1(t),
                                           vrtest::SourcePath("/schema"), QStringLiteral("vrcfg"),
                                           &err))
                << err.toStdString();
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Create Table Equip (ID integer, Code text, Name text, BeginDate timestamp, "
                           "Amount double precision, "
                           "OriginValue double precision, SumZJVal double precision, GroupID integer)")));
        // The rows cover the cases of cell text: a date at midnight, a date with a time of day, a
        // NULL date, and a NULL amount beside a zero one.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into Equip (ID, Code, Name, BeginDate, Amount, OriginValue, SumZJVal, GroupID) Values "
            "(1, 'E-001', '车床', '2024-03-01 00:00:00', 2, 15000.5, 1200, 7), "
            "(2, 'E-002', '铣床', '2024-05-20 08:30:00', 1, 8800, NULL, 7), "
            "(3, 'E-003', '钻床', NULL, 0.25, 0, 0, 8)")));
        gDbSys = db->conn;
        // Layouts and parameters are kept in globals; entries left from an earlier test would be
        // used in place of this database's rows.
        gGridDispCache.Clear();
        gParmCache.clear();
        gSession.SysDBVer = 3;
        gSession.SysVer = 6;
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        // The links hold plain addresses of fixture members, so TearDown() has to set them to null
        // before the fixture object goes away.
        mdlLinks::Data().permissions = &perms;
        mdlLinks::App().mainWindow = &mainWnd;
        grid = newGrid();
    }
    void TearDown() override {
        // The grid goes first, while the connection, the links and the caches it was filled from
        // still exist.
        grid.reset();
        mdlLinks::App().mainWindow = nullptr;
        mdlLinks::Data().permissions = nullptr;
        // The threshold outlives a test. Without this line a value of 2 or 100 set by one test
        // would make small loads virtual in the next.
        mdlGridEx::SetVirtualLoadThreshold(5000);
        gDbSys.reset();
        gGridDispCache.Clear();
        gParmCache.clear();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }

    // The grid is shown at a fixed size because some tests depend on geometry, such as the
    // rectangle of a header cell or the last visible row.
    static std::unique_ptr<FlexGrid> newGrid() {
        auto g = std::make_unique<FlexGrid>();
        g->setObjectName(QStringLiteral("vsGrid"));
        g->resize(900, 400);
        g->show();
        return g;
    }
    // Gives an empty string when no log was written, so a search in it simply finds nothing.
    QString errorLog() {
        QFile f(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // The column is looked up by key at each call, so the result stays right after columns have
    // been moved.
    QString cell(int r, const char* key) {
        return grid->TextMatrix(r, grid->ColIndex(QString::fromLatin1(key)));
    }
    // A grid type of its own: GridList row and columns (key, caption, width).
    void addGridType(int type, int fixRows, const QList<std::tuple<QString, QString, int>>& cols) {
        // A failing ASSERT here leaves only this helper; the calling test goes on with an
        // incomplete grid type.
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows, FrozenCols) "
                                           "Values (?, 106, ?, 0)"),
                            {type, fixRows}));
        int n = 0;
        for (const auto& [key, caption, width] : cols) {
            ++n;
            // The ID is built from type and position, so the second column of type 9901 gets
            // 990102. This stays unique while a type has fewer than 100 columns. Each column is
            // visible, with data type 8 and alignment 1.
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into GridDisp (ID, GridType, OrderNo, Key, Caption, Width, DataType, Alignment, "
                    "IsHidden) Values (?, ?, ?, ?, ?, ?, 8, 1, 0)"),
                {type * 100 + n, type, n, key, caption, width}));
        }
    }
    int storedWidth(int type, const QString& key) {
        // Reads the table, not the cached layout, so it proves that a width was really written. -1
        // means no such row, which keeps it apart from a stored width of 0.
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select Width From GridDisp Where GridType=? And Key=?"), {type, key});
        return rs && !rs->EOF_() ? rs->Value(0).toInt() : -1;
    }
};

// Checks the layout first on an empty grid and then the text of loaded rows, since loading also
// changes the grid: it adds rows and sets the width of the row-number column.
TEST_P(GridEngineTest, ShippedLayoutGivesTheGridItsColumnsAndRows) {
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    EXPECT_EQ(grid->Tag(), QStringLiteral("6020"));
    ASSERT_EQ(grid->Cols(), 20); // 19 columns and the row-number column
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->FrozenCols(), 2);
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(grid->ColWidth(0), 300);
    EXPECT_EQ(grid->RowHeight(0), 350);
    EXPECT_EQ(grid->MergeCells(), vgrid::MergeMode::FixedOnly);
    struct Col {
        int index;
        const char* key;
        const char* caption;
        int width, type;
        const char* format;
        bool hidden;
    };
    // Layout columns start at grid index 1 because column 0 holds the row numbers. The five
    // samples cover hidden, text, date and number columns, up to the last one.
    for (const Col& c : {Col{1, "ID", "序号", 0, 5, "", true}, Col{2, "Code", "设备编号", 1200, 8, "", false},
                         Col{10, "BeginDate", "启用日期", 1100, 7, "yyyy-mm-dd", false},
                         Col{12, "OriginValue", "原值", 1200, 5, "#,##0.00", false},
                         Col{19, "BarCode", "条码", 1300, 8, "", false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(grid->ColKey(c.index), QString::fromLatin1(c.key));
        EXPECT_EQ(grid->TextMatrix(0, c.index), QString::fromUtf8(c.caption));
        EXPECT_EQ(grid->ColWidth(c.index), c.width);
        EXPECT_EQ(grid->ColDataType(c.index), c.type);
        EXPECT_EQ(grid->ColFormat(c.index), QString::fromLatin1(c.format));
        EXPECT_EQ(grid->ColHidden(c.index), c.hidden);
        EXPECT_EQ(grid->FixedAlignment(c.index), 4);
    }

    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(cell(1, "ID"), "1");
    EXPECT_EQ(cell(1, "Code"), "E-001");
    EXPECT_EQ(cell(1, "Name"), QStringLiteral("车床"));
    // Midnight is dropped from the text while 08:30 stays, even though the column's format is
    // "yyyy-mm-dd": TextMatrix() gives the loaded text, not the formatted one.
    EXPECT_EQ(cell(1, "BeginDate"), "2024-03-01");
    EXPECT_EQ(cell(2, "BeginDate"), "2024-05-20 08:30:00");
    EXPECT_EQ(cell(3, "BeginDate"), "");
    EXPECT_EQ(cell(1, "OriginValue"), "15000.5");
    EXPECT_EQ(cell(2, "SumZJVal"), "");
    EXPECT_EQ(cell(3, "Amount"), "0.25");
    EXPECT_EQ(cell(1, "BarCode"), ""); // no such field
    EXPECT_EQ(grid->TextMatrix(3, 0), "3");
    // Loading set this width anew, from 300 after the layout to 250 for three rows. Longer lists
    // get more, 625 for a thousand rows.
    EXPECT_EQ(grid->ColWidth(0), 250);
    // The exact list matters: a load switches progress on once and off once, and nothing else may
    // be recorded between.
    EXPECT_EQ(mainWnd.calls, (QStringList{QStringLiteral("on:开始加载数据"), QStringLiteral("off")}));
    EXPECT_EQ(mainWnd.maxValue, 100);
}

// The two header rows repeat each caption downwards, and columns 2 and 3 share one caption, so a
// block of two by two cells must merge there.
TEST_P(GridEngineTest, EqualNeighbouringCaptionsMergeAcrossAndDownTheHeader) {
    addGridType(9901, 2,
                {{"Code", "编号", 800}, {"In", "数量", 700}, {"Out", "数量", 700}, {"Name", "名称", 1000}});
    mdlGridEx::GridApplyDisp(grid.get(), 9901, true, 0);
    ASSERT_EQ(grid->FixedRows(), 2);
    // With two header rows each is 250 high, where the single header row of type 6020 is 350.
    for (int r : {0, 1}) {
        EXPECT_EQ(grid->RowHeight(r), 250);
        EXPECT_EQ(grid->TextMatrix(r, 2), QStringLiteral("数量"));
    }
    QApplication::processEvents();
    // Only spans across columns are listed here. The captions of columns 1 and 4 have no equal
    // neighbour, so one entry remains.
    const auto merges = mdlGridEx::GetGridDisp(9901)->HeaderMerges();
    ASSERT_EQ(merges.size(), 1);
    int r1, c1, r2, c2;
    // The question is put at the bottom right cell of the block, so the answer has to reach back
    // to header row 0 and to the first column.
    grid->GetMergedRange(1, merges[0].lastCol, r1, c1, r2, c2);
    EXPECT_EQ(std::make_tuple(r1, c1, r2, c2), std::make_tuple(0, merges[0].firstCol, 1, merges[0].lastCol));
    grid->GetMergedRange(0, 1, r1, c1, r2, c2); // one caption merges down only
    EXPECT_EQ(std::make_tuple(r1, c1, r2, c2), std::make_tuple(0, 1, 1, 1));
}

// Covers both ways a width can change, a real mouse drag and a call of SetColWidth(). The second
// grid gets its layout before the save, so it shows that a save does not touch grids already open.
TEST_P(GridEngineTest, WidthsTheUserDraggedAreSavedAndComeBackOnAFreshGrid) {
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    auto other = newGrid();
    mdlGridEx::GridApplyDisp(other.get(), 6020, true, 0);
    // This is the index of the Name column; the Code column is looked up by its own key further
    // down.
    const int code = grid->ColIndex(QStringLiteral("Name"));
    QApplication::processEvents();
    // Drag the right edge of the Name header cell 40 pixels to the right.
    const QRect rc = grid->CellRect(0, code);
    // Mouse events go to the inner widget under the point, not to the grid itself, so the position
    // one pixel inside the right edge is mapped into that widget.
    QWidget* target = grid->childAt(rc.right() - 1, rc.center().y());
    ASSERT_TRUE(target);
    const QPoint from = target->mapFrom(grid.get(), QPoint(rc.right() - 1, rc.center().y()));
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // The move event is built by hand to carry the left button as held down and no button as its
    // cause, which is what a drag looks like to the receiving widget.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(40, 0), target->mapToGlobal(from + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, from + QPoint(40, 0));
    const int dragged = grid->ColWidth(code);
    // 1800 is the layout's width for Name. The drag must exceed it, or the later comparisons would
    // hold without any save. The exact result is read back rather than expected, as pixels and
    // column widths are different units.
    ASSERT_GT(dragged, 1800) << "the drag did not resize the column";
    grid->SetColWidth(grid->ColIndex(QStringLiteral("Code")), 2222);

    mdlGridEx::SaveGridColWidth(grid.get(), 6020);
    EXPECT_EQ(storedWidth(6020, QStringLiteral("Name")), dragged);
    EXPECT_EQ(storedWidth(6020, QStringLiteral("Code")), 2222);
    EXPECT_EQ(storedWidth(6020, QStringLiteral("ID")), 0); // hidden columns are saved too
    // The other grid of the type takes the widths at its next apply, a fresh grid at once.
    EXPECT_EQ(other->ColWidth(code), 1800);
    mdlGridEx::GridApplyDisp(other.get(), 6020, true, 0);
    auto fresh = newGrid();
    mdlGridEx::GridApplyDisp(fresh.get(), 6020, true, 0);
    for (FlexGrid* g : {other.get(), fresh.get()}) {
        EXPECT_EQ(g->ColWidth(code), dragged);
        EXPECT_EQ(g->ColWidth(g->ColIndex(QStringLiteral("Code"))), 2222);
    }
}

// The parameter names the keys to withhold, and the denied right decides whether it applies. The
// cases cross both. A withheld column must stay hidden and empty even after a width save and an
// attempt to show it.
TEST_P(GridEngineTest, ConfidentialColumnsAreNeitherShownNorLoaded) {
    struct Case {
        const char* parm;
        bool denied;
        QStringList withheld;
    };
    const QStringList all{QStringLiteral("Code"), QStringLiteral("OriginValue")};
    // Each key counts only with its closing bar: "Code|OriginValue" withholds Code alone, while
    // "Code|OriginValue|" withholds both. An empty parameter withholds nothing, even with the
    // right denied.
    for (const Case& c : {Case{"Code|OriginValue|", true, all}, Case{"Code|OriginValue", true, {"Code"}},
                          Case{"Code|OriginValue|", false, {}}, Case{"", true, {}}}) {
        SCOPED_TRACE(std::string(c.parm) + (c.denied ? " denied" : " permitted"));
        // The parameter's name is "fieldcrypt" plus the grid type, so each grid type has its own
        // list.
        gParmCache.insert(QStringLiteral("fieldcrypt6020"), QString::fromLatin1(c.parm));
        perms.deniedOps.clear();
        // The id 2101 is the one passed as the last argument of GridApplyDisp() below; the denial
        // takes effect only when the two agree.
        if (c.denied) perms.deniedOps.insert({2101, 11});
        // Withheld keys belong to a grid, so a grid reused from the previous case would bring its
        // own along.
        grid = newGrid();
        mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 2101);
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
        // A width save, a user's attempt to show it again: still hidden and empty.
        mdlGridEx::SaveGridColWidth(grid.get(), 6020);
        mdlGridEx::SetColHiddenByKey(grid.get(), QStringLiteral("OriginValue"), false);
        for (const QString& key : all) {
            const int i = grid->ColIndex(key);
            const bool withheld = c.withheld.contains(key);
            EXPECT_EQ(grid->ColHidden(i), withheld) << key.toStdString();
            EXPECT_EQ(grid->TextMatrix(1, i).isEmpty(), withheld) << key.toStdString();
            EXPECT_EQ(mdlGridEx::IsColWithheld(grid.get(), i), withheld);
        }
        // Name is withheld in none of the cases, so its text proves that the load ran and that
        // empty cells elsewhere come from withholding.
        EXPECT_EQ(cell(1, "Name"), QStringLiteral("车床"));
    }
}

// The withheld keys a cell's paint asks for are kept per grid: a grid made where a withholding one
// was, and a change of a grid's keys, are seen at once.
TEST_P(GridEngineTest, WithheldKeysAreAGridsOwnAndFollowItsChanges) {
    // Builds a bare grid with two keyed columns and no layout, so that only WithholdCol() can make
    // a column withheld.
    const auto plain = [] {
        auto g = std::make_unique<FlexGrid>();
        g->SetCols(3);
        g->SetColKey(1, QStringLiteral("Code"));
        g->SetColKey(2, QStringLiteral("Name"));
        return g;
    };
    // Each round destroys its grid and makes another, which may well land at the same address. If
    // keys were remembered by address alone, the first check of a later round would find Code
    // already withheld.
    for (int round = 0; round < 20; ++round) {
        auto g = plain();
        EXPECT_FALSE(mdlGridEx::IsColWithheld(g.get(), 1)) << round;
        mdlGridEx::WithholdCol(g.get(), 1);
        EXPECT_TRUE(mdlGridEx::IsColWithheld(g.get(), 1)) << round;
        EXPECT_FALSE(mdlGridEx::IsColWithheld(g.get(), 2)) << round;
        // The keys were already asked for above, so an answer kept from that moment must be
        // renewed when a second column is added.
        mdlGridEx::WithholdCol(g.get(), 2);
        EXPECT_TRUE(mdlGridEx::IsColWithheld(g.get(), 2)) << round;
    }
}

// The rows are loaded while nothing is withheld, and the parameter and the denial come afterwards.
// Hiding the column is not enough then: the text already in the cells has to go as well.
TEST_P(GridEngineTest, WithholdingAfterALoadEmptiesTheLoadedCells) {
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_EQ(cell(1, "OriginValue"), "15000.5");
    gParmCache.insert(QStringLiteral("fieldcrypt6020"), QStringLiteral("OriginValue|"));
    perms.deniedOps.insert({3001, 11});
    // Passing 3001 here brings the denial into play; the layout above was applied with id 0, for
    // which no right is denied.
    mdlGridEx::SaveGridDisp(grid.get(), 6020, 3001);
    EXPECT_TRUE(grid->ColHidden(grid->ColIndex(QStringLiteral("OriginValue"))));
    // Row 0 is left out because it holds the caption, not loaded data.
    for (int r = 1; r < grid->Rows(); ++r)
        EXPECT_EQ(cell(r, "OriginValue"), "");
}

// These columns are withheld by their keys and the denied pair (1245, 6). No "fieldcrypt"
// parameter is set and the layout is applied with id 0, so neither can be the cause.
TEST_P(GridEngineTest, CostColumnsAreWithheldFromUsersWithoutTheCostRight) {
    addGridType(9902, 1, {{"Name", "名称", 1000}, {"CostPrice", "成本价", 900}, {"SumCost", "成本", 900}});
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Create Table Cost (Name text, CostPrice double precision, SumCost "
                                      "double precision)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Cost Values ('螺丝', 1.5, 30)")));
    for (bool denied : {true, false}) {
        SCOPED_TRACE(denied ? "denied" : "permitted");
        perms.deniedOps.clear();
        if (denied) perms.deniedOps.insert({1245, 6});
        grid = newGrid();
        grid->SetColKey(0, QStringLiteral("CostPrice")); // column 0 is never hidden, the data column is
        mdlGridEx::GridApplyDisp(grid.get(), 9902, true, 0);
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Cost"));
        // Columns are addressed by index because column 0 was given the key CostPrice too, which
        // makes a lookup by that key ambiguous.
        for (int i : {2, 3}) {
            EXPECT_EQ(grid->ColHidden(i), denied);
            EXPECT_EQ(grid->TextMatrix(1, i).isEmpty(), denied);
        }
        EXPECT_EQ(cell(1, "Name"), QStringLiteral("螺丝"));
        EXPECT_FALSE(grid->ColHidden(0));
    }
}

// Type 0 leaves the grid alone, shown by the tag that survives. A type that has a GridList row but
// no columns is still applied: the grid keeps only its row-number column and takes the type as its
// tag.
TEST_P(GridEngineTest, GridTypeZeroAndTypesWithoutColumns) {
    grid->SetTag(QStringLiteral("x"));
    mdlGridEx::GridApplyDisp(grid.get(), 0, true, 0);
    EXPECT_EQ(grid->Tag(), QStringLiteral("x"));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows) Values (9903, 106, 1)")));
    mdlGridEx::GridApplyDisp(grid.get(), 9903, true, 0);
    EXPECT_EQ(grid->Cols(), 1);
    EXPECT_EQ(grid->Tag(), QStringLiteral("9903"));
}

// Rows loaded by the field-to-column rule.
TEST_P(GridEngineTest, FieldsFillColumnsByKeyWithoutRegardToCase) {
    addGridType(9904, 1, {{"Code", "编号", 800}, {"Name", "名称", 1000}, {"GroupName", "分组", 800}});
    struct Case {
        const char* sql;
        const char* code;
        const char* name;
        const char* group;
    };
    // In the first case "code" fills the column Code, GroupID is dropped because no column has
    // that key, and GroupName stays empty because no field has that name. The third case fills
    // GroupName through an alias, giving "8".
    for (const Case& c :
         {Case{"Select Code As code, Name, GroupID From Equip Where ID=1", "E-001", "车床", ""},
          Case{"Select Name As NAME From Equip Where ID=2", "", "铣床", ""},
          Case{"Select GroupID As GroupName From Equip Where ID=3", "", "", "8"}}) {
        SCOPED_TRACE(c.sql);
        mdlGridEx::GridApplyDisp(grid.get(), 9904, true, 0);
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QString::fromLatin1(c.sql));
        ASSERT_EQ(grid->Rows(), 2);
        EXPECT_EQ(cell(1, "Code"), QString::fromUtf8(c.code));
        EXPECT_EQ(cell(1, "Name"), QString::fromUtf8(c.name));
        EXPECT_EQ(cell(1, "GroupName"), QString::fromUtf8(c.group));
    }
}

// Follows one grid through appending, inserting, outline rows and an empty result. Each step
// builds on the rows left by the one before, so their order matters.
TEST_P(GridEngineTest, AppendInsertAndEmptyLoads) {
    addGridType(9904, 1, {{"Code", "编号", 800}, {"Name", "名称", 1000}});
    mdlGridEx::GridApplyDisp(grid.get(), 9904, true, 0);
    const QString sql = QStringLiteral("Select * From Equip Order By ID");
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), sql);
    // With false the three rows already there are kept: one header row and twice three records
    // make 7.
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), sql, false);
    ASSERT_EQ(grid->Rows(), 7);
    EXPECT_EQ(grid->TextMatrix(4, 0), "4"); // numbering goes on
    EXPECT_EQ(cell(6, "Code"), "E-003");

    // Insert mode: the records land one after the other below the current row.
    grid->SetRow(2);
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Where ID < 3 Order By ID"));
    // The last argument, 2, selects insert mode. With row 2 current the two records become rows 3
    // and 4, and the total goes from 7 to 9.
    mdlGridEx::LoadGridByRs(grid.get(), rs.get(), false, 0, false, 2);
    ASSERT_EQ(grid->Rows(), 9);
    EXPECT_EQ(cell(3, "Code"), "E-001");
    EXPECT_EQ(cell(4, "Code"), "E-002");
    EXPECT_EQ(cell(5, "Code"), "E-003"); // the old row 3 moved down
    // This load leaves the recordset at its end, unlike LoadGridByRsEx(), which ends on the first
    // record.
    EXPECT_TRUE(rs->EOF_());

    // Outline rows: level and node mark, no progress shown.
    mainWnd.calls.clear();
    // The 2 comes back as the outline level of the rows, and the last argument marks them as
    // nodes.
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), sql, true, 2, true);
    EXPECT_TRUE(mainWnd.calls.isEmpty());
    EXPECT_TRUE(grid->IsSubtotal(1));
    EXPECT_EQ(grid->RowOutlineLevel(3), 2);

    // An empty result with bClear: only the header rows stay; the progress bar comes and goes.
    mainWnd.calls.clear();
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Where ID < 0"));
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(mainWnd.calls.size(), 2);
}

// The four rows of the first load must survive, so the grid may not be cleared before the new
// query is known to have opened.
TEST_P(GridEngineTest, AFailingQueryLeavesTheGridAndLogsIt) {
    addGridType(9904, 1, {{"Code", "编号", 800}});
    mdlGridEx::GridApplyDisp(grid.get(), 9904, true, 0);
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip"));
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From NoSuchTable"));
    EXPECT_EQ(grid->Rows(), 4);
    // The log is written in code page 936: the context's tag is checked by its frame.
    const QString log = errorLog();
    // Finds the part before the bracketed tag first; the statement and the error mark are then
    // searched from there, so both must belong to the same entry.
    const int at = log.indexOf(QStringLiteral("mdlGridExLoadGridBySQL(["));
    ASSERT_GE(at, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("]Select * From NoSuchTable) Err("), at), at) << log.toStdString();
}

// The same checks run for both ways of loading, so a caller sees the same rows, numbers and widths
// whichever one the threshold selects.
TEST_P(GridEngineTest, AThousandRowsNumberAndWidenTheRowNumberColumn) {
    for (int threshold : {0, 100}) { // record by record, then virtual
        SCOPED_TRACE(threshold);
        mdlGridEx::SetVirtualLoadThreshold(threshold);
        // A fatal failure inside the helper would only leave the helper, so it is turned into a
        // failure that ends this test.
        ASSERT_NO_FATAL_FAILURE(thousandRowsOnANewGrid());
        mainWnd.maxValue = -1;
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
        EXPECT_EQ(grid->DataSource() != nullptr, threshold > 0);
        // A virtual list shows its first page at once and learns its count on the side.
        if (threshold > 0) {
            EXPECT_EQ(grid->Rows(), 1 + threshold);
        }
        // True at once for a load record by record. In the virtual case the count arrives while
        // events are processed, so the test has to wait for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Rows() == 1001; }, vrtest::kWaitMs));
        EXPECT_EQ(grid->ColWidth(0), 625);
        EXPECT_EQ(mainWnd.maxValue, 100);
        // Scrolling to the last row makes the grid ask for cells of a page that lies far behind
        // the first.
        grid->ShowCell(1000, 2);
        QApplication::processEvents();
        EXPECT_GE(grid->BottomRow(), 1000);
        // Checked without waiting: the row number does not depend on whether the row's page has
        // been read.
        EXPECT_EQ(grid->TextMatrix(1000, 0), "1000");
        // A page not read yet arrives while the window goes on.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return cell(1000, "Code") == QStringLiteral("C1000"); }, vrtest::kWaitMs));
        // Pages in the middle may still be on their way on a busy machine.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return cell(500, "Name") == QStringLiteral("N500"); }, vrtest::kWaitMs));
        // Appending after it keeps the rows and numbering.
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Where ID=7"), false);
        EXPECT_EQ(grid->Rows(), 1002);
        EXPECT_EQ(grid->TextMatrix(1001, 0), "1001");
        EXPECT_EQ(cell(1001, "Code"), "C7");
        // Rows of the long list must still be readable after the append, including those whose
        // page was not read before it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return cell(999, "Code") == QStringLiteral("C999"); }, vrtest::kWaitMs));
    }
}

// The row-number column does not narrow to a new list's first page and widen back when its count
// comes: it keeps its width until the count says otherwise.
TEST_P(GridEngineTest, ANewListKeepsTheRowNumberWidthUntilItsCountSaysOtherwise) {
    mdlGridEx::SetVirtualLoadThreshold(100);
    ASSERT_NO_FATAL_FAILURE(thousandRowsOnANewGrid());
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Rows() == 1001; }, vrtest::kWaitMs));
    ASSERT_EQ(grid->ColWidth(0), 625);
    struct Case {
        const char* sql;
        int rows;      // with the header row
        int counted;   // the width once counted
    };
    // The cases run on one grid and their order counts, because the width left by one is the
    // starting point of the next: 625, 625, then 500.
    const Case cases[] = {
        {"Select * From Equip Order By Code", 1001, 625},               // as long: no change at all
        {"Select * From Equip Where ID <= 150 Order By ID", 151, 500},  // shorter: narrows once, counted
        {"Select * From Equip Order By Name", 1001, 625},               // longer: widens when counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const int before = grid->ColWidth(0);
        mdlGridEx::LoadGridBySQL(grid.get(), conn(), QString::fromLatin1(c.sql));
        ASSERT_EQ(grid->Rows(), 101); // the first page, the count still to come
        // The first page alone would need 500, and a wider column keeps its width. The second case
        // therefore still shows 625 here and narrows to 500 only when its 150 rows are counted;
        // the third starts at 500 and widens later.
        EXPECT_EQ(grid->ColWidth(0), std::max(before, 500));
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Rows() == c.rows; }, vrtest::kWaitMs));
        // The width is awaited separately from the row count, so it may follow in a later event.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->ColWidth(0) == c.counted; }, vrtest::kWaitMs))
            << grid->ColWidth(0);
    }
}

// A virtual list supplies cell text on demand, so withholding and column order must be respected
// at each read and not only once while loading.
TEST_P(GridEngineTest, VirtualRowsFollowMovedColumnsAndWithheldOnes) {
    // Three records against a threshold of 2 are enough to make the list virtual.
    mdlGridEx::SetVirtualLoadThreshold(2);
    gParmCache.insert(QStringLiteral("fieldcrypt6020"), QStringLiteral("OriginValue|"));
    perms.deniedOps.insert({77, 11});
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 77);
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
    ASSERT_TRUE(grid->DataSource());
    EXPECT_EQ(cell(1, "OriginValue"), "");
    // The column moves after the load, so text must be found by the column now at index 1 and not
    // by the field order of the query. Row 2 is still on the first page, hence no waiting.
    grid->SetColPosition(grid->ColIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("铣床"));
    EXPECT_EQ(cell(2, "Code"), "E-002");
}

// Rows that repeat a value in the grid's first column are skipped. The first column is Name, not
// the query's first field ID, which differs in every record.
TEST_P(GridEngineTest, DistinctFirstColumnLoad) {
    addGridType(9905, 1, {{"Name", "名称", 1000}, {"Code", "编号", 800}});
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Equip")));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into Equip (ID, Name, Code) Values "
                                      "(1,'A','a1'),(2,'A','a2'),(3,'B','b'),(4,NULL,'n1'),(5,NULL,'n2')")));
    mdlGridEx::GridApplyDisp(grid.get(), 9905, true, 0);
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From Equip Order By ID"));
    mdlGridEx::LoadGridByRsEx(grid.get(), rs.get(), true);
    // The five records give A, B and one row for NULL, plus the header. The first record of each
    // value is kept, so "a1" and "n1" stay, and two NULL names count as the same value.
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(cell(1, "Code"), "a1");
    EXPECT_EQ(cell(2, "Name"), "B");
    EXPECT_EQ(cell(3, "Code"), "n1");
    EXPECT_EQ(grid->TextMatrix(3, 0), "3");
    // The recordset is back on its first record after the load, so the caller can go on reading
    // from the start.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

// Covers rows added without a query: a node row in an empty grid, then new rows from
// GetGridCurRow() at the end and at the current row.
TEST_P(GridEngineTest, RowInsertionAndNodeRows) {
    addGridType(9904, 1, {{"Code", "编号", 800}});
    mdlGridEx::GridApplyDisp(grid.get(), 9904, true, 0);
    int rel = vgrid::NodeRel::LastChild;
    // The header is row 0, so the first node becomes row 1; the 0 passed last is its outline
    // level.
    EXPECT_EQ(mdlGridEx::GridAddNodeRow(grid.get(), rel, 0), 1);
    EXPECT_TRUE(grid->IsSubtotal(1));
    EXPECT_EQ(grid->RowOutlineLevel(1), 0);

    grid = newGrid();
    mdlGridEx::GridApplyDisp(grid.get(), 9904, true, 0);
    EXPECT_EQ(mdlFile::GetGridCurRow(grid.get(), true), 1); // no data rows yet
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip"), false);
    for (int i = 0; i < 3; ++i)
        mdlFile::GetGridCurRow(grid.get(), true);
    // Each row is labelled with its own index so that a shift can be seen: after the insertion at
    // row 5 the label "5" sits in row 6 and row 5 is blank.
    for (int r = 1; r < grid->Rows(); ++r)
        grid->SetTextMatrix(r, 1, QString::number(r));
    grid->SetRow(5);
    EXPECT_EQ(mdlFile::GetGridCurRow(grid.get(), false), 5);
    EXPECT_EQ(grid->TextMatrix(5, 1), "");
    EXPECT_EQ(grid->TextMatrix(6, 1), "5");
    EXPECT_EQ(grid->Row(), 5);
}

// Layout operations on widgets.
TEST_P(GridEngineTest, LayoutReappliedAfterTheUserMovedColumns) {
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    // Moving Name to the front pushes ID and Code one place to the right, so the layout has both
    // an order and a width to restore.
    grid->SetColPosition(grid->ColIndex(QStringLiteral("Name")), 1);
    grid->SetColWidth(grid->ColIndex(QStringLiteral("Code")), 5000);
    // Here the call brings the grid back to the stored layout: Code has its 1200 again, not the
    // 5000 set above. Keeping changed widths is what SaveGridColWidth() does.
    mdlGridEx::SaveGridDisp(grid.get(), 6020, 0);
    EXPECT_EQ(grid->ColKey(1), "ID");
    EXPECT_EQ(grid->ColKey(3), "Name");
    EXPECT_EQ(grid->ColWidth(2), 1200);

    // A grid lacking the third column: the first two are updated and moved, the rest stays.
    auto disp = mdlGridEx::GetGridDisp(6020);
    // The grid has the layout's first two keys in the wrong order and a third key the layout's
    // third column does not match.
    auto g = newGrid();
    g->SetCols(4);
    g->SetColKey(1, QStringLiteral("Code"));
    g->SetColKey(2, QStringLiteral("ID"));
    g->SetColKey(3, QStringLiteral("Other"));
    g->SetTextMatrix(0, 3, QStringLiteral("旧"));
    disp->UpdateGridDispEx(g.get());
    EXPECT_EQ(g->ColKey(1), "ID");
    EXPECT_EQ(g->ColKey(2), "Code");
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("设备编号"));
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral("旧"));
    // A grid left with redrawing off would no longer repaint, so this path must also end with it
    // on.
    EXPECT_TRUE(g->Redraw());
}

// The same layout goes into three kinds of widget, and reading it back from the grid must give
// what was put in.
TEST_P(GridEngineTest, LayoutListedIntoWidgetsAndReadBackFromAGrid) {
    auto disp = mdlGridEx::GetGridDisp(6020);
    QListWidget list;
    disp->LoadToListBox(&list);
    ASSERT_EQ(list.count(), 19);
    // The visible text joins key and caption with a bar; the key alone is stored as user data, so
    // nobody has to take the text apart.
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("ID|序号"));
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toString(), QStringLiteral("ID"));
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("Name|设备名称"));
    EXPECT_EQ(list.item(2)->data(Qt::UserRole).toString(), QStringLiteral("Name"));

    QTreeWidget view;
    // Starting with three columns shows that the column count is set by the layout. There is no
    // row-number column here, so indexes start at 0 and Code is column 1, not 2 as in the grid.
    view.setColumnCount(3);
    disp->LoadToListView(&view);
    EXPECT_EQ(view.columnCount(), 19);
    EXPECT_EQ(view.headerItem()->text(1), QStringLiteral("设备编号"));
    EXPECT_EQ(view.headerItem()->data(1, Qt::UserRole).toString(), "Code");
    EXPECT_FALSE(view.isHeaderHidden());

    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    clsGridDisp back;
    back.LoadFromGrid(grid.get());
    ASSERT_EQ(back.Count(), 19);
    // Layout items count from 1. Comparing all seven properties at once shows that none is lost or
    // altered on its way through the grid.
    for (int i = 1; i <= 19; ++i) {
        const clsGridCol& a = disp->Item(i);
        const clsGridCol& b = back.Item(i);
        EXPECT_EQ(std::tie(a.key, a.Caption, a.Width, a.DataType, a.Format, a.Hidden, a.Alignment),
                  std::tie(b.key, b.Caption, b.Width, b.DataType, b.Format, b.Hidden, b.Alignment));
    }
}

// LoadToGrid() with false keeps the rows and the captions as they are, while UpdateGridDisp() also
// keeps the rows but writes captions, widths and hidden columns again.
TEST_P(GridEngineTest, ReapplyingWithoutCaptionsKeepsRowsAndHeaders) {
    mdlGridEx::GridApplyDisp(grid.get(), 6020, true, 0);
    mdlGridEx::LoadGridBySQL(grid.get(), conn(), QStringLiteral("Select * From Equip Order By ID"));
    grid->SetTextMatrix(0, 2, QStringLiteral("改过"));
    auto disp = mdlGridEx::GetGridDisp(6020);
    disp->LoadToGrid(grid.get(), false);
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("改过"));
    EXPECT_EQ(cell(2, "Code"), "E-002");
    // The width and the hidden state are changed on purpose so that the update has something to
    // undo.
    grid->SetColWidth(2, 4000);
    grid->SetColHidden(1, false);
    disp->UpdateGridDisp(grid.get());
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("设备编号"));
    EXPECT_EQ(grid->ColWidth(2), 1200);
    EXPECT_TRUE(grid->ColHidden(1));
    EXPECT_EQ(grid->Rows(), 4);
}

TEST(GridCellText, ValuesBecomePlainText) {
    // A null of type int must give empty text and not "0". The sum 0.1 + 0.2 is slightly above 0.3
    // as a double and comes out as "0.3" at 15 digits. A time of midnight is left out.
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(), ""},
        {QVariant(QMetaType::fromType<int>()), ""},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(42), "42"},
        {QVariant(qlonglong(12345678901LL)), "12345678901"},
        {QVariant(2.5), "2.5"},
        {QVariant(3.0), "3"},
        {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(QDate(2024, 2, 29)), "2024-02-29"},
        {QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), "2024-02-29"},
        {QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))), "2024-02-29 13:05:09"},
        {QVariant(QStringLiteral("文本")), "文本"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlGridEx::GridCellText(c.value), QString::fromUtf8(c.text)) << c.text;
}

// Numbers and dates are written as the general 15-digit form and the date patterns write them, for
// the values a list holds and for those at the edges of each form.
TEST(GridCellText, NumbersAndDatesAsTheGeneralForms) {
    // The fixed values sit where the general form changes its notation: 1e-4 is still written
    // plainly and 9.9e-5 with an exponent, 999999999999999 plainly and 1e15 with an exponent.
    // Negative zero, NaN and infinity are included as well.
    std::vector<double> numbers = {1,      -1,      0.5,     -0.5,       1e-4,     -1e-4,   0.00015, 9.9e-5,
                                   1e14,   999999999999999.0,          1e15,     -1e15,   123456789012.3456,
                                   0.1 + 0.2, 1.0 / 3, 2.675,   1234.5678, 1234.56785, 0.0, -0.0, 1e300,
                                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   4503599627370497.0, 12345.00001, 100, 10.1, 99.99};
    // The fixed seed gives the same numbers in every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const double unit[] = {1, 10, 100, 1000, 10000, 100000};
        // Starts from a whole number between -1e12 and just under 1e12. The shift by 0 to 39 bits
        // spreads the magnitudes, and the division leaves up to five decimals, as in amounts and
        // prices.
        const qint64 whole = qint64(rng() % 2000000000000ULL) - 1000000000000LL;
        numbers.push_back(double(whole >> (i % 40)) / unit[i % 6]);
        // Scales a whole number by a power of two from -60 to 19, which gives long binary
        // fractions and very small values.
        numbers.push_back(std::ldexp(double(rng() % 1000000007), int(rng() % 80) - 60));
    }
    for (double v : numbers)
        ASSERT_EQ(mdlGridEx::GridCellText(v), QString::number(v, 'g', 15)) << v;

    // Covers years that need padding to four digits, the last four-digit year and the one after
    // it, a negative year and an invalid date. The expected text is whatever Qt's pattern gives
    // for each.
    const QDate dates[] = {QDate(1, 1, 1), QDate(999, 12, 31), QDate(2024, 2, 29), QDate(9999, 12, 31),
                           QDate(10000, 1, 1), QDate(-5, 3, 4), QDate()};
    // The last time has 999 milliseconds, which the pattern leaves out; they must not round the
    // second up.
    const QTime times[] = {QTime(0, 0), QTime(0, 0, 1), QTime(9, 5, 7), QTime(23, 59, 59, 999)};
    for (const QDate& d : dates) {
        EXPECT_EQ(FmtDate(d), d.toString(QStringLiteral("yyyy-MM-dd"))) << d.year();
        for (const QTime& t : times) {
            const QDateTime dt(d, t);
            EXPECT_EQ(FmtDateTime(dt), dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << d.year();
        }
    }
}

// Tests written with TEST_P run only once they are instantiated. The GridCellText tests are plain
// ones and need neither this line nor a database.
VR_INSTANTIATE_DB_TEST(GridEngineTest);

} // namespace
