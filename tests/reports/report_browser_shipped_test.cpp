// The report window on a fresh account set as a user meets it: logged in, a module chosen on the
// module bar, a report picked in the tree and run with its find button; the rights it asks, the
// condition boxes it shows and the figures it reads. On both engines.
#include "support/top_levels.h"
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/soft_parm.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/grid_disp.h"
#include "platform/grid/flex_grid.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "security/user_login.h"
#include "shell/nav_pane.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The main window's part in a module switch: its list window is not wanted here.
class NoMainWindow : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString&) override {}
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override {}
    bool OpenFile(int) override { return true; }
};

class ShippedReportWindowTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    vrtest::UserStore userStore;
    std::unique_ptr<vrtest::TempDatabase> cfg;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;
    NoMainWindow mainWindow;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        mdlReg::ResetForTest();
        userStore.Use(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gDbSys = cfg->conn;
        gSession.DbConn = db->conn;
        // The account set's version, as opening it reads it.
        gSession.DBVer = conn().Scalar(QStringLiteral("Select Max(DBVer) From Sys_DBInfo")).toInt();
        gGridDispCache.Clear();
        gSoftID = 106;
        mdlSoftParm::InitSoftParm();
        mdlLinks::App().mainWindow = &mainWindow;
        mdlRpt::RegisterAllAnalyses(); // as the program does when it opens a report window
    }
    void TearDown() override {
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        mdlLinks::App().mainWindow = nullptr;
        gSoftID = 106;
        gDbSys.reset();
        gSession.DbConn.reset();
        gPermCache.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        cfg.reset();
        DbTest::TearDown();
    }

    // Picks the report in a report window of the current module and runs it with the find button;
    // `set` fills the condition boxes before the run.
    bool runReport(const QString& name, const std::function<void(frmReport&)>& set = {},
                   frmReport* shown = nullptr) {
        frmReport own;
        frmReport& w = shown ? *shown : own;
        w.Init(-1, QStringLiteral("AnlyList"), gSoftParm.RptStrIndex, true);
        w.show();
        const auto nodes = w.treeGroup->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        if (nodes.isEmpty()) {
            ADD_FAILURE() << "no report " << name.toStdString();
            return false;
        }
        w.treeGroup->scrollToItem(nodes.first());
        QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {},
                          w.treeGroup->visualItemRect(nodes.first()).center());
        if (set) set(w);
        auto* find = w.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"));
        if (!find) {
            ADD_FAILURE() << "no find button";
            return false;
        }
        QTest::mouseClick(w.tbrTop->widgetForAction(find), Qt::LeftButton);
        return w.LastRunOk();
    }
};

// The administrator of a fresh account set runs the reports in whichever module the bar switched to.
TEST_P(ShippedReportWindowTest, TheAdministratorRunsReportsInEveryModule) {
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("Admin"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    paneDoc pane;
    pane.show();
    EXPECT_TRUE(runReport(QStringLiteral("设备台账明细"))) << "module 106: " << boxes.LastPrompt().toStdString();
    ShortcutBar* bar = pane.wndShortcutBar;
    for (int i = 0; i < bar->Count(); ++i) {
        boxes.Clear();
        QTest::mouseClick(bar->Item(i).large, Qt::LeftButton);
        ASSERT_EQ(gSoftID, bar->Item(i).id);
        EXPECT_TRUE(runReport(QStringLiteral("设备台账明细")))
            << bar->Item(i).caption.toStdString() << ": " << boxes.LastPrompt().toStdString();
        EXPECT_EQ(boxes.Count(), 0) << bar->Item(i).caption.toStdString();
    }
    EXPECT_TRUE(programDir.ErrorLog().isEmpty()) << programDir.ErrorLog().toStdString();
}

// A user without the report is told so, and the run's error-log line has an empty SQL text.
TEST_P(ShippedReportWindowTest, ARefusedReportIsToldAndLoggedWithoutSql) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, Pwd, IsGroup, "
                                              "IsTemp, PermID, UserAuthID) Values (9, 1, 2, '甲', '', 0, 0, 0, 0)")))
        << conn().LastError().toStdString();
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("甲"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    EXPECT_FALSE(runReport(QStringLiteral("设备台账明细")));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("用户甲没有对该报表查询的权限")))
        << boxes.LastPrompt().toStdString();
    const QByteArray log = programDir.ErrorLog();
    EXPECT_EQ(log.count("LoadRsToGrid("), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("LoadRsToGrid(SQL= ,  )")) << log.toStdString();
}

// An asset taken into use after the start of the period had no months of use at its start: the
// opening months read 0, and the period counts its months from the start of use.
TEST_P(ShippedReportWindowTest, DepreciationOpensWithNoMonthsBeforeTheStartOfUse) {
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("Admin"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into EquipMent (ID, Code, Name, OriginValue, EndValue, UseYears, JRate, ZJType, ZJMethod, "
        "BeginDate, DelFlag) Values (1, 'A1', '旧车床', 12000, 600, 5, 5, 1, '平均年限法', #2020-01-15#, 0), "
        "(2, 'A2', '新车床', 12000, 600, 5, 5, 1, '平均年限法', #2024-03-15#, 0), "
        "(3, 'A3', '未启用', 12000, 600, 5, 5, 1, '平均年限法', #2024-09-15#, 0)")))
        << conn().LastError().toStdString();
    frmReport w;
    ASSERT_TRUE(runReport(
        QStringLiteral("资产折旧明细"),
        [](frmReport& r) {
            for (QDateTimeEdit* d : r.dtpStart)
                if (d && d->isVisible()) d->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
            for (QDateTimeEdit* d : r.dtpEnd)
                if (d && d->isVisible()) d->setDateTime(QDateTime(QDate(2024, 6, 30), QTime(0, 0)));
        },
        &w))
        << boxes.LastPrompt().toStdString();
    QStringList rows;
    vgrid::FlexGrid* g = w.grdPage;
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        QStringList cells;
        for (const char* key : {"Code", "SYMonths1", "PeriodMonth", "SYMonths", "LJZJVal1"})
            cells << g->TextMatrix(r, g->ColIndex(QLatin1String(key)));
        rows << cells.join(u'|');
    }
    // Sorted by ID: the asset in use since 2020, the one taken into use in March, the one not yet in
    // use, and their total.
    EXPECT_EQ(rows, (QStringList{"A1|48|5|53|9120", "A2|0|3|3|0", "A3|0|0|0|0", "合计：|48|8|56|9120"}));
    // The page bar tells the rows of the analysis as it does for a query's result.
    EXPECT_TRUE(w.tbrPage->isVisible());
    EXPECT_TRUE(w.lblPageInfo->text().contains(QStringLiteral("共[3]条记录"))) << w.lblPageInfo->text().toStdString();
}

// A report of a year shows one year box: the text box the year is typed in, and beside it the
// spinner's arrows only, which step the year.
TEST_P(ShippedReportWindowTest, AYearReportShowsOneYearBox) {
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("Admin"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    frmReport w;
    runReport(QStringLiteral("库存结构"), {}, &w);
    QLineEdit* year = nullptr;
    QSpinBox* arrows = nullptr;
    for (int i = 0; i < w.txtYear.size(); ++i)
        if (w.txtYear[i] && w.txtYear[i]->isVisible()) {
            year = w.txtYear[i];
            arrows = w.UpDownYear[i];
        }
    ASSERT_TRUE(year && arrows);
    EXPECT_EQ(year->text(), QString::number(QDate::currentDate().year()));
    EXPECT_LT(arrows->width(), arrows->fontMetrics().horizontalAdvance(year->text()))
        << "the spinner shows no year of its own";
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 3));
    EXPECT_EQ(year->text(), QString::number(QDate::currentDate().year() + 1));
}

// 不显示期末数量为0的商品 ticked by the user in 收发存汇总: a closing that shows as zero at the
// quantity's two decimals leaves no row, lines that cancel inexactly included; one that shows a
// last-place unit stays.
TEST_P(ShippedReportWindowTest, HidingZeroClosingStockGoesByTheQuantitysDecimals) {
    const mdlSystem::LoginResult login = mdlSystem::LogIn(QStringLiteral("Admin"), QString());
    ASSERT_EQ(login.outcome, mdlSystem::LoginResult::Outcome::LoggedIn) << login.message.toStdString();
    const int keptLen = gParms.AmountLen;
    gParms.AmountLen = 2;
    const struct {
        int kind, io;
        const char* code;
        double amount;
    } lines[] = {
        {21, 1, "G07", 0.1}, {21, 1, "G07", 0.2}, {31, -1, "G07", 0.3}, // not 0 in binary
        {21, 1, "H08", 0.004}, {21, 1, "K09", 0.006}, {21, 1, "L10", 5},
    };
    int id = 0;
    for (const auto& l : lines) {
        ++id;
        const QString bill = QStringLiteral("B%1").arg(id);
        const QDateTime when(QDate(2024, 3, id), QTime(0, 0));
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, BillDate, FlagE) Values (?,?,?,?,0)"),
            {id, bill, l.kind, when}))
            << conn().LastError().toStdString();
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, BillDate, CKName, CLCode, CLName, Unit, "
                           "Amount, IOType, SumP, Price, CostPrice, CusVal1, CusVal2, CusVal3, SumCess) Values "
                           "(?,?,?,'一号库',?,?,'个',?,?,0,0,0,0,0,0,0)"),
            {id, bill, when, QString::fromLatin1(l.code), QStringLiteral("品名"), l.amount, l.io}))
            << conn().LastError().toStdString();
    }
    const auto shown = [&](bool hideZero) {
        frmReport w;
        const bool ran = runReport(
            QStringLiteral("收发存汇总"),
            [hideZero](frmReport& r) {
                r.dtpStart[0]->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
                r.dtpEnd[0]->setDateTime(QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
                EXPECT_TRUE(r.chkQMShowZero->isVisible());
                if (r.chkQMShowZero->isChecked() != hideZero)
                    QTest::mouseClick(r.chkQMShowZero, Qt::LeftButton, {}, QPoint(6, r.chkQMShowZero->height() / 2));
                EXPECT_EQ(r.chkQMShowZero->isChecked(), hideZero);
            },
            &w);
        EXPECT_TRUE(ran) << boxes.LastPrompt().toStdString();
        QStringList codes;
        vgrid::FlexGrid* g = w.grdPage;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (const QString code = g->TextMatrix(r, g->ColIndex(QStringLiteral("CLCode")));
                !code.startsWith(QStringLiteral("合计")))
                codes << code;
        return codes;
    };
    const QStringList all = shown(false), kept = shown(true);
    gParms.AmountLen = keptLen;
    EXPECT_EQ(all, (QStringList{"G07", "H08", "K09", "L10"}));
    EXPECT_EQ(kept, (QStringList{"K09", "L10"}));
}

VR_INSTANTIATE_DB_TEST(ShippedReportWindowTest);

} // namespace
