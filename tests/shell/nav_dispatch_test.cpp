// The navigation dispatcher on both engines, with the shipped configuration and account set: rights
// first, the configuration row, windows of later layers through their openers (or a word that they
// are not there yet), the windows of this program, the sibling programs and the error log.
#include "shell_fixture.h"

#include "accounts/accounts_links.h"
#include "app/sys_parms.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_type_set.h"
#include "data/dlg_type_set_ex.h"
#include "data/modal_script.h"
#include "platform/vb/codepage.h"
#include "security/dlg_perm.h"
#include "security/dlg_sys_log.h"
#include "security/sys_lock.h"
#include "security/user_permissions.h"
#include "shell/extern_programs.h"
#include "shell/nav_dispatch.h"
#include "shell/shell_links.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

template <class Dialog> Dialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto* d = dynamic_cast<Dialog*>(w)) return d;
    return nullptr;
}

void closeTopLevels() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NavDispatchTest : public ConfiguredAccountSetTest {
protected:
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.SysVer = 7;
        gSession.DBVer = 25;
        gSession.UserName = QStringLiteral("Admin");
        mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
        mdlLinks::Shell().navWindows.clear();
        mdlSystem::Extern().startProgram = [this](const QString& p, const QStringList&) {
            started << p;
            return true;
        };
        mdlSystem::Extern().openTarget = [this](const QString& t) {
            opened << t;
            return true;
        };
    }
    void TearDown() override {
        closeTopLevels();
        ConfiguredAccountSetTest::TearDown();
    }
    // An opener that writes down what it was asked, and answers with failure.
    void registerWindow(const QString& name, const QString& failure = QString()) {
        mdlLinks::Shell().navWindows[name] = [this, failure](const mdlNav::NavRecipe& r, QWidget* owner) {
            asked.push_back(r);
            owners.push_back(owner);
            return failure;
        };
    }
    QString errorLog() const {
        QFile f(QDir(folder->bin).filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? vb::FromCP936(f.readAll()) : QString();
    }
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    mdlLinks::KeepLinks<mdlSystem::ExternLinks> keepExtern{mdlSystem::Extern()};
    std::vector<mdlNav::NavRecipe> asked;
    std::vector<QWidget*> owners;
    QStringList started, opened;
};

TEST_P(NavDispatchTest, AWindowNotThereYetIsNamedAndNothingElseHappens) {
    const struct {
        long id;
        const char* message;
    } cases[] = {
        {1221, "【采购订单】功能暂未提供。"},     // an order form, named by the command centre's item
        {1609, "【采购订单查询】功能暂未提供。"}, // an order list
        {1244, "【员工档案】功能暂未提供。"},     // a record list
        {1237, "【统计报表】功能暂未提供。"},     // a report with no item: the window's name
        {1505, "【新增记录】功能暂未提供。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        folder->boxes.Clear();
        mdlNav::WinCmdMsg(c.id);
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_EQ(folder->boxes.LastPrompt(), QString::fromUtf8(c.message));
    }
    // The order list's number is written only when the list opens.
    EXPECT_FALSE(mdlReg::GetRegSetting(QStringLiteral("OrderListIndex")).isValid() &&
                 !mdlReg::GetRegSetting(QStringLiteral("OrderListIndex")).toString().isEmpty());
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_P(NavDispatchTest, RegisteredWindowsGetTheirRecipeOwnedByTheMainWindow) {
    registerWindow(QStringLiteral("dlgOrder"));
    registerWindow(QStringLiteral("dlgCustomer"));
    registerWindow(QStringLiteral("dlgFindOrder"));
    frmMain w;
    for (int i = 0; i < 3; ++i)
        mdlNav::WinCmdMsg(1221);
    mdlNav::WinCmdMsg(1243, QStringLiteral("HideNav"), QStringLiteral("Code='1'"));
    mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), QStringLiteral("32"));
    mdlNav::WinCmdMsg(1606);
    EXPECT_EQ(folder->boxes.Count(), 0);
    ASSERT_EQ(asked.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(asked[i].window, QStringLiteral("dlgOrder"));
        EXPECT_TRUE(asked[i].newInstance);
        EXPECT_EQ(asked[i].Arg(QStringLiteral("SetMsgID"), 0).toInt(), 1221);
    }
    EXPECT_EQ(asked[3].Arg(QStringLiteral("SetSqlCont"), 0).toString(), QStringLiteral("Code='1'"));
    EXPECT_EQ(asked[4].Arg(QStringLiteral("Init"), 1).toInt(), 9);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("OrderListIndex")).toString(), QStringLiteral("9"));
    for (QWidget* owner : owners)
        EXPECT_EQ(owner, &w);
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_P(NavDispatchTest, RightsComeFirstAndARefusalEndsTheCommand) {
    registerWindow(QStringLiteral("dlgOrder"));
    registerWindow(QStringLiteral("dlgFindOrder"));
    registerWindow(QStringLiteral("dlgCustomer"));
    gSession.UserName = QStringLiteral("李四");
    SetRights(false,
              {{1221, QStringLiteral("N")},
               {1607, QStringLiteral("A")},
               {1474, QStringLiteral("N")},
               {1054, QStringLiteral("A")},
               {1246, QStringLiteral("N")},
               {1829, QStringLiteral("A")},
               {14213, QStringLiteral("A")}},
              {1431});
    mdlReg::SaveRegSetting(QStringLiteral("OrderListIndex"), QStringLiteral("32"));
    for (long id :
         {1221L, 1607L, 1054L, 1431L}) { // own right, extra right, extra right, a tree id without entry
        SCOPED_TRACE(id);
        folder->boxes.Clear();
        mdlNav::WinCmdMsg(id);
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("用户李四没有对该操作的权限")));
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("OrderListIndex")).toString(), QStringLiteral("32"));
    // An id the rights tree does not name is no right: the worklist's record kind (held) decides.
    folder->boxes.Clear();
    mdlNav::WinCmdMsg(1434);
    EXPECT_EQ(folder->boxes.Count(), 0);
    ASSERT_EQ(asked.size(), 1u);
    asked.clear();
    // Without it, named by the tree or not, the worklist stays shut: nobody could have granted it.
    SetRights(false, {});
    mdlNav::WinCmdMsg(1434);
    EXPECT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(asked.empty());
    // An id no table holds passes its right and does nothing; so do the ids without effect.
    folder->boxes.Clear();
    SetRights(true, {});
    for (long id : {1829L, 0L, 1000L, 1175L, 1826L, 1545L})
        mdlNav::WinCmdMsg(id);
    EXPECT_EQ(folder->boxes.Count(), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_P(NavDispatchTest, AMissingConfigurationRowIsLoggedAndOpensNothing) {
    registerWindow(QStringLiteral("dlgOrder"));
    registerWindow(QStringLiteral("dlgCustomer"));
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Delete From OrderList Where ID=?"), {72}));
    ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Delete From TypeList Where ID=?"), {402}));
    for (long id : {1082L, 1470L}) {
        SCOPED_TRACE(id);
        folder->boxes.Clear();
        mdlNav::WinCmdMsg(id);
        EXPECT_EQ(folder->boxes.Count(), 0);
        EXPECT_TRUE(errorLog().contains(QStringLiteral("的配置不存在")));
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("TypeList中没有ID为402的行")));
    EXPECT_TRUE(asked.empty());
    // At data version 24 the same command needs row 71, which is there.
    gSession.DBVer = 24;
    mdlNav::WinCmdMsg(1082);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Arg(QStringLiteral("Init"), 1).toInt(), 71);
}

TEST_P(NavDispatchTest, AFailedCallIsLoggedOnceAfterTheRecipe) {
    registerWindow(QStringLiteral("frmReport"), QStringLiteral("报表定义读取失败"));
    mdlNav::WinCmdMsg(1418);
    ASSERT_EQ(asked.size(), 1u);
    const QString log = errorLog();
    EXPECT_EQ(log.count(QStringLiteral("mdlNav")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("WinCmdMsg")));
    EXPECT_TRUE(log.contains(QStringLiteral("报表定义读取失败")));
}

TEST_P(NavDispatchTest, TheWindowsOfThisProgramOpen) {
    // The log viewer, modeless and shared.
    mdlNav::WinCmdMsg(1293);
    mdlNav::WinCmdMsg(1031);
    int logs = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<dlgSysLog*>(w)) ++logs;
    EXPECT_EQ(logs, 1);
    // A type set of the account set.
    mdlNav::WinCmdMsg(1355);
    dlgTypeSetEx* set = shownDialog<dlgTypeSetEx>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->TypeID(), 27);
    // A lookup list without waiting; 1500 waits for its window.
    mdlNav::WinCmdMsg(1409);
    dlgTypeSet* lookup = shownDialog<dlgTypeSet>();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->CurrentKey(), QStringLiteral("141K"));
    EXPECT_EQ(lookup->mlngMsgID, 1246);
    const int modalBefore = folder->script.shown;
    mdlNav::WinCmdMsg(1500);
    EXPECT_EQ(folder->script.shown, modalBefore + 1);
    // The users-and-rights editor without set-up, modeless.
    mdlNav::WinCmdMsg(1249);
    EXPECT_TRUE(shownDialog<dlgPerm>());
    // The lock: asked, then stored.
    folder->boxes.Queue({vbOK});
    mdlNav::WinCmdMsg(1906);
    EXPECT_TRUE(mdlSystem::IsSysLocked());
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("系统已锁定！"));
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_P(NavDispatchTest, UserAdministrationNeedsBothRights) {
    gSession.UserName = QStringLiteral("李四");
    SetRights(false, {{1073, QStringLiteral("A")}, {1249, QStringLiteral("N")}});
    int editors = 0;
    // Closed only once its modal loop runs: its loading lets events through while it is already
    // shown, and a close then would leave exec waiting on a hidden dialog.
    vrtest::ModalScript closeEditor("dlgPerm", [&](QWidget* d) {
        ++editors;
        auto* closer = new QTimer(d);
        QObject::connect(closer, &QTimer::timeout, d, [d, closer] {
            if (QThread::currentThread()->loopLevel() == 0) return;
            closer->stop();
            d->close();
        });
        closer->start(20);
    });
    mdlNav::WinCmdMsg(1073);
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("用户李四没有对该操作的权限")));
    EXPECT_TRUE(
        folder->boxes.LastPrompt().contains(QStringLiteral("【文件】再选择【用户设置】或者【操作员管理】")));
    SetRights(true, {});
    mdlNav::WinCmdMsg(1073);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_P(NavDispatchTest, TheSharedFolderAndTheSiblingPrograms) {
    gParms.ServerSharePath = QDir(folder->work).filePath(QStringLiteral("nowhere"));
    mdlNav::WinCmdMsg(1419);
    ASSERT_EQ(folder->boxes.Count(), 1);
    EXPECT_EQ(folder->boxes.LastPrompt(),
              QStringLiteral("无法打开") + gParms.ServerSharePath +
                  QStringLiteral(
                      "请确保能够正确访问该共享资源\r可在【工具】-【系统选项】-【文件设置】设置共享资源"));
    EXPECT_TRUE(opened.isEmpty());
    gParms.ServerSharePath = folder->work;
    mdlNav::WinCmdMsg(1419);
    EXPECT_EQ(opened, QStringList{folder->work});

    // Ids 2 and 3 start their file without looking for it; 1712 and 1713 only when it is there.
    registerWindow(QStringLiteral("dlgCustomer"));
    mdlNav::WinCmdMsg(2);
    mdlNav::WinCmdMsg(1712);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QDir(folder->bin).filePath(QStringLiteral("vrlink2")));
    QFile program(QDir(folder->bin).filePath(QStringLiteral("vrlink1712")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    mdlNav::WinCmdMsg(1712);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1], program.fileName());
    // 1711 without its program: the approval items of module 34.
    mdlNav::WinCmdMsg(1711);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Arg(QStringLiteral("Init"), 0).toInt(), 34);
    EXPECT_EQ(asked[0].Arg(QStringLiteral("SetAuthState"), 0).toInt(), 2);
    EXPECT_EQ(asked[0].Arg(QStringLiteral("SetMsgID"), 0).toInt(), 1711);
    // A program that fails to start is logged, not shown.
    mdlSystem::Extern().startProgram = [](const QString&, const QStringList&) { return false; };
    folder->boxes.Clear();
    mdlNav::WinCmdMsg(3);
    EXPECT_EQ(folder->boxes.Count(), 0);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("vrlink3")));
}

TEST_P(NavDispatchTest, TheWorklistsFindTheUserAsAWholeName) {
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Create Table WL (ID integer, ParentID integer, NextAuthMan text, "
                                      "AuthEdManList text, BillMan text)")));
    const struct {
        int id;
        const char* next;
        const char* acted;
        const char* maker;
    } rows[] = {
        {1, "Li,", "Li,", "Li"},    {2, "Liu,Wang,", "Liu,", "Liu"}, {3, "Wang,Li,", "Wang,Li,", "li"},
        {4, "XLi,", "XLi,", "XLi"}, {5, "O'Li,", "O'Li,", "O'Li"},   {6, "", "", ""},
    };
    for (const auto& r : rows)
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into WL Values (?,0,?,?,?)"),
            {r.id, QString::fromUtf8(r.next), QString::fromUtf8(r.acted), QString::fromUtf8(r.maker)}));
    const auto found = [&](long id, const QString& user) {
        mdlNav::NavContext c;
        c.userName = user;
        const QString condition =
            mdlNav::RecipeOf(id, {}, {}, c).Arg(QStringLiteral("SetSqlCont"), 0).toString();
        QList<int> ids;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID From WL Where ") + condition +
                                       QStringLiteral(" Order By ID"));
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            ids << rs->Value(QStringLiteral("ID")).toInt();
        return ids;
    };
    EXPECT_EQ(found(1431, QStringLiteral("Li")), (QList<int>{1, 3}));
    EXPECT_EQ(found(1435, QStringLiteral("Li")), (QList<int>{1, 3}));
    EXPECT_EQ(found(1434, QStringLiteral("Li")), (QList<int>{1, 3})); // names compare without letter case
    EXPECT_EQ(found(1431, QStringLiteral("O'Li")), (QList<int>{5}));
    EXPECT_EQ(found(1431, QStringLiteral("Wang")), (QList<int>{2, 3}));
    EXPECT_EQ(found(1431, QStringLiteral("%")), (QList<int>{}));
}

VR_INSTANTIATE_DB_TEST(NavDispatchTest);

} // namespace
