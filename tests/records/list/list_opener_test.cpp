// The lists the navigation opens by recipe: the shared second form made again per command, new
// windows per command, the recipe's calls in order.
#include "data/modal_script.h"
#include "platform/grid/flex_grid.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/list/list_opener.h"
#include "support/list_ready.h"
#include "support/wait.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ListOpenerTest : public listtest::ListTest {
protected:
    static mdlNav::NavRecipe listRecipe(long id, bool newInstance) {
        mdlNav::NavRecipe r;
        r.kind = mdlNav::NavRecipe::Window;
        r.id = id;
        r.window = QStringLiteral("dlgCustomer");
        r.newInstance = newInstance;
        r.calls << mdlNav::NavCall{QStringLiteral("InitEx"), {6020, QStringLiteral("DBTblList"), QVariant()}}
                << mdlNav::NavCall{QStringLiteral("SetMsgID"), {QVariant::fromValue(id)}}
                << mdlNav::NavCall{QStringLiteral("SetShowProp"), {false}};
        return r;
    }
    static int lists() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgCustomer") && w->isVisible()) ++n;
        return n;
    }
};

} // namespace

TEST_P(ListOpenerTest, TheSharedListIsMadeAgainForEachCommand) {
    ASSERT_NO_FATAL_FAILURE(equipment(12));
    QWidget owner;
    owner.show();
    mdlNav::NavRecipe r = listRecipe(1804, false);
    r.calls << mdlNav::NavCall{QStringLiteral("SetSqlCont"), {QStringLiteral("ID>5")}};
    EXPECT_EQ(mdlDoc::OpenListByRecipe(r, &owner), QString());
    QPointer<frmDocument> first = mdlDoc::SharedCustomer(nullptr, false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->parentWidget(), &owner);
    EXPECT_EQ(first->GetMsgID(), 1804);
    EXPECT_FALSE(first->ShowProp());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->RecordCount() == 7; }, vrtest::kWaitMs))
        << first->RecordCount();

    // Another command: the shared list shows what it asked for, and only it is open.
    r = listRecipe(1805, false);
    EXPECT_EQ(mdlDoc::OpenListByRecipe(r, &owner), QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    frmDocument* second = mdlDoc::SharedCustomer(nullptr, false);
    ASSERT_TRUE(second);
    ASSERT_TRUE(vrtest::WaitSetUp(*second));
    EXPECT_EQ(second->GetMsgID(), 1805);
    EXPECT_EQ(second->grdPage->Rows() - second->grdPage->FixedRows(), 12); // the newest 50 at most
    EXPECT_EQ(lists(), 1);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mdlDoc::SharedCustomer(nullptr, false));
}

// A module's list with its group tree (资产管理 from the command centre), left on the root "所有" last
// time, opens empty, waiting for a group: the root clicked lists every record.
TEST_P(ListOpenerTest, AModuleListWithGroupsWaitsForAGroup) {
    ASSERT_NO_FATAL_FAILURE(equipment(12));
    vrtest::RememberRootGroup(QStringLiteral("dlgCustomer"), 5101);
    QWidget owner;
    owner.show();
    mdlNav::NavRecipe r;
    r.kind = mdlNav::NavRecipe::Window;
    r.id = 1714;
    r.window = QStringLiteral("dlgCustomer");
    r.calls << mdlNav::NavCall{QStringLiteral("Init"), {5, QVariant()}}
            << mdlNav::NavCall{QStringLiteral("SetMsgID"), {1714}};
    EXPECT_EQ(mdlDoc::OpenListByRecipe(r, &owner), QString());
    QPointer<frmDocument> list = mdlDoc::SharedCustomer(nullptr, false);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->ShowNav());
    ASSERT_TRUE(vrtest::WaitSetUp(*list));
    QTest::qWait(50);
    EXPECT_EQ(list->grdPage->Rows() - list->grdPage->FixedRows(), 0);
    ASSERT_EQ(list->treeGroup->topLevelItemCount(), 1);
    QTreeWidgetItem* root = list->treeGroup->topLevelItem(0);
    QTest::mouseClick(list->treeGroup->viewport(), Qt::LeftButton, {},
                      list->treeGroup->visualItemRect(root).center());
    // The group's rows are read by a worker: they may come a while later on a busy machine.
    const auto rows = [&] { return list->grdPage->Rows() - list->grdPage->FixedRows(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->RecordCount() == 12 && rows() == 12; }, vrtest::kWaitMs))
        << list->RecordCount() << " " << rows();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(ListOpenerTest, NewWindowsPerCommandAndFailingCalls) {
    QWidget owner;
    owner.show();
    mdlNav::NavRecipe r = listRecipe(1242, true);
    EXPECT_EQ(mdlDoc::OpenListByRecipe(r, &owner), QString());
    r.calls.insert(1, mdlNav::NavCall{QStringLiteral("SetNothing"), {1}});
    // A member the window lacks is reported; the calls after it still run.
    EXPECT_EQ(mdlDoc::OpenListByRecipe(r, &owner), QStringLiteral("列表窗口没有成员 SetNothing"));
    EXPECT_EQ(lists(), 2);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmDocument*>(w)) {
            EXPECT_EQ(d->GetMsgID(), 1242);
            d->close();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lists(), 0);
}

TEST_P(ListOpenerTest, TheUserRecordsOpenModallyWithTheNavigationPane) {
    QWidget owner;
    owner.show();
    int shown = 0;
    vrtest::ModalScript script("dlgCustomer", [&](QWidget* w) {
        auto* d = qobject_cast<frmDocument*>(w);
        ASSERT_TRUE(d);
        EXPECT_TRUE(qobject_cast<dlgCustomer*>(w)); // the second form's own class, for its log lines
        ++shown;
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->parentWidget(), &owner);
        EXPECT_EQ(d->GetTableName(), QStringLiteral("Sys_Users"));
        EXPECT_TRUE(d->ShowNav());
        EXPECT_FALSE(d->ShowProp());
        EXPECT_EQ(d->GetGridTye(), 534);
        d->close();
    });
    mdlDoc::ShowUserRecords(&owner);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bin/Log/ErrorOper.log"))));
}

VR_INSTANTIATE_DB_TEST(ListOpenerTest);
