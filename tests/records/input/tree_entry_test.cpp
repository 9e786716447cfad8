// A new entry of a lookup list kept as a tree is entered in the record input window laid out by the
// list's grid type, then placed in the tree beside or below the chosen entry and kept there.
#include "records/list/list_fixture.h"

#include "data/dlg_type_set.h"
#include "data/modal_script.h"
#include "data/tree_index.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "records/input/dlg_input_ex.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class TreeEntryTest : public listtest::ListTest {
protected:
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
    std::unique_ptr<dlgTypeSet> dlg;

    void TearDown() override {
        dlg.reset();
        listtest::ListTest::TearDown();
    }
    QString value(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params).toString();
    }
};

TEST_P(TreeEntryTest, ANewEntryIsEnteredInTheListsLayoutAndPlacedInTheTree) {
    // The places list as shipped: a tree of one site with its rooms.
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, ParentID) Values "
        "(611, 'Address', '存放地点', 12, 1, 0, 23, 2);"
        "Insert Into Pub_TypeDetail (ID, ObjID, Name, Code, OrderNo, ParentID) Values "
        "(42, 611, '基地', '', 1, 0), (43, 611, '一号库房', '', 2, 42), (44, 611, '二号库房', '', 3, 42)")))
        << conn().LastError().toStdString();
    dlg = std::make_unique<dlgTypeSet>();
    dlg->Init(QStringLiteral("611K"), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    ASSERT_TRUE(dlg->Form_Load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTreeWidget* tree = dlg->treeRight;
    ASSERT_TRUE(tree->isVisible());
    QTreeWidgetItem* base = mdlIndex::NodeByKey(tree, QStringLiteral("42K"));
    ASSERT_TRUE(base);
    tree->setCurrentItem(base);
    const QString count = QStringLiteral("Select Count(*) From Pub_TypeDetail");
    const QString before = value(count);

    // Cancelled: nothing is added.
    vrtest::ModalScript cancel("dlgInputEx", [](QWidget* w) { w->close(); });
    dlg->AddMenuItem(QStringLiteral("AddChild"))->trigger();
    cancel.stop();
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(value(count), before);

    // Below 基地: the window shows the list's fields; code and name typed, then 确定.
    QStringList fields;
    QString title;
    vrtest::ModalScript enter("dlgInputEx", [&](QWidget* w) {
        auto* input = qobject_cast<dlgInputEx*>(w);
        ASSERT_TRUE(input && input->mCtrlItems);
        title = input->windowTitle();
        for (ControlItem* item : input->mCtrlItems->Items())
            if (item->ControlType == CtrlType::TextBox) fields << item->FieldName;
        QLineEdit* code = input->mCtrlItems->GetItem(QStringLiteral("Code"))->txtBox;
        QLineEdit* name = input->mCtrlItems->GetItem(QStringLiteral("Name"))->txtBox;
        ASSERT_TRUE(code && name);
        // The window opens on the chosen entry's values; the user types over them.
        code->selectAll();
        QTest::keyClicks(code, QStringLiteral("K3"));
        name->setFocus();
        name->selectAll();
        name->insert(QStringLiteral("三号库房")); // as an input method delivers it
        input->TopButton(QStringLiteral("OK"))->trigger();
    });
    dlg->AddMenuItem(QStringLiteral("AddChild"))->trigger();
    enter.stop();
    ASSERT_EQ(enter.shown, 1);
    EXPECT_EQ(title, QStringLiteral("类别_增加"));
    EXPECT_EQ(fields, (QStringList{"Code", "Name"}));
    const QString id =
        value(QStringLiteral("Select ID From Pub_TypeDetail Where Name=?"), {QStringLiteral("三号库房")});
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Pub_TypeDetail Where ID=?"), {id}),
              QStringLiteral("42"));
    EXPECT_EQ(value(QStringLiteral("Select ObjID From Pub_TypeDetail Where ID=?"), {id}),
              QStringLiteral("611"));
    EXPECT_EQ(value(QStringLiteral("Select Code From Pub_TypeDetail Where ID=?"), {id}),
              QStringLiteral("K3"));
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_TRUE(added);
    EXPECT_EQ(mdlIndex::NodeKey(added), id + u'K');
    EXPECT_EQ(added->text(0), QStringLiteral("K3|三号库房"));
    ASSERT_TRUE(added->parent());
    EXPECT_EQ(mdlIndex::NodeKey(added->parent()), QStringLiteral("42K"));

    // Beside the new entry, from the toolbar's 增加: same parent, next in order.
    vrtest::ModalScript sibling("dlgInputEx", [&](QWidget* w) {
        auto* input = qobject_cast<dlgInputEx*>(w);
        QLineEdit* code = input->mCtrlItems->GetItem(QStringLiteral("Code"))->txtBox;
        QLineEdit* name = input->mCtrlItems->GetItem(QStringLiteral("Name"))->txtBox;
        code->selectAll();
        QTest::keyClicks(code, QStringLiteral("K4"));
        name->selectAll();
        name->insert(QStringLiteral("四号库房"));
        input->TopButton(QStringLiteral("OK"))->trigger();
    });
    QTest::mouseClick(dlg->tbrTop->widgetForAction(dlg->Button(QStringLiteral("Add"))), Qt::LeftButton);
    sibling.stop();
    ASSERT_EQ(sibling.shown, 1);
    const QString next =
        value(QStringLiteral("Select ID From Pub_TypeDetail Where Name=?"), {QStringLiteral("四号库房")});
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(value(QStringLiteral("Select ParentID From Pub_TypeDetail Where ID=?"), {next}),
              QStringLiteral("42"));
    EXPECT_EQ(value(QStringLiteral("Select ObjID From Pub_TypeDetail Where ID=?"), {next}),
              QStringLiteral("611"));
    EXPECT_GT(value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=?"), {next}).toInt(),
              value(QStringLiteral("Select OrderNo From Pub_TypeDetail Where ID=?"), {id}).toInt());
    EXPECT_EQ(base->indexOfChild(mdlIndex::NodeByKey(tree, next + u'K')), base->indexOfChild(added) + 1);

    // Opened again, the tree shows both where they were put.
    dlg->close();
    dlg = std::make_unique<dlgTypeSet>();
    dlg->Init(QStringLiteral("611K"), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    ASSERT_TRUE(dlg->Form_Load());
    QTreeWidgetItem* again = mdlIndex::NodeByKey(dlg->treeRight, QStringLiteral("42K"));
    ASSERT_TRUE(again);
    dlg->treeRight->expandItem(again);
    QTreeWidgetItem* kept = mdlIndex::NodeByKey(dlg->treeRight, id + u'K');
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent(), again);
    EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
}

VR_INSTANTIATE_DB_TEST(TreeEntryTest);

} // namespace
