#include "accounts/dlg_input_db.h"
#include "accounts/frm_login_db.h"
#include "accounts_fixture.h"
#include "app/run_info.h"
#include "core/password_text.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "support/wait.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <gtest/gtest.h>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

// Writes a row into a manager file, so a later copy over it would be noticed.
void markManagerFile(const QString& file) {
    Vollex11Conn c;
    c.DataSource = file;
    ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
    ASSERT_TRUE(c.ExecuteP(QStringLiteral("Insert Into DBList (DBName, ChineseName) Values (?, ?)"),
                           {QStringLiteral("mark"), QStringLiteral("标记")}));
}

int managerRows(const QString& file) {
    Vollex11Conn c;
    c.DataSource = file;
    if (!c.Open()) return -1;
    return c.Scalar(QStringLiteral("Select Count(*) From DBList")).toInt();
}

bool serverRun() {
    for (auto e : vrtest::TestEngines())
        if (e == vdb::Engine::PostgreSQL) return vrtest::PgConfigured();
    return false;
}

} // namespace

VR_ENGINE_AWARE_SUITE(ShowWzdFile);
VR_ENGINE_AWARE_SUITE(ConnectDBMng);

// Single-user edition, default account set: the manager file is made from the shipped one when it
// is missing, kept when present, and the main window opens the account set of kind 0.
TEST(ShowWzdFile, SingleUserOpensTheDefaultAccountSet) {
    struct Case {
        int runInfo;
        bool present;
        bool readOnlySource;
        bool openResult;
    };
    for (const Case& c : {Case{1, false, false, true}, Case{1, true, false, false},
                          Case{0, false, true, true}, Case{0, true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "run mode " << c.runInfo << " present " << c.present);
        AppFolder folder(c.runInfo);
        folder.link.openResult = c.openResult;
        const QString file = mdlSystem::DbMngFile();
        EXPECT_EQ(QFileInfo(file).fileName(),
                  c.runInfo == 1 ? QStringLiteral("dbmngtest.sys") : QStringLiteral("dbmng.sys"));
        if (c.runInfo == 1)
            EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder.data).absoluteFilePath());
        else
            EXPECT_EQ(QFileInfo(file).absolutePath(),
                      QDir(folder.work).absoluteFilePath(QStringLiteral("Data")));
        if (c.present) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            ASSERT_TRUE(QFile::copy(mdlSystem::DbMngSourceFile(), file));
            markManagerFile(file);
        }
        if (c.readOnlySource) QFile::setPermissions(mdlSystem::DbMngSourceFile(), QFileDevice::ReadOwner);

        EXPECT_EQ(mdlSystem::ShowWzdFile(false), c.openResult);

        EXPECT_EQ(folder.link.kinds, std::vector<int>{0});
        // The connecting caption stays while the main window logs the user in.
        EXPECT_EQ(folder.link.progressAtOpen, std::vector<QString>{QStringLiteral("正在连接数据库，请稍候...")});
        EXPECT_EQ(folder.boxes.Count(), 0) << folder.boxes.LastPrompt().toStdString();
        ASSERT_TRUE(QFileInfo::exists(file));
        EXPECT_TRUE(QFileInfo(file).isWritable());
        EXPECT_EQ(managerRows(file), c.present ? 1 : 0); // a present file is not copied over
        ASSERT_TRUE(gSession.DbMngConn);
        EXPECT_TRUE(gSession.DbMngConn->IsOpen());
        EXPECT_EQ(gSession.DbMngConn->DataSource, file);
        EXPECT_EQ(folder.link.captions.front(), QStringLiteral("正在连接数据库，请稍候..."));
        EXPECT_TRUE(folder.link.progress.isEmpty()); // the finish clears it
    }
}

TEST(ShowWzdFile, SingleUserWithoutAnyManagerFileSaysSoAndOpensNothing) {
    AppFolder folder(1, false);
    EXPECT_FALSE(mdlSystem::ShowWzdFile(false));
    EXPECT_TRUE(folder.link.kinds.empty());
    ASSERT_EQ(folder.boxes.Count(), 1);
    EXPECT_EQ(folder.boxes.Messages()[0].prompt,
              mdlSystem::DbMngFile() + QStringLiteral(" 文件丢失，请修复或重新安装！"));
    EXPECT_EQ(folder.boxes.Messages()[0].Icon(), vbCritical);
}

// With the manager window: its result decides between opening the chosen account set and the end.
TEST(ShowWzdFile, ManagerWindowResultOpensOrEnds) {
    for (int modalResult : {2, 0, 1}) {
        SCOPED_TRACE(modalResult);
        AppFolder folder(1);
        int shown = 0;
        mdlLinks::Accounts().showWzdFileWindow = [&] {
            ++shown;
            EXPECT_TRUE(gSession.DbMngConn && gSession.DbMngConn->IsOpen()); // the list can be read
            return modalResult;
        };
        bool ended = false;
        bool result = false;
        try {
            result = mdlSystem::ShowWzdFile(true);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(ended, modalResult != 2);
        EXPECT_EQ(result, modalResult == 2);
        EXPECT_EQ(folder.link.kinds.size(), modalResult == 2 ? 1u : 0u);
    }
}

TEST(ShowWzdFile, ManagerWindowUnsetCountsAsClosedWithoutAnAccountSet) {
    AppFolder folder(1);
    EXPECT_THROW(mdlSystem::ShowWzdFile(true), ProgramEnded);
    EXPECT_TRUE(folder.link.kinds.empty());
}

TEST(ShowWzdFile, UnreadableManagerFileEndsWhenTheManagerIsAsked) {
    AppFolder folder(1);
    QDir().mkpath(QFileInfo(mdlSystem::DbMngFile()).absolutePath());
    QFile junk(mdlSystem::DbMngFile());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Not a database: with the manager window asked for, the open fails and the program ends; the
    // driver may open the file lazily, in which case the window's list read fails instead.
    bool ended = false;
    mdlLinks::Accounts().showWzdFileWindow = [] { return 0; };
    try {
        mdlSystem::ShowWzdFile(true);
    } catch (const ProgramEnded&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(folder.link.kinds.empty());
}

// A manager file that will not open is told in the fixed words alone, with no reason after them, and
// leaves no line in the error log; the program ends.
TEST(ShowWzdFile, AManagerFileThatWillNotOpenIsToldInFixedWords) {
    AppFolder folder(1);
    // A folder where the file belongs: there, so nothing is copied over it, and no database opens.
    ASSERT_TRUE(QDir().mkpath(mdlSystem::DbMngFile()));
    mdlLinks::Accounts().showWzdFileWindow = [] { return 0; };
    EXPECT_THROW(mdlSystem::ShowWzdFile(true), ProgramEnded);
    ASSERT_EQ(folder.boxes.Count(), 1);
    EXPECT_EQ(folder.boxes.Messages()[0].prompt, QStringLiteral("打开系统文件失败,请确认是否安装好！"));
    EXPECT_EQ(folder.boxes.Messages()[0].Icon(), vbExclamation);
    QFile log(QDir(folder.bin).filePath(QStringLiteral("Log/ErrorOper.log")));
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_TRUE(logged.isEmpty()) << vb::FromCP936(logged).toStdString();
    EXPECT_TRUE(folder.link.kinds.empty());
}

// ---- network edition, against the private PostgreSQL server ----

namespace {

struct ServerFolder : AppFolder {
    Vollex11Conn server; // the right settings
    ServerFolder() : AppFolder(1) {
        vrtest::ConfigureServer(server);
        gSession.DBType = 1;
        iniDoc::WriteValue(ini, QStringLiteral("DBSet"), QStringLiteral("DBType"), QStringLiteral("1"));
    }
    void rightSettings() {
        gSession.DBSource = server.DataSource;
        gSession.DBUser = server.User;
        gSession.DBPwd = server.Password;
    }
    void wrongSettings() {
        gSession.DBSource = QStringLiteral("127.0.0.1:1"); // nothing listens there
        gSession.DBUser = server.User;
        gSession.DBPwd = QStringLiteral("secret'pw");
    }
    // Types the right settings into the connection dialog and clicks OK.
    std::function<void(QDialog&)> typeRightSettings(const QString& dbName) {
        return [this, dbName](QDialog& d) {
            auto* dlg = qobject_cast<frmLoginDB*>(&d);
            ASSERT_TRUE(dlg);
            // The stored settings and the manager database's name are shown.
            EXPECT_EQ(dlg->txtServer->text(), QStringLiteral("127.0.0.1:1"));
            EXPECT_EQ(dlg->txtPwd->text(), QStringLiteral("secret'pw"));
            EXPECT_EQ(dlg->txtDBName->text(), gSession.DBProj);
            dlg->txtServer->clear();
            QTest::keyClicks(dlg->txtServer, QStringLiteral(" ") + server.DataSource + QStringLiteral(" "));
            dlg->txtUserName->clear();
            QTest::keyClicks(dlg->txtUserName, server.User);
            dlg->txtPwd->clear();
            QTest::keyClicks(dlg->txtPwd, server.Password);
            dlg->txtDBName->clear();
            QTest::keyClicks(dlg->txtDBName, dbName);
            QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
        };
    }
};

void dropDatabase(const QString& name) {
    Vollex11Conn s;
    vrtest::ConfigureServer(s);
    if (s.Open()) s.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
}

QString uniqueName(const char* prefix) {
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
}

} // namespace

#define REQUIRE_SERVER()                                                                                     \
    if (!serverRun()) GTEST_SKIP() << "PostgreSQL run only"

TEST(ConnectDBMng, StoredSettingsReachTheServerWithoutTheDialog) {
    REQUIRE_SERVER();
    ServerFolder folder;
    folder.rightSettings();
    gSession.DbMngConn = std::make_shared<Vollex11Conn>();
    gSession.DbMngConn->DBType = 1;
    EXPECT_TRUE(mdlSystem::ConnectDBMng(false));
    EXPECT_TRUE(gSession.DbMngConn->IsOpen());
    EXPECT_EQ(folder.script.shown, 0);
}

TEST(ConnectDBMng, WrongSettingsThenTheDialog) {
    REQUIRE_SERVER();
    struct Case {
        bool typeRight; // else the dialog is cancelled
        bool opened;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        ServerFolder folder;
        folder.wrongSettings();
        gSession.DBProj = QStringLiteral("vr_dbmng");
        gSession.DbMngConn = std::make_shared<Vollex11Conn>();
        gSession.DbMngConn->DBType = 1;
        EXPECT_FALSE(mdlSystem::ConnectDBMng(false));
        gSession.DbMngConn->Database = gSession.DBProj;
        if (c.typeRight)
            folder.script.steps.push_back(folder.typeRightSettings(QStringLiteral("vr_dbmng")));
        else
            folder.script.steps.push_back([](QDialog& d) {
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            });
        EXPECT_EQ(mdlSystem::ConnectDBMng(true), c.opened);
        EXPECT_EQ(folder.script.shown, 1);
        if (!c.typeRight) {
            EXPECT_EQ(folder.iniValue(QStringLiteral("DBSource")),
                      QStringLiteral("<missing>")); // nothing saved
            continue;
        }
        // Saved, re-read, and the connection made to the maintenance database with trimmed values.
        EXPECT_EQ(folder.iniValue(QStringLiteral("DBSource")), folder.server.DataSource);
        EXPECT_NE(folder.iniValue(QStringLiteral("DBPwd")), folder.server.Password); // never in clear
        EXPECT_EQ(mdlString::DecodeText(folder.iniValue(QStringLiteral("DBPwd"))), folder.server.Password);
        EXPECT_EQ(gSession.DBSource, folder.server.DataSource);
        EXPECT_EQ(gSession.DBPwd, folder.server.Password);
        EXPECT_EQ(gSession.DBProj, QStringLiteral("vr_dbmng"));
        EXPECT_EQ(gSession.DbMngConn->Database, QStringLiteral("master"));
        EXPECT_TRUE(gSession.DbMngConn->IsOpen());
    }
}

// Unreachable server, dialog cancelled: the warning, then the switch question.
TEST(ShowWzdFile, UnreachableServerOffersTheSingleUserEdition) {
    REQUIRE_SERVER();
    for (int answer : {vbYes, vbNo}) {
        SCOPED_TRACE(answer);
        ServerFolder folder;
        folder.wrongSettings();
        folder.boxes.Queue({vbOK, answer});
        bool ended = false;
        bool result = false;
        try {
            result = mdlSystem::ShowWzdFile(false);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(folder.script.shown, 1); // the settings dialog, closed without OK
        ASSERT_EQ(folder.boxes.Count(), 2);
        const auto& warning = folder.boxes.Messages()[0];
        EXPECT_TRUE(warning.prompt.startsWith(QStringLiteral(
            "连接服务器错误，请确定PostgreSQL数据库服务器是否开启以及网络连接是否正确!\r\n\r\n错误信息：")));
        EXPECT_GT(warning.prompt.size(), 48); // the engine's reason follows
        EXPECT_FALSE(warning.prompt.contains(QStringLiteral("secret'pw")));
        EXPECT_EQ(warning.Icon(), vbExclamation);
        const auto& question = folder.boxes.Messages()[1];
        EXPECT_EQ(question.ButtonSet(), vbYesNo);
        EXPECT_TRUE(question.prompt.endsWith(QStringLiteral("单击是自动转为单机版，单击否将退出程序")));
        EXPECT_EQ(ended, answer == vbNo);
        if (answer == vbYes) {
            EXPECT_EQ(gSession.DBType, 0);
            EXPECT_EQ(folder.iniValue(QStringLiteral("DBType")), QStringLiteral("1")); // the file untouched
            EXPECT_TRUE(result); // the single-user branch opened the default account set
            EXPECT_EQ(folder.link.kinds, std::vector<int>{0});
            EXPECT_EQ(gSession.DbMngConn->DBType, 0);
            EXPECT_TRUE(QFileInfo::exists(mdlSystem::DbMngFile()));
        } else {
            EXPECT_TRUE(folder.link.kinds.empty());
        }
    }
}

// Wrong stored settings corrected in the dialog; the manager database exists already.
TEST(ShowWzdFile, CorrectedSettingsReachAnExistingManagerDatabase) {
    REQUIRE_SERVER();
    ServerFolder folder;
    const QString name = uniqueName("vrt_mng");
    {
        Vollex11Conn s;
        vrtest::ConfigureServer(s);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Execute(QStringLiteral("CREATE DATABASE ") + name));
    }
    folder.wrongSettings();
    folder.script.steps.push_back(folder.typeRightSettings(name));
    mdlLinks::Accounts().showWzdFileWindow = [&] {
        EXPECT_EQ(gSession.DbMngConn->Database, name);
        return gSession.DbMngConn->IsOpen() ? 2 : 0;
    };
    EXPECT_TRUE(mdlSystem::ShowWzdFile(false));
    EXPECT_EQ(folder.boxes.Count(), 0) << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(gSession.DBProj, name);
    EXPECT_EQ(folder.link.kinds, std::vector<int>{0});
    gSession.DbMngConn->Close();
    dropDatabase(name);
}

// Logged in on a server: before the main window opens the module's list, three sessions on the
// account set's database are started for the list's worker, each having read the lookup lists.
TEST(ShowWzdFile, TheLoginStartsTheFirstListsSessions) {
    REQUIRE_SERVER();
    ServerFolder folder;
    folder.rightSettings();
    const QString name = uniqueName("vrt_mng");
    {
        Vollex11Conn s;
        vrtest::ConfigureServer(s);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Execute(QStringLiteral("CREATE DATABASE ") + name));
    }
    gSession.RunInfo = 0;
    gSession.DBProj = name;
    mdlGridEx::QueryRows::CloseIdleConnections();
    vrtest::TempDatabase account(vdb::Engine::PostgreSQL);
    ASSERT_TRUE(account.ok()) << account.error.toStdString();
    ASSERT_TRUE(account.conn->Execute(QStringLiteral("Create Table Pub_TypeList (ID integer, Code text)")));
    mdlLinks::Accounts().showWzdFileWindow = [&] {
        gSession.DbConn = account.conn; // the manager window's login
        return 2;
    };
    EXPECT_TRUE(mdlSystem::ShowWzdFile(false)) << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(folder.link.kinds, std::vector<int>{0});
    const auto started = [&] {
        auto rs = account.conn->OpenRecordset(QStringLiteral(
            "Select Count(*) From pg_stat_activity Where datname = current_database() "
            "And pid <> pg_backend_pid() And query Like '%Pub_TypeList Where 1=0%'"));
        return rs ? rs->Fields(0).Value().toInt() : -1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return started() == 3; }, vrtest::kWaitMs)) << started();
    mdlGridEx::QueryRows::CloseIdleConnections();
    gSession.DbConn.reset();
    gSession.DbMngConn->Close();
    dropDatabase(name);
}

// The manager database is missing: it is made on the server from the schema under the typed code.
TEST(ShowWzdFile, MissingManagerDatabaseIsMadeOnTheServer) {
    REQUIRE_SERVER();
    ServerFolder folder;
    folder.rightSettings();
    gSession.RunInfo = 0;
    const QString name = uniqueName("vrt_new");
    gSession.DBProj = name;
    folder.boxes.Queue({vbOK});
    folder.script.steps.push_back([&](QDialog& d) {
        auto* dlg = qobject_cast<dlgInputDB*>(&d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("创建项目库"));
        EXPECT_EQ(dlg->txtCode->text(), name);
        EXPECT_TRUE(dlg->txtName->text().isEmpty());
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton); // refused: the name box is empty
        EXPECT_TRUE(dlg->isVisible());
        QTest::keyClicks(dlg->txtName, QStringLiteral("Manager"));
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    });
    mdlLinks::Accounts().showWzdFileWindow = [&] {
        // The manager window reads the new, empty list.
        auto rs = gSession.DbMngConn->OpenRecordset(QStringLiteral("Select * From DBList"));
        EXPECT_TRUE(rs && rs->EOF_());
        return 2;
    };
    EXPECT_TRUE(mdlSystem::ShowWzdFile(true));
    std::vector<QString> prompts;
    for (const auto& m : folder.boxes.Messages())
        prompts.push_back(m.prompt);
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0],
              QStringLiteral("已经连接上远程PostgreSQL数据库服务器，但是未创建项目库,单击确定创建项目库!"));
    EXPECT_EQ(prompts[1], QStringLiteral("名称不能为空!"));
    EXPECT_EQ(prompts[2], QStringLiteral("已经成功创建项目库！"));
    EXPECT_EQ(gSession.DbMngConn->Database, name);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("DBProj")).toString(), name);
    EXPECT_EQ(folder.iniValue(QStringLiteral("DBProj")), name);
    EXPECT_TRUE(gSession.DbMngConn->IsExistTable(QStringLiteral("DBList")));
    gSession.DbMngConn->Close();
    dropDatabase(name);
}

TEST(ShowWzdFile, DecliningOrCancellingTheManagerDatabase) {
    REQUIRE_SERVER();
    struct Case {
        int question; // answer to the creation question
        bool ended;   // else ShowWzdFile returns false
    };
    for (const Case& c : {Case{vbCancel, true}, Case{vbOK, false}}) {
        ServerFolder folder;
        folder.rightSettings();
        const QString name = uniqueName("vrt_none");
        gSession.RunInfo = 0;
        gSession.DBProj = name;
        folder.boxes.Queue({c.question});
        folder.script.steps.push_back([](QDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        bool ended = false;
        bool result = true;
        try {
            result = mdlSystem::ShowWzdFile(true);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ended);
        if (!c.ended) {
            EXPECT_FALSE(result);
        }
        EXPECT_TRUE(folder.link.kinds.empty());
        Vollex11Conn s;
        vrtest::ConfigureServer(s);
        ASSERT_TRUE(s.Open());
        EXPECT_FALSE(s.IsExistDB(name));
    }
}

TEST(ShowWzdFile, RunModeOneUsesTheFixedManagerDatabaseName) {
    REQUIRE_SERVER();
    ServerFolder folder;
    folder.rightSettings();
    gSession.DBProj = QStringLiteral("from_the_ini");
    folder.boxes.Queue({vbCancel}); // do not make it
    try {
        mdlSystem::ShowWzdFile(true);
    } catch (const ProgramEnded&) {
    }
    EXPECT_EQ(gSession.DBProj, QStringLiteral("vr_dbmng"));
}
