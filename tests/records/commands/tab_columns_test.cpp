// The list window's tab grids as a user meets them in both forms: 显示隐藏列 on the tab grid, the
// second tab grid and the picture grid opens the column settings of that grid's layout, and a column
// hidden there leaves that grid; an approval list keeps the entry on the tab grid. With pictures kept
// as attachment rows, the picture tab's 增加 and 修改 stay offered and its commands are given the
// record's attachment folder.
#include "commands_fixture.h"

#include "app/pane_sizes.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "data/dlg_grid_set.h"
#include "media/draw_store.h"
#include "platform/grid/flex_model.h"
#include "records/prop/prop_pane.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace {

using cmdtest::CommandsTest;
using cmdtest::RightClick;

class TabColumnsTest : public CommandsTest {
protected:
    struct PictureModes {
        int save = gParms.ImgSaveMode, browse = gSettings.ImgBrowMode, path = gParms.ImgPath;
        ~PictureModes() { gParms.ImgSaveMode = save, gSettings.ImgBrowMode = browse, gParms.ImgPath = path; }
    } modes;

    void SetUp() override {
        CommandsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallPropPane();
        // The repair tab shows the parts of its selected repair in the second grid.
        ASSERT_TRUE(gDbSys->Execute(
            QStringLiteral("Update TabPropInfo Set GridChild=6051, ChildTableName='Equip_WXMX' Where ID=2")));
        ASSERT_NO_FATAL_FAILURE(equipment(2));
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into Equip_WX (ID, ObjID, BillCode) Values (7, 1, 'WX-1')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into Equip_WXMX (ID, ObjID, PID, CLCode, CLName) Values (1, 1, 7, 'M1', '轴承')")));
    }

    // The ledger with its property pane open and the first record chosen.
    std::unique_ptr<frmDocument> openLedger() {
        auto w = listtest::LedgerWindow(6, QSize(1100, 800));
        w->show();
        EXPECT_TRUE(listtest::SettleList(*w));
        if (mdlControl::PaneSize(*w->elcRight[0], 2) == 0) RightClick(w->grdPage, 1158);
        selectRecords(*w, {1});
        return w;
    }
    static void showTab(frmDocument& w, const char* caption) {
        for (int i = 0; i < w.TabPropEx->count(); ++i)
            if (w.TabPropEx->tabText(i) == QString::fromUtf8(caption)) w.TabPropEx->setCurrentIndex(i);
        ASSERT_EQ(w.TabPropEx->tabText(w.TabPropEx->currentIndex()), QString::fromUtf8(caption));
    }

    // In the column settings, 显示 is unticked on the key's row and OK pressed.
    static void hideAndOK(dlgGridSet& d, const QString& key) {
        vgrid::FlexGrid* g = d.grdCols;
        int row = -1;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, g->ColIndex(QStringLiteral("Key"))) == key) row = r;
        ASSERT_GE(row, g->FixedRows()) << key.toStdString();
        const int c = g->ColIndex(QStringLiteral("IsShow"));
        g->ShowCell(row, c);
        QTableView* v = g->ViewFor(row, c);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          v->visualRect(g->Model()->index(row, c)).center());
        QAction* ok = d.Button(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(d.tbrTop->widgetForAction(ok), Qt::LeftButton);
    }
    // The next modal window must be the column settings: its grid type is kept and the key hidden.
    void hideInNextSettings(const QString& key, int* gridType) {
        script.steps.push_back([key, gridType](QDialog& dlg) {
            auto* set = qobject_cast<dlgGridSet*>(&dlg);
            ASSERT_TRUE(set) << dlg.metaObject()->className();
            *gridType = set->GridType();
            hideAndOK(*set, key);
        });
    }
    static bool hidden(vgrid::FlexGrid* g, const char* key) {
        const int c = g->ColIndex(QString::fromLatin1(key));
        return c < 0 || g->ColHidden(c);
    }
    static dlgGridSet* shownSettings() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dlgGridSet*>(top); d && d->isVisible()) return d;
        return nullptr;
    }
};

TEST_P(TabColumnsTest, EachTabGridsColumnSettingsLayOutThatGrid) {
    gParms.ImgSaveMode = 1; // the picture grid shows
    gSettings.ImgBrowMode = 2;
    auto w = openLedger();
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "维修记录"));
    vgrid::FlexGrid* tabGrid = w->grdProp;
    ASSERT_GT(tabGrid->Rows(), tabGrid->FixedRows());
    tabGrid->SetRow(tabGrid->FixedRows());
    ASSERT_FALSE(hidden(tabGrid, "WXType"));
    ASSERT_FALSE(hidden(w->grdPropEx, "CLName"));

    // The tab grid and the second grid: modal, each of its own layout.
    int gridType = 0;
    hideInNextSettings(QStringLiteral("WXType"), &gridType);
    EXPECT_TRUE(RightClick(tabGrid, 1127).contains(QStringLiteral("1127")));
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(gridType, 6003);
    EXPECT_TRUE(hidden(tabGrid, "WXType"));
    EXPECT_FALSE(hidden(w->grdPropEx, "CLName"));
    hideInNextSettings(QStringLiteral("CLName"), &gridType);
    EXPECT_EQ(RightClick(w->grdPropEx, -3), QStringLiteral("-3"));
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(gridType, 6051);
    EXPECT_TRUE(hidden(w->grdPropEx, "CLName"));

    // The picture grid: modeless.
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "图片附件"));
    ASSERT_TRUE(w->grdPropPic->isVisible());
    ASSERT_FALSE(hidden(w->grdPropPic, "FileExt"));
    EXPECT_EQ(RightClick(w->grdPropPic, 7), QStringLiteral("1124 1126 1131 1129 7 22"));
    dlgGridSet* pics = shownSettings();
    ASSERT_TRUE(pics);
    EXPECT_EQ(pics->GridType(), 1002);
    hideAndOK(*pics, QStringLiteral("FileExt"));
    EXPECT_TRUE(hidden(w->grdPropPic, "FileExt"));
    EXPECT_EQ(script.shown, 2);

    // An approval list keeps the tab grid's entry.
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "维修记录"));
    w->SetAuthState(1);
    hideInNextSettings(QStringLiteral("BillCode"), &gridType);
    // Both forms offer what a read mode leaves out greyed.
    EXPECT_EQ(RightClick(tabGrid, 1127), QStringLiteral("~1124 ~1126 ~1131 ~1129 1127 ~20"));
    EXPECT_EQ(script.shown, 3);
    EXPECT_TRUE(hidden(tabGrid, "BillCode"));
    EXPECT_EQ(allSaid(), QString());
}

TEST_P(TabColumnsTest, AttachmentRowsOfferAddAndEditAndTheirCommandsGetTheRecordsFolder) {
    struct Call {
        QString action, caption, folder;
    };
    std::vector<Call> calls;
    mdlLinks::Records().attachPath = mdlDraw::GetAttachPath;
    mdlLinks::Records().pictureCommand = [&](const QString& action, QWidget*, QListWidget*, vgrid::FlexGrid*,
                                             const QString&, qint64, const QString&, long, int,
                                             const QString& caption, const QString& folder) {
        calls.push_back({action, caption, folder});
        return false;
    };
    gParms.ImgSaveMode = 1;
    auto w = openLedger();
    const auto enabled = [&](const char* key) {
        QAction* a = frmDocument::Button(w->tbrPropEx, QString::fromLatin1(key));
        return a && a->isVisible() && a->isEnabled();
    };
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "维修记录"));
    EXPECT_TRUE(enabled("Add"));
    EXPECT_TRUE(enabled("Edit"));
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "图片附件"));
    EXPECT_TRUE(enabled("Add"));
    EXPECT_TRUE(enabled("Edit"));
    EXPECT_TRUE(enabled("Delete"));

    // The commands behind the buttons, by the window's command entry: the folder by path mode.
    const std::pair<int, const char*> byMode[] = {{0, "图片附件"}, {1, "设备1/图片附件"}, {2, "设备1_"}};
    for (const auto& [mode, folder] : byMode) {
        gParms.ImgPath = mode;
        gSettings.ImgBrowMode = 2; // the list mode, where an attachment row is edited
        calls.clear();
        w->WinCmdMsg(1124);
        w->WinCmdMsg(1125);
        ASSERT_EQ(calls.size(), 2u) << mode << " " << allSaid().toStdString();
        EXPECT_EQ(calls[0].action, QStringLiteral("add"));
        EXPECT_EQ(calls[1].action, QStringLiteral("editFile"));
        for (const Call& c : calls) {
            EXPECT_EQ(c.caption, QStringLiteral("图片附件"));
            EXPECT_EQ(c.folder, QString::fromUtf8(folder)) << mode;
        }
    }

    // Thumbnails: the folder is the record's name.
    gParms.ImgSaveMode = 0;
    gSettings.ImgBrowMode = 0;
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "维修记录"));
    ASSERT_NO_FATAL_FAILURE(showTab(*w, "图片附件"));
    EXPECT_TRUE(enabled("Add"));
    EXPECT_TRUE(enabled("Edit"));
    calls.clear();
    frmDocument::Button(w->tbrPropEx, QStringLiteral("Add"))->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].folder, QStringLiteral("设备1"));
    EXPECT_EQ(allSaid(), QString());
}

VR_INSTANTIATE_LIST_FORMS_TEST(TabColumnsTest);

} // namespace
