// The company information window, the About box and the commands that open them and the system
// options, as a user meets them.
#include "shell_fixture.h"

#include "app/sys_parms.h"
#include "core/settings_store.h"
#include "data/type_lists.h"
#include "platform/grid/flex_grid.h"
#include "shell/dlg_sys_info.h"
#include "shell/dlg_sys_set.h"
#include "shell/extern_programs.h"
#include "shell/frm_about.h"
#include "shell/nav_dispatch.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Opens the company information window, the system options and the About box through the
// navigation's recipes and checks the widgets, the message boxes and the Sys_Info table behind
// them. SetUp connects the windows and seeds four items. For a modal window, openModal queues a
// step that runs while the window is open. Modeless windows are looked up among the application's
// top-level widgets instead, and TearDown deletes those still left before the base fixture is
// taken down.
class SysWindowsTest : public ConfiguredAccountSetTest {
protected:
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        mdlShell::InstallSysWindows();
        // The items differ on purpose: ZYLB must refuse a content edit, RGNTYPE has a content the
        // grid must not show, and Addr starts empty and takes the edits.
        const std::tuple<int, const char*, const char*, const char*, int> rows[] = {
            {1, "CorpName", "单位名称", "示范单位", -1},
            {2, "ZYLB", "专业类别", "设备", -1},
            {3, "RGNTYPE", "地区类型", "北方", 0},
            {4, "Addr", "单位地址", "", 0},
        };
        for (const auto& [id, code, name, cont, org] : rows)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral("Insert Into Sys_Info (ID, Code, Name, Cont, IsOrg) Values (?,?,?,?,?)"),
                {id, QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(cont), org}));
    }
    void TearDown() override {
        // Windows are collected first and held by QPointer: if deleting one takes another with it,
        // that pointer turns null and its delete does nothing.
        QList<QPointer<QWidget>> left;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<dlgSysInfo*>(w) || qobject_cast<dlgSysSet*>(w)) left << w;
        for (const QPointer<QWidget>& w : left)
            delete w.data();
        ConfiguredAccountSetTest::TearDown();
    }
    // Reads the table itself, so a check sees what was stored and not what the grid displays. A
    // column name cannot be bound as a parameter, so it is put into the text; the ID is bound.
    QString stored(int id, const char* column) {
        return conn()
            .Scalar(QStringLiteral("Select %1 From Sys_Info Where ID=?").arg(QLatin1String(column)), {id})
            .toString();
    }
    // Opens the modal window of a main-window command and hands it to the step.
    template <class W> void openModal(long id, const QString& caption, std::function<void(W&)> step) {
        // Tells a step that ran from a recipe that opened nothing, which would otherwise pass
        // without a single check.
        bool ran = false;
        // The step has to be queued before the recipe opens the window. It captures this
        // function's locals by reference, so it must run before openModal returns.
        folder->script.steps.push_back([&](QDialog& d) {
            auto* w = qobject_cast<W*>(&d);
            ASSERT_TRUE(w);
            ran = true;
            step(*w);
        });
        mdlNav::OpenRecipe(mdlNav::MainWindowRecipe(id, caption));
        EXPECT_TRUE(ran);
    }
    // As a member it is built before SetUp installs the windows and destroyed after TearDown, so
    // it spans each change a test makes to the shell links.
    mdlLinks::KeepLinks<ShellLinks> keepShell{mdlLinks::Shell()};
};

// Rows are looked up afresh for each use, because moves change their position. The code must be
// the current one: after an edit the old code no longer finds the row.
int rowOf(vgrid::FlexGrid& g, const QString& code) {
    return g.FindRow(code, -1, g.ColIndex(QStringLiteral("Code")), true);
}

// Starts an edit of a cell as a double click would; false when the grid refuses it.
bool startEdit(vgrid::FlexGrid& g, int row, const char* key) {
    // EditCell works on the current cell, so row and column are set first. A refusal shows as a
    // missing edit window.
    g.SetRow(row);
    g.SetCol(g.ColIndex(QString::fromLatin1(key)));
    g.EditCell();
    return g.EditWindow() != nullptr;
}

// Types into the cell's editor and presses Enter.
void typeInto(vgrid::FlexGrid& g, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(g.EditWindow());
    ASSERT_TRUE(edit);
    edit->selectAll();
    // Inserted as a whole, since the texts include Chinese characters that simulated key presses
    // do not produce; the selection made before it is replaced.
    edit->insert(text);
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
}

TEST_P(SysWindowsTest, CompanyItemsShownEditedAndKept) {
    openModal<dlgSysInfo>(1191, QStringLiteral("单位资料"), [&](dlgSysInfo& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("单位资料"));
        vgrid::FlexGrid& g = *w.grdPage;
        ASSERT_EQ(g.Rows() - g.FixedRows(), 4);
        const int cont = g.ColIndex(QStringLiteral("Cont"));
        ASSERT_GE(cont, 0);
        EXPECT_EQ(g.TextMatrix(rowOf(g, "ZYLB"), cont), QStringLiteral("设备"));
        // The item was seeded with 北方, so an empty cell means the content is withheld, not absent.
        EXPECT_EQ(g.TextMatrix(rowOf(g, "RGNTYPE"), cont), QString()); // content hidden
        // Refused: the content of ZYLB, the flag, the ID.
        EXPECT_FALSE(startEdit(g, rowOf(g, "ZYLB"), "Cont"));
        EXPECT_FALSE(startEdit(g, rowOf(g, "Addr"), "IsOrg"));
        EXPECT_FALSE(startEdit(g, rowOf(g, "Addr"), "ID"));
        // A content stored at once, bound: an apostrophe is a character like any other.
        ASSERT_TRUE(startEdit(g, rowOf(g, "Addr"), "Cont"));
        typeInto(g, QStringLiteral("O'Neil 路 8 号"));
        EXPECT_EQ(stored(4, "Cont"), QStringLiteral("O'Neil 路 8 号"));
        // A code is stored as typed, whatever the other items hold, without a word.
        folder->boxes.Clear();
        ASSERT_TRUE(startEdit(g, rowOf(g, "Addr"), "Code"));
        typeInto(g, QStringLiteral(" corpNAME"));
        // Apart from case and the leading space this is the code of item 1, CorpName; neither
        // trimming nor a duplicate check may step in.
        EXPECT_EQ(stored(4, "Code"), QStringLiteral(" corpNAME"));
        ASSERT_TRUE(startEdit(g, rowOf(g, " corpNAME"), "Code"));
        typeInto(g, QStringLiteral("Address"));
        EXPECT_EQ(stored(4, "Code"), QStringLiteral("Address"));
        // The boxes were cleared before the first code edit, so zero covers both edits.
        EXPECT_EQ(folder->boxes.Count(), 0);
        // Moves rearrange the grid only.
        g.SetRow(rowOf(g, "Address"));
        const int before = g.Row();
        w.tbrTop_ButtonClick(QStringLiteral("First"));
        EXPECT_EQ(rowOf(g, "Address"), g.FixedRows());
        // Shows that the item was not already on top; otherwise the check of the move would prove
        // nothing.
        EXPECT_NE(before, g.FixedRows());
        // The export is there once the office export is connected.
        folder->boxes.Clear();
        w.tbrTop_ButtonClick(QStringLiteral("Export"));
        EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("【导出】功能暂未提供。"));
        QString title;
        // The lambda writes to a local of this step, so the link may be called only while the step
        // runs.
        mdlLinks::Shell().exportGrid = [&](vgrid::FlexGrid& grid, const QString& t, QWidget*) {
            EXPECT_EQ(&grid, &g);
            title = t;
        };
        // Goes through the popup menu rather than the toolbar; both ways have to reach the same
        // link with the same grid.
        w.ShowPopupMenu(3);
        EXPECT_EQ(title, QStringLiteral("单位资料"));
    });
    // Reopened, the edits are there.
    openModal<dlgSysInfo>(1191, QStringLiteral("单位资料"), [&](dlgSysInfo& w) {
        vgrid::FlexGrid& g = *w.grdPage;
        const int row = rowOf(g, "Address");
        // Stops here if the code was not found, before the row is used as an index.
        ASSERT_GT(row, 0);
        EXPECT_EQ(g.TextMatrix(row, g.ColIndex(QStringLiteral("Cont"))), QStringLiteral("O'Neil 路 8 号"));
    });
}

TEST_P(SysWindowsTest, CompanyItemRights) {
    // Not an administrator: refused before anything shows.
    SetRights(false, {}, {1073, 1249});
    mdlNav::OpenRecipe(mdlNav::MainWindowRecipe(1191, QStringLiteral("单位资料")));
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("您没有权限执行此项操作")));
    // The message alone is not enough: no dialog may have been shown to the script either.
    EXPECT_EQ(folder->script.shown, 0);
    // From the navigation without the edit right: read-only, modeless, and the add check speaks.
    SetRights(false, {{1073, "A"}, {1249, "A"}, {1294, "A"}});
    mdlNav::OpenRecipe(mdlNav::RecipeOf(1294));
    dlgSysInfo* w = nullptr;
    // A modeless window leaves OpenRecipe at once, so no scripted step sees it. Hidden windows are
    // passed over, as a closed one may still exist.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<dlgSysInfo*>(t); d && d->isVisible()) w = d;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->MsgID(), 1294);
    EXPECT_EQ(w->grdPage->Editable(), 0);
    folder->boxes.Clear();
    w->tbrTop_ButtonClick(QStringLiteral("Add"));
    EXPECT_EQ(folder->boxes.Count(), 1);
    w->close();
}

TEST_P(SysWindowsTest, OptionsCommandsShareTheOpenWindow) {
    // Counts only visible windows, so one that is closed but not yet deleted does not look like a
    // second one.
    auto shown = [] {
        std::vector<dlgSysSet*> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgSysSet*>(t); d && d->isVisible()) out.push_back(d);
        return out;
    };
    // Saved before the first opening, and different from the first page 01K, so the two commands
    // can be told apart by the page they start on.
    mdlReg::SaveRegSetting(QStringLiteral("SysKey"), QStringLiteral("07K"));
    mdlNav::OpenRecipe(mdlNav::MainWindowRecipe(1029, QStringLiteral("系统选项")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->mstrCurSysKey, QStringLiteral("07K")); // the page last used
    mdlNav::OpenRecipe(mdlNav::MainWindowRecipe(1029, QStringLiteral("系统选项")));
    // Still one window: the repeated command uses the open one instead of adding another.
    EXPECT_EQ(shown().size(), 1u);
    shown()[0]->close();
    // Lets the event loop run, so that work posted by the close is done before the next command
    // looks for an open window.
    QTest::qWait(10);
    // The navigation starts on the first page and remembers it.
    mdlNav::OpenRecipe(mdlNav::RecipeOf(1266));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->mstrCurSysKey, QStringLiteral("01K"));
    // The stored 07K has been replaced, so opening from the navigation also changes the page last
    // used.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("SysKey")).toString(), QStringLiteral("01K"));
    shown()[0]->close();
}

TEST_P(SysWindowsTest, AboutBoxShowsVersionAndLink) {
    // The minor version is a global shared with other tests; it is kept here and put back at the
    // end.
    const int minor = gMinorVer;
    gMinorVer = 6;
    gSession.URL = QStringLiteral("http://support.example.test/vr");
    gSession.TelePhone = QString();
    gSession.Mobile = QString();
    QStringList opened;
    mdlSystem::Extern().openTarget = [&](const QString& t) {
        opened << t;
        return true;
    };
    openModal<frmAbout>(57664, QStringLiteral("关于"), [&](frmAbout& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("关于 ") + mdlApp::AppTitle());
        EXPECT_EQ(w.lblVersion->text(), QStringLiteral("版本：") + mdlApp::VersionText() + QStringLiteral(" 小版本号：6"));
        // With both numbers empty the captions still stand, separated by one space.
        EXPECT_EQ(w.lblTelePhone->text(), QStringLiteral("技术支持电话： 手机："));
        EXPECT_EQ(w.lblUrl->text(), gSession.URL);
        // Sends the event straight to the widget and synchronously, so the colour and underline
        // can be checked on the next line without a real pointer.
        auto move = [](QWidget* target, QPoint at) {
            QMouseEvent e(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        move(w.lblUrl, QPoint(2, 2));
        EXPECT_EQ(w.lblUrl->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(w.lblUrl->font().underline());
        // The label is reset by a move over the window around it, so the event goes to the window
        // and not to the label.
        move(&w, QPoint(1, 1));
        EXPECT_EQ(w.lblUrl->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        EXPECT_FALSE(w.lblUrl->font().underline());
        QTest::mouseClick(w.lblUrl, Qt::RightButton);
        // The right button opens the link too, and exactly once.
        EXPECT_EQ(opened, QStringList{gSession.URL});
        QTest::mouseClick(w.cmdClose, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    // The handler captures a local list, so it must not outlive this test.
    mdlSystem::Extern().openTarget = nullptr;
    gMinorVer = minor;
}

// A TEST_P body runs only for the parameters an instantiation supplies, so this line is what makes
// the tests above run.
VR_INSTANTIATE_DB_TEST(SysWindowsTest);

} // namespace
