// The main window's minute timers: a server session taken over by another computer is told and
// ends at once; the daily web page.
#include "accounts/accounts_fixture.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/settings_store.h"
#include "shell/extern_programs.h"
#include "security/frm_login.h"
#include "shell/frm_main.h"
#include "support/test_dirs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using apptest::AppFolder;
using apptest::ProgramEnded;

namespace {

// A window with work that is not saved yet refuses to close.
class WorkWindow : public QWidget {
public:
    bool unsaved = false;
    // Counts refused close events as well as accepted ones, so zero proves the window was never
    // asked.
    int closeAsked = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++closeAsked;
        if (unsaved)
            e->ignore();
        else
            e->accept();
    }
};

// Prepares what OpenFile needs: the account set file, the session values and one scripted login.
// Declare it before the frmMain: locals are destroyed in reverse order, so the window goes before
// the connection is released here.
struct SessionFolder : AppFolder {
    SessionFolder() : AppFolder(1) {
        QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"),
                    data + QStringLiteral("/tmpvr.sys"));
        mdlLinks::App().mainWindow = nullptr;
        // This time is also the key of the session's own log row, which ownResult() looks up as
        // BillCode. The rival row the tests insert has a later time, 09:00:00, and another
        // address, 10.0.0.9.
        gSession.LoginTime = QStringLiteral("2024-05-06 07:08:09");
        gSession.LocalIP = QStringLiteral("10.0.0.7");
        // Keeps the operation log, so that the login leaves the row ownResult() reads.
        gSettings.AutoLog = 1;
        script.steps.push_back([](QDialog& d) {
            auto* login = qobject_cast<frmLogin*>(&d);
            ASSERT_TRUE(login);
            login->cmbUserID->setEditText(QStringLiteral("Admin"));
            login->txtPwd->clear();
            QTest::mouseClick(login->cmdOK, Qt::LeftButton);
        });
    }
    ~SessionFolder() { gSession.DbConn.reset(); }
    // Gives '1' while the session counts as open and '0' once a takeover has ended it. DbConn must
    // be set, so call it only after OpenFile has connected.
    QString ownResult() const {
        return gSession.DbConn
            ->Scalar(QStringLiteral("Select Resultion From Sys_Log Where BillCode=?"), {gSession.LoginTime})
            .toString();
    }
};

TEST(FrmMainSession, TheCheckTicksEveryMinuteOnServerSessionsOnly) {
    SessionFolder folder;
    frmMain w;
    ASSERT_TRUE(w.timDog);
    EXPECT_EQ(w.timDog->objectName(), QStringLiteral("timDog"));
    EXPECT_EQ(w.timDog->interval(), 60000);
    EXPECT_TRUE(w.timDog->isActive());
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    ASSERT_EQ(folder.ownResult(), QStringLiteral("1"));
    // A second open login of the same user from another address, the same row that ends a server
    // session in the next test. Here it must change nothing.
    ASSERT_TRUE(gSession.DbConn->ExecuteP(
        QStringLiteral("Insert Into Sys_Log (ID, BillCode, LoginUserName, ComputerIP, Resultion, Action) "
                       "Values (9001, '2024-05-06 09:00:00', 'Admin', '10.0.0.9', '1', 'Login')"),
        {}));
    const int before = folder.boxes.Count();
    w.timDog_Timer(); // a single-user account set is never checked
    EXPECT_EQ(folder.boxes.Count(), before);
    EXPECT_EQ(folder.ownResult(), QStringLiteral("1"));

    gSession.DBType = 1;
    // The rival row is still in the log and DBType now says server, so this flag alone holds the
    // check back.
    w.mLoggedIn = false; // nobody logged in yet: nothing to check
    w.timDog_Timer();
    EXPECT_EQ(folder.boxes.Count(), before);
    gSession.DBType = 0;
}

TEST(FrmMainSession, ATakenOverSessionEndsAtOnce) {
    SessionFolder folder;
    frmMain w;
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    w.show();
    gSession.DBType = 1; // the rule is the server's; the account set here is a file
    const int before = folder.boxes.Count();
    w.timDog_Timer(); // nobody else has logged in
    EXPECT_EQ(folder.boxes.Count(), before);

    ASSERT_TRUE(gSession.DbConn->ExecuteP(
        QStringLiteral("Insert Into Sys_Log (ID, BillCode, LoginUserName, ComputerIP, Resultion, Action) "
                       "Values (9001, '2024-05-06 09:00:00', 'Admin', '10.0.0.9', '1', 'Login')"),
        {}));
    WorkWindow editor;
    editor.show();
    editor.unsaved = true;
    // Told, marked ended and gone: no window is asked, no question, no logout row.
    try {
        w.timDog_Timer();
        // Reached only if the tick returns normally; the end of the program arrives here as a
        // ProgramEnded exception.
        ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.code, 0);
    }
    ASSERT_EQ(folder.boxes.Count(), before + 1);
    EXPECT_EQ(folder.boxes.LastPrompt(),
              QStringLiteral("系统检测到用户名【Admin】,在IP=[10.0.0.9]上登录！您将被迫下线！"));
    EXPECT_EQ(folder.ownResult(), QStringLiteral("0"));
    // The editor would have refused, but it got no close event, so unsaved work cannot hold up the
    // forced end.
    EXPECT_EQ(editor.closeAsked, 0);
    EXPECT_EQ(gSession.DbConn->Scalar(QStringLiteral("Select Count(*) From Sys_Log Where BillCode='LoginOut'"))
                  .toInt(),
              0);
    gSession.DBType = 0;
}

// The web page opens at the third minute, once a day.
TEST(FrmMainSession, TheWebPageOpensAtTheThirdMinuteOnceADay) {
    SessionFolder folder;
    QStringList opened;
    auto keep = mdlSystem::Extern().openTarget;
    // The lambda refers to the local list, so the kept opener has to be put back before the test
    // returns.
    mdlSystem::Extern().openTarget = [&](const QString& t) {
        opened << t;
        return true;
    };
    gSession.URL = QStringLiteral("http://example.com/news");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const QString& stored : {QStringLiteral("2010-10-01"), today}) {
        SCOPED_TRACE(stored.toStdString());
        opened.clear();
        mdlReg::SaveRegSetting(QStringLiteral("ShowDate"), stored);
        frmMain w;
        // With 2010-10-01 stored, the count is 0 at minutes 1 and 2, then stays 1 from minute 3 to
        // 5. With today stored it stays 0 throughout. The new window in each round starts its
        // minutes afresh.
        for (int minute = 1; minute <= 5; ++minute) {
            w.timUpdate_Timer();
            EXPECT_EQ(opened.size(), minute >= 3 && stored != today ? 1 : 0) << minute;
        }
        EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ShowDate"), QString()).toString(), today);
    }
    mdlSystem::Extern().openTarget = keep;
}

} // namespace
