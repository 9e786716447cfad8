#pragma once
// The designer's tests: the shipped configuration database and account set on the test's engine, a
// program folder and settings store of their own, a report folder, the session's rights set by hand,
// message boxes captured, modal windows driven by a script, and the designer's links installed.
#include "accounts/accounts_fixture.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "data/grid_disp.h"
#include "design/design_links.h"
#include "design/dlg_db_style.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "security/perm_cache.h"
#include "shell/shell_fixture.h"
#include "support/db_test_support.h"
#include "support/fixed_file_dialog.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace designtest {

class DesignTest : public vrtest::DbTest {
protected:
    std::unique_ptr<vrtest::TempDatabase> cfgDb;
    std::unique_ptr<apptest::AppFolder> folder;
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    std::shared_ptr<vrtest::FixedFileDialog> files = std::make_shared<vrtest::FixedFileDialog>();
    QString rptDir;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfgDb = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfgDb->ok()) << cfgDb->error.toStdString();
        QString err;
        const QString dir = vrtest::SourcePath("/schema");
        ASSERT_TRUE(vrtest::MakeShipped(*cfgDb->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        folder = std::make_unique<apptest::AppFolder>(1);
        apptest::SessionOnEngine(isPg());
        gDbSys = cfgDb->conn;
        gSession.DbConn = db->conn;
        gSession.SysVer = 7;
        gSession.SysDBVer = 13;
        gSession.UserID = 2;
        gSession.UserName = QStringLiteral("张三");
        gSoftID = 106;
        gGridDispCache.Clear();
        rptDir = folder->dir.filePath(QStringLiteral("Report"));
        QDir().mkpath(rptDir);
        gSettings.DftPathRpt = rptDir;
        mdlLinks::Core().fileDialogs = files;
        shelltest::SetRights(true, {});
        mdlLinks::Records().runModal = [this](QDialog& d) { folder->script.run(d); };
        mdlDesign::InstallDesignLinks();
    }
    void TearDown() override {
        gPermCache.reset();
        gGridDispCache.Clear();
        gDbSys.reset();
        gSession.DbConn.reset();
        folder.reset();
        cfgDb.reset();
        DbTest::TearDown();
    }

    Vollex11Conn& cfg() { return *cfgDb->conn; }
    MsgBoxCapture& boxes() { return folder->boxes; }
    apptest::DialogScript& script() { return folder->script; }

    void execCfg(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(cfg().ExecuteP(sql, params))
            << sql.toStdString() << ": " << cfg().LastError().toStdString();
    }
    QVariant cfgScalar(const QString& sql, const QVariantList& params = {}) {
        return cfg().Scalar(sql, params);
    }
    long long count(const QString& table, const QString& where, const QVariantList& params) {
        return cfgScalar(QStringLiteral("Select Count(*) From ") + table + QStringLiteral(" Where ") + where,
                         params)
            .toLongLong();
    }

    // A record kind's designer, loaded (not shown modally): the module's kinds in its list.
    std::unique_ptr<dlgDBStyle> openDesigner(long gridType, long softID) {
        auto d = std::make_unique<dlgDBStyle>();
        d->InitEx(gridType, softID, QStringLiteral("DBTblDftRpt"));
        EXPECT_TRUE(d->Load());
        d->show();
        (void)QTest::qWaitForWindowExposed(d.get());
        return d;
    }

    // The shared designer shown again: loaded afresh, with what it knew of its current kind.
    static void reloadDesigner(dlgDBStyle& d) {
        d.hide();
        EXPECT_TRUE(d.Load());
        d.show();
        (void)QTest::qWaitForWindowExposed(&d);
    }

    // The list row of a kind, -1 when not listed.
    static int rowOf(vgrid::FlexGrid* g, long id) {
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->RowData(r).toLongLong() == id) return r;
        return -1;
    }
    // Types into a cell as the user does and confirms with Enter.
    static void typeInto(vgrid::FlexGrid* g, int row, const QString& key, const QString& text) {
        ASSERT_GE(g->ColIndex(key), 1) << key.toStdString();
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        auto* line = qobject_cast<QLineEdit*>(g->EditWindow());
        if (!line && g->EditWindow()) line = g->EditWindow()->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr) << key.toStdString();
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Clicks the cell button of a cell as the user does.
    static void clickCellButton(vgrid::FlexGrid* g, int row, const QString& key) {
        ASSERT_GE(g->ColIndex(key), 0) << key.toStdString();
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        ASSERT_NE(g->EditWindow(), nullptr);
        auto* button = g->EditWindow()->findChild<QToolButton*>(QStringLiteral("CellButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        if (QWidget* f = QApplication::focusWidget()) QTest::keyClick(f, Qt::Key_Escape);
        QApplication::processEvents();
    }
    static void click(QAction* a) {
        ASSERT_NE(a, nullptr);
        a->trigger();
        QApplication::processEvents();
    }
};

} // namespace designtest
