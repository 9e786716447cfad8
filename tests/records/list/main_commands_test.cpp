// The main window's commands that open record lists and new records, clicked on its bars as a user
// clicks them: each opens its window on the shipped configuration, set up for the command.
#include "records/list/list_fixture.h"

#include "data/dlg_type_set.h"
#include "data/modal_script.h"
#include "platform/cmdbars/command_bars.h"
#include "records/input/dlg_input_ex.h"
#include "shell/command_layout.h"
#include "shell/frm_main.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

class MainCommandsTest : public listtest::ListTest {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        listtest::ListTest::TearDown();
    }
    listtest::ProgramLinksForTest links;
    MsgBoxCapture answers; // after the program's links, which bring the message window
};

// The control of the command on the main window's bars; a command no bar of this variant carries
// gets a button of its catalogue caption on the toolbar, as a variant's bar would hold it.
CommandBarControl* controlOf(frmMain& w, int id) {
    if (CommandBarControl* c = w.CmdBars->ActiveMenuBar()->FindControl(id, true)) return c;
    if (CommandBarControl* c = w.CmdBars->Item(2)->FindControl(id)) return c;
    QString caption;
    for (const auto& e : mdlCmdLayout::Catalogue())
        if (e.id == id) caption = e.caption;
    return w.CmdBars->Item(2)->Add(xtpControlButton, id, caption);
}

frmDocument* shownList() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmDocument*>(top); d && d->isVisible()) return d;
    return nullptr;
}

TEST_P(MainCommandsTest, EachCommandOpensItsWindow) {
    // kind: the list's record kind or the new record's kind; module: the list's module; msgID: the
    // right the list runs under (0: not checked; a kind's row names its own, over an id the command
    // gave before Init); nav, prop: the panes (-1: not set by the command); fresh: a new window for
    // this command rather than the shared one.
    const struct {
        int id;
        const char* window;
        long kind;
        long module;
        const char* title; // the list's caption where the command sets one
        long msgID;
        int nav, prop;
        bool fresh;
    } cases[] = {
        {1043, "dlgCustomer", 0, 7, "", 0, 1, 1, false},
        {1161, "dlgCustomer", 4018, 0, "", 0, 1, 1, false},
        {1182, "dlgTypeSet", 0, 0, "", 0, -1, -1, false},
        {1189, "dlgCustomer", 0, 3, "会员管理", 13011, 1, 0, false},
        {1192, "dlgCustomer", 0, 7, "", 17011, 1, 0, false},
        {1198, "dlgCustomer", 604, 0, "技师管理", 10604, 1, 0, false},
        {1205, "dlgInputEx", 6073, 0, "", 0, -1, -1, false},
        {1207, "dlgInputEx", 6026, 0, "", 0, -1, -1, false},
        {1208, "dlgInputEx", 6003, 0, "", 0, -1, -1, false},
        {1213, "dlgCustomer", 0, 2, "", 0, 1, 1, true},
        {1219, "dlgCustomer", 5036, 0, "", 0, -1, -1, false},
        {1705, "dlgCustomer", 7082, 0, "", 17072, 0, 0, false},
        {1802, "dlgCustomer", 6104, 0, "设备报修", 16104, 0, 0, false},
        {1807, "dlgCustomer", 6003, 0, "待我维修", 16003, 0, 0, false},
        {1808, "dlgCustomer", 6042, 0, "保养计划", 16003, 0, 1, false},
        {1809, "dlgCustomer", 6045, 0, "点检计划", 16003, 0, 1, false},
    };
    frmMain w;
    w.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        answers.Clear();
        CommandBarControl* control = controlOf(w, c.id);
        ASSERT_TRUE(control);
        // Modal windows are read while they show, then closed as the user closes them.
        long modalKind = -1;
        bool modalShared = true;
        vrtest::ModalScript input("dlgInputEx", [&](QWidget* d) {
            modalKind = qobject_cast<dlgInputEx*>(d)->mlngGridType;
            d->close();
        });
        vrtest::ModalScript modalList("dlgCustomer", [&](QWidget* d) {
            if (!d->isModal()) return;
            modalKind = qobject_cast<frmDocument*>(d)->GetGridTye();
            modalShared = d == mdlDoc::SharedCustomer(nullptr, false);
            EXPECT_EQ(d->parentWidget(), &w);
            d->close();
        });
        if (control->Action())
            control->Action()->trigger();
        else
            w.CmdBars->Click(control);
        input.stop();
        modalList.stop();
        const QString window = QString::fromLatin1(c.window);
        if (window == QLatin1String("dlgInputEx") && modalKind == -1) {
            // The test's account set has no approval flows: a kind that starts one is refused by
            // its input window itself, which is as far as the command goes here.
            EXPECT_EQ(answers.LastPrompt(), QStringLiteral("用户Admin无发起流程权限，请联系管理员开通"));
            continue;
        }
        EXPECT_EQ(answers.Count(), 0) << answers.LastPrompt().toStdString();
        if (window == QLatin1String("dlgInputEx") || c.id == 1219) {
            EXPECT_EQ(modalKind, c.kind);
            if (c.id == 1219) {
                EXPECT_EQ(modalShared, !c.fresh);
            }
            continue;
        }
        if (window == QLatin1String("dlgTypeSet")) {
            dlgTypeSet* lists = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<dlgTypeSet*>(top); d && d->isVisible()) lists = d;
            ASSERT_TRUE(lists);
            EXPECT_EQ(lists->TableName(), QStringLiteral("Pub_TypeDetail"));
            lists->close();
            continue;
        }
        frmDocument* list = shownList();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->objectName(), window);
        // A window of its own over the main window, never one of its documents; modeless.
        EXPECT_TRUE(list->isWindow());
        EXPECT_EQ(list->parentWidget(), &w);
        EXPECT_FALSE(list->isModal());
        EXPECT_EQ(list == mdlDoc::SharedCustomer(nullptr, false), !c.fresh);
        if (c.kind) {
            EXPECT_EQ(list->GetGridTye(), c.kind);
        }
        if (c.module) {
            EXPECT_EQ(list->SoftID(), c.module);
        }
        if (*c.title) {
            EXPECT_EQ(list->windowTitle(), QString::fromUtf8(c.title));
        }
        if (c.msgID) {
            EXPECT_EQ(list->GetMsgID(), c.msgID);
        }
        if (c.nav >= 0) {
            EXPECT_EQ(list->ShowNav(), c.nav == 1);
        }
        if (c.prop >= 0) {
            EXPECT_EQ(list->ShowProp(), c.prop == 1);
        }
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

VR_INSTANTIATE_DB_TEST(MainCommandsTest);

} // namespace
