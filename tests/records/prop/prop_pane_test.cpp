// The equipment ledger's property tabs as a user meets them: the tabs of the shipped tab set, the
// rows and totals of the selected equipment, switching rows and tabs, adding and deleting a tab
// row, the remark, copying rows onto other equipment, the tab toolbar by content kind and the
// plan link of a plan list, the picture modes of the 查看 menu and command 21.
#include "app/main_window_link.h"
#include "app/pane_sizes.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/settings_store.h"
#include "data/grid_oper_cols.h"
#include "data/modal_script.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/commands/commands_fixture.h"
#include "records/commands/doc_commands.h"
#include "records/input/dlg_input_ex.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "shell/extern_programs.h"
#include "support/desktop_spy.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QCheckBox>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class PropPaneTest : public listtest::ListTest {
protected:
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};

    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallPropPane();
        mdlDoc::InstallPropPane(); // once only
        ASSERT_NO_FATAL_FAILURE(equipment(3));
        for (auto [obj, code, price] : {std::tuple{1, "WX-1", 100.0}, {1, "WX-2", 50.5}, {2, "WX-3", 7.0}})
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral("Insert Into Equip_WX (ObjID, BillCode, TotalPrice) Values (?,?,?)"),
                {obj, QString::fromLatin1(code), price}))
                << conn().LastError().toStdString();
    }
    // The ledger as the main window opens it (tab set 6), every row on the grid.
    std::unique_ptr<frmDocument> openLedger(long propID = 6, const QString& kinds = QString()) {
        auto w = listtest::LedgerWindow(propID);
        if (!kinds.isEmpty()) w->mstrPropIDList = kinds;
        w->show();
        listtest::SettleList(*w);
        // The second form opens with its property pane folded away: the user opens it with 显示隐藏属性.
        if (mdlControl::PaneSize(*w->elcRight[0], 2) == 0) w->WinCmdMsg(1158);
        return w;
    }
    static mdlDoc::PropPane* pane(frmDocument& w) { return mdlDoc::PropPane::Of(w); }
    static int tabOf(frmDocument& w, const char* caption) {
        for (int i = 0; i < w.TabPropEx->count(); ++i)
            if (w.TabPropEx->tabText(i) == QString::fromUtf8(caption)) return i;
        return -1;
    }
    static void selectRecord(frmDocument& w, qint64 id) {
        const int r = w.FindRecordRow(id);
        ASSERT_GE(r, w.grdPage->FixedRows());
        w.grdPage->SetRow(r);
        ASSERT_EQ(w.CurRecordID(), id);
    }
    static QStringList column(vgrid::FlexGrid* g, const char* key) {
        QStringList out;
        const int c = g->ColIndex(QString::fromLatin1(key));
        for (int r = g->FixedRows(); c >= 0 && r < g->Rows(); ++r)
            out << g->TextMatrix(r, c);
        return out;
    }
    static QString sumOf(frmDocument& w, const char* key) {
        const int c = w.grdProp->ColIndex(QString::fromLatin1(key));
        return c < 0 ? QStringLiteral("<no column>") : w.grdPropSum->TextMatrix(0, c);
    }
    static bool shown(QToolBar* bar, const char* key) {
        QAction* a = frmDocument::Button(bar, QString::fromLatin1(key));
        return a && a->isVisible();
    }
    // A click on a shown button of a toolbar.
    static void press(QToolBar* bar, const char* key) {
        QAction* a = frmDocument::Button(bar, QString::fromLatin1(key));
        ASSERT_TRUE(a && a->isVisible()) << key;
        QWidget* button = bar->widgetForAction(a);
        ASSERT_TRUE(button && button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A click on the record-kind tab with that caption.
    static void clickTab(frmDocument& w, const char* caption) {
        const int i = tabOf(w, caption);
        ASSERT_GE(i, 0) << caption;
        QTabBar* strip = w.TabPropEx;
        const QRect rect = strip->tabRect(i);
        ASSERT_TRUE(strip->rect().contains(rect.center())) << caption;
        QTest::mouseClick(strip, Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(strip->currentIndex(), i) << caption;
    }
    // What the fields tab shows of the current record: its Name field. The second form has no
    // field controls: its page stays empty and this is the name of the record the tab loaded.
    static QString fieldsShown(frmDocument& w) {
        mdlDoc::PropPane* p = pane(w);
        if (listtest::OnSecondForm()) {
            if (p->mCtrlItems || !p->frameFields->findChildren<QWidget*>().isEmpty())
                return QStringLiteral("<fields>");
            vdb::Recordset* rs = w.mAdoRs.get();
            return rs && !rs->EOF_() ? rs->Value(QStringLiteral("Name")).toString()
                                     : QStringLiteral("<no record>");
        }
        auto* name = p->mCtrlItems
                         ? qobject_cast<QLineEdit*>(p->mCtrlItems->GetItemCtrl(QStringLiteral("Name")))
                         : nullptr;
        return name ? name->text() : QStringLiteral("<no fields>");
    }
};

TEST_P(PropPaneTest, TheLedgerShowsItsTabsAndTheSelectedEquipmentsRowsAndTotals) {
    auto w = openLedger();
    ASSERT_EQ(w->TabPropEx->count(), 20);
    EXPECT_EQ(w->TabPropEx->tabText(1), QStringLiteral("维修记录"));
    EXPECT_EQ(w->TabPropEx->tabText(16), QStringLiteral("附属设备"));
    EXPECT_FALSE(w->TabPropM->isVisible()); // no module tabs
    auto* groups = w->findChild<QTabBar*>(QStringLiteral("TabLstPic"));
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->count(), 1); // the single picture group
    EXPECT_EQ(groups->tabText(0), QStringLiteral("图片1"));
    EXPECT_TRUE(w->GetTablePropList().contains(QStringLiteral("|Equip_WX|Equip_WXJH|")));

    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    EXPECT_EQ(w->TabProp->currentWidget(), w->elcGrid);
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    EXPECT_EQ(sumOf(*w, "TotalPrice"), QStringLiteral("150.5"));
    EXPECT_TRUE(shown(w->tbrPropEx, "Add"));
    EXPECT_TRUE(shown(w->tbrPropEx, "Delete"));
    EXPECT_FALSE(shown(w->tbrPropEx, "Design"));

    // Another row reloads the tab; a column change in the same row does not.
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    EXPECT_EQ(column(w->grdProp, "BillCode"), QStringList{"WX-3"});
    EXPECT_EQ(sumOf(*w, "TotalPrice"), QStringLiteral("7"));
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 3));
    EXPECT_TRUE(column(w->grdProp, "BillCode").isEmpty());

    // The detail text and the remark tabs.
    w->TabPropEx->setCurrentIndex(tabOf(*w, "详细信息"));
    auto* detail = w->findChild<QTextEdit*>(QStringLiteral("txtDetail"));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->toPlainText().contains(QStringLiteral("E3"))) << detail->toPlainText().toStdString();
    EXPECT_FALSE(w->tbrPropEx->isVisible());
    w->TabPropEx->setCurrentIndex(tabOf(*w, "备注"));
    EXPECT_TRUE(w->tbrPropEx->isVisible());
    EXPECT_EQ(frmDocument::Button(w->tbrPropEx, QStringLiteral("Edit"))->text(), QStringLiteral("保存修改"));

    // The tab chosen last opens again with the window: it is kept when the window closes.
    const int remark = w->TabPropEx->currentIndex();
    mdlReg::SaveRegSetting(QStringLiteral("CurTabPropEx106"), 0);
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    w->TabPropEx->setCurrentIndex(remark);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("CurTabPropEx106"), -1).toInt(), 0);
    w->close();
    auto again = openLedger();
    EXPECT_EQ(again->TabPropEx->currentIndex(), remark);
}

TEST_P(PropPaneTest, ARowChosenWithNoTabCurrentLogsTheMissingTabAndLoadsNothing) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    ASSERT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    pane(*w)->mcurPropPage = -1; // a position before the first tab
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    EXPECT_EQ(w->mAdoRs->Value(QStringLiteral("ID")).toLongLong(), 2); // the record is read all the same
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains(".LoadProp(")) << lines[0].toStdString();
    // The tab's edit command finds no tab either: logged, nothing said.
    QFile::remove(log);
    boxes.Clear();
    w->WinCmdMsg(1125);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    {
        QFile again(log);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        const QByteArray logged = again.readAll();
        EXPECT_TRUE(logged.contains(".ProcProp(")) << logged.toStdString();
    }
    // Past the last tab nothing is looked up and nothing logged.
    QFile::remove(log);
    pane(*w)->mcurPropPage = w->TabPropEx->count();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    EXPECT_FALSE(QFile::exists(log));
}

TEST_P(PropPaneTest, ATabWhoseRowsCannotBeReadIsLoggedAsTheGridLoaderLogsIt) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    clickTab(*w, "维修记录");
    ASSERT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Equip_WX Rename To Equip_WX_Gone")))
        << conn().LastError().toStdString();
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    // The loader's marker (in the log's code page) stands before the statement.
    const QString line = QString::fromUtf8(lines[0]);
    EXPECT_TRUE(lines[0].contains(" mdlGridExLoadGridBySQL(")) << line.toStdString();
    EXPECT_TRUE(lines[0].contains("]Select ")) << line.toStdString();
    EXPECT_TRUE(lines[0].contains(" From Equip_WX ")) << line.toStdString();
}

TEST_P(PropPaneTest, TheRemarkTabSavesWhatTheUserTyped) {
    auto w = openLedger();
    QApplication::setActiveWindow(w.get());
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "备注"));
    auto* box = w->findChild<QTextEdit*>(QStringLiteral("rtfProp"));
    ASSERT_TRUE(box);
    EXPECT_EQ(w->TabProp->currentWidget(), box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("It's "));
    box->insertPlainText(QStringLiteral("检修")); // as the input method commits it
    w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Edit"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Remark From EquipMent Where ID=2")).toString(),
              QStringLiteral("It's 检修"));
    EXPECT_TRUE(conn().Scalar(QStringLiteral("Select Remark From EquipMent Where ID=1")).isNull());
    // Leaving the box saves too.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("!"));
    w->grdPage->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Remark From EquipMent Where ID=2")).toString(),
              QStringLiteral("It's 检修!"));
    // Another record shows its own remark.
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    EXPECT_EQ(box->toPlainText(), QString());
}

TEST_P(PropPaneTest, AddAndDeleteARowOfTheMaintenanceTab) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    // Maintenance records need approval: the user may start its flow.
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) "
                       "Values (9001, 6003, '维修审批', '1', 'Admin', 1)")));
    // The input window saves a new record of the equipment (as its save pipeline would).
    long shownKind = 0, shownOper = 0, owner = 0;
    mdlLinks::Records().runModal = [&](QDialog& d) {
        auto& input = static_cast<dlgInputEx&>(d);
        shownKind = input.mlngGridType, shownOper = input.mlngOperType, owner = input.mlngObjID;
        conn().ExecuteP(QStringLiteral("Insert Into Equip_WX (ObjID, BillCode, TotalPrice) Values (?,?,?)"),
                        {qlonglong(owner), QStringLiteral("WX-9"), 9.5});
        input.mRet = 1;
    };
    w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Add"));
    EXPECT_EQ(shownKind, 6003);
    EXPECT_EQ(shownOper, 2);
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2", "WX-9"}));
    EXPECT_EQ(sumOf(*w, "TotalPrice"), QStringLiteral("160"));

    // Delete the first row after the user confirms.
    w->grdProp->SetRow(w->grdProp->FixedRows());
    boxes.Queue({vbYes});
    w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Delete"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_WX Where BillCode='WX-1'")).toInt(),
              0);
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-2", "WX-9"}));
    EXPECT_EQ(sumOf(*w, "TotalPrice"), QStringLiteral("60"));

    // A failing after-save rule of the owner undoes the deletion: the row stays, in the table and on
    // screen, and the user is told.
    const auto keptRules = mdlLinks::Records().updateRelData;
    mdlLinks::Records().updateRelData = [](ControlItems*, const QString&, qint64, qint64, vgrid::FlexGrid*) {
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("rule failed"));
    };
    w->grdProp->SetRow(w->grdProp->FixedRows());
    boxes.Queue({vbYes});
    w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Delete"));
    mdlLinks::Records().updateRelData = keptRules;
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("删除失败"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_WX Where BillCode='WX-2'")).toInt(),
              1);
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-2", "WX-9"}));

    // No list row: every tab command says so and changes nothing.
    w->grdPage->SetRow(0);
    boxes.Clear();
    w->WinCmdMsg(1126);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("没有选择主表内容！"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_WX")).toInt(), 3);
}

TEST_P(PropPaneTest, CopyingParameterRowsToTheSelectedEquipment) {
    for (auto [id, name] : {std::pair{1, "电压"}, {2, "功率"}})
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_CS (ID, ObjID, CSName) Values (?,1,?)"),
                                    {id, QString::fromUtf8(name)}));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "技术参数"));
    ASSERT_EQ(column(w->grdProp, "CSName"), (QStringList{"电压", "功率"}));
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r)
        w->grdPage->SetIsSelected(r, true);
    // No parameter row chosen: nothing is copied and nothing said; the failure is logged under
    // the property command.
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    w->grdProp->SetRow(0);
    boxes.Clear();
    w->WinCmdMsg(14);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_CS")).toInt(), 2);
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray logged = f.readAll();
        EXPECT_TRUE(logged.contains(".ProcProp(")) << logged.toStdString();
    }
    // Both parameter rows, onto equipment 1 (the master itself), 2 and 3.
    w->grdProp->Select(w->grdProp->FixedRows(), 1, w->grdProp->Rows() - 1, 1);
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r)
        w->grdPage->SetIsSelected(r, true);
    w->WinCmdMsg(14);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("拷贝成功!"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_CS Where ObjID=1")).toInt(), 2);
    auto rs = conn().OpenRecordset(
        QStringLiteral("Select ID, ObjID, CSName From Equip_CS Where ObjID<>1 Order By ID"));
    QStringList got;
    for (; rs && !rs->EOF_(); rs->MoveNext())
        got << rs->Value(0).toString() + u':' + rs->Value(1).toString() + u':' + rs->Value(2).toString();
    EXPECT_EQ(got, (QStringList{"3:2:电压", "4:2:功率", "5:3:电压", "6:3:功率"}));
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 3));
    EXPECT_EQ(column(w->grdProp, "CSName"), (QStringList{"电压", "功率"}));
}

// Copying tab rows shows the copy's caption in the main window's progress and closes it again,
// whether the copy was done or failed for want of a chosen row.
TEST_P(PropPaneTest, CopyingTabRowsShowsAndClosesItsProgressCaption) {
    struct Progress : mdlMainWnd::MainWindowLink {
        QStringList calls;
        QWidget* Window() override { return nullptr; }
        void SetProgressOn(const QString& c) override { calls << QStringLiteral("on:") + c; }
        void SetProgressValue(int v) override { calls << QString::number(v); }
        void SetProgressOff(const QString&) override { calls << QStringLiteral("off"); }
        bool OpenFile(int) override { return false; }
    } progress;
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_CS (ID, ObjID, CSName) Values (1,1,?)"),
                                {QStringLiteral("电压")}));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "技术参数"));
    ASSERT_EQ(column(w->grdProp, "CSName"), (QStringList{"电压"}));
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r)
        w->grdPage->SetIsSelected(r, true);
    mdlLinks::App().mainWindow = &progress;
    const auto unlink = qScopeGuard([] { mdlLinks::App().mainWindow = nullptr; });
    const QStringList onAndOff{QStringLiteral("on:开始拷贝属性内容"), QStringLiteral("off")};
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "row chosen" : "no row chosen");
        progress.calls.clear();
        boxes.Clear();
        if (chosen)
            w->grdProp->Select(w->grdProp->FixedRows(), 1);
        else
            w->grdProp->SetRow(0);
        w->WinCmdMsg(14);
        // Each of the three selected records moves the progress on, the master itself too.
        const QStringList expected =
            chosen ? QStringList{onAndOff[0], QStringLiteral("0"), QStringLiteral("33"), QStringLiteral("67"),
                                 onAndOff[1]}
                   : onAndOff;
        EXPECT_EQ(progress.calls, expected);
        EXPECT_EQ(boxes.Count(), chosen ? 1 : 0) << boxes.LastPrompt().toStdString();
    }
    // With no tab loaded the copy fails as well: its caption opens and closes, the failure is logged.
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    progress.calls.clear();
    boxes.Clear();
    pane(*w)->mcurPropIndex = -1;
    w->WinCmdMsg(14);
    EXPECT_EQ(progress.calls, onAndOff);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray logged = f.readAll();
    EXPECT_TRUE(logged.contains(".ProcProp(")) << logged.toStdString();
}

TEST_P(PropPaneTest, TabSetsFromModuleTabsAndFromRecordKinds) {
    // Module tabs for tab set 77: the first names tab set 900, the second none.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Insert Into TabPropM (ID, SoftID, OrderNo, TabCaption, "
                                               "TabVisible, TabData, HasToolBar) Values (501, 77, 1, '设备', -1, 900, 0)")));
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Insert Into TabPropM (ID, SoftID, OrderNo, TabCaption, "
                                               "TabVisible, TabData, HasToolBar) Values (502, 77, 2, '空', -1, 0, 0)")));
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, TabVisible, "
                       "GridType, HasToolBar, TableName, "
                       "ControlType) Values (901, 77, 900, 2, '维修', -1, 6003, -1, 'Equip_WX', 5)")));
    ASSERT_TRUE(
        gDbSys->Execute(QStringLiteral("Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, "
                                       "TabVisible, GridType, HasToolBar, TableName, "
                                       "ControlType) Values (902, 77, 900, 1, '隐藏', 0, 0, 0, '', 7)")));
    auto w = std::make_unique<frmDocument>(listtest::FormName());
    w->SetSoftID(106);
    w->Init(106, nullptr);
    w->SetPropID(77);
    w->SetLoadAll(1);
    w->show();
    listtest::SettleList(*w);
    EXPECT_TRUE(w->TabPropM->isVisible());
    ASSERT_EQ(w->TabPropM->count(), 2);
    // Ordered by OrderNo; the first is hidden, so the strip opens on the second.
    ASSERT_EQ(w->TabPropEx->count(), 2);
    EXPECT_EQ(w->TabPropEx->tabText(0), QStringLiteral("隐藏"));
    EXPECT_FALSE(w->TabPropEx->isTabVisible(0));
    EXPECT_EQ(w->TabPropEx->currentIndex(), 1);
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    // A row without an ID: no current record, the tab keeps what it showed.
    {
        const int r = w->FindRecordRow(2);
        ASSERT_GE(r, w->grdPage->FixedRows());
        w->grdPage->SetTextMatrix(r, w->grdPage->ColIndex(QStringLiteral("ID")), QString());
        w->grdPage->SetRow(r);
        EXPECT_EQ(w->CurRecordID(), 0);
        EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    }
    // A module tab without a tab set clears the titles and keeps the tabs.
    w->TabPropM->setCurrentIndex(1);
    EXPECT_EQ(w->TabPropEx->count(), 0);
    EXPECT_EQ(pane(*w)->mColProp->size(), 2);

    // A tab set with an empty yes/no value stops at that row: the rows before it stay, the strip
    // keeps the titles it had.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Update TabPropInfo Set TabVisible=Null Where ID=901")));
    w->TabPropM->setCurrentIndex(0);
    EXPECT_EQ(w->TabPropEx->count(), 0);
    ASSERT_TRUE(pane(*w)->mColProp.has_value());
    ASSERT_EQ(pane(*w)->mColProp->size(), 1);
    EXPECT_EQ(pane(*w)->mColProp->at(0).TabCaption, QStringLiteral("隐藏"));

    // A window of record kinds (tab set -1): the kinds of its list, in ID order, all visible.
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Update DBTblList Set HasToolBar=(Case When ID=6003 Then -1 Else 0 End) "
                       "Where ID In (6003, 6021)")));
    auto k = openLedger(-1, QStringLiteral("6021,6003"));
    ASSERT_EQ(k->TabPropEx->count(), 2);
    EXPECT_EQ(pane(*k)->mColProp->at(0).GridType, 6003);
    EXPECT_EQ(pane(*k)->mColProp->at(0).TableName, QStringLiteral("Equip_WX"));
    EXPECT_TRUE(k->TabPropEx->isTabVisible(1));
    EXPECT_FALSE(k->tbrTab->isVisible());
    EXPECT_TRUE(pane(*k)->mColProp->at(0).HasToolBar);
    // A kind without a yes/no value in HasToolBar gives no tabs.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Update DBTblList Set HasToolBar=Null Where ID=6021")));
    auto n = openLedger(-1, QStringLiteral("6021,6003"));
    EXPECT_EQ(n->TabPropEx->count(), 0);
    // A kind list that is not a list of numbers gives no tabs and writes nothing; the failure is
    // logged under the form that set its tabs up.
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    auto bad = openLedger(-1, QStringLiteral("6003) Or (1=1"));
    EXPECT_FALSE(pane(*bad)->mColProp.has_value());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray logged = f.readAll();
    const QByteArray source = listtest::OnSecondForm() ? " dlgCustomer.InitTabPropEx(" : " mdlControlInitTabPropEx(";
    EXPECT_TRUE(logged.contains(source)) << logged.toStdString();
}

// A tab without a toolbar folds the toolbar row, unless the session shows run information: then the
// row stays as the tab before left it.
TEST_P(PropPaneTest, ATabWithoutAToolbarFoldsTheRowUnlessRunInformationIsShown) {
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Update TabPropInfo Set HasToolBar=0 Where ID=2")));
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, TabVisible, "
                       "GridType, HasToolBar, TableName, ControlType) Values (970, 6, 0, 41, '摘要', -1, 0, 0, "
                       "'', 4)")));
    struct Restore {
        int keep = gSession.RunInfo;
        ~Restore() { gSession.RunInfo = keep; }
    } restore;
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    EXPECT_FALSE(w->tbrPropEx->isVisible());
    gSession.RunInfo = 1;
    w->TabPropEx->setCurrentIndex(tabOf(*w, "基本信息"));
    EXPECT_TRUE(w->tbrPropEx->isVisible());
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    EXPECT_TRUE(w->tbrPropEx->isVisible());
    w->TabPropEx->setCurrentIndex(tabOf(*w, "摘要"));
    EXPECT_FALSE(w->tbrPropEx->isVisible());
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    EXPECT_FALSE(w->tbrPropEx->isVisible());
}

TEST_P(PropPaneTest, TheChildGridSizeIsStoredInTheRowOfTheTabLeft) {
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Update TabPropInfo Set GridChild=6051, ChildTableName='Equip_WXMX' Where ID=2")));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    w->elcGrid->setSizes({200, 150, 1});
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修计划"));
    const int stored =
        gDbSys->Scalar(QStringLiteral("Select GridChildWidth From TabPropInfo Where ID=2")).toInt();
    EXPECT_GT(stored, 20);
    // Only that row: the other tabs (by OrderNo or not) keep their value.
    EXPECT_EQ(
        gDbSys->Scalar(QStringLiteral("Select Count(*) From TabPropInfo Where GridChildWidth<>0")).toInt(),
        1);
    // A child part closed by the user is kept closed; a grid tab without a child grid keeps its
    // closed part too.
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Update TabPropInfo Set GridChildWidth=777 Where ID=3")));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    EXPECT_EQ(gDbSys->Scalar(QStringLiteral("Select GridChildWidth From TabPropInfo Where ID=3")).toInt(), 0);
    w->elcGrid->setSizes({350, 0, 1});
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修计划"));
    EXPECT_EQ(gDbSys->Scalar(QStringLiteral("Select GridChildWidth From TabPropInfo Where ID=2")).toInt(), 0);
}

TEST_P(PropPaneTest, ThePlanLinkOfAPlanListRunsThePlan) {
    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into Equip_BYJH (ID, BYName, JHType, Period, PeriodUnit) "
                                       "Values (1, ?, '1', 1, ?)"),
                        {QStringLiteral("月保养"), QStringLiteral("月")}));
    auto w = std::make_unique<frmDocument>(QStringLiteral("dlgCustomer"));
    w->InitEx(6042, QStringLiteral("DBTblList"), nullptr);
    w->resize(900, 600);
    w->show();
    listtest::SettleList(*w);
    const int c = w->grdPage->ColIndex(QStringLiteral("operexec"));
    ASSERT_GE(c, 0);
    const int r = w->FindRecordRow(1);
    ASSERT_GE(r, w->grdPage->FixedRows());
    EXPECT_EQ(w->grdPage->TextMatrix(r, c), QStringLiteral("执行"));
    w->grdPage->SetRow(r);
    w->grdPage->ShowCell(r, c);
    const QRect cell = w->grdPage->visualRect(w->grdPage->Model()->index(r, c));
    // Beside the link text nothing happens; on it the plan runs.
    QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_BYM")).toInt(), 0);
    QTest::mouseMove(w->grdPage->viewport(), QPoint(cell.left() + 4, cell.center().y()));
    QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_BYM Where ObjID=1")).toInt(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("执行成功!"));
    // Below the rows the pointer stays as it was, and a click there runs nothing.
    const QPoint below(cell.left() + 4, w->grdPage->viewport()->height() - 2);
    ASSERT_FALSE(w->grdPage->indexAt(below).isValid());
    QTest::mouseMove(w->grdPage->viewport(), below);
    EXPECT_EQ(w->grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Equip_BYM")).toInt(), 1);
    // Over a cell that is no link it goes back.
    QTest::mouseMove(w->grdPage->viewport(), QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_NE(w->grdPage->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_P(PropPaneTest, APlanLinkInATabRunsThePlanOfTheListsRecord) {
    for (int id : {1, 2})
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Equip_BYJH (ID, BYName, JHType, Period, PeriodUnit) "
                                           "Values (?, ?, '1', 1, ?)"),
                            {id, QStringLiteral("保养") + QString::number(id), QStringLiteral("月")}));
    const auto executed = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ObjID From Equip_BYM Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) out << rs->Value(0).toString();
        return out;
    };
    // A tab of maintenance plans (kind 6042) whose rows are plans 1 and 2; the link of its second
    // row is clicked.
    const auto clickTabLink = [&](frmDocument& w) {
        mdlDoc::PropPane* p = pane(w);
        clsProp plans;
        plans.GridType = 6042;
        plans.ControlType = 5;
        plans.TableName = QStringLiteral("Equip_BYJH");
        if (!p->mColProp) p->mColProp.emplace();
        p->mColProp->append(plans);
        p->mcurPropIndex = p->mcurPropPage = p->mColProp->size() - 1;
        p->LoadPropDisp(plans);
        vgrid::FlexGrid* g = w.grdProp;
        g->SetRows(g->FixedRows() + 2);
        g->SetTextMatrix(g->FixedRows(), g->ColIndex(QStringLiteral("ID")), QStringLiteral("1"));
        g->SetTextMatrix(g->FixedRows() + 1, g->ColIndex(QStringLiteral("ID")), QStringLiteral("2"));
        const int link = g->ColIndex(QStringLiteral("operexec"));
        ASSERT_GE(link, 0);
        p->LinkClick(g, g->FixedRows() + 1, link);
        // The cost link does nothing.
        g->SetColKey(link, QStringLiteral("opergcjd"));
        p->LinkClick(g, g->FixedRows(), link);
    };
    // On the equipment ledger the list's record is no plan: nothing runs.
    auto ledger = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*ledger, 1));
    ASSERT_NO_FATAL_FAILURE(clickTabLink(*ledger));
    EXPECT_EQ(executed(), QStringList{});
    // On the plan list the plan of the list's current record runs, whichever tab row was clicked.
    auto planList = std::make_unique<frmDocument>(listtest::FormName());
    planList->InitEx(6042, QStringLiteral("DBTblList"), nullptr);
    planList->resize(900, 600);
    planList->show();
    listtest::SettleList(*planList);
    ASSERT_NO_FATAL_FAILURE(selectRecord(*planList, 1));
    ASSERT_NO_FATAL_FAILURE(clickTabLink(*planList));
    EXPECT_EQ(executed(), QStringList{"1"});
}

TEST_P(PropPaneTest, AnOrderSavedFromATabBecomesANewRowOrRefreshesItsOwn) {
    ASSERT_TRUE(gDbSys->Execute(QStringLiteral(
        "Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, TabVisible, GridType, HasToolBar, "
        "TableName, "
        "ControlType, OrderType) Values (950, 6, 0, 30, '销售单', -1, 4058, -1, 'JXC_IOCK', 5, 3)")));
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into JXC_IOCK (ID, ObjID, Code, OrderType) Values (1, 1, 'S-1', 3)"), {}));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "销售单"));
    ASSERT_EQ(column(w->grdProp, "Code"), QStringList{"S-1"});
    // The order window saves a new order of the equipment.
    mdlDoc::TabOrder seen;
    mdlLinks::Records().showTabOrder = [&](mdlDoc::TabOrder& h, long, QWidget*) -> long {
        seen = h;
        if (h.Code.isEmpty()) {
            conn().ExecuteP(
                QStringLiteral(
                    "Insert Into JXC_IOCK (ID, ObjID, Code, OrderType, Customer) Values (2, ?, 'S-2', 3, ?)"),
                {h.ObjID, h.Customer});
            h.Code = QStringLiteral("S-2");
        } else {
            conn().ExecuteP(QStringLiteral("Update JXC_IOCK Set TotalPrice=12.5 Where Code=?"), {h.Code});
        }
        return 1;
    };
    w->WinCmdMsg(1124);
    EXPECT_EQ(seen.ObjID, 1);
    EXPECT_EQ(seen.Customer, QStringLiteral("设备1"));
    EXPECT_EQ(seen.CustomerCode, QStringLiteral("E1"));
    EXPECT_EQ(column(w->grdProp, "Code"), (QStringList{"S-2", "S-1"}));
    // An edit refreshes its own row in place.
    w->grdProp->SetRow(w->grdProp->FixedRows() + 1);
    w->WinCmdMsg(1125);
    EXPECT_EQ(seen.Code, QStringLiteral("S-1"));
    EXPECT_EQ(column(w->grdProp, "Code"), (QStringList{"S-2", "S-1"}));
    EXPECT_EQ(column(w->grdProp, "TotalPrice").value(1), QStringLiteral("12.5"));
}

// A tab's totals row starts every column at "0": texts, dates and prices are not added up; the
// label shows only above rows.
TEST_P(PropPaneTest, TheTabsTotalsRowAddsUpQuantitiesAndAmountsOnly) {
    for (auto [obj, amount, price] : {std::tuple{1, 10.0, 7.5}, {1, 4.0, 8.0}})
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_RY (ObjID, ObjName, JYDate, JYMan, Amount, "
                                                   "Price, SumP) Values (?, '设备1', ?, '张三', ?, ?, ?)"),
                                    {obj, QDate(2024, 3, 1), amount, price, amount * price}))
            << conn().LastError().toStdString();
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    const int fuel = tabOf(*w, "燃油记录");
    ASSERT_GE(fuel, 0);
    QTest::mouseClick(w->TabPropEx, Qt::LeftButton, {}, w->TabPropEx->tabRect(fuel).center());
    ASSERT_EQ(w->TabPropEx->currentIndex(), fuel);
    ASSERT_EQ(column(w->grdProp, "JYMan"), (QStringList{"张三", "张三"}));
    const struct {
        const char* key;
        const char* withRows;
        const char* withoutRows;
    } cases[] = {{"JYDate", "合计：", "0"}, {"ObjName", "0", "0"}, {"Amount", "14", "0"},
                 {"Price", "0", "0"},       {"SumP", "107", "0"},   {"JYMan", "0", "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(sumOf(*w, c.key), QString::fromUtf8(c.withRows)) << c.key;
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    ASSERT_TRUE(column(w->grdProp, "JYMan").isEmpty());
    for (const auto& c : cases)
        EXPECT_EQ(sumOf(*w, c.key), QString::fromUtf8(c.withoutRows)) << c.key;

    // With the totals row the tab's grid keeps its vertical bar only; without it, both.
    QCheckBox* totals = w->chkShowPropSum;
    ASSERT_TRUE(totals->isVisible());
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(totals, Qt::LeftButton, {}, QPoint(6, totals->height() / 2));
        EXPECT_EQ(w->grdProp->horizontalScrollBarPolicy(),
                  totals->isChecked() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
}

// Receives the addresses the desktop would open.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_P(PropPaneTest, MailGoesToTheEmailsOfTheSelectedRowsAndAFailureIsLogged) {
    auto w = openLedger();
    vgrid::FlexGrid* g = w->grdPage;
    // A list with an Email column: rows 1 and 3 have addresses, row 2 none.
    g->SetCols(g->Cols() + 1);
    const int c = g->Cols() - 1;
    g->SetColKey(c, QStringLiteral("Email"));
    const QStringList mails{QString(), QStringLiteral("a@x.cn"), QString(), QStringLiteral("b c@x.cn")};
    MailCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        g->SetTextMatrix(r, c, mails.value(r - g->FixedRows() + 1));
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        g->SetIsSelected(r, true);
    EXPECT_TRUE(cmdtest::RightClick(g, 1149).contains(QStringLiteral("1149")));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded), QStringLiteral("mailto:a@x.cn;;b%20c@x.cn"));
    // A desktop without a mail program: one line in the error log, nothing shown, the selection stays.
    {
        vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
        desktop.opens = false;
        boxes.Clear();
        const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
        QFile::remove(log);
        cmdtest::RightClick(g, 1149);
        EXPECT_EQ(desktop.asked, QStringList{"mailto:a@x.cn;;b%20c@x.cn"});
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[0].contains("SendEmail")) << lines[0].toStdString();
        EXPECT_EQ(g->SelectedRows(), g->Rows() - g->FixedRows());
    }
    // Only the row without an address: nothing opens and the user is told.
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        g->SetIsSelected(r, r == g->FixedRows() + 1);
    cmdtest::RightClick(g, 1149);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    EXPECT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("在选定的用户中没有Email，请重新选择！"));
}

TEST_P(PropPaneTest, ThePictureTabListsTheFilesOfTheRecordByBrowseMode) {
    for (auto [id, obj, name] : {std::tuple{1, 1, "铭牌"}, {2, 1, "外观"}, {3, 2, "其它"}})
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, ObjID, OrderNo, FileName, FileExt) "
                                           "Values (?,?,?,?,'jpg')"),
                            {id, obj, id, QString::fromUtf8(name)}));
    gSettings.ImgBrowMode = 0;
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "图片附件"));
    auto* modes = w->findChild<QTabBar*>(QStringLiteral("TabPropPic"));
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->currentIndex(), 0); // thumbnails
    EXPECT_TRUE(shown(w->tbrPropEx, "ReName"));
    EXPECT_FALSE(shown(w->tbrPropEx, "Export"));
    // The table mode is kept for the next start and shows the record's files.
    modes->setCurrentIndex(2);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ImgBrowMode"), -1).toInt(), 2);
    EXPECT_TRUE(w->grdPropPic->isVisible());
    EXPECT_EQ(column(w->grdPropPic, "FileName"), (QStringList{"铭牌", "外观"}));
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    EXPECT_EQ(column(w->grdPropPic, "FileName"), QStringList{"其它"});
    // Pictures kept as files: 增加 and 修改 are offered as in the thumbnail mode.
    gParms.ImgSaveMode = 1;
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "图片附件"));
    for (const char* key : {"Add", "Edit"}) {
        QAction* a = frmDocument::Button(w->tbrPropEx, QString::fromLatin1(key));
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << key;
    }
    gParms.ImgSaveMode = 0;
    // The picture commands wait for the pictures: the user is told.
    boxes.Clear();
    w->WinCmdMsg(1124);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("【图片】功能暂未提供。"));
    gSettings.ImgBrowMode = 0;
}

TEST_P(PropPaneTest, TheFindMenuKeepsTheBrowseModeAndCommand21KeepsPicturesAsFiles) {
    struct Restore {
        ~Restore() { gParms.ImgSaveMode = 0, gSettings.ImgBrowMode = 0; }
    } restore;
    gParms.ImgSaveMode = 0;
    gSettings.ImgBrowMode = 0;
    mdlDoc::InstallDocCommands();
    QStringList pictureActions;
    mdlLinks::Records().pictureCommand = [&](const QString& action, QWidget*, QListWidget*, vgrid::FlexGrid*,
                                             const QString&, qint64, const QString&, long, int, const QString&,
                                             const QString&) {
        pictureActions << action;
        return false;
    };
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    auto* menu = w->findChild<QMenu*>(QStringLiteral("FindMenu"));
    ASSERT_TRUE(menu);
    auto item = [&](const char* key) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(key)) return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(item("FindHttp") && item("FindGrid"));
    // A row written meanwhile shows once a mode is chosen: the tab is loaded again.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Equip_WX (ObjID, BillCode) Values (1, 'WX-8')")));
    item("FindHttp")->trigger();
    EXPECT_EQ(gSettings.ImgBrowMode, 1);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ImgBrowMode"), -1).toInt(), 1);
    EXPECT_EQ(column(w->grdProp, "BillCode"), (QStringList{"WX-1", "WX-2", "WX-8"}));
    item("FindGrid")->trigger();
    EXPECT_EQ(gSettings.ImgBrowMode, 3);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ImgBrowMode"), -1).toInt(), 3);
    // The items answer to their exact keys only.
    w->ToolButtonClick(w->tbrPropEx, QStringLiteral("findhttp"));
    EXPECT_EQ(gSettings.ImgBrowMode, 3);

    // Pictures in the thumbnail list: the view command opens from the folder whatever the mode.
    gSettings.ImgBrowMode = 2;
    w->WinCmdMsg(1131);
    EXPECT_EQ(pictureActions, QStringList{"open"});
    EXPECT_EQ(gSettings.ImgBrowMode, 0);
    // Command 21 keeps pictures as files from now on: the table mode opens by address instead,
    // and with no file row nothing opens.
    w->WinCmdMsg(21);
    EXPECT_EQ(gParms.ImgSaveMode, 1);
    gSettings.ImgBrowMode = 2;
    MailCatcher web;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &web, "open");
    w->WinCmdMsg(1131);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(pictureActions, QStringList{"open"});
    EXPECT_EQ(gSettings.ImgBrowMode, 2);
    EXPECT_TRUE(web.urls.isEmpty());
}

// The tabs and the current record's fields come once the list's first page and count are painted;
// a list whose grid and count are never painted gets them all the same.
TEST_P(PropPaneTest, TheTabsComeAfterTheListsFirstSightAndWithoutIt) {
    // The fields tab opens first.
    mdlReg::SaveRegSetting(QStringLiteral("CurTabPropEx106"), 0);
    const auto open = [&](bool gridShown) {
        auto w = listtest::LedgerWindow();
        w->grdPage->setVisible(gridShown);
        w->lblPageInfo->setVisible(gridShown);
        w->show();
        return w;
    };
    const auto nameShown = [&](frmDocument& w) { return fieldsShown(w); };
    for (bool gridShown : {true, false}) {
        SCOPED_TRACE(gridShown ? "list shown" : "list hidden");
        auto w = open(gridShown);
        // Loaded, the window has not set up its tabs yet.
        EXPECT_FALSE(w->FirstPageShown());
        EXPECT_EQ(w->TabPropEx->count(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->FirstPageShown(); }, vrtest::kWaitMs));
        ASSERT_TRUE(listtest::SettleList(*w));
        EXPECT_EQ(w->TabPropEx->count(), 20);
        EXPECT_EQ(w->TabPropEx->tabText(w->TabPropEx->currentIndex()), QStringLiteral("基本信息"));
        // The row chosen before the tabs existed shows in them, its fields painted (they were made
        // with the page's painting held).
        ASSERT_EQ(w->CurRecordID(), 1);
        EXPECT_EQ(nameShown(*w), QStringLiteral("设备1"));
        EXPECT_TRUE(pane(*w)->frameFields->updatesEnabled());
        // Later rows follow at once.
        ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
        EXPECT_EQ(nameShown(*w), QStringLiteral("设备2"));
        w->close();
    }
}

// The pane sets itself up in turns (the strips, the fields' controls, the record): a row chosen
// meanwhile waits, and the last turn shows the row current then, not the one of the first turn.
TEST_P(PropPaneTest, ARowChosenWhileThePaneSetsUpShowsWhenItIsDone) {
    mdlReg::SaveRegSetting(QStringLiteral("CurTabPropEx106"), 0);
    auto w = openLedger();
    mdlDoc::PropPane* p = pane(*w);
    const auto nameShown = [&] { return fieldsShown(*w); };
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    ASSERT_EQ(nameShown(), QStringLiteral("设备1"));
    p->mSetUpPending = true;
    p->SetUpInTurns();
    EXPECT_EQ(w->TabPropEx->count(), 20);
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    EXPECT_EQ(nameShown(), QStringLiteral("设备1"));
    ASSERT_TRUE(listtest::SettleList(*w));
    EXPECT_EQ(nameShown(), QStringLiteral("设备2"));
    EXPECT_TRUE(p->frameFields->updatesEnabled());
}

// The first form shows the selected record in the fields tab's controls and 修改 saves them; the
// second form has no such controls: the tab shows an empty page, and 修改 (like add and delete,
// which do the same on this tab) writes nothing and says nothing.
TEST_P(PropPaneTest, TheFieldsTabShowsAndSavesTheSelectedRecord) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    ASSERT_NO_FATAL_FAILURE(clickTab(*w, "基本信息"));
    mdlDoc::PropPane* p = pane(*w);
    EXPECT_EQ(w->TabProp->currentWidget(), p->pageFields);
    if (listtest::OnSecondForm()) {
        EXPECT_FALSE(p->mCtrlItems);
        EXPECT_TRUE(p->frameFields->findChildren<QWidget*>().isEmpty());
        EXPECT_TRUE(p->lblFields->text().isEmpty());
        for (auto [key, shownThere] : {std::pair{"Edit", true}, {"Design", true}, {"Add", false},
                                       {"Delete", false}, {"Export", false}})
            EXPECT_EQ(shown(w->tbrPropEx, key), shownThere) << key;
        ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 3));
        EXPECT_EQ(fieldsShown(*w), QStringLiteral("设备3"));
        const QString row =
            QStringLiteral("Select Code, Name, UseDepartMent, Amount From EquipMent Where ID=3");
        const auto stored = [&] {
            vdb::RecordsetPtr rs = conn().OpenRecordset(row);
            QStringList out;
            for (int i = 0; rs && !rs->EOF_() && i < rs->FieldCount(); ++i)
                out << rs->Value(i).toString();
            return out;
        };
        const QStringList was = stored();
        ASSERT_FALSE(was.isEmpty());
        ASSERT_NO_FATAL_FAILURE(press(w->tbrPropEx, "Edit"));
        w->WinCmdMsg(1124);
        w->WinCmdMsg(1126);
        EXPECT_EQ(stored(), was);
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        return;
    }
    ASSERT_TRUE(p->mCtrlItems);
    auto* name = qobject_cast<QLineEdit*>(p->mCtrlItems->GetItemCtrl(QStringLiteral("Name")));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("设备2"));
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 3));
    EXPECT_EQ(name->text(), QStringLiteral("设备3"));
    EXPECT_TRUE(shown(w->tbrPropEx, "Edit"));
    EXPECT_FALSE(shown(w->tbrPropEx, "Add"));
    name->setText(QStringLiteral("新名称"));
    ASSERT_NO_FATAL_FAILURE(press(w->tbrPropEx, "Edit"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where ID=3")).toString(),
              QStringLiteral("新名称"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where ID=2")).toString(),
              QStringLiteral("设备2"));
    const int c = w->grdPage->ColIndex(QStringLiteral("Name"));
    ASSERT_GE(c, 0);
    EXPECT_EQ(w->grdPage->TextMatrix(w->FindRecordRow(3), c), QStringLiteral("新名称"));
}

// The fields tab shows a record another user then changes: its save is refused and writes nothing;
// the user keeps what he typed, or has the record as stored shown again.
// On the second form, which has nothing to save there, 修改 neither asks nor writes.
TEST_P(PropPaneTest, TheFieldsTabDoesNotWriteOverAnotherUsersChange) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 3));
    ASSERT_NO_FATAL_FAILURE(clickTab(*w, "基本信息"));
    mdlDoc::PropPane* p = pane(*w);
    if (listtest::OnSecondForm()) {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Name='他人改名' Where ID=3")));
        MsgBoxCapture box;
        box.Queue({vbYes});
        ASSERT_NO_FATAL_FAILURE(press(w->tbrPropEx, "Edit"));
        EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where ID=3")).toString(),
                  QStringLiteral("他人改名"));
        return;
    }
    ASSERT_TRUE(p->mCtrlItems);
    auto* name = qobject_cast<QLineEdit*>(p->mCtrlItems->GetItemCtrl(QStringLiteral("Name")));
    ASSERT_TRUE(name);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Name='他人改名' Where ID=3")));
    name->setText(QStringLiteral("我的名称"));
    {
        MsgBoxCapture box;
        box.Queue({vbNo});
        w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Edit"));
        EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("记录已被其他用户修改")))
            << box.LastPrompt().toStdString();
    }
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where ID=3")).toString(),
              QStringLiteral("他人改名"));
    EXPECT_EQ(name->text(), QStringLiteral("我的名称"));
    {
        MsgBoxCapture box;
        box.Queue({vbYes});
        w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Edit"));
        EXPECT_EQ(box.Count(), 1);
    }
    EXPECT_EQ(name->text(), QStringLiteral("他人改名"));
    name->setText(QStringLiteral("我的名称"));
    {
        MsgBoxCapture box;
        w->ToolButtonClick(w->tbrPropEx, QStringLiteral("Edit"));
        EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
    }
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where ID=3")).toString(),
              QStringLiteral("我的名称"));
}

TEST_P(PropPaneTest, APressInTheMarkColumnTogglesTheMarkOfTheRow) {
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 2));
    vgrid::FlexGrid* g = w->grdPage;
    // Column 0 is drawn by the view of the fixed columns.
    QTableView* view = g->ViewFor(w->FindRecordRow(2), 0);
    const QRect cell = view->visualRect(g->Model()->index(w->FindRecordRow(2), 0));
    const auto mark = [&] {
        return conn().Scalar(QStringLiteral("Select MarkF From EquipMent Where ID=2")).toInt();
    };
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(mark(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_NE(mark(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(mark(), 0);
    // A press on the column's header cell toggles the selected row as well.
    QTableView* corner = g->ViewFor(0, 0);
    QTest::mouseClick(corner->viewport(), Qt::LeftButton, {},
                      corner->visualRect(g->Model()->index(0, 0)).center());
    EXPECT_NE(mark(), 0);
}

TEST_P(PropPaneTest, ATabRowShowsItsChildRowsAndAMaterialItsStock) {
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Update TabPropInfo Set GridChild=6051, ChildTableName='Equip_WXMX' Where ID=2")));
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into TabPropInfo (ID, SoftID, ObjID, OrderNo, TabCaption, TabVisible, "
                       "GridType, HasToolBar, TableName, "
                       "ControlType) Values (960, 6, 0, 40, '配件', -1, 6051, -1, 'Equip_WXMX', 5)")));
    const qint64 wx1 =
        conn().Scalar(QStringLiteral("Select ID From Equip_WX Where BillCode='WX-1'")).toLongLong();
    const qint64 wx2 =
        conn().Scalar(QStringLiteral("Select ID From Equip_WX Where BillCode='WX-2'")).toLongLong();
    for (auto [id, obj, pid, code, name] :
         {std::tuple{1, 1, wx1, "M1", "轴承"}, {2, 1, wx1, "M2", "皮带"}, {3, 0, wx2, "M3", "螺栓"}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_WXMX (ID, ObjID, PID, CLCode, CLName) Values (?,?,?,?,?)"),
            {id, obj, pid, QString::fromLatin1(code), QString::fromUtf8(name)}));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecord(*w, 1));
    w->TabPropEx->setCurrentIndex(tabOf(*w, "维修记录"));
    vgrid::FlexGrid* g = w->grdProp;
    ASSERT_EQ(column(g, "BillCode"), (QStringList{"WX-1", "WX-2"}));
    // The tab stores no width for its child grid: the child pane opens folded.
    EXPECT_EQ(mdlControl::PaneSize(*w->elcGrid, 1), 0);
    g->SetRow(g->FixedRows() + 1);
    EXPECT_EQ(column(w->grdPropEx, "CLName"), QStringList{"螺栓"});
    g->SetRow(g->FixedRows());
    EXPECT_EQ(column(w->grdPropEx, "CLName"), (QStringList{"轴承", "皮带"}));
    // Child rows that cannot be read leave the child grid as it was and are logged as the grid
    // loader logs a query it cannot open.
    const QString log = dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"));
    QFile::remove(log);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Equip_WXMX Rename To Equip_WXMX_Gone")));
    g->SetRow(g->FixedRows() + 1);
    EXPECT_EQ(column(w->grdPropEx, "CLName"), (QStringList{"轴承", "皮带"}));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[0].contains(" mdlGridExLoadGridBySQL(")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains("]Select * From Equip_WXMX Where PID=")) << lines[0].toStdString();
    }
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Equip_WXMX_Gone Rename To Equip_WXMX")));

    // The stock of the material under the selected name; another column hides it.
    QString asked;
    mdlLinks::Records().stockTip = [&](const QString& code) {
        asked = code;
        return QStringLiteral("配件仓库：5");
    };
    w->TabPropEx->setCurrentIndex(tabOf(*w, "配件"));
    ASSERT_EQ(column(g, "CLName"), (QStringList{"轴承", "皮带"}));
    auto* tip = w->findChild<QLabel*>(QStringLiteral("lblTip"));
    ASSERT_TRUE(tip);
    g->Select(g->FixedRows() + 1, g->ColIndex(QStringLiteral("CLName")));
    EXPECT_EQ(asked, QStringLiteral("M2"));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), QStringLiteral("配件仓库：5"));
    g->Select(g->FixedRows() + 1, g->ColIndex(QStringLiteral("CLCode")));
    EXPECT_FALSE(tip->isVisible());
    // This tab has no child grid: a row change leaves the child grid as it is.
    w->grdPropEx->SetRows(w->grdPropEx->FixedRows() + 1);
    g->SetRow(g->FixedRows());
    EXPECT_EQ(w->grdPropEx->Rows(), w->grdPropEx->FixedRows() + 1);
}

// The grid page is made when first reached; made then, it shows what a page made with the window
// shows: the same rows, columns, panes and menus, and the window keeps the same room for its pages.
TEST_P(PropPaneTest, PagesMadeWhenFirstReachedShowWhatPagesMadeAtOnceShow) {
    for (auto [id, obj, name] : {std::tuple{1, 1, "铭牌"}, {2, 1, "外观"}})
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, ObjID, OrderNo, FileName, FileExt) "
                                           "Values (?,?,?,?,'jpg')"),
                            {id, obj, id, QString::fromUtf8(name)}));
    gSettings.ImgBrowMode = 2; // the file table
    const auto snapshot = [](frmDocument& w) {
        QStringList out;
        for (vgrid::FlexGrid* g : {w.grdProp.get(), w.grdPropEx.get(), w.grdPropSum.get(), w.grdPropPic}) {
            out << QStringLiteral("%1 %2x%3 fixed %4/%5 parent %6 shown %7 menu %8")
                       .arg(g->objectName())
                       .arg(g->Rows())
                       .arg(g->Cols())
                       .arg(g->FixedRows())
                       .arg(g->FixedCols())
                       .arg(g->parentWidget()->objectName())
                       .arg(g->isVisible())
                       .arg(int(g->contextMenuPolicy()));
            for (int r = 0; r < g->Rows(); ++r)
                for (int c = 0; c < g->Cols(); ++c)
                    out << g->TextMatrix(r, c);
        }
        for (QSplitter* s : {w.elcGrid, w.elcLstPic}) {
            out << QStringLiteral("%1 high %2").arg(s->objectName()).arg(s->height());
            for (int size : s->sizes())
                out << QString::number(size);
        }
        for (QAction* a : w.tbrProp->actions())
            out << a->objectName() + a->text() + (a->icon().isNull() ? "" : " icon") +
                       (a->isVisible() ? " shown" : "");
        for (QWidget* x : {static_cast<QWidget*>(w.lstProp), static_cast<QWidget*>(w.WebBrowser1),
                           static_cast<QWidget*>(w.picPhoto)})
            out << x->objectName() + (x->isVisible() ? " shown" : "");
        auto* modes = w.findChild<QTabBar*>(QStringLiteral("TabPropPic"));
        out << (modes ? QString::number(modes->currentIndex()) : QStringLiteral("no modes"));
        out << (w.findChild<QLabel*>(QStringLiteral("lblTip")) ? "tip" : "no tip");
        // The pages' room in the window is what it was.
        // (Not the window's own hint: its count label fills in as the count arrives.)
        for (QWidget* x : {static_cast<QWidget*>(w.TabProp), static_cast<QWidget*>(w.elcPropEx)})
            out << QStringLiteral("%1 hint %2x%3 least %4x%5")
                       .arg(x->objectName())
                       .arg(x->sizeHint().width())
                       .arg(x->sizeHint().height())
                       .arg(x->minimumSizeHint().width())
                       .arg(x->minimumSizeHint().height());
        for (int size : w.elcRight[0]->sizes())
            out << QString::number(size);
        return out;
    };
    // Laid out as the user sees it: a tab switch lays its panes out over a few turns of the event
    // loop, fewer of which fit a fixed wait on a busy machine.
    const auto settled = [&](frmDocument& w) {
        QStringList last;
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(10);
            QStringList now = snapshot(w);
            if (now == last) break;
            last = std::move(now);
        }
        return last;
    };
    const auto walk = [&](frmDocument& w) {
        QStringList out;
        selectRecord(w, 1);
        w.TabPropEx->setCurrentIndex(tabOf(w, "维修记录"));
        out << settled(w);
        w.TabPropEx->setCurrentIndex(tabOf(w, "图片附件"));
        out << settled(w);
        return out;
    };

    auto late = openLedger();
    // Opened on another tab, the list made neither the grid page nor the remark boxes it never shows.
    ASSERT_NE(late->TabProp->currentWidget(), late->elcGrid);
    EXPECT_FALSE(late->grdProp.IfMade());
    EXPECT_FALSE(late->txtRemark.IfMade());
    EXPECT_FALSE(late->findChild<vgrid::FlexGrid*>(QStringLiteral("grdPropSum")));
    // A comparison with a control does not make the page.
    EXPECT_FALSE(late->grdProp == late->grdPage);
    EXPECT_FALSE(late->grdProp.IfMade());
    // The same opening with the pages made before the window's set-up.
    auto early = [&] {
        auto w = std::make_unique<frmDocument>(listtest::FormName());
        w->grdProp.get();
        w->txtRemark.get();
        w->SetSoftID(106);
        w->Init(106, nullptr);
        w->SetPropID(6);
        w->SetLoadAll(1);
        w->resize(1100, 800);
        w->show();
        listtest::SettleList(*w);
        if (mdlControl::PaneSize(*w->elcRight[0], 2) == 0) w->WinCmdMsg(1158);
        return w;
    }();
    ASSERT_EQ(early->txtRemark->size(), 3u);
    EXPECT_FALSE(early->txtRemark->at(0)->isVisible());
    // Both opened before either switched tabs (the tab shown last is kept for the next opening).
    const QStringList seenLate = walk(*late);
    const QStringList seenEarly = walk(*early);
    EXPECT_EQ(seenLate.join(QLatin1Char('\n')).toStdString(),
              seenEarly.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(seenLate.contains(QStringLiteral("WX-2")));
    EXPECT_TRUE(seenLate.contains(QStringLiteral("外观")));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

VR_INSTANTIATE_LIST_FORMS_TEST(PropPaneTest);

} // namespace

#include "prop_pane_test.moc"
#include "support/wait.h"
