// Panes, saved pane layouts, the print-template list, the query-field list and the group layout
// command of the record list window.
#include "app/pane_sizes.h"
#include "core/settings_store.h"
#include "platform/db/db_driver.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/records_links.h"
#include "support/list_ready.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class FrmDocumentPanesTest : public listtest::ListTest {
protected:
    void savePane(const QString& name, int state, int height, int width) {
        ASSERT_TRUE(gDbSys->ExecuteP(
            QStringLiteral("Insert Into RegPostion (Name,State,Left,Top,Width,Height) Values (?,?,0,0,?,?)"),
            {name, state, width, height}))
            << gDbSys->LastError().toStdString();
    }
    static bool collapsed(QSplitter* s, int index) { return mdlControl::PaneSize(*s, index) <= 20; }
    static bool firstForm() { return listtest::FormName() == QLatin1String("frmDocument"); }
};

} // namespace

TEST_P(FrmDocumentPanesTest, PanesFollowTheFlagsAndTheSavedLayouts) {
    // A property area saved as hidden comes back hidden.
    savePane(listtest::FormName() + QStringLiteral("6020elcRight"), 0, 2000, 0);
    {
        frmDocument w(listtest::FormName());
        w.Init(106, nullptr);
        w.resize(1000, 700);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_EQ(w.mlngElcState, 0);
        EXPECT_TRUE(collapsed(w.elcRight[0], 2));
        EXPECT_FALSE(collapsed(w.elcMain, 0)); // navigation shown, no saved width: the design width
        // A main-window list shows its toolbars only when asked; the second form always.
        EXPECT_EQ(w.elcTop->isHidden(), firstForm());
        EXPECT_TRUE(collapsed(w.elcGridEx, 1));
        // 1158 toggles from the saved state and stores the new one at once.
        const QString pane = listtest::FormName() + QStringLiteral("6020elcRight");
        const auto storedState = [&] {
            return gDbSys->Scalar(QStringLiteral("Select State From RegPostion Where Name=?"), {pane}).toInt();
        };
        w.WinCmdMsg(1158);
        EXPECT_EQ(w.mlngElcState, 1);
        EXPECT_FALSE(collapsed(w.elcRight[0], 2));
        EXPECT_EQ(storedState(), 1);
        w.WinCmdMsg(1158);
        EXPECT_TRUE(collapsed(w.elcRight[0], 2));
        EXPECT_EQ(storedState(), 0);
        w.WinCmdMsg(1158);
        EXPECT_EQ(storedState(), 1);
        EXPECT_FALSE(collapsed(w.elcRight[0], 2));
        w.chkShowSum->setChecked(true);
        EXPECT_NEAR(mdlControl::PaneSize(*w.elcGridEx, 1), 550, 30);
        w.chkShowSum->setChecked(false);
        EXPECT_TRUE(collapsed(w.elcGridEx, 1));
    }
    {
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        w.SetShowProp(false);
        w.resize(1000, 700);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_TRUE(collapsed(w.elcMain, 0)); // InitEx: no navigation pane
        EXPECT_TRUE(collapsed(w.elcRight[0], 2));
        EXPECT_EQ(w.elcTop->isHidden(), firstForm());
        auto menu = w.ShowPopupMenu(1, false);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == 1158) { // shown greyed in both forms
                EXPECT_TRUE(a->isVisible());
                EXPECT_FALSE(a->isEnabled());
            }
    }
    {
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        w.SetHideToolBar(1);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_TRUE(w.elcTop->isHidden());
    }
}

TEST_P(FrmDocumentPanesTest, GroupTreeHeightIsKeptPerApprovalState) {
    savePane(listtest::FormName() + QStringLiteral("6020elcLeft0N0S"), 1, 1500, 0);
    savePane(listtest::FormName() + QStringLiteral("6020elcLeft0N1S"), 1, 3000, 0);
    int plain = 0, approval = 0;
    for (long state : {0L, 1L}) {
        frmDocument w(listtest::FormName());
        w.Init(106, nullptr);
        w.SetAuthState(state);
        w.resize(1000, 900);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        (state == 0 ? plain : approval) = mdlControl::PaneSize(*w.elcLeft[0], 1);
        EXPECT_FALSE(w.treeGroup->isHidden());
    }
    EXPECT_NEAR(plain, 1500, 30);
    EXPECT_NEAR(approval, 3000, 30);
    // Approval flows and a hidden group tree hide the group part, also over a saved height.
    for (int mode : {0, 1}) {
        frmDocument w(listtest::FormName());
        w.Init(106, nullptr);
        if (mode == 0)
            w.SetNeedAuth(1);
        else
            w.SetHideTreeGroup(1);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_TRUE(w.treeGroup->isHidden());
        EXPECT_TRUE(w.tbrGroup->isHidden());
        EXPECT_TRUE(w.chkSqlUnion->isHidden());
        EXPECT_TRUE(collapsed(w.elcLeft[0], 1));
        if (mode == 1) {
            EXPECT_EQ(w.treeGroup->topLevelItemCount(), 0);
            EXPECT_EQ(w.SqlUnion, 0);
        }
    }
}

TEST_P(FrmDocumentPanesTest, TemplateListAndQueryFields) {
    for (const char* file : {"设备卡片", "设备标签"})
        ASSERT_TRUE(gDbSys->ExecuteP(
            QStringLiteral("Insert Into DBTblDftRpt (ID,ObjID,FileName,OrderNo) Values (?,?,?,?)"),
            {QString::fromUtf8(file) == QStringLiteral("设备卡片") ? 901 : 902, 4247, QString::fromUtf8(file),
             QString::fromUtf8(file) == QStringLiteral("设备卡片") ? 2 : 1}));
    mdlReg::SaveRegSetting(QStringLiteral("cmbField6020"), QStringLiteral("1号")); // its leading number
    {
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        // The query fields are the layout's search columns, the saved one chosen.
        ASSERT_GT(w.cmbField->count(), 2);
        EXPECT_EQ(w.cmbField->itemText(0), QStringLiteral("设备编号"));
        EXPECT_EQ(w.cmbField->currentIndex(), 1);
        EXPECT_FALSE(w.cmbField->isHidden());
        // Not the contract kind: no print button, no template box.
        EXPECT_FALSE(frmDocument::Button(w.tbrTop[0], QStringLiteral("PrintPreview"))->isVisible());
        EXPECT_TRUE(w.cmbFile->isHidden());
        EXPECT_TRUE(frmDocument::Button(w.tbrTop[2], QStringLiteral("FindProjIO"))->isVisible());
    }
    mdlReg::SaveRegSetting(QStringLiteral("cmbField6020"), 99); // beyond the list: left as loaded
    {
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_EQ(w.cmbField->currentIndex(), 0);
    }
    mdlReg::SaveRegSetting(QStringLiteral("cmbField6020"), -1); // no field chosen
    {
        frmDocument w(listtest::FormName());
        w.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_EQ(w.cmbField->currentIndex(), -1);
    }
    frmDocument w(listtest::FormName());
    w.InitEx(4247, QStringLiteral("DBTblList"), nullptr);
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    EXPECT_EQ(frmDocument::Button(w.tbrTop[0], QStringLiteral("PrintPreview"))->text(),
              QStringLiteral("导出Excel"));
    ASSERT_EQ(w.cmbFile->count(), 2);
    EXPECT_EQ(w.cmbFile->itemText(0), QStringLiteral("设备标签"));
    EXPECT_FALSE(frmDocument::Button(w.tbrTop[2], QStringLiteral("FindProjIO"))->isVisible());
}

// The template chosen at opening: the box's item, or with none the kind's configured name; only
// the kind that shows the box takes typed names.
TEST_P(FrmDocumentPanesTest, TheChosenTemplateIsTheBoxsItemOrTheConfiguredName) {
    struct Case {
        const char* name;
        long kind;
        QStringList files; // the kind's template rows, in order
        int saved;         // the stored position of the box
        const char* chosen;
        bool shown;
    };
    const Case cases[] = {
        {"hidden box, no rows", 6020, {}, 0, "设备卡片", false},
        {"hidden box, saved row", 6020, {"甲卡", "乙卡"}, 1, "乙卡", false},
        {"hidden box, saved beyond the rows", 6020, {"甲卡"}, 5, "甲卡", false},
        {"shown box", 4247, {"设备标签", "设备卡片"}, 1, "设备卡片", true},
    };
    int id = 950;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gDbSys->Execute(QStringLiteral("Delete From DBTblDftRpt")));
        for (int i = 0; i < c.files.size(); ++i)
            ASSERT_TRUE(gDbSys->ExecuteP(
                QStringLiteral("Insert Into DBTblDftRpt (ID,ObjID,FileName,OrderNo) Values (?,?,?,?)"),
                {++id, qlonglong(c.kind), c.files[i], i + 1}));
        mdlReg::SaveRegSetting(listtest::FormName() + QStringLiteral("cmbFile") + QString::number(c.kind),
                               c.saved);
        frmDocument w(listtest::FormName());
        w.InitEx(c.kind, QStringLiteral("DBTblList"), nullptr);
        if (c.kind == 6020) { // the configured name
            ASSERT_EQ(w.RptFileName(), QStringLiteral("设备卡片"));
        }
        ASSERT_TRUE(vrtest::ShowSetUp(w));
        EXPECT_EQ(w.RptFileName(), QString::fromUtf8(c.chosen));
        EXPECT_EQ(w.cmbFile->isHidden(), !c.shown);
        EXPECT_EQ(w.cmbFile->isEditable(), c.shown);
        EXPECT_EQ(w.cmbFile->count(), c.files.size());
    }
}

TEST_P(FrmDocumentPanesTest, GroupLayoutCommand) {
    frmDocument w(listtest::FormName());
    w.Init(106, nullptr);
    ASSERT_TRUE(vrtest::ShowSetUp(w));
    mdlLinks::KeepLinks<RecordsLinks> keep(mdlLinks::Records());
    // Without the designer the command says so.
    mdlLinks::Records().pickGroupGridType = nullptr;
    w.WinCmdMsg(1903);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("【分组记录格式】功能暂未提供。"));

    std::optional<int> answer = 6080;
    QString askedFor;
    mdlLinks::Records().pickGroupGridType = [&](QWidget*, int gridType, int, int base, int,
                                                const QString& name) {
        EXPECT_EQ(gridType, 6020);
        EXPECT_EQ(base, 6020);
        askedFor = name;
        return answer;
    };
    const auto layouts = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, GridType From Equip_Group Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + u'=' + rs->Value(1).toString();
        return out.join(u' ');
    };
    // One group.
    QTreeWidgetItem* tested = w.treeGroup->topLevelItem(0)->child(2);
    w.treeGroup->setCurrentItem(tested);
    w.treeGroup_NodeClick(tested);
    w.WinCmdMsg(1903);
    EXPECT_EQ(askedFor, QStringLiteral("检测仪器"));
    EXPECT_EQ(layouts(), QStringLiteral("1= 2= 3=6080 4= 5= 6="));
    // The chosen groups.
    w.mstrNodeIndexs = QStringLiteral("5,6");
    answer = 6107;
    w.WinCmdMsg(1904);
    EXPECT_EQ(layouts(), QStringLiteral("1= 2= 3=6080 4= 5=6107 6=6107"));
    // No group chosen: every group, without a question.
    w.mstrNodeIndexs.clear();
    answer = 5101;
    boxes.Clear();
    w.WinCmdMsg(1904);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(layouts(), QStringLiteral("1=5101 2=5101 3=5101 4=5101 5=5101 6=5101"));
    // No group chosen in the tree: the unreadable name is told, and the designer still asks.
    w.treeGroup->setCurrentItem(nullptr);
    boxes.Clear();
    askedFor = QStringLiteral("-");
    answer.reset();
    w.WinCmdMsg(1903);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("对象变量或 With 块变量未设置"));
    EXPECT_EQ(askedFor, QString());
    // Cancelled in the designer: nothing.
    answer.reset();
    w.WinCmdMsg(1903);
    EXPECT_EQ(layouts(), QStringLiteral("1=5101 2=5101 3=5101 4=5101 5=5101 6=5101"));
    // A statement that does not take says nothing: the groups stay as stored.
    w.treeGroup->setCurrentItem(tested);
    mdlLinks::Records().pickGroupGridType = [&](QWidget*, int, int, int, int, const QString&) {
        conn().Driver()->failAfter = 1;
        return std::optional<int>(6080);
    };
    boxes.Clear();
    w.WinCmdMsg(1904);
    conn().Driver()->failAfter = 0;
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(layouts(), QStringLiteral("1=5101 2=5101 3=5101 4=5101 5=5101 6=5101"));
    // Without the group rights: refused.
    listtest::SetRights(false, {});
    gPermCache->Guarded.insert(1073); // a command of the rights tree the user has no entry for
    boxes.Clear();
    w.WinCmdMsg(1903);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("没有对该操作的权限")))
        << boxes.LastPrompt().toStdString();
}

VR_INSTANTIATE_LIST_FORMS_TEST(FrmDocumentPanesTest);
