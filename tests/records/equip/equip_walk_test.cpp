// The equipment ledger as a user works with it in the main window after login on the shipped
// configuration: renumbering two selected rows and scrapping an asset from the main toolbar, the
// departments set from the groups from the list's context menu.
#include "records/list/list_fixture.h"
#include "shell/shell_fixture.h"

#include "data/modal_script.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/dlg_re_code.h"
#include "records/input/dlg_input_ex.h"
#include "records/list/frm_document.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using apptest::AppFolder;

namespace {

void toolbar(frmMain& w, int id) {
    CommandBarControl* c = w.CmdBars->Item(2)->FindControl(id);
    ASSERT_TRUE(c && c->Action()) << id;
    c->Action()->trigger();
}

QStringList rows(Vollex11Conn& c, const char* sql) {
    QStringList out;
    auto rs = c.OpenRecordset(QString::fromUtf8(sql));
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->FieldCount(); ++i) cells << rs->Value(i).toString();
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

TEST(EquipWalk, TheUserRenumbersSetsDepartmentsAndScrapsAnAsset) {
    listtest::ProgramLinksForTest links;
    AppFolder folder(1);
    ASSERT_NO_FATAL_FAILURE(listtest::ShippedAccountSetForMainWindow(
        folder, QStringLiteral("Insert Into EquipMent (ID,Code,Name,GroupID,UseState) Values (1,'E1','车床',1,'在用'), "
                               "(2,'E2','铣床',1,'在用'), (3,'E3','锅炉',2,'在用')")));

    frmMain w;
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    auto* doc = dynamic_cast<frmDocument*>(w.GetActiveDoc());
    ASSERT_TRUE(doc);
    ASSERT_TRUE(listtest::SettleList(*doc));
    Vollex11Conn& db = *gSession.DbConn;

    // 重新编码: two rows picked with the mouse, the selected-rows rule in the dialog.
    ASSERT_NO_FATAL_FAILURE(listtest::ClickRecordRow(*doc, 2));
    ASSERT_NO_FATAL_FAILURE(listtest::ClickRecordRow(*doc, 3, Qt::ControlModifier));
    ASSERT_EQ(doc->SelectedRecordIDs(), (QList<qint64>{2, 3}));
    vrtest::ModalScript recode("dlgReCode", [](QWidget* d) {
        auto* dlg = qobject_cast<dlgReCode*>(d);
        ASSERT_TRUE(dlg);
        QTest::mouseClick(dlg->optRange[1], Qt::LeftButton);
        dlg->txtPreCode->setText(QStringLiteral("ZC"));
        dlg->txtCodeLen->setText(QStringLiteral("3"));
        QTest::mouseClick(dlg->cmdOk, Qt::LeftButton);
    });
    ASSERT_NO_FATAL_FAILURE(toolbar(w, 1159));
    EXPECT_EQ(recode.shown, 1);
    EXPECT_EQ(rows(db, "Select Code From EquipMent Order By ID"), (QStringList{"E1", "ZC001", "ZC002"}));

    // 自动让部门等于分组 from the list's context menu.
    std::unique_ptr<QMenu> menu = doc->ShowPopupMenu(1, false);
    QAction* departments = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == -4) departments = a;
    ASSERT_TRUE(departments);
    EXPECT_EQ(departments->text(), QStringLiteral("自动让部门等于分组"));
    doc->CommandBars_Execute(departments);
    EXPECT_EQ(folder.boxes.LastPrompt(), QStringLiteral("批量修改成功！"));
    const QStringList groups = rows(db, "Select G.Name From EquipMent E, Equip_Group G Where G.ID=E.GroupID Order By E.ID");
    EXPECT_EQ(rows(db, "Select UseDepartMent From EquipMent Order By ID"), groups);

    // 资产清理 on the first asset: the scrap form opens on it; 取消 files nothing, a remark typed and
    // 确定 files the asset's row as saved.
    ASSERT_NO_FATAL_FAILURE(listtest::ClickRecordRow(*doc, 1));
    folder.boxes.Clear();
    bool save = false;
    vrtest::ModalScript scrap("dlgInputEx", [&](QWidget* d) {
        auto* dlg = qobject_cast<dlgInputEx*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->mlngGridType, 5010);
        EXPECT_EQ(dlg->mlngOperType, 3);
        if (save) {
            ControlItem* remark = dlg->mCtrlItems->GetItem(QStringLiteral("Remark"));
            ASSERT_TRUE(remark && remark->txtBoxMul);
            QTest::keyClicks(remark->txtBoxMul, QStringLiteral("scrapped"));
            // The scrap date is required.
            dlg->mCtrlItems->GetItem(QStringLiteral("DelDate"))->dtp->setDate(QDate::currentDate());
        }
        QAction* button = dlg->TopButton(save ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        ASSERT_TRUE(button);
        button->trigger();
    });
    ASSERT_NO_FATAL_FAILURE(toolbar(w, 1151));
    EXPECT_EQ(scrap.shown, 1);
    EXPECT_EQ(rows(db, "Select ID, Code From Equip_BF"), QStringList{});
    save = true;
    QTest::qWait(30); // the script sees the first form gone
    ASSERT_NO_FATAL_FAILURE(toolbar(w, 1151));
    EXPECT_EQ(scrap.shown, 2);
    EXPECT_EQ(rows(db, "Select ID, Code, Remark From Equip_BF"), QStringList{"1|E1|scrapped"});
    EXPECT_TRUE(folder.boxes.Messages().empty()) << folder.boxes.LastPrompt().toStdString();
    w.CloseActiveChild();
    gSession.DbConn.reset();
    gDbSys.reset();
}
