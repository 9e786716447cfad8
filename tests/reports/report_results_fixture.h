/*
 * Each test gets a real frmReport over freshly seeded databases, and its dialogs and clock are
 * controlled from the test. SetUp fills the configuration's AnlyList and a few employees, points
 * the shared globals and link tables at lambdas that write into the fixture's own lists, and sets
 * up the permission cache. A test then opens the window, clicks a tree node by name, triggers the
 * find action, waits for the row count and reads the grid back as strings. TearDown undoes the
 * global changes before the base class lets the connections go.
 */
#pragma once
// The report window opened on a configuration and an account set of the test's engine: a small
// report tree of its own, rights granted or refused at once, input boxes answered from a list and the
// order window replaced by a recorder.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/dlg_input.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "report_db_test.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"
#include "support/top_levels.h"
#include "support/wait.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace reporttest {

// Time parts left out mean midnight, so dt(2024, 5, 20) is 20 May 2024 00:00:00.
inline QDateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

class ReportResultsTest : public vrtest::ReportDbTest {
protected:
    // SetUp overwrites entries in the Core links with lambdas, one of them capturing this. The
    // Shell links have no such keeper here, which is why the dlgOrder entry is saved and put back
    // by hand.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    MsgBoxCapture boxes;
    QStringList answers; // the input box's answers, in order ("\x01" cancels)
    QList<InputBoxRequest> asked;
    QList<mdlNav::NavRecipe> opened;
    // The opener found before the test. hadOrderOpener tells whether there was one at all, so
    // TearDown knows whether to restore or erase.
    std::function<QString(const mdlNav::NavRecipe&, QWidget*)> savedOrderOpener;
    bool hadOrderOpener = false;

    void SetUp() override {
        vrtest::ReportDbTest::SetUp();
        // A skip or failed ASSERT in the base only returns from the base's SetUp, so it is checked
        // again here before cfg and the connection are used.
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.UserName = QStringLiteral("管理员");
        gSettings.DftPathRpt = programDir.filePath(QStringLiteral("Report"));
        // A fixed clock, 20 May 2024 10:00, keeps whatever reads the time through this link the
        // same on every run.
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 5, 20), QTime(10, 0)); };
        // Every request is recorded before it is answered, so asked also holds the cancelled ones.
        // Answers are used up from the front; once the list is empty the box returns an empty
        // string, which is not a cancel.
        mdlLinks::Core().inputBox = [this](const InputBoxRequest& r) -> std::optional<QString> {
            asked << r;
            const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
            if (a == QLatin1String("\x01")) return std::nullopt;
            return a;
        };
        // Must be set before grant, which builds the report permission key from it.
        gSoftID = 106;
        grant(true);
        auto& wins = mdlLinks::Shell().navWindows;
        hadOrderOpener = wins.count(QStringLiteral("dlgOrder")) > 0;
        if (hadOrderOpener) savedOrderOpener = wins[QStringLiteral("dlgOrder")];
        wins[QStringLiteral("dlgOrder")] = [this](const mdlNav::NavRecipe& r, QWidget*) {
            opened << r;
            return QString();
        };
        // Cleared for every test: the marks are kept for the whole program run.
        mdlRpt::gTipDic().clear();
        // The shipped tree with a few reports of our own for the cases.
        cfgExec("Delete From AnlyList");
        // ParentID builds the tree: 38, 32 and 40 are roots, and 6044 sits under 39 under 38,
        // giving a third level. In 6043 a count of 0 is dropped by the Having clause, so no match
        // means no row rather than a row holding 0. Doubled quotes store a quoted literal inside
        // the saved SQL. A report added here also needs its ID in the list in grant.
        cfgExec("Insert Into AnlyList (ID, ParentID, OrderNo, Name, GridType, BuildType, SqlConType, IsTip, "
                "TipDays, "
                "IsHide, SqlQuery, DateCode, ChartType) Values "
                "(38, 0, 1, '计划提醒', 0, 0, -1, 0, 0, 0, Null, Null, Null),"
                "(6041, 38, 1, '已过期维修计划', 6021, 0, 0, 1, 30, 0, 'Select * From Equip_WXJH Where "
                "JHState=2', Null, Null),"
                "(6042, 38, 2, '今日维修计划', 6021, 0, 0, 1, 30, 0, 'Select * From Equip_WXJH Where "
                "JHState=3', Null, Null),"
                "(6043, 38, 3, '计数提醒', 6021, 0, 0, 1, 30, 0, "
                "'Select Count(*) As N From Equip_WXJH Where JHState=4 Having Count(*)>0', Null, Null),"
                "(6050, 38, 4, '写入提醒', 6021, 0, 0, 1, 30, 0, 'Delete From Equip_WXJH', Null, Null),"
                "(39, 38, 5, '子组', 0, 0, -1, 0, 0, 0, 'Select * From Equip_WXJH', Null, Null),"
                "(6044, 39, 1, '三级提醒', 6021, 0, 0, 1, 30, 0, 'Select * From Equip_WXJH Where JHState=5', "
                "Null, Null),"
                "(32, 0, 2, '人事报表', 0, 0, -1, 0, 0, 0, Null, Null, Null),"
                "(7004, 32, 1, '部门人数统计', 0, 0, -1, 0, 0, 0, "
                "'Select Department As Name, Count(*) As SumCount From RS_Employee Group By Department Order "
                "By Department',"
                " Null, '14'),"
                "(5313, 32, 2, '设备台账明细', 0, 0, -1, 0, 0, 0, 'Select ID, Name From RS_Employee Order By "
                "ID', Null, Null),"
                "(202, 32, 3, '销售执行明细', 0, 0, 0, 0, 0, 0, 'Select * From RS_Employee Where ID<0', "
                "'RZDate', Null),"
                "(310, 32, 4, '采购执行明细', 0, 0, 1, 0, 0, 0, 'Select * From RS_Employee', 'RZDate', Null),"
                "(519, 32, 5, '用户登录统计', 5190, 0, 1, 0, 0, 0, "
                "'Select LoginUserName, Sum(FlagL) As SumCount From Sys_Log Group By LoginUserName', "
                "'OccurTime', Null),"
                "(40, 0, 3, '往来账款', 0, 0, -1, 0, 0, 0, Null, Null, Null),"
                "(583, 40, 1, '应收管理', 0, 0, -1, 0, 0, 0, "
                "'Select Name As Customer, QMMoney, ''收款#应收#共计'' As procsk From Pub_Customer Order By "
                "Name', Null, Null)");
        // With these rows report 7004 gives two groups, 财务部 with 1 and 工程部 with 2, while 202 finds
        // nothing because no ID is below 0.
        exec("Insert Into RS_Employee (ID, Name, Department) Values (1, '张三', '财务部'), (2, '李四', "
             "'工程部'), "
             "(3, '王五', '工程部')");
    }
    void TearDown() override {
        // Windows still open go first, while the connections and links they may use are still in
        // place.
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        auto& wins = mdlLinks::Shell().navWindows;
        // The recorder captures this, so it must not stay in the shared map after the fixture is
        // gone.
        if (hadOrderOpener)
            wins[QStringLiteral("dlgOrder")] = savedOrderOpener;
        else
            wins.erase(QStringLiteral("dlgOrder"));
        mdlRpt::gTipDic().clear();
        frmReport::ChartPrintFile().clear();
        ReportDbTest::TearDown();
    }
    // The reports may be run; the administrator and receipt rights are all granted or all refused.
    void grant(bool rights) {
        // A new cache each time, so a second call during a test replaces the earlier rights
        // instead of adding to them.
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        auto perm = std::make_shared<clsPerm>();
        perm->PermString = QStringLiteral("|7004|5313|202|310|519|583|2417|6041|6042|6043|6044|6050|6065|");
        // For user 1 and gSoftID 106 the key is "1K100106". The single rights below use their
        // plain id, as in "1K1073".
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), perm);
        for (int id : {1073, 1249, 1085, 1082}) {
            auto p = std::make_shared<clsPerm>();
            p->PermString = rights ? QStringLiteral("A") : QStringLiteral("N");
            gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(id), p);
        }
    }
    void cfgExec(const char* sql) {
        ASSERT_TRUE(cfg->conn->Execute(QString::fromUtf8(sql))) << cfg->conn->LastError().toStdString();
    }
    // ASSERT macros need a function returning void, so these helpers report a failure through the
    // test rather than through a result.
    void exec(const QString& sql) { ASSERT_TRUE(conn().Execute(sql)) << conn().LastError().toStdString(); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    // A null result reads as 0.
    int count(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params).toInt();
    }

    // The caller owns the window and must keep the pointer while using it. extra runs after Init
    // but before show, for changes that have to be in place when the window first appears.
    std::unique_ptr<frmReport> open(long id = -1, std::function<void(frmReport&)> extra = {}) {
        auto w = std::make_unique<frmReport>();
        w->Init(id, QStringLiteral("AnlyList"), QString(), true);
        if (extra) extra(*w);
        w->show();
        return w;
    }
    // Searches all levels by the start of the text, so a caption with something added after the
    // name still matches. The first hit wins; nullptr means none.
    static QTreeWidgetItem* node(frmReport& w, const QString& name) {
        for (QTreeWidgetItem* n : w.treeGroup->findItems(name, Qt::MatchStartsWith | Qt::MatchRecursive))
            return n;
        return nullptr;
    }
    static void click(frmReport& w, const QString& name) {
        QTreeWidgetItem* n = node(w, name);
        ASSERT_NE(n, nullptr) << name.toStdString();
        // Brings the item into view first, since a click on a rectangle outside the viewport would
        // miss it.
        w.treeGroup->scrollToItem(n);
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates.
        QTest::mouseClick(w.treeGroup->viewport(), Qt::LeftButton, {},
                          w.treeGroup->visualItemRect(n).center());
    }
    static void run(frmReport& w, const QString& name) {
        click(w, name);
        w.tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))->trigger();
        waitCounted(w);
    }
    static void waitCounted(frmReport& w) {
        // Without result rows there is no count to wait for, and only the short pause below
        // remains.
        if (auto rows = w.ResultRows()) {
            // Polls while events keep running, up to kWaitMs. A timeout marks the test failed but
            // lets it go on.
            EXPECT_TRUE(QTest::qWaitFor([&] { return rows->CountKnown(); }, vrtest::kWaitMs));
        }
        // Lets events queued by the finished count reach the window before the test looks at it.
        QTest::qWait(20);
    }
    static QStringList column(frmReport& w, const char* key) {
        QStringList out;
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        // Starts below the fixed rows, so headings are left out: with 1 fixed row of 4, rows 1 to
        // 3 are returned.
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r)
            out << w.grdPage->TextMatrix(r, c);
        return out;
    }
    static QStringList captions(const QMenu& menu) {
        QStringList out;
        // Separators appear as "|", so a test can compare the grouping as well as the order.
        // Submenus are listed by their title only.
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }
};

} // namespace reporttest
