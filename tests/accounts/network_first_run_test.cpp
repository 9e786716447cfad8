// The network edition as a new user first meets it: the shipped run-information file pointed at a
// server, nothing on that server yet. The manager database and an account set are made through the
// windows, and the account set opens with a login.
#include "account_set_test_support.h"
#include "accounts/accounts_links.h"
#include "accounts/dlg_wzd_file.h"
#include "app/run_info.h"
#include "app/sys_db.h"
#include "core/password_text.h"
#include "data/grid_disp.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/codepage.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QToolBar>

using apptest::AppFolder;

namespace {

// The fixed names of run mode 1: the manager database, the first proposed code, the working database.
const QStringList kRunModeOneDatabases = {QStringLiteral("vr_dbmng"), QStringLiteral("vr_tmpdata"),
                                          QStringLiteral("tmpvr")};

void dropRunModeOneDatabases() {
    Vollex11Conn s;
    vrtest::ConfigureServer(s);
    if (!s.Open()) return;
    for (const QString& name : kRunModeOneDatabases)
        s.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

bool pgRun() {
    for (auto e : vrtest::TestEngines())
        if (e == vdb::Engine::PostgreSQL) return vrtest::PgConfigured();
    return false;
}

} // namespace

VR_ENGINE_AWARE_SUITE(NetworkFirstRun);

TEST(NetworkFirstRun, ShippedSettingsCreateAndOpenAnAccountSet) {
    if (!pgRun()) GTEST_SKIP() << "PostgreSQL run only";
    dropRunModeOneDatabases();
    AppFolder folder(1);
    // The shipped file, with the edition and the server set as the README has the user do.
    QFile::remove(folder.ini);
    ASSERT_TRUE(QFile::copy(vrtest::SourcePath("/resources/SysInfo.ini"), folder.ini));
    QFile::setPermissions(folder.ini, QFile::permissions(folder.ini) | QFileDevice::WriteOwner);
    Vollex11Conn server;
    vrtest::ConfigureServer(server);
    const auto set = [&](const char* key, const QString& value) {
        iniDoc::WriteValue(folder.ini, QStringLiteral("DBSet"), QString::fromLatin1(key), value);
    };
    set("DBType", QStringLiteral("1"));
    set("DBSource", server.DataSource);
    set("DBUser", server.User);
    set("DBPwd", mdlString::EncodeText(server.Password));
    ASSERT_TRUE(mdlSystem::InitIniInfo());
    mdlSystem::ReadDbConfig();
    ASSERT_EQ(gSession.RunInfo, 1);
    ASSERT_EQ(gSession.DBType, 1);

    // What the manager window needs of the configuration, and the goods library of a new account set.
    const QString cfg = folder.dir.filePath(QStringLiteral("vrcfg.sys"));
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfg));
    QFile::setPermissions(cfg, QFile::permissions(cfg) | QFileDevice::WriteOwner);
    gDbSys = std::make_shared<Vollex11Conn>();
    gDbSys->DataSource = cfg;
    ASSERT_TRUE(gDbSys->Open());
    gGridDispCache.Clear();
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/vrMtl.mtl"),
                            folder.data + QStringLiteral("/vrMtl.mtl")));
    gSoftParm.DftDBMtlFile = QStringLiteral("vrMtl.mtl");
    mdlLinks::Accounts().showWzdFileWindow = mdlSystem::ShowDlgWzdFile;

    // Questions: make the manager database, its success, make the first account set, its success.
    folder.boxes.Queue({vbOK, vbOK, vbOK, vbOK});
    const auto nameDialog = [](const QString& name) {
        return [name](QDialog& d) {
            auto& dlg = dynamic_cast<dlgInputDB&>(d);
            dlg.txtName->setFocus();
            dlg.txtName->insert(name);
            QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
        };
    };
    folder.script.steps.push_back(nameDialog(QStringLiteral("项目库")));
    folder.script.steps.push_back(nameDialog(QStringLiteral("一号车间")));
    folder.script.steps.push_back([](QDialog& d) {
        auto& w = dynamic_cast<dlgWzdFile&>(d);
        FlexGrid* g = w.grdPage;
        ASSERT_EQ(g->Rows(), g->FixedRows() + 1);
        g->SetRow(g->FixedRows());
        QTest::mouseClick(w.tbrTop->widgetForAction(w.Button(QStringLiteral("OK"))), Qt::LeftButton);
    });
    folder.script.steps.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<frmLogin&>(d);
        dlg.cmbUserID->lineEdit()->setText(QStringLiteral("Admin"));
        dlg.txtPwd->clear();
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    });

    const bool opened = mdlSystem::ShowWzdFile(false);
    std::string prompts;
    for (const auto& m : folder.boxes.Messages())
        prompts += m.prompt.toStdString() + " | ";
    EXPECT_TRUE(opened) << prompts;
    EXPECT_EQ(folder.script.shown, 4) << prompts;
    EXPECT_EQ(folder.boxes.Count(), 4) << prompts;
    EXPECT_EQ(folder.link.kinds, std::vector<int>{0});
    ASSERT_TRUE(gSession.DbConn && gSession.DbConn->IsOpen()) << prompts;
    // Run mode 1 works in the working database, made from the template on first use.
    EXPECT_EQ(gSession.DbConn->Database, QStringLiteral("tmpvr"));
    EXPECT_TRUE(gSession.DbConn->IsExistTable(QStringLiteral("Sys_Users")));
    EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));
    EXPECT_EQ(gSession.DBChineseName, QStringLiteral("一号车间"));
    EXPECT_EQ(gSession.DbMngConn->Database, QStringLiteral("vr_dbmng"));
    EXPECT_EQ(gSession.DbMngConn->Scalar(QStringLiteral("Select DBName From DBList")).toString(),
              QStringLiteral("vr_tmpdata"));
    // A start that went as it should leaves one error line: the trace of the shipped ShowDebug=1.
    ASSERT_EQ(gSession.ShowDebug, 1);
    QFile log(folder.bin + QStringLiteral("/Log/ErrorOper.log"));
    const QString logged = vb::FromCP936(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    const QStringList lines = logged.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << logged.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("mdlSystemShowWzdFile(开始连接 ConnectDBMng)")))
        << logged.toStdString();

    gSession.DbConn->Close();
    gSession.DbMngConn->Close();
    gSession.DbConn.reset();
    gSession.DbMngConn.reset();
    gPermCache.reset();
    gGridDispCache.Clear();
    gDbSys.reset();
    gSoftParm = SoftParmRecord();
    dropRunModeOneDatabases();
}
