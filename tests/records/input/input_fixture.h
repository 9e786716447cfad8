#pragma once
// The record input window's tests: the shipped configuration database and account set on the test's
// engine, a program folder and settings store of their own, the session's rights set by hand, message
// boxes captured, and the modal windows driven by a script of steps.
#include "accounts/accounts_fixture.h"
#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "data/grid_disp.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/records_links.h"
#include "security/perm_cache.h"
#include "shell/shell_fixture.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <map>

namespace inputtest {

using shelltest::SetRights;

class InputTest : public vrtest::DbTest {
protected:
    std::unique_ptr<vrtest::TempDatabase> cfg;
    std::unique_ptr<apptest::AppFolder> folder;
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    std::vector<vgrid::FlexGrid*> grids;

    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        const QString dir = vrtest::SourcePath("/schema");
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        folder = std::make_unique<apptest::AppFolder>(1);
        apptest::SessionOnEngine(isPg());
        gDbSys = cfg->conn;
        gSession.DbConn = db->conn;
        gSession.SysVer = 7;
        gSession.UserID = 2;
        gSession.UserName = QStringLiteral("张三");
        gSoftID = 106;
        gSoftParm = SoftParmRecord();
        gGridDispCache.Clear();
        gParmCache.clear();
        gAuditCaption = QStringLiteral("审核");
        gUnAuditCaption = QStringLiteral("反审");
        SetRights(true, {});
        mdlLinks::Records().runModal = [this](QDialog& d) { folder->script.run(d); };
    }
    void TearDown() override {
        for (auto* g : grids)
            delete g;
        gPermCache.reset();
        gGridDispCache.Clear();
        gParmCache.clear();
        gDbSys.reset();
        gSession.DbConn.reset();
        folder.reset();
        cfg.reset();
        DbTest::TearDown();
    }

    MsgBoxCapture& boxes() { return folder->boxes; }
    apptest::DialogScript& script() { return folder->script; }

    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << sql.toStdString() << ": " << conn().LastError().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params);
    }

    // A list grid as a list window shows it: the columns by key and one data row per row of values.
    vgrid::FlexGrid* listGrid(const QStringList& keys, const std::vector<QStringList>& rows) {
        auto* g = new vgrid::FlexGrid;
        grids.push_back(g);
        g->SetCols(keys.size() + 1);
        g->SetRows(int(rows.size()) + 1);
        g->SetFixedRows(1);
        for (int c = 0; c < keys.size(); ++c) {
            g->SetColKey(c + 1, keys[c]);
            g->SetTextMatrix(0, c + 1, keys[c]);
        }
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                g->SetTextMatrix(r + 1, c + 1, rows[r][c]);
        if (!rows.empty()) g->SetRow(1);
        return g;
    }

    // The first group of the shipped equipment groups: ID and name.
    std::pair<int, QString> firstGroup() {
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, Name From Equip_Group Order By ID"));
        EXPECT_TRUE(rs && !rs->EOF_());
        if (!rs || rs->EOF_()) return {0, QString()};
        return {rs->Value(0).toInt(), rs->Value(1).toString()};
    }

    int addEquipment(int id, const QString& code, const QString& name, int groupID) {
        exec(QStringLiteral(
                 "Insert Into EquipMent (ID, Code, Name, GroupID, BuyDate, OriginValue, Price, BarCode) "
                 "Values (?, ?, ?, ?, ?, 12000, 11000, ?)"),
             {id, code, name, groupID, QStringLiteral("2024-03-05"), QStringLiteral("690001")});
        return id;
    }
};

// The field control of a field name in a loaded window, failing the test when there is none.
inline ControlItem* Field(dlgInputEx& w, const char* name) {
    ControlItem* item = w.mCtrlItems ? w.mCtrlItems->GetItem(QString::fromLatin1(name)) : nullptr;
    EXPECT_TRUE(item) << name;
    return item;
}

// Clicks the top toolbar's button of that key as the user does.
inline void ClickTop(dlgInputEx& w, const char* key) {
    QAction* a = w.TopButton(QString::fromLatin1(key));
    ASSERT_TRUE(a) << key;
    a->trigger();
}

// Picks the user of that name in a user list as a person does (a double-click on the row); false
// when the list never shows the name.
inline bool PickUserInList(QWidget* win, const QString& name) {
    auto* list = qobject_cast<frmDocument*>(win);
    EXPECT_TRUE(list);
    if (!list) return false;
    vgrid::FlexGrid* g = list->grdPage;
    const int nameCol = g->ColIndex(QStringLiteral("Name"));
    int row = -1;
    (void)QTest::qWaitFor(
        [&] {
            for (int r = g->FixedRows(); nameCol >= 0 && r < g->Rows(); ++r)
                if (g->TextMatrix(r, nameCol) == name) row = r;
            return row >= 0;
        },
        vrtest::kWaitMs);
    if (row < 0) return false;
    g->SetRow(row);
    mdlDoc::grdPage_DblClick(*list);
    return true;
}

} // namespace inputtest
