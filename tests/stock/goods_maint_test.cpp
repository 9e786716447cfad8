// Goods maintenance in the catalogue, on both engines: an edit carried into bills of materials,
// order and stock lines and stock rows in one transaction; deletes; the stock recount of a goods
// item; names and units copied into lines; warehouse rows; bills of materials; the audit; the
// goods library file; and the goods prints.
#include "goods_fixture.h"

#include "app/sys_db.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "core/input_box.h"
#include "data/dlg_input.h"
#include "data/modal_script.h"
#include "media/media_fixture.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/input/save_steps.h"
#include "records/records_links.h"
#include "stock/goods/goods_edit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {

using goodstest::GoodsTest;

class GoodsMaintTest : public GoodsTest {
protected:
    void SetUp() override {
        GoodsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedHideBOM = gHideBOM;
        gHideBOM = 0;
        // Orders: D1 executed, D2 not; stock bills: R1 executed (in), R2 not (out).
        exec(QStringLiteral("Insert Into JXC_Order (ID, Code, FlagE, OrderType) Values (1,'D1',1,1),(2,'D2',0,1)"));
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, FlagE, OrderType) Values (1,'R1',1,21),(2,'R2',0,22)"));
        exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, CLName, Unit, Amount) Values "
                            "(1,'D1','B01','轴承','个',1),(2,'D2','B01','轴承','个',1),(3,'D2','E01','接触器','只',1)"));
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, CLName, Unit, CKName, Amount, IOType) "
                            "Values (1,'R1','B01','轴承','箱','总仓',10,1),(2,'R2','B01','轴承','个','总仓',3,-1)"));
        exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, DownAmount) Values "
                            "(1,'总仓','B01',7,50,2)"));
        exec(QStringLiteral("Insert Into SC_BOM (ID, ParentCode, Code, Name, Amount, OrderNo) Values "
                            "(1,'C01','B01','轴承',2,1)"));
        exec(QStringLiteral("Insert Into JXC_CK (ID, Name, OrderNo) Values (1,'总仓',1),(2,'分仓',2),(3,'备件仓',3)"));
    }
    void TearDown() override {
        gHideBOM = savedHideBOM;
        gParms.AuditSame = 0;
        GoodsTest::TearDown();
    }
    QStringList rows(const QString& sql) {
        QStringList out;
        auto rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs) << sql.toStdString() << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Value(i);
                cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
            }
            out << cells.join(u'|');
        }
        return out;
    }
    int savedHideBOM = 0;
    std::unique_ptr<frmGoods> listAll() {
        auto w = openCatalogue();
        clickNode(*w, node(*w, 0));
        return w;
    }
    static QAction* button(QToolBar* bar, const char* key) {
        for (QAction* a : bar->actions()) {
            if (a->data().toString() == QLatin1String(key)) return a;
            if (a->menu())
                for (QAction* m : a->menu()->actions())
                    if (m->data().toString() == QLatin1String(key)) return m;
        }
        return nullptr;
    }
};

// ---- an edit carried into the lines ----

TEST_P(GoodsMaintTest, AnEditCarriesNamesEverywhereAndTheCodeOnlyIntoOpenOrdersInOneTransaction) {
    struct Case {
        const char* label;
        const char* code;
        const char* name;
        int failAt; // the statement of the carry that fails (0: none)
    };
    const Case cases[] = {{"name and code", "B01X", "轴承'6204", 0},
                          {"name only", "B01", "深沟轴承", 0},
                          {"injected failure", "B01X", "新轴承", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto w = listAll();
        ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
        const QStringList before = rows(QStringLiteral("Select Code, Name From Pub_CJB Where ID=1"));
        mdlLinks::Records().runModal = [&](QDialog& d) {
            auto* dlg = qobject_cast<dlgInputEx*>(&d);
            ASSERT_TRUE(dlg);
            dlg->show();
            dlg->mCtrlItems->GetItem(QStringLiteral("Code"))->SetText(QString::fromUtf8(c.code));
            dlg->mCtrlItems->GetItem(QStringLiteral("Name"))->SetText(QString::fromUtf8(c.name));
            const bool saved = dlg->ProcSave(true);
            EXPECT_EQ(saved, c.failAt == 0);
            if (!saved) dlg->ProcCancel();
        };
        if (c.failAt) {
            // A statement of the carry fails, after the goods row and the components were written.
            auto& steps = mdlDoc::InputSave();
            auto kept = steps.calcProp;
            steps.calcProp = [&, kept](dlgInputEx& d) {
                if (kept) kept(d);
                conn().SetFailAfter(c.failAt);
            };
            w->ProcCmd(1061);
            steps.calcProp = kept;
            conn().SetFailAfter(0);
            EXPECT_EQ(rows(QStringLiteral("Select Code, Name From Pub_CJB Where ID=1")), before);
            EXPECT_EQ(rows(QStringLiteral("Select CLCode, CLName From JXC_OrderCJB Where ID<3 Order By ID")),
                      (QStringList{"B01|轴承", "B01|轴承"}));
            EXPECT_EQ(rows(QStringLiteral("Select Code, Name From SC_BOM")), QStringList{"B01|轴承"});
            EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("记录未能保存"))) << boxes.LastPrompt().toStdString();
            continue;
        }
        w->ProcCmd(1061);
        mdlLinks::Records().runModal = nullptr;
        const QString code = QString::fromUtf8(c.code), name = QString::fromUtf8(c.name);
        EXPECT_EQ(rows(QStringLiteral("Select Code, Name From Pub_CJB Where ID=1")), QStringList{code + "|" + name});
        // Names everywhere; the code only in the open order and the open stock bill.
        EXPECT_EQ(rows(QStringLiteral("Select CLCode, CLName From JXC_OrderCJB Where ID<3 Order By ID")),
                  (QStringList{"B01|" + name, code + "|" + name}));
        EXPECT_EQ(rows(QStringLiteral("Select CLCode, CLName From JXC_IOCKCJB Order By ID")),
                  (QStringList{"B01|" + name, code + "|" + name}));
        EXPECT_EQ(rows(QStringLiteral("Select Code, Name From SC_BOM")), QStringList{code + "|" + name});
        // The stock row follows the item with its limits.
        EXPECT_EQ(rows(QStringLiteral("Select CLCode, UpAmount, DownAmount From JXC_CKCJB")),
                  QStringList{code + "|50|2"});
        // Back to the start for the next case.
        exec(QStringLiteral("Update Pub_CJB Set Code='B01', Name='轴承' Where ID=1"));
        exec(QStringLiteral("Update JXC_OrderCJB Set CLCode='B01', CLName='轴承' Where ID<3"));
        exec(QStringLiteral("Update JXC_IOCKCJB Set CLCode='B01', CLName='轴承'"));
        exec(QStringLiteral("Update SC_BOM Set Code='B01', Name='轴承'"));
        exec(QStringLiteral("Update JXC_CKCJB Set CLCode='B01'"));
    }
    mdlLinks::Records().runModal = nullptr;
}

TEST_P(GoodsMaintTest, AnUnusedItemCarriesOnlyIntoBillsOfMaterialsAndTheAuditRightGuardsAUsedOne) {
    clsMtl item;
    item.Code = QStringLiteral("X02");
    item.name = QStringLiteral("杂件二");
    ASSERT_FALSE(mdlGoods::GoodsCodeUsed(conn(), QStringLiteral("X01")));
    ASSERT_TRUE(mdlGoods::GoodsCodeUsed(conn(), QStringLiteral("B01")));
    exec(QStringLiteral("Update SC_BOM Set Code='X01'"));
    exec(QStringLiteral("Update JXC_CKCJB Set CLCode='X01'"));
    mdlGoods::CarryGoodsEdit(conn(), QStringLiteral("X01"), item, false);
    EXPECT_EQ(rows(QStringLiteral("Select Code, Name From SC_BOM")), QStringList{"X02|杂件二"});
    EXPECT_EQ(rows(QStringLiteral("Select CLCode From JXC_CKCJB")), QStringList{"X01"});

    // A used item without the audit right (position 5) is refused before any window opens.
    listtest::SetRights(false, {{1245, QStringLiteral("AAAAXAAA")}});
    int shown = 0;
    mdlLinks::Records().runModal = [&](QDialog&) { ++shown; };
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->ProcCmd(1061);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("商品资料审核权限"))) << boxes.LastPrompt().toStdString();
    mdlLinks::Records().runModal = nullptr;
}

// ---- insert and delete ----

TEST_P(GoodsMaintTest, InsertRefusesAKnownCodeAndDeleteSkipsRowsWithoutKeyAndTakesPictures) {
    auto w = listAll();
    clsMtl known;
    known.Code = QStringLiteral("B02");
    EXPECT_FALSE(w->InsertMtl(known));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("编码B02已经存在，请重新输入!"));
    clsMtl fresh;
    fresh.Code = QStringLiteral("N01");
    fresh.name = QStringLiteral("新件");
    EXPECT_TRUE(w->InsertMtl(fresh));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB Where Code='N01'")).toInt(), 1);

    // B01 has a picture whose copy lies in the picture root; the E01 row has lost its key.
    QTemporaryDir photos;
    gSettings.DftPathPhoto = photos.path();
    const QString pic = photos.filePath(QStringLiteral("b01.png"));
    QFile(pic).open(QIODevice::WriteOnly);
    exec(QStringLiteral("Insert Into Pub_CJImg (ID, ObjID, FilePath, FileName) Values (1,1,?,'b01'),(2,5,'c.png','c')"),
         {pic});
    clickNode(*w, node(*w, 0));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01", "E01"}));
    vgrid::FlexGrid* g = w->grdPage;
    const int e01 = g->FindRow(QStringLiteral("E01"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    g->SetTextMatrix(e01, g->ColIndex(QStringLiteral("ID")), QString());
    // No: nothing goes.
    boxes.Queue({vbNo});
    w->ProcCmd(1062);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), 7);
    boxes.Clear();
    boxes.Queue({vbYes});
    w->ProcCmd(1062);
    EXPECT_EQ(rows(QStringLiteral("Select Code From Pub_CJB Where Code In ('B01','E01') Order By Code")),
              QStringList{"E01"});
    EXPECT_EQ(rows(QStringLiteral("Select ID From Pub_CJImg")), QStringList{"2"});
    EXPECT_FALSE(QFile::exists(pic));
    EXPECT_EQ(boxes.Count(), 1) << "the confirmation only: the row without its key is only logged";
    EXPECT_FALSE(codeSet(*w).contains(QStringLiteral("B01")));
}

// ---- stock recount ----

TEST_P(GoodsMaintTest, RecountRebuildsTheItemsStockRowsFromItsMovements) {
    // The example: +10 and -3 in A, +5 in B; stored A=2, B=1 and B=4 (duplicates), C=6.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    exec(QStringLiteral("Delete From JXC_CKCJB"));
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, CKName, Amount, IOType) Values "
                        "(1,'R1','B01','A',10,1),(2,'R2','B01','A',3,-1),(3,'R1','B01','B',5,1),"
                        "(4,'R1','B02','A',2,-1)"));
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount, UpAmount, GG) Values "
                        "(1,'A','B01',2,0,''),(2,'B','B01',1,9,''),(3,'B','B01',4,0,''),(4,'C','B01',6,0,'x')"));
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->LoadProp(0, w->MtlOfRow(w->grdPage->Row()));
    // A failed movement query changes nothing and is told.
    conn().SetFailAfter(1);
    w->ProcCmd(11);
    conn().SetFailAfter(0);
    const QStringList stored = {"A|2|0|", "B|1|9|", "B|4|0|", "C|6|0|x"};
    EXPECT_EQ(rows(QStringLiteral("Select CKName, Amount, UpAmount, GG From JXC_CKCJB Order By ID")), stored);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("库存重算失败，库存未改变。"));
    // A failed rewrite changes nothing either, and is only logged.
    boxes.Clear();
    conn().SetFailAfter(2);
    w->ProcCmd(11);
    conn().SetFailAfter(0);
    EXPECT_EQ(rows(QStringLiteral("Select CKName, Amount, UpAmount, GG From JXC_CKCJB Order By ID")), stored);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();

    w->ProcCmd(11);
    EXPECT_EQ(rows(QStringLiteral("Select CKName, Amount, UpAmount, GG From JXC_CKCJB Order By CKName")),
              (QStringList{"A|7|0|1", "B|5|9|1", "C|0|0|x"}));
    // The tab shows the balances.
    vgrid::FlexGrid* g = w->grdProp[0];
    const int b = g->FindRow(QStringLiteral("B"), g->FixedRows(), g->ColIndex(QStringLiteral("CKName")));
    ASSERT_GE(b, g->FixedRows());
    EXPECT_EQ(g->TextMatrix(b, g->ColIndex(QStringLiteral("Amount"))), QStringLiteral("5"));

    // Negative balance, and an item without movements keeps its rows at 0 without new ones.
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (9,'A','X01',4)"));
    mdlGoods::RecountGoodsStock(conn(), QStringLiteral("B02"), mdlGoods::GoodsMovementSums(conn(), QStringLiteral("B02")));
    mdlGoods::RecountGoodsStock(conn(), QStringLiteral("X01"), mdlGoods::GoodsMovementSums(conn(), QStringLiteral("X01")));
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, CKName, Amount From JXC_CKCJB Where CLCode<>'B01' Order By CLCode")),
              (QStringList{"B02|A|-2", "X01|A|0"}));
}

// ---- names and units into lines ----

TEST_P(GoodsMaintTest, SyncAsksThenCopiesIntoEveryLineOrLeavesThemAsTheyWere) {
    struct Case {
        const char* label;
        int cmd;
        std::initializer_list<int> answers;
        const char* failAt; // "" none
        QStringList units;  // order line 1, 2, stock lines 1, 2
        const char* told;
    };
    const QStringList unchanged = {"个", "个", "箱", "个"};
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, GroupID, Unit) Values (7, '', '无编码', 1, '盒')"));
    exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, CLName, Unit) Values (4,'D2','','无编码','个')"));
    const Case cases[] = {
        {"unit, cancel at first", 13, {vbCancel}, "", unchanged, ""},
        {"unit, cancel at second", 13, {vbOK, vbCancel}, "", unchanged, ""},
        {"unit, failed write", 13, {vbOK, vbOK}, "x", unchanged, "同步失败!"},
        {"unit, both OK", 13, {vbOK, vbOK}, "", {"件", "件", "件", "件"}, "同步完成!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("Update JXC_OrderCJB Set Unit='个', CLName='轴承' Where CLCode='B01'"));
        exec(QStringLiteral("Update JXC_IOCKCJB Set Unit='个' Where ID=2"));
        exec(QStringLiteral("Update JXC_IOCKCJB Set Unit='箱' Where ID=1"));
        exec(QStringLiteral("Update Pub_CJB Set Unit='件' Where Code='B01'"));
        auto w = listAll();
        // B01 and the goods row without a code (passed over: the line without a code keeps its unit).
        ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01", ""}));
        boxes.Clear();
        boxes.Queue(c.answers);
        if (*c.failAt) conn().SetFailAfter(2);
        w->ProcCmd(c.cmd);
        conn().SetFailAfter(0);
        EXPECT_EQ(scalar(QStringLiteral("Select Unit From JXC_OrderCJB Where ID=4")).toString(), QStringLiteral("个"));
        QStringList units = rows(QStringLiteral("Select Unit From JXC_OrderCJB Where CLCode='B01' Order By ID"));
        units += rows(QStringLiteral("Select Unit From JXC_IOCKCJB Order By ID"));
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(boxes.LastPrompt(), *c.told ? QString::fromUtf8(c.told) : boxes.LastPrompt());
        if (!*c.told) {
            EXPECT_EQ(boxes.Count(), int(c.answers.size()));
        }
    }
    // Names into executed and open lines alike; E01's line is not selected and stays.
    exec(QStringLiteral("Update Pub_CJB Set Name='深沟轴承', XHType='6204' Where Code='B01'"));
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    boxes.Queue({vbOK});
    w->ProcCmd(12);
    EXPECT_EQ(rows(QStringLiteral("Select CLName, XHType From JXC_OrderCJB Order By ID")),
              (QStringList{"深沟轴承|6204", "深沟轴承|6204", "接触器|", "无编码|"}));
    // Without the execute right: the refusal, no question.
    listtest::SetRights(false, {{1245, QStringLiteral("AAAAAXAA")}});
    boxes.Clear();
    w->ProcCmd(13);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("需要有商品资料执行权限")));
}

// ---- warehouse rows ----

TEST_P(GoodsMaintTest, TheWarehouseBoxComesBackForAKnownWarehouseAndRowsAreAddedAndDeleted) {
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->TabProp->setCurrentIndex(0);
    w->LoadProp(0, w->MtlOfRow(w->grdPage->Row()));
    QStringList offered;
    int turn = 0;
    vrtest::ModalScript chooser("dlgInput", [&](QWidget* wid) {
        auto* box = static_cast<dlgInput*>(wid);
        offered.clear();
        for (int i = 0; i < box->cmbEdit->count(); ++i) offered << box->cmbEdit->itemText(i);
        // First the warehouse the item has, then a new one.
        box->cmbEdit->setCurrentIndex(turn++ == 0 ? 0 : 2);
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w->tbrProp[1]->widgetForAction(button(w->tbrProp[1], "AddKC")), Qt::LeftButton);
    chooser.stop();
    EXPECT_EQ(chooser.shown, 2);
    EXPECT_EQ(offered, (QStringList{"总仓", "分仓", "备件仓"}));
    EXPECT_EQ(boxes.Messages().front().prompt, QStringLiteral("仓库总仓已经存在，请从新选择！"));
    EXPECT_EQ(rows(QStringLiteral("Select CKName From JXC_CKCJB Where CLCode='B01' Order By ID")),
              (QStringList{"总仓", "备件仓"}));
    vgrid::FlexGrid* g = w->grdProp[0];
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);

    // Delete the new row: No keeps it, Yes takes it.
    const int row = g->FindRow(QStringLiteral("备件仓"), g->FixedRows(), g->ColIndex(QStringLiteral("CKName")));
    g->SetRow(row);
    g->Select(row, 1);
    boxes.Queue({vbNo, vbYes});
    QAction* del = button(w->tbrProp[1], "DelKC");
    del->trigger();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_CKCJB Where CLCode='B01'")).toInt(), 2);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("删除下列行："))) << boxes.LastPrompt().toStdString();
    del->trigger();
    EXPECT_EQ(rows(QStringLiteral("Select CKName From JXC_CKCJB Where CLCode='B01'")), QStringList{"总仓"});
    EXPECT_EQ(g->Rows() - g->FixedRows(), 1);
}

// ---- bill of materials and audit ----

TEST_P(GoodsMaintTest, ABillOfMaterialsIsCheckedForCyclesSavedWithoutBlankRowsAndStampedOnce) {
    // E01 is made of C01, and C01 of B01 (set up): C01 as a component of B01 would close a loop.
    exec(QStringLiteral("Insert Into SC_BOM (ID, ParentCode, Code, Name, Amount, OrderNo) Values "
                        "(2,'E01','C01','冷却泵',1,1)"));
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->TabProp->setCurrentIndex(2);
    w->cMtl = w->MtlOfRow(w->grdPage->Row());
    w->LoadProp(2, w->cMtl);
    auto add = [&](const char* code) {
        clsMtl c;
        c.Code = QString::fromLatin1(code);
        c.name = c.Code;
        ASSERT_TRUE(w->InsertMtlBom(c));
    };
    ASSERT_NO_FATAL_FAILURE(add("E01"));
    boxes.Clear();
    button(w->tbrProp[0], "Save")->trigger();
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("循环引用"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From SC_BOM Where ParentCode='B01'")).toInt(), 0);

    // Without the loop: the blank row is skipped, positions kept; the operator is stamped once.
    vgrid::FlexGrid* g = w->grdProp[2];
    g->SetRows(g->FixedRows());
    ASSERT_NO_FATAL_FAILURE(add("B02"));
    button(w->tbrProp[0], "Add")->trigger();
    g->SetRow(g->Rows() - 1);
    ASSERT_NO_FATAL_FAILURE(add("X01"));
    boxes.Clear();
    button(w->tbrProp[0], "Save")->trigger();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功保存！"));
    EXPECT_EQ(rows(QStringLiteral("Select Code, OrderNo From SC_BOM Where ParentCode='B01' Order By OrderNo")),
              (QStringList{"B02|1", "X01|3"}));
    EXPECT_EQ(w->txtBillMan->text(), QStringLiteral("Admin"));
    const QString stamped = w->txtBillDate->text();
    gSession.UserName = QStringLiteral("other");
    button(w->tbrProp[0], "Save")->trigger();
    EXPECT_EQ(w->txtBillMan->text(), QStringLiteral("Admin"));
    EXPECT_EQ(w->txtBillDate->text(), stamped);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From SC_BOM Where ParentCode='B01'")).toInt(), 2);

    // Typed into a component line: a code on another line or the goods item's own is refused with
    // its message; another code brings its goods with amount 1; the amount goes into the line.
    const int first = g->FixedRows(), last = g->Rows() - 1;
    ASSERT_EQ(g->TextMatrix(last, g->ColIndex(QStringLiteral("Code"))), QStringLiteral("X01"));
    struct Typed {
        const char* code;
        const char* told; // empty: taken
    } const typed[] = {{"B02", "编码【B02】 已经存在！请重新输入!"}, {"B01", "编码【B01】 跟主编码相同，请重新选择!"}, {"E02", ""}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.code);
        boxes.Clear();
        ASSERT_NO_FATAL_FAILURE(typeInto(g, last, QStringLiteral("Code"), QString::fromLatin1(t.code)));
        if (*t.told) {
            EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(t.told));
            QTest::keyClick(g->EditWindow() ? g->EditWindow() : g, Qt::Key_Escape);
            EXPECT_EQ(g->TextMatrix(last, g->ColIndex(QStringLiteral("Code"))), QStringLiteral("X01"));
        } else {
            EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        }
    }
    auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, last));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Code, QStringLiteral("E02"));
    EXPECT_EQ(line->Amount, 1);
    ASSERT_NO_FATAL_FAILURE(typeInto(g, first, QStringLiteral("Amount"), QStringLiteral("3")));
    EXPECT_EQ(std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, first))->Amount, 3);
}

TEST_P(GoodsMaintTest, AuditFollowsItsRulesAndAFailedWriteKeepsTheOldValues) {
    auto w = listAll();
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->cMtl = w->MtlOfRow(w->grdPage->Row());
    w->LoadProp(2, w->cMtl);
    QAction* audit = button(w->tbrProp[0], "Audit");
    struct Step {
        const char* label;
        const char* user;
        int auditSame;
        int failAfter;
        const char* told;
        int flag; // in the table afterwards
    };
    const Step steps[] = {
        {"audit", "Admin", 1, 0, "单据审核成功！", 1},
        {"other user, same-person rule", "other", 1, 0, "系统设置了单据审核和反审核必须是同一个人！该单据被[Admin]审核，请联系[Admin反审]", 1},
        {"failed write", "other", 0, 1, "无法完成此操作", 1},
        {"other user without the rule", "other", 0, 0, "单据反审核成功！", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        gSession.UserName = QString::fromLatin1(s.user);
        gParms.AuditSame = s.auditSame;
        conn().SetFailAfter(s.failAfter);
        audit->trigger();
        conn().SetFailAfter(0);
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(s.told));
        EXPECT_EQ(scalar(QStringLiteral("Select CheckFlag From Pub_CJB Where ID=1")).toInt(), s.flag);
        EXPECT_EQ(w->cMtl->CheckFlag, s.flag);
    }
    EXPECT_EQ(rows(QStringLiteral("Select AuthMan From Pub_CJB Where ID=1")), QStringList{""});
    EXPECT_EQ(audit->text(), QStringLiteral("审核"));
    // Audited twice, and an item not stored yet.
    w->ProcAudit(1);
    w->ProcAudit(1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经审核不能再审核！"));
    w->cMtl = std::make_shared<clsMtl>();
    w->ProcAudit(1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("还未选择单据！请选择单据！或先保存当前单据！"));
}

// The goods window opened as the picker of an order's line (the order's 查找) is placed at that line's
// goods. Its 审核 acts on the goods row the list shows current, never on the line: the line's ID is an
// order line's, no goods row's. With no goods row current (a new line, goods gone from the catalogue)
// there is nothing to audit and nothing is written.
TEST_P(GoodsMaintTest, APickerOpenedOnAnOrderLineAuditsTheGoodsRowItShows) {
    QWidget order;
    struct Case {
        const char* label;
        int lineID;
        const char* code;
        const char* told;
        const char* audited;
    } cases[] = {
        {"the order's new line", -1, "", "", ""},
        {"a line of goods gone from the catalogue", 2, "ZZZ", "", ""},
        {"a line of goods in the catalogue", 2, "B01", "单据审核成功！", "B01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("Update Pub_CJB Set CheckFlag=0, AuthMan=''"));
        clsMtl line; // as the order's grid holds it
        line.ID = c.lineID;
        line.Code = QString::fromLatin1(c.code);
        auto w = std::make_unique<frmGoods>();
        w->Init(1, &order, &line);
        w->resize(1100, 700);
        w->show();
        QApplication::processEvents();
        w->TabProp->setCurrentIndex(2);
        QApplication::processEvents();
        QAction* audit = button(w->tbrProp[0], "Audit");
        ASSERT_TRUE(audit && w->tbrProp[0]->widgetForAction(audit));
        boxes.Clear();
        QTest::mouseClick(w->tbrProp[0]->widgetForAction(audit), Qt::LeftButton);
        EXPECT_EQ(boxes.LastPrompt().toStdString(), c.told);
        EXPECT_EQ(
            rows(QStringLiteral("Select Code From Pub_CJB Where CheckFlag<>0")).join(u' ').toStdString(),
            c.audited);
        EXPECT_EQ(rows(QStringLiteral("Select Code From Pub_CJB Order By ID")).join(u' ').toStdString(),
                  "B01 B02 E01 E02 C01 X01");
    }
}

// ---- the goods library file ----

// 导入商品库 brings the file's goods and writes no operation-log row, even with the log on.
TEST_P(GoodsMaintTest, ALibraryImportBringsItsGoodsAndWritesNoLogRow) {
    QDir().mkpath(mdlSystem::DataPath());
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/vrMtl.mtl"), mdlSystem::DataPath() + "vrMtl.mtl"));
    const QString file = dir.filePath(QStringLiteral("lib.mtl"));
    auto w = listAll();
    ASSERT_TRUE(w->SaveDBFile(file));
    const int goods = scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt();
    ASSERT_GT(goods, 0);
    exec(QStringLiteral("Delete From Pub_CJB"));
    gSettings.AutoLog = 1;
    struct Off {
        ~Off() { gSettings.AutoLog = 0; }
    } off;
    auto picker = std::make_shared<mediatest::PickedFiles>();
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = picker;
    picker->files = {file};
    const int before = scalar(QStringLiteral("Select Coalesce(Max(ID), 0) From Sys_Log")).toInt();
    QAction* imp = button(w->tbrGroup, "ImpMtl");
    ASSERT_TRUE(imp);
    imp->trigger();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("导入成功，请退出该界面后，再重新开启！"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), goods);
    EXPECT_EQ(rows(QStringLiteral("Select BillCode, Operation, Action From Sys_Log Where ID>%1 Order By ID").arg(before)),
              QStringList{});
}

// A library saved while the default library is in use starts from everything committed in it: the
// price list it keeps has the rows still in the default library's log.
TEST_P(GoodsMaintTest, ALibrarySavedWhileTheDefaultOneIsInUseKeepsItsLatestPrices) {
    const QString library = mdlSystem::DataPath() + "vrMtl.mtl";
    QDir().mkpath(mdlSystem::DataPath());
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/vrMtl.mtl"), library));
    Vollex11Conn writer, reader;
    for (Vollex11Conn* c : {&writer, &reader}) {
        c->DataSource = library;
        ASSERT_TRUE(c->Open());
    }
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(
            writer.ExecuteP(QStringLiteral("Insert Into Pub_CJPrice (ID, OrderNo) Values (?, ?)"), {id, id}));
    // A list reading page by page keeps what it reads, so the log is not given back to the file.
    RecordsetPtr list = reader.OpenRecordsetP(QStringLiteral("Select * From Pub_CJPrice Order By ID"), {}, 1);
    ASSERT_TRUE(list);
    list->MoveNext();
    list->MoveNext();
    ASSERT_TRUE(writer.Execute(QStringLiteral("Insert Into Pub_CJPrice (ID, OrderNo) Values (99, 4)")));

    const QString file = dir.filePath(QStringLiteral("out.mtl"));
    auto w = listAll();
    ASSERT_TRUE(w->SaveDBFile(file)) << boxes.LastPrompt().toStdString();
    Vollex11Conn saved;
    saved.DataSource = file;
    ASSERT_TRUE(saved.Open());
    EXPECT_EQ(saved.Scalar(QStringLiteral("Select Count(*) From Pub_CJPrice Where ID=99")).toInt(), 1);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_P(GoodsMaintTest, ALibraryRoundTripKeepsItsLinksAndAnImportLandsWholeOnce) {
    QDir().mkpath(mdlSystem::DataPath());
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/vrMtl.mtl"), mdlSystem::DataPath() + "vrMtl.mtl"));
    const QString file = dir.filePath(QStringLiteral("out.mtl"));
    auto w = listAll();
    ASSERT_TRUE(w->SaveDBFile(file));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存成功!"));

    // The account set loses its goods; the import brings them back with their groups and bills.
    exec(QStringLiteral("Delete From Pub_CJB"));
    exec(QStringLiteral("Update Pub_CJGroup Set Name='改名' Where ID=2"));
    const QStringList goods = {"轴承|备品备件", "空气开关|开关"};
    // Injected failure on the way: nothing of the import lands.
    conn().SetFailAfter(5);
    EXPECT_FALSE(w->ImpMtlFile(file));
    conn().SetFailAfter(0);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("导入失败，商品资料未改变。")) << "no success told, the reason only logged";
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(w->ImpMtlFile(file));
        EXPECT_EQ(rows(QStringLiteral("Select Name, GroupName From v_Pub_CJB Where Code In ('B01','E02') Order By Code")),
                  goods);
        EXPECT_EQ(rows(QStringLiteral("Select ParentCode, Code From SC_BOM")), QStringList{"C01|B01"});
    }
    // Without the administrator rights nothing is touched.
    listtest::SetRights(false, {{1245, QStringLiteral("AAAAAAAA")}}, {1073, 1249});
    exec(QStringLiteral("Delete From Pub_CJB Where Code='B01'"));
    boxes.Clear();
    w->ProcImpMtlFile();
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("需要有管理员操作权限"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB Where Code='B01'")).toInt(), 0);

    // A file without goods tables is refused.
    const QString foreign = dir.filePath(QStringLiteral("foreign.mtl"));
    {
        vdb::Vollex11Conn f;
        f.DataSource = foreign;
        f.CreateIfMissing = true;
        ASSERT_TRUE(f.Open());
        ASSERT_TRUE(f.Execute(QStringLiteral("Create Table T (ID integer)")));
    }
    EXPECT_FALSE(w->OpenDBFile(foreign));
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("所选文件不是商品库文件")));
    EXPECT_FALSE(w->LibraryOpen());

    // Opened: the tree shows the file's groups, and a write-back goes to the file, never to the
    // account set's row of the same ID.
    ASSERT_TRUE(w->OpenDBFile(file));
    EXPECT_TRUE(w->LibraryOpen());
    ASSERT_TRUE(node(*w, 2));
    EXPECT_TRUE(node(*w, 2)->text(0).contains(QStringLiteral("电气")));
    clickNode(*w, node(*w, 0));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B02"}));
    MtlPtr item = w->MtlOfRow(w->grdPage->Row());
    item->name = QStringLiteral("库文件里的名称");
    ASSERT_TRUE(w->UpdateMtl(item));
    EXPECT_EQ(scalar(QStringLiteral("Select Name From Pub_CJB Where ID=2")).toString(), QStringLiteral("密封圈"));
    EXPECT_EQ(w->DB->Scalar(QStringLiteral("Select Name From Pub_CJB Where ID=2")).toString(),
              QStringLiteral("库文件里的名称"));
}

// ---- prints ----

TEST_P(GoodsMaintTest, TheGoodsPrintTakesTheSelectedRowsTheCompanyParametersAndTheTemplateFolder) {
    QTemporaryDir reports;
    gSettings.DftPathRpt = reports.path();
    QDir(reports.path()).mkpath(QStringLiteral("仓库管理"));
    QFile::copy(vrtest::SourcePath("/resources/Report/仓库管理/商品条码标签.tab"),
                reports.filePath(QStringLiteral("仓库管理/商品条码标签.tab")));
    exec(QStringLiteral("Delete From Sys_Info"));
    exec(QStringLiteral("Insert Into Sys_Info (ID, Code, Name, Cont) Values (901, 'DWMC', '单位名称', '示范单位'), "
                        "(902, 'dwmc', '重复', '另一个'), (903, 'Addr', '地址', Null)"));
    std::vector<RecordPrintJob> jobs;
    mdlLinks::Records().printPreview = [&](QWidget*, const RecordPrintJob& job) { jobs.push_back(job); };
    auto w = listAll();
    // Two company items whose codes differ only in letter case give one key twice: the print ends
    // there (logged) and nothing is shown.
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    button(w->tbrTop[0], "PrintPreview")->trigger();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    exec(QStringLiteral("Delete From Sys_Info Where ID=902"));
    struct Case {
        const char* label;
        QStringList select;
        const char* file;
        QStringList printed;
        const char* told;
    };
    const Case cases[] = {
        {"three selected", {"E01", "B01", "C01"}, "", {"B01", "C01", "E01"}, ""},
        {"folder and extension dropped", {"B02"}, "其他/商品条码标签.tab", {"B02"}, ""},
        {"missing template", {"B02"}, "没有这个", {}, "报表文件["},
        {"no row: the goods of the last print", {}, "", {"B02"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        jobs.clear();
        boxes.Clear();
        if (c.select.isEmpty()) {
            for (int r = 0; r < w->grdPage->Rows(); ++r) w->grdPage->SetIsSelected(r, false);
            w->grdPage->SetRow(0);
        } else {
            ASSERT_NO_FATAL_FAILURE(selectCodes(*w, c.select));
        }
        w->RptFileName = QString::fromUtf8(c.file);
        button(w->tbrTop[0], "PrintPreview")->trigger();
        if (*c.told) {
            EXPECT_TRUE(boxes.LastPrompt().startsWith(QString::fromUtf8(c.told))) << boxes.LastPrompt().toStdString();
            EXPECT_TRUE(jobs.empty());
            continue;
        }
        ASSERT_EQ(jobs.size(), 1u);
        const RecordPrintJob& job = jobs.front();
        EXPECT_EQ(job.templateFile, reports.filePath(QStringLiteral("仓库管理/商品条码标签.tab")));
        EXPECT_EQ(job.viewType, int(RecordPrintJob::Preview));
        QStringList printed;
        for (job.main->MoveFirst(); !job.main->EOF_(); job.main->MoveNext())
            printed << job.main->Value(QStringLiteral("Code")).toString();
        printed.sort();
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(job.parms.value(QStringLiteral("l_dwmc")).toString(), QStringLiteral("示范单位"));
        EXPECT_TRUE(job.parms.contains(QStringLiteral("l_addr")));
        EXPECT_EQ(job.parms.value(QStringLiteral("l_addr")).toString(), QString());
    }
    // The designer opens the template without a selection.
    jobs.clear();
    w->RptFileName.clear();
    button(w->tbrTop[0], "PrintSet")->trigger();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.front().viewType, int(RecordPrintJob::Design));
    EXPECT_EQ(w->RptFileName, QStringLiteral("商品条码标签"));
    mdlLinks::Records().printPreview = nullptr;
}

// ---- toolbars and pictures as a user meets them ----

// The pictures tab shows the pictures of the goods item the list stands on: read when its tab is
// clicked and for each row moved to while it shows; rows moved on another tab leave none behind.
TEST_P(GoodsMaintTest, ThePicturesTabShowsTheCurrentGoodsItemsPictures) {
    exec(QStringLiteral("Insert Into Pub_CJImg (ID, ObjID, FilePath, FileName) Values "
                        "(1,1,'b1.png','正面'),(2,1,'b2.png','背面'),(3,3,'e.png','铭牌')"));
    auto w = listAll();
    QTabBar* tabs = w->TabProp->tabBar();
    const auto clickTab = [&](int i) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center()); };
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < w->lstProp->count(); ++i) names << w->lstProp->item(i)->text();
        return names;
    };
    clickTab(0);
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    EXPECT_EQ(shown(), QStringList{});
    clickTab(3);
    ASSERT_EQ(w->TabProp->currentIndex(), 3);
    EXPECT_EQ(shown(), (QStringList{"正面", "背面"}));
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"E01"}));
    EXPECT_EQ(shown(), QStringList{"铭牌"});
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B02"}));
    EXPECT_EQ(shown(), QStringList{});
    // E01's pictures shown, then B01 chosen on the stock tab: back on the pictures, B01's.
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"E01"}));
    clickTab(0);
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    EXPECT_EQ(shown(), QStringList{});
    clickTab(3);
    EXPECT_EQ(shown(), (QStringList{"正面", "背面"}));
}

TEST_P(GoodsMaintTest, ToolbarKeysReachTheirCommandsAndPicturesAreAddedRenamedOpenedAndDeleted) {
    // The tab toolbars show what they offer.
    auto w = listAll();
    QStringList stockKeys;
    for (QAction* a : w->tbrProp[1]->actions()) stockKeys << a->data().toString();
    EXPECT_EQ(stockKeys, (QStringList{"AddKC", "DelKC"}));
    // 删除 on the top toolbar asks; No deletes nothing.
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"X01"}));
    boxes.Queue({vbNo});
    QTest::mouseClick(w->tbrTop[0]->widgetForAction(button(w->tbrTop[0], "Delete")), Qt::LeftButton);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("X01"))) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toInt(), 6);
    // 设置 without the administrator's rights is refused.
    listtest::SetRights(false, {{1245, QStringLiteral("AAAAAAAA")}}, {1073, 1249});
    button(w->tbrTop[0], "Set")->trigger();
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("没有对该操作的权限"))) << boxes.LastPrompt().toStdString();
    listtest::SetRights(true, {});

    // Pictures on 进出信息 of B01.
    QTemporaryDir photos;
    gSettings.DftPathPhoto = photos.path();
    auto picker = std::make_shared<mediatest::PickedFiles>();
    mdlLinks::KeepLinks<CoreLinks> keep{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = picker;
    QString typed = QStringLiteral("正面");
    mdlLinks::Core().inputBox = [&](const InputBoxRequest&) -> std::optional<QString> { return typed; };
    QStringList opened;
    mdlSystem::Extern().openTarget = [&](const QString& t) {
        opened << t;
        return true;
    };
    const QString source = dir.filePath(QStringLiteral("front.png"));
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(source));
    }
    picker->files = {source};
    ASSERT_NO_FATAL_FAILURE(selectCodes(*w, {"B01"}));
    w->TabProp->setCurrentIndex(3);
    w->LoadProp(3, w->MtlOfRow(w->grdPage->Row()));
    button(w->tbrPropEx, "Add")->trigger();
    EXPECT_EQ(rows(QStringLiteral("Select ObjID From Pub_CJImg")), QStringList{"1"});
    ASSERT_EQ(w->lstProp->count(), 1);
    w->lstProp->setCurrentRow(0);
    w->lstProp->item(0)->setSelected(true);
    button(w->tbrPropEx, "ReName")->trigger();
    EXPECT_EQ(rows(QStringLiteral("Select FileName From Pub_CJImg")), QStringList{"正面"});
    const QRect at = w->lstProp->visualItemRect(w->lstProp->item(0));
    QTest::mouseClick(w->lstProp->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(w->lstProp->viewport(), Qt::LeftButton, {}, at.center());
    button(w->tbrPropEx, "Find")->trigger();
    EXPECT_EQ(opened.size(), 2);
    boxes.Queue({vbYes});
    button(w->tbrPropEx, "Delete")->trigger();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Pub_CJImg")).toInt(), 0);
    EXPECT_EQ(w->lstProp->count(), 0);
    mdlSystem::Extern().openTarget = nullptr;
}

} // namespace

VR_INSTANTIATE_DB_TEST(GoodsMaintTest);
