// Goods lines of the order window from the goods tree, the quick-entry boxes, the barcode box (one
// code, pasted lists, template codes, stock counts, batches and positions), anti-counterfeit codes
// and an imported list of serial barcodes with its result log, on both engines.
#include "../data/modal_script.h"
#include "app/pane_sizes.h"
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "platform/vb/codepage.h"
#include "shell/extern_programs.h"
#include "stock/order_form/order_head.h"
#include "support/desktop_spy.h"
#include "support/fail_each_statement.h"

#include "data/tree_index.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QSplitter>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

using ordertest::OrderFormTest;
class OrderBarcodeTest : public OrderFormTest {
protected:
    int savedAntiMode = 0, savedKeyEnter = 0;
    QString savedLogPath;
    void SetUp() override {
        OrderFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedAntiMode = gAnitCodeMode;
        savedKeyEnter = gSettings.KeyEnter;
        savedLogPath = gSettings.DftPathLog;
        exec(QStringLiteral(
            "Insert Into Pub_CJGroup (ID, ParentID, OrderNo, Code, Name) Values "
            "(901, 0, 1, 'G1', '原料'), (902, 901, 1, 'G2', '钢材'), (903, 0, 2, 'G3', '辅料')"));
        exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, Name, BarCode, Unit, "
                            "CostPrice, SalePrice, MtlType, "
                            "AgioFlag) Values (931, 903, 1, 'M31', '焊丝', '6901', '卷', 8, 12, 0, 1), "
                            "(932, 903, 2, 'M32', '砂轮', '6902', '片', 3, 5, 0, 1), "
                            "(933, 902, 1, 'M33', '角钢', '6903', '根', 20, 30, 0, 1), "
                            "(934, 903, 3, '12345', '螺栓', '', '个', 1, 2, 0, 1), "
                            "(935, 903, 4, 'S1', '安装服务', '', '次', 0, 100, 1, 1), "
                            "(936, 903, 5, 'R1', '会议室', '', '间', 0, 300, 2, 1)"));
        exec(QStringLiteral("Update Pub_CJB Set CLCode=Code"));
    }
    void TearDown() override {
        gAnitCodeMode = savedAntiMode;
        gSettings.KeyEnter = savedKeyEnter;
        gSettings.DftPathLog = savedLogPath;
        OrderFormTest::TearDown();
    }
    std::unique_ptr<dlgOrder> active(long kind) {
        auto w = open(kind);
        if (w) {
            w->activateWindow();
            QApplication::setActiveWindow(w.get());
        }
        return w;
    }
    static void scan(dlgOrder& w, const QString& text) {
        w.txtBarCode->setFocus();
        w.txtBarCode->setText(text);
        QTest::keyClick(w.txtBarCode, Qt::Key_Return);
    }
    // The same codes in two new windows: scanned one by one in the first, pasted as one list in the
    // second.
    std::pair<std::unique_ptr<dlgOrder>, std::unique_ptr<dlgOrder>> scannedAndPasted(long kind,
                                                                                      const QStringList& codes) {
        auto scanned = active(kind);
        if (scanned)
            for (const QString& code : codes)
                scan(*scanned, code);
        auto pasted = active(kind);
        if (pasted) scan(*pasted, codes.join(QStringLiteral("\r\n")));
        return {std::move(scanned), std::move(pasted)};
    }
    // A stock window opens its left pane, where the goods tree is, folded away: the user drags the
    // pane's edge to the right first.
    static void openGoodsPane(dlgOrder& w) {
        QSplitterHandle* edge = w.elcBottom->handle(1);
        ASSERT_TRUE(edge && edge->isVisible());
        const QPoint grip = edge->rect().center(), opened = grip + QPoint(260, 0);
        QTest::mousePress(edge, Qt::LeftButton, {}, grip);
        QTest::mouseMove(edge, opened);
        QTest::mouseRelease(edge, Qt::LeftButton, {}, opened);
        ASSERT_GT(w.treeNavigate->viewport()->width(), 100);
    }
    // A double click on the node, where the user sees it.
    static void doubleClick(QTreeWidget* tree, QTreeWidgetItem* node) {
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        ASSERT_EQ(QApplication::widgetAt(tree->viewport()->mapToGlobal(at)), tree->viewport());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(tree->currentItem(), node);
    }
    static QTreeWidgetItem* nodeOf(QTreeWidget* tree, const QString& key) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, mdlIndex::KeyRole).toString() == key) return *it;
        return nullptr;
    }
};

QStringList childTexts(QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

TEST_P(OrderBarcodeTest, TheGoodsTreeOpensAGroupOnceWithItsGoodsFirstAndADoubleClickAddsOne) {
    auto w = active(41);
    ASSERT_TRUE(w);
    QTreeWidget* tree = w->treeNavigate;
    ASSERT_TRUE(tree->isVisible());
    ASSERT_NO_FATAL_FAILURE(openGoodsPane(*w));
    QTreeWidgetItem* g3 = nodeOf(tree, "903K");
    QTreeWidgetItem* g1 = nodeOf(tree, "901K");
    ASSERT_TRUE(g3 && g1);
    g3->setExpanded(true);
    g3->setExpanded(false);
    g3->setExpanded(true);
    EXPECT_EQ(childTexts(g3), QStringList({"12345|螺栓[2]", "M31|焊丝[12]", "M32|砂轮[5]", "R1|会议室[300]",
                                           "S1|安装服务[100]"}));
    ASSERT_EQ(g3->childCount(), 5);
    g1->setExpanded(true);
    EXPECT_EQ(childTexts(g1), QStringList({"钢材"}));

    // A group adds nothing; goods add a line of one; a room only becomes the working goods.
    const struct {
        QTreeWidgetItem* node;
        int lines;
    } clicks[] = {{g3, 0}, {g3->child(1), 1}, {g3->child(1), 1}, {g3->child(3), 0}};
    int expected = 0;
    for (const auto& c : clicks) {
        ASSERT_NO_FATAL_FAILURE(doubleClick(tree, c.node));
        expected += c.lines;
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), expected);
    }
    EXPECT_EQ(column(w->grdPage, "CLCode"), QStringList({"M31", "M31"}));
    EXPECT_EQ(column(w->grdPage, "Amount"), QStringList({"1", "1"}));
    EXPECT_EQ(w->CurCtrlName(), "fj");

    // Labour service: the technician picked becomes the line's employee.
    int asked = 0;
    auto saved = mdlOrderForm::HeaderPickerLinks();
    mdlOrderForm::HeaderPickerLinks().technician = [&](QWidget*) {
        ++asked;
        w->InsertMtlEx(QStringLiteral("E1"), QStringLiteral("孙七"), QString());
    };
    ASSERT_NO_FATAL_FAILURE(doubleClick(tree, g3->child(4)));
    mdlOrderForm::HeaderPickerLinks() = saved;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(column(w->grdPage, "CLCode").value(2), "S1");
    {
        // The technician list itself is the second list form.
        vrtest::ModalScript second("dlgCustomer", [](QWidget* list) { list->close(); });
        vrtest::ModalScript first("frmDocument", [](QWidget* list) { list->close(); });
        ASSERT_NO_FATAL_FAILURE(doubleClick(tree, g3->child(4)));
        EXPECT_EQ(second.shown, 1);
        EXPECT_EQ(first.shown, 0);
    }

    // Without codes shown the goods are named with their price and still found by their tag.
    w->chkShowCode->setChecked(false);
    w->LoadGoodsTree();
    g3 = nodeOf(tree, "903K");
    g3->setExpanded(true);
    ASSERT_EQ(g3->childCount(), 5);
    EXPECT_EQ(g3->child(2)->text(0), "砂轮[5]");
    ASSERT_NO_FATAL_FAILURE(doubleClick(tree, g3->child(2)));
    EXPECT_EQ(column(w->grdPage, "CLCode").value(3), "M32");
}

TEST_P(OrderBarcodeTest, QuickEntryAddsTheLineFromTheQuantityOrThePriceBoxAsTheSettingSays) {
    struct Case {
        long kind;
        int keyEnter;
        const char* typedPrice; // nullptr: Enter in the quantity box adds the line
        const char* shownPrice;
        double cost, sale, price;
    } cases[] = {
        {41, 0, nullptr, "12", 8, 12, 12},
        {41, 1, "15", "12", 8, 15, 15},
        {31, 1, "9", "8", 9, 12, 9}, // stock-in: the box shows and takes the cost price
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.keyEnter);
        gSettings.KeyEnter = c.keyEnter;
        auto w = active(c.kind);
        ASSERT_TRUE(w);
        w->txtBarCode->setText(QStringLiteral("SN-77"));
        QTest::mouseClick(w->optInputMode[1], Qt::LeftButton); // the hand-entry row
        w->txtCLCode->setFocus();
        QTest::keyClicks(w->txtCLCode, QStringLiteral("M31"));
        QTest::keyClick(w->txtCLCode, Qt::Key_Return);
        EXPECT_EQ(w->txtCLName->text(), "焊丝");
        EXPECT_EQ(w->txtPrice->text(), c.shownPrice);
        EXPECT_EQ(QApplication::focusWidget(), w->txtAmount);
        QTest::keyClicks(w->txtAmount, QStringLiteral("3"));
        QTest::keyClick(w->txtAmount, Qt::Key_Return);
        if (c.typedPrice) {
            EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows());
            EXPECT_EQ(QApplication::focusWidget(), w->txtPrice);
            EXPECT_TRUE(w->txtPrice->text().isEmpty());
            QTest::keyClicks(w->txtPrice, QString::fromLatin1(c.typedPrice));
            QTest::keyClick(w->txtPrice, Qt::Key_Return);
        }
        ASSERT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows() + 1);
        auto line =
            std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->FixedRows()));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->Code, "M31");
        EXPECT_DOUBLE_EQ(line->Amount, 3);
        EXPECT_DOUBLE_EQ(line->CostPrice, c.cost);
        EXPECT_DOUBLE_EQ(line->SalePrice, c.sale);
        EXPECT_DOUBLE_EQ(line->Price(), c.price);
        EXPECT_EQ(line->BarCode, "SN-77");
        EXPECT_TRUE(w->txtCLCode->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), w->txtCLCode);
    }
    // A code that is no goods code: the list opens; cancelled, the boxes show nothing found.
    auto w = active(41);
    int shown = 0;
    vrtest::ModalScript list("popBillCode", [&](QWidget* pop) {
        ++shown;
        QTest::keyClick(pop->findChild<vgrid::FlexGrid*>(QStringLiteral("grdPage")), Qt::Key_Escape);
    });
    w->txtCLCode->setText(QStringLiteral("焊"));
    w->txtCLCode->setFocus();
    QTest::keyClick(w->txtCLCode, Qt::Key_Return);
    list.stop();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(w->txtCLName->text().isEmpty());
    EXPECT_EQ(w->txtPrice->text(), "0");
}

TEST_P(OrderBarcodeTest, ScannedAndPastedCodesBecomeLinesWithTheirQuantities) {
    struct Case {
        const char* name;
        long kind;
        const char* sep;
        QStringList scans;
        QStringList codes, amounts;
    } cases[] = {
        {"one barcode three times", 41, "Tab键", {"6901", "6901", "6901"}, {"M31"}, {"3"}},
        {"a list with tabs",
         41,
         "Tab键",
         {"6901\t5\r\n6902\t2\r\n\r\n  \r\n6901\t"},
         {"M31", "M32"},
         {"5", "2"}},
        {"a comma is part of the code under tabs", 41, "Tab键", {"6901,5"}, {}, {}},
        {"a list with commas", 41, "逗号", {"6902,4\n6902,1"}, {"M32"}, {"5"}},
        {"lines broken by carriage returns alone", 41, "Tab键", {"6902\t3\r6901\t2\r\r6902"}, {"M32", "M31"},
         {"4", "2"}},
        {"a template code", 41, "Tab键", {"0012345012340\t7"}, {"12345"}, {"12.34"}},
        {"an empty box", 41, "Tab键", {""}, {}, {}},
        {"a list longer than a line box holds by default",
         41,
         "Tab键",
         {QStringLiteral("6901\r\n").repeated(6000)},
         {"M31"},
         {"6000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = active(c.kind);
        ASSERT_TRUE(w);
        w->cmbSep->setCurrentText(QString::fromUtf8(c.sep));
        emit w->cmbSep->activated(w->cmbSep->currentIndex());
        for (const QString& s : c.scans)
            scan(*w, s);
        EXPECT_EQ(column(w->grdPage, "CLCode"), c.codes);
        EXPECT_EQ(column(w->grdPage, "Amount"), c.amounts);
        EXPECT_TRUE(w->txtBarCode->text().isEmpty());
        EXPECT_EQ(boxes().Count(), 0);
    }
    // A stock count takes the scanned quantity as the counted one, it does not add.
    auto count = active(56);
    ASSERT_TRUE(count);
    count->cmbSep->setCurrentText(QStringLiteral("Tab键"));
    emit count->cmbSep->activated(count->cmbSep->currentIndex());
    scan(*count, QStringLiteral("6901"));
    scan(*count, QStringLiteral("6901\t7"));
    scan(*count, QStringLiteral("6901\t4"));
    EXPECT_EQ(column(count->grdPage, "CLCode"), QStringList({"M31"}));
    EXPECT_EQ(column(count->grdPage, "PDAmount"), QStringList({"4"}));
}

// A long pasted list of different codes: every code its own line, the rows numbered in order once
// (its speed is measured by the barcode benchmark, not here).
TEST_P(OrderBarcodeTest, ALongListOfDifferentCodesBecomesLinesNumberedOnce) {
    constexpr int kCodes = 3000;
    vdb::TransGuard guard(conn());
    for (int i = 1; i <= kCodes; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, CLCode, Name, BarCode, Unit, CostPrice, "
                            "SalePrice, MtlType, AgioFlag) Values (?, 903, ?, ?, ?, '货', ?, '个', 1, 2, 0, 1)"),
             {10000 + i, i, QStringLiteral("P%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("77%1").arg(i)});
    ASSERT_TRUE(guard.Commit());
    auto w = active(41);
    ASSERT_TRUE(w);
    QStringList codes, numbers;
    for (int i = 1; i <= kCodes; ++i) {
        codes << QStringLiteral("77%1").arg(i);
        numbers << QString::number(i);
    }
    // Cells the grid reports changed: renumbering every row after each line reported the square.
    long changed = 0;
    QObject::connect(w->grdPage->model(), &QAbstractItemModel::dataChanged, w->grdPage,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         changed += long(to.row() - from.row() + 1) * (to.column() - from.column() + 1);
                     });
    scan(*w, codes.join(QStringLiteral("\r\n")));
    EXPECT_LT(changed, 200L * kCodes);
    EXPECT_EQ(column(w->grdPage, "BarCode"), codes);
    QStringList shown;
    for (int r = w->grdPage->FixedRows(); r < w->grdPage->Rows(); ++r) shown << w->grdPage->TextMatrix(r, 0);
    EXPECT_EQ(shown, numbers);
    EXPECT_EQ(boxes().Count(), 0);
}

// A code whose goods cannot be read is logged and reads as no goods: it adds nothing, the list goes
// on, the box is cleared and nothing is shown; a failed chunk read that each code read alone makes
// good loses no code.
TEST_P(OrderBarcodeTest, ACodeWhoseGoodsCannotBeReadAddsNothingAndTheListGoesOn) {
    // Beyond ASCII a code no goods carries in its chunk is read again alone.
    const vrtest::StatementFault fault = vrtest::FaultOn(conn());
    const QString list = QStringLiteral("6901\r\n未知码\r\n6902");
    struct Case {
        const char* name;
        QString text;
        int failing;
        QStringList lines; // CLCode of the lines
    };
    const Case cases[] = {
        {"one code whose read fails", QStringLiteral("6901"), 1, {}},
        {"a failed chunk read made good code by code", list, 1, {"M31", "M32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = active(41);
        ASSERT_TRUE(w);
        boxes().Clear();
        fault.arm(c.failing);
        scan(*w, c.text);
        EXPECT_TRUE(fault.fired());
        fault.disarm();
        EXPECT_EQ(column(w->grdPage, "CLCode"), c.lines);
        EXPECT_EQ(w->txtBarCode->text(), QString());
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    }
}

// A pasted list of known, unknown, repeated and case-different codes gives the lines, quantities
// and totals of the same codes scanned one by one, says nothing of the unknown code, and reads the
// goods a few hundred codes a statement: twenty times the codes cost hardly more statements.
TEST_P(OrderBarcodeTest, APastedListAddsTheLinesOfItsCodesScannedOneByOneReadingTheGoodsInChunks) {
    exec(QStringLiteral("Update Pub_CJB Set BarCode='AB69' Where Code='M33'"));
    // A line's discount flag is that of the first goods of its code: here an earlier M31, and M32's own.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, Name, BarCode, Unit, AgioFlag) Values "
                        "(900, 903, 9, 'M31', '旧焊丝', '6999', '卷', 0)"));
    exec(QStringLiteral("Update Pub_CJB Set AgioFlag=0 Where Code='M32'"));
    const QStringList mixed = {"6901\t2", "6902", "ab69", "ZZZ", "6901\t3", "AB69", "0012345012340"};
    auto sums = [](dlgOrder& w) {
        return QStringList{w.grdSum->TextMatrix(0, w.grdSum->ColIndex(QStringLiteral("Amount"))),
                           w.grdSum->TextMatrix(0, w.grdSum->ColIndex(QStringLiteral("SumP")))};
    };
    auto [scanned, pasted] = scannedAndPasted(41, mixed);
    ASSERT_TRUE(scanned && pasted);
    // "ab69" finds the goods of "AB69" but not its line: the line's barcode is the stored one.
    EXPECT_EQ(column(pasted->grdPage, "CLCode"), QStringList({"M31", "M32", "M33", "12345"}));
    EXPECT_EQ(column(pasted->grdPage, "BarCode"), QStringList({"6901", "6902", "AB69", ""}));
    EXPECT_EQ(column(pasted->grdPage, "Amount"), QStringList({"5", "1", "2", "12.34"}));
    QStringList flags;
    for (int r = pasted->grdPage->FixedRows(); r < pasted->grdPage->Rows(); ++r) {
        const auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(pasted->grdPage, r));
        flags << (line ? QString::number(line->AgioFlag) : QStringLiteral("none"));
    }
    EXPECT_EQ(flags, QStringList({"0", "0", "1", "1"}));
    EXPECT_EQ(column(pasted->grdPage, "Amount"), column(scanned->grdPage, "Amount"));
    EXPECT_EQ(column(pasted->grdPage, "Price"), column(scanned->grdPage, "Price"));
    EXPECT_EQ(sums(*pasted), sums(*scanned));
    EXPECT_EQ(sums(*pasted).value(0), "20.34");
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_TRUE(pasted->txtBarCode->text().isEmpty());
    EXPECT_EQ(pasted->grdPage->Row(), pasted->grdPage->Rows() - 1);

    vdb::TransGuard guard(conn());
    for (int i = 1; i <= 1000; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, CLCode, Name, BarCode, Unit, CostPrice, "
                            "SalePrice, MtlType, AgioFlag) Values (?, 903, ?, ?, ?, '货', ?, '个', 1, 2, 0, 1)"),
             {20000 + i, i, QStringLiteral("Q%1").arg(i), QStringLiteral("Q%1").arg(i), QStringLiteral("88%1").arg(i)});
    ASSERT_TRUE(guard.Commit());
    auto statementsOf = [&](int codes) {
        auto w = active(41);
        QStringList list = {QStringLiteral("ZZZ")};
        for (int i = 1; i <= codes; ++i)
            list << QStringLiteral("88%1").arg(i);
        const int n = vrtest::StatementsSent(conn(), [&] { scan(*w, list.join(QStringLiteral("\r\n"))); });
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), codes);
        return n;
    };
    const int few = statementsOf(50), many = statementsOf(1000);
    EXPECT_LE(many, few + 6) << few << " statements for 50 codes";
    EXPECT_LT(many, 40);
}

// A pasted line's discount flag is that of the first goods (by ID) of its line code, whatever the
// letter case, as a scanned line's: its own goods, an earlier goods of the code in other case, the
// first of two goods its line code names, its own code under an empty line code, a line code no
// goods has.
TEST_P(OrderBarcodeTest, APastedLineTakesTheDiscountFlagOfTheFirstGoodsOfItsLineCode) {
    exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, CLCode, Name, BarCode, Unit, AgioFlag) "
                        "Values (940, 903, 10, 'k1', 'k1', '甲', '', '个', 0), (941, 903, 11, 'K1', 'K1', '甲', "
                        "'7001', '个', 1), (942, 903, 12, 'K2', 'K9', '乙', '7002', '个', 1), (945, 903, 13, 'K9', "
                        "'K9', '丙', '', '个', 0), (946, 903, 14, 'k9', 'K9', '丙', '', '个', 1), (947, 903, 15, "
                        "'K3', '', '丁', '7003', '个', 0), (948, 903, 16, 'K4', 'NOPE', '戊', '7004', '个', 1), "
                        "(949, 903, 17, 'K5', 'K5', '己', '7005', '个', 1)"));
    const QStringList codes = {"7001", "7002", "7003", "7004", "7005"};
    auto flagsOf = [](dlgOrder& w) {
        QStringList flags;
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r) {
            const auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w.grdPage, r));
            flags << (line ? QString::number(line->AgioFlag) : QStringLiteral("none"));
        }
        return flags;
    };
    auto [scanned, pasted] = scannedAndPasted(41, codes);
    ASSERT_TRUE(scanned && pasted);
    EXPECT_EQ(column(pasted->grdPage, "CLCode"), QStringList({"K1", "K9", "K3", "NOPE", "K5"}));
    EXPECT_EQ(flagsOf(*pasted), QStringList({"0", "0", "0", "0", "1"}));
    EXPECT_EQ(flagsOf(*pasted), flagsOf(*scanned));
    EXPECT_EQ(column(pasted->grdPage, "Agio"), column(scanned->grdPage, "Agio"));
    EXPECT_EQ(boxes().Count(), 0);
}

TEST_P(OrderBarcodeTest, TheBatchModeAddsAStockLineOnceAtThePositionLastScanned) {
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, Code, CLCode, Name, PiHao, IOType, Amount, BarCode) "
        "Values (1, 'RK1', 'M31', 'M31', '焊丝', 'P2024001', 1, 6, '6901')"));
    gAnitCodeMode = 2;
    auto w = active(41);
    ASSERT_TRUE(w);
    scan(*w, QStringLiteral("A1-01-0203"));
    EXPECT_EQ(w->CurPosCode(), "A1-01-0203");
    scan(*w, QStringLiteral("P2024001"));
    scan(*w, QStringLiteral("P2024001"));
    EXPECT_EQ(column(w->grdPage, "PiHao"), QStringList({"P2024001"}));
    EXPECT_EQ(w->txtBarCode->text(), "P2024001"); // a batch already on the order stays in the box
    auto line =
        std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->FixedRows()));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->PosCode, "A1-01-0203");
    EXPECT_EQ(line->Code, "M31");
}

TEST(OrderAntiCodes, PiecesByLengthRuleAndDirection) {
    struct Case {
        const char* code;
        int plainIn, plainOut, cartonIn, cartonOut;
    } cases[] = {
        {"91234567", 48, 48, 20, 48},   {"81234567", 48, 48, 48, 20},    {"123456789", 96, 96, -1, 0},
        {"2112345678", 12, 12, 36, 36}, {"1212345678", 12, 12, 24, 24},  {"1312345678", 12, 12, 12, 12},
        {"12345678901", 12, 12, -1, 0}, {"912345678900", 0, 0, 5, 5},    {"812345678900", 0, 0, 12, 12},
        {"912345678901", 0, 0, 1, 1},   {"6901234567890", -1, 0, -1, 0}, {"1234567", 0, 0, -1, 0},
        {"A1234567", 48, 48, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(mdlOrderForm::AntiCodePieces(code, false, true), c.plainIn);
        EXPECT_EQ(mdlOrderForm::AntiCodePieces(code, false, false), c.plainOut);
        EXPECT_EQ(mdlOrderForm::AntiCodePieces(code, true, true), c.cartonIn);
        EXPECT_EQ(mdlOrderForm::AntiCodePieces(code, true, false), c.cartonOut);
    }
}

TEST_P(OrderBarcodeTest, AntiCounterfeitCodesAddTheirPiecesToTheirGoodsLine) {
    exec(QStringLiteral("Update Pub_CJB Set BarCode='6901234567890' Where Code='M31'"));
    // Stock-in, plain rule: the product barcode chooses the line, a code adds its pieces once.
    auto in = active(31);
    ASSERT_TRUE(in);
    in->chkBarCodeMode->setChecked(true);
    scan(*in, QStringLiteral("12345678")); // no goods chosen yet: ignored
    EXPECT_EQ(in->grdDetail->Rows(), in->grdDetail->FixedRows());
    scan(*in, QStringLiteral("6901234567890"));
    EXPECT_EQ(column(in->grdPage, "Amount"), QStringList({"0"}));
    scan(*in, QStringLiteral("12345678"));
    scan(*in, QStringLiteral("12345678"));
    EXPECT_EQ(column(in->grdPage, "Amount"), QStringList({"48"}));
    EXPECT_EQ(column(in->grdDetail, "AntiCode"), QStringList({"12345678"}));
    EXPECT_EQ(column(in->grdDetail, "Amount"), QStringList({"48"}));
    EXPECT_EQ(column(in->grdDetail, "CLCode"), QStringList({"M31"}));

    // Other orders, carton rule: a single piece of a carton scanned before is refused, the line
    // counts the pieces scanned for its goods.
    gAnitCodeMode = 1;
    auto out = active(41);
    ASSERT_TRUE(out);
    out->chkBarCodeMode->setChecked(true);
    clsMtl goods;
    goods.Code = QStringLiteral("M31");
    goods.BarCode = QStringLiteral("6901234567890");
    out->InsertMtl(goods);
    for (const char* code : {"123456789000", "123456789001", "223456789001", "81234567"})
        scan(*out, code);
    EXPECT_EQ(column(out->grdDetail, "AntiCode"), QStringList({"123456789000", "223456789001", "81234567"}));
    EXPECT_EQ(column(out->grdPage, "Amount"), QStringList({"33"}));

    // Other orders, plain rule: the goods come from the stock-in record of the code, or of its
    // first characters.
    gAnitCodeMode = 0;
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, Code, CLCode, Name, IOType, Amount, BarCode, CusText1) "
        "Values (1, 'RK1', 'M32', 'M32', '砂轮', 1, 12, '6902', '甲')"));
    exec(QStringLiteral("Insert Into JXC_IOCKCJBAnti (BillCode, CLCode, AntiCode, BarCode, Amount) "
                        "Values ('RK1', 'M32', '123456789', '6902', 12)"));
    auto plain = active(41);
    plain->chkBarCodeMode->setChecked(true);
    scan(*plain, QStringLiteral("12345678901"));
    scan(*plain, QStringLiteral("6902000000000")); // a product barcode is ignored here
    EXPECT_EQ(column(plain->grdPage, "CLCode"), QStringList({"M32"}));
    EXPECT_EQ(column(plain->grdPage, "Amount"), QStringList({"12"}));
}

TEST_P(OrderBarcodeTest, ImportedSerialBarcodesBecomeOneLineEachAndRefusalsGoToTheLog) {
    QTemporaryDir logDir;
    gSettings.DftPathLog = logDir.path();
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    const QStringList& opened = desktop.asked;
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, Code, CLCode, Name, IOType, Amount, BarCode, SalePrice) "
        "Values (1, 'RK1', 'M32', 'M32', '砂轮', 1, 1, 'C', 5), (2, 'RK1', 'M32', 'M32', '砂轮', 1, 1, 'E', "
        "5), "
        "(3, 'CK1', 'M32', 'M32', '砂轮', -1, 1, 'E', 5)"));
    auto source = [](QStringList codes) {
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(2);
        g->SetFixedRows(1);
        g->SetRows(1 + int(codes.size()));
        g->SetColKey(1, QStringLiteral("BarCode"));
        for (int i = 0; i < codes.size(); ++i)
            g->SetTextMatrix(i + 1, 1, codes[i]);
        g->Select(1, 0, g->Rows() - 1, 1);
        return g;
    };
    auto logText = [&] {
        QStringList files = QDir(logDir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Time);
        if (files.isEmpty()) return QString();
        QFile f(QDir(logDir.path()).filePath(files.first()));
        f.open(QIODevice::ReadOnly);
        return vb::FromCP936(f.readAll());
    };

    // A stock-in order needs its goods first.
    auto in = active(31);
    ASSERT_TRUE(in);
    auto g = source({"A", "B", "A", "", "C"});
    in->GridImpMtlByBarCode(g.get());
    EXPECT_EQ(boxes().LastPrompt(), "请先选择商品，再扫描条码！");
    EXPECT_EQ(in->grdPage->Rows(), in->grdPage->FixedRows());
    in->txtCLCode->setText(QStringLiteral("M31"));
    in->txtAmount->setText(QStringLiteral("1"));
    in->GridImpMtlByBarCode(g.get());
    EXPECT_EQ(column(in->grdPage, "BarCode"), QStringList({"A", "B"}));
    EXPECT_EQ(column(in->grdPage, "CLCode"), QStringList({"M31", "M31"}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(boxes().LastPrompt(),
              "成功导入2条记录!\n未导入的行（共3条，详见日志" + opened[0] +
                  "）：\n已经扫描过该条码[A]，请勿重复扫描！\n行号[4]条码为空！\n已经扫描过该条码[C]，请勿重复扫描！");
    EXPECT_EQ(logText(), "已经扫描过该条码[A]，请勿重复扫描！\r\n行号[4]条码为空！\r\n已经扫描过该条码[C]"
                         "，请勿重复扫描！\r\n\r\n");
    EXPECT_EQ(opened.size(), 1);

    // A stock-out order takes the goods of each barcode's stock-in line. Where the desktop cannot
    // show the log, only the summary is shown.
    desktop.opens = false;
    auto out = active(41);
    ASSERT_TRUE(out);
    auto g2 = source({"C", "D", "E"});
    boxes().Clear();
    out->GridImpMtlByBarCode(g2.get());
    EXPECT_EQ(column(out->grdPage, "BarCode"), QStringList({"C"}));
    EXPECT_EQ(column(out->grdPage, "CLCode"), QStringList({"M32"}));
    EXPECT_TRUE(logText().contains(
        "条码D还未入库，请先做入库操作，再出库!\r\n条码E已经扫描出库或者还未扫描入库！\r\n"));
    ASSERT_EQ(opened.size(), 2);
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_TRUE(boxes().LastPrompt().startsWith("成功导入1条记录!")) << boxes().LastPrompt().toStdString();

    // The command opens the import dialog through the import layer's link, or says it is missing.
    auto savedLink = mdlOrderForm::BarCodeImportLink();
    mdlOrderForm::BarCodeImportLink() = nullptr;
    out->ProcImpBarCodeList();
    EXPECT_EQ(boxes().LastPrompt(), "【导入】功能暂未提供。");
    QString field;
    long gridType = 0;
    mdlOrderForm::BarCodeImportLink() = [&](QWidget*, vgrid::FlexGrid* grid, long type, const QString& table,
                                            long, const QString& f) {
        EXPECT_EQ(grid, out->grdPage);
        EXPECT_EQ(table, "JXC_IOCKCJB");
        gridType = type;
        field = f;
    };
    // The line toolbar's 导入 › 导入卡号 runs it; no other button of the toolbar does.
    QAction* import = out->PropButton(QStringLiteral("Import"));
    ASSERT_TRUE(import && import->menu());
    QAction* cards = nullptr;
    for (QAction* item : import->menu()->actions())
        if (item->text() == QStringLiteral("导入卡号")) cards = item;
    ASSERT_TRUE(cards);
    for (QAction* a : out->tbrProp->actions())
        EXPECT_NE(a->text(), QStringLiteral("导入条码"));
    boxes().Clear();
    cards->trigger();
    mdlOrderForm::BarCodeImportLink() = savedLink;
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(field, "BarCode");
    EXPECT_EQ(gridType, 9);
}

// A pasted list below the current line: new codes become lines in one block of rows there,
// codes already on a line add to it, an unknown code adds nothing; cells, numbers, totals and the
// current row are those of the same codes scanned one by one, and the views hear of the new rows
// once, however long the list.
TEST_P(OrderBarcodeTest, APastedListGoesBelowTheCurrentLineInOneBlockWithTheCellsOfScanningOneByOne) {
    constexpr int kMore = 60;
    vdb::TransGuard guard(conn());
    for (int i = 1; i <= kMore; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, GroupID, OrderNo, Code, CLCode, Name, BarCode, Unit, CostPrice, "
                            "SalePrice, MtlType, AgioFlag) Values (?, 903, ?, ?, ?, '货', ?, '个', 1.25, 2.5, 0, 1)"),
             {30000 + i, i, QStringLiteral("N%1").arg(i), QStringLiteral("N%1").arg(i), QStringLiteral("55%1").arg(i)});
    ASSERT_TRUE(guard.Commit());
    QStringList list = {"6903", "6901\t2", "ZZZ"};
    for (int i = 1; i <= kMore; ++i)
        list << QStringLiteral("55%1").arg(i);
    list << "6903" << "6902" << "551\t4";
    // Two lines scanned, then the first made the current line: the list goes below it.
    auto prepared = [&] {
        auto w = active(41);
        if (!w) return w;
        scan(*w, "6901");
        scan(*w, "6902");
        w->grdPage->SetRow(w->grdPage->FixedRows());
        return w;
    };
    auto scanned = prepared();
    ASSERT_TRUE(scanned);
    ASSERT_EQ(scanned->grdPage->Row(), scanned->grdPage->FixedRows());
    for (const QString& code : list)
        scan(*scanned, code);
    auto pasted = prepared();
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->grdPage->Row(), pasted->grdPage->FixedRows());
    int inserted = 0, changed = 0;
    QObject::connect(pasted->grdPage->model(), &QAbstractItemModel::rowsInserted, pasted->grdPage,
                     [&] { ++inserted; });
    QObject::connect(pasted->grdPage->model(), &QAbstractItemModel::dataChanged, pasted->grdPage,
                     [&] { ++changed; });
    scan(*pasted, list.join(QStringLiteral("\r\n")));
    // The first line's row, then one block for the rest.
    EXPECT_LE(inserted, 2);
    EXPECT_LE(changed, 5);

    QStringList codes = {"M31", "M33"}, numbers = {"1", "2"};
    for (int i = 1; i <= kMore; ++i)
        codes << QStringLiteral("N%1").arg(i);
    codes << "M32";
    for (int i = 3; i <= kMore + 3; ++i)
        numbers << QString::number(i);
    vgrid::FlexGrid* g = pasted->grdPage;
    EXPECT_EQ(column(g, "CLCode"), codes);
    QStringList shown;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        shown << g->TextMatrix(r, 0);
    EXPECT_EQ(shown, numbers);
    const QStringList amounts = column(g, "Amount");
    ASSERT_EQ(amounts.size(), kMore + 3);
    EXPECT_EQ(amounts.mid(0, 3), QStringList({"3", "2", "5"}));
    EXPECT_EQ(amounts.last(), "2");
    for (const char* key : {"CLCode", "CLName", "BarCode", "Unit", "Amount", "Price", "Agio", "SumP"})
        EXPECT_EQ(column(g, key), column(scanned->grdPage, key)) << key;
    for (const char* key : {"Amount", "SumP"}) {
        const QString k = QString::fromLatin1(key);
        EXPECT_EQ(pasted->grdSum->TextMatrix(0, pasted->grdSum->ColIndex(k)),
                  scanned->grdSum->TextMatrix(0, scanned->grdSum->ColIndex(k)))
            << key;
    }
    // The current row is the last line the list added.
    EXPECT_EQ(g->Row(), g->FixedRows() + kMore + 1);
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_TRUE(pasted->txtBarCode->text().isEmpty());
}

VR_INSTANTIATE_DB_TEST(OrderBarcodeTest);

} // namespace
