#pragma once
// A program folder of its own for the account-set windows: bin with SysInfo.ini, the shipped
// manager file in the data folder, a work folder, a settings store that is not the user's, a main
// window stand-in, captured message boxes and an end of program that throws. Every layer's links
// are restored when it goes.
#include "accounts/account_set_open.h"
#include "accounts/accounts_links.h"
#include "accounts/backup_restore.h"
#include "accounts/dlg_back_restore.h"
#include "app/app_links.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/codepage.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace apptest {

struct ProgramEnded {
    int code;
};

// Stands in for the main window: records the progress captions and the OpenFile calls.
class TestLink : public mdlMainWnd::MainWindowLink {
public:
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString& caption) override {
        progress = caption;
        captions.push_back(caption);
    }
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override { progress.clear(); }
    bool OpenFile(int kind) override {
        kinds.push_back(kind);
        progressAtOpen.push_back(progress);
        return openResult;
    }
    QString progress;
    std::vector<QString> captions;
    std::vector<int> kinds;
    std::vector<QString> progressAtOpen; // the progress caption while each OpenFile ran
    bool openResult = true;
};

// Each dialog shown modally is handed to the next scripted step (shown, so keys reach it).
struct DialogScript {
    std::deque<std::function<void(QDialog&)>> steps;
    int shown = 0;
    void run(QDialog& dlg) {
        ++shown;
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        if (steps.empty()) {
            dlg.reject(); // an unscripted dialog: closed through its title bar
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step(dlg);
        dlg.hide();
    }
};

struct AppFolder {
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<AppLinks> keepApp{mdlLinks::App()};
    mdlLinks::KeepLinks<AccountsLinks> keepAccounts{mdlLinks::Accounts()};
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    MsgBoxCapture boxes;
    TestLink link;
    DialogScript script;
    QString bin, data, work, ini;

    explicit AppFolder(int runInfo = 1, bool shipManager = true) {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("bin/Log"));
        bin = root.filePath(QStringLiteral("bin"));
        data =
            runInfo == 1 ? root.filePath(QStringLiteral("Data")) : root.filePath(QStringLiteral("bin/Data"));
        work = root.filePath(QStringLiteral("work"));
        root.mkpath(data);
        root.mkpath(work);
        root.mkpath(data + QStringLiteral("/template"));
        if (shipManager)
            QFile::copy(vrtest::BinaryPath("/Data/template/dbmng.sys"),
                        data + QStringLiteral("/template/dbmng.sys"));
        mdlApp::SetAppPath(bin);
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Vantor\\vrtest"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        mdlReg::SetRegIni(dir.filePath(QStringLiteral("Config.ini")));
        ini = QDir(bin).filePath(QStringLiteral("SysInfo.ini"));
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write(vb::ToCP936(
                QStringLiteral("[SysInfo]\r\nRunInfo=%1\r\n[DBSet]\r\nDBType=0\r\n").arg(runInfo)));
        f.close();
        gSysIni = std::make_shared<clsIniFile>();
        gSysIni->SpecifyIni(ini);
        gSession = SessionRecord();
        gSession.RunInfo = runInfo;
        gSettings.DftPathWork = work;
        // The report folder where the program's settings put it: an empty one would make a
        // template's path start at the root of the disk.
        gSettings.DftPathRpt = bin + QStringLiteral("/Report");
        mdlLinks::App().mainWindow = &link;
        mdlLinks::App().endProgram = [](int code) { throw ProgramEnded{code}; };
        mdlLinks::Accounts().runModal = [this](QDialog& d) { script.run(d); };
        mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
    }
    ~AppFolder() {
        mdlSystem::SetSchemaDir(QString());
        mdlApp::SetAppPath(QString());
        mdlReg::ResetForTest();
        gSysIni.reset();
        gSession = SessionRecord();
        gSettings = UserSettingsRecord();
    }
    QString iniValue(const QString& key) const {
        return iniDoc::ReadValue(ini, QStringLiteral("DBSet"), key).value_or(QStringLiteral("<missing>"));
    }
};

// Restores file over the session's file account set through the dialog as the user does (Yes to the
// question, the file typed in, Restore pressed): true when the program ended (the restore succeeded).
inline bool RestoreFileThroughDialog(AppFolder& folder, const QString& file) {
    bool ended = false;
    folder.boxes.Queue({vbYes});
    folder.script.steps.push_back([&](QDialog& d) {
        auto& dlg = static_cast<dlgBackRestore&>(d);
        dlg.txtFileName->setText(file);
        try {
            QTest::mouseClick(dlg.cmdRestore, Qt::LeftButton);
        } catch (const ProgramEnded&) {
            ended = true;
        }
    });
    mdlSystem::ShowBackRestore(1, 1);
    return ended;
}

// The session's edition follows the test's engine, with the server login on PostgreSQL (backups,
// restores and new account sets reach the server with it).
inline void SessionOnEngine(bool pg) {
    gSession.DBType = pg ? 1 : 0;
    if (!pg) return;
    Vollex11Conn server;
    vrtest::ConfigureServer(server);
    gSession.DBSource = server.DataSource;
    gSession.DBUser = server.User;
    gSession.DBPwd = server.Password;
}

} // namespace apptest
