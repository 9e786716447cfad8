/*
 * Takes the program from its first line to the event loop. Main refuses a network folder and a
 * second instance, starts a worker that opens databases early, shows the splash, runs InitSysInfo,
 * then loads the main window and hands it to ShowAndOpen. Stages wrapped in step report a failure
 * and let the next one run. InitSysInfo waits for the worker before it does its own database work,
 * and EndProgram is the way out from the splash or a failed configuration read.
 */
#include "mdl_main.h"

#include "app/app_links.h"
#include "app/cfg_import.h"
#include "app/early_open.h"
#include "app/frm_splash.h"
#include "app/instance_guard.h"
#include "app/late_main_window.h"
#include "app/machine_info.h"
#include "app/run_info.h"
#include "app/session.h"
#include "app/soft_const.h"
#include "app/soft_parm.h"
#include "app/sys_db.h"
#include "app/ui_setup.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "platform/cmdbars/command_application.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <cstdlib>
#include <memory>

namespace mdlMain {
namespace {
// A step of Main: its failure is told to the user and start-up goes on with the next step.
template <class F> void step(F&& body) {
    // VbError is caught first so that its own number is shown; another std::exception has none and
    // is reported as InvalidArgument.
    try {
        body();
    } catch (const vb::VbError& e) {
        MsgBox(QStringLiteral("错误代码：") + QString::number(e.Number()) + QStringLiteral("错误信息") +
                   e.Description(),
               vbExclamation);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("错误代码：") + QString::number(vb::ErrNo::InvalidArgument) +
                   QStringLiteral("错误信息") + QString::fromUtf8(e.what()),
               vbExclamation);
    }
}
} // namespace

QString ExeName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void EndProgram(int code) {
    // The link runs while the program's objects still exist. std::exit does not destroy Main's
    // locals, such as the splash and the guard, so nothing that must happen at the end may rest on
    // their destructors.
    if (const auto end = mdlLinks::App().endProgram) end(code);
    // The start-up worker is done before the process's objects go.
    mdlSystem::FinishEarlyOpen();
    std::exit(code);
}

QString CommandLine(int argc, char** argv) {
    QStringList parts;
    // Argument 0, the program itself, is left out. An argument with a space gets quotes around it
    // again, because argv holds it without them.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    return parts.join(QLatin1Char(' '));
}

QString GetCommandFile(const QString& commandLine) {
    // The quotes go last, so the cuts work on the raw text: "C:\My Data\a.wzd" /p is cut before
    // the slash, loses its quotes and the trailing space, and gives C:\My Data\a.wzd. A text that
    // starts with a slash gives an empty name.
    QString s = commandLine.trimmed();
    const int tab = s.indexOf(QLatin1Char('\t'));
    if (tab >= 0) s = s.left(tab);
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0) s = s.left(slash);
    s.remove(QLatin1Char('"'));
    return s.trimmed();
}

void ComeToFront(QWidget* window) {
    if (!window) return;
    // Raising and activating alone would leave a minimised window minimised.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

QWidget* LoginWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmLogin") && w->isVisible()) return w;
    return nullptr;
}

void ShowAndOpen(LateMainWindow& main, const QString& file) {
    step([&] { main.Make(); });
    // A file named on the command line: no account set is opened, the main window stays empty.
    step([&] {
        if (file.isEmpty() && mdlLinks::App().showWzdFile) mdlLinks::App().showWzdFile(false);
    });
}

int Main(int argc, char** argv) {
    // Must exist before the first message box or window, and before ExeName asks for the
    // application's path.
    CommandApplication app(argc, argv);
    mdlUiSetup::SetUpApplication();

    const QString appPath = mdlApp::AppPath();
    if (IsNetworkPath(appPath)) {
        MsgBox(QStringLiteral("系统检测到软件实在局域网") + appPath +
                   QStringLiteral("运行，为了数据安全，不允许在局域网上运行，请在本机运行！"),
               vbExclamation);
        return 0;
    }
    InstanceGuard guard(ExeName());
    if (!guard.IsFirst()) {
        MsgBox(QStringLiteral("程序") + ExeName() + QStringLiteral(" 已经运行！"), vbCritical,
               mdlApp::AppTitle());
        return 0;
    }

    // The first databases open on a worker while the splash shows.
    mdlSystem::StartEarlyOpen(appPath);
    step([] { mdlSoftParm::InitSoftConst(); });
    // Declared outside the steps so that the splash stays up during InitSysInfo and the loading of
    // the main window.
    std::unique_ptr<frmSplash> splash;
    step([&] {
        splash = std::make_unique<frmSplash>();
        QObject::connect(splash.get(), &frmSplash::quitRequested, [] { EndProgram(0); });
        splash->Form_Load();
        splash->ShowNow();
    });
    step([] {
        mdlSystem::InitSysInfo();
        // Lets the splash repaint; a quit request waiting there may be handled now, and then
        // EndProgram does not return.
        QCoreApplication::processEvents();
    });
    LateMainWindow main(mdlLinks::App().createMainWindow);
    step([&] { main.Load(); });
    step([&] {
        splash.reset();
        QCoreApplication::processEvents();
    });
    QString file;
    step([&] { file = GetCommandFile(CommandLine(argc, argv)); });
    // A later start of the program brings this one's login window forward.
    guard.OnActivateRequest([] { ComeToFront(LoginWindow()); });
    ShowAndOpen(main, file);
    mdlSystem::DropEarlyOpened(); // what the opening did not take
    step([] { mdlSystem::ReadDefaultPrinters(); });
    QCoreApplication::processEvents();
    return app.exec();
}

} // namespace mdlMain

namespace mdlSystem {

void InitSysInfo() {
    // Before any database work of this thread: the worker's connections were the first.
    FinishEarlyOpen();
    ErrorBlock("mdlSystem", "InitSysInfo", {}, [] {
        gAuditCaption = QStringLiteral("审核");
        gUnAuditCaption = QStringLiteral("反审");
        // The settings path ends in the executable's name, so a program under another name has
        // settings of its own.
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Vantor\\") + mdlMain::ExeName(),
                            QStringLiteral("Postion"), QStringLiteral("Setting"), QStringLiteral("WzdFile"),
                            QStringLiteral("RecentFile"));
        mdlReg::SetRegIni(mdlApp::PathJoin(mdlApp::AppPath(), QStringLiteral("Config.ini")));
        // Without its ini settings the program ends here, before any configuration is read.
        if (!InitIniInfo()) mdlMain::EndProgram(0);
        ReadDbConfig();
        LoadSysSetting(false);
        InitDbSys();
        // Must follow InitDbSys, so that the settings store is handed the connection as that stage
        // left it.
        mdlReg::SetRegDB(gDbSys);
        mdlSoftParm::InitSoftParm();
        DBSysInit();
        if (const auto& stage = mdlLinks::App().initGridDispFromDB) stage();
        mdlMachine::FillSessionIdentity();
    });
}

} // namespace mdlSystem
