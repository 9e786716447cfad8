// Pane sizes kept in RegPostion on both engines: restored, collapsed, stored only when large enough,
// row heights and column widths apart.
#include "app/pane_sizes.h"
#include "app/session.h"
#include "core/app_info.h"
#include "support/db_test_support.h"

#include <QDir>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

namespace {

class PaneSizesTest : public vrtest::DbTest {
protected:
    QTemporaryDir programDir;
    std::unique_ptr<QSplitter> pane;

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        QDir(programDir.path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(programDir.path());
        gDbSys = db->conn;
        pane = std::make_unique<QSplitter>(Qt::Horizontal);
        pane->addWidget(new QWidget);
        pane->addWidget(new QWidget);
        pane->resize(mdlTwips(9000), 300);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        mdlControl::SetPaneSize(*pane, 0, 3000);
    }
    void TearDown() override {
        pane.reset();
        gDbSys.reset();
        mdlApp::SetAppPath(QString());
        DbTest::TearDown();
    }
    int mdlTwips(int twips) const { return qRound(twips * QWidget().logicalDpiX() / 1440.0); }
    void row(const char* name, int state, const QVariant& width, const QVariant& height) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into RegPostion (Name, State, Width, Height) Values (?, ?, ?, ?)"),
            {QString::fromLatin1(name), state, width, height}));
    }
    QString stored(const char* name, const char* col) {
        return conn()
            .Scalar(QStringLiteral("Select ") + QLatin1String(col) +
                        QStringLiteral(" From RegPostion Where Name=?"),
                    {QString::fromLatin1(name)})
            .toString();
    }
};

TEST_P(PaneSizesTest, StoredSizesAndStatesAreApplied) {
    int state = 0;
    // No row: the pane keeps its size, the state is open.
    mdlControl::RegLoadSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 5, 0, state);
    EXPECT_EQ(state, 1);
    EXPECT_NEAR(mdlControl::PaneSize(*pane, 0), 3000, 20);
    // A width row opens the pane at its width; setting 4 would read the height.
    row("frmXelcMain", 1, 2000, 4500);
    mdlControl::RegLoadSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 5, 0, state);
    EXPECT_NEAR(mdlControl::PaneSize(*pane, 0), 2000, 20);
    mdlControl::RegLoadSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 4, 0, state);
    EXPECT_NEAR(mdlControl::PaneSize(*pane, 0), 4500, 20);
    // A collapsed row collapses the pane whatever size it holds.
    row("frmYelcMain", 0, 2500, 2500);
    mdlControl::RegLoadSaveElasticPos(QStringLiteral("frmYelcMain"), pane.get(), 5, 0, state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(mdlControl::PaneSize(*pane, 0), 0);
    // A row stored with no size opens the pane at 0.
    row("frmZelcMain", 1, QVariant(), QVariant());
    mdlControl::SetPaneSize(*pane, 0, 3000);
    mdlControl::RegLoadSaveElasticPos(QStringLiteral("frmZelcMain"), pane.get(), 5, 0, state);
    EXPECT_EQ(mdlControl::PaneSize(*pane, 0), 0);
}

TEST_P(PaneSizesTest, OnlySizesAboveTwentyTwipsAreStored) {
    mdlControl::RegSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 5, 0, 1);
    EXPECT_NEAR(stored("frmXelcMain", "Width").toInt(), 3000, 20);
    EXPECT_EQ(stored("frmXelcMain", "Height"), QString());
    // Collapsing stores the state and keeps the size the pane comes back to.
    mdlControl::SetPaneSize(*pane, 0, 15);
    mdlControl::RegSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 5, 0, 0);
    EXPECT_EQ(stored("frmXelcMain", "State"), QStringLiteral("0"));
    EXPECT_NEAR(stored("frmXelcMain", "Width").toInt(), 3000, 20);
    // Setting 4 writes the height only.
    mdlControl::SetPaneSize(*pane, 0, 2200);
    mdlControl::RegSaveElasticPos(QStringLiteral("frmXelcMain"), pane.get(), 4, 0, 1);
    EXPECT_NEAR(stored("frmXelcMain", "Height").toInt(), 2200, 20);
    EXPECT_NEAR(stored("frmXelcMain", "Width").toInt(), 3000, 20);
    EXPECT_EQ(stored("frmXelcMain", "State"), QStringLiteral("1"));
}

VR_INSTANTIATE_DB_TEST(PaneSizesTest);

} // namespace
