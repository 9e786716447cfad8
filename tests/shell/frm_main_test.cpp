#include "app/soft_const.h"
#include "shell/frm_main.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(FrmMain, ShowsTheApplicationTitle) {
    mdlSoftParm::InitSoftConst();
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("卓衡设备管理系统"));
    EXPECT_EQ(w.objectName(), QStringLiteral("frmMain"));
}
