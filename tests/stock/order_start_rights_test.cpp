// The order window opened from the program's command for a kind starts its new order through the
// add command, which asks the add right: a user who may open the kind but not add to it gets a
// window without an order, and nothing he does there stores one. On both engines.
#include "order_life_fixture.h"

#include "security/perm_check.h"
#include "shell/nav_dispatch.h"
#include "shell/shell_links.h"
#include "stock/order_form/order_form_links.h"

#include <QApplication>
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

VR_INSTANTIATE_DB_TEST(OrderStartRightsTest);

} // namespace
