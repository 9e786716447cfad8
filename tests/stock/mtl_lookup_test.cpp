// The goods look-ups of line entry on both engines: codes, prices by the user's option and the
// customer's last price, barcodes, anti-counterfeit codes, and values with quotes.
#include "platform/db/db_values.h"
#include "stock/mtl_lookup.h"
#include "stock_fixture.h"

namespace {

// Looks up goods, prices, barcodes and anti-counterfeit codes through mdlMtl, on a small catalogue
// and sales history that SetUp writes for each test. The price found depends on two globals
// besides the database, gSettings.DftPriceType and gMoneyType, so SetUp remembers them and
// TearDown puts them back. The rows are chosen so that each price points to one source: a
// catalogue column or one earlier sale. Quotes in codes and barcodes, and table or field names
// that cannot be used, run through the same calls.
class MtlLookupTest : public stocktest::StockDbTest {
protected:
    int previousPriceType = 0;
    QString previousMoney;

    void SetUp() override {
        StockDbTest::SetUp();
        // A skip or fatal failure in the base SetUp does not leave this function by itself, so it
        // is checked before anything is inserted.
        if (IsSkipped() || HasFatalFailure()) return;
        previousPriceType = gSettings.DftPriceType;
        previousMoney = gMoneyType;
        gMoneyType = QStringLiteral("人民币");
        goods(5, QStringLiteral("A001"), QStringLiteral("6900001"), 3);
        goods(6, QStringLiteral("O'Ring"), QStringLiteral("69'02"), 0);
        // Two goods share the code DUP, for the look-up that must settle for one of several rows.
        goods(7, QStringLiteral("DUP"), QString(), 0);
        goods(8, QStringLiteral("DUP"), QString(), 0);
        // The customer 北方电力 bought A001: in 个 at 9 (older), 8.5 (newest, line 5), and in 箱 at 90.
        sale(QStringLiteral("XS001"), 41, QStringLiteral("2024-01-05 10:00:00"), 1, QStringLiteral("个"), 9);
        sale(QStringLiteral("XS002"), 44, QStringLiteral("2024-03-05 10:00:00"), 5, QStringLiteral("个"),
             8.5);
        sale(QStringLiteral("XS003"), 41, QStringLiteral("2024-04-05 10:00:00"), 3, QStringLiteral("箱"), 90);
        // The newest sale in 个, but of kind 42, which does not count for the last price. If it
        // did, the customer's price would come out as 1 instead of 8.5.
        sale(QStringLiteral("XS004"), 42, QStringLiteral("2024-05-05 10:00:00"), 4, QStringLiteral("个"), 1);
    }
    void TearDown() override {
        // Both globals outlive the fixture, and a changed price option would alter the prices that
        // later tests find.
        gSettings.DftPriceType = previousPriceType;
        gMoneyType = previousMoney;
        StockDbTest::TearDown();
    }
    // Every item has the same four prices, 6, 10, 11 and 12, so the result of a look-up shows
    // which column it came from.
    void goods(int id, const QString& code, const QString& barcode, int agioFlag) {
        // Goods rows carry their code in CLCode too, as the catalogue writes them.
        exec(QStringLiteral(
                 "Insert Into Pub_CJB (ID, Code, CLCode, Name, BarCode, Unit, CostPrice, SalePrice, "
                 "Price1, Price2, AgioFlag) Values (?,?,?,?,?,'个',6,10,11,12,?)"),
             {id, code, code, QStringLiteral("轴承%1").arg(id), barcode, agioFlag});
    }
    // Writes the bill head and its one line with the same ID; the line refers to the head by
    // BillCode. The customer is stored only in the head, so a search for the last price has to go
    // through both tables.
    void sale(const QString& code, int kind, const QString& date, int lineID, const QString& unit,
              double price) {
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, Customer, FlagE) Values (?,?,?,?,0)"),
             {lineID, code, kind, QStringLiteral("北方电力")});
        exec(QStringLiteral(
                 "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Code, Unit, Price, CJPrice, BillDate, "
                 "Amount, IOType) Values (?,?,'A001','A001',?,?,?,?,1,-1)"),
             {lineID, code, unit, price, price, vdb::DateFromText(date)});
    }
};

TEST_P(MtlLookupTest, CodesAreFoundWithTheirSalePriceByTheUsersOption) {
    // In these cases mode 1 yields the cost price whatever the option, while mode 2 follows
    // priceType: 0 for SalePrice, 1 and 2 for Price1 and Price2, 3 for the customer's last price.
    // Option 9, a missing customer and a customer without sales all fall back to SalePrice, 10.
    struct Case {
        const char* name;
        const char* value;
        const char* field;
        int mode, priceType;
        const char* customer;
        const char* code; // empty: not found
        double origin;
    };
    const Case cases[] = {
        {"not found", "Z9", "Code", 2, 0, "", "", 0},
        {"cost price outside sales", "A001", "Code", 1, 3, "北方电力", "A001", 6},
        {"sale price", "A001", "Code", 2, 0, "北方电力", "A001", 10},
        {"price 1", "A001", "Code", 2, 1, "", "A001", 11},
        {"price 2", "A001", "Code", 2, 2, "", "A001", 12},
        {"unknown option", "A001", "Code", 2, 9, "", "A001", 10},
        {"last price without customer", "A001", "Code", 2, 3, "", "A001", 10},
        // The newest kind-41/44 line in the line's unit; the goods ID 5 equals that line's ID and is no
        // reason to leave it out.
        {"customer's last price", "A001", "Code", 2, 3, "北方电力", "A001", 8.5},
        {"customer who never bought", "A001", "Code", 2, 3, "南方", "A001", 10},
        {"by barcode", "6900001", "BarCode", 2, 0, "", "A001", 10},
        {"quote in a code", "O'Ring", "Code", 2, 0, "", "O'Ring", 10},
        {"quote in a barcode", "69'02", "BarCode", 1, 0, "", "O'Ring", 6},
        {"field that is no plain name", "A001", "Code=Code Or 1", 2, 0, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettings.DftPriceType = c.priceType;
        MtlPtr m = mdlMtl::GetMtlByKey(QString::fromUtf8(c.value), c.mode, QString::fromUtf8(c.customer),
                                       QString::fromUtf8(c.field));
        // There is an object even when nothing was found. Callers tell the two apart by the empty
        // Code, not by a null pointer.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Code, QString::fromUtf8(c.code));
        if (*c.code) {
            // A line made from the catalogue carries ID -1 and not the goods' ID, 5 for A001. Not
            // found leaves the ID at 0.
            EXPECT_EQ(m->ID, -1);
            EXPECT_EQ(m->MoneyType, QStringLiteral("人民币"));
            EXPECT_DOUBLE_EQ(m->OriginPrice(), c.origin);
            EXPECT_DOUBLE_EQ(m->CJPrice(), c.origin);
        } else {
            EXPECT_EQ(m->ID, 0);
            EXPECT_TRUE(m->MoneyType.isEmpty());
        }
    }
    EXPECT_FALSE(errorLog().contains("GetMtlByKey")); // a failed look-up is not found, and not logged
    // One code twice: the first row the database gives.
    EXPECT_EQ(mdlMtl::GetMtlByKey(QStringLiteral("DUP"), 1, QString(), QStringLiteral("Code"))->Code,
              QStringLiteral("DUP"));
}

// SetLastCusPrice changes the line it is given and skips the stored line with the same ID. With ID
// 5 the sale at 8.5 drops out and 9 is next; with ID 0 nothing is left out.
TEST_P(MtlLookupTest, TheLastPriceLeavesOutTheLineItselfAndOtherUnits) {
    auto line = std::make_shared<clsMtl>();
    line->Code = QStringLiteral("A001");
    line->Unit = QStringLiteral("个");
    line->ID = 5; // the saved line XS002 itself: the older 9 is its last price
    mdlMtl::SetLastCusPrice(QStringLiteral("北方电力"), *line);
    EXPECT_DOUBLE_EQ(line->SalePrice, 9);
    EXPECT_DOUBLE_EQ(line->OriginPrice(), 9);
    line->Unit = QStringLiteral("箱");
    line->ID = 0;
    mdlMtl::SetLastCusPrice(QStringLiteral("北方电力"), *line);
    // The sale in 箱 is newer than both counted sales in 个, yet it answers only for a line in 箱.
    EXPECT_DOUBLE_EQ(line->SalePrice, 90);
    line->Unit = QStringLiteral("吨");
    mdlMtl::SetLastCusPrice(QStringLiteral("北方电力"), *line);
    EXPECT_DOUBLE_EQ(line->SalePrice, 90); // none in that unit: kept
}

TEST_P(MtlLookupTest, FlagsBarcodeSumsAndAntiCounterfeitCodes) {
    EXPECT_EQ(mdlMtl::GetAgioFlagByCode(QStringLiteral("A001")), 3);
    EXPECT_EQ(mdlMtl::GetAgioFlagByCode(QStringLiteral("Z9")), 0);
    EXPECT_TRUE(mdlMtl::IsExistMtlCode(QStringLiteral("O'Ring")));

    // Serial barcode SN'1: in twice, out once.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE) Values (20, 'RK9', 31, 0)"));
    // The amounts are 1 each and IOType gives the sign: 1 + 1 - 1 leaves 1 in stock, while the sum
    // for IOType 1 alone is 2.
    const int io[] = {1, 1, -1};
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral(
                 "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Code, BarCode, Amount, IOType, CusText1, "
                 "ObjID, CLName) Values (?, 'RK9', 'A001', 'A001', 'SN''1', 1, ?, '批次甲', 77, '轴承')"),
             {30 + i, io[i]});
    EXPECT_DOUBLE_EQ(mdlMtl::SumBarCodeAmount(QStringLiteral("SN'1"), QStringLiteral("JXC_IOCKCJB")), 1);
    EXPECT_DOUBLE_EQ(mdlMtl::SumBarCodeAmountByIO(QStringLiteral("SN'1"), QStringLiteral("JXC_IOCKCJB"), 1),
                     2);
    EXPECT_DOUBLE_EQ(mdlMtl::SumBarCodeAmount(QStringLiteral("none"), QStringLiteral("JXC_IOCKCJB")), 0);
    // A look-up that fails reads as not found, without a line in the error log.
    EXPECT_DOUBLE_EQ(mdlMtl::SumBarCodeAmount(QStringLiteral("SN'1"), QStringLiteral("JXC_IOCKCJB;--")), 0);
    // Even with a table that does not exist the result is an object with an empty Code, so it can
    // be dereferenced without a check.
    EXPECT_EQ(
        mdlMtl::GetMtlByField(QStringLiteral("x"), QStringLiteral("NoSuchTable"), QStringLiteral("PiHao"))
            ->Code,
        QString());
    EXPECT_EQ(mdlMtl::GetMtlByKey(QStringLiteral("A001"), 1, QString(), QStringLiteral("No Field"))->Code,
              QString());
    // Checked after all the failing look-ups above, so a log entry from any one of them would show
    // here.
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
    EXPECT_EQ(mdlMtl::GetMtlByBarCode(QStringLiteral("SN'1"), QStringLiteral("JXC_IOCKCJB"))->BillCode,
              QStringLiteral("RK9"));
    EXPECT_EQ(mdlMtl::GetMtlByField(QStringLiteral("nothing"), QStringLiteral("JXC_IOCKCJB"),
                                    QStringLiteral("PiHao"))
                  ->Code,
              QString());

    exec(QStringLiteral("Insert Into JXC_IOCKCJBAnti (Amount, AntiCode, BarCode, BillCode, CLCode) Values "
                        "(1, 'F''W-1', 'SN''1', 'RK9', 'A001')"));
    // CK9 is an outgoing bill, kind 41 with IOType -1. Its code OUT-1 is stored in the
    // anti-counterfeit table and must still not be found.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE) Values (21, 'CK9', 41, 0)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Code, Amount, IOType) Values (40, 'CK9', "
        "'B1', 'B1', 1, -1)"));
    exec(QStringLiteral("Insert Into JXC_IOCKCJBAnti (Amount, AntiCode, BarCode, BillCode, CLCode) Values "
                        "(1, 'OUT-1', 'X', 'CK9', 'B1')"));
    MtlPtr line;
    // A value set beforehand shows that an unsuccessful look-up leaves the barcode alone; line
    // stays null for the same reason.
    QString barcode = QStringLiteral("kept");
    EXPECT_EQ(mdlMtl::GetMtlByAntiCode(QStringLiteral("OUT-1"), barcode, line), QString());
    EXPECT_FALSE(line);
    EXPECT_EQ(barcode, QStringLiteral("kept"));
    // On success the goods code is returned and both output arguments are filled. CusText1 and
    // ObjID are not in the row inserted into JXC_IOCKCJBAnti, so they come from the bill line; the
    // three lines of RK9 hold the same values, and it does not matter which one is taken.
    EXPECT_EQ(mdlMtl::GetMtlByAntiCode(QStringLiteral("F'W-1"), barcode, line), QStringLiteral("A001"));
    ASSERT_TRUE(line);
    EXPECT_EQ(barcode, QStringLiteral("SN'1"));
    EXPECT_EQ(line->CusText1, QStringLiteral("批次甲"));
    EXPECT_EQ(line->ObjID, 77);
    EXPECT_EQ(line->BillCode, QStringLiteral("RK9"));
}

VR_INSTANTIATE_DB_TEST(MtlLookupTest);

} // namespace
