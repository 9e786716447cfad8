// Subtotal and total rows of an own-SQL report as a user meets them: the page is shown at once, the
// total row covers the whole result and gets its sums after the first page, subtotals close each
// group of the page; paged and unpaged, on results longer than the first read.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "report_db_test.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/top_levels.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The 250/450 split makes pages of 200 fall awkwardly: page 1 lies inside 一部, page 2 crosses into
// 二部 after ID 250, and page 3 holds the last 50 people. Changing either number shifts the expected
// rows in the case table.
constexpr int kPeople = 450, kFirstDept = 250; // IDs 1..250 in 一部, the rest in 二部

// WorkYears of person i is i % 7.
double years(int from, int to) {
    // The sum is taken straight from the rule, not from the database, so it checks the grid
    // independently. Seven IDs in a row add 21: years(1, 450) is 64 * 21 + 1 + 2 = 1347, and
    // years(1, 250) is 35 * 21 + 15 = 750.
    double s = 0;
    for (int i = from; i <= to; ++i)
        s += i % 7;
    return s;
}

class ReportTotalsTest : public vrtest::ReportDbTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;

    void SetUp() override {
        vrtest::ReportDbTest::SetUp();
        // A skipped or failed base SetUp only returns here, so the connections used below may not
        // exist.
        if (IsSkipped() || HasFatalFailure()) return;
        gSoftID = 106;
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        auto rights = std::make_shared<clsPerm>();
        rights->PermString = QStringLiteral("|5313|960|");
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
        // 5313 is the report shown in pages.
        const QString sql = QStringLiteral("'Select Department, Name, WorkYears From RS_Employee Order By ID'");
        // Clears the list so the IDs inserted next cannot collide and the tree lookup by name
        // finds only these reports.
        ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Delete From AnlyList")));
        // 5313 and 960 get the same SQL text, as one arg() call replaces both %1 markers. Any
        // difference between their results therefore comes from paging, not from the query.
        ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, "
                                                      "BuildType, SqlConType, IsTip, TipDays, IsHide, SqlQuery) "
                                                      "Values (32, 0, 1, '人事报表', 0, 0, -1, 0, 0, 0, Null),"
                                                      "(5313, 32, 1, '分页名册', 0, 0, -1, 0, 0, 0, %1),"
                                                      "(960, 32, 2, '名册', 0, 0, -1, 0, 0, 0, %1)")
                                           .arg(sql)))
            << cfg->conn->LastError().toStdString();
        // Only %1 and %2 are arg() markers; in "i % 7" a space follows the percent sign, so it
        // reaches the database as the modulo operator. Both forms include the last ID: the
        // recursion steps while i < 450, so it ends by producing 450.
        const QString fill =
            isPg() ? QStringLiteral("INSERT INTO RS_Employee (ID, Name, Department, WorkYears) SELECT i, 'P' || i, "
                                    "CASE WHEN i <= %2 THEN '一部' ELSE '二部' END, i % 7 FROM generate_series(1, %1) i")
                   : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO RS_Employee (ID, Name, Department, WorkYears) SELECT i, 'P' || i, "
                                    "CASE WHEN i <= %2 THEN '一部' ELSE '二部' END, i % 7 FROM n");
        ASSERT_TRUE(conn().ExecuteScript(fill.arg(kPeople).arg(kFirstDept))) << conn().LastError().toStdString();
    }
    void TearDown() override {
        // Leftover report windows go first, while the base fixture's connections still exist.
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        ReportDbTest::TearDown();
    }

    // The labelled rows of the grid as "label:years" and the number of data rows.
    static QStringList labelled(frmReport& w, int* dataRows) {
        // The label is looked for in column 1, and a row without one of the two labels counts as
        // data. The counter is reset on each call, so the polling loop in the test can call this
        // repeatedly.
        QStringList out;
        *dataRows = 0;
        const int years = w.grdPage->ColIndex(QStringLiteral("WorkYears"));
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r) {
            const QString label = w.grdPage->TextMatrix(r, 1);
            if (label == QStringLiteral("小计：") || label == QStringLiteral("合计："))
                out << label + w.grdPage->TextMatrix(r, years);
            else
                ++*dataRows;
        }
        return out;
    }
};

TEST_P(ReportTotalsTest, PageAtOnceTotalOfTheWholeResultFromTheWorker) {
    const QString sub = QStringLiteral("小计："), tot = QStringLiteral("合计：");
    // Fifteen significant digits in 'g' form print whole sums without decimals, so 1347 becomes
    // "1347", the text expected in the cell.
    const auto n = [](double v) { return QString::number(v, 'g', 15); };
    // A group cut by a page edge is summed only over the rows on that page. With page 2, 一部
    // contributes IDs 201 to 250 (152) and 二部 IDs 251 to 400 (448), while the total stays 1347 on
    // each page.
    const struct {
        const char* report;
        bool subtotal, total;
        int page; // 0: not paged
        int dataRows;
        QStringList rows;
    } cases[] = {
        // Unpaged: every row, streamed in after the first read.
        {"名册", false, true, 0, kPeople, {tot + n(years(1, kPeople))}},
        {"名册", true, true, 0, kPeople,
         {sub + n(years(1, kFirstDept)), sub + n(years(kFirstDept + 1, kPeople)), tot + n(years(1, kPeople))}},
        {"名册", true, false, 0, kPeople, {sub + n(years(1, kFirstDept)), sub + n(years(kFirstDept + 1, kPeople))}},
        // Pages of 200: the subtotals of the page's groups, the total of all pages.
        {"分页名册", true, true, 1, 200, {sub + n(years(1, 200)), tot + n(years(1, kPeople))}},
        {"分页名册", true, true, 2, 200,
         {sub + n(years(201, kFirstDept)), sub + n(years(kFirstDept + 1, 400)), tot + n(years(1, kPeople))}},
        {"分页名册", false, true, 3, 50, {tot + n(years(1, kPeople))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " page " + std::to_string(c.page) + (c.subtotal ? " subtotal" : "") +
                     (c.total ? " total" : ""));
        auto w = std::make_unique<frmReport>();
        w->Init(-1, QStringLiteral("AnlyList"), QString(), true);
        w->show();
        w->txtPageSize->setText(QStringLiteral("200"));
        QTreeWidgetItem* node =
            w->treeGroup->findItems(QString::fromUtf8(c.report), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(node, nullptr);
        // The click is aimed at the item's rectangle in the viewport, so the node has to be
        // scrolled into view first.
        w->treeGroup->scrollToItem(node);
        QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {}, w->treeGroup->visualItemRect(node).center());
        // The boxes are set after the click has loaded the report and before the run that reads
        // them.
        w->chkShowXJ->setChecked(c.subtotal);
        w->chkShowZJ->setChecked(c.total);
        w->tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))->trigger();
        // Shown at once: the first read's rows; the whole result's sums are still on their way.
        ASSERT_TRUE(w->ResultRows());
        // Even the page 3 case starts on page 1, so 200 rows are due here. The comparison is "at
        // least" because subtotal and total rows may come on top.
        EXPECT_GE(w->grdPage->Rows() - w->grdPage->FixedRows(), c.page == 0 ? 1 : 200);
        // This must stay directly after the trigger: waiting in between would let the sums arrive
        // and the check would fail.
        EXPECT_FALSE(w->TotalsArrived());
        if (c.total) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w->TotalsArrived(); }, vrtest::kWaitMs));
        }
        // The full row count has to be known before the page buttons are used; 450 rows at 200 a
        // page make 3 pages.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->ResultRows()->CountKnown(); }, vrtest::kWaitMs));
        // Pages 0 and 1 need no press; page 3 needs two.
        for (int p = 1; p < c.page; ++p)
            w->tbrPage->findChild<QAction*>(QStringLiteral("tbrPage_Next"))->trigger();
        int dataRows = 0;
        // The grid fills while events are processed, so the rows are polled until both labels and
        // count fit. The checks after it repeat the comparison to print the actual values when the
        // wait runs out.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return labelled(*w, &dataRows) == c.rows && dataRows == c.dataRows; }, vrtest::kWaitMs));
        EXPECT_EQ(labelled(*w, &dataRows), c.rows);
        EXPECT_EQ(dataRows, c.dataRows);
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    }
}

VR_INSTANTIATE_DB_TEST(ReportTotalsTest);

} // namespace
