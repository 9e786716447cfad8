// Pop-up lists under grid cells and entry fields: where they open, what they find, and what goes
// back on confirm and cancel. The pop-ups run modally and are driven as a user drives them.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "data/data_links.h"
#include "data/grid_disp.h"
#include "data/pop_code_list.h"
#include "data/pop_parms.h"
#include "data/pop_place.h"
#include "modal_script.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {

using vgrid::FlexGrid;

using PopScript = vrtest::ModalScript;

// Finds the list by its object name. The pop-ups opened as popBillCode hold a grid called grdPage,
// while the goods picker of popParms names its own grdGoods, so this helper does not serve there.
// The result is used unchecked by the callers.
FlexGrid* popGrid(QWidget* pop) {
    return pop->findChild<FlexGrid*>(QStringLiteral("grdPage"));
}

// Sends the key straight to the list, whatever has the focus. A test of keys arriving at the
// window itself has to send them to the pop-up instead.
void pressOnGrid(QWidget* pop, int key) {
    QTest::keyClick(popGrid(pop), Qt::Key(key));
}

TEST(PopPlacement, BelowTheRowOrAboveItAtTheScreensEnd) {
    // gridTop and screenBottom are screen positions, while rowTop and rowBottom count from the
    // grid's top. The expected value is again a screen position, so the row's place is gridTop
    // plus rowTop.
    struct Case {
        int gridTop, rowTop, rowBottom, popHeight, screenBottom, gap, expected;
    };
    // Below means gridTop + rowBottom + gap, as in 100+60+5 = 165. Above means gridTop + rowTop -
    // popHeight + gap, as in 300+240-200+5 = 345. The gap is left out of the fit test: in the
    // third case 300+260+200 is just 760 and counts as fitting, though the pop-up at 565 ends at
    // 765. In the fourth, 400+100-200 = 300 lies over the grid's top at 400, so the answer is
    // 400+120+5 = 525.
    const Case cases[] = {
        {100, 40, 60, 200, 600, 5, 165},   // fits below: under the row
        {300, 240, 260, 200, 600, 5, 345}, // 300+260+200 > 600: ends at the row's top
        {300, 240, 260, 300, 760, 5, 565}, // exactly at the screen's end still fits below
        {400, 100, 120, 200, 600, 5, 525}, // above would start over the grid's top: below after all
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            mdlGridEx::PopTopForCell(c.gridTop, c.rowTop, c.rowBottom, c.popHeight, c.screenBottom, c.gap),
            c.expected)
            << c.gridTop << " " << c.rowTop;
    // Entry fields: under the field, or ending over it.
    EXPECT_EQ(mdlGridEx::PopTopForField(100, 20, 200, 600, 20, 7), 120);
    // 500+20+200 passes 600, so the pop-up goes over the field: 500-213+20 = 307. It ends at 507,
    // covering the upper 7 pixels of a field that reaches down to 520.
    EXPECT_EQ(mdlGridEx::PopTopForField(500, 20, 200, 600, 20, 7), 500 - (20 + 200 - 7) + 20);
}

// Checks the same rules as the table of numbers, now through real widgets, so that the conversion
// from cell and field to screen positions is covered too.
TEST(PopPlacement, RealGridAndFieldNearTheTopAndTheBottomOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    // Without a frame the window's position is also that of its contents. The grid sits at (0, 0)
    // in it, so moving the window to y puts the grid's top at y.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(400, 460);
    auto* grid = new FlexGrid(&window);
    grid->setGeometry(0, 0, 400, 400);
    grid->SetRows(20);
    grid->SetCols(3);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 420, 200, 24);
    QWidget pop;
    pop.setWindowFlags(Qt::Popup);
    pop.resize(300, 200);
    // The distances are in twips, 1440 to the inch, and follow the widget's resolution. At 96 dpi
    // they come to 5, 20 and 7 pixels, the same figures the table test passes in.
    const int gap = qRound(70 * grid->logicalDpiY() / 1440.0);
    const int below = qRound(300 * field->logicalDpiY() / 1440.0);
    const int overlap = qRound(100 * field->logicalDpiY() / 1440.0);
    window.show();
    // Screen positions of the grid and the field are read below, which needs the window to be
    // really on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Where the pop-up goes for a row, with the window's top at y on screen.
    auto placeAt = [&](int y, int row) {
        // The move is given a moment to take effect and is then checked, because a window manager
        // that shifts the window would make the later position checks meaningless.
        window.move(screen.x() + 20, y);
        QTest::qWait(10);
        EXPECT_EQ(window.pos().y(), y);
        // SetPopPos is given no row, so the current cell must be set before the call. The
        // rectangle handed back is that cell in screen coordinates, ready to compare with the
        // pop-up's position.
        grid->SetRow(row);
        grid->SetCol(1);
        mdlGridEx::SetPopPos(grid, &pop);
        const QRect cell = grid->CellRect(row, 1);
        return QRect(grid->mapToGlobal(cell.topLeft()), cell.size());
    };
    // Room below: under the row, left edges lined up.
    QRect cell = placeAt(screen.y() + 10, 2);
    EXPECT_EQ(pop.pos(), QPoint(cell.x(), cell.y() + cell.height() + gap));
    mdlGridEx::SetPopPosByTextBox(field, &pop);
    const QPoint fieldTop = field->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(pop.pos(), QPoint(fieldTop.x(), fieldTop.y() + below));

    // Near the screen's end: ending where the row begins, and over the field.
    const int low = screen.y() + screen.height() - 460;
    cell = placeAt(low, 16);
    // Row heights depend on the font and style, so these two checks make sure that row 16 really
    // is the wanted case: no room below, yet enough above without passing the grid's top.
    // Otherwise the next check would test another branch.
    ASSERT_GT(cell.y() + cell.height() + 200, screen.y() + screen.height());
    ASSERT_GT(cell.y() - 200, low);
    EXPECT_EQ(pop.pos(), QPoint(cell.x(), cell.y() - 200 + gap));
    mdlGridEx::SetPopPosByTextBox(field, &pop);
    const QPoint lowField = field->mapToGlobal(QPoint(0, 0));
    // At 96 dpi this is 24+200-7 = 217 up and 20 down again, so the pop-up ends 3 pixels below the
    // field's top. The next check holds the rule behind it: the pop-up's end stays above the
    // field's lower edge.
    EXPECT_EQ(pop.pos().y(), lowField.y() - (field->height() + 200 - overlap) + below);
    EXPECT_LT(pop.pos().y() + pop.height(), lowField.y() + field->height());

    // A row near the grid's top, the grid at the screen's end: below the row after all.
    cell = placeAt(screen.y() + screen.height() - 60, 1);
    // The grid's top is 60 pixels above the screen's end here. A pop-up ending at row 1 would
    // start above that top, which is what forces it below the row even though it then runs off the
    // screen.
    ASSERT_LT(cell.y() - 200, screen.y() + screen.height() - 60);
    EXPECT_EQ(pop.pos(), QPoint(cell.x(), cell.y() + cell.height() + gap));
}

// Grid layouts, kept in the system database: GridList has one row for a grid type, and GridDisp
// one row for each column of that type, joined by GridType.
const char* kSysSchema = R"(
table GridList
    GridType long key
    SoftID long
    FixRows long
    FrozenCols long
    RowHeight long
    WordWrap long
    FuncList text
    TblName text
    ChineseName text

table GridDisp
    ID long key
    GridType long
    OrderNo long
    Key text
    Caption text
    Name text
    Width long
    DataType long
    Alignment long
    Format text
    IsHidden bool default 0
    SqlNo long
    SortMode text
    SQLFlag long
    TotalFunc text
    EditType text
    DBNotExist long
    FlagC long
)";

// The account set's own data. Goods hang on a group by GroupID and groups nest by ParentID. Kind
// on the customers is there for the tests that pass a condition.
const char* kAccountSchema = R"(
table Pub_CJGroup
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Name text
    IsHide long default 0

table Pub_CJB
    ID long key
    GroupID long default 0
    Code text
    Name text
    SName text
    CostPrice double default 0

table Pub_Customer
    ID long key
    Code text
    Name text
    Kind long default 0
)";

// Grants everything but one right: command 1245 at position 5, which the goods list asks about
// before showing the cost price. A test has to install it in the data links; the fixture just
// holds it so that it outlives the calls.
class DenyCost : public mdlSystem::PermissionSource {
public:
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int command, int position) override { return command == 1245 && position == 5; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

// Works on two databases of the same engine: sys holds the grid layouts and the base class's
// connection the account data. SetUp points the program's globals at both, because the pop-ups
// take their connections from there and not from arguments.
class PopListTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    std::unique_ptr<vrtest::TempDatabase> sys;
    mdlLinks::KeepLinks<DataLinks> keep{mdlLinks::Data()};
    DenyCost deny;

    void SetUp() override {
        DbTest::SetUp();
        // The base class may have skipped the test or failed to connect, and then there is no
        // account database to fill.
        if (IsSkipped() || HasFatalFailure()) return;
        sys = std::make_unique<vrtest::TempDatabase>(GetParam());
        ASSERT_TRUE(sys->ok()) << sys->error.toStdString();
        make(*sys->conn, kSysSchema);
        make(conn(), kAccountSchema);
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        gDbSys = sys->conn;
        gSession.DbConn = db->conn;
        // The cache outlives a test, so layouts read from an earlier test's database would
        // otherwise be used here. TearDown clears it again for the same reason.
        gGridDispCache.Clear();
        // One fixed row each, so row 0 of a list is its heading and the first entry is row 1.
        exec(*sys->conn, "Insert Into GridList (GridType, FixRows) Values (4, 1), (2013, 1)");
        // The caption of Name differs between the two types, 名称 against 客户名称, which lets a test
        // tell which layout a list was given.
        exec(*sys->conn,
             "Insert Into GridDisp (ID, GridType, OrderNo, Key, Caption, Width, DataType) Values "
             "(1, 4, 1, 'Code', '编号', 1000, 8), (2, 4, 2, 'Name', '名称', 2000, 8), "
             "(3, 4, 3, 'CostPrice', '成本价', 1000, 5), "
             "(4, 2013, 1, 'Code', '客户编号', 1000, 8), (5, 2013, 2, 'Name', '客户名称', 2000, 8)");
        exec(conn(), "Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Name) Values (1, 0, 1, '五金'), "
                     "(2, 1, 1, '螺丝')");
        // The names are chosen for matching: 50%折扣 beside 500件 shows whether a percent sign is
        // taken as a wildcard, x_y does so for the underscore, and O'Brien carries a quote. A1 and
        // A2 belong to the inner group 螺丝, the others to 五金.
        exec(conn(), "Insert Into Pub_CJB (ID, GroupID, Code, Name, SName, CostPrice) Values "
                     "(1, 2, 'A1', '50%折扣', 'zk', 9.5), (2, 2, 'A2', '500件', 'j', 3), "
                     "(3, 1, 'A3', 'x_y', 'xy', 1), (4, 1, 'B1', 'O''Brien', 'ob', 2), (5, 1, 'B2', "
                     "'五金件', 'wjj', 4)");
        exec(conn(), "Insert Into Pub_Customer (ID, Code, Name, Kind) Values (1, 'C1', '甲公司', 1), "
                     "(2, 'C2', '乙公司', 2), (3, 'C3', '甲方', 1)");
    }
    // Runs after a skipped SetUp as well, so each step has to cope with nothing having been set.
    // The globals let go of the connections before the databases behind them are removed.
    void TearDown() override {
        gGridDispCache.Clear();
        gSession.DbConn.reset();
        gDbSys.reset();
        mdlApp::SetAppPath(QString());
        sys.reset();
        DbTest::TearDown();
    }
    // Returns nothing because ASSERT_TRUE can be used only in functions returning void. The same
    // goes for exec.
    static void make(vdb::Vollex11Conn& c, const char* text) {
        vdb::SchemaDef schema;
        QString err;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(text), &schema, &err)) << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(c, schema, &err)) << err.toStdString();
    }
    static void exec(vdb::Vollex11Conn& c, const char* sql) {
        ASSERT_TRUE(c.Execute(QString::fromUtf8(sql))) << c.LastError().toStdString();
    }
    // Reads the codes in list order, starting after the fixed rows so that the heading is not
    // among them. A list without entries gives an empty result.
    static QStringList codes(FlexGrid* g) {
        QStringList out;
        const int col = g->ColIndex(QStringLiteral("Code"));
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    }
    // The grid a pop-up is opened from. Column 1 has the key Code; column 2 has none until a test
    // gives it one.
    std::unique_ptr<FlexGrid> cellGrid() {
        auto g = std::make_unique<FlexGrid>();
        g->SetRows(3);
        g->SetCols(3);
        g->SetColKey(1, QStringLiteral("Code"));
        g->resize(300, 150);
        return g;
    }
};

TEST_P(PopListTest, TypedWildcardsAndQuotesAreMatchedAsTheyStand) {
    auto g = cellGrid();
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // Taken as patterns, 50% would also find 500件 and an underscore would find every item. The
    // letter a finds the codes in capitals, so case is ignored; 五金 is matched against the goods'
    // names and not their group, or A3 and B1 would come too; zk is found in SName.
    const Case cases[] = {
        {"50%", {"A1"}},           {"_", {"A3"}},    {"O'B", {"B1"}},
        {"a", {"A1", "A2", "A3"}}, {"五金", {"B2"}}, {"zk", {"A1"}},
    };
    for (const Case& c : cases) {
        QStringList seen;
        // The script must exist before the call, which returns only once the pop-up is closed. Its
        // timer fires inside the pop-up's own event loop and acts there.
        PopScript script("popBillCode", [&](QWidget* pop) {
            seen = codes(popGrid(pop));
            pressOnGrid(pop, Qt::Key_Escape);
        });
        QString code = QString::fromUtf8(c.typed);
        EXPECT_FALSE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old")));
        EXPECT_EQ(seen, c.expected) << c.typed;
        EXPECT_EQ(code, "old") << c.typed; // cancel puts the old text back
    }

    // Nothing found: no list, and the typed text stays.
    PopScript none("popBillCode", [](QWidget* pop) { pressOnGrid(pop, Qt::Key_Escape); });
    // No name holds two percent signs, whereas an unescaped pattern would match every item. Should
    // a list open all the same, the script closes it and the count of shown windows gives it away.
    QString code = QStringLiteral("%%");
    EXPECT_FALSE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old")));
    EXPECT_EQ(code, "%%");
    EXPECT_EQ(none.shown, 0);
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("Pub_CJB")));
}

TEST_P(PopListTest, AChoiceOfNoRowOrOfAGoneCodeShowsTheListAgainAndAClickOutsideCancels) {
    auto g = cellGrid();
    int turn = 0;
    // The three turns take one call. Enter on the heading chooses nothing, so the list returns;
    // then A1 is deleted before Enter, so its code is no longer found and the list returns with A2
    // and A3; the third turn takes the first of these, A2.
    PopScript script("popBillCode", [&](QWidget* pop) {
        FlexGrid* list = popGrid(pop);
        ++turn;
        if (turn == 1) {
            list->SetRow(0); // the heading row: no choice
        } else if (turn == 2) {
            // The highlighted goods item is deleted meanwhile.
            list->SetRow(list->FixedRows());
            ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_CJB Where Code='A1'")));
        } else {
            list->SetRow(list->FixedRows());
        }
        pressOnGrid(pop, Qt::Key_Return);
    });
    QString code = QStringLiteral("a");
    EXPECT_TRUE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old")));
    EXPECT_EQ(script.shown, 3);
    EXPECT_EQ(code, "A2");
    // Both scripts look for the same window name. If this one kept polling, it would also act on
    // the next list and press Enter in it.
    script.stop();

    // A click outside the list closes it as a cancel: the old text comes back.
    PopScript outside("popBillCode", [](QWidget* pop) {
        // The point lies outside the pop-up but the event goes to it, as Qt does for an open
        // popup, which receives clicks made elsewhere.
        QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(-20, -20));
    });
    code = QStringLiteral("a");
    EXPECT_FALSE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old")));
    EXPECT_EQ(outside.shown, 1);
    EXPECT_EQ(code, "old");
}

TEST_P(PopListTest, EveryWayOfConfirmingTakesTheCurrentRow) {
    auto g = cellGrid();
    const struct {
        const char* how;
        std::function<void(QWidget*)> act;
        const char* code;
    } cases[] = {
        // Enter with the focus on the window rather than the list.
        {"window Enter",
         [](QWidget* pop) {
             // The third entry is A3. Choosing a row other than the first shows that the current
             // row is taken, not simply the top one.
             popGrid(pop)->SetRow(popGrid(pop)->FixedRows() + 2);
             pop->setFocus();
             QTest::keyClick(pop, Qt::Key_Enter);
         },
         "A3"},
        {"double click",
         [](QWidget* pop) {
             FlexGrid* list = popGrid(pop);
             // No current row is set here, so the double click itself has to select A2. CellRect
             // counts from the grid, while the mouse event goes to its viewport, hence the
             // mapping.
             const QRect cell = list->CellRect(list->FixedRows() + 1, 1);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                list->viewport()->mapFrom(list, cell.center()));
         },
         "A2"},
    };
    for (const auto& c : cases) {
        PopScript script("popBillCode", c.act);
        QString code = QStringLiteral("a");
        EXPECT_TRUE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old"))) << c.how;
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.how;
        EXPECT_EQ(script.shown, 1) << c.how;
    }
}

TEST_P(PopListTest, AListShownAgainStartsAtItsFirstRowAndThePointerComesBack) {
    // Two-digit codes M00 to M39 make text order the same as number order, so the last row is M39.
    // The IDs start at 100 to stay clear of the fixture's goods.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Pub_CJB (ID, GroupID, Code, Name) Values (?, 1, ?, ?)"),
            {100 + i, QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("件%1").arg(i)}));
    auto g = cellGrid();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor); // a busy caller
    QList<int> startRows, topRows;
    QList<Qt::CursorShape> pointers;
    int turn = 0;
    PopScript script("popBillCode", [&](QWidget* pop) {
        FlexGrid* list = popGrid(pop);
        startRows << list->Row();
        topRows << list->TopRow();
        pointers << QGuiApplication::overrideCursor()->shape();
        if (++turn == 1) {
            // Leaves the list scrolled to its end and without a valid choice. The second turn then
            // records row 1 as both current and top row, which it can only be if showing the list
            // again resets them.
            list->ShowCell(list->Rows() - 1, 1); // scrolled to the end, then Enter on the heading row
            list->SetRow(0);
        } else {
            list->SetRow(list->Rows() - 1);
        }
        pressOnGrid(pop, Qt::Key_Return);
    });
    QString code = QStringLiteral("M");
    EXPECT_TRUE(mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old")));
    EXPECT_EQ(code, "M39");
    ASSERT_EQ(script.shown, 2);
    EXPECT_EQ(startRows, (QList<int>{1, 1}));
    EXPECT_EQ(topRows, (QList<int>{1, 1}));
    EXPECT_EQ(pointers, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    // Asserted because the next line dereferences it. After the one restore below, no override may
    // be left, which shows that the list removed exactly the cursors it had added.
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(PopListTest, AChosenCodeGoneWithNothingLeftToListEndsWithoutAChoice) {
    QLineEdit field;
    field.resize(120, 24);
    auto g = cellGrid();
    // The order of the variants matters. The first deletes A1, the one item zk finds, while its
    // list is open; the second, under an entry field, then starts with nothing to find and opens
    // no list.
    for (int variant = 0; variant < 2; ++variant) {
        PopScript script("popBillCode", [&](QWidget* pop) {
            ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Pub_CJB Where Code='A1'")));
            pressOnGrid(pop, Qt::Key_Return);
        });
        QString code = QStringLiteral("zk");
        const bool ok = variant == 0
                            ? mdlGridEx::ShowPopCodeList(g.get(), code, QStringLiteral("old"))
                            : mdlGridEx::ShowPopCodeListByTextBox(&field, code, QStringLiteral("old"));
        EXPECT_FALSE(ok) << variant;
        EXPECT_EQ(script.shown, variant == 0 ? 1 : 0) << variant; // the second finds nothing to show
        EXPECT_EQ(code, "zk") << variant;                         // no cancel: the typed text stays
    }
}

TEST_P(PopListTest, EnterReturnsTheRowsCodeAndTheCostIsHiddenWithoutTheRight) {
    auto g = cellGrid();
    // With the right, the cost price shows.
    bool costShown = false;
    PopScript script("popBillCode", [&](QWidget* pop) {
        FlexGrid* list = popGrid(pop);
        const int cost = list->ColIndex(QStringLiteral("CostPrice"));
        // A1 is the first entry and costs 9.5. Requiring a positive column makes the check fail,
        // rather than pass unnoticed, if the layout lost its cost column.
        costShown = cost > 0 && !list->ColHidden(cost) && list->TextMatrix(list->FixedRows(), cost) == "9.5";
        list->SetRow(list->FixedRows() + 1);
        pressOnGrid(pop, Qt::Key_Return);
    });
    QString code = QStringLiteral("a");
    EXPECT_TRUE(mdlGridEx::ShowPopCodeList(g.get(), code, QString()));
    EXPECT_EQ(code, "A2");
    EXPECT_TRUE(costShown);
    script.stop();

    // Without it, neither the list under a cell nor the one under a field shows it.
    mdlLinks::Data().permissions = &deny;
    QLineEdit field;
    field.resize(120, 24);
    for (int variant = 0; variant < 2; ++variant) {
        bool hidden = false;
        PopScript denied("popBillCode", [&](QWidget* pop) {
            FlexGrid* list = popGrid(pop);
            const int cost = list->ColIndex(QStringLiteral("CostPrice"));
            // The cell must be empty as well as hidden: the price itself is kept out of the grid,
            // so widening or unhiding the column would not reveal it.
            hidden = cost > 0 && list->ColHidden(cost) && list->TextMatrix(list->FixedRows(), cost).isEmpty();
            // No row is set before Enter, so this also relies on the list opening with its first
            // entry current.
            pressOnGrid(pop, Qt::Key_Return);
        });
        code = QStringLiteral("zk");
        const bool ok = variant == 0 ? mdlGridEx::ShowPopCodeList(g.get(), code, QString())
                                     : mdlGridEx::ShowPopCodeListByTextBox(&field, code, QString());
        EXPECT_TRUE(ok) << variant;
        EXPECT_EQ(code, "A1");
        EXPECT_TRUE(hidden) << variant;
    }
}

TEST_P(PopListTest, ListOverATableWithItsLayoutAndCondition) {
    // The table name is matched in any letter case. A result of 0 means the table has no layout of
    // its own, which is the case the Pub_CJB list further down relies on.
    EXPECT_EQ(mdlGridEx::GetPopListGridType("PUB_CUSTOMER"), 2013);
    EXPECT_EQ(mdlGridEx::GetPopListGridType("Member"), 3001);
    EXPECT_EQ(mdlGridEx::GetPopListGridType("equip_type"), 12);
    EXPECT_EQ(mdlGridEx::GetPopListGridType("Pub_CJB"), 0);
    QLineEdit field;
    QStringList seen;
    QString caption;
    PopScript script("popBillCode", [&](QWidget* pop) {
        FlexGrid* list = popGrid(pop);
        seen = codes(list);
        caption = list->TextMatrix(0, list->ColIndex(QStringLiteral("Name")));
        list->SetRow(list->Rows() - 1);
        pressOnGrid(pop, Qt::Key_Return);
    });
    QString code = QStringLiteral("甲"), name = QStringLiteral("旧名");
    // Both texts are passed in and written back: code carries the typed text and receives the
    // chosen code, name receives the chosen name. 甲 finds C1 and C3, and the last row gives C3
    // with 甲方.
    EXPECT_TRUE(mdlGridEx::ShowPopListByTextBox(&field, code, "Pub_Customer", name, "Kind = 1"));
    EXPECT_EQ(seen, QStringList({"C1", "C3"}));
    EXPECT_EQ(caption, "客户名称"); // the layout of its grid type
    EXPECT_EQ(code, "C3");
    EXPECT_EQ(name, "甲方");
    script.stop();

    // A condition with Or stays inside its own parentheses; cancel gives back the old name text.
    PopScript cancel("popBillCode", [&](QWidget* pop) {
        seen = codes(popGrid(pop));
        pressOnGrid(pop, Qt::Key_Escape);
    });
    code = QStringLiteral("乙");
    name = QStringLiteral("旧名");
    // Joined without parentheses, the Or part would stand apart from the typed text and bring in
    // C1 and C3, both of Kind 1. On cancel code ends up as 旧名, the text passed as name, not the
    // typed 乙.
    EXPECT_FALSE(mdlGridEx::ShowPopListByTextBox(&field, code, "Pub_Customer", name, "Kind = 2 Or Kind = 1"));
    EXPECT_EQ(seen, QStringList({"C2"}));
    EXPECT_EQ(code, "旧名");
    EXPECT_EQ(name, "旧名");
    cancel.stop();

    // A table without a layout shows code and name; a table name that is no plain name is refused.
    PopScript plain("popBillCode", [&](QWidget* pop) {
        FlexGrid* list = popGrid(pop);
        seen = codes(list);
        caption = list->TextMatrix(0, list->ColIndex(QStringLiteral("Name")));
        pressOnGrid(pop, Qt::Key_Return);
    });
    code = QStringLiteral("x_");
    EXPECT_TRUE(mdlGridEx::ShowPopListByTextBox(&field, code, "Pub_CJB", name, QString()));
    EXPECT_EQ(seen, QStringList({"A3"}));
    EXPECT_EQ(caption, "名称");
    EXPECT_EQ(name, "x_y");
    code = QStringLiteral("a");
    // The script above is still running and would take a row if a list opened, turning the result
    // true. The check after it shows that the text behind the semicolon was not run.
    EXPECT_FALSE(mdlGridEx::ShowPopListByTextBox(&field, code, "Pub_CJB; Drop Table Pub_Customer", name, ""));
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("Pub_Customer")));
}

TEST_P(PopListTest, PopEditorEditsChoosesAndPicksGoods) {
    auto g = cellGrid();
    g->SetColKey(2, QStringLiteral("Parm"));
    // Mode 0 edits the text, mode 1 offers the parts of a comma-separated text, and mode 2 picks a
    // goods code through the group tree. In mode 1 the text goes in as the whole choice list and
    // comes back as the one chosen part.
    struct Case {
        int mode;
        const char* text;
        std::function<void(QWidget*)> act;
        bool ok;
        const char* result;
    };
    const Case cases[] = {
        {0, "旧",
         [](QWidget* pop) {
             auto* edit = pop->findChild<QLineEdit*>(QStringLiteral("txtText"));
             edit->clear();
             QTest::keyClicks(edit, QStringLiteral("new value"));
             QTest::keyClick(edit, Qt::Key_Return);
         },
         true, "new value"},
        {0, "旧", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); }, false, "旧"},
        {1, "甲,乙,丙",
         [](QWidget* pop) {
             auto* list = pop->findChild<QListWidget*>(QStringLiteral("lstItems"));
             list->setCurrentRow(1);
             QTest::mouseClick(pop->findChild<QWidget*>(QStringLiteral("cmdOK")), Qt::LeftButton);
         },
         true, "乙"},
        {2, "A3",
         [](QWidget* pop) {
             auto* goods = pop->findChild<FlexGrid*>(QStringLiteral("grdGoods"));
             // nothing is listed until a group is clicked
             EXPECT_EQ(goods->Rows(), goods->FixedRows());
             auto* tree = pop->findChild<QTreeWidget*>(QStringLiteral("tvwGroup"));
             // 螺丝 lies beneath 五金, so the search has to go below the top level.
             auto found = tree->findItems(QStringLiteral("螺丝"), Qt::MatchRecursive);
             // A failed ASSERT leaves just this function with the window still open; the script's
             // time limit then closes it.
             ASSERT_EQ(found.size(), 1);
             // Scrolling to the item also opens its parents. Inside a closed branch it would have
             // no rectangle, and the click would miss it.
             tree->scrollToItem(found[0]);
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
             EXPECT_EQ(codes(goods), QStringList({"A1", "A2"}));
             goods->SetRow(goods->FixedRows() + 1);
             QTest::keyClick(goods, Qt::Key_Return);
         },
         true, "A2"},
    };
    for (const Case& c : cases) {
        PopScript script("popParms", c.act);
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(
            mdlGridEx::ShowPopEditor(g.get(), c.mode == 2 ? "Code" : "Parm", "请选择商品", text, c.mode),
            c.ok)
            << c.mode;
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.mode;
        EXPECT_EQ(script.shown, 1);
    }
    QString text = QStringLiteral("x");
    // The grid has no column with this key, so the call fails and leaves the text alone.
    EXPECT_FALSE(mdlGridEx::ShowPopEditor(g.get(), "Missing", "t", text, 0));
    EXPECT_EQ(text, "x");
}

// Runs the PopListTest cases on the database engines. The PopPlacement tests are plain ones
// without a database and run once.
VR_INSTANTIATE_DB_TEST(PopListTest);

} // namespace
