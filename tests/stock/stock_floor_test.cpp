// The floor under stock: with negative stock forbidden by the stored option, every save, delete or
// void that would leave a stock row below zero and lower than it was is refused whole, also when two
// users race; and goods leaving stock go at the moving average stored when they are saved.
#include "order_save_fixture.h"
#include "stock/mtl_stock.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QProcess>

#include <map>

namespace {

using stocktest::OrderSaveDbTest;

constexpr const char* kFloorDb = "VR_FLOOR_WORKER_DB";
constexpr const char* kFloorEngine = "VR_FLOOR_WORKER_ENGINE";

// A connection of its own to the test's database: another user's session.
std::shared_ptr<Vollex11Conn> floorSession(const QString& db, bool pg) {
    auto conn = std::make_shared<Vollex11Conn>();
    if (pg) {
        vrtest::ConfigureServer(*conn);
        conn->Database = db;
    } else {
        conn->DBType = 0;
        conn->DataSource = db;
    }
    return conn->Open() ? conn : nullptr;
}

class StockFloorTest : public OrderSaveDbTest {
protected:
    std::map<QString, clsOrder> orders;

    void SetUp() override {
        OrderSaveDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        storeOption("0");
        // The session's copy says the opposite of what is stored: only the stored option counts.
        gParms.AllowZeroKC = 1;
    }
    // The option as another computer stored it; nullptr: no row.
    void storeOption(const char* value) {
        exec(QStringLiteral("Delete From Pub_ParmSet Where Code='AllowZeroKC'"));
        if (value)
            exec(QStringLiteral("Insert Into Pub_ParmSet (ParentID, ID, Code, Value) Values (1, 3, "
                                "'AllowZeroKC', ?)"),
                 {QString::fromLatin1(value)});
    }
    // Stock of M1 in W1 as stored data: one movement and its stock row.
    void storedStock(double amount) {
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE) Values (90, 'B0', ?, 0)"),
             {amount < 0 ? 51 : 31});
        exec(
            QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CKName, CLCode, Amount, IOType, EditFlag) "
                           "Values (90, 'B0', 'W1', 'M1', ?, ?, 0)"),
            {std::abs(amount), amount < 0 ? -1 : 1});
        exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (90, 'W1', 'M1', ?)"),
             {amount});
    }
    // One order operation on M1: 'S' saves (adds or rewrites) the order with one line of the amount,
    // 'D' deletes and 'V' voids it. Receipts (31) go into W1, issues (51) out of it, transfers (57)
    // from W1 to W2.
    mdlJxc::OrderSaveOutcome run(char op, long kind, const char* code, double amount = 0, double price = 10) {
        const QString c = QString::fromLatin1(code);
        if (op == 'D') return mdlJxc::DeleteWholeOrder(orders.at(c));
        if (op == 'V') return mdlJxc::VoidWholeOrder(orders.at(c));
        if (!orders.count(c))
            orders[c] = kind == 31   ? order(31, c, QStringLiteral("W1"))
                        : kind == 57 ? order(57, c, QStringLiteral("W2"), QStringLiteral("W1"))
                                     : order(kind, c, QString(), QStringLiteral("W1"));
        return mdlJxc::SaveWholeOrder(orders[c], grid({line(QStringLiteral("M1"), amount, price)}));
    }
};

TEST_P(StockFloorTest, EveryChangeThatLowersStockBelowZeroIsRefusedWhole) {
    struct Op {
        char op;
        long kind;
        const char* code;
        double amount;
    };
    const struct {
        const char* what;
        double stock;       // stored stock of M1 in W1 before
        const char* option; // stored AllowZeroKC; nullptr: no row
        int mtlType;
        std::vector<Op> before; // each must pass
        Op last;
        const char* told; // part of the refusal; empty: it passes
        double stockAfter;
    } cases[] = {
        {"new issue", 20, "0", 0, {}, {'S', 51, "C1", 25}, "中当前库存为 [ 20],将出现负库存-5小于零!", 20},
        {"issue edited up",
         20,
         "0",
         0,
         {{'S', 51, "C1", 10}},
         {'S', 51, "C1", 25},
         "[ 10],将出现负库存-5",
         10},
        {"receipt deleted under an issue",
         20,
         "0",
         0,
         {{'S', 31, "R1", 5}, {'S', 51, "C1", 25}},
         {'D', 31, "R1", 0},
         "[ 0],将出现负库存-5",
         0},
        {"receipt edited down under an issue",
         0,
         "0",
         0,
         {{'S', 31, "R1", 5}, {'S', 51, "C1", 5}},
         {'S', 31, "R1", 1},
         "[ 0],将出现负库存-4",
         0},
        {"receipt voided under an issue",
         0,
         "0",
         0,
         {{'S', 31, "R1", 5}, {'S', 51, "C1", 5}},
         {'V', 31, "R1", 0},
         "[ 0],将出现负库存-5",
         0},
        {"transfer out of the issuing store",
         20,
         "0",
         0,
         {},
         {'S', 57, "T1", 25},
         "在仓库 [W1]中当前库存为 [ 20]",
         20},
        {"no stored option forbids", 20, nullptr, 0, {}, {'S', 51, "C1", 25}, "负库存-5", 20},
        {"issue down to zero", 20, "0", 0, {}, {'S', 51, "C1", 20}, "", 0},
        {"receipt edited down within stock", 20, "0", 0, {{'S', 31, "R1", 5}}, {'S', 31, "R1", 1}, "", 21},
        {"negative stock lowered further", -3, "0", 0, {}, {'S', 51, "C1", 1}, "[ -3],将出现负库存-4", -3},
        {"negative stock raised", -3, "0", 0, {}, {'S', 31, "R1", 1}, "", -2},
        {"negative stock left as it was", -3, "0", 0, {{'S', 31, "R1", 2}}, {'S', 31, "R1", 2}, "", -1},
        {"services", 20, "0", 1, {}, {'S', 51, "C1", 25}, "", -5},
        {"option allows", 20, "1", 0, {}, {'S', 51, "C1", 25}, "", -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* table : {"JXC_IOCK", "JXC_IOCKCJB", "JXC_CKCJB"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(table));
        orders.clear();
        storeOption(c.option);
        gParms.AllowZeroKC = c.option && QByteArray(c.option) == "1" ? 0 : 1;
        exec(QStringLiteral("Update Pub_CJB Set MtlType=? Where Code='M1'"), {c.mtlType});
        storedStock(c.stock);
        for (const Op& op : c.before) {
            const mdlJxc::OrderSaveOutcome out = run(op.op, op.kind, op.code, op.amount);
            ASSERT_TRUE(out.ok) << out.message.toStdString();
        }
        const QString before = snapshot();
        const mdlJxc::OrderSaveOutcome out = run(c.last.op, c.last.kind, c.last.code, c.last.amount);
        if (*c.told) {
            EXPECT_FALSE(out.ok);
            EXPECT_TRUE(out.message.startsWith(QStringLiteral("  商品[M1  货品1]在仓库 [W1]中当前库存为 [ ")))
                << out.message.toStdString();
            EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.told))) << out.message.toStdString();
            EXPECT_TRUE(out.message.contains(QStringLiteral("整张单据将无法保存")));
            EXPECT_EQ(snapshot().toStdString(), before.toStdString());
            EXPECT_FALSE(errorLog().contains("负库存")) << "a refusal is no failure";
        } else {
            EXPECT_TRUE(out.ok) << out.message.toStdString();
        }
        EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W1"), QStringLiteral("M1")), c.stockAfter);
        expectStockRowsMatchMovements();
    }
}

TEST_P(StockFloorTest, IssuesAndATransfersIncomingCopyGoAtTheAverageStoredWhenTheyAreSaved) {
    ASSERT_TRUE(run('S', 31, "R1", 10, 10).ok);
    ASSERT_EQ(number(QStringLiteral("Select CostPrice From Pub_CJB Where Code='M1'")), 10);
    // A picks an issue line at the cost of the moment.
    MtlPtr picked = line(QStringLiteral("M1"), 4, 30);
    picked->CostPrice = 10;
    clsOrder issue = order(51, QStringLiteral("C1"), QString(), QStringLiteral("W1"));
    vgrid::FlexGrid* issueLines = grid({picked});
    // B's receipt lands meanwhile, through a session of B's own.
    {
        std::shared_ptr<Vollex11Conn> b = floorSession(db->dbName, isPg());
        ASSERT_TRUE(b);
        const std::shared_ptr<Vollex11Conn> a = gSession.DbConn;
        gSession.DbConn = b;
        clsOrder receipt = order(31, QStringLiteral("R2"), QStringLiteral("W1"));
        const mdlJxc::OrderSaveOutcome out =
            mdlJxc::SaveWholeOrder(receipt, grid({line(QStringLiteral("M1"), 10, 20)}));
        gSession.DbConn = a;
        ASSERT_TRUE(out.ok) << out.message.toStdString();
    }
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(issue, issueLines).ok);
    EXPECT_EQ(rows(QStringLiteral("Select CostPrice, Price, IOType From JXC_IOCKCJB Where BillCode='C1'")),
              QStringList{QStringLiteral("15|30|-1")});
    // A transfer's two copies leave and arrive at the average, whatever the line's price.
    ASSERT_TRUE(run('S', 57, "T1", 4, 99).ok);
    EXPECT_EQ(
        rows(QStringLiteral("Select CKName, IOType, CostPrice, Price From JXC_IOCKCJB Where BillCode='T1' "
                            "Order By IOType")),
        (QStringList{QStringLiteral("W1|-1|15|99"), QStringLiteral("W2|1|15|99")}));
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W2"), QStringLiteral("M1")), 4);
    EXPECT_EQ(number(QStringLiteral("Select CostPrice From Pub_CJB Where Code='M1'")), 15);
}

// One racing user: checks an issue of 15 of M1 out of W1 as the window does, says READY, waits for
// the word to save, then says "OK" or "REFUSED" with the text it was told.
TEST(StockFloorWorker, Run) {
    if (!qEnvironmentVariableIsSet(kFloorDb)) GTEST_SKIP() << "run by the racing test";
    std::shared_ptr<Vollex11Conn> conn = floorSession(
        qEnvironmentVariable(kFloorDb), qEnvironmentVariable(kFloorEngine) == QLatin1String("pg"));
    ASSERT_TRUE(conn);
    gSession.DbConn = conn;
    gSession.UserName = QStringLiteral("用户");
    gSession.DBVer = 25;
    gParms.AllowZeroKC = 0;
    gParms.MoneyLen = 2;
    auto say = [](const QString& text) {
        fprintf(stdout, "%s\n", text.simplified().toUtf8().constData());
        fflush(stdout);
    };
    const QString code = QStringLiteral("C-%1").arg(QCoreApplication::applicationPid());
    auto m = std::make_shared<clsMtl>();
    m->Code = QStringLiteral("M1");
    m->name = QStringLiteral("货品1");
    m->Amount = 15;
    m->UpdatePrice(10);
    m->ID = -1;
    m->BillCode = code;
    {
        MsgBoxCapture box;
        if (!mdlMtl::IsValidMtlEx(QStringLiteral("W1"), *m, -1)) {
            say(QStringLiteral("CHECK FAILED ") + box.LastPrompt());
            return;
        }
    }
    say(QStringLiteral("READY"));
    char go[16] = {};
    if (!fgets(go, sizeof go, stdin)) return;
    vgrid::FlexGrid g;
    g.SetCols(2);
    g.SetFixedCols(0);
    g.SetRows(2);
    g.SetFixedRows(1);
    g.SetColKey(0, QStringLiteral("Code"));
    g.SetColKey(1, QStringLiteral("Amount"));
    mdlGridEx::SetRowRecord(&g, 1, m);
    clsOrder o;
    o.SetOrderType(51);
    o.Code = code;
    o.OutCK = QStringLiteral("W1");
    o.InOutType = -1;
    o.BillDate = QStringLiteral("2024-05-07 10:00:00");
    o.OrderCaption = QStringLiteral("领料出库单");
    const mdlJxc::OrderSaveOutcome out = mdlJxc::SaveWholeOrder(o, &g);
    say(out.ok ? QStringLiteral("OK") : QStringLiteral("REFUSED ") + out.message);
}

TEST_P(StockFloorTest, OfTwoIssuesThatEachPassTheWindowsCheckOnlyOneIsSaved) {
    storedStock(20);
    std::vector<std::unique_ptr<QProcess>> users;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = vrtest::WorkerEnvironment();
        env.insert(QString::fromLatin1(kFloorDb), db->dbName);
        env.insert(QString::fromLatin1(kFloorEngine),
                   isPg() ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=StockFloorWorker.Run")});
        users.push_back(std::move(p));
    }
    // Both have checked the stock before either saves.
    for (auto& p : users) {
        bool ready = false;
        while (!ready && (p->canReadLine() || p->waitForReadyRead(vrtest::kWaitMs)))
            while (!ready && p->canReadLine())
                ready = p->readLine().startsWith("READY");
        ASSERT_TRUE(ready) << p->readAllStandardError().toStdString();
    }
    for (auto& p : users)
        p->write("go\n");
    QStringList saved, refused;
    for (auto& p : users) {
        ASSERT_TRUE(p->waitForFinished(60000));
        for (const QByteArray& raw : p->readAllStandardOutput().split('\n')) {
            const QString said = QString::fromUtf8(raw);
            if (said == QLatin1String("OK")) saved << said;
            if (said.startsWith(QLatin1String("REFUSED "))) refused << said;
        }
    }
    EXPECT_EQ(saved.size(), 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("中当前库存为 [ 5],将出现负库存-10小于零!")))
        << refused[0].toStdString();
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK"), QStringLiteral("OrderType=51")), 1);
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W1"), QStringLiteral("M1")), 5);
    expectStockRowsMatchMovements();
}

VR_INSTANTIATE_DB_TEST(StockFloorTest);

} // namespace
