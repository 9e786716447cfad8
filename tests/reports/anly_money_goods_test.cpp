// Purchases against sales, purchases and sales by money type, bank balances and sales by month of a
// year, on both engines.
#include "anly_fixture.h"
#include "reports/analyses/anly_money.h"
#include "platform/vb/vb_error.h"
#include "reports/browser/report_sql.h"

#include <QFile>

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyMoneyTest : public AnlyDbTest {
protected:
    // A sales line: the bill has a customer and no vendor.
    static Mv sale(const char* bill, const char* date, const char* code, double amount, int io, double price,
                   const char* model = "M1", const char* batch = nullptr, double cost = 0) {
        return Mv{bill,     41,      date,    code,  amount, io, amount * price, "个", model,
                  "一号库", nullptr, nullptr, batch, price,  "", "客户甲",       0,    cost};
    }
    static Mv buy(const char* bill, const char* date, const char* code, double amount, double cost,
                  const char* model = "M1", const char* batch = nullptr) {
        return Mv{bill,    21,    date, code,       amount, 1, amount * cost, "个", model, "一号库", nullptr,
                  nullptr, batch, cost, "供应商甲", "",     0, cost};
    }
};

TEST_P(AnlyMoneyTest, PurchasesAgainstSales) {
    lines({
        buy("P1", "2024-03-05", "A01", 10, 5), // bought 10 at a cost of 50, sold 4 for 80
        sale("S1", "2024-03-10", "A01", 4, -1, 20),
        sale("S2", "2024-03-01", "B02", 3, -1, 10), // only sold, on the start date
        buy("P2", "2024-03-01", "C03", 9, 1),       // a purchase on the start date is left out
        buy("P3", "2024-03-31", "C03", 2, 3),       // only bought, on the end date
        sale("S3", "2024-03-20", "D04", 5, -1, 10), // a return lowers the sold quantity
        sale("S4", "2024-03-21", "D04", 2, 1, 10),
        sale("S5", "2024-04-01", "D04", 50, -1, 10), // after the range
        buy("P4", "2024-03-06", "E05", 1, 4, "M1"),  // one code in two models: two rows
        sale("S6", "2024-03-07", "E05", 1, -1, 9, "M2"),
        buy("P5", "2024-03-08", "F06", 2, 1, "M1", "B1"), // two batches: a row each with the option
        buy("P6", "2024-03-08", "F06", 3, 1, "M1", "B2"),
        sale("S7", "2024-03-09", "F06", 1, -1, 4, "M1", "B2"),
    });
    const QStringList cols{"CLCode",     "XHType",   "PiHao",      "QCAmount",  "QCSumPrice", "QMAmount",
                           "QMSumPrice", "BQAmount", "BQSumPrice", "BQCusVal1", "BQCusVal2"};
    struct Case {
        const char* fields;
        QStringList rows;
    } cases[] = {
        {"CLCode,Unit,CLName,XHType ",
         {"A01|M1||10|50|4|80|-6|30|0.4|0.375", "B02|M1||0|0|3|30|3|30||", "C03|M1||2|6|||||0|0",
          "D04|M1||0|0|3|30|3|30||", "E05|M1||1|4|||||0|0", "E05|M2||0|0|1|9|1|9||",
          "F06|M1||5|5|1|4|-4|-1|0.2|-0.25"}},
        {"CLCode,Unit,CLName,XHType ,PiHao",
         {"A01|M1||10|50|4|80|-6|30|0.4|0.375", "B02|M1||0|0|3|30|3|30||", "C03|M1||2|6|||||0|0",
          "D04|M1||0|0|3|30|3|30||", "E05|M1||1|4|||||0|0", "E05|M2||0|0|1|9|1|9||", "F06|M1|B1|2|2|||||0|0",
          "F06|M1|B2|3|3|1|4|-2|1|0.333333333333|0.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        AnlyRs rs;
        auto g = grid(cols);
        ASSERT_TRUE(mdlRpt::AnlyGXC(rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                    QString(), 0, 1, QString::fromUtf8(c.fields)));
        EXPECT_ROWS(rsRows(rs.get(), cols), c.rows);
        EXPECT_EQ(g->Rows(), 1 + c.rows.size() + 1); // with the total row
    }
    // Without the total option no total row.
    AnlyRs rs;
    auto g = grid(cols);
    ASSERT_TRUE(mdlRpt::AnlyGXC(rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                QString(), 0, 0, QStringLiteral("CLCode,Unit,CLName,XHType")));
    EXPECT_EQ(g->Rows(), 1 + 7);
    // It has no handling of its own: a failure reaches the caller unlogged and untold, the grid and
    // the record set as they were.
    const QByteArray logBefore = dir.ErrorLog();
    mdlRpt::AnlyFailAfterForTest(1);
    AnlyRs again = rs;
    EXPECT_THROW(mdlRpt::AnlyGXC(again, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                 QString(), 0, 0, QStringLiteral("CLCode,Unit,CLName,XHType")),
                 vb::VbError);
    EXPECT_TRUE(mdlRpt::AnlyFailureFiredForTest());
    EXPECT_EQ(again, rs);
    EXPECT_EQ(g->Rows(), 1 + 7);
    EXPECT_EQ(msgs->Count(), 0);
    EXPECT_EQ(dir.ErrorLog(), logBefore);
}

// Codes differing only in case are one goods item: its purchases and sales meet in one row, and the
// rows come in the order of the codes without regard to case. On the server the run reads and writes
// no table of its own.
TEST_P(AnlyMoneyTest, PurchasesAgainstSalesCodesWithoutCase) {
    lines({
        buy("P1", "2024-03-05", "b02", 4, 2),
        sale("S1", "2024-03-06", "B02", 1, -1, 10),
        sale("S2", "2024-03-07", "a01", 2, -1, 5),
        buy("P2", "2024-03-08", "C03", 1, 3),
    });
    const QStringList cols{"CLCode",     "QCAmount", "QCSumPrice", "QMAmount",
                           "QMSumPrice", "BQAmount", "BQCusVal1"};
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyGXC(rs, nullptr, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                QString(), 0, 0, QStringLiteral("CLCode,Unit,CLName,XHType")));
    EXPECT_ROWS(rsRows(rs.get(), cols),
                (QStringList{"a01|0|0|2|10|2|", "b02|4|8|1|10|-3|0.25", "C03|1|3||||0"}));
    if (conn().DBType == 1) {
        EXPECT_FALSE(conn().IsExistTableEx(QStringLiteral("Anly_CKCJB007")));
    }
}

TEST_P(AnlyMoneyTest, MoneyTypes) {
    auto bill = [&](int id, const char* vender, const char* code, const char* money, double price,
                    int amount) {
        exec(QStringLiteral("Insert Into JXC_IOCK (ID,Code,OrderType,Vender,Customer,CustomerCode,MoneyType,"
                            "TotalPrice,TotalSumHK,FlagE,BillDate) Values (?,?,21,?,'',?,?,?,?,?,?)"),
             {id, QStringLiteral("B%1").arg(id), text(vender), text(code), text(money), price, price, amount,
              when("2024-03-01")});
    };
    bill(1, "供应商'甲", "V01", "美元", 100, 2); // factor 7.1
    bill(2, "供应商'甲", "V01", "人民币", 50, 3);
    bill(3, "供应商乙", "V02", "日元", 10, 1); // no entry: its own money type, factor 1
    const QString report = QStringLiteral(
        "Select CustomerCode As CorpCode,MoneyType,Vender,Sum(FlagE) As SumAmount,Sum(TotalSumHK) As SumHK,"
        "0 As SumCessP,Sum(TotalPrice) As SumPrice From JXC_IOCK Where Vender<>'' Group By "
        "CustomerCode,MoneyType,Vender");
    const QStringList cols{"CorpCode", "Vender", "MoneyType", "SumAmountEx", "SumHKEx", "SumPriceEx"};
    AnlyRs rs;
    auto g = grid(cols);
    ASSERT_TRUE(mdlRpt::AnlyIOByMoneyType(1, rs, g.get(), report));
    // Money converted, the quantity summed as it is.
    EXPECT_ROWS(rsRows(rs.get(), cols),
                (QStringList{"V01|供应商'甲|人民币|5|760|760", "V02|供应商乙|日元|1|10|10"}));
    EXPECT_EQ(g->Rows(), 1 + 2 + 1);
    // Only a plain query is read; an empty one runs nothing either. Neither says a word: the log has them.
    for (const QString& bad : {QStringLiteral("Delete From JXC_IOCK"), QString()}) {
        AnlyRs other;
        EXPECT_FALSE(mdlRpt::AnlyIOByMoneyType(1, other, nullptr, bad));
        EXPECT_FALSE(other);
    }
    // A sum without a value cannot be converted: the run ends in the log, the grid as it was.
    QString nullTax = report;
    nullTax.replace(QStringLiteral("0 As SumCessP"), QStringLiteral("Null As SumCessP"));
    AnlyRs other;
    EXPECT_FALSE(mdlRpt::AnlyIOByMoneyType(1, other, g.get(), nullTax));
    EXPECT_FALSE(other);
    EXPECT_EQ(g->Rows(), 1 + 2 + 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_IOCK")).toInt(), 3);
    EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
    EXPECT_TRUE(QString::fromUtf8(dir.ErrorLog()).contains(QStringLiteral("AnlyIOByMoneyType")));

    // The shipped report's own query, completed as the report window completes it, feeds it too.
    QString shipped;
    QFile rowsFile(vrtest::SourcePath("/schema/vrcfg/AnlyList.rows"));
    ASSERT_TRUE(rowsFile.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(rowsFile.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("210\t"))) shipped = line.section(QLatin1Char('\t'), 11, 11);
    ASSERT_FALSE(shipped.isEmpty());
    lines({{"X1", 21, "2024-03-05", "A01", 2, 1, 20, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10,
            "供应商丙"},
           {"X2", 21, "2024-04-05", "A01", 9, 1, 90, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10,
            "供应商丙"}});
    exec(
        QStringLiteral("Update JXC_IOCK Set MoneyType='美元', CustomerCode='V03' Where Code In ('X1','X2')"));
    mdlRpt::AnlySqlInput in;
    in.sqlQuery = shipped;
    in.gridType = 210;
    in.dateWhere = QStringLiteral(" M.BillDate>=#2024-03-01# And M.BillDate<=#2024-03-31#");
    in.groupFilter = nullptr;
    AnlyRs viaReport;
    ASSERT_TRUE(mdlRpt::AnlyIOByMoneyType(1, viaReport, nullptr, mdlRpt::BuildAnlySql(in)));
    EXPECT_ROWS(rsRows(viaReport.get(), cols), QStringList{"V03|供应商丙|人民币|2|142|142"});
}

TEST_P(AnlyMoneyTest, BankBalances) {
    const QStringList cols{"AccountName", "QCMoney", "BQMoneyIn", "BQMoneyOut", "QMMoney"};
    {
        AnlyRs rs;
        auto g = grid(cols);
        g->SetRows(3);
        ASSERT_TRUE(
            mdlRpt::AnlyBankIO(rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31")));
        EXPECT_TRUE(rs && rs->IsEmpty());
        EXPECT_EQ(g->Rows(), 3); // no accounts: the grid keeps what it showed
    }
    int order = 0;
    for (const char* name : {"工行'一", "无流水", "早年户"})
        exec(QStringLiteral("Insert Into Pub_Bank (Name,BankAccount,OrderNo) Values (?,?,?)"),
             {text(name), QStringLiteral("6222%1").arg(order), ++order});
    int id = 0;
    auto move = [&](const char* account, bool in, double money, const char* date) {
        exec(QStringLiteral("Insert Into JXC_SFB (ID,Code,InAccount,OutAccount,TotalPrice,BillDate) Values "
                            "(?,?,?,?,?,?)"),
             {++id, QStringLiteral("F%1").arg(id), in ? text(account) : text(""),
              in ? text("") : text(account), money, when(date)});
    };
    move("工行'一", true, 100, "2024-02-10");
    move("工行'一", true, 50, "2024-03-01");  // the start date is in the range
    move("工行'一", false, 30, "2024-03-31"); // so is the end date
    move("工行'一", true, 7, "2024-04-01");
    move("早年户", true, 80, "2024-01-05");
    move("外行", true, 999, "2024-03-05"); // no such account
    AnlyRs rs;
    auto g = grid(cols);
    for (int c = 2; c < g->Cols(); ++c) // money columns, as the report's layout has them
        g->SetColDataType(c, 5);
    ASSERT_TRUE(mdlRpt::AnlyBankIO(rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31")));
    EXPECT_ROWS(rsRows(rs.get(), cols),
                (QStringList{"工行'一|100|50|30|120", "无流水|0|0|0|0", "早年户|80|0|0|80"}));
    EXPECT_ROWS(gridRows(*g, cols), (QStringList{"工行'一|100|50|30|120", "无流水|0|0|0|0",
                                                 "早年户|80|0|0|80", "合计：|180|50|30|200"}));
}

TEST_P(AnlyMoneyTest, SalesByMonthOfAYear) {
    lines({
        sale("S1", "2024-03-05", "A01", 2, -1, 50, "M1", nullptr, 30),          // gain 100 - 60 = 40
        sale("S2", "2024-05-31 20:00:00", "A01", 1, -1, 70, "M1", nullptr, 20), // gain 50
        sale("S3", "2023-12-31", "A01", 9, -1, 9, "M1", nullptr, 1),            // another year
    });
    const QStringList cols{"Month",        "SumCJPrice", "SumAmount",  "SumPrice",
                           "SumCostPrice", "SumGain",    "IncSumGain", "PerSumGain"};
    AnlyRs rs;
    auto g = grid(cols);
    ASSERT_TRUE(mdlRpt::AnlySalesByMonthInYear(-1, rs, g.get(), QStringLiteral("2024")));
    // Months without sales stay empty; April's and June's empty gains fall by 100 percent, May's
    // against an empty April counts from 0 (0 percent).
    EXPECT_ROWS(rsRows(rs.get(), cols),
                (QStringList{"1|||||||", "2|||||||0", "3|100|2|100|60|40|40|0", "4|||||||-100",
                             "5|70|1|70|20|50|50|0", "6|||||||-100", "7|||||||0", "8|||||||0", "9|||||||0",
                             "10|||||||0", "11|||||||0", "12|||||||0"}));
    EXPECT_EQ(g->Rows(), 13);
    // A year without sales leaves the grid as it was; a year that is no number is refused, in the log.
    ASSERT_TRUE(mdlRpt::AnlySalesByMonthInYear(-1, rs, g.get(), QStringLiteral("2022")));
    EXPECT_EQ(g->Rows(), 13);
    EXPECT_FALSE(mdlRpt::AnlySalesByMonthInYear(-1, rs, g.get(), QStringLiteral("二〇二四")));
    EXPECT_EQ(msgs->Count(), 0);
    EXPECT_TRUE(QString::fromUtf8(dir.ErrorLog()).contains(QStringLiteral("AnlySalesByMonthInYear")));
}

VR_INSTANTIATE_DB_TEST(AnlyMoneyTest);

} // namespace anlytest
