// The record pickers, each as a user meets it: a new list window shown modally with the list the
// pick asks for, the picked row handed to the window that asked, and the parent picker's answer.
#include "../input/input_fixture.h"

#include "data/modal_script.h"
#include "pick_list.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/pickers/doc_pickers.h"

#include <QTest>
#include <QTreeWidget>
#include <QWidget>

using namespace inputtest;

namespace {

// A window that asks for records and keeps what it was handed.
class PickWindow : public QWidget, public mdlDoc::PickTarget {
public:
    QStringList picked;
    void SetControlText(const QString& code, const QString& name, qint64 id) override {
        picked << code + u'|' + name + u'|' + QString::number(id);
    }
};

using picktest::PickRow;
using picktest::RowOf;

class PickersTest : public InputTest {
protected:
    void TearDown() override {
        gUseMember = 0;
        InputTest::TearDown();
    }
    void equipment(int id, const QString& code, int parent) {
        exec(QStringLiteral(
                 "Insert Into EquipMent (ID, Code, Name, GroupID, ParentID) Values (?, ?, ?, ?, ?)"),
             {id, code, QStringLiteral("名称") + code, firstGroup().first, parent});
    }
};

TEST_P(PickersTest, TheParentPickerOffersTopRecordsAndAnswersThePickedID) {
    equipment(1, QStringLiteral("P1"), 0);
    equipment(2, QStringLiteral("P2"), 0);
    equipment(3, QStringLiteral("C1"), 1);
    bool childShown = true;
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        EXPECT_TRUE(qobject_cast<dlgCustomer*>(win));
        ASSERT_GE(RowOf(*list, "Code", QStringLiteral("P1")), 0);
        childShown = picktest::ShowsOnceCounted(*list, "Code", QStringLiteral("C1"));
        PickRow(win, "Code", QStringLiteral("P2"));
    });
    EXPECT_EQ(mdlDoc::ShowSelParent(5101), 2);
    EXPECT_FALSE(childShown);
    pick.stop();

    vrtest::ModalScript cancel("dlgCustomer", [](QWidget* win) { win->close(); });
    EXPECT_EQ(mdlDoc::ShowSelParent(5101), 0);
}

TEST_P(PickersTest, AnEquipmentPickUnderAConditionReachesTheAskingWindow) {
    equipment(1, QStringLiteral("ZC-1"), 0);
    equipment(2, QStringLiteral("ZC-2"), 0);
    equipment(3, QStringLiteral("XX-3"), 0);
    PickWindow asking;
    bool otherShown = true;
    const QString groupName = firstGroup().second;
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        // The equipment list opens on its groups: the user chooses the group first.
        ASSERT_NO_FATAL_FAILURE(picktest::ChooseGroup(*list, groupName));
        ASSERT_GE(RowOf(*list, "Code", QStringLiteral("ZC-1")), 0);
        otherShown = picktest::ShowsOnceCounted(*list, "Code", QStringLiteral("XX-3"));
        PickRow(win, "Code", QStringLiteral("ZC-2")); // a single pick closes the list
    });
    mdlDoc::ShowSelEquip(&asking, 0, QStringLiteral("Code Like ?"), {QStringLiteral("ZC%")});
    EXPECT_EQ(pick.shown, 1);
    EXPECT_FALSE(otherShown);
    EXPECT_EQ(asking.picked, QStringList{QStringLiteral("ZC-2|名称ZC-2|2")});
}

// A picker on a list with groups opens empty, before any group is chosen or query run; the group
// clicked lists its records.
TEST_P(PickersTest, APickerWaitsForAGroupToBeChosen) {
    for (int i = 1; i <= 3; ++i)
        equipment(i, QStringLiteral("EQ-%1").arg(i, 2, 10, QLatin1Char('0')), 0);
    PickWindow asking;
    const QString groupName = firstGroup().second;
    int before = -1;
    bool shown = false;
    vrtest::ModalScript look("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        ASSERT_TRUE(vrtest::WaitSetUp(*list));
        QTest::qWait(50);
        before = list->grdPage->Rows() - list->grdPage->FixedRows();
        const auto nodes = list->treeGroup->findItems(groupName, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(nodes.isEmpty());
        list->treeGroup->scrollToItem(nodes.first());
        QTest::mouseClick(list->treeGroup->viewport(), Qt::LeftButton, {},
                          list->treeGroup->visualItemRect(nodes.first()).center());
        // The group's page is read by a worker: it may come a while later on a busy machine.
        shown = RowOf(*list, "Code", QStringLiteral("EQ-01")) >= 0;
        win->close();
    });
    mdlDoc::ShowSelEquip(&asking, 0, QString());
    QTest::qWait(20);
    EXPECT_EQ(look.shown, 1);
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(shown);
}

TEST_P(PickersTest, EachPickerOpensTheListItAsksFor) {
    PickWindow asking;
    struct Seen {
        long softID = 0;
        bool nav = false;
        long multi = -1;
    } seen;
    vrtest::ModalScript look("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        seen = {list->SoftID(), list->ShowNav(), list->IsMulInsert()};
        win->close();
    });
    struct Case {
        const char* what;
        std::function<void()> call;
        long softID;
        bool nav;
        long multi;
    };
    const Case cases[] = {
        {"users", [&] { mdlDoc::ShowSelUser(&asking, 1); }, 533, false, 1},
        {"users in groups",
         [&] {
             gSession.UseGroup = 1;
             mdlDoc::ShowSelUser(&asking, 0);
         },
         523, true, 0},
        {"employees", [&] { mdlDoc::ShowSelEmp(&asking, 1); }, 7, true, 1},
        {"customers", [&] { mdlDoc::ShowSelCustomer(&asking, 0, QString(), 0); }, 2, true, 0},
        {"a kind in the customer window", [&] { mdlDoc::ShowSelCustomer(&asking, 0, QString(), 4018); }, 4018,
         true, 0},
        {"vendors", [&] { mdlDoc::ShowSelVender(&asking, 1, QStringLiteral("供应商")); }, 1, true, 1},
        // Once asked from the member module, customers are members, also after the module changed.
        {"members",
         [&] {
             gSoftID = 22;
             mdlDoc::ShowSelCustomer(&asking, 0, QString(), 0);
         },
         3, true, 0},
        {"still members",
         [&] {
             gSoftID = 106;
             mdlDoc::ShowSelCustomer(&asking, 0, QString(), 0);
         },
         3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = {};
        c.call();
        QTest::qWait(20); // the list is gone before the next opens
        EXPECT_EQ(seen.softID, c.softID);
        EXPECT_EQ(seen.nav, c.nav);
        EXPECT_EQ(seen.multi, c.multi);
    }
    gSession.UseGroup = 0;
}

TEST_P(PickersTest, GoodsAreNotOfferedUntilTheCatalogueIsThere) {
    mdlDoc::ShowSelGoods(nullptr, 1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("【物料选择】功能暂未提供。"));
    bool modal = false;
    mdlLinks::Records().showGoods = [&](QWidget*, bool m) { modal = m; };
    mdlDoc::ShowSelGoods(nullptr, 1);
    EXPECT_TRUE(modal);
}

VR_INSTANTIATE_DB_TEST(PickersTest);

} // namespace
