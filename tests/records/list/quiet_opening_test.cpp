// Opening the equipment windows of every day from the main window's bars writes nothing to the error
// log: the maintenance plan (维修计划), the repair requests (设备报修) and the wage module's list
// (工资管理) open on the shipped configuration as they are.
#include "records/list/list_fixture.h"

#include "platform/cmdbars/command_bars.h"
#include "shell/command_layout.h"
#include "shell/frm_main.h"

#include <QAction>
#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class QuietOpeningTest : public listtest::ListTest {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listtest::ListTest::TearDown();
    }
    QString errorLog() {
        QFile f(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
};

// The command's control on the main window's bars; one no bar of this variant carries gets a button
// of its catalogue caption on the toolbar, as a variant's bar would hold it.
CommandBarControl* commandControl(frmMain& w, int id) {
    if (CommandBarControl* c = w.CmdBars->ActiveMenuBar()->FindControl(id, true)) return c;
    if (CommandBarControl* c = w.CmdBars->Item(2)->FindControl(id)) return c;
    QString caption;
    for (const auto& e : mdlCmdLayout::Catalogue())
        if (e.id == id) caption = e.caption;
    return w.CmdBars->Item(2)->Add(xtpControlButton, id, caption);
}

TEST_P(QuietOpeningTest, ThePlanAndTheRepairRequestsOpenWithoutAnErrorLine) {
    // A plan row due, so the plan's states are refreshed over a row.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into EquipMent (ID, Code, Name) Values (1, 'E1', '车床')")));
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into Equip_WXJH (ID, ObjID, ObjName, JHName, DateL, Period, PeriodUnit) "
                       "Values (1, 1, '车床', '季度保养', ?, 3, '月')"),
        {QDateTime(QDate(2024, 1, 5), QTime(0, 0))}))
        << conn().LastError().toStdString();
    // A repair request on the list.
    ASSERT_TRUE(conn().ExecuteP(
        QStringLiteral("Insert Into Equip_WX (ID, BillCode, ObjID, ObjName, BXDate, BXMan, WXState, GZMS) "
                       "Values (5, 'BX-1', 1, '车床', ?, '张三', '报修', '主轴异响')"),
        {QDateTime(QDate(2024, 1, 8), QTime(0, 0))}))
        << conn().LastError().toStdString();
    frmMain w;
    w.show();
    for (int id : {1203, 1802}) {
        SCOPED_TRACE(id);
        QFile::remove(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log")));
        CommandBarControl* control = commandControl(w, id);
        ASSERT_TRUE(control);
        if (control->Action())
            control->Action()->trigger();
        else
            w.CmdBars->Click(control);
        QTest::qWait(50);
        bool shown = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            shown = shown || (top != &w && top->isVisible() && top->isWindow() &&
                              (top->objectName() == QStringLiteral("frmReport") ||
                               top->objectName() == QStringLiteral("dlgCustomer")));
        EXPECT_TRUE(shown);
        EXPECT_EQ(errorLog(), QString());
        EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
    }
}

TEST_P(QuietOpeningTest, TheWageModuleOpensItsListWithoutAnErrorLine) {
    // A wage set as the wage wizard writes it (no group column named), with one payroll sheet.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into GZ_ZTB (ID, Code, Name, OrderNo) Values (1, '01', "
                                              "'行政工资', 1)")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into GZ_GZZT (ID, ZTID, Name, GZYear, GZMonth) Values (1, 1, "
                                              "'2026年12月', 2026, 12)")))
        << conn().LastError().toStdString();
    // Opened twice, as the module bar's 工资管理 opens it: each opening is as quiet as the first.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QFile::remove(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log")));
        std::unique_ptr<frmDocument> doc(mdlDoc::NewDocument(8));
        doc->resize(1000, 700);
        doc->show();
        ASSERT_TRUE(listtest::SettleList(*doc));
        EXPECT_EQ(errorLog(), QString());
        // The wage set stands under the root of the group tree; its sheet is listed.
        ASSERT_EQ(doc->treeGroup->topLevelItemCount(), 1);
        QTreeWidgetItem* root = doc->treeGroup->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 1);
        EXPECT_EQ(root->child(0)->text(0), QStringLiteral("行政工资"));
        EXPECT_EQ(doc->RecordCount(), 1);
        EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
        doc->close();
    }
}

VR_INSTANTIATE_DB_TEST(QuietOpeningTest);

} // namespace
