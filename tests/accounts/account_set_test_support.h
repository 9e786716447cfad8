#pragma once
// A manager database, a template, a goods library and the session of one edition, for the tests of
// creating, deleting and importing account sets.
#include "accounts/account_set_create.h"
#include "accounts/dlg_input_db.h"
#include "accounts_fixture.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/file_dialogs.h"
#include "data/grid_disp.h"
#include "platform/db/schema_def.h"
#include "security/frm_login.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/fixed_file_dialog.h"
#include "support/test_dirs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <gtest/gtest.h>

namespace acctest {

using vrtest::FixedFileDialog;

class AccountSetTest : public vrtest::DbTest {
protected:
    std::unique_ptr<apptest::AppFolder> folder;
    std::vector<QString> serverDbs; // dropped at the end

    void SetUp() override {
        shippedTables = QStringLiteral("dbmng");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder = std::make_unique<apptest::AppFolder>(1, false);
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "dbmng", &err)) << err.toStdString();
        gSession.DbMngConn = db->conn;
        apptest::SessionOnEngine(isPg());
        if (!isPg()) makeFile(folder->data + QStringLiteral("/template/tmpvr.sys"), QStringLiteral("tmpvr"));
        makeFile(folder->data + QStringLiteral("/vrMtl.mtl"), QStringLiteral("vrMtl"));
        gSoftParm.DftDBMtlFile = QStringLiteral("vrMtl.mtl");
    }
    void TearDown() override {
        if (isPg() && vrtest::PgConfigured()) {
            Vollex11Conn s;
            vrtest::ConfigureServer(s);
            if (s.Open())
                for (const QString& name : serverDbs)
                    s.Execute(QStringLiteral("Drop Database ") + name);
        }
        gSoftParm = SoftParmRecord();
        folder.reset();
        DbTest::TearDown();
    }

    static void makeFile(const QString& file, const QString& dbName) {
        Vollex11Conn c;
        c.DataSource = file;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open()) << c.LastError().toStdString();
        QString err;
        // A copy of the database made once per program, as MakeDatabase makes it.
        ASSERT_TRUE(vrtest::MakeShipped(c, dbName, &err)) << err.toStdString();
    }

    // A code no other run uses on a shared server.
    QString uniqueCode(const QString& stem) {
        const QString code = stem + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (isPg()) serverDbs.push_back(code);
        return code;
    }

    // Replaces the box's text as a user would: keys for ASCII, an input method's commit for the rest.
    static void typeText(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        bool ascii = true;
        for (QChar ch : text)
            ascii &= ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(box, text);
        else
            box->insert(text);
    }

    // The name dialog answered with a code and a name (OK), or cancelled.
    void answerNameDialog(const QString& code, const QString& name, bool ok = true) {
        folder->script.steps.push_back([=](QDialog& d) {
            auto& dlg = dynamic_cast<dlgInputDB&>(d);
            typeText(dlg.txtCode, code);
            typeText(dlg.txtName, name);
            QTest::mouseClick(ok ? dlg.cmdOK : dlg.cmdCancel, Qt::LeftButton);
        });
    }
    void answerLogin(const QString& user, const QString& pwd) {
        folder->script.steps.push_back([=](QDialog& d) {
            auto& dlg = dynamic_cast<frmLogin&>(d);
            typeText(dlg.cmbUserID->lineEdit(), user);
            typeText(dlg.txtPwd, pwd);
            QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
        });
    }

    // A connection to the account set of a row.
    std::unique_ptr<Vollex11Conn> openAccount(const mdlAccountSet::DbListRow& row) {
        auto c = std::make_unique<Vollex11Conn>();
        if (isPg()) {
            vrtest::ConfigureServer(*c);
            c->Database = row.DBName;
        } else {
            c->DataSource = row.DBSource;
        }
        if (!c->Open()) return nullptr;
        return c;
    }
    bool accountExists(const QString& code, const QString& file) {
        if (isPg()) return gSession.DbMngConn->IsExistDB(code);
        return QFileInfo::exists(file);
    }
    int listCount(const QString& code) {
        return conn().Scalar(QStringLiteral("Select Count(*) From DBList Where DBName=?"), {code}).toInt();
    }
    int listTotal() { return conn().Scalar(QStringLiteral("Select Count(*) From DBList")).toInt(); }
};

// For the manager window: a writable copy of the shipped configuration (its list layout) as gDbSys,
// and run mode 0, where each listed account set is opened itself and the template lies in the
// program folder's data.
class ManagerWindowTest : public AccountSetTest {
protected:
    std::shared_ptr<Vollex11Conn> sys;

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString cfg = folder->dir.filePath(QStringLiteral("vrcfg.sys"));
        ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfg));
        QFile::setPermissions(cfg, QFile::permissions(cfg) | QFileDevice::WriteOwner);
        sys = std::make_shared<Vollex11Conn>();
        sys->DataSource = cfg;
        ASSERT_TRUE(sys->Open()) << sys->LastError().toStdString();
        gDbSys = sys;
        gGridDispCache.Clear();
        gSession.RunInfo = 0;
        for (const QString& sub : {QString(), QStringLiteral("/template")}) {
            const QString from = folder->data + sub, to = folder->bin + QStringLiteral("/Data") + sub;
            QDir().mkpath(to);
            for (const QString& f : QDir(from).entryList(QDir::Files))
                QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
        }
    }
    void TearDown() override {
        if (gSession.DbConn) gSession.DbConn->Close();
        gSession.DbConn.reset();
        gPermCache.reset();
        gGridDispCache.Clear();
        gDbSys.reset();
        AccountSetTest::TearDown();
    }
};

} // namespace acctest
