// The floor under stock as a user meets it in the order window: a save or delete the stored option
// forbids is told with the goods and warehouse, and nothing of it is stored.
#include "order_life_fixture.h"

#include <QAction>

namespace {

using ordertest::OrderLifeTest;

class StockFloorWindowTest : public OrderLifeTest {
protected:
    void SetUp() override {
        OrderLifeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Another computer forbade negative stock after this session read the options.
        exec(QStringLiteral("Update Pub_ParmSet Set Value='0' Where Code='AllowZeroKC'"));
        gParms.AllowZeroKC = 1;
    }
    static QString refusal(double stock, double after, const QString& name = QStringLiteral("货品1")) {
        return QStringLiteral("  商品[M1  %3]在仓库 [原料库]中当前库存为 [ %1],将出现负库存%2小于零!\r\r"
                              " 因为您在系统选项中设置了不允许零库存出库,整张单据将无法保存，请您先增加该商品"
                              "库存再做出库操作！\r\r您可以在【系统维护】-【系统选项】中的【常规】设置中 "
                              "【仓库选项设置】中设置 是否允许负库存出库！")
            .arg(stock)
            .arg(after)
            .arg(name);
    }
    std::unique_ptr<dlgOrder> issue(double amount) {
        auto w = open(51);
        if (!w) return w;
        setField(*w, "OutCK", QStringLiteral("原料库"));
        addLine(*w, QStringLiteral("M1"), amount);
        return w;
    }
    double stock() {
        return conn()
            .Scalar(QStringLiteral("Select Amount From JXC_CKCJB Where CKName='原料库' And CLCode='M1'"))
            .toDouble();
    }
};

TEST_P(StockFloorWindowTest, AnIssuePastTheStockIsRefusedOnSaveWithNothingStored) {
    auto in = receipt({{"M1", 4}});
    ASSERT_TRUE(in);
    in->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(in->IsSaved());
    auto out = issue(5);
    ASSERT_TRUE(out);
    boxes().Clear();
    out->ToolButton(QStringLiteral("Save"))->trigger();
    // The window's own check tells it first, naming the line as typed.
    EXPECT_EQ(prompts(), QStringList{refusal(4, -1, QStringLiteral("货品"))});
    EXPECT_FALSE(out->IsSaved());
    EXPECT_TRUE(out->IsChanged());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 1);
    EXPECT_EQ(stock(), 4);
    out.reset(); // unsaved changes are dropped without the closing question
}

// Another computer changes the option while this one runs: each save follows the option as stored then.
TEST_P(StockFloorWindowTest, ASaveFollowsTheOptionAnotherComputerSetMeanwhile) {
    auto other = std::make_shared<Vollex11Conn>();
    if (isPg()) {
        vrtest::ConfigureServer(*other);
        other->Database = db->dbName;
    } else {
        other->DataSource = db->dbName;
    }
    ASSERT_TRUE(other->Open()) << other->LastError().toStdString();
    auto setOption = [&](const char* value) {
        ASSERT_TRUE(other->ExecuteP(QStringLiteral("Update Pub_ParmSet Set Value=? Where Code='AllowZeroKC'"),
                                    {QString::fromLatin1(value)}))
            << other->LastError().toStdString();
    };
    auto in = receipt({{"M1", 4}});
    ASSERT_TRUE(in);
    in->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(in->IsSaved());
    // This session read the option as forbidding; the other computer allows negative stock now.
    gParms.AllowZeroKC = 0;
    setOption("1");
    auto out = issue(5);
    ASSERT_TRUE(out);
    boxes().Clear();
    out->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("已经成功保存到数据库中!")});
    EXPECT_TRUE(out->IsSaved());
    EXPECT_EQ(stock(), -1);
    // And forbids it again: the next issue is refused, nothing of it stored.
    setOption("0");
    auto more = issue(1);
    ASSERT_TRUE(more);
    boxes().Clear();
    more->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("将出现负库存-2小于零!"))) << prompts().first().toStdString();
    EXPECT_FALSE(more->IsSaved());
    EXPECT_EQ(stock(), -1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 2);
    more.reset();
}

TEST_P(StockFloorWindowTest, DeletingAReceiptItsGoodsWereIssuedFromIsRefusedAndTheReceiptStays) {
    auto in = receipt({{"M1", 5}});
    ASSERT_TRUE(in);
    in->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(in->IsSaved());
    const QString code = in->txtCode->text();
    auto out = issue(5);
    ASSERT_TRUE(out);
    out->ToolButton(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(out->IsSaved());
    boxes().Clear();
    boxes().Queue({vbYes});
    in->ToolButton(QStringLiteral("Delete"))->trigger();
    ASSERT_EQ(boxes().Count(), 2);
    EXPECT_EQ(boxes().LastPrompt(), refusal(0, -5));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK Where Code=?"), {code}), 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode=?"), {code}), 1);
    EXPECT_EQ(in->txtCode->text(), code);
    EXPECT_EQ(stock(), 0);
}

VR_INSTANTIATE_DB_TEST(StockFloorWindowTest);

} // namespace
