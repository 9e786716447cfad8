#pragma once
// An account set with the shipped configuration database beside it (grid layouts, record kinds), a
// fixed clock and captured messages: the fixture of the depreciation, split and batch tests.
#include "app/session.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/grid_disp.h"
#include "equip_fixture.h"
#include "platform/db/schema_def.h"
#include "records/records_links.h"
#include "support/test_dirs.h"

#include <QDateTime>
#include <memory>

namespace equiptest {

class ConfiguredAccountSetTest : public AccountSetTest {
protected:
    std::unique_ptr<vrtest::TempDatabase> cfg;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    MsgBoxCapture boxes;

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(*cfg->conn, QStringLiteral("vrcfg"), &err)) << err.toStdString();
        gDbSys = cfg->conn;
        gGridDispCache.Clear();
        gSession.UserName = QStringLiteral("王工");
        Today(QDate(2024, 12, 31));
    }
    void TearDown() override {
        gGridDispCache.Clear();
        gDbSys.reset();
        cfg.reset();
        AccountSetTest::TearDown();
    }
    void Today(const QDate& d) {
        mdlLinks::Core().now = [d] { return QDateTime(d, QTime(9, 30)); };
    }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
};

} // namespace equiptest
