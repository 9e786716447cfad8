// Receivables and payables per partner (by data version), the receipt column, the ageing buckets and
// the detail ledger, on both engines.
#include "anly_fixture.h"
#include "app/session.h"
#include "reports/analyses/anly_frame.h"
#include "reports/analyses/anly_money.h"
#include "reports/analysis_dispatch.h"
#include "support/fail_each_statement.h"

namespace anlytest {
using mdlRpt::AnlyRs;

class AnlyDebtsTest : public AnlyDbTest {
protected:
    int previousVer = 0;
    int nextDoc = 1;
    void SetUp() override {
        AnlyDbTest::SetUp();
        previousVer = gSession.DBVer;
        gSession.DBVer = 25;
    }
    void TearDown() override {
        gSession.DBVer = previousVer;
        AnlyDbTest::TearDown();
    }
    // A sales document (raises the customer's debt) or a receipt (lowers it).
    void doc(const char* customer, double money, const char* date, bool receipt = false, int kind = 41,
             int limit = 0, double paid = 0) {
        const int id = nextDoc++;
        exec(QStringLiteral("Insert Into ") +
                 (receipt ? QStringLiteral("JXC_SFB") : QStringLiteral("JXC_IOCK")) +
                 QStringLiteral(
                     " (ID,Code,OrderType,OrderCaption,Customer,Vender,TotalPrice,YSFMoney,BCSFMoney,"
                     "YHMoney,SFKTimeLimit,BillDate) Values (?,?,?,?,?,'',?,?,0,0,?,?)"),
             {id, QStringLiteral("D%1").arg(id, 3, 10, QLatin1Char('0')), receipt ? 11 : kind,
              receipt ? QStringLiteral("收款单") : QStringLiteral("销售单"), text(customer), money, paid,
              limit, when(date)});
    }
    void debts() {
        doc("客户'甲", 100, "2024-02-01");
        doc("客户'甲", 30, "2024-03-01", true); // on the start date: in the range
        doc("客户'甲", 50, "2024-03-31");       // on the end date: in the range
        doc("客户'甲", 999, "2024-04-01");
        doc("客户乙", 40, "2024-01-01"); // only before the range
        doc("客户丙", 60, "2024-03-15"); // first document within the range
        doc("客户丁", 70, "2024-05-01"); // only after the range
        doc("", 80, "2024-03-10");       // no partner
    }
};

TEST_P(AnlyDebtsTest, DebtPerPartnerByDataVersionAndCondition) {
    debts();
    const QStringList cols{"Customer", "QCMoney", "BQQKMoney", "BQHKMoney", "QMMoney"};
    const QStringList all{"客户'甲|100|50|30|120", "客户丙|0|60|0|60", "客户乙|40|0|0|40"};
    for (int ver : {24, 25}) {
        SCOPED_TRACE(ver);
        gSession.DBVer = ver;
        struct Case {
            const char* condition;
            QStringList rows;
        } cases[] = {{"", all},
                     {"  AND QMMoney>50", {all[0], all[1]}},
                     {"QMMoney>50", {all[0], all[1]}},
                     {"Customer='客户''甲'", {all[0]}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.condition);
            AnlyRs rs;
            auto g = grid(cols);
            ASSERT_TRUE(mdlRpt::AnlyYSFByCorp(1, rs, g.get(), QStringLiteral("2024-03-01"),
                                              QStringLiteral("2024-03-31"), QString::fromUtf8(c.condition)));
            EXPECT_ROWS(rsRows(rs.get(), cols), c.rows);
            EXPECT_EQ(g->Rows(), 1 + c.rows.size() + 1);
        }
    }
    // Version 24 reads v_JXC_SFB, 25 and later v_JXC_YSFB: without the first only 24 fails.
    exec(QStringLiteral("Drop View v_JXC_SFB"));
    AnlyRs rs;
    gSession.DBVer = 26;
    EXPECT_TRUE(mdlRpt::AnlyYSFByCorp(1, rs, nullptr, QStringLiteral("2024-03-01"),
                                      QStringLiteral("2024-03-31"), QString()));
    gSession.DBVer = 24;
    EXPECT_FALSE(mdlRpt::AnlyYSFByCorp(1, rs, nullptr, QStringLiteral("2024-03-01"),
                                       QStringLiteral("2024-03-31"), QString()));
    // Version 23 runs the older form on v_ysfb: sales raise the debt, nothing in it settles it.
    gSession.DBVer = 23;
    const QStringList old{"Customer", "QCMoney", "BQMoney", "BQSFMoney", "QMMoney"};
    ASSERT_TRUE(mdlRpt::AnlyYSFByCorp(1, rs, nullptr, QStringLiteral("2024-03-01"),
                                      QStringLiteral("2024-03-31"), QString()));
    EXPECT_ROWS(rsRows(rs.get(), old),
                (QStringList{"客户'甲|100|50|0|150", "客户丙|0|60|0|60", "客户乙|40|0|0|40"}));
}

// On the server a run takes the session and the work table an earlier run left: a session the server
// ended since is left for a new one, and a work table no longer of its table's shape is made again.
TEST_P(AnlyDebtsTest, ARunAfterItsSessionEndedOrItsWorkTableChanged) {
    debts();
    const QStringList cols{"Customer", "QCMoney", "BQQKMoney", "BQHKMoney", "QMMoney"};
    const QStringList all{"客户'甲|100|50|30|120", "客户丙|0|60|0|60", "客户乙|40|0|0|40"};
    const auto run = [&] {
        msgs->Clear();
        AnlyRs rs;
        const bool ok = mdlRpt::AnlyYSFByCorp(1, rs, nullptr, QStringLiteral("2024-03-01"),
                                              QStringLiteral("2024-03-31"), QString());
        EXPECT_EQ(msgs->Count(), 0) << msgs->LastPrompt().toStdString();
        return ok ? rsRows(rs.get(), cols) : QStringList{QStringLiteral("failed")};
    };
    EXPECT_ROWS(run(), all);
    if (!isPg()) return;
    ASSERT_TRUE(conn().OpenRecordset(
        QStringLiteral("Select pg_terminate_backend(pid) From pg_stat_activity Where datname = "
                       "current_database() And pid <> pg_backend_pid()")))
        << conn().LastError().toStdString();
    EXPECT_ROWS(run(), all);
    exec(QStringLiteral("Alter Table Anly_YSF_C007 Drop Column Vender"));
    EXPECT_ROWS(run(), all);
    EXPECT_TRUE(conn().ColumnKinds(QStringLiteral("Anly_YSF_C007")).contains(QStringLiteral("vender")));
}

// A run that fails at any statement leaves the work table with the last run's rows and the grid as
// it was, and says so.
TEST_P(AnlyDebtsTest, FailedRunKeepsTheLastOne) {
    debts();
    const QStringList cols{"Customer", "QMMoney"};
    auto g = grid(cols);
    g->SetColDataType(2, 5);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyYSFByCorp(1, rs, g.get(), QStringLiteral("2024-03-01"),
                                      QStringLiteral("2024-03-31"), QString()));
    const QStringList shown = gridRows(*g, cols);
    const QString table = isPg() ? QStringLiteral("Anly_YSF_C007") : QStringLiteral("Anly_YSF_C");
    AnlyRs other;
    const int failed = vrtest::FailEachStatementInTurn(
        AnlyFault(), {.prepare =
                          [&] {
                              msgs->Clear();
                              other.reset();
                          },
                      .op =
                          [&] {
                              return mdlRpt::AnlyYSFByCorp(1, other, g.get(), QStringLiteral("2024-01-01"),
                                                           QStringLiteral("2024-01-31"), QString());
                          },
                      .afterFailure =
                          [&](int) {
                              EXPECT_FALSE(other);
                              EXPECT_EQ(gridRows(*g, cols), shown);
                              EXPECT_ROWS(rows(QStringLiteral("Select Customer, QMMoney From ") + table +
                                               QStringLiteral(" Order By Customer")),
                                          (QStringList{"客户'甲|120", "客户丙|60", "客户乙|40"}));
                              EXPECT_EQ(msgs->Count(), 0) << "only the log has it";
                          },
                      .maxRounds = 19});
    EXPECT_GE(failed, 2); // the emptying, the fill and its read each failed once
    EXPECT_ROWS(gridRows(*g, cols), (QStringList{"客户乙|40", "合计：|40"}));
}

TEST_P(AnlyDebtsTest, ReceiptColumn) {
    debts();
    const QStringList cols{"Customer", "QMMoney"};
    auto g = grid(cols);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlyYSFByCorp(1, rs, g.get(), QStringLiteral("2024-03-01"),
                                      QStringLiteral("2024-03-31"), QString()));
    mdlRpt::GridAddAuthCols(g.get(), 583);
    mdlRpt::GridAddAuthCols(g.get(), 583); // once per grid
    mdlRpt::GridAddAuthCols(g.get(), 83);  // no column for other kinds
    ASSERT_EQ(g->Cols(), 4);
    const int c = g->ColIndex(QStringLiteral("procsk"));
    EXPECT_EQ(c, g->FixedCols());
    EXPECT_EQ(g->TextMatrix(0, c), QStringLiteral("操作"));
    EXPECT_EQ(g->Rows(), 1 + 3 + 1);
    for (int r = 1; r < g->Rows(); ++r) { // the total row too
        EXPECT_EQ(g->TextMatrix(r, c), QStringLiteral("收款"));
        EXPECT_EQ(g->Cell(vgrid::CellSetting::Data, r, c).toString(), QStringLiteral("oper"));
        EXPECT_TRUE(g->Cell(vgrid::CellSetting::FontUnderline, r, c).toBool());
        EXPECT_EQ(vgrid::OleColorToQColor(g->Cell(vgrid::CellSetting::ForeColor, r, c).toUInt()),
                  QColor(0, 0, 255));
    }
    // An empty result: fixed rows only, nothing to mark.
    auto empty = grid(cols);
    ASSERT_TRUE(mdlRpt::AnlyYSFByCorp(-1, rs, empty.get(), QStringLiteral("2024-03-01"),
                                      QStringLiteral("2024-03-31"), QString()));
    mdlRpt::GridAddAuthCols(empty.get(), 584);
    EXPECT_EQ(empty->Rows(), 1);
    EXPECT_GT(empty->ColIndex(QStringLiteral("procfk")), 0);
    // The report window's way in: the analysis, then the column.
    mdlRpt::RegisterMoneyAnalyses();
    auto viaWindow = grid(cols);
    AnlyRs slot;
    mdlRpt::AnalysisArgs a;
    a.gridType = 583;
    a.grid = viaWindow.get();
    a.recordSet = &slot;
    a.startDate = QStringLiteral("2024-03-01");
    a.endDate = QStringLiteral("2024-03-31");
    const mdlRpt::AnalysisEntry* entry = mdlRpt::FindAnalysis(583);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE((*entry)(a).ok);
    EXPECT_EQ(rsRows(slot.get(), {"Customer"}), (QStringList{"客户'甲", "客户丙", "客户乙"}));
    EXPECT_EQ(viaWindow->ColIndex(QStringLiteral("procsk")), 1);
}

TEST_P(AnlyDebtsTest, AgeingBuckets) {
    const QDate today(2024, 6, 30);
    // Days overdue and the bucket they land in.
    const struct {
        int days, bucket;
    } cases[] = {{-1, 1}, {0, 1},   {30, 1},  {31, 2},  {35, 2},  {36, 3},  {40, 3},  {41, 4},  {90, 4},
                 {91, 5}, {180, 5}, {181, 6}, {270, 6}, {271, 7}, {365, 7}, {366, 8}, {731, 8}, {732, 9}};
    QStringList expected;
    QStringList cols{"Customer"};
    for (int b = 1; b <= 9; ++b)
        cols << QStringLiteral("Days%1").arg(b);
    for (const auto& c : cases) {
        // Due 10 days after the document: the document is dated 10 days before the due date.
        const QString name = QStringLiteral("逾期%1").arg(c.days + 1000);
        const QByteArray date = today.addDays(-c.days - 10).toString(Qt::ISODate).toUtf8();
        doc(name.toUtf8().constData(), 100, date.constData(), false, 41, 10, 25);
        QStringList row{name};
        for (int b = 1; b <= 9; ++b)
            row << (b == c.bucket ? QStringLiteral("75") : QStringLiteral("0"));
        expected << row.join(QLatin1Char('|'));
    }
    doc("付清", 100, "2024-01-01", false, 41, 0, 100); // paid: a row with nothing open
    doc("", 5, "2024-06-30");                          // an empty partner gathers in one row
    doc("", 6, "2024-06-29");
    doc("供应商单", 9, "2024-06-30", false, 31); // a purchase document: the other side
    expected.prepend(QStringLiteral("|11|0|0|0|0|0|0|0|0"));
    expected << QStringLiteral("付清|0|0|0|0|0|0|0|0|0");
    std::sort(expected.begin() + 1, expected.end());
    auto g = grid(cols);
    AnlyRs rs;
    ASSERT_TRUE(mdlRpt::AnlySFB(1, rs, g.get(), today));
    QStringList got = gridRows(*g, cols);
    std::sort(got.begin() + 1, got.end());
    EXPECT_ROWS(got, expected);
    ASSERT_TRUE(rs); // the record set of Anly_SFB
    EXPECT_TRUE(rs->HasField(QStringLiteral("BillMan")));
    // The vendor side sees only its document; without any the grid keeps what it showed.
    auto vendors = grid({"Vender", "Days1"});
    ASSERT_TRUE(mdlRpt::AnlySFB(-1, rs, vendors.get(), today));
    EXPECT_ROWS(gridRows(*vendors, {"Vender", "Days1"}), QStringList{"|9"});
    exec(QStringLiteral("Delete From JXC_IOCK Where OrderType=41"));
    ASSERT_TRUE(mdlRpt::AnlySFB(1, rs, g.get(), today));
    EXPECT_EQ(g->Rows(), 1 + int(expected.size()));
}

TEST_P(AnlyDebtsTest, DetailRows) {
    debts();
    const QStringList cols{"Customer", "OrderCaption", "QKMoney", "Code"};
    AnlyRs rs;
    auto g = grid(cols);
    ASSERT_TRUE(mdlRpt::AnlyYSFMX(1, rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                  QString()));
    QStringList got;
    for (const QString& row : rsRows(rs.get(), cols + QStringList{"BillDate"}))
        got << row.left(row.lastIndexOf(QLatin1Char('|')) + 11); // the dates without their time
    EXPECT_ROWS(got, (QStringList{
                         "客户'甲|期初欠款|100||2024-03-01",
                         "客户'甲|收款单|0|D002|2024-03-01",
                         "客户'甲|销售单|50|D003|2024-03-31",
                         "客户'甲|期末欠款|120||2024-03-31",
                         "客户丙|期初欠款|0||2024-03-01",
                         "客户丙|销售单|60|D006|2024-03-15",
                         "客户丙|期末欠款|60||2024-03-31",
                         "客户乙|期初欠款|40||2024-03-01",
                         "客户乙|期末欠款|40||2024-03-31",
                     }));
    EXPECT_EQ(g->Rows(), 1 + 9); // no total row
    // The condition applies to the ledger's rows.
    ASSERT_TRUE(mdlRpt::AnlyYSFMX(1, rs, g.get(), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                  QStringLiteral("and Customer='客户乙'")));
    EXPECT_EQ(g->Rows(), 1 + 2);
}

VR_INSTANTIATE_DB_TEST(AnlyDebtsTest);

} // namespace anlytest
