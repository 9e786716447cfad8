// What the goods window keeps between openings and what its rights switch off, on both engines.
#include "goods_fixture.h"

#include "core/settings_store.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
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
    // The tree at load: the root and the first-level groups (four in the fixture) plus those added.
    const struct {
        int added;
        bool expanded;
    } cases[] = {{0, true}, {20, true} /* 24 nodes */, {21, false} /* 25 nodes */, {25, false}};
    int inserted = 0;
    for (const auto& c : cases) {
        for (; inserted < c.added; ++inserted)
            exec(QStringLiteral("Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Code, Name, IsHide) Values "
                                "(?,0,?,?,?,0)"),
                 {100 + inserted, 100 + inserted, QStringLiteral("9%1").arg(inserted),
                  QStringLiteral("组%1").arg(inserted)});
        auto w = openCatalogue();
        QTreeWidgetItem* electric = node(*w, 2);
        ASSERT_TRUE(electric) << c.added;
        EXPECT_EQ(electric->isExpanded(), c.expanded) << c.added;
        EXPECT_EQ(node(*w, 3) != nullptr, c.expanded) << c.added; // its sub-group is loaded by the expansion
    }
}

TEST_P(GoodsSettingsTest, EachOpenerRestoresItsOwnPlacementAlsoInTheSharedWindow) {
    mdlGoods::InstallGoodsWindow();
    QWidget field, page;
    field.setObjectName(QStringLiteral("frmInputField"));
    page.setObjectName(QStringLiteral("frmSparePage"));
    auto goodsOf = [](QWidget* parent) -> frmGoods* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<frmGoods*>(top); g && g->isVisible() && g->frmParent.data() == parent)
                return g;
        return nullptr;
    };
    // The navigation and the page share one window; the field's picker is a window of its own. All
    // places lie inside the 800 by 600 offscreen screen and above the window's least width.
    const struct {
        const char* opener;
        std::function<void()> open;
        QWidget* parent;
        QRect place;
    } openers[] = {
        {"navigation",
         [] { mdlLinks::Shell().navWindows.at(QStringLiteral("frmGoods"))(mdlNav::RecipeOf(1245), nullptr); },
         nullptr, QRect(40, 30, 720, 400)},
        {"field", [&] { mdlLinks::Records().showGoods(&field, false); }, &field, QRect(60, 60, 700, 350)},
        {"page", [&] { mdlLinks::Records().showPageGoods(&page, nullptr); }, &page, QRect(80, 80, 710, 420)},
    };
    QPointer<frmGoods> shared;
    for (int round = 0; round < 2; ++round) {
        for (const auto& o : openers) {
            o.open();
            QTest::qWait(20);
            frmGoods* w = goodsOf(o.parent);
            ASSERT_TRUE(w) << o.opener;
            if (!o.parent || o.parent == &page) {
                if (!shared) shared = w;
                EXPECT_EQ(w, shared.data()) << o.opener;
            }
            if (round == 0)
                w->setGeometry(o.place);
            else
                EXPECT_EQ(w->geometry(), o.place) << o.opener;
            QTest::qWait(20);
            w->close();
            QTest::qWait(10);
        }
    }
    delete shared.data();
}

VR_INSTANTIATE_DB_TEST(GoodsSettingsTest);

} // namespace
