// Start-up: the command-line rule, the refusals, the splash window and the order of the stages.
#include "app/app_links.h"
#include "app/frm_splash.h"
#include "app/instance_guard.h"
#include "app/late_main_window.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/soft_const.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"
#include "support/desktop_spy.h"
#include "support/test_dirs.h"
#include "support/user_store.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Startup, CommandFileRule) {
    const struct {
        const char* line;
        const char* file;
    } cases[] = {
        {"   ", ""},
        {"\"/home/u/my data/a.sys\"",
         ""}, // a path with slashes: the rule keeps what stands before the first "/"
        {"\"C:\\data\\a.sys\" /x", "C:\\data\\a.sys"},
        {"/switch", ""},
        {"C:\\a.sys\tmore text", "C:\\a.sys"},
        {"  \"a b.sys\"  ", "a b.sys"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlMain::GetCommandFile(QString::fromUtf8(c.line)), QString::fromUtf8(c.file)) << c.line;

    char a0[] = "vrequip", a1[] = "my file.sys", a2[] = "/x";
    char* argv[] = {a0, a1, a2};
    EXPECT_EQ(mdlMain::CommandLine(3, argv), QStringLiteral("\"my file.sys\" /x"));
    EXPECT_EQ(mdlMain::GetCommandFile(mdlMain::CommandLine(3, argv)), QStringLiteral("my file.sys"));
}

TEST(Startup, NetworkPathsAreRefused) {
    EXPECT_TRUE(mdlMain::IsNetworkPath(QStringLiteral("\\\\server\\share\\folder")));
    EXPECT_TRUE(mdlMain::IsNetworkPath(QStringLiteral("//server/share")));
    EXPECT_FALSE(mdlMain::IsNetworkPath(QDir::tempPath()));
    EXPECT_FALSE(mdlMain::IsNetworkPath(QStringLiteral("\\\\"))); // only longer than two characters counts
    for (unsigned long t : {0x6969UL, 0x517BUL, 0xFF534D42UL, 0xFE534D42UL})
        EXPECT_TRUE(mdlMain::IsNetworkFsType(t));
    for (unsigned long t : {0xEF53UL /* ext4 */, 0x01021994UL /* tmpfs */, 0x58465342UL /* xfs */})
        EXPECT_FALSE(mdlMain::IsNetworkFsType(t));
}

TEST(Startup, ASecondInstanceIsRefusedAndWakesTheFirst) {
    const QString key = QStringLiteral("vrequip-test-%1").arg(QCoreApplication::applicationPid());
    mdlMain::InstanceGuard first(key);
    ASSERT_TRUE(first.IsFirst());
    int woken = 0;
    first.OnActivateRequest([&] { ++woken; });
    {
        mdlMain::InstanceGuard second(key);
        EXPECT_FALSE(second.IsFirst());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, vrtest::kWaitMs));
    EXPECT_EQ(woken, 1);
}

// A later start brings the running program's login window forward in its normal size; with no
// login window shown, the running windows are left as they are.
TEST(Startup, ALaterStartBringsTheLoginWindowForward) {
    const QString key = QStringLiteral("vrequip-front-%1").arg(QCoreApplication::applicationPid());
    mdlMain::InstanceGuard first(key);
    ASSERT_TRUE(first.IsFirst());
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    QWidget login;
    login.setObjectName(QStringLiteral("frmLogin"));
    int woken = 0;
    first.OnActivateRequest([&] {
        mdlMain::ComeToFront(mdlMain::LoginWindow());
        ++woken;
    });
    auto laterStart = [&] {
        const int before = woken;
        { mdlMain::InstanceGuard second(key); }
        ASSERT_TRUE(QTest::qWaitFor([&] { return woken == before + 1; }, vrtest::kWaitMs));
    };
    main.setWindowState(Qt::WindowMinimized);
    main.show();
    laterStart();
    EXPECT_TRUE(main.windowState() & Qt::WindowMinimized) << "no login window: nothing changes";

    for (Qt::WindowStates state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        SCOPED_TRACE(int(state));
        login.setWindowState(state);
        login.show();
        laterStart();
        EXPECT_EQ(login.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
        EXPECT_TRUE(login.isVisible());
        EXPECT_TRUE(main.windowState() & Qt::WindowMinimized);
    }
}

// Once the main window is loaded, start-up shows it and then, without a file on the command line,
// opens an account set over it; with a file it opens none.
TEST(Startup, TheMainWindowShowsBeforeTheAccountSetIsOpened) {
    auto& links = mdlLinks::App();
    const auto keptOpen = links.showWzdFile;
    const auto keptCreate = links.createMainWindow;
    QMainWindow* made = nullptr;
    links.createMainWindow = [&made] { return made = new QMainWindow; };
    int opened = 0;
    bool shownWhenOpened = false;
    links.showWzdFile = [&](bool manager) {
        EXPECT_FALSE(manager);
        ++opened;
        shownWhenOpened = made && made->isVisible();
    };
    for (const QString& file : {QString(), QStringLiteral("a.sys")}) {
        SCOPED_TRACE(file.toStdString());
        opened = 0;
        made = nullptr;
        mdlMain::LateMainWindow main(links.createMainWindow);
        ASSERT_EQ(main.Load(), made);
        EXPECT_FALSE(made->isVisible()) << "loaded, not shown";
        mdlMain::ShowAndOpen(main, file);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(opened, file.isEmpty() ? 1 : 0);
        if (file.isEmpty()) {
            EXPECT_TRUE(shownWhenOpened);
        }
    }
    links.showWzdFile = keptOpen;
    links.createMainWindow = keptCreate;
}

TEST(Startup, ALockFileLeftByAnEndedRunDoesNotRefuseTheNext) {
    const QString key = QStringLiteral("vrequip-left-%1").arg(QCoreApplication::applicationPid());
    QFile left(QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(key).arg(getuid())));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("999999\nvrequip\nhost\n"); // the process named in it is long gone
    left.close();
    {
        mdlMain::InstanceGuard guard(key);
        EXPECT_TRUE(guard.IsFirst());
    }
    mdlMain::InstanceGuard again(key);
    EXPECT_TRUE(again.IsFirst()) << "an instance that ended frees the lock";
    left.remove();
}

TEST(Startup, LibrariesOfLaterWindowsStayOutOfTheProgramsStart) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vrequip");
    if (!QFileInfo::exists(program) || QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty()) GTEST_SKIP() << "program or readelf missing";
    QProcess p;
    p.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    ASSERT_TRUE(p.waitForFinished(vrtest::kWaitMs));
    const QString needed = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_TRUE(needed.contains(QLatin1String("libQt6Widgets"))) << "the program's own libraries are listed";
    // Loaded with their first use: charts, web pictures, .xls and Access files.
    for (const char* lib : {"libQt6Charts", "libQt6OpenGL", "libQt6Network", "libfreexl", "libmdb"})
        EXPECT_FALSE(needed.contains(QLatin1String(lib))) << lib;
}

TEST(Startup, SplashTitleAndVersion) {
    mdlSoftParm::InitSoftConst();
    frmSplash splash;
    const int designSize = splash.lblTilte->font().pointSize();
    splash.Form_Load();
    EXPECT_EQ(splash.lblTilte->text(), QStringLiteral("卓衡设备管理系统"));
    ASSERT_LE(splash.TextWidth(mdlApp::AppTitle()), 2000);
    EXPECT_EQ(splash.lblTilte->font().pointSize(), designSize);
    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("版本：") + mdlApp::VersionText());
    EXPECT_TRUE(
        splash.lblVersion->text().contains(QRegularExpression(QStringLiteral("^版本：\\d+\\.\\d+\\.\\d+$"))));
    EXPECT_EQ(splash.lblStatus->text(), QStringLiteral("系统正在初始化，请稍候..."));
    EXPECT_TRUE(splash.picSplash->isHidden());
    EXPECT_TRUE(splash.lblLog[0]->isHidden() && splash.lblLog[1]->isHidden());

    // Titles measured wider than 2000 and 2500 twips.
    const QString saved = mdlApp::AppTitle();
    QString mid = QStringLiteral("卓衡");
    while (splash.TextWidth(mid) <= 2000)
        mid += QStringLiteral("设");
    if (splash.TextWidth(mid) <= 2500) {
        mdlApp::SetAppTitle(mid);
        splash.Form_Load();
        EXPECT_EQ(splash.lblTilte->font().pointSize(), 20);
        EXPECT_EQ(splash.lblTilte->text(), mid);
    }
    QString wide = mid;
    while (splash.TextWidth(wide) <= 2500)
        wide += QStringLiteral("备");
    mdlApp::SetAppTitle(wide);
    frmSplash second;
    second.Form_Load();
    EXPECT_EQ(second.lblTilte->font().pointSize(), 16);
    // The two-line form puts the edition name under the software name, indented by the difference of
    // their widths; a software name narrower than the edition name leaves the one-line caption.
    const long spaces =
        std::lround(double(second.TextWidth(gSoftName) - second.TextWidth(gEditionName)) / 360.0);
    if (spaces >= 0)
        EXPECT_EQ(second.lblTilte->text(),
                  gSoftName + QLatin1Char('\n') + QString(int(spaces), QLatin1Char(' ')) + gEditionName);
    else
        EXPECT_EQ(second.lblTilte->text(), wide);
    gSoftName = QStringLiteral("卓衡软件有限公司出品");
    frmSplash third;
    third.Form_Load();
    const long n = std::lround(double(third.TextWidth(gSoftName) - third.TextWidth(gEditionName)) / 360.0);
    ASSERT_GE(n, 0);
    EXPECT_EQ(third.lblTilte->text(),
              gSoftName + QLatin1Char('\n') + QString(int(n), QLatin1Char(' ')) + gEditionName);
    mdlSoftParm::InitSoftConst();
    mdlApp::SetAppTitle(saved);
}

namespace {
struct ProgramEnded {
    int code;
};

// A program folder of its own (bin) with a SysInfo.ini, the shipped configuration database in the
// data folder beside it (run mode 1), and a settings store that is not the user's.
struct StartupFolder {
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    MsgBoxCapture boxes;
    QString bin;
    StartupFolder(bool withConfig = true) {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("bin/Log"));
        root.mkpath(QStringLiteral("Data"));
        bin = root.filePath(QStringLiteral("bin"));
        if (withConfig)
            QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"),
                        root.filePath(QStringLiteral("Data/vrcfg.sys")));
        mdlApp::SetAppPath(bin);
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        QFile ini(QDir(bin).filePath(QStringLiteral("SysInfo.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(vb::ToCP936(QStringLiteral(
                "[SysInfo]\r\nRunInfo=1\r\nFirstRun=0\r\n[DBSet]\r\nDBSource=db.example\r\n")));
        mdlLinks::App().endProgram = [](int code) { throw ProgramEnded{code}; };
        mdlSoftParm::InitSoftConst(); // as the program's start does before these stages
    }
    ~StartupFolder() {
        mdlApp::SetAppPath(QString());
        mdlReg::ResetForTest();
        mdlLinks::App() = {};
        gDbSys.reset();
        gDbLan.reset();
    }
    QByteArray errorLog() {
        QFile f(QDir(bin).filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
} // namespace

TEST(Startup, InitSysInfoRunsItsStagesInOrder) {
    StartupFolder folder;
    gSession = SessionRecord();
    bool gridStage = false;
    mdlLinks::App().initGridDispFromDB = [&] {
        // The run information is read before this stage; the machine identity after it.
        EXPECT_EQ(gSession.DBSource, QStringLiteral("db.example"));
        EXPECT_TRUE(gSession.PcName.isEmpty());
        gridStage = true;
    };
    mdlSystem::InitSysInfo();
    EXPECT_TRUE(gridStage);
    EXPECT_EQ(gAuditCaption, QStringLiteral("审核"));
    EXPECT_EQ(gUnAuditCaption, QStringLiteral("反审"));
    EXPECT_EQ(gSession.RunInfo, 1);
    EXPECT_FALSE(gSession.PcName.isEmpty());
    EXPECT_FALSE(gSession.LocalIP.isEmpty());
    EXPECT_TRUE(QDateTime::fromString(gSession.LoginTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    EXPECT_TRUE(mdlReg::RegUseIni());
    // The configuration database is open, its versions read, the module row loaded.
    ASSERT_TRUE(gDbSys && gDbSys->IsOpen());
    EXPECT_TRUE(mdlReg::RegUseDB());
    EXPECT_GT(gSession.SysDBVer, 2);
    EXPECT_GT(gSession.SysVer, 0);
    EXPECT_EQ(gSoftParm.StrGridListIndex, QStringLiteral("0,106"));
    EXPECT_TRUE(folder.errorLog().isEmpty()) << vb::FromCP936(folder.errorLog()).toStdString();
}

TEST(Startup, AMissingConfigurationDatabaseEndsTheProgram) {
    StartupFolder folder(false);
    bool ended = false;
    try {
        mdlSystem::InitSysInfo();
    } catch (const ProgramEnded&) {
        ended = true;
    }
    // The end is asked for inside a stage; the stage's own error block may have caught the throw.
    EXPECT_TRUE(ended || folder.errorLog().size() > 0);
    ASSERT_GE(folder.boxes.Count(), 1);
    EXPECT_TRUE(folder.boxes.Messages()[0].prompt.startsWith(QStringLiteral("系统文件丢失【")));
    EXPECT_TRUE(folder.boxes.Messages()[0].prompt.endsWith(QStringLiteral("vrcfg.sys】，请重新安装软件！")));
}

// A configuration file that does not open: the repair message, the program folder shown by the
// shell, the end of the program.
TEST(Startup, AnUnopenableConfigurationDatabaseEndsTheProgram) {
    StartupFolder folder(false);
    gSession = SessionRecord();
    vrtest::DesktopSpy desktop(mdlLinks::App().openTarget);
    const QString data = QDir(folder.dir.path()).filePath(QStringLiteral("Data"));
    QFile f(data + QStringLiteral("/vrcfg.sys"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'z'));
    f.close();
    int ends = 0;
    mdlLinks::App().endProgram = [&ends](int code) {
        ++ends;
        throw ProgramEnded{code};
    };
    try {
        mdlSystem::InitSysInfo();
    } catch (const ProgramEnded&) {
    }
    EXPECT_GE(ends, 1);
    ASSERT_EQ(folder.boxes.Count(), 1);
    EXPECT_EQ(folder.boxes.Messages()[0].prompt,
              QStringLiteral("初始化系统文件失败，请修复系统!可以到软件的安装目录点击强制绿化！"));
    EXPECT_EQ(folder.boxes.Messages()[0].Icon(), vbInformation);
    EXPECT_EQ(desktop.asked, QStringList{folder.bin});
    EXPECT_TRUE(gSession.PcName.isEmpty()) << "the stages after it did not run";
}

// An error while the configuration database is being opened (here the end asked for after the
// missing-file message, which the test's end throws) runs the component registration: its message,
// then the readme opened, besides the log line.
TEST(Startup, AnErrorOpeningTheConfigurationDatabaseRunsTheRegistration) {
    StartupFolder folder(false);
    gSession = SessionRecord();
    vrtest::DesktopSpy desktop(mdlLinks::App().openTarget);
    EXPECT_THROW(mdlSystem::OpenDbSys(), ProgramEnded);
    ASSERT_GE(folder.boxes.Count(), 2);
    EXPECT_TRUE(folder.boxes.Messages()[0].prompt.startsWith(QStringLiteral("系统文件丢失【")));
    EXPECT_TRUE(folder.boxes.Messages()[1].prompt.startsWith(QStringLiteral("系统正在初始化配置控件")))
        << folder.boxes.Messages()[1].prompt.toStdString();
    const QString readme = QDir(folder.bin).filePath(QStringLiteral("说明.txt"));
    EXPECT_GE(desktop.asked.count(readme), 1) << desktop.asked.join(u' ').toStdString();
    EXPECT_TRUE(vb::FromCP936(folder.errorLog()).contains(QStringLiteral(" mdlSystemOpenDbSys(")))
        << vb::FromCP936(folder.errorLog()).toStdString();
}

// The splash is on screen with its texts painted before start-up goes on.
TEST(Startup, TheSplashIsPaintedBeforeTheStagesRun) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    frmSplash splash;
    splash.lblStatus->installEventFilter(&counter);
    splash.Form_Load();
    splash.ShowNow();
    EXPECT_TRUE(splash.isVisible());
    ASSERT_TRUE(splash.windowHandle());
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_GE(counter.paints, 1);
    // The picture fills the window from its top to its bottom row: nothing of an unpainted window
    // shows at its edges, which the picture alone paints.
    const QImage shown = splash.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(480, 300));
    const auto near = [](QRgb got, int r, int g, int b) {
        return std::abs(qRed(got) - r) <= 2 && std::abs(qGreen(got) - g) <= 2 && std::abs(qBlue(got) - b) <= 2;
    };
    // Points between the picture's diagonal lines.
    for (QPoint at : {QPoint(12, 0), QPoint(468, 0)})
        EXPECT_TRUE(near(shown.pixel(at), 32, 86, 150)) << at.x() << " " << qPrintable(QColor(shown.pixel(at)).name());
    for (QPoint at : {QPoint(6, 299), QPoint(474, 299)})
        EXPECT_TRUE(near(shown.pixel(at), 12, 40, 80)) << at.x() << " " << qPrintable(QColor(shown.pixel(at)).name());
    EXPECT_TRUE(near(shown.pixel(6, 150), 22, 63, 115)) << "the middle row halfway between";
}

// A database type that is not a number stops the stages at the database settings: logged, and
// the user settings and everything after them are not read.
TEST(Startup, AnUnreadableDatabaseTypeEndsTheSequence) {
    StartupFolder folder;
    gSession = SessionRecord();
    gSettings = UserSettingsRecord();
    QFile ini(QDir(folder.bin).filePath(QStringLiteral("SysInfo.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SysInfo]\r\nRunInfo=1\r\nFirstRun=0\r\n[DBSet]\r\nDBType=abc\r\n");
    ini.close();
    mdlSystem::InitSysInfo();
    EXPECT_TRUE(gSettings.DftPathWork.isEmpty());
    EXPECT_FALSE(gDbSys);
    EXPECT_TRUE(gSession.PcName.isEmpty());
    EXPECT_EQ(folder.boxes.Count(), 0);
    EXPECT_TRUE(vb::FromCP936(folder.errorLog()).contains(QStringLiteral(" mdlSystemInitSysInfo() Err(13):")));
}

TEST(Startup, AFailingStageIsLoggedAndEndsTheSequence) {
    StartupFolder folder;
    gSession = SessionRecord();
    mdlLinks::App().initGridDispFromDB = [] { throw vb::VbError(3078, QStringLiteral("找不到表 GridList")); };
    mdlSystem::InitSysInfo();
    EXPECT_TRUE(gSession.PcName.isEmpty()); // the stages after the failure did not run
    EXPECT_TRUE(gSession.LoginTime.isEmpty());
    const QString log = vb::FromCP936(folder.errorLog());
    EXPECT_TRUE(log.contains(QStringLiteral(" mdlSystemInitSysInfo() Err(3078):找不到表 GridList\"\r\n")))
        << log.toStdString();
}
