// The query panel, the group tree and the navigation tree of the list window as a user meets them:
// choose a field, type, press Enter; pick a date range and press "查询"; click a group, then a
// navigation entry; the list reloads each time with the right rows.
#include "app/session.h"
#include "core/settings_store.h"
#include "data/dlg_type_set.h"
#include "data/grid_source.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/vb/codepage.h"
#include "records/list/search_fixture.h"
#include "records/records_links.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <mutex>

namespace {

class FrmDocumentQueryTest : public listtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(rows());
        ASSERT_NO_FATAL_FAILURE(lookupRows());
        // The start date and the amount are search fields too.
        ASSERT_TRUE(gDbSys->Execute(QStringLiteral(
            "Update GridDisp Set SQLFlag=1 Where GridType=6020 And Key In ('BeginDate','Amount')")));
    }
    static void choose(frmDocument& w, const char* caption) {
        const int i = w.cmbField->findText(QString::fromUtf8(caption));
        ASSERT_GE(i, 0) << caption;
        w.cmbField->setCurrentIndex(i);
        emit w.cmbField->activated(i);
    }
    static void typeEnter(frmDocument& w, const char* text) {
        QLineEdit* edit = w.cmbValue->lineEdit();
        edit->clear();
        // Typed through the input method, as Chinese text is.
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(edit, &typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void click(QTreeWidget* tree, const QString& key) {
        QTreeWidgetItem* node = mdlIndex::NodeByKey(tree, key);
        ASSERT_TRUE(node) << key.toStdString();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    static QStringList topTexts(const QTreeWidget* t) {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out << t->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList childKeys(const QTreeWidget* t, const char* key) {
        QStringList out;
        QTreeWidgetItem* n = mdlIndex::NodeByKey(t, QString::fromLatin1(key));
        for (int i = 0; n && i < n->childCount(); ++i)
            out << mdlIndex::NodeKey(n->child(i));
        return out;
    }
};

} // namespace

TEST_P(FrmDocumentQueryTest, ChooseAFieldTypePressEnter) {
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));

    ASSERT_NO_FATAL_FAILURE(choose(*w, "设备名称"));
    EXPECT_EQ(w->QueryMode(), 1);
    EXPECT_FALSE(w->dtpStart[0]->isVisible());
    EXPECT_TRUE(w->cmbValue->isVisible());
    EXPECT_TRUE(w->txtValue->isHidden());
    EXPECT_EQ(w->cmdReadCard->text(), QStringLiteral("读取卡号"));
    EXPECT_FALSE(w->cmdReadCard->isVisible());
    EXPECT_EQ(w->cmbValue->itemText(0), QStringLiteral("所有"));
    typeEnter(*w, "O'Brien");
    EXPECT_EQ(listed(*w), QList<qint64>{2});
    typeEnter(*w, "100%");
    EXPECT_EQ(listed(*w), QList<qint64>{3});
    typeEnter(*w, "所有");
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));

    // A number column takes numbers only: other text is refused and the list stays.
    ASSERT_NO_FATAL_FAILURE(choose(*w, "数量"));
    typeEnter(*w, "5");
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));
    boxes.Clear();
    typeEnter(*w, "5 or 1=1");
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("只能输入数字")))
        << boxes.LastPrompt().toStdString();
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));

    // A date field: the range, its end day included, through "查询".
    ASSERT_NO_FATAL_FAILURE(choose(*w, "启用日期"));
    EXPECT_EQ(w->QueryMode(), 0);
    // The date range with its labels, and no value box beside it.
    EXPECT_TRUE(w->dtpStart[0]->isVisible());
    EXPECT_TRUE(w->dtpEnd[0]->isVisible());
    EXPECT_FALSE(w->cmbValue->isVisible());
    EXPECT_FALSE(w->cmbValue->isHidden());
    for (const char* label : {"起始日期", "终止日期"}) {
        bool seen = false;
        for (QLabel* l : w->FrameSql[0]->findChildren<QLabel*>())
            seen = seen || (l->text() == QString::fromUtf8(label) && l->isVisible());
        EXPECT_TRUE(seen) << label;
    }
    w->dtpStart[0]->setDate(QDate(2026, 3, 1));
    w->dtpEnd[0]->setDate(QDate(2026, 3, 5));
    QAction* find = frmDocument::Button(w->tbrTop[2], QStringLiteral("Find"));
    ASSERT_TRUE(find);
    find->trigger();
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 5}));
    // "查询" has the date ranges in its menu.
    ASSERT_TRUE(find->menu());
    EXPECT_GT(find->menu()->actions().size(), 2);

    // The chosen field comes back with the window.
    w->close();
    w.reset();
    auto again = openMain();
    EXPECT_EQ(again->cmbField->currentText(), QStringLiteral("启用日期"));
    EXPECT_EQ(again->QueryMode(), 0);
}

TEST_P(FrmDocumentQueryTest, GroupThenNavigationEntry) {
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // The lists of the kind's navigation in their order, each with its entries.
    EXPECT_EQ(topTexts(w->treeNavigate),
              (QStringList{QStringLiteral("部门"), QStringLiteral("设备类别"), QStringLiteral("使用状态")}));
    EXPECT_TRUE(childKeys(w->treeNavigate, "51K").contains(QStringLiteral("51K1C")));

    // "动力设备" and every group below it, also those never expanded.
    ASSERT_NO_FATAL_FAILURE(click(w->treeGroup, QStringLiteral("2K")));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3, 4}));
    // With nothing to filter, "查询" lists every record and a date-range item the chosen group.
    ASSERT_NO_FATAL_FAILURE(choose(*w, "使用部门"));
    QAction* find = frmDocument::Button(w->tbrTop[2], QStringLiteral("Find"));
    ASSERT_TRUE(find && find->menu());
    QAction* range = nullptr;
    for (QAction* a : find->menu()->actions())
        if (!a->isSeparator() && !a->data().toString().isEmpty() && a->objectName() != QLatin1String("AdvSql"))
            range = a;
    ASSERT_TRUE(range);
    typeEnter(*w, "所有");
    range->trigger();
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3, 4}));
    find->trigger();
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    ASSERT_NO_FATAL_FAILURE(click(w->treeGroup, QStringLiteral("0K")));
    ASSERT_NO_FATAL_FAILURE(click(w->treeGroup, QStringLiteral("2K")));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3, 4}));

    // "仅显示选定组" keeps the group in the panel's condition.
    w->chkShowSelGroup->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(choose(*w, "使用部门"));
    typeEnter(*w, "公司");
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 4}));
    w->chkShowSelGroup->setChecked(false);
    typeEnter(*w, "车间");
    EXPECT_EQ(listed(*w), (QList<qint64>{5, 6}));

    // The department entry filters UseDepartMent, over every group.
    ASSERT_NO_FATAL_FAILURE(click(w->treeNavigate, QStringLiteral("51K1C")));
    EXPECT_EQ(w->NavText(), QStringLiteral("公司"));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 4}));
    // Combined with the chosen group.
    ASSERT_NO_FATAL_FAILURE(click(w->treeGroup, QStringLiteral("5K")));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));
    w->chkSqlUnion->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(click(w->treeNavigate, QStringLiteral("51K1C")));
    EXPECT_EQ(listed(*w), QList<qint64>{2});
    // A list node: all records (of the group, when combined).
    ASSERT_NO_FATAL_FAILURE(click(w->treeNavigate, QStringLiteral("51K")));
    EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));
    w->chkSqlUnion->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(click(w->treeNavigate, QStringLiteral("51K")));
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
}

// An entry of a navigation list whose field is no column of the kind: the list's query fails and
// tells it, as any failing list query does.
TEST_P(FrmDocumentQueryTest, ANavigationFieldOutsideTheKindFailsAsAListQuery) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Pub_TypeList Set Code='NoSuchField' Where ID=51")));
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(click(w->treeNavigate, QStringLiteral("51K1C")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count() > 0; }, vrtest::kWaitMs));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(
        QStringLiteral("查询错误，可能是设置自定义排列顺序有错误，长文本字段不能设置为排序字段")))
        << boxes.LastPrompt().toStdString();
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("NoSuchField"))) << boxes.LastPrompt().toStdString();
    QFile f(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = vb::FromCP936(f.readAll());
    // Under the form's own name: " frmDocument." or " dlgCustomer.".
    EXPECT_TRUE(logged.contains(u' ' + listtest::FormName() + QStringLiteral(".LoadMainRSToGrid(")))
        << logged.toStdString();
}

TEST_P(FrmDocumentQueryTest, NavigationTreeIsBuiltFromTheKindsLists) {
    // Two lists over the same source (each row twice) and the equipment kinds, of which one is
    // hidden (Data 1) and one has no Data at all.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Pub_TypeList Set tblName='Equip_TypeX Union All Select "
                                              "* From Equip_TypeX' Where ID In (3,4)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_TypeX Set Data=1 Where ID=6")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_TypeX Set Data=Null Where ID=5")));
    ASSERT_TRUE(
        gDbSys->Execute(QStringLiteral("Update DBTblList Set StrNavIndex='601,4,3' Where GridType=6020")));
    auto w = openMain();
    EXPECT_EQ(topTexts(w->treeNavigate), (QStringList{QStringLiteral("人事资料"), QStringLiteral("合同资料"),
                                                      QStringLiteral("设备类别")}));
    const QStringList three = childKeys(w->treeNavigate, "3K");
    const QStringList four = childKeys(w->treeNavigate, "4K");
    EXPECT_EQ(three.size(), 7); // each row once
    EXPECT_TRUE(three.contains(QStringLiteral("3K7C")));
    EXPECT_TRUE(four.contains(QStringLiteral("4K7C")));
    EXPECT_EQ(childKeys(w->treeNavigate, "601K"),
              (QStringList{QStringLiteral("601K1C"), QStringLiteral("601K2C"), QStringLiteral("601K3C"),
                           QStringLiteral("601K4C"), QStringLiteral("601K5C"), QStringLiteral("601K7C")}));
    for (QTreeWidgetItem* n : mdlIndex::AllNodes(w->treeNavigate))
        EXPECT_TRUE(n->childCount() == 0 || n->isExpanded());
    EXPECT_EQ(mdlIndex::NodeTag(mdlIndex::NodeByKey(w->treeNavigate, QStringLiteral("601K"))).toString(),
              QStringLiteral("EquipTypeX"));

    // An index that is no list of numbers builds nothing.
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Update DBTblList Set StrNavIndex='601) or (1=1' Where GridType=6020")));
    auto bad = openMain();
    EXPECT_EQ(bad->treeNavigate->topLevelItemCount(), 0);
}

TEST_P(FrmDocumentQueryTest, NavigationSettingsNeedTheAdministratorsRights) {
    auto w = openMain();
    int shown = 0;
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    mdlLinks::Records().runModal = [&](QDialog& d) {
        ++shown;
        auto& dlg = static_cast<dlgTypeSet&>(d);
        // Only "使用状态" ticked.
        for (QTreeWidgetItem* n : mdlIndex::AllNodes(dlg.treeNavigate))
            n->setCheckState(0, mdlIndex::NodeKey(n) == QLatin1String("602K") ? Qt::Checked : Qt::Unchecked);
        dlg.tbrTop_ButtonClick(QStringLiteral("OK"));
    };

    // The user may set users up (1073) but not manage operators (1249).
    listtest::SetRights(false, {{1073, QStringLiteral("AAAAAAAAAA")}});
    gPermCache->Guarded.insert(1249);
    boxes.Clear();
    w->WinCmdMsg(1123);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(w->StrNavIndex(), QStringLiteral("601,602,51"));

    listtest::SetRights(true, {});
    w->WinCmdMsg(1123);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w->StrNavIndex(), QStringLiteral("602"));
    EXPECT_EQ(topTexts(w->treeNavigate), QStringList{QStringLiteral("使用状态")});
    auto rs = gDbSys->OpenRecordset(QStringLiteral("Select StrNavIndex From DBTblList Where GridType=6020"));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("602"));
}

TEST_P(FrmDocumentQueryTest, ApprovalStateAndMarks) {
    auto w = openMain();
    vgrid::FlexGrid* g = w->grdPage;
    const int pass = g->Cols(), noPass = pass + 1, submit = pass + 2;
    g->SetCols(pass + 3);
    g->SetColKey(pass, QStringLiteral("@AuthPass"));
    g->SetColKey(noPass, QStringLiteral("@AuthNoPass"));
    g->SetColKey(submit, QStringLiteral("@AuthSubmit"));
    const int all = g->FixedRows(), r1 = all + 1, r2 = all + 2;
    const auto set = [&](int r, int c, bool v) {
        g->SetTextMatrix(r, c, v ? QStringLiteral("True") : QStringLiteral("False"));
    };
    const auto cell = [&](int r, int c) { return g->TextMatrix(r, c); };
    for (int r = all; r < g->Rows(); ++r) {
        set(r, pass, false);
        set(r, noPass, true);
    }

    // Ticking pass in the all-rows row: every row passes, none rejects.
    set(all, pass, true);
    w->GridAuthSel(g, QStringLiteral("@AuthPass"), all);
    for (int r = all; r < g->Rows(); ++r) {
        EXPECT_EQ(cell(r, pass), QStringLiteral("True")) << r;
        EXPECT_EQ(cell(r, noPass), QStringLiteral("False")) << r;
    }
    // Unticking it there unticks pass everywhere and leaves reject alone.
    set(r1, noPass, true);
    set(all, pass, false);
    w->GridAuthSel(g, QStringLiteral("@authpass"), all);
    EXPECT_EQ(cell(r2, pass), QStringLiteral("False"));
    EXPECT_EQ(cell(r1, noPass), QStringLiteral("True"));
    EXPECT_EQ(cell(r2, noPass), QStringLiteral("False"));
    // Ticking reject in one row unticks its pass only; unticking touches nothing else.
    set(r1, pass, true);
    set(r2, pass, true);
    set(r1, noPass, true);
    w->GridAuthSel(g, QStringLiteral("@AuthNoPass"), r1);
    EXPECT_EQ(cell(r1, pass), QStringLiteral("False"));
    EXPECT_EQ(cell(r2, pass), QStringLiteral("True"));
    set(r2, noPass, false);
    w->GridAuthSel(g, QStringLiteral("@AuthNoPass"), r2);
    EXPECT_EQ(cell(r2, pass), QStringLiteral("True"));
    // Submit in the all-rows row is only copied.
    set(all, submit, true);
    w->GridAuthSel(g, QStringLiteral("@AuthSubmit"), all);
    EXPECT_EQ(cell(r2, submit), QStringLiteral("True"));
    EXPECT_EQ(cell(r2, pass), QStringLiteral("True"));

    // The state shown after a navigation click, in a list with approval.
    QAction* batch = frmDocument::Button(w->tbrTop[0], QStringLiteral("BatchSubmit"));
    ASSERT_TRUE(batch);
    struct Case {
        const char* text;
        int button; // 1 shown, 0 hidden, -1 unchanged
        bool columnHidden;
    };
    const Case cases[] = {{"未提交/未通过", 1, false}, {"等待办理", 0, true},
                          {"未提交/未通过", 1, false}, {"办理审结", 0, true},
                          {"未提交/未通过", 1, false}, {"公司", -1, true}};
    w->SetNeedAuth(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const bool before = batch->isVisible();
        QTreeWidgetItem* node =
            mdlIndex::AddNode(w->treeNavigate, nullptr, QStringLiteral("99K"), QString::fromUtf8(c.text));
        w->treeNavigate_NodeClick(node);
        delete node;
        EXPECT_EQ(batch->isVisible(), c.button < 0 ? before : c.button == 1);
        EXPECT_EQ(g->ColHidden(submit), c.columnHidden);
    }
    // Without approval nothing changes.
    w->SetNeedAuth(0);
    g->SetColHidden(submit, false);
    QTreeWidgetItem* node =
        mdlIndex::AddNode(w->treeNavigate, nullptr, QStringLiteral("99K"), QStringLiteral("等待办理"));
    w->treeNavigate_NodeClick(node);
    EXPECT_FALSE(g->ColHidden(submit));
}

TEST_P(FrmDocumentQueryTest, AdvancedDuplicateAndFieldSearches) {
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};

    // Without the advanced query window the user is told and the list stays.
    boxes.Clear();
    w->WinCmdMsg(1144);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("【高级查询】功能暂未提供。"));
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));

    // The window's condition after OK, with its bound value; a cancel reloads nothing.
    int asked = 0;
    bool ok = true;
    mdlLinks::Records().advancedSearch = [&](QWidget*, int gridType, int msgID, vdb::Recordset* current,
                                             const QString& tableGroup, QString& cond, QVariantList& values) {
        ++asked;
        EXPECT_EQ(gridType, 6020);
        EXPECT_EQ(msgID, 16020);
        EXPECT_EQ(tableGroup, QStringLiteral("Equip_Group"));
        EXPECT_TRUE(current); // the list's current record
        cond = QStringLiteral("UseDepartMent=?");
        values = {QStringLiteral("车间")};
        return ok;
    };
    QAction* adv = frmDocument::Button(w->tbrTop[2], QStringLiteral("AdvSql"));
    ASSERT_TRUE(adv);
    adv->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(listed(*w), (QList<qint64>{5, 6}));
    ok = false;
    w->WinCmdMsg(1152); // codes alike: none
    EXPECT_EQ(listed(*w), QList<qint64>{});
    w->ProcAdvSearch(0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(listed(*w), QList<qint64>{});

    // Names alike: every copy.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set Name='A_B' Where ID=5")));
    w->WinCmdMsg(1146);
    EXPECT_EQ(listed(*w), (QList<qint64>{4, 5}));
    // Phones alike in a table without phones: the list's query error tells the statement.
    boxes.Clear();
    w->WinCmdMsg(1147);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count() > 0; }, vrtest::kWaitMs));
    EXPECT_TRUE(boxes.LastPrompt().contains(
        QStringLiteral("SELECT * From EquipMent WHERE (((Mobile) In (SELECT [Mobile] FROM [EquipMent] As Tmp "
                       "GROUP BY [Mobile] HAVING Count(*)>1 )))  Order By  Mobile")))
        << boxes.LastPrompt().toStdString();
    w->WinCmdMsg(1146);
    ASSERT_EQ(listed(*w), (QList<qint64>{4, 5}));

    // 按选定条件查询 on the "查询条件" page.
    if (listtest::OnSecondForm()) {
        // The second form has no search fields: the button lists what the empty condition lists,
        // the selected group, in place of the names found alike.
        ASSERT_NO_FATAL_FAILURE(click(w->treeGroup, QStringLiteral("5K")));
        EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));
        w->WinCmdMsg(1146);
        ASSERT_EQ(listed(*w), (QList<qint64>{4, 5}));
    }
    w->TabNav->setCurrentIndex(1);
    QAction* byFields = frmDocument::Button(w->tbrTop[3], QStringLiteral("AdvSqlFind"));
    ASSERT_TRUE(byFields);
    QWidget* button = w->tbrTop[3]->widgetForAction(byFields);
    ASSERT_TRUE(button && button->isVisible());
    if (listtest::OnSecondForm()) {
        boxes.Clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(listed(*w), (QList<qint64>{2, 3}));
        EXPECT_FALSE(w->SearchItems());
        EXPECT_TRUE(w->FrameParent->findChildren<QWidget*>().isEmpty());
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        return;
    }
    // The first form's search fields, built from the kind's search columns.
    ASSERT_TRUE(w->SearchItems());
    ControlItem* dept = w->SearchItems()->GetItem(QStringLiteral("UseDepartMent"));
    ASSERT_TRUE(dept);
    EXPECT_TRUE(w->SearchItems()->GetItemCtrl(QStringLiteral("UseDepartMent"))->isVisible());
    dept->SetText(QStringLiteral("设备部"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 3}));
}

// A search asked for with Enter, with "查询", with a navigation entry or with the duplicate search
// reads its list on the list's worker: the window's thread never waits for the server, and the rows
// found arrive in the grid.
TEST_P(FrmDocumentQueryTest, SearchesReadTheirListsOffTheWindowsThread) {
    auto w = openMain();
    ASSERT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    listtest::ListReads reads;
    const struct {
        const char* how;
        std::function<void()> ask;
        QList<qint64> found;
    } cases[] = {
        {"Enter in the value box",
         [&] {
             choose(*w, "设备名称");
             typeEnter(*w, "O'Brien");
         },
         {2}},
        {"查询",
         [&] {
             choose(*w, "启用日期");
             w->dtpStart[0]->setDate(QDate(2026, 3, 1));
             w->dtpEnd[0]->setDate(QDate(2026, 3, 5));
             frmDocument::Button(w->tbrTop[2], QStringLiteral("Find"))->trigger();
         },
         {1, 2, 5}},
        {"a navigation entry", [&] { click(w->treeNavigate, QStringLiteral("51K1C")); }, {2, 4}},
        {"codes alike", [&] { w->WinCmdMsg(1152); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        reads.Reset();
        c.ask();
        EXPECT_EQ(listed(*w), c.found);
        EXPECT_GE(reads.Reads(), 1);
        EXPECT_EQ(reads.ReadsHere(), 0);
    }
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.LastPrompt().toStdString();
}

VR_INSTANTIATE_LIST_FORMS_TEST(FrmDocumentQueryTest);
