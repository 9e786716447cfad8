// Rows of the ledger dragged onto a group of the group tree, only into groups of the user's scope;
// the record toolbar's keys in any letter case and the batch submission of a worklist.
#include "commands_fixture.h"

#include "app/session.h"
#include "data/modal_script.h"
#include "data/tree_index.h"
#include "records/commands/toolbar_commands.h"
#include "records/equip/equip_links.h"
#include "records/input/list_grid_events.h"
#include "security/perm_check.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace cmdtest;

namespace {

class ToolbarCommandsTest : public CommandsTest {
protected:
    // The group's node of the ledger's tree (added when the tree does not show it).
    static QTreeWidgetItem* groupNode(frmDocument& w, int id, const QString& name) {
        if (QTreeWidgetItem* n = mdlIndex::FindNode(w.treeGroup, id)) return n;
        auto* n = new QTreeWidgetItem(w.treeGroup, QStringList{name});
        n->setData(0, mdlIndex::KeyRole, QString::number(id) + QLatin1Char('K'));
        return n;
    }
    int groupOf(int id) {
        return scalar(QStringLiteral("Select GroupID From EquipMent Where ID=?"), {id}).toInt();
    }
};

} // namespace

TEST(GroupScope, TheTargetMustBeOneOfTheListedGroups) {
    struct Case {
        const char* scope;
        long group;
        bool in;
    };
    const Case cases[] = {{"", 2, true},      {"all", 2, true},   {"ALL", 7, true},  {"5,12", 2, false},
                          {"5,12", 5, true},  {"5,12", 12, true}, {"5,12", 1, false}, {"none", 5, false},
                          {" 5, 12 ", 12, true}, {"15,25", 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(mdlDoc::GroupInScope(QString::fromLatin1(c.scope), c.group), c.in) << c.scope << " " << c.group;
}

TEST_P(ToolbarCommandsTest, RowsDroppedOnAGroupMoveOnlyIntoTheUsersGroups) {
    ASSERT_NO_FATAL_FAILURE(equipment(3)); // 1, 2 in group 1; 3 in group 6
    const auto keptSoftID = gSoftID;
    gSoftID = 106;
    struct Restore {
        decltype(gSoftID) v;
        ~Restore() { gSoftID = v; }
    } restore{keptSoftID};
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1, 2}));
    // Every group: both rows move, and the list shows the target group.
    EXPECT_EQ(mdlDoc::DropRowsOnGroup(*w, w->grdPage, groupNode(*w, 3, QStringLiteral("检测仪器"))), 2);
    EXPECT_EQ(groupOf(1), 3);
    EXPECT_EQ(groupOf(2), 3);
    EXPECT_EQ(groupOf(3), 6);
    EXPECT_EQ(w->mCurGroupIndex, 3);
    EXPECT_EQ(w->RecordCount(), 2);

    // The user's scope holds the groups 5 and 12: a drop on group 2 moves nothing, on 5 it moves.
    const long role = mdlSystem::GetGroupPermBase(QStringLiteral("Equip_Group")) + 106;
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermString) "
                                               "Values (900, ?, ?, ?)"),
                                {qlonglong(gSession.PermUserID), qlonglong(role), QStringLiteral("5|12|")}))
        << conn().LastError().toStdString();
    ASSERT_EQ(mdlSystem::GetGroupPermList(mdlSystem::GetGroupPermBase(QStringLiteral("Equip_Group")), 0),
              QStringLiteral("5,12"));
    // Rows 1 and 3 dragged from another list (this one now shows only the user's groups).
    vgrid::FlexGrid source;
    source.SetCols(2);
    source.SetRows(3);
    source.SetFixedRows(1);
    source.SetColKey(1, QStringLiteral("ID"));
    source.SetTextMatrix(1, 1, QStringLiteral("1"));
    source.SetTextMatrix(2, 1, QStringLiteral("3"));
    source.SetIsSelected(1, true);
    source.SetIsSelected(2, true);
    boxes.Clear();
    EXPECT_EQ(mdlDoc::DropRowsOnGroup(*w, &source, groupNode(*w, 2, QStringLiteral("动力设备"))), 0);
    EXPECT_EQ(groupOf(1), 3);
    EXPECT_EQ(groupOf(3), 6);
    EXPECT_EQ(boxes.Count(), 0) << allSaid().toStdString(); // refused without a word
    EXPECT_EQ(w->mCurGroupIndex, 2); // the list still shows the drop target
    EXPECT_EQ(mdlDoc::DropRowsOnGroup(*w, &source, groupNode(*w, 5, QStringLiteral("锅炉"))), 2);
    EXPECT_EQ(groupOf(1), 5);
    EXPECT_EQ(groupOf(3), 5);
    // A drop without rows of a list grid moves nothing.
    EXPECT_EQ(mdlDoc::DropRowsOnGroup(*w, nullptr, groupNode(*w, 5, QStringLiteral("锅炉"))), 0);
}

TEST_P(ToolbarCommandsTest, RowsDraggedWithTheMouseOntoAGroupMoveThere) {
    ASSERT_NO_FATAL_FAILURE(equipment(3)); // 1, 2 in group 1; 3 in group 6
    mdlDoc::InstallListGridEvents();        // the list's rows start drags, as in the program
    auto w = openLedger();
    // The tree shows the list's group and the target group.
    QTreeWidgetItem* shownGroup = groupNode(*w, 1, QStringLiteral("生产设备"));
    QTreeWidgetItem* target = groupNode(*w, 4, QStringLiteral("运输车辆"));
    w->treeGroup->setCurrentItem(shownGroup);
    listtest::SettleList(*w);
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1, 2}));
    vgrid::FlexGrid* g = w->grdPage;
    QWidget* rows = g->viewport();
    const QPoint from = rows->mapFrom(g, g->CellRect(w->FindRecordRow(1), 1).center());
    // The drag starts once the pressed mouse moved far enough over the list.
    mdlIndex::gDragSource = nullptr;
    QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 5),
                     rows->mapToGlobal(from), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    ASSERT_EQ(mdlIndex::gDragSource, g);
    // (The drag takes the release, over the tree.)
    QList<qint64> dragged;
    for (int i = 0; i < g->SelectedRows(); ++i)
        dragged << g->TextMatrix(g->SelectedRow(i), g->ColIndex(QStringLiteral("ID"))).toLongLong();
    EXPECT_EQ(dragged, (QList<qint64>{1, 2})); // pressing a selected row keeps the selection
    ASSERT_FALSE(dragged.isEmpty());

    w->treeGroup->scrollToItem(target);
    QWidget* tree = w->treeGroup->viewport();
    const QPoint over = w->treeGroup->visualItemRect(target).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-vr-list-rows"), QByteArray());
    // A drag that carries no rows of a list: refused.
    QMimeData other;
    other.setText(QStringLiteral("x"));
    QDragEnterEvent foreign(over, Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    // Over the group the list shows: refused.
    QDragMoveEvent home(w->treeGroup->visualItemRect(shownGroup).center(), Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tree, &home);
    EXPECT_FALSE(home.isAccepted());
    // The list's rows over the group: accepted as a move, the group highlighted.
    QDragEnterEvent enter(over, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent hover(over, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &hover);
    ASSERT_TRUE(hover.isAccepted());
    EXPECT_EQ(hover.dropAction(), Qt::MoveAction);
    EXPECT_EQ(w->treeGroup->property("DropHighlight").toString(), QStringLiteral("4K"));
    QDropEvent drop(QPointF(over), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree, &drop);
    // The source keeps its rows; the records are in the group now and the list shows it.
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    for (qint64 id : dragged)
        EXPECT_EQ(groupOf(int(id)), 4) << id;
    EXPECT_EQ(groupOf(3), 6);
    EXPECT_EQ(w->mCurGroupIndex, 4);
    EXPECT_EQ(w->RecordCount(), dragged.size());
    EXPECT_TRUE(w->treeGroup->property("DropHighlight").toString().isEmpty());
    mdlIndex::gDragSource = nullptr;
}

TEST_P(ToolbarCommandsTest, ToolbarKeysAreReadInAnyLetterCase) {
    ASSERT_NO_FATAL_FAILURE(equipment(1));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    for (const char* key : {"Edit", "EDIT", "edit"}) {
        script.shown = 0;
        EXPECT_TRUE(mdlDoc::tbrTop_ButtonClick(*w, QString::fromLatin1(key)));
        EXPECT_EQ(script.shown, 1) << key;
    }
    EXPECT_FALSE(mdlDoc::tbrTop_ButtonClick(*w, QStringLiteral("Find"))); // the query panel's
    EXPECT_TRUE(mdlDoc::tbrTop_ButtonClick(*w, QStringLiteral("Audit"))); // nothing to do
    boxes.Clear();
    click(w->tbrTop[0], "PrintPreview");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("【打印】功能暂未提供。"));
}

TEST_P(ToolbarCommandsTest, BatchSubmissionRunsTheApprovalOfTheMarkedRows) {
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openLedger();
    // An ordinary list asks for the flow first; cancelled, nothing is submitted and the list is
    // loaded again.
    bool reloaded = false;
    QObject::connect(w.get(), &frmDocument::ListLoaded, [&](bool) { reloaded = true; });
    vrtest::ModalScript flowBox("dlgInput", [](QWidget* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    click(w->tbrTop[0], "BatchSubmit");
    EXPECT_EQ(flowBox.shown, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloaded; }, vrtest::kWaitMs));
    EXPECT_EQ(count(QStringLiteral("OA_AuthStep")), 0);
}

// 资产计提 books a month whatever rights the user holds: the toolbar key tests none.
TEST_P(ToolbarCommandsTest, TheDepreciationRunTestsNoRight) {
    mdlDoc::InstallEquipDepreciationLinks();
    mdlLinks::Records().runModal = [this](QDialog& d) { script.run(d); };
    auto w = std::make_unique<frmDocument>(listtest::FormName());
    w->InitEx(5076, QStringLiteral("DBTblList"), nullptr);
    w->resize(1000, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    listtest::SettleList(*w);
    ASSERT_EQ(w->GetMsgID(), 15076);
    QAction* key = frmDocument::Button(w->tbrTop[0], QStringLiteral("ZCJT"));
    ASSERT_TRUE(key && key->isVisible());
    const auto pressKey = [&] {
        QWidget* button = w->tbrTop[0]->widgetForAction(key);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto bookJune = [](QDialog& d) {
        auto* year = d.findChild<QLineEdit*>(QStringLiteral("txtYear"));
        auto* month = d.findChild<QComboBox*>(QStringLiteral("cmbPeriod"));
        ASSERT_TRUE(year && month);
        year->setText(QStringLiteral("2024"));
        month->setCurrentIndex(5);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    };
    struct Case {
        const char* who;
        bool admin;
        std::map<long, QString> rights;
        bool books;
    };
    const Case cases[] = {
        {"no rights", false, {}, true},
        {"browse and add only", false, {{15076, QStringLiteral("AAXXXX")}}, true},
        {"execute", false, {{15076, QStringLiteral("XXXXXA")}}, true},
        {"administrator", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Equip_ZJB")));
        listtest::SetRights(c.admin, c.rights, {15076});
        boxes.Clear();
        script.shown = 0;
        script.steps.push_back(bookJune);
        pressKey();
        EXPECT_EQ(script.shown, c.books ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("Equip_ZJB")), c.books ? 1 : 0);
        EXPECT_FALSE(said(QStringLiteral("没有对该操作的权限"))) << allSaid().toStdString();
        script.steps.clear();
    }
}

VR_INSTANTIATE_LIST_FORMS_TEST(ToolbarCommandsTest);
