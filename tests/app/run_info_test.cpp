// The run-information file read into the session record and the start-up globals.
#include "app/app_links.h"
#include "app/run_info.h"
#include "app/session.h"
#include "core/app_info.h"
#include "core/ini_file.h"
#include "core/msg_box.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "support/desktop_spy.h"
#include "support/user_store.h"
#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RunInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        mdlApp::SetAppPath(dir.path());
        userStore.Use(dir.filePath("user/UserSettings.ini"));
        mdlReg::ResetForTest();
        mdlReg::InitRegPath("SOFTWARE\\Vantor\\prog", "Postion", "Setting", "WzdFile", "RecentFile");
        gSession = SessionRecord{};
        gSysIni.reset();
        gAuditCaption = QStringLiteral("审核");
        gUnAuditCaption = QStringLiteral("弃审");
        gExternExe = {};
        gHTProjName = gAnitCodeMode = -1;
    }
    void TearDown() override {
        mdlApp::SetAppPath(QString());
        mdlReg::ResetForTest();
        gSysIni.reset();
    }
    QString sysInfo() const { return dir.filePath("SysInfo.ini"); }
    void writeSysInfo(const QString& text) {
        QFile f(sysInfo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vb::ToCP936(QString(text).replace("\n", "\r\n")));
    }

    QTemporaryDir dir;
    vrtest::UserStore userStore;
    MsgBoxCapture box;
    vrtest::DesktopSpy desktop{mdlLinks::App().openTarget};
    vrtest::DesktopSpy programs{mdlLinks::App().startProgram};
};

const QString kRegisterHead =
    QStringLiteral("系统正在初始化配置控件，请在配置完后再重新启动程序，在第一次运行程序时会出现该提示，以后将不会出现！\r");

TEST_F(RunInfoTest, MissingFileIsMadeAndEveryKeyTakesItsDefault) {
    ASSERT_TRUE(mdlSystem::InitIniInfo());
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box.LastPrompt(), "系统文件 SysInfo.ini 丢失,程序将不能正常运行!");
    EXPECT_EQ(box.Messages()[0].Icon(), vbExclamation);
    EXPECT_TRUE(QFileInfo(sysInfo()).isFile());
    ASSERT_TRUE(gSysIni);
    EXPECT_EQ(gSysIni->FileName(), sysInfo());

    EXPECT_EQ(gSession.RunInfo, 1);
    EXPECT_EQ(gSession.ShowDebug, 1);
    EXPECT_EQ(gSession.FirstRun, 0);
    EXPECT_EQ(gHTProjName, 0);
    EXPECT_EQ(gAnitCodeMode, 0);
    EXPECT_EQ(gSession.LanMul, QVariant(0.0));
    EXPECT_EQ(gSession.LanKind, QVariant(0.0));
    EXPECT_TRUE(gSession.Email.startsWith("mailto:"));
    EXPECT_GT(gSession.Email.size(), 7);
    for (const QString* t : {&gSession.TelePhone, &gSession.Mobile, &gSession.QQ, &gSession.URL,
                             &gSession.URLBuy, &gSession.URLAdv})
        EXPECT_FALSE(t->isEmpty());
    for (const QString& exe : gExternExe)
        EXPECT_TRUE(exe.isEmpty());
    EXPECT_EQ(gAuditCaption, "审核");
}

TEST_F(RunInfoTest, ValuesAreReadAndConverted) {
    writeSysInfo("[sysinfo]\nTelePhone= 0571-1234 \nEmail=help@corp.cn\nURL=http://中文.cn\nShowDebug=0\n"
                 "HTProjName=1\nAnitCodeMode=2\nExternExe1=calc.exe\nExternExe5=  notes.exe\nLanDebug=1.5\n");
    ASSERT_TRUE(mdlSystem::InitIniInfo());
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(gSession.TelePhone, "0571-1234");
    EXPECT_EQ(gSession.Email, "mailto:help@corp.cn");
    EXPECT_EQ(gSession.URL, "http://中文.cn");
    EXPECT_EQ(gSession.ShowDebug, 0);
    EXPECT_EQ(gHTProjName, 1);
    EXPECT_EQ(gAnitCodeMode, 2);
    EXPECT_EQ(gExternExe[0], "calc.exe");
    EXPECT_EQ(gExternExe[1], "");
    EXPECT_EQ(gExternExe[4], "notes.exe");
    EXPECT_EQ(gSession.LanDebug.toDouble(), 1.5);
}

TEST_F(RunInfoTest, RunInfoConversion) {
    struct Case {
        const char* line;
        int expected;
    };
    const Case cases[] = {
        {"RunInfo=", 1},    {"RunInfo=0", 0},    {"RunInfo=2.5", 2},   {"RunInfo=3.5", 4}, {"RunInfo=2.6", 3},
        {"RunInfo=abc", 0}, {"RunInfo=  7x", 7}, {"RunInfo=-1.5", -2}, {"Other=5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeSysInfo(QStringLiteral("[SysInfo]\n") + c.line + "\n");
        ASSERT_TRUE(mdlSystem::InitIniInfo());
        EXPECT_EQ(gSession.RunInfo, c.expected);
    }
}

TEST_F(RunInfoTest, AuditCaptionsNeedBothLanguageKeys) {
    struct Case {
        const char* keys;
        bool english;
    };
    const Case cases[] = {{"LanMul=1\nLanKind=1", true},
                          {"LanMul=1\nLanKind=0", false},
                          {"LanMul=0\nLanKind=1", false},
                          {"LanMul=1.0\nLanKind=1x", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        gAuditCaption = QStringLiteral("审核");
        gUnAuditCaption = QStringLiteral("弃审");
        writeSysInfo(QStringLiteral("[SysInfo]\n") + c.keys + "\n");
        ASSERT_TRUE(mdlSystem::InitIniInfo());
        EXPECT_EQ(gAuditCaption, c.english ? "Audit" : "审核");
        EXPECT_EQ(gUnAuditCaption, c.english ? "UnAudit" : "弃审");
    }
}

TEST_F(RunInfoTest, FirstRunClearsTheSettingsAndEnds) {
    using namespace mdlReg;
    WriteRegValue(HKEY_CURRENT_USER, RegSettingPath(), "Color", "Blue");
    WriteRegValue(HKEY_CURRENT_USER, RegPostionPath() + "\\frmMain", "Left", 10);
    SetRegIni(dir.filePath("Config.ini"));
    SaveRegSetting("Color", "Red");
    writeSysInfo("[SysInfo]\nFirstRun=1\nRunInfo=0\n");

    EXPECT_FALSE(mdlSystem::InitIniInfo());
    // The component registration first, then the first-run message.
    ASSERT_EQ(box.Count(), 2);
    EXPECT_TRUE(box.Messages()[0].prompt.startsWith(kRegisterHead));
    EXPECT_EQ(box.Messages()[0].prompt.count(u'\r'), 4);
    EXPECT_EQ(box.Messages()[0].Icon(), vbInformation);
    EXPECT_EQ(box.LastPrompt(), "系统检测到您这是第一次运行系统，将做一些初始化的操作，请稍后重新启动程序！");
    EXPECT_EQ(box.Messages()[1].Icon(), vbInformation);
    EXPECT_EQ(desktop.asked, QStringList{dir.filePath("说明.txt")});
    ASSERT_EQ(programs.asked.size(), 2);
    EXPECT_EQ(programs.asked[0], dir.filePath("绿化.bat"));
    EXPECT_TRUE(programs.asked[1].endsWith(".bat"));

    clsIniFile file;
    file.SpecifyIni(sysInfo());
    EXPECT_EQ(file.ReadString("SysInfo", "FirstRun"), "0");
    EXPECT_EQ(file.ReadString("SysInfo", "RunInfo"), "0");
    EXPECT_EQ(file.ReadString("SysInfo", "RegTimes"), "1");
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, RegSettingPath(), "Color", "gone", true), QVariant("gone"));
    EXPECT_FALSE(OpenRegKey(HKEY_CURRENT_USER, RegPostionPath() + "\\frmMain"));
    EXPECT_EQ(GetRegSetting("Color", "").toString(), "Red"); // Config.ini keeps its contents

    // The next start is a normal one.
    box.Clear();
    EXPECT_TRUE(mdlSystem::InitIniInfo());
    EXPECT_EQ(box.Count(), 0);
}

// A failure while reading runs the component registration and ends; from its second run on the
// registration shows how to run it by hand and ends the program itself.
TEST_F(RunInfoTest, AReadFailureRunsTheComponentRegistration) {
    struct Ended {};
    int ends = 0;
    mdlLinks::App().endProgram = [&ends](int) {
        ++ends;
        throw Ended{};
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        box.Clear();
        writeSysInfo(QStringLiteral("[SysInfo]\nRunInfo=99999999999\nRegTimes=%1\n").arg(run - 1));
        bool ended = false;
        try {
            EXPECT_FALSE(mdlSystem::InitIniInfo());
        } catch (const Ended&) {
            ended = true;
        }
        EXPECT_EQ(ended, run == 2);
        ASSERT_EQ(box.Count(), run);
        EXPECT_TRUE(box.Messages()[0].prompt.startsWith(kRegisterHead));
        if (run == 2) {
            EXPECT_EQ(box.LastPrompt(), QStringLiteral("如果您用的是WIN7、WIN8、WIN10操作系统，请鼠标左键选中【强制绿化.bat_64位】，再点击右键【以管理员身份运行】即可!"));
        }
        clsIniFile file;
        file.SpecifyIni(sysInfo());
        EXPECT_EQ(file.ReadString("SysInfo", "RegTimes"), QString::number(run));
    }
    EXPECT_EQ(ends, 1);
    mdlLinks::App().endProgram = nullptr;
}

TEST_F(RunInfoTest, AByteOrderMarkKeepsTheFirstSection) {
    QFile f(sysInfo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[SysInfo]\r\nShowDebug=0\r\nRunInfo=0\r\n");
    f.close();
    EXPECT_TRUE(mdlSystem::InitIniInfo());
    EXPECT_EQ(gSession.ShowDebug, 0);
    EXPECT_EQ(gSession.RunInfo, 0);
    EXPECT_EQ(box.Count(), 0);
}

TEST_F(RunInfoTest, UnwritableProgramFolderEndsTheProgram) {
    mdlApp::SetAppPath(dir.filePath("no/such/folder"));
    EXPECT_FALSE(mdlSystem::InitIniInfo());
    ASSERT_EQ(box.Count(), 2); // the missing file, then the component registration
    EXPECT_TRUE(box.LastPrompt().startsWith(kRegisterHead));
    EXPECT_FALSE(gSysIni);
}

TEST_F(RunInfoTest, DatabaseSettings) {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    constexpr int kRaises = -1;
    struct Case {
        QString lines;
        int type;
        QString source, user, pwd, proj;
    };
    const Case cases[] = {
        {"", 0, "127.0.0.1", "sa", "", exe + "_mgr"},
        {"DBType=1\nDBSource=db.local:5432\nDBUser=vr\nDBProj=vr_dbmng\nDBPwd=" +
             mdlString::EncodeText("口令pw"),
         1, "db.local:5432", "vr", "口令pw", "vr_dbmng"},
        {"DBType=abc", kRaises, "127.0.0.1", "", "", ""}, // not a number: an error, the type unchanged
        {"DBType=1abc", kRaises, "127.0.0.1", "", "", ""},
        {"DBType= 1 ", 1, "127.0.0.1", "sa", "", exe + "_mgr"},
        {"DBType=", 0, "127.0.0.1", "sa", "", exe + "_mgr"},
        {"DBType=0.5", 0, "127.0.0.1", "sa", "", exe + "_mgr"},
        {"DBType=1.5", 2, "127.0.0.1", "sa", "", exe + "_mgr"},
        {"DBPwd=plain", 0, "127.0.0.1", "sa", "", exe + "_mgr"}, // not the transformed text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        writeSysInfo("[DBSet]\n" + c.lines + "\n");
        ASSERT_TRUE(mdlSystem::InitIniInfo());
        gSession.DBType = -1;
        gSession.DBUser.clear();
        gSession.DBPwd.clear();
        gSession.DBProj.clear();
        if (c.type == kRaises) {
            EXPECT_THROW(mdlSystem::ReadDbConfig(), vb::VbError);
        } else {
            mdlSystem::ReadDbConfig();
        }
        EXPECT_EQ(gSession.DBType, c.type);
        EXPECT_EQ(gSession.DBSource, c.source);
        EXPECT_EQ(gSession.DBUser, c.user);
        EXPECT_EQ(gSession.DBPwd, c.pwd);
        EXPECT_EQ(gSession.DBProj, c.proj);
    }
}

TEST_F(RunInfoTest, ReadDbConfigWithoutTheFileObjectThrows) {
    EXPECT_ANY_THROW(mdlSystem::ReadDbConfig());
}

} // namespace
