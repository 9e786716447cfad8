/*
 * Gives a security test a database of its own and points the process-wide state that the security
 * code reads at it. SetUp fills the tables in one of two ways, then sets the application path, the
 * settings store, the gSession fields and the permission cache; TearDown drops the connection, the
 * cache and the paths again so that later tests do not meet them. The admin fixture builds on this
 * with a real login. A derived SetUp has to call the base one first and stop if that was skipped
 * or failed.
 */
#pragma once
// An account set for the login and permission tests: the template's tables, with or without its
// default rows, open as the session's account set, and a private settings store and log folder.
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/tree_index.h"
#include "platform/db/schema_def.h"
#include "security/password_hash.h"
#include "security/perm_cache.h"
#include "security/user_login.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace sectest {

class SecurityDbTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    vrtest::UserStore userStore;
    // SetUp asks this before and after the base SetUp, so an override must give the same answer
    // both times.
    virtual bool withDefaultRows() const { return false; }

    void SetUp() override {
        if (withDefaultRows()) shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        // A skip or a failed ASSERT in the base returns from the base alone, so it is checked here
        // before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        if (withDefaultRows()) {
            ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        } else {
            vdb::SchemaDef schema;
            ASSERT_TRUE(
                vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &err))
                << err.toStdString();
            ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        }
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        userStore.Use(programDir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Vantor\\test"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gSession.DbConn = db->conn;
        gSession.DBVer = 25;
        gSession.UsePermGroup = 0;
        gSession.UserID = 0;
        gSession.PermUserID = 0;
        gSession.UserName.clear();
        gSession.IsAdmin = false;
        gSession.WinUser = QStringLiteral("tester");
        gSession.PcName = QStringLiteral("PC-7");
        gSession.LocalIP = QStringLiteral("10.0.0.7");
        gSession.LoginTime = QStringLiteral("2024-05-06 07:08:09");
        gSoftID = 106;
        gSoftParm.RoleStrIndex = QStringLiteral("1,2,3,4,5,6,7,8,9");
        gSettings.AutoLog = 1;
        // A new cache object keeps rights read by an earlier test from answering in this one.
        gPermCache = std::make_shared<PermDictionary>();
    }
    void TearDown() override {
        gSession.DbConn.reset();
        gPermCache = std::make_shared<PermDictionary>();
        gSoftParm.RoleStrIndex.clear();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    bool errorLogged() const {
        return QFile::exists(programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
    }
    // A failed ASSERT returns from this helper alone: the test is marked as failed, but its body
    // goes on with the next line.
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << sql.toStdString() << ": " << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params);
    }
};

// The shipped account set's rows, the Admin user with the password "adm", logged in.
class AdminSessionTest : public SecurityDbTest {
protected:
    bool withDefaultRows() const override { return true; }
    void SetUp() override {
        SecurityDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Hashed once per process, since the same stored value serves each later test.
        static const QString adminPwd = mdlPassword::HashPassword(QStringLiteral("adm"));
        exec(QStringLiteral("Update Sys_Users Set Pwd=? Where Name='Admin'"), {adminPwd});
        mdlSystem::LoadSysParms();
        ASSERT_TRUE(mdlSystem::LogIn(QStringLiteral("Admin"), QStringLiteral("adm")).LoggedIn());
    }
    // The user clicks the tree's node captioned `text`.
    void clickNode(QTreeWidget* tree, const QString& text) {
        QTreeWidgetItem* node = nullptr;
        // The loop runs to the end, so the last node with the caption is the one clicked.
        for (QTreeWidgetItem* n : mdlIndex::AllNodes(tree))
            if (n->text(0) == text) node = n;
        ASSERT_NE(node, nullptr) << text.toStdString();
        // Scrolling also expands the node's parents; without it the rectangle below could be empty
        // or outside the viewport and the click would miss.
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
};

} // namespace sectest
