#pragma once
// The main window's tests: a program folder of their own (accounts_fixture.h), rights set by hand
// in the permission cache, and a record list window that writes down the ids it receives.
#include "accounts/accounts_fixture.h"
#include "app/kept_reads.h"
#include "app/sys_parms.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/db/schema_def.h"
#include "security/frm_login.h"
#include "security/perm_cache.h"
#include "shell/command_layout.h"
#include "shell/doc_window.h"
#include "shell/frm_main.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <map>

namespace shelltest {

// The rights of the session's user: each id with its permission string. Those ids and the ids of
// `treeOnly` are in the rights tree; a tree id without a string is allowed only to the
// administrator, and an id outside the tree to everyone.
inline void SetRights(bool admin, const std::map<long, QString>& rights,
                      std::initializer_list<long> treeOnly = {}) {
    gSession.IsAdmin = admin;
    gSession.PermUserID = gSession.UserID;
    gPermCache = std::make_shared<PermDictionary>();
    for (const auto& [id, perm] : rights) {
        auto p = std::make_shared<clsPerm>();
        p->UserID = gSession.PermUserID;
        p->PermID = id;
        p->PermString = perm;
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(id), p);
        gPermCache->Guarded.insert(id);
    }
    for (long id : treeOnly)
        gPermCache->Guarded.insert(id);
    gPermCache->Loaded = true;
}

// The login dialog's part: the user's name, no password, OK.
inline std::function<void(QDialog&)> LogInAs(const QString& name) {
    return [name](QDialog& d) {
        auto* login = qobject_cast<frmLogin*>(&d);
        ASSERT_TRUE(login);
        login->cmbUserID->setEditText(name);
        login->txtPwd->clear();
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    };
}

class TestDoc : public QWidget, public mdlMainWnd::DocWindow {
public:
    explicit TestDoc(const QString& name = QStringLiteral("frmDocument")) {
        setObjectName(name);
        setWindowTitle(name);
    }
    std::vector<long> ids;
    void WinCmdMsg(long id, const QVariant&, const QVariant&) override { ids.push_back(id); }
    long SoftID() const override { return 106; }
    long GetMsgID() const override { return 0; }
    long GetAuthState() const override { return 0; }
};

// The captions of the standard toolbar's controls, a "|" before each that begins a group.
inline QStringList ToolBarCaptions(CommandBars& bars) {
    QStringList out;
    CommandBar* bar = bars.Item(2);
    for (int i = 1; bar && i <= bar->Count(); ++i)
        out << (bar->Item(i)->BeginGroup ? QStringLiteral("|") : QString()) + bar->Item(i)->Caption;
    return out;
}

// The texts of a Qt toolbar as shown: "|" for a separator, the visible buttons' texts.
inline QStringList ShownToolBar(QToolBar* tb) {
    QStringList out;
    for (QAction* a : tb->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("|");
        else if (a->isVisible())
            out << a->text();
    }
    return out;
}

// An account set of the shipped schema on the test's engine as the session's, in a program folder of
// its own; the user holds every right.
class AccountSetTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder = std::make_unique<apptest::AppFolder>(1);
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        gSession.DbConn = db->conn;
        // A new account set, as after a login: nothing kept of the last test's (another engine's).
        gParmCache.clear();
        mdlKept::Forget();
        apptest::SessionOnEngine(isPg());
        mdlLinks::App().mainWindow = nullptr; // a real main window links itself
        SetRights(true, {});
    }
    void TearDown() override {
        gPermCache.reset();
        gSession.DbConn.reset();
        if (db && db->conn) db->conn->Close();
        folder.reset();
        vrtest::DbTest::TearDown();
    }
    std::unique_ptr<apptest::AppFolder> folder;
};

// The same with the shipped configuration database on the test's engine as gDbSys.
class ConfiguredAccountSetTest : public AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        gDbSys = cfg->conn;
    }
    void TearDown() override {
        gDbSys.reset();
        AccountSetTest::TearDown();
    }
    std::unique_ptr<vrtest::TempDatabase> cfg;
};

} // namespace shelltest
