/*
 * Drives the main window's title and progress display through mdlMainWnd, as code outside the
 * window does. The link in mdlLinks::App() is checked to be null before the window exists and
 * again after the inner block destroys it, and a progress call is tried while there is no window.
 */
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/soft_const.h"
#include "shell/frm_main.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(FrmMain, TitleAndProgressAsTheLowerLayersDriveThem) {
    mdlSoftParm::InitSoftConst();
    EXPECT_EQ(mdlLinks::App().mainWindow, nullptr);
    mdlMainWnd::SetProgressOn(QStringLiteral("before")); // nothing to drive yet, nothing breaks
    {
        frmMain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("卓衡设备管理系统"));
        EXPECT_EQ(mdlMainWnd::Owner(), &w);

        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("prgBar"));
        auto* caption = w.findChild<QLabel*>(QStringLiteral("lblProgress"));
        ASSERT_TRUE(bar && caption);
        EXPECT_FALSE(bar->isVisible());
        mdlMainWnd::SetProgressOn(QStringLiteral("正在导入配置..."));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(caption->text(), QStringLiteral("正在导入配置..."));
        // Values above 100 are held there, so 250 shows as 100.
        for (auto [in, shown] : {std::pair{42, 42}, {99, 99}, {100, 100}, {250, 100}}) {
            mdlMainWnd::SetProgressValue(in);
            EXPECT_EQ(bar->value(), shown) << in;
        }
        // The text passed here is dropped: the caption ends empty.
        mdlMainWnd::SetProgressOff(QStringLiteral("ignored"));
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(caption->text().isEmpty());
    }
    EXPECT_EQ(mdlLinks::App().mainWindow, nullptr); // gone with the window
}
