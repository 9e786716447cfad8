/*
 * Drives two dialogs with simulated keys and mouse clicks, then checks the update of the session's
 * login row against a database. The dlgInputDB tests look at what is accepted, the trimming, the
 * tab order and the Modal result, with window placement kept in a private settings store. The
 * frmLoginDB tests follow the typed values into the ini file and back into gSession, and try the
 * connection test on a real server when PostgreSQL is configured. gSession is global, so a test
 * that relies on one of its fields sets that field first.
 */
#include "accounts/dlg_input_db.h"
#include "accounts/frm_login_db.h"
#include "accounts_fixture.h"
#include "app/account_log.h"
#include "core/password_text.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {
// Types over whatever the box holds. The clear comes first because key clicks insert at the cursor
// and would otherwise add to the preset text.
void retype(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
}

// A settings store of the test's own, so the dialogs' placements land there.
struct SettingsScope {
    // Declared before userStore so that it is destroyed after it: the store's file lies in this
    // directory. The destructor body runs before either member goes, so mdlReg is reset while the
    // file's directory still exists.
    QTemporaryDir dir;
    vrtest::UserStore userStore;
    SettingsScope() {
        // Drops what an earlier test left in mdlReg before the store is pointed at the new file;
        // the registry style path is set last, on top of that store.
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
    }
    ~SettingsScope() {
        mdlReg::ResetForTest();
    }
};
} // namespace

// Each case types into a new dialog and presses OK. The name is checked as typed but handed over
// trimmed, so "  c01 " with " Name " gives "c01" and "Name", while a missing code is simply an
// empty mstrCode.
TEST(DlgInputDB, NameIsRequiredCodeIsNot) {
    SettingsScope settings;
    struct Case {
        QString code, name;
        bool accepted;
        QString wantCode, wantName;
    };
    const Case cases[] = {
        {QString(), QString(), false, {}, {}},
        // Only an empty box is refused: blanks alone pass and give an empty name.
        {QStringLiteral("abc"), QStringLiteral("   "), true, QStringLiteral("abc"), QString()},
        {QString(), QStringLiteral("Main"), true, QString(), QStringLiteral("Main")},
        {QStringLiteral("  c01 "), QStringLiteral(" Name "), true, QStringLiteral("c01"),
         QStringLiteral("Name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MsgBoxCapture boxes;
        dlgInputDB dlg;
        // Empty presets make the typed keys the whole content of both boxes.
        dlg.Init(QStringLiteral("新建"), QString(), QString());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新建"));
        QTest::keyClicks(dlg.txtCode, c.code);
        QTest::keyClicks(dlg.txtName, c.name);
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
        if (c.accepted) {
            EXPECT_EQ(boxes.Count(), 0);
            EXPECT_EQ(dlg.Modal, 1);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.mstrCode, c.wantCode);
            EXPECT_EQ(dlg.mstrName, c.wantName);
        } else {
            // A refusal shows one message, keeps the dialog open and leaves Modal at the 2 that
            // Init gave it, so a caller cannot take it for an OK.
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("名称不能为空!"));
            EXPECT_EQ(boxes.Messages()[0].Icon(), vbExclamation);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.Modal, 2);
            EXPECT_TRUE(dlg.mstrName.isEmpty());
            QApplication::setActiveWindow(&dlg);
            // QWidget::focusWidget names the child that has or would get the focus within this
            // window, so this checks that the refusal takes the user back to the box to be filled.
            EXPECT_EQ(dlg.focusWidget(), dlg.txtName);
        }
    }
}

TEST(DlgInputDB, TabRunsCodeNameCancelOK) {
    SettingsScope settings;
    dlgInputDB dlg;
    dlg.Init(QStringLiteral("分组维护"), QString(), QString());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // QApplication::focusWidget is null while no window of the application is active, and the loop
    // below sends its keys to that widget.
    QApplication::setActiveWindow(&dlg);
    dlg.txtCode->setFocus();
    // Starts after txtCode and ends on it, so the fourth Tab also proves that the order wraps
    // round. Cancel comes before OK.
    QWidget* const expected[] = {dlg.txtName, dlg.cmdCancel, dlg.cmdOK, dlg.txtCode};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST(DlgInputDB, CancelAndInitLeaveModalAtTwo) {
    SettingsScope settings;
    dlgInputDB dlg;
    dlg.Init(QStringLiteral("导入"), QStringLiteral("code"), QStringLiteral("name"));
    EXPECT_EQ(dlg.txtCode->text(), QStringLiteral("code"));
    EXPECT_EQ(dlg.txtName->text(), QStringLiteral("name"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The preset name is not empty, so OK succeeds untouched and puts Modal at 1; without that the
    // next Init would have nothing to reset.
    QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dlg.Modal, 1);
    dlg.Init(QStringLiteral("导入"), QString(), QString()); // each showing starts as cancelled
    EXPECT_EQ(dlg.Modal, 2);
    dlg.show();
    QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.Modal, 2);
    EXPECT_FALSE(dlg.isVisible());
}

// Esc and the close box count as cancel even after an earlier OK; the place the user gave the
// window is where it opens next time.
TEST(DlgInputDB, EveryOtherWayOutIsCancelAndThePlaceIsKept) {
    SettingsScope settings;
    dlgInputDB dlg;
    dlg.Init(QStringLiteral("分组维护"), QStringLiteral(" A1 "), QStringLiteral(" 仓库 "));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("分组维护"));
    // Return in the name box works as OK, and the trimming applies to presets as well as to typed
    // text: " A1 " comes back as "A1".
    QTest::keyClick(dlg.txtName, Qt::Key_Return);
    EXPECT_EQ(dlg.Modal, 1);
    EXPECT_EQ(dlg.mstrCode, QStringLiteral("A1"));
    EXPECT_EQ(dlg.mstrName, QStringLiteral("仓库"));
    // There is no Init between these showings, so the 1 from the last OK is still there and the
    // dialog itself has to turn it into 2.
    dlg.show();
    dlg.close();
    EXPECT_EQ(dlg.Modal, 2);
    dlg.show();
    QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    EXPECT_EQ(dlg.Modal, 1);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Changes the size by a visible amount so that the comparison below cannot pass on the default
    // size.
    dlg.resize(dlg.width() + 40, dlg.height() + 20);
    const QSize moved = dlg.size();
    QTest::keyClick(dlg.txtCode, Qt::Key_Escape);
    EXPECT_EQ(dlg.Modal, 2);
    EXPECT_FALSE(dlg.isVisible());
    // The first dialog still exists here, so the size must have been stored when it was left by
    // Esc, not when it is destroyed.
    dlgInputDB again;
    again.Init(QStringLiteral("分组维护"), QString(), QStringLiteral("x"));
    again.show();
    EXPECT_EQ(again.size(), moved);
}

TEST(FrmLoginDB, ShowsItsControlsAndThePresetsMasked) {
    frmLoginDB dlg;
    Vollex11Conn c;
    c.DataSource = QStringLiteral("db.example:5432");
    c.User = QStringLiteral("sa");
    c.Password = QStringLiteral("pw");
    c.Database = QStringLiteral("vr_dbmng");
    dlg.Init(c);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("数据库连接设置"));
    EXPECT_EQ(dlg.txtServer->text(), c.DataSource);
    EXPECT_EQ(dlg.txtUserName->text(), c.User);
    EXPECT_EQ(dlg.txtPwd->text(), c.Password);
    EXPECT_EQ(dlg.txtDBName->text(), c.Database);
    EXPECT_EQ(dlg.txtPwd->echoMode(), QLineEdit::Password);
    // Two mask characters for the two of "pw"; text() above still returns the plain password.
    EXPECT_EQ(dlg.txtPwd->displayText(), QStringLiteral("**"));
    // The first entry names std::pair so that the list's element type can be deduced; the plain
    // braces after it convert to that type.
    for (auto [name, text] : {std::pair{"cmdTest", "测试连接"},
                              {"cmdApply", "应用(&A)"},
                              {"cmdOK", "确  定"},
                              {"cmdCancel", "取  消"}}) {
        auto* b = dlg.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(text));
    }
    dlg.InitEx(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d"));
    EXPECT_EQ(dlg.txtDBName->text(), QStringLiteral("d"));
    EXPECT_EQ(dlg.Modal, 0); // neither initialiser sets it
}

// Apply and OK save the trimmed boxes with the password transformed, and the session re-reads them.
TEST(FrmLoginDB, ApplyOkAndCancelSaveAsTheyShould) {
    // The four ways through the dialog. Apply saves and stays open with Modal still 0, OK saves
    // and gives 1, Cancel gives 2 without saving, and a Cancel after Apply gives 2 but does not
    // undo what Apply saved.
    enum Button { Apply, Ok, Cancel, ApplyThenCancel };
    for (Button button : {Apply, Ok, Cancel, ApplyThenCancel}) {
        SCOPED_TRACE(int(button));
        // Made anew in each pass, so the Cancel pass can expect a missing DBSource although the OK
        // pass before it saved one.
        AppFolder folder;
        gSession.DBSource = QStringLiteral("old");
        frmLoginDB dlg;
        dlg.InitEx(QStringLiteral("old"), QStringLiteral("sa"), QString(), QStringLiteral("vr_dbmng"));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        retype(dlg.txtServer, QStringLiteral("  10.0.0.5:5433 "));
        retype(dlg.txtUserName, QStringLiteral(" admin"));
        // The quote and the equals sign inside the password must survive the ini file and the
        // decoding; the outer blanks must not.
        retype(dlg.txtPwd, QStringLiteral(" p'a=ss "));
        retype(dlg.txtDBName, QStringLiteral("mgr_db "));
        const bool saves = button != Cancel;
        if (button == Apply || button == ApplyThenCancel) QTest::mouseClick(dlg.cmdApply, Qt::LeftButton);
        if (button == Apply) {
            EXPECT_TRUE(dlg.isVisible());
        }
        if (button == Ok) QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
        if (button == Cancel || button == ApplyThenCancel) QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
        EXPECT_EQ(dlg.Modal, button == Ok ? 1 : button == Apply ? 0 : 2);
        if (!saves) {
            EXPECT_EQ(folder.iniValue(QStringLiteral("DBSource")), QStringLiteral("<missing>"));
            EXPECT_EQ(gSession.DBSource, QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(folder.iniValue(QStringLiteral("DBSource")), QStringLiteral("10.0.0.5:5433"));
        EXPECT_EQ(folder.iniValue(QStringLiteral("DBUser")), QStringLiteral("admin"));
        EXPECT_EQ(folder.iniValue(QStringLiteral("DBProj")), QStringLiteral("mgr_db"));
        // The stored text must not show the password, yet must decode to the trimmed one.
        const QString stored = folder.iniValue(QStringLiteral("DBPwd"));
        EXPECT_FALSE(stored.contains(QStringLiteral("p'a=ss")));
        EXPECT_EQ(mdlString::DecodeText(stored), QStringLiteral("p'a=ss"));
        EXPECT_EQ(folder.iniValue(QStringLiteral("DBType")),
                  QStringLiteral("0")); // not the dialog's to write
        // Re-read into the session.
        EXPECT_EQ(gSession.DBSource, QStringLiteral("10.0.0.5:5433"));
        EXPECT_EQ(gSession.DBUser, QStringLiteral("admin"));
        EXPECT_EQ(gSession.DBPwd, QStringLiteral("p'a=ss"));
        EXPECT_EQ(gSession.DBProj, QStringLiteral("mgr_db"));
    }
}

VR_ENGINE_AWARE_SUITE(FrmLoginDB);

TEST(FrmLoginDB, TestButtonReportsItsThreeOutcomes) {
    bool pg = false;
    // True only if PostgreSQL is among the engines of this run and its server is configured.
    for (auto e : vrtest::TestEngines())
        pg = pg || (e == vdb::Engine::PostgreSQL && vrtest::PgConfigured());
    if (!pg) GTEST_SKIP() << "PostgreSQL run only";
    Vollex11Conn server;
    vrtest::ConfigureServer(server);
    struct Case {
        QString source, database, prefix;
        int icon;
    };
    // The outcomes in order: no server reached, server and database both found, server found but
    // the database missing. Only the first is shown as an exclamation.
    const Case cases[] = {
        {QStringLiteral("127.0.0.1:1"), QStringLiteral("postgres"),
         QStringLiteral("连接服务器错误，请确定PostgreSQL数据库服务器是否开启以及网络连接是否正确!错误信息："),
         vbExclamation},
        {server.DataSource, QStringLiteral("postgres"), QStringLiteral("连接服务器和数据库成功!"),
         vbInformation},
        {server.DataSource, QStringLiteral("no_such_db"),
         QStringLiteral("连接服务器成功，但是数据库no_such_db并不存在，建议先创建数据库！"), vbInformation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        MsgBoxCapture boxes;
        frmLoginDB dlg;
        dlg.InitEx(c.source, server.User, server.Password, c.database);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.cmdTest, Qt::LeftButton);
        ASSERT_EQ(boxes.Count(), 1);
        // Only the start is compared, because the failure message goes on with an error text that
        // varies.
        EXPECT_TRUE(boxes.LastPrompt().startsWith(c.prefix)) << boxes.LastPrompt().toStdString();
        EXPECT_FALSE(server.Password.isEmpty() && boxes.LastPrompt().contains(server.Password));
        EXPECT_EQ(boxes.Messages()[0].Icon(), c.icon);
        EXPECT_TRUE(dlg.isVisible());
    }
}

// The login row of the session is marked; the login time is a bound value, apostrophe and all.
class LoginLog : public vrtest::DbTest {};

TEST_P(LoginLog, MarksOnlyTheSessionsRow) {
    vdb::SchemaDef schema;
    QString error;
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &error))
        << error.toStdString();
    for (const QString& sql :
         vdb::CreateTableSql(*schema.table(QStringLiteral("Sys_Log")), conn().GetEngine()))
        ASSERT_TRUE(conn().Execute(sql)) << conn().LastError().toStdString();
    // Pasted into the statement, the apostrophe would end the literal and the rest would match
    // every row. Row 2 keeping its 0 below shows that the value is bound.
    const QString mine = QStringLiteral("2024-05-06 07:08:09' Or '1'='1");
    const QString other = QStringLiteral("2024-05-06 07:08:10");
    // Both rows start at '0' and carry no user name, so the login time is all that can tell them
    // apart.
    for (auto [id, code] : {std::pair{1, mine}, {2, other}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Sys_Log (ID, BillCode, Resultion) Values (?, ?, '0')"), {id, code}));
    gSession = SessionRecord();
    EXPECT_FALSE(mdlSystem::UpdateLoginLogResult(QStringLiteral("admin"), 1)); // no account set open
    gSession.DbConn = db->conn;
    gSession.LoginTime = mine;
    // Goes both ways, so a 0 is written as well as a 1, and ends on 1, which the check after the
    // loop relies on.
    for (int result : {1, 0, 1}) {
        EXPECT_TRUE(mdlSystem::UpdateLoginLogResult(QStringLiteral("admin"), result));
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=1")).toString(),
                  QString::number(result));
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=2")).toString(),
                  QStringLiteral("0"));
    }
    gSession.LoginTime = QStringLiteral("1999-01-01 00:00:00"); // no such row: nothing changes, no error
    // Writes 0 while row 1 holds 1, so a wrong match would show.
    EXPECT_TRUE(mdlSystem::UpdateLoginLogResult(QString(), 0));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Resultion From Sys_Log Where ID=1")).toString(),
              QStringLiteral("1"));
    // Removes the table so that the next update fails in the database, with the connection still
    // open.
    conn().Execute(QStringLiteral("Drop Table Sys_Log"));
    EXPECT_FALSE(mdlSystem::UpdateLoginLogResult(QString(), 1)); // a failure is only the result
    // Lets go of the fixture's connection and the login time, so that later tests do not find them
    // in the global session.
    gSession = SessionRecord();
}

VR_INSTANTIATE_DB_TEST(LoginLog);
