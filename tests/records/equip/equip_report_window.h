#pragma once
// The equipment reports as a user runs them: the shipped report row opened in the report window,
// the period typed into its date boxes, the find button clicked; the grid and the result read back.
#include "support/top_levels.h"
#include "app/soft_parm.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "reports/analysis_dispatch.h"
#include "reports/browser/frm_report.h"
#include "security/perm_cache.h"
#include "zjf_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>
#include <QToolBar>

namespace equiptest {

class EquipReportWindowTest : public ConfiguredAccountSetTest {
protected:
    vrtest::UserStore userStore;
    void SetUp() override {
        ConfiguredAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        gSoftID = 106;
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        auto rights = std::make_shared<clsPerm>();
        rights->PermString = QStringLiteral("|2073|2074|5026|5029|5035|5074|5117|6097|6122|");
        gPermCache->Add(QStringLiteral("%1K%2").arg(gSession.PermUserID).arg(gSoftID + 100000), rights);
        mdlRpt::RegisterAllAnalyses(); // as the program does when it opens a report window
    }
    void TearDown() override {
        vrtest::DeleteTopLevels([](QWidget* w) { return dynamic_cast<frmReport*>(w) != nullptr; });
        gPermCache.reset();
        mdlReg::ResetForTest();
        ConfiguredAccountSetTest::TearDown();
    }
    // The shipped report `id` opened, its period set (when given) and found; a failed run is a test
    // failure naming the message the user got.
    std::unique_ptr<frmReport> runReport(long id, const QDate& from = {}, const QDate& to = {}) {
        auto w = std::make_unique<frmReport>();
        w->Init(id, QStringLiteral("AnlyList"), QString(), true);
        w->show();
        if (from.isValid() && !w->dtpStart.isEmpty() && w->dtpStart[0])
            w->dtpStart[0]->setDateTime(QDateTime(from, QTime(0, 0)));
        if (to.isValid() && !w->dtpEnd.isEmpty() && w->dtpEnd[0])
            w->dtpEnd[0]->setDateTime(QDateTime(to, QTime(0, 0)));
        boxes.Clear();
        QTest::mouseClick(
            w->tbrTop->widgetForAction(w->tbrTop->findChild<QAction*>(QStringLiteral("tbrTop_find"))),
            Qt::LeftButton);
        EXPECT_TRUE(w->LastRunOk()) << id << ": " << boxes.LastPrompt().toStdString();
        return w;
    }
};

} // namespace equiptest
