// The goods window's tabs, edits, commands and pickers as a user meets them, on both engines:
// limits and prices written at once (unchanged writes nothing, a failed write keeps the old text),
// the default price, commands by id and rights, the menus of each kind, the drop of goods rows on a
// group, and the hand-over of picked goods to the window that opened the picker.
#include "data/dlg_grid_set.h"
#include "goods_fixture.h"

#include "app/user_settings.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "shell/nav_recipe.h"
#include "shell/shell_links.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>

namespace {

using goodstest::GoodsTest;

class GoodsWindowTest : public GoodsTest {
protected:
    void stock() {
        exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                            "(1,'总仓','B01',5,10,0),(2,'总仓','B02',1,10,0),(3,'总仓','E01',0,10,0),(4,'分仓','B01',1,3,0)"));
    }
    // The row of the stock tab showing the warehouse.
    static int stockRow(frmGoods& w, const QString& ck) {
        vgrid::FlexGrid* g = w.grdProp[0];
        return g->FindRow(ck, g->FixedRows(), g->ColIndex(QStringLiteral("CKName")));
    }
    QStringList ups() {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select CLCode, UpAmount From JXC_CKCJB Where CKName='总仓' Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + QStringLiteral("=") + QString::number(rs->Value(1).toDouble());
        return out;
    }
};

TEST_P(GoodsWindowTest, ALimitTypedWithThreeGoodsSelectedSetsAllThreeOrNone) {
    stock();
    auto w = openCatalogue();
    clickNode(*w, node(*w, 0));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01", "B02", "E01"}));
    w->TabProp->setCurrentIndex(0);
    w->LoadProp(0, w->MtlOfRow(w->grdPage->Row()));
    const int r = stockRow(*w, QStringLiteral("总仓"));
    ASSERT_GE(r, 1);
    const QStringList before = {"B01=10", "B02=10", "E01=10"};
    ASSERT_EQ(ups(), before);
    for (int i = 0; i < w->grdPage->SelectedRows(); ++i) ASSERT_TRUE(w->MtlOfRow(w->grdPage->SelectedRow(i)));
    // The second of the three writes fails: none is kept, the cell keeps its text; only logged.
    conn().SetFailAfter(2);
    ASSERT_NO_FATAL_FAILURE(typeInto(w->grdProp[0], r, QStringLiteral("UpAmount"), QStringLiteral("25")));
    conn().SetFailAfter(0);
    EXPECT_EQ(ups(), before);
    EXPECT_EQ(w->grdProp[0]->TextMatrix(r, w->grdProp[0]->ColIndex(QStringLiteral("UpAmount"))), QStringLiteral("10"));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // A text counts by its leading number: "25件" sets 25 for all three goods in this warehouse; the
    // other warehouse keeps its own.
    ASSERT_NO_FATAL_FAILURE(typeInto(w->grdProp[0], r, QStringLiteral("UpAmount"), QStringLiteral("25件")));
    EXPECT_EQ(ups(), (QStringList{"B01=25", "B02=25", "E01=25"}));
    EXPECT_EQ(scalar(QStringLiteral("Select UpAmount From JXC_CKCJB Where ID=4")).toDouble(), 3);
    EXPECT_EQ(w->grdProp[0]->TextMatrix(r, w->grdProp[0]->ColIndex(QStringLiteral("UpAmount"))), QStringLiteral("25"));
    // The same value again is written for every selected goods item: one whose limit differs takes it.
    exec(QStringLiteral("Update JXC_CKCJB Set UpAmount=7 Where CLCode='E01' And CKName='总仓'"));
    ASSERT_NO_FATAL_FAILURE(typeInto(w->grdProp[0], r, QStringLiteral("UpAmount"), QStringLiteral("25")));
    EXPECT_EQ(ups(), (QStringList{"B01=25", "B02=25", "E01=25"}));
    // A text without a number sets 0.
    ASSERT_NO_FATAL_FAILURE(typeInto(w->grdProp[0], r, QStringLiteral("UpAmount"), QStringLiteral("abc")));
    EXPECT_EQ(ups(), (QStringList{"B01=0", "B02=0", "E01=0"}));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // Only the limit columns can be typed into.
    const int amountCol = w->grdProp[0]->ColIndex(QStringLiteral("Amount"));
    bool cancel = false;
    w->grdProp_BeforeEdit(0, r, amountCol, cancel);
    EXPECT_TRUE(cancel);
}

TEST_P(GoodsWindowTest, PriceCellsAreWrittenBoundAndADefaultPriceTakesEmptyCellsAsZero) {
    exec(QStringLiteral("Insert Into Pub_CJPrice (ID, Code, Name, CostPrice, SalePrice) Values (1,'B01','批发',NULL,10),"
                        "(2,'B01','零售',6,14)"));
    exec(QStringLiteral("Update Pub_CJB Set CostPrice=4 Where Code='B01'"));
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->TabProp->setCurrentIndex(1);
    vgrid::FlexGrid* p = w->grdProp[1];
    ASSERT_EQ(p->Rows() - p->FixedRows(), 2);
    const struct {
        const char* key;
        const char* text;
        bool written;
        const char* stored;
    } cases[] = {
        {"SalePrice", "11.5", true, "11.5"},
        {"SalePrice", "十一", false, "11.5"}, // no number: not written, only logged
        {"Name", "批发'价", true, "批发'价"},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        ASSERT_NO_FATAL_FAILURE(typeInto(p, p->FixedRows(), QString::fromLatin1(c.key), QString::fromUtf8(c.text)));
        EXPECT_EQ(boxes.Count(), 0) << c.key;
        EXPECT_EQ(scalar(QStringLiteral("Select %1 From Pub_CJPrice Where ID=1").arg(QString::fromLatin1(c.key)))
                      .toString(),
                  QString::fromUtf8(c.stored));
    }
    // A write that fails keeps the cell's old text.
    conn().SetFailAfter(1);
    ASSERT_NO_FATAL_FAILURE(typeInto(p, p->FixedRows(), QStringLiteral("SalePrice"), QStringLiteral("99")));
    conn().SetFailAfter(0);
    EXPECT_EQ(p->TextMatrix(p->FixedRows(), p->ColIndex(QStringLiteral("SalePrice"))), QStringLiteral("11.5"));
    // The first price row (empty cost) becomes the default price.
    p->SetRow(p->FixedRows());
    w->ProcCmd(1125);
    EXPECT_EQ(scalar(QStringLiteral("Select CostPrice From Pub_CJB Where Code='B01'")).toDouble(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select SalePrice From Pub_CJB Where Code='B01'")).toDouble(), 11.5);
    // A goods item without price rows: nothing is written.
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B02"}));
    w->LoadProp(1, w->MtlOfRow(w->grdPage->Row()));
    w->ProcCmd(1125);
    EXPECT_EQ(scalar(QStringLiteral("Select SalePrice From Pub_CJB Where Code='B02'")).toDouble(), 3);
    // A picker opened without a command id asks no right: a price typed there is written.
    listtest::SetRights(false, {{1245, QStringLiteral("AA")}});
    boxes.Clear();
    auto picker = openCatalogue(0);
    clickNode(*picker, node(*picker, 1));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*picker, {"B01"}));
    picker->TabProp->setCurrentIndex(1);
    vgrid::FlexGrid* q = picker->grdProp[1];
    ASSERT_NO_FATAL_FAILURE(typeInto(q, q->FixedRows(), QStringLiteral("SalePrice"), QStringLiteral("12")));
    EXPECT_EQ(scalar(QStringLiteral("Select SalePrice From Pub_CJPrice Where ID=1")).toDouble(), 12);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

TEST_P(GoodsWindowTest, ADateChosenInTheCellPickerIsWrittenByTheRowsIDOrOnlyShown) {
    exec(QStringLiteral("Insert Into Pub_CJPrice (ID, Code, Name, SalePrice) Values (1,'B01','批发',10)"));
    stock();
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    auto pick = [&](int tab, const QDate& d) {
        w->TabProp->setCurrentIndex(tab);
        vgrid::FlexGrid* g = w->grdProp[tab];
        g->SetRow(g->FixedRows());
        g->SetCol(g->ColIndex(QStringLiteral("BeginDate")));
        g->EditCell();
        QApplication::processEvents();
        EXPECT_TRUE(w->dtPick[tab]->isVisible()) << tab; // the picker, not the text editor
        w->dtPick[tab]->setDate(d);
        QTest::keyClick(w->dtPick[tab], Qt::Key_Return);
        QApplication::processEvents();
        return g->TextMatrix(g->FixedRows(), g->Col());
    };
    auto stored = [&] {
        return scalar(QStringLiteral("Select BeginDate From Pub_CJPrice Where ID=1")).toDateTime().date();
    };
    // A price row: written by its ID.
    EXPECT_EQ(pick(1, QDate(2026, 5, 4)), QStringLiteral("2026-05-04"));
    EXPECT_EQ(stored(), QDate(2026, 5, 4));
    // A write that fails keeps the cell and the row as they were.
    conn().SetFailAfter(1);
    EXPECT_EQ(pick(1, QDate(2026, 6, 1)), QStringLiteral("2026-05-04"));
    conn().SetFailAfter(0);
    EXPECT_EQ(stored(), QDate(2026, 5, 4));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // A stock row has no ID: only the cell shows the date, nothing is written.
    w->TabProp->setCurrentIndex(0);
    conn().SetFailAfter(1);
    EXPECT_EQ(pick(0, QDate(2026, 7, 1)), QStringLiteral("2026-07-01"));
    conn().SetFailAfter(0);
    EXPECT_EQ(boxes.Count(), 0);
}

// The property tabs go through the caption tables under "Nav", the window's name and the tab strip's:
// each tab is collected by its index and shows what the tables hold the next time.
TEST_P(GoodsWindowTest, PropertyTabsCollectAndApplyTheirCaptions) {
    vrtest::TempDatabase lan(vdb::Engine::SQLite, QStringLiteral("vrLan"));
    ASSERT_TRUE(lan.ok()) << lan.error.toStdString();
    gDbLan = lan.conn;
    struct LanScope {
        ~LanScope() {
            gDbLan.reset();
            gSession.LanKind = gSession.LanDebug = gSession.LanMul = 0;
        }
    } scope;
    gSession.LanKind = 1;
    gSession.LanDebug = 1;
    gSession.LanMul = 0;
    auto w = openCatalogue();
    const QString caption = w->windowTitle();
    w.reset();
    EXPECT_EQ(lan.conn->Scalar(QStringLiteral("Select Name From FrmList Where Code='NavfrmGoodsTabProp'")).toString(),
              caption);
    EXPECT_EQ(lan.conn->Scalar(QStringLiteral("Select D.Name From FrmDetail D Inner Join FrmList L On "
                                              "L.ID=D.ObjID Where L.Code='NavfrmGoodsTabProp' And D.Code='1K'"))
                  .toString(),
              QStringLiteral("价格信息"));

    ASSERT_TRUE(lan.conn->Execute(QStringLiteral("Update FrmDetail Set Title='售价' Where Code='1K'")));
    gSession.LanDebug = 0;
    gSession.LanMul = 1;
    w = openCatalogue();
    EXPECT_EQ(w->TabProp->tabText(1), QStringLiteral("售价"));
    EXPECT_EQ(w->TabProp->tabText(0), QStringLiteral("0K_库存信息")); // its collected title, as stored
}

TEST_P(GoodsWindowTest, CommandsAskTheirRights) {
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    const struct {
        std::map<long, QString> rights;
        int id;
        const char* message; // "" for none
    } cases[] = {
        {{{1245, "AAAA"}}, 8, "必须有商品审核权限才能设置显示隐藏列等操作,请联系管理员开通此权限!"},
        {{{1245, "AAAAAA"}, {1073, "A"}, {1249, ""}}, 1034, "没有对该操作的权限"},
        {{{1245, "AAAAAA"}, {1073, ""}, {1249, "A"}}, 1034, "没有对该操作的权限"},
        {{{1245, "AA"}}, 1125, "没有对该操作的权限"},
        {{{1245, "AA"}}, 1061, "没有对该操作的权限"},
        // A price row is added without any right asked.
        {{{1245, "AA"}}, 1124, ""},
    };
    for (const auto& c : cases) {
        listtest::SetRights(false, c.rights);
        boxes.Clear();
        const int prices = scalar(QStringLiteral("Select Count(*) From Pub_CJPrice")).toInt();
        w->ProcCmd(c.id);
        if (!*c.message) {
            EXPECT_EQ(boxes.Count(), 0) << c.id << boxes.LastPrompt().toStdString();
            EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJPrice")).toInt(), prices + 1);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1) << c.id;
        EXPECT_TRUE(boxes.LastPrompt().contains(QString::fromUtf8(c.message))) << c.id << boxes.LastPrompt().toStdString();
    }
    // The sort-order settings open beside the catalogue, which stays usable.
    listtest::SetRights(true, {});
    w->ProcCmd(1155);
    dlgGridSet* settings = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<dlgGridSet*>(top); d && d->isVisible()) settings = d;
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->isModal());
    settings->close();
    // The two switches toggle, and the menu's check marks follow.
    for (int id : {14, 15}) {
        const int before = id == 14 ? w->ShowCode : w->ExpandAll;
        w->ProcCmd(id);
        std::unique_ptr<QMenu> menu(w->BuildPopupMenu(1));
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) {
                EXPECT_EQ(a->isChecked(), before == 0) << id;
            }
        w->ProcCmd(id);
        EXPECT_EQ(id == 14 ? w->ShowCode : w->ExpandAll, before) << id;
    }
}

TEST_P(GoodsWindowTest, EachKindOfMenuOffersItsItems) {
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    auto captions = [&](int kind) {
        std::unique_ptr<QMenu> menu(w->BuildPopupMenu(kind));
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    };
    EXPECT_EQ(captions(2), (QStringList{"插入商品", "替换商品", "显示隐藏列"}));
    EXPECT_EQ(captions(3), (QStringList{"增加价格", "删除", "显示隐藏列", "设置为当前缺省价格"}));
    EXPECT_EQ(captions(5), (QStringList{"重算并刷新库存", "显示隐藏列"}));
    EXPECT_EQ(captions(0).first(), QStringLiteral("增加货品"));
    EXPECT_EQ(captions(1).last(), QStringLiteral("显示所有"));
    // A right click on the goods grid opens the catalogue's menu.
    const QRect cell = w->grdPage->CellRect(w->grdPage->FixedRows(), 1);
    QTest::mouseClick(w->grdPage->viewport(), Qt::RightButton, {}, w->grdPage->viewport()->mapFrom(w->grdPage, cell.center()));
    ASSERT_TRUE(w->LastPopup);
    EXPECT_EQ(w->LastPopup->actions().first()->text(), QStringLiteral("增加货品"));
    w->LastPopup->close();
}

TEST_P(GoodsWindowTest, OnlyTheWindowsOwnRowsDropOntoAGroup) {
    auto w = openCatalogue();
    auto other = openCatalogue();
    clickNode(*w, node(*w, 1));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01", "B02"}));
    const QPoint target = w->treeGroup->visualItemRect(node(*w, 4)).center();
    // Rows from another window (or no goods rows at all) are refused.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(mdlGoods::kGoodsRowsMime), QByteArray::number(quintptr(other.get())));
    EXPECT_FALSE(w->treeGroup_Drop(&foreign, target));
    QMimeData list;
    list.setData(QStringLiteral("application/x-vr-list-rows"), QByteArray());
    EXPECT_FALSE(w->treeGroup_Drop(&list, target));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB Where GroupID=4")).toInt(), 1);
    // Its own rows move into the group, which is then listed.
    QMimeData own;
    own.setData(QString::fromLatin1(mdlGoods::kGoodsRowsMime), QByteArray::number(quintptr(w.get())));
    EXPECT_TRUE(w->treeGroup_Drop(&own, target));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB Where GroupID=4")).toInt(), 3);
    EXPECT_EQ(codeSet(*w), (QSet<QString>{"B01", "B02", "C01"}));
    // The listed group and the root take no drop.
    EXPECT_FALSE(w->treeGroup_DragOver(&own, w->treeGroup->visualItemRect(node(*w, 4)).center()));
    EXPECT_FALSE(w->treeGroup_DragOver(&own, w->treeGroup->visualItemRect(node(*w, 0)).center()));
}

// A window that takes picked goods, recording each call.
class PickParent : public QWidget, public mdlDoc::PickTarget {
public:
    PickParent() {
        setObjectName(QStringLiteral("dlgTestParent"));
        grid = new vgrid::FlexGrid(this);
        grid->SetCols(2);
        grid->SetRows(4);
    }
    void SetControlText(const QString&, const QString&, qint64) override {}
    void SetMtl(const clsMtl& m) override { calls << QStringLiteral("SetMtl ") + m.Code; }
    void InsertMtl(const clsMtl& m) override { calls << QStringLiteral("InsertMtl ") + m.Code; }
    void ReplaceMtl(const clsMtl& m) override { calls << QStringLiteral("ReplaceMtl ") + m.Code; }
    vgrid::FlexGrid* RenumberGrid() override {
        ++renumbers;
        return grid;
    }
    QStringList calls;
    int renumbers = 0;
    vgrid::FlexGrid* grid = nullptr;
};

class GoodsPickerTest : public GoodsTest {
protected:
    std::unique_ptr<frmGoods> openPicker(QWidget* parent, int editTextBox, const clsMtl* start = nullptr) {
        auto w = std::make_unique<frmGoods>();
        w->Init(1, parent, start);
        if (editTextBox) w->SetEditTextBox();
        w->resize(1000, 600);
        w->show();
        QTest::qWait(20);
        return w;
    }
    static void doubleClickRow(frmGoods& w, const QString& code) {
        vgrid::FlexGrid* g = w.grdPage;
        const int r = g->FindRow(code, g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
        ASSERT_GE(r, g->FixedRows());
        const QRect cell = g->CellRect(r, g->ColIndex(QStringLiteral("Code")));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
    }
    static void menuCommand(frmGoods& w, int id) {
        std::unique_ptr<QMenu> menu(w.BuildPopupMenu(2));
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) a->trigger();
    }
};

TEST_P(GoodsPickerTest, PickedGoodsReachTheParentAsTheModeSays) {
    PickParent parent;
    clsMtl start;
    start.Code = QStringLiteral("E02");
    auto w = openPicker(&parent, 0, &start);
    // Opened at the start item: its group is listed and its row current.
    EXPECT_EQ(w->mCurGroupIndex, 3);
    clickNode(*w, node(*w, 1));
    ASSERT_NO_FATAL_FAILURE(doubleClickRow(*w, QStringLiteral("B02")));
    EXPECT_EQ(parent.calls, (QStringList{"InsertMtl B02"}));
    // 插入商品 over three rows: three calls in the grid's order, one renumbering.
    clickNode(*w, node(*w, 0));
    parent.calls.clear();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"C01", "B01", "E01"}));
    menuCommand(*w, 1);
    EXPECT_EQ(parent.calls.size(), 3);
    QStringList inGridOrder;
    for (const QString& c : codes(*w))
        if (c == QLatin1String("C01") || c == QLatin1String("B01") || c == QLatin1String("E01"))
            inGridOrder << QStringLiteral("InsertMtl ") + c;
    EXPECT_EQ(parent.calls, inGridOrder) << parent.calls.join(',').toStdString() << " / " << inGridOrder.join(',').toStdString();
    EXPECT_EQ(parent.renumbers, 1);
    // 替换商品 hands over the first selected row only.
    parent.calls.clear();
    menuCommand(*w, 2);
    EXPECT_EQ(parent.calls, (QStringList{QString(inGridOrder.first()).replace(QStringLiteral("InsertMtl"), QStringLiteral("ReplaceMtl"))}));
    // A single pick goes to SetMtl; 插入商品 there still inserts.
    PickParent single;
    auto one = openPicker(&single, 1);
    clickNode(*one, node(*one, 4));
    ASSERT_NO_FATAL_FAILURE(doubleClickRow(*one, QStringLiteral("C01")));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*one, {"C01"}));
    menuCommand(*one, 1);
    EXPECT_EQ(single.calls, (QStringList{"SetMtl C01", "InsertMtl C01"}));
}

// Goods picked with Ctrl held are handed over together.
TEST_P(GoodsPickerTest, CtrlClickedGoodsAreInsertedTogether) {
    PickParent parent;
    auto w = openPicker(&parent, 0);
    clickNode(*w, node(*w, 0));
    vgrid::FlexGrid* g = w->grdPage;
    const int code = g->ColIndex(QStringLiteral("Code"));
    const QStringList listed = codes(*w);
    ASSERT_GE(listed.size(), 3);
    auto clickRow = [&](const QString& c, Qt::KeyboardModifiers mods) {
        const int r = g->FindRow(c, g->FixedRows(), code);
        ASSERT_GE(r, g->FixedRows());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->viewport()->mapFrom(g, g->CellRect(r, code).center()));
    };
    ASSERT_NO_FATAL_FAILURE(clickRow(listed[0], {}));
    ASSERT_NO_FATAL_FAILURE(clickRow(listed[2], Qt::ControlModifier));
    menuCommand(*w, 1);
    EXPECT_EQ(parent.calls, (QStringList{QStringLiteral("InsertMtl ") + listed[0], QStringLiteral("InsertMtl ") + listed[2]}));
}

TEST_P(GoodsPickerTest, AComponentPickerHandsOverToTheGoodsWindowThatOpenedIt) {
    const int hideBOM = gHideBOM;
    gHideBOM = 0;
    auto owner = openCatalogue();
    clickNode(*owner, node(*owner, 2));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*owner, {"E01"}));
    owner->cMtl = owner->MtlOfRow(owner->grdPage->Row());
    auto picker = openPicker(owner.get(), 0);
    clickNode(*picker, node(*picker, 0));
    for (const char* code : {"E02", "E02", "E01"})
        ASSERT_NO_FATAL_FAILURE(doubleClickRow(*picker, QString::fromLatin1(code)));
    vgrid::FlexGrid* bom = owner->grdProp[2];
    QStringList bomCodes;
    for (int r = bom->FixedRows(); r < bom->Rows(); ++r) bomCodes << bom->TextMatrix(r, bom->ColIndex(QStringLiteral("Code")));
    EXPECT_EQ(bom->Rows() - bom->FixedRows(), 1) << bomCodes.join(',').toStdString() << owner->cMtl->Code.toStdString(); // the repeated and the item's own code are refused
    EXPECT_EQ(bom->TextMatrix(bom->FixedRows(), bom->ColIndex(QStringLiteral("Code"))), QStringLiteral("E02"));
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_TRUE(boxes.Messages()[0].prompt.contains(QStringLiteral("已经存在")));
    EXPECT_TRUE(boxes.Messages()[1].prompt.contains(QStringLiteral("跟主编码相同")));
    gHideBOM = hideBOM;
}

// A parent that has gone or takes no goods receives nothing; the failed hand-over is only logged,
// and the picker opens no edit dialog instead.
TEST_P(GoodsPickerTest, AClosedOrForeignParentReceivesNothingAndIsOnlyLogged) {
    auto parent = std::make_unique<PickParent>();
    auto w = openPicker(parent.get(), 0);
    clickNode(*w, node(*w, 1));
    parent.reset(); // the opener closed
    ASSERT_NO_FATAL_FAILURE(doubleClickRow(*w, QStringLiteral("B01")));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<dlgInputEx*>(top) && top->isVisible());
    QWidget plain; // a window that takes no goods
    auto w2 = openPicker(&plain, 0);
    clickNode(*w2, node(*w2, 1));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w2, {"B01"}));
    menuCommand(*w2, 1);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
}

TEST_P(GoodsPickerTest, TheSharedWindowInUseForAnotherParentIsNotTurnedAround) {
    mdlGoods::InstallGoodsWindow();
    PickParent first, second;
    frmGoods* a = mdlGoods::OpenGoods(1, &first, nullptr, 0, 0, false);
    QTest::qWait(20);
    frmGoods* b = mdlGoods::OpenGoods(1, &second, nullptr, 0, 0, false);
    QTest::qWait(20);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->frmParent.data(), &first);
    EXPECT_EQ(b->frmParent.data(), &second);
    // The same use again brings back the same window.
    EXPECT_EQ(mdlGoods::OpenGoods(1, &first, nullptr, 0, 0, false), a);
    b->close();
    a->close();
    // The navigation's 货品资料 opens the shared window as the catalogue under its command id.
    const mdlNav::NavRecipe recipe = mdlNav::RecipeOf(1245);
    EXPECT_EQ(mdlLinks::Shell().navWindows.at(QStringLiteral("frmGoods"))(recipe, nullptr), QString());
    QTest::qWait(20);
    EXPECT_EQ(a->WinMode, 0);
    EXPECT_EQ(a->MsgID, 1245);
    EXPECT_TRUE(a->isVisible());
    // A page's picker meanwhile gets a window of its own, opened at the page's line.
    PickParent page;
    clsMtl line;
    line.Code = QStringLiteral("C01");
    mdlLinks::Records().showPageGoods(&page, &line);
    QTest::qWait(20);
    frmGoods* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<frmGoods*>(top); g && g->frmParent.data() == &page) picker = g;
    ASSERT_TRUE(picker);
    EXPECT_NE(picker, a);
    EXPECT_EQ(picker->mCurGroupIndex, 4);
    picker->close();
    a->close();
    delete a;
}

// Goods added as a user adds them: the code and name typed as they are, the record stored in the
// group highlighted in the tree and listed under it.
class GoodsAddTest : public GoodsTest {
protected:
    static QAction* button(QToolBar* bar, const char* key) {
        for (QAction* a : bar->actions())
            if (a->data().toString() == QLatin1String(key)) return a;
        return nullptr;
    }
    // Types into a field's box as a user does.
    static void typeInto(dlgInputEx& d, const char* code, const QString& text) {
        ControlItem* item = d.mCtrlItems->GetItem(QString::fromLatin1(code));
        ASSERT_TRUE(item && item->txtBox) << code;
        item->txtBox->setFocus();
        item->txtBox->selectAll();
        bool ascii = true;
        for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(item->txtBox, text);
        else
            item->txtBox->insert(text); // as an input method hands it over
    }
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
};

TEST_P(GoodsAddTest, ANewItemKeepsItsTypedCodeAndNameAndTakesTheSelectedGroup) {
    auto w = openCatalogue();
    // 备品备件 clicked, then 电气 highlighted with the arrow key: the list still shows the first.
    clickNode(*w, node(*w, 1));
    ASSERT_EQ(codeSet(*w), (QSet<QString>{"B01", "B02"}));
    w->treeGroup->setFocus();
    QTest::keyClick(w->treeGroup, Qt::Key_Down);
    ASSERT_EQ(w->treeGroup->currentItem(), node(*w, 2));
    bool shown = false;
    mdlLinks::Records().runModal = [&](QDialog& dlg) {
        auto* d = qobject_cast<dlgInputEx*>(&dlg);
        ASSERT_TRUE(d);
        shown = true;
        d->show();
        ASSERT_NO_FATAL_FAILURE(typeInto(*d, "Code", QStringLiteral("PJ-001")));
        ASSERT_NO_FATAL_FAILURE(typeInto(*d, "Name", QStringLiteral("接触器甲")));
        d->chkAddType->setChecked(false);
        QAction* ok = d->TopButton(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        ok->trigger();
        QApplication::processEvents();
    };
    QTest::mouseClick(w->tbrTop[0]->widgetForAction(button(w->tbrTop[0], "Add")), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    const QStringList stored = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select Code, Name, GroupID From Pub_CJB Where ID>6"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + QLatin1Char('|') + rs->Value(1).toString() + QLatin1Char('|') +
                       rs->Value(2).toString();
        return out;
    }();
    EXPECT_EQ(stored, QStringList{QStringLiteral("PJ-001|接触器甲|2")});
    // Listed under its group, with the group's name.
    clickNode(*w, node(*w, 4));
    clickNode(*w, node(*w, 2));
    EXPECT_TRUE(codeSet(*w).contains(QStringLiteral("PJ-001")));
    vgrid::FlexGrid* g = w->grdPage;
    const int row = g->FindRow(QStringLiteral("PJ-001"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    ASSERT_GE(row, g->FixedRows());
    EXPECT_EQ(g->TextMatrix(row, g->ColIndex(QStringLiteral("GroupName"))), QStringLiteral("电气"));
}

// With the operation log on, an add through the window's 增加 and one through 类似 each leave one
// log row under the new goods' code.
TEST_P(GoodsAddTest, EachAddedItemIsLoggedUnderItsCode) {
    gSettings.AutoLog = 1;
    struct Off {
        ~Off() { gSettings.AutoLog = 0; }
    } off;
    auto w = openCatalogue();
    clickNode(*w, node(*w, 1));
    QString code;
    mdlLinks::Records().runModal = [&](QDialog& dlg) {
        auto* d = qobject_cast<dlgInputEx*>(&dlg);
        ASSERT_TRUE(d);
        d->show();
        ASSERT_NO_FATAL_FAILURE(typeInto(*d, "Code", code));
        ASSERT_NO_FATAL_FAILURE(typeInto(*d, "Name", code + QStringLiteral("件")));
        d->chkAddType->setChecked(false);
        QAction* ok = d->TopButton(QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        ok->trigger();
        QApplication::processEvents();
    };
    const int before = scalar(QStringLiteral("Select Coalesce(Max(ID), 0) From Sys_Log")).toInt();
    code = QStringLiteral("LOG-A");
    QTest::mouseClick(w->tbrTop[0]->widgetForAction(button(w->tbrTop[0], "Add")), Qt::LeftButton);
    code = QStringLiteral("LOG-B");
    vgrid::FlexGrid* g = w->grdPage;
    g->SetRow(g->FixedRows());
    QTest::mouseClick(w->tbrTop[0]->widgetForAction(button(w->tbrTop[0], "AddSame")), Qt::LeftButton);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB Where Code In ('LOG-A','LOG-B')")).toInt(), 2);
    QStringList logged;
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select BillCode, Action From Sys_Log Where ID>? Order By ID"), {before});
    for (; rs && !rs->EOF_(); rs->MoveNext())
        logged << rs->Value(0).toString() + QLatin1Char('|') + rs->Value(1).toString();
    EXPECT_EQ(logged, (QStringList{QStringLiteral("LOG-A|增加"), QStringLiteral("LOG-B|增加")}));
}

VR_INSTANTIATE_DB_TEST(GoodsWindowTest);
VR_INSTANTIATE_DB_TEST(GoodsAddTest);
VR_INSTANTIATE_DB_TEST(GoodsPickerTest);

} // namespace
