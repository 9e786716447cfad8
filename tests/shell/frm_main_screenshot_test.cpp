// The main window as the user first sees it after the login, painted offscreen into a picture in
// the build folder (frmMain.png): menus, the standard toolbar with an icon on every button, the
// status bar with the session.
#include "shell_fixture.h"

#include "security/frm_login.h"
#include "shell/skins.h"
#include "support/test_dirs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using apptest::AppFolder;

TEST(FrmMainScreenshot, TheWholeWindowAfterTheLogin) {
    AppFolder folder(1);
    QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"),
                folder.data + QStringLiteral("/tmpvr.sys"));
    mdlLinks::App().mainWindow = nullptr;
    gSession.Mobile = QStringLiteral("13800000000");
    gSettings.ShowIconSize = 1;
    frmMain w;
    folder.script.steps.push_back(shelltest::LogInAs(QStringLiteral("Admin")));
    ASSERT_TRUE(w.OpenFile(0)) << folder.boxes.LastPrompt().toStdString();
    w.showNormal(); // it starts maximised on the small offscreen screen
    w.resize(1280, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QToolBar* tb = w.CmdBars->ToolBarWidget(2);
    ASSERT_TRUE(tb && tb->isVisible());
    int buttons = 0;
    for (QAction* a : tb->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        ++buttons;
        auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(a));
        ASSERT_TRUE(button) << a->text().toStdString();
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(button->icon().pixmap(button->iconSize()).isNull()) << a->text().toStdString();
        EXPECT_EQ(button->iconSize(), QSize(24, 24));
    }
    EXPECT_EQ(buttons, 14);
    EXPECT_TRUE(w.menuBar()->isVisible());
    EXPECT_EQ(w.sbPanels[1]->text(), QStringLiteral("技术支持电话：13800000000"));
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size(), w.size() * w.devicePixelRatio());
    EXPECT_TRUE(shot.save(vrtest::BinaryPath("/frmMain.png")));

    // The skin shipped in the program folder, as a fresh installation loads it (local skins, the
    // first one, Blue, NormalSize).
    QDir(folder.bin).mkpath(QStringLiteral("Skin"));
    ASSERT_TRUE(QFile::copy(vrtest::SourcePath("/resources/Skin/经典.qss"),
                            QDir(folder.bin).filePath(QStringLiteral("Skin/经典.qss"))));
    gSettings.SkinType = 0;
    gSettings.SkinFile = 0;
    gSettings.SkinColor = QStringLiteral("Blue");
    gSettings.SkinFontSize = QStringLiteral("NormalSize");
    {
        frmMain skinned;
        EXPECT_EQ(mdlSkin::LoadedSkin(), QStringLiteral("经典"));
        skinned.resize(1280, 720);
        skinned.showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&skinned));
        EXPECT_TRUE(skinned.grab().toImage().save(vrtest::BinaryPath("/frmMain-skin.png")));
    }
    mdlSkin::LoadSkin(nullptr, QString());
    gSession.DbConn.reset();
    gPermCache.reset();
}
