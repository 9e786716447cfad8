// The goods pick pop-up under a grid cell, on both engines, as a user meets it: a group's own goods
// (the shipped group with ID 1 included) or every goods item from the root, the stock rows of the
// highlighted goods, 置空 and 查找, Enter with and without a row, Escape, and its settings kept.
#include "goods_fixture.h"

#include "data/modal_script.h"
#include "data/pop_parms.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <functional>

namespace {

using goodstest::GoodsTest;

class GoodsPopParmsTest : public GoodsTest {
protected:
    void SetUp() override {
        GoodsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedHideBOM = gHideBOM;
        gHideBOM = 1; // as the product ships
        exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                            "(1,'总仓','B02',4,10,0),(2,'总仓','C01',1,0,0)"));
        cell = std::make_unique<vgrid::FlexGrid>();
        cell->SetCols(2);
        cell->SetRows(2);
        cell->SetColKey(1, QStringLiteral("Code"));
        cell->resize(300, 200);
        cell->show();
    }
    void TearDown() override {
        gHideBOM = savedHideBOM;
        cell.reset();
        GoodsTest::TearDown();
    }
    int savedHideBOM = 0;
    // Opens the pop-up under the cell, lets act drive it, returns whether a choice came back.
    bool pick(QString& text, const std::function<void(popParms&)>& act) {
        vrtest::ModalScript script("popParms", [&](QWidget* w) { act(*static_cast<popParms*>(w)); });
        const bool chosen = mdlGridEx::ShowPopEditor(cell.get(), "Code", "请选择商品", text, 2);
        EXPECT_EQ(script.shown, 1);
        return chosen;
    }
    static QStringList listed(popParms& p) {
        QStringList out;
        const int c = p.grdGoods->ColIndex(QStringLiteral("Code"));
        for (int r = p.grdGoods->FixedRows(); r < p.grdGoods->Rows(); ++r) out << p.grdGoods->TextMatrix(r, c);
        return out;
    }
    static void click(popParms& p, int groupID) {
        QTreeWidgetItem* n = mdlIndex::NodeByKey(p.tvwGroup, QString::number(groupID) + QStringLiteral("K"));
        ASSERT_TRUE(n) << groupID;
        p.tvwGroup->scrollToItem(n);
        QTest::mouseClick(p.tvwGroup->viewport(), Qt::LeftButton, {}, p.tvwGroup->visualItemRect(n).center());
    }
    static void press(popParms& p, const char* key) {
        for (QAction* a : p.tbrTop->actions())
            if (a->data().toString() == QLatin1String(key))
                QTest::mouseClick(p.tbrTop->widgetForAction(a), Qt::LeftButton);
    }
    std::unique_ptr<vgrid::FlexGrid> cell;
};

TEST_P(GoodsPopParmsTest, AGroupListsItsOwnGoodsTheRootAllAndTheChoiceComesBack) {
    struct Case {
        const char* label;
        std::function<void(popParms&)> act;
        bool chosen;
        const char* text;
    };
    const Case cases[] = {
        {"置空 with no row", [](popParms& p) { press(p, "Null"); }, true, ""},
        {"查找", [](popParms& p) { press(p, "Find"); }, true, "Find"},
        {"Enter without a row, then Escape",
         [](popParms& p) {
             QTest::keyClick(p.grdGoods, Qt::Key_Return);
             EXPECT_TRUE(p.isVisible());
             QTest::keyClick(p.grdGoods, Qt::Key_Escape);
         },
         false, "旧"},
        {"the exit button", [](popParms& p) { QTest::mouseClick(p.cmdCancel, Qt::LeftButton); }, false, "旧"},
        {"group 1, then Enter on its second row",
         [](popParms& p) {
             EXPECT_TRUE(listed(p).isEmpty());
             click(p, 1);
             EXPECT_EQ(listed(p), (QStringList{"B01", "B02"}));
             EXPECT_EQ(p.CurGroupID, 1);
             // A second click on the same group lists nothing again.
             const int loads = p.LoadCount;
             click(p, 1);
             EXPECT_EQ(p.LoadCount, loads);
             p.grdGoods->SetRow(p.grdGoods->FixedRows() + 1);
             // The stock tab follows the highlighted goods.
             vgrid::FlexGrid* stock = p.grdProp[0];
             EXPECT_EQ(stock->Rows() - stock->FixedRows(), 1);
             QTest::keyClick(p.grdGoods, Qt::Key_Return);
         },
         true, "B02"},
        {"the root lists every goods item",
         [](popParms& p) {
             click(p, 0);
             EXPECT_EQ(listed(p).size(), 6);
             press(p, "OK");
         },
         true, "B01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString text = QStringLiteral("旧");
        EXPECT_EQ(pick(text, c.act), c.chosen);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST_P(GoodsPopParmsTest, ItsSettingsOutliveItAndTheStockFilterListsGoodsWithLimits) {
    QString text;
    pick(text, [](popParms& p) {
        EXPECT_TRUE(p.chkShowProp->isChecked());
        EXPECT_FALSE(p.chkShowCK->isChecked());
        EXPECT_FALSE(p.TabProp->isTabVisible(2)); // the bill of materials is switched off
        QTest::mouseClick(p.chkShowProp, Qt::LeftButton);
        EXPECT_FALSE(p.TabProp->isVisible()); // the property area collapsed
        QTest::mouseClick(p.chkShowCK, Qt::LeftButton);
        p.TabProp->setCurrentIndex(1);
        QTest::keyClick(p.grdGoods, Qt::Key_Escape);
    });
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("popParmsGridHeight")).toString(), QString());
    pick(text, [](popParms& p) {
        EXPECT_FALSE(p.chkShowProp->isChecked());
        EXPECT_TRUE(p.chkShowCK->isChecked());
        EXPECT_EQ(p.TabProp->currentIndex(), 1);
        click(p, 0);
        EXPECT_EQ(listed(p), QStringList{"B02"}); // the only goods with a limit
        QTest::keyClick(p.grdGoods, Qt::Key_Escape);
    });
}

} // namespace

VR_INSTANTIATE_DB_TEST(GoodsPopParmsTest);
