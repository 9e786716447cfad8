// The stock analyses over bills a user saved and audited in the order window: each analysis, run
// from the report browser, lists the goods the bills moved.
#include "support/top_levels.h"
#include "platform/grid/cell_format.h"
#include "records/list/list_fixture.h"
#include "reports/browser/frm_report.h"
#include "stock/order_life_fixture.h"

#include <QToolBar>
#include <QTreeWidget>

namespace {

// Drives real windows from end to end: a receipt and an issue are saved and audited with their
// toolbar buttons, then the report browser is run over what they left in the database. The fixture
// lays the program's links over the order fixture's set-up and removes them before that fixture is
// torn down. Its helpers click a button, run a report by name and turn the grid into short text to
// compare.
class StockReportsWindowTest : public ordertest::OrderLifeTest {
protected:
    // Held by pointer so that it can be made after the base set-up and released before the base
    // tear-down.
    std::unique_ptr<listtest::ProgramLinksForTest> links;

    void SetUp() override {
        OrderLifeTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The program's links, with the test's answers to messages and small dialogs kept.
        auto msg = mdlLinks::Core().msgBox;
        auto input = mdlLinks::Core().inputBox;
        auto modal = mdlLinks::Records().runModal;
        // Making this replaces the links, so the three handlers are copied before it and put back
        // after. Without that, prompts would go to the program's own handlers instead of the
        // test's.
        links = std::make_unique<listtest::ProgramLinksForTest>();
        mdlLinks::Core().msgBox = msg;
        mdlLinks::Core().inputBox = input;
        mdlLinks::Records().runModal = modal;
        auto reports = std::make_shared<clsPerm>();
        reports->PermString = QStringLiteral("|65|71|73|74|405|");
        // The key is user, K, then the program's id plus 100000: user 5 and program 106 give
        // "5K100106".
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), reports);
    }
    void TearDown() override {
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        links.reset();
        OrderLifeTest::TearDown();
    }
    static void click(dlgOrder& w, const char* key) {
        QAction* a = w.ToolButton(QString::fromLatin1(key));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(a) << key;
        for (QToolBar* bar : w.findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(a)) {
                // A mouse click on the button, unlike triggering the action, also depends on the
                // button being enabled.
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
                return;
            }
        FAIL() << key << " has no button";
    }
    // The report's rows as "column|column…" of the keys asked, the total row left out.
    static QStringList rows(frmReport& r, const char* name, std::initializer_list<const char*> keys) {
        QStringList out;
        const auto found = r.treeGroup->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
        // A missing report comes back as a row of text, so the comparison that fails names it.
        if (found.isEmpty()) return {QStringLiteral("no report ") + QString::fromUtf8(name)};
        // The item's rectangle is in viewport coordinates, so an item scrolled out of sight could
        // not be clicked.
        r.treeGroup->scrollToItem(found.first());
        QTest::mouseClick(r.treeGroup->viewport(), Qt::LeftButton, {},
                          r.treeGroup->visualItemRect(found.first()).center());
        r.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))->trigger();
        vgrid::FlexGrid* g = r.grdPage;
        for (int row = g->FixedRows(); row < g->Rows(); ++row) {
            QStringList cells;
            for (const char* k : keys) {
                const int c = g->ColIndex(QString::fromLatin1(k));
                // A missing column puts its key in the cell, such as "<CLCode?>|3", rather than
                // passing as empty.
                cells << (c < 0 ? QStringLiteral("<%1?>").arg(QString::fromLatin1(k)) : g->TextMatrix(row, c));
            }
            // The total row is known by its label in the first key asked for, so that key must be
            // the column holding the label.
            if (!cells.first().startsWith(QStringLiteral("合计"))) out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static std::string run(frmReport& r, const char* name, std::initializer_list<const char*> keys) {
        return rows(r, name, keys).join(QStringLiteral(" ; ")).toStdString();
    }
};

TEST_P(StockReportsWindowTest, AuditedReceiptAndIssueShowInEveryStockAnalysis) {
    auto in = receipt({{"M1", 5}, {"M2", 3}});
    ASSERT_TRUE(in);
    const QString inCode = in->txtCode->text();
    click(*in, "Save");
    click(*in, "Audit");
    auto out = open(51);
    ASSERT_TRUE(out);
    setField(*out, "OutCK", QStringLiteral("原料库"));
    addLine(*out, QStringLiteral("M1"), 2);
    const QString outCode = out->txtCode->text();
    click(*out, "Save");
    click(*out, "Audit");
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("已经成功保存到数据库中!"), QStringLiteral("单据审核成功！"),
                                      QStringLiteral("已经成功保存到数据库中!"), QStringLiteral("单据审核成功！")}));
    // The lines follow their bill's audit, and its taking back.
    const QString audited = QStringLiteral("Select Count(*) From JXC_IOCKCJB Where CheckFlag=1 And BillCode=?");
    // The receipt has two lines and the issue one.
    EXPECT_EQ(count(audited, {inCode}), 2);
    EXPECT_EQ(count(audited, {outCode}), 1);
    // The same button takes back an audit. It is pressed again below because the reports are
    // expected to count the issue.
    click(*out, "Audit");
    EXPECT_EQ(count(audited, {outCode}), 0);
    click(*out, "Audit");
    EXPECT_EQ(count(audited, {outCode}), 1);

    frmReport r;
    r.Init(-1, QStringLiteral("AnlyList"), QString(), true);
    r.show();
    // Drops the prompts of the two extra audits, so the last check sees only what the reports
    // raise.
    folder->boxes.Clear();
    // M1 is 5 received less 2 issued; M2 is 3 with none issued.
    EXPECT_EQ(run(r, "库存结构", {"CLCode", "SumAmount"}), "M1|3 ; M2|3");
    // The shares and sums are shown rounded to cents, as every money column is.
    for (const char* key : {"PerAmount", "PerPrice", "SumPrice"}) {
        const int c = r.grdPage->ColIndex(QString::fromLatin1(key));
        ASSERT_GT(c, 0) << key;
        for (int row = r.grdPage->FixedRows(); row < r.grdPage->Rows(); ++row) {
            // The grid's text is unrounded, so it is put through the column's own format first.
            // "1,234.50" passes; "3" and "3.333" do not.
            const QString shown =
                vgrid::FormatCellText(r.grdPage->TextMatrix(row, c), r.grdPage->ColFormat(c), r.grdPage->ColDataType(c));
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?[0-9,]+\\.[0-9]{2}$")).match(shown).hasMatch())
                << key << " " << shown.toStdString();
        }
    }
    EXPECT_EQ(run(r, "收发存汇总", {"CLCode", "BQAmountIn", "BQAmountOut", "QMAmount"}), "M1|5|2|3 ; M2|3|0|3");
    EXPECT_EQ(run(r, "库存余额", {"CKName", "CLCode", "QMAmount"}), "原料库|M1|3 ; 原料库|M2|3");
    // The ledger: the period's opening and closing rows around each goods' movements.
    const QStringList ledger = rows(r, "存货明细账", {"BillCode", "CLCode", "Amount"});
    // Only membership is checked, since the ledger also holds rows that belong to no bill. The
    // issue appears as -2.
    EXPECT_TRUE(ledger.contains(inCode + QStringLiteral("|M1|5"))) << ledger.join(' ').toStdString();
    EXPECT_TRUE(ledger.contains(outCode + QStringLiteral("|M1|-2"))) << ledger.join(' ').toStdString();
    // Bought: what came in from the vendor.
    EXPECT_EQ(run(r, "购销存分析", {"CLCode", "QCAmount"}), "M1|5 ; M2|3");
    EXPECT_EQ(prompts(), QStringList());
}

// Parameterised tests run only once instantiated, so without this line the test above would not
// run.
VR_INSTANTIATE_DB_TEST(StockReportsWindowTest);

} // namespace
