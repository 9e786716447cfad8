// What the stock layer gives the record windows, on both engines: deleting a record removes the
// lines of the orders in its tabs, and a tab's order refreshes its partner's totals.
#include "core/shared_records.h"
#include "order_fixture.h"
#include "platform/vb/codepage.h"
#include "records/approval/doc_delete.h"
#include "records/prop/prop_rules.h"
#include "records/records_links.h"
#include "stock/stock_links.h"

#include <QFile>

namespace {

class StockLinksTest : public stocktest::OrderDbTest {
protected:
    RecordsLinks saved;
    void SetUp() override {
        OrderDbTest::SetUp();
        saved = mdlLinks::Records();
        mdlJxc::InstallStockLinks();
    }
    void TearDown() override {
        mdlLinks::Records() = saved;
        OrderDbTest::TearDown();
    }
};

TEST_P(StockLinksTest, ARecordsOrderTabsTakeTheirLinesAlongAndRefreshTheirPartner) {
    exec(QStringLiteral(
        "Insert Into JXC_IOCK (ID, Code, ObjID, OrderType, Customer, TotalPrice) Values "
        "(1, 'LY001', 5, 51, '', 10), (2, 'LY002', 5, 51, '', 20), (3, 'XS001', 6, 41, '北方电力', 70)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode) Values (1, 'LY001'), (2, 'LY002'), (3, 'XS001')"));
    clsProp tab;
    tab.OrderType = 51;
    tab.TableName = QStringLiteral("JXC_IOCK");
    mdlDoc::ObjectDelPropRows(tab, 5);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB")), 1);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("BillCode='XS001'")), 1);
    // Kinds without a line table: nothing is deleted, and the information log says why.
    for (long kind : {20L, 60L, 4701L}) {
        tab.OrderType = kind;
        mdlDoc::ObjectDelPropRows(tab, 6);
        EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB")), 1);
    }
    QFile info(dir.filePath(QStringLiteral("Log/LogInfo.log")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString logged = vb::FromCP936(info.readAll());
    EXPECT_EQ(logged.count(QStringLiteral("该类单据没有明细表，属性页订单无明细可删除")), 3)
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("暂未提供")));

    exec(QStringLiteral(
        "Insert Into Pub_Customer (ID, Code, Name, TotalJE) Values (1, 'C01', '北方电力', 0)"));
    mdlDoc::TabOrder order;
    order.Code = QStringLiteral("XS001");
    order.OrderType = 41;
    order.Customer = QStringLiteral("北方电力");
    mdlLinks::Records().updateCrmInfoByOrder(order);
    EXPECT_EQ(scalar(QStringLiteral("Select TotalJE From Pub_Customer")).toDouble(), 70);
}

VR_INSTANTIATE_DB_TEST(StockLinksTest);

} // namespace
