// The list window's controls that have nothing behind them: the tab settings button, whose window is
// not linked, answers the user; the report settings of 打印 are offered greyed; 提醒显示 on the context
// menu is offered and does nothing in this window.
#include "commands_fixture.h"

#include "records/prop/prop_pane.h"

#include <QAction>
#include <QMenu>

namespace {

using cmdtest::CommandsTest;

class NotAvailableTest : public CommandsTest {};

QAction* dropDownItem(QToolBar* bar, const char* button, const char* key) {
    QAction* a = frmDocument::Button(bar, QString::fromLatin1(button));
    if (!a || !a->menu()) return nullptr;
    for (QAction* item : a->menu()->actions())
        if (item->objectName() == QLatin1String(key)) return item;
    return nullptr;
}

TEST_P(NotAvailableTest, UnbuiltWindowsSaySoWhenTheirControlsAreUsed) {
    mdlDoc::InstallPropPane(); // the property tabs, as the program has them
    mdlLinks::KeepLinks<RecordsLinks> keep(mdlLinks::Records());
    mdlLinks::Records().propTabSettings = nullptr; // the settings dialog not linked
    ASSERT_NO_FATAL_FAILURE(equipment(2));
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(selectRecords(*w, {1}));
    QAction* rptSet = dropDownItem(w->tbrTop[0], "PrintPreview", "PrintSet");
    ASSERT_TRUE(rptSet);
    // 报表设置 and 提醒显示 have no effect: offered enabled, they do nothing when chosen.
    EXPECT_TRUE(rptSet->isVisible());
    EXPECT_TRUE(rptSet->isEnabled());
    rptSet->trigger();
    QAction* tabs = frmDocument::Button(w->tbrTab, QStringLiteral("Set"));
    ASSERT_TRUE(tabs);
    tabs->trigger();
    auto menu = w->ShowPopupMenu(1, false);
    QAction* remind = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == 1156) remind = a;
    ASSERT_TRUE(remind);
    EXPECT_TRUE(remind->isEnabled());
    remind->trigger();
    EXPECT_EQ(allSaid(), QStringLiteral("【属性页显示设置】功能暂未提供。"));
}

VR_INSTANTIATE_LIST_FORMS_TEST(NotAvailableTest);

} // namespace
