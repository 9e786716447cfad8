// The list window as a user meets it: the tip over a material row of a record's tab tells the
// material's stock per warehouse, from the stored stock rows, on both engines.
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "stock/mtl_stock.h"
#include "stock/stock_links.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the list window from a ledger record to a material row in one of its tabs and reads the
// tip label that appears. The tab definition goes into the system database, while the materials,
// stock rows and warehouses go into the test's own. All of it, the links and the warehouse list
// included, is in place before the window is built. TearDown empties the warehouses and reloads
// the shared list.
class StockTipWindowTest : public listtest::ListTest {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it spans the links the
    // test installs.
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};

    void TearDown() override {
        if (gSession.DbConn) {
            gSession.DbConn->Execute(QStringLiteral("Delete From JXC_CK"));
            mdlMtl::InitCKInfo(); // the next test reads its own warehouses
        }
        ListTest::TearDown();
    }
};

TEST_P(StockTipWindowTest, TheTipOverATabsMaterialShowsItsStockPerWarehouse) {
    mdlDoc::InstallPropPane();
    mdlJxc::InstallStockLinks();
    // A fatal failure inside a helper only leaves the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    // A parts tab of the ledger listing the materials used on each piece of equipment.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral(
        "Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, TabVisible, GridType, "
        "HasToolBar, TableName, ControlType) Values (960, 6, 0, 40, '配件', -1, 6051, -1, "
        "'Equip_WXMX', 5)")));
    // ObjID 1 ties both materials to the record selected below.
    for (auto [id, code, name] : {std::tuple{1, "M1", "轴承"}, {2, "M'2", "皮带"}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_WXMX (ID, ObjID, PID, CLCode, CLName) Values (?,1,0,?,?)"),
            {id, QString::fromLatin1(code), QString::fromUtf8(name)}));
    // The quote is doubled in literal SQL but passed plain as a bound value above; both store M'2.
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into Pub_CJB (ID, Code, CLCode, Name) Values (1, 'M''2', "
                                      "'M''2', '皮带')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (1, "
                                              "'设备仓库', 'M''2', 2), (2, '配件仓库', "
                                              "'M''2', 5), (3, '配件仓库', 'M1', 0)")));
    // Clears warehouses already there, so that IDs 1 and 2 are free and the list holds just these
    // two.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From JXC_CK")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (1, '01', "
                                              "'设备仓库', 1), (2, '02', '配件仓库', 2)")));
    mdlMtl::InitCKInfo();

    auto w = listtest::LedgerWindow(6, QSize(1100, 800), QStringLiteral("frmDocument"));
    // The label can only report itself visible when its window is shown.
    w->show();
    listtest::SettleList(*w);
    const int r = w->FindRecordRow(1);
    ASSERT_GE(r, w->grdPage->FixedRows());
    w->grdPage->SetRow(r);
    int tab = -1;
    // Found by caption, since its position depends on the other tabs.
    for (int i = 0; i < w->TabPropEx->count(); ++i)
        if (w->TabPropEx->tabText(i) == QStringLiteral("配件")) tab = i;
    ASSERT_GE(tab, 0);
    w->TabPropEx->setCurrentIndex(tab);
    vgrid::FlexGrid* g = w->grdProp;
    auto* tip = w->findChild<QLabel*>(QStringLiteral("lblTip"));
    ASSERT_TRUE(tip);
    const int nameCol = g->ColIndex(QStringLiteral("CLName"));
    ASSERT_GT(nameCol, 0);
    int row = -1;
    for (int i = g->FixedRows(); i < g->Rows(); ++i)
        if (g->TextMatrix(i, nameCol) == QStringLiteral("皮带")) row = i;
    ASSERT_GE(row, 0);
    // Selecting the cell is enough to bring up the tip; no mouse movement is simulated.
    g->Select(row, nameCol);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(),
              QStringLiteral("M'2|皮带\r\n仓库:设备仓库|当前库存：2\r\n仓库:配件仓库|当前库存：5\r\n"));
}

VR_INSTANTIATE_DB_TEST(StockTipWindowTest);

} // namespace
