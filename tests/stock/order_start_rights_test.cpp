// The order window opened from the program's command for a kind starts its new order through the
// add command, which asks the add right: a user who may open the kind but not add to it gets a
// window without an order, and nothing he does there stores one. On both engines.
#include "order_life_fixture.h"

#include "data/modal_script.h"

#include "security/perm_check.h"
#include "shell/nav_dispatch.h"
#include "shell/shell_links.h"
#include "stock/order_form/order_form_links.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QToolBar>

namespace {

using ordertest::OrderLifeTest;

class OrderStartRightsTest : public OrderLifeTest {
protected:
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};

    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<dlgOrder*>(w)) delete w;
        OrderLifeTest::TearDown();
    }
    // The kind's command as the main window runs it; the order window it showed.
    static dlgOrder* openByCommand(long id) {
        mdlNav::WinCmdMsg(id);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<dlgOrder*>(top); w && w->isVisible()) return w;
        return nullptr;
    }
};

TEST_P(OrderStartRightsTest, AUserWhoMayOpenAKindButNotAddToItGetsNoNewOrder) {
    mdlOrderForm::InstallOrderWindow();
    const long id = mdlSystem::GetMsgIDByOrderType(31);
    ASSERT_EQ(id, 1381);
    const struct {
        const char* rights;
        bool started;
    } cases[] = {{"A", false}, {"AX", false}, {"AA", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        shelltest::SetRights(false, {{id, QString::fromLatin1(c.rights)}});
        boxes().Clear();
        dlgOrder* w = openByCommand(id);
        ASSERT_TRUE(w);
        EXPECT_EQ(prompts().join(u'|').contains(QStringLiteral("没有对该操作的权限")), !c.started) << said();
        EXPECT_EQ(w->Order() != nullptr, c.started);
        EXPECT_EQ(w->txtCode->text().isEmpty(), !c.started);
        for (const char* key : {"Oper", "Delete", "Excel"})
            EXPECT_EQ(w->ToolButton(QString::fromLatin1(key))->isEnabled(), c.started) << key;
        if (!c.started) {
            // Typing into the grid and saving store nothing either.
            setField(*w, "InCK", QStringLiteral("原料库"));
            QTest::mouseClick(w->grdPage->viewport(), Qt::LeftButton, {},
                              w->grdPage->viewport()->rect().center());
            QTest::keyClicks(w->grdPage, QStringLiteral("M1"));
            QTest::keyClick(w->grdPage, Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(clickSave(*w));
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 0);
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCKCJB")), 0);
        }
        delete w;
    }
}

// A line scanned into the window that holds no order, and then the goods button of its code cell:
// the button starts the order through the add command too, so the right still stands.
TEST_P(OrderStartRightsTest, TheGoodsButtonOfALineStartsNoOrderWithoutTheAddRight) {
    mdlOrderForm::InstallOrderWindow();
    exec(QStringLiteral("Update Pub_CJB Set BarCode=Code"));
    const long id = mdlSystem::GetMsgIDByOrderType(31);
    shelltest::SetRights(false, {{id, QStringLiteral("A")}});
    vrtest::ModalScript goods("popParms", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    dlgOrder* w = openByCommand(id);
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->Order());
    w->resize(900, 520);
    QApplication::processEvents();
    w->txtBarCode->setFocus();
    QTest::keyClicks(w->txtBarCode, QStringLiteral("M1"));
    QTest::keyClick(w->txtBarCode, Qt::Key_Return);
    QApplication::processEvents();
    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_EQ(g->Rows(), g->FixedRows() + 1);
    const int codeCol = g->ColIndex(QStringLiteral("CLCode"));
    g->ShowCell(g->FixedRows(), codeCol);
    QTableView* view = g->ViewFor(g->FixedRows(), codeCol);
    const QRect cell = view->visualRect(g->CellIndex(g->FixedRows(), codeCol));
    boxes().Clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    QApplication::processEvents();
    EXPECT_TRUE(prompts().join(u'|').contains(QStringLiteral("没有对该操作的权限"))) << said();
    EXPECT_FALSE(w->Order());
    ASSERT_NO_FATAL_FAILURE(clickSave(*w));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From JXC_IOCK")), 0);
    delete w;
}

VR_INSTANTIATE_DB_TEST(OrderStartRightsTest);

} // namespace
