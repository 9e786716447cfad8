// A configuration made before the order line grids showed barcodes gains those columns, and the sale
// order's header its invoice type, once.
#include "made_db_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

class CfgBarcodeUpgradeTest : public vrtest::MadeDbTest {
protected:
    CfgBarcodeUpgradeTest() : MadeDbTest("vrcfg") {}
    int count(const QString& sql) { return conn().Scalar(sql).toInt(); }
};

TEST_P(CfgBarcodeUpgradeTest, LineGridsGainTheirBarcodeColumnsAndTheSaleHeaderItsInvoiceTypeOnce) {
    exec(QStringLiteral("Update DBInfo Set SchemaVer=6"));
    exec(QStringLiteral(
        "Delete From GridDisp Where GridType In (6, 9, 19, 28) And Key In ('BarCode', 'PiHao')"));
    exec(QStringLiteral("Delete From OrderField Where ID=4109"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    // Run again from the earlier version: nothing is added twice.
    exec(QStringLiteral("Update DBInfo Set SchemaVer=6"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("vrcfg")));
    const struct {
        int grid;
        int barcode, batch;
    } cases[] = {{6, 1, 1}, {9, 1, 1}, {19, 1, 1}, {28, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From GridDisp Where GridType=%1 And Key='BarCode'")
                            .arg(c.grid)),
                  c.barcode);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From GridDisp Where GridType=%1 And Key='PiHao'")
                            .arg(c.grid)),
                  c.batch);
    }
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From OrderField Where ObjID=41 And Code='InvoiceType'")),
              1);
}

VR_INSTANTIATE_DB_TEST(CfgBarcodeUpgradeTest);

} // namespace
