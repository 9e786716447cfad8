// What the goods window keeps between openings and what its rights switch off, on both engines.
#include "goods_fixture.h"

#include "core/settings_store.h"
#include "platform/grid/flex_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

namespace {

using goodstest::GoodsTest;

class GoodsSettingsTest : public GoodsTest {};

TEST_P(GoodsSettingsTest, StoredSettingsAreReadAndTheBatchViewStaysOff) {
    mdlReg::SaveRegSetting(QStringLiteral("frmGoodsShowPiHao"), 1);
    mdlReg::SaveRegSetting(QStringLiteral("frmGoodsShowCK"), QStringLiteral("1x"));
    mdlReg::SaveRegSetting(QStringLiteral("frmGoodsShowCode"), QStringLiteral("abc")); // not a number: kept
    mdlReg::SaveRegSetting(QStringLiteral("frmGoodscmbFile4"), 7);
    ASSERT_TRUE(gDbSys->Execute(
        QStringLiteral("Insert Into DBTblDftRpt (ID, ObjID, OrderNo, FileName) Values (9001, 4, 2, '商品清单'), "
                       "(9002, 4, 3, '价格标签')")));
    auto w = openCatalogue();
    EXPECT_FALSE(w->chkShowPiHao->isVisibleTo(w.get()));
    EXPECT_EQ(w->ShowPiHao, 0);
    EXPECT_EQ(w->ShowCK, 1);
    EXPECT_TRUE(w->chkShowCK->isChecked());
    EXPECT_EQ(w->ShowCode, 1);
    EXPECT_EQ(w->cmbFile->count(), 3);
    EXPECT_EQ(w->cmbFile->currentIndex(), 2); // an index beyond the list takes the last template
    // Closing stores the switches; the batch view as off.
    w->chkShowCK->setChecked(false);
    w->close();
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("frmGoodsShowPiHao")).toInt(), 0);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("frmGoodsShowCK")).toInt(), 0);
}

TEST_P(GoodsSettingsTest, RightsOfTheOpeningCommandSwitchTabsAndGridsOff) {
    const struct {
        long msgID;
        QString rights; // of 1245
        bool gridsEnabled;
        int tab; // the stored tab is 1; a denied 6 with tab 2 stored moves to 0
    } cases[] = {
        {1245, QStringLiteral("AAAAAA"), true, 1},
        {1245, QStringLiteral("AA"), false, 1},    // no edit right, no audit right
        {0, QStringLiteral("AAXAAA"), true, 1},    // a new picker is not held to a command's rights
    };
    for (const auto& c : cases) {
        listtest::SetRights(false, {{1245, c.rights}});
        mdlReg::SaveRegSetting(QStringLiteral("frmGoodsTabPropCurTab"), 1);
        auto w = openCatalogue(c.msgID);
        for (vgrid::FlexGrid* g : w->grdProp) EXPECT_EQ(g->isEnabled(), c.gridsEnabled) << c.msgID;
        EXPECT_EQ(w->TabProp->currentIndex(), c.tab) << c.msgID;
        // Without the goods audit right the cost column is hidden.
        EXPECT_EQ(w->grdPage->ColHidden(w->grdPage->ColIndex(QStringLiteral("CostPrice"))), c.rights.size() < 5);
    }
    listtest::SetRights(false, {{1245, QStringLiteral("AAAAA")}});
    mdlReg::SaveRegSetting(QStringLiteral("frmGoodsTabPropCurTab"), 2);
    auto w = openCatalogue(1245);
    EXPECT_EQ(w->TabProp->currentIndex(), 0);
}

TEST_P(GoodsSettingsTest, EachOpenerKeepsItsOwnPlacement) {
    QWidget order, report;
    order.setObjectName(QStringLiteral("frmOrder"));
    report.setObjectName(QStringLiteral("frmReport"));
    struct Use {
        QWidget* opener;
        QSize size;
    };
    const Use uses[] = {{&order, QSize(760, 560)}, {nullptr, QSize(720, 430)}, {&report, QSize(780, 480)}};
    auto open = [](QWidget* opener) {
        auto w = std::make_unique<frmGoods>();
        w->Init(opener ? 1 : 0, opener, nullptr);
        w->show();
        QTest::qWait(20);
        return w;
    };
    for (const Use& u : uses) {
        auto w = open(u.opener);
        w->resize(u.size);
        QTest::qWait(20);
        w->close();
    }
    for (const Use& u : uses) {
        auto w = open(u.opener);
        EXPECT_EQ(w->size(), u.size) << (u.opener ? u.opener->objectName().toStdString() : "catalogue");
        w->close();
    }
}

TEST_P(GoodsSettingsTest, ASmallTreeOpensExpandedALargeOneStaysShut) {
    for (int extra : {0, 25}) {
        for (int i = 0; i < extra; ++i)
            exec(QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Code, Name, IsHide) Values (?,0,?,?,?,0)"),
                 {100 + i, 100 + i, QStringLiteral("9%1").arg(i), QStringLiteral("组%1").arg(i)});
        auto w = openCatalogue();
        QTreeWidgetItem* electric = node(*w, 2);
        ASSERT_TRUE(electric) << extra;
        EXPECT_EQ(electric->isExpanded(), extra == 0) << extra;
        EXPECT_EQ(node(*w, 3) != nullptr, extra == 0) << extra; // its sub-group is loaded by the expansion
    }
}

VR_INSTANTIATE_DB_TEST(GoodsSettingsTest);

} // namespace
