// An ordinary user adds a maintenance record to a piece of equipment from the ledger's 维修记录 tab
// in the main window, on the shipped configuration and account set: the kind's shipped flow lets
// any user start one, the record is saved, the tab shows it and the equipment's row is read again.
#include "records/list/list_fixture.h"
#include "shell/shell_fixture.h"

#include "data/modal_script.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/list/frm_document.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

QStringList column(vgrid::FlexGrid* g, const char* key) {
    QStringList out;
    const int c = g->ColIndex(QString::fromLatin1(key));
    for (int r = g->FixedRows(); c >= 0 && r < g->Rows(); ++r) out << g->TextMatrix(r, c);
    return out;
}

} // namespace

TEST(PropWalk, AnOrdinaryUserAddsAMaintenanceRecordFromTheTab) {
    listtest::ProgramLinksForTest links;
    AppFolder folder(1);
    // 李四: an operator with the administrator's password and rights, but no administrator.
    ASSERT_NO_FATAL_FAILURE(listtest::ShippedAccountSetForMainWindow(
        folder, QStringLiteral(
                    "Insert Into EquipMent (ID,Code,Name,GroupID,UseState) Values (1,'E1','车床',1,'在用'), "
                    "(2,'E2','铣床',1,'在用');"
                    "Insert Into Sys_Users (ID,ParentID,OrderNo,Name,Pwd,AuthGrade,IsGroup,IsTemp,PermID,UserAuthID) "
                    "Select 3,1,2,'李四',Pwd,0,0,0,0,0 From Sys_Users Where ID=2;"
                    "Insert Into Sys_Permission (ID,UserID,RoleID,PermID,IsRpt,PermString) "
                    "Select ID+1000,3,RoleID,PermID,IsRpt,PermString From Sys_Permission Where UserID=2")));
    folder.script.steps.clear();
    folder.script.steps.push_back(shelltest::LogInAs(QStringLiteral("李四")));

    frmMain w;
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    ASSERT_EQ(gSession.UserName, QStringLiteral("李四"));
    auto* doc = dynamic_cast<frmDocument*>(w.GetActiveDoc());
    ASSERT_TRUE(doc);
    ASSERT_TRUE(listtest::SettleList(*doc));
    Vollex11Conn& db = *gSession.DbConn;

    // The equipment row, then the 维修记录 tab, as clicked.
    vgrid::FlexGrid* g = doc->grdPage;
    ASSERT_NO_FATAL_FAILURE(listtest::ClickRecordRow(*doc, 1));
    ASSERT_EQ(doc->CurRecordID(), 1);
    QTabBar* tabs = doc->TabPropEx;
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("维修记录")) tab = i;
    ASSERT_GE(tab, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    ASSERT_EQ(tabs->currentIndex(), tab);
    EXPECT_TRUE(column(doc->grdProp, "BillCode").isEmpty());

    // 增加: the record's form opens for the equipment, numbered; the user fills it in and saves.
    QString billCode;
    vrtest::ModalScript input("dlgInputEx", [&](QWidget* d) {
        auto* dlg = qobject_cast<dlgInputEx*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->mlngGridType, 6003);
        EXPECT_EQ(dlg->mlngOperType, 2);
        EXPECT_EQ(dlg->mlngObjID, 1);
        auto field = [&](const char* name) { return dlg->mCtrlItems->GetItem(QString::fromLatin1(name)); };
        for (const char* f : {"BillCode", "ObjName", "WXType", "WXDate", "WXState", "GZMS"})
            ASSERT_TRUE(field(f)) << f;
        billCode = field("BillCode")->Text();
        if (field("ObjName")->Text().isEmpty()) field("ObjName")->SetText(QStringLiteral("车床"));
        field("WXType")->SetText(QStringLiteral("故障维修"));
        field("WXDate")->SetText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        field("WXState")->SetText(QStringLiteral("维修中"));
        ControlItem* fault = field("GZMS");
        if (fault->txtBoxMul)
            QTest::keyClicks(fault->txtBoxMul, QStringLiteral("spindle noise"));
        else
            fault->SetText(QStringLiteral("spindle noise"));
        // Meanwhile the equipment's row changed in the database: the list shows it after the save.
        ASSERT_TRUE(db.Execute(QStringLiteral("Update EquipMent Set Name='车床A' Where ID=1")));
        QAction* ok = dlg->TopButton(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        ok->trigger();
    });
    QAction* add = frmDocument::Button(doc->tbrPropEx, QStringLiteral("Add"));
    ASSERT_TRUE(add && add->isVisible());
    folder.boxes.Clear();
    add->trigger();
    ASSERT_EQ(input.shown, 1) << folder.boxes.LastPrompt().toStdString();
    EXPECT_TRUE(billCode.startsWith(QStringLiteral("WX") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))
        << billCode.toStdString();
    EXPECT_EQ(db.Scalar(QStringLiteral("Select Count(*) From Equip_WX Where ObjID=1 And BillCode=?"), {billCode}).toInt(),
              1)
        << folder.boxes.LastPrompt().toStdString();
    EXPECT_EQ(column(doc->grdProp, "BillCode"), QStringList{billCode});
    EXPECT_EQ(g->TextMatrix(doc->FindRecordRow(1), g->ColIndex(QStringLiteral("Name"))), QStringLiteral("车床A"));
    w.CloseActiveChild();
    gSession.DbConn.reset();
    gDbSys.reset();
}
