#pragma once
// The order window's tests: the shipped configuration database and account set on the test's
// engine, a settings store and program folder of their own, full rights, message boxes captured.
#include "accounts/accounts_fixture.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/settings_store.h"
#include "data/grid_disp.h"
#include "data/material_line.h"
#include "forms/field_widgets.h" // control_items.h hands out a date picker
#include "forms/control_items.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "security/perm_cache.h"
#include "shell/shell_fixture.h"
#include "stock/order_form/dlg_order.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace ordertest {

class OrderFormTest : public vrtest::DbTest {
protected:
    std::unique_ptr<vrtest::TempDatabase> cfgDb;
    std::unique_ptr<apptest::AppFolder> folder;
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    ParmsRecord previousParms;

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
        gSession.DBVer = 25;
        gSoftID = 106;
        gGridDispCache.Clear();
        previousParms = gParms;
        gParms.MoneyLen = 2;
        shelltest::SetRights(true, {});
    }
    void TearDown() override {
        gParms = previousParms;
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
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params)) << sql.toStdString() << ": " << conn().LastError().toStdString();
    }
    void execCfg(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(cfg().ExecuteP(sql, params)) << sql.toStdString() << ": " << cfg().LastError().toStdString();
    }

    // The window of the kind set up as a caller does, shown (null when Init refused the kind).
    std::unique_ptr<dlgOrder> open(long kind, OrderPtr order = nullptr, long seeMode = 0, long modal = 0) {
        auto w = std::make_unique<dlgOrder>();
        if (!w->Init(std::move(order), kind, modal, 0, QStringLiteral("请核对"))) return nullptr;
        w->SetSeeMode(seeMode);
        w->show();
        return w;
    }
    // A stored header of the kind.
    void storeHeader(long kind, const QString& code, int id, int checkFlag = 0, int flagE = 0, int flagF = 0,
                     const QString& authStatus = QString()) {
        const QString table = kind >= 61 ? QStringLiteral("JXC_SFB") : kind > 20 ? QStringLiteral("JXC_IOCK")
                                                                               : QStringLiteral("JXC_Order");
        exec(QStringLiteral("Insert Into %1 (ID, Code, OrderType, CheckFlag, FlagE, FlagF, AuthStatus, BillDate, BillMan) "
                            "Values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(table),
             {id, code, qlonglong(kind), checkFlag, flagE, flagF, authStatus, QStringLiteral("2024-05-07 10:00:00"),
              QStringLiteral("李四")});
    }
    static OrderPtr orderOf(long kind, const QString& code) {
        auto o = std::make_shared<clsOrder>();
        o->SetOrderType(kind);
        o->Code = code;
        return o;
    }
    static QString fieldText(dlgOrder& w, const char* field) {
        ControlItem* item = w.CtrlItems() ? w.CtrlItems()->GetItem(QString::fromLatin1(field)) : nullptr;
        return item ? item->Text() : QStringLiteral("<none>");
    }
    // Types into a cell as the user does: the editor, the text, Enter; a refused text is given up
    // with Esc. True when the grid took the text.
    static bool typeInto(vgrid::FlexGrid* g, int row, const QString& key, const QString& text) {
        // What earlier clicks left pending runs first, as the user's event loop runs it before he
        // types: else it would close the editor under the typing.
        QApplication::processEvents();
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        QApplication::processEvents();
        QWidget* editor = g->EditWindow();
        auto* line = editor ? (qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                                : editor->findChild<QLineEdit*>())
                            : nullptr;
        if (!line) return false;
        line->selectAll();
        line->insert(text);
        if (text.isEmpty()) line->clear();
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
        if (g->EditWindow() && g->EditWindow()->isVisible()) {
            QTest::keyClick(g->EditWindow(), Qt::Key_Escape);
            QApplication::processEvents();
            return false;
        }
        return true;
    }
    static QStringList column(vgrid::FlexGrid* g, const char* key) {
        QStringList out;
        const int c = g->ColIndex(QString::fromLatin1(key));
        for (int r = g->FixedRows(); c >= 0 && r < g->Rows(); ++r) out << g->TextMatrix(r, c);
        return out;
    }
};

} // namespace ordertest
