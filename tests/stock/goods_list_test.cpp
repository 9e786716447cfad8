// The goods catalogue's list as a user meets it, on both engines: a group lists itself with its
// sub-groups, conditions and searches (bound, dates inclusive, numbers through their text), the
// warehouse-limit view, duplicates and locating a goods item.
#include "goods_fixture.h"

#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>

namespace {

using goodstest::GoodsTest;
using Codes = QSet<QString>;

class GoodsListTest : public GoodsTest {};

TEST_P(GoodsListTest, AGroupClickListsTheGroupAndItsSubGroupsOnce) {
    auto w = openCatalogue();
    // Nothing is listed before a group is clicked or a search is run.
    EXPECT_TRUE(codes(*w).isEmpty());
    EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows());
    const struct {
        int group;
        Codes expected;
    } cases[] = {
        {0, {"B01", "B02", "E01", "E02", "C01", "X01"}}, // the root lists every goods item
        {2, {"E01", "E02"}},                             // a group with its sub-group
        {1, {"B01", "B02"}},                             // a real group with ID 1 lists its own goods
        {3, {"E02"}},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* n = node(*w, c.group);
        ASSERT_TRUE(n) << c.group;
        clickNode(*w, n);
        EXPECT_EQ(codeSet(*w), c.expected) << c.group;
        EXPECT_EQ(w->mstrNodeIndexs.isEmpty(), c.group == 0) << c.group;
    }
    // A second click on the listed group does not load again.
    const int loads = w->LoadCount();
    clickNode(*w, node(*w, 3));
    EXPECT_EQ(w->LoadCount(), loads);
}

TEST_P(GoodsListTest, ConditionsAreBoundAndALeadingAndIsJoined) {
    auto w = openCatalogue();
    const struct {
        const char* sql;
        QVariant value;
        Codes expected;
    } cases[] = {
        {"and Name like ?", QStringLiteral("%开关%"), {"E02"}},
        {"AND Code like ?", QStringLiteral("B%"), {"B01", "B02"}},
        {"Code like ?", QStringLiteral("E%"), {"E01", "E02"}},
        {"Name = ?", QStringLiteral("x' or '1'='1"), {}},
    };
    for (const auto& c : cases) {
        w->LoadMainRSToGrid({QString::fromLatin1(c.sql), {c.value}});
        EXPECT_EQ(codeSet(*w), c.expected) << c.sql;
    }
}

TEST_P(GoodsListTest, TheSearchPanelFindsByFieldNumberTextAndInclusiveDates) {
    auto w = openCatalogue();
    clickNode(*w, node(*w, 0));
    EXPECT_TRUE(w->GetSearchCond().isEmpty()); // no field chosen yet
    auto choose = [&](const QString& caption) {
        const int i = w->cmbField->findText(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        w->cmbField->setCurrentIndex(i);
        emit w->cmbField->activated(i);
    };
    const struct {
        const char* field;
        const char* text;
        Codes expected;
    } typed[] = {
        {"名称", "开关", {"E02"}},
        {"销售价", "12", {"B01", "E01", "C01"}}, // 12.5, 120, 512: a number searched through its text
        {"编码", "x' or '1'='1", {}},
        {"名称", "", {"B01", "B02", "E01", "E02", "C01", "X01"}}, // nothing typed: the current group
    };
    for (const auto& c : typed) {
        ASSERT_NO_FATAL_FAILURE(choose(QString::fromUtf8(c.field)));
        EXPECT_TRUE(w->txtValue->isVisibleTo(w.get())) << c.field;
        w->txtValue->setText(QString::fromUtf8(c.text));
        QTest::keyClick(w->txtValue, Qt::Key_Return);
        EXPECT_EQ(codeSet(*w), c.expected) << c.field << " " << c.text;
    }
    // A date field: both days whole, bounds included.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("登记日期")));
    EXPECT_EQ(w->SearchKind, 0);
    EXPECT_TRUE(w->frameSql[0]->isVisibleTo(w.get()));
    w->dtpStart->setDate(QDate(2026, 3, 1));
    w->dtpEnd->setDate(QDate(2026, 3, 31));
    w->LoadMainRSToGrid(w->GetSearchCond());
    EXPECT_EQ(codeSet(*w), (Codes{"B01", "B02", "C01"}));
    // A caption that matches no column keeps the field searched before.
    w->cmbField->addItem(QStringLiteral("没有这列"));
    choose(QStringLiteral("没有这列"));
    EXPECT_EQ(w->cmbField->property("Tag").toString(), QStringLiteral("BookInDate"));
    // "所有" of a value list gives no condition.
    w->SearchKind = 1;
    w->txtValue->hide();
    w->cmbValue->show();
    w->cmbValue->clear();
    w->cmbValue->addItem(QStringLiteral("所有"));
    EXPECT_TRUE(w->GetSearchCond().isEmpty());
}

TEST_P(GoodsListTest, TheWarehouseViewListsGoodsWithLimitsUnlessTheRootHasManyGroups) {
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                        "(1,'总仓','B01',5,10,0),(2,'总仓','E01',1,0,2),(3,'总仓','C01',0,0,0),(4,'分仓','B01',1,3,0)"));
    for (int extra : {0, 1}) {
        if (extra) // 21 groups under the root: the whole view is too large to list at once
            for (int id = 10; id < 28; ++id)
                exec(QStringLiteral("Insert Into Pub_CJGroup (ID,ParentID,OrderNo,Code,Name,IsHide) Values (?,0,?,?,?,0)"),
                     {id, id, QStringLiteral("G%1").arg(id), QStringLiteral("组%1").arg(id)});
        auto w = openCatalogue();
        clickNode(*w, node(*w, 1));
        ASSERT_EQ(codeSet(*w), (Codes{"B01", "B02"}));
        w->chkShowCK->setChecked(true);
        w->treeGroup->setCurrentItem(node(*w, 0));
        w->mstrNodeIndexs.clear();
        const bool loaded = w->LoadMainRSToGrid({QStringLiteral("Code like ?"), {QStringLiteral("Z%")}});
        if (extra) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(codeSet(*w), (Codes{"B01", "B02"})); // the grid keeps its rows
        } else {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(codeSet(*w), (Codes{"B01", "E01"})); // the search does not apply here
        }
    }
}

// A user who may see the goods groups 1 and 3 only.
class TwoGroupsOnly : public mdlSystem::PermissionSource {
public:
    int GetGroupPermBase(const QString& table) override { return table.compare(QLatin1String("Pub_CJGroup"), Qt::CaseInsensitive) == 0 ? 500000 : 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("1,3"); }
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

TEST_P(GoodsListTest, TheDataScopeHoldsForTheTreeTheListAndTheWarehouseView) {
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                        "(1,'总仓','B01',5,10,0),(2,'总仓','E01',1,0,2),(3,'总仓','E02',1,0,2)"));
    TwoGroupsOnly scope;
    mdlLinks::Data().permissions = &scope;
    auto w = openCatalogue();
    EXPECT_TRUE(node(*w, 1));
    EXPECT_FALSE(node(*w, 2)); // a group the user may not see is not in the tree
    clickNode(*w, node(*w, 0));
    EXPECT_EQ(codeSet(*w), (Codes{"B01", "B02", "E02", "X01"})); // goods without a group stay visible
    w->LoadMainRSToGrid({QStringLiteral("and Code like ?"), {QStringLiteral("E%")}});
    EXPECT_EQ(codeSet(*w), (Codes{"E02"}));
    // The warehouse view keeps to the same groups.
    w->chkShowCK->setChecked(true);
    w->LoadMainRSToGrid({});
    EXPECT_EQ(codeSet(*w), (Codes{"B01", "E02"}));
}

TEST_P(GoodsListTest, DuplicateCodesAndNamesAreListedAcrossGroups) {
    exec(QStringLiteral("Insert Into Pub_CJB (ID,Code,Name,GroupID) Values (7,'B01','另一轴承',2),(8,'b01','轴承三',4),"
                        "(9,'Z09','冷却泵',3)"));
    auto w = openCatalogue();
    clickNode(*w, node(*w, 3));
    w->ProcCmd(9);
    EXPECT_EQ(codes(*w), (QStringList{"B01", "B01", "b01"})); // codes compare without regard to case
    w->ProcCmd(10);
    EXPECT_EQ(codeSet(*w), (Codes{"C01", "Z09"}));
}

TEST_P(GoodsListTest, FindPosSelectsTheGroupAndRow) {
    for (int i = 0; i < 60; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID,Code,Name,GroupID) Values (?,?,?,4)"),
             {100 + i, QStringLiteral("C9%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("泵件")});
    auto w = openCatalogue();
    auto find = [&](const char* code, bool msg) {
        clsMtl m;
        m.Code = QString::fromLatin1(code);
        w->FindPos(m, QStringLiteral("Code"), msg);
    };
    auto currentCode = [&] {
        return w->grdPage->TextMatrix(w->grdPage->Row(), w->grdPage->ColIndex(QStringLiteral("Code")));
    };
    find("B02", false);
    EXPECT_EQ(w->mCurGroupIndex, 1);
    EXPECT_EQ(currentCode(), QStringLiteral("B02"));
    // In the listed group: the row is selected without loading again.
    const int loads = w->LoadCount();
    find("B01", true);
    EXPECT_EQ(w->LoadCount(), loads);
    EXPECT_EQ(currentCode(), QStringLiteral("B01"));
    // A goods item without a group: told only when asked, nothing changes.
    find("X01", false);
    EXPECT_EQ(boxes.Count(), 0);
    find("X01", true);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("没有可查询的数据！"));
    EXPECT_EQ(w->mCurGroupIndex, 1);
    // A row low in the list becomes the top row.
    find("C930", true);
    EXPECT_EQ(currentCode(), QStringLiteral("C930"));
    EXPECT_EQ(w->grdPage->TopRow(), w->grdPage->Row());
}

// More goods than a page: the first page comes in code order at once, the worker's count then makes
// the grid as long as the list, for the root and for a group; each click reads the property tabs of
// the first row once, whether or not the current row number moves.
TEST_P(GoodsListTest, APageOfManyGoodsIsShownInCodeOrderAndCountedForTheRootAndAGroup) {
    // M0001..M0400 in group 1, M0401..M0720 in group 4, beside the fixture's six.
    for (int from = 1; from <= 720; from += 120) {
        QStringList values;
        for (int i = from; i < from + 120; ++i)
            values << QStringLiteral("(%1,'M%2','件%1',%3,'个')")
                          .arg(100 + i)
                          .arg(i, 4, 10, QLatin1Char('0'))
                          .arg(i <= 400 ? 1 : 4);
        exec(QStringLiteral("Insert Into Pub_CJB (ID,Code,Name,GroupID,Unit) Values ") + values.join(u','));
    }
    const int page = mdlGridEx::QueryRows::kPageSize;
    auto ms = [](int from, int n) {
        QStringList l;
        for (int i = from; i < from + n; ++i) l << QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
        return l;
    };
    const struct {
        int group;
        QStringList firstPage;
        int count;
    } cases[] = {
        {4, QStringList{"C01"} + ms(401, page - 1), 321},
        {0, QStringList{"B01", "B02", "C01", "E01", "E02"} + ms(1, page - 5), 726},
        {1, QStringList{"B01", "B02"} + ms(1, page - 2), 402},
        {0, QStringList{"B01", "B02", "C01", "E01", "E02"} + ms(1, page - 5), 726},
    };
    auto w = openCatalogue();
    vgrid::FlexGrid* g = w->grdPage;
    const int code = g->ColIndex(QStringLiteral("Code"));
    for (const auto& c : cases) {
        const int props = w->PropLoadCount();
        clickNode(*w, node(*w, c.group));
        QStringList shown;
        for (int r = g->FixedRows(); r < g->FixedRows() + page && r < g->Rows(); ++r)
            shown << g->TextMatrix(r, code);
        EXPECT_EQ(shown, c.firstPage) << c.group;
        EXPECT_EQ(w->PropLoadCount(), props + 1) << c.group;
        ASSERT_TRUE(w->PropMtl) << c.group;
        EXPECT_EQ(w->PropMtl->Code, c.firstPage.first()) << c.group;
        // The count arrives from the worker and lengthens the grid.
        ASSERT_TRUE(QTest::qWaitFor([&] { return g->Rows() - g->FixedRows() == c.count; }, vrtest::kWaitMs))
            << c.group;
        ASSERT_TRUE(w->ListRows()) << c.group;
        EXPECT_TRUE(w->ListRows()->CountKnown()) << c.group;
        EXPECT_EQ(g->TextMatrix(g->Rows() - 1, 0), QString::number(c.count)) << c.group;
    }
}

// A row far down the list, scrolled to and clicked as a user does, shows its own goods item in the
// property tabs (its code, name and price as the list read them, its stock rows), not the first
// page's, which the list read once.
TEST_P(GoodsListTest, ARowOfALaterPageClickedShowsItsOwnGoodsItem) {
    QStringList values;
    for (int i = 1; i <= 720; ++i)
        values << QStringLiteral("(%1,'M%2','件%1',1,'箱',%3)").arg(100 + i).arg(i, 4, 10, QLatin1Char('0')).arg(i * 2);
    exec(QStringLiteral("Insert Into Pub_CJB (ID,Code,Name,GroupID,Unit,SalePrice) Values ") + values.join(u','));
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                        "(1,'总仓','M0450',7,0,0),(2,'分仓','M0001',3,0,0)"));
    auto w = openCatalogue();
    clickNode(*w, node(*w, 0));
    vgrid::FlexGrid* g = w->grdPage;
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->Rows() - g->FixedRows() == 726; }, vrtest::kWaitMs));
    ASSERT_TRUE(w->PropMtl);
    EXPECT_EQ(w->PropMtl->Code, QStringLiteral("B01"));
    // B01, B02, C01, E01, E02 come before M0001: M0450 is the 455th row, on the second page.
    const int row = g->FixedRows() + 454;
    const int code = g->ColIndex(QStringLiteral("Code"));
    g->SetTopRow(row - 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g->TextMatrix(row, code) == QStringLiteral("M0450"); },
                                vrtest::kWaitMs));
    EXPECT_EQ(g->TextMatrix(row - 1, code), QStringLiteral("M0449"));
    EXPECT_EQ(g->TextMatrix(g->FixedRows() + 5, code), QStringLiteral("M0001"));
    const QRect cell = g->CellRect(row, code);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
    ASSERT_EQ(g->Row(), row);
    ASSERT_TRUE(w->PropMtl);
    EXPECT_EQ(w->PropMtl->Code, QStringLiteral("M0450"));
    EXPECT_EQ(w->PropMtl->name, QStringLiteral("件550"));
    EXPECT_EQ(w->PropMtl->ID, 550);
    EXPECT_DOUBLE_EQ(w->PropMtl->SalePrice, 900);
    vgrid::FlexGrid* stock = w->grdProp[0];
    ASSERT_EQ(stock->Rows() - stock->FixedRows(), 1);
    EXPECT_EQ(stock->TextMatrix(stock->FixedRows(), stock->ColIndex(QStringLiteral("CKName"))), QStringLiteral("总仓"));
}

VR_INSTANTIATE_DB_TEST(GoodsListTest);

} // namespace
