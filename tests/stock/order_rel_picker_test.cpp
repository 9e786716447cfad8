// The related-orders picker as a user meets it, offscreen on both engines: opened from a receipt,
// the first list, the lines of the chosen order, the date range, the condition rows and the fuzzy
// box, double-clicks on orders and lines, viewing an order, and the record input window's showing.
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "stock/order_form/dlg_rel_order.h"
#include "../records/pickers/pick_list.h"
#include "data/modal_script.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QToolBar>

namespace {

using ordertest::OrderFormTest;

// Stores three purchase orders and their lines on top of the order form fixture, and gives the
// tests their moves: reading the number column, double-clicking a cell and pressing Find. The
// tests drive real windows, either through the runModal hook that an order window calls or by
// building the picker directly. They compare the number column of the picker's grid, and the lines
// that arrive in the order window, with the rows stored here.
class RelPickerTest : public OrderFormTest {
protected:
    void SetUp() override {
        OrderFormTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from the base, so it is checked
        // again before anything is written to the database.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, Vender, CheckFlag, FlagE, FlagF, BillMan, "
                            "BillDate) Values (1, 'CG-1', 1, 'V1', 1, 0, 0, '李四', '2024-05-01 09:00:00'), "
                            "(2, 'CG-2', 1, 'V1', 1, 0, 0, '李四', '2024-05-20 09:00:00'), "
                            "(3, 'CG-3', 1, 'V2', 1, 0, 0, '李四', '2024-05-20 09:00:00')"));
        // Open quantity is Amount less AmountExec: M1 has 4 - 4 = 0, M2 has 5 - 1 = 4 and M3 has 2
        // - 0 = 2. The tests below count on these three cases.
        exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, OrderNo, BillCode, CLCode, Amount, AmountExec, CusText5) Values "
                            "(1, 1, 'CG-1', 'M1', 4, 4, ''), (2, 2, 'CG-1', 'M2', 5, 1, '张三'), "
                            "(3, 1, 'CG-2', 'M3', 2, 0, '')"));
    }
    static QStringList codes(vgrid::FlexGrid* g) { return column(g, "Code"); }
    // The row is made current before the mouse event. The click point comes from visualRect in
    // viewport coordinates, so the window must already be shown and laid out.
    static void dblClickRow(vgrid::FlexGrid* g, int row) {
        g->SetRow(row);
        g->Select(row, 1);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
    }
    static void find(dlgRelOrder& p) { p.tbrPropEx->findChild<QAction*>(QStringLiteral("Find"))->trigger(); }
};

TEST_P(RelPickerTest, AReceiptsPickerListsTheVendorsOrdersAndTakesOrdersAndLinesByDoubleClick) {
    auto w = open(31);
    ASSERT_TRUE(w);
    w->CtrlItems()->SetControlText(QStringLiteral("Vender"), QStringLiteral("V1"));
    bool ran = false;
    // Stays -1 unless an order window really opens, so the check at the end also catches a view
    // that never happened.
    long viewedMode = -1;
    QString viewedCode;
    // Stands in for running a dialog modally and is entered twice, once for the picker and again,
    // nested, when ProcSeeOrder opens the order. The order window is told apart first; its mode
    // and number are copied out and it is never shown.
    mdlLinks::Records().runModal = [&](QDialog& d) {
        if (auto* viewed = dynamic_cast<dlgOrder*>(&d)) {
            viewedMode = viewed->SeeMode();
            viewedCode = viewed->Order() ? viewed->Order()->Code : QString();
            return;
        }
        auto* p = dynamic_cast<dlgRelOrder*>(&d);
        // A failed ASSERT leaves only this lambda, not the test. That is why ran is set after it
        // and checked once ProcRelOrder returns.
        ASSERT_TRUE(p);
        ran = true;
        p->show();
        QApplication::processEvents();
        EXPECT_EQ(p->windowTitle(), QStringLiteral("相关订单"));
        // The first list has no date range though the pickers show the last 30 days.
        EXPECT_EQ(codes(p->grdPage), (QStringList{QStringLiteral("CG-1"), QStringLiteral("CG-2")}));
        EXPECT_EQ(p->dtpEnd[0]->date(), QDate::currentDate());
        ASSERT_TRUE(p->LinesPaneShown()) << p->SubGridType() << " " << p->TableSub().toStdString();
        // The lines of the chosen order, executed ones too; the user's own lines coloured.
        p->grdPage->SetRow(p->grdPage->FixedRows());
        // Moving the current row is enough to load the lines; no click is sent. Pending events are
        // run before the lines grid is read.
        QApplication::processEvents();
        EXPECT_EQ(column(p->grdProp, "CLCode"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
        const int r2 = p->grdProp->FixedRows() + 1;
        EXPECT_EQ(p->grdProp->Cell(vgrid::CellSetting::BackColor, r2, 1).toLongLong(), 0xFF80);
        EXPECT_NE(p->grdProp->Cell(vgrid::CellSetting::BackColor, r2 - 1, 1).toLongLong(), 0xFF80);
        // Double-click a line: only that line's open quantity comes over.
        dblClickRow(p->grdProp, r2);
        EXPECT_EQ(column(w->grdPage, "CLCode"), QStringList{QStringLiteral("M2")});
        // M2 was ordered at 5 with 1 executed, so 4 comes over, not the ordered 5.
        EXPECT_EQ(column(w->grdPage, "Amount"), QStringList{QStringLiteral("4")});
        // Double-click the second order: all of its open lines.
        dblClickRow(p->grdPage, p->grdPage->FixedRows() + 1);
        // The lines of CG-2 join the M2 already taken; a second pick does not replace the first.
        EXPECT_EQ(column(w->grdPage, "CLCode"), (QStringList{QStringLiteral("M2"), QStringLiteral("M3")}));
        // Dates: only orders of that day.
        p->dtpStart[0]->setDate(QDate(2024, 5, 20));
        // With both ends on the 20th, CG-2 billed at 09:00 is still found, so the end date takes
        // in its whole day. CG-1 of the 1st drops out, and CG-3 of the same day belongs to V2.
        p->dtpEnd[0]->setDate(QDate(2024, 5, 20));
        find(*p);
        EXPECT_EQ(codes(p->grdPage), QStringList{QStringLiteral("CG-2")});
        // A condition row (the number column), exact or with the fuzzy box.
        p->dtpStart[0]->setDate(QDate(2024, 1, 1));
        // The row that holds a field is looked up by its fieldKey among the visible rows, so the
        // test does not depend on their order.
        int codeRow = -1;
        for (int i = 0; i < 6; ++i)
            if (!p->cmbField[i]->isHidden() && p->cmbField[i]->property("fieldKey").toString() == QLatin1String("Code"))
                codeRow = i;
        ASSERT_GE(codeRow, 0);
        EXPECT_EQ(p->lblField[size_t(codeRow)]->text(), QStringLiteral("单据编号"));
        // "G-1" is only a part of CG-1: the exact search finds nothing, while the fuzzy one finds
        // CG-1 and not CG-2.
        p->cmbField[size_t(codeRow)]->setEditText(QStringLiteral("G-1"));
        find(*p);
        EXPECT_TRUE(codes(p->grdPage).isEmpty());
        // Clicked near the left edge, where the box itself is: a check box reacts only over its
        // box and text, which may end before the middle of a wide widget.
        QTest::mouseClick(p->chkSqlLike, Qt::LeftButton, {}, QPoint(4, p->chkSqlLike->height() / 2));
        find(*p);
        EXPECT_EQ(codes(p->grdPage), QStringList{QStringLiteral("CG-1")});
        // The search keeps the caller's kind: still the vendor's purchase orders.
        EXPECT_EQ(p->RelOrderType(), 1);
        // View the listed order.
        p->grdPage->Select(p->grdPage->FixedRows(), 1);
        // CG-1 is the only row left after the fuzzy search, so the first row is the order the
        // outer checks expect to see viewed.
        p->ProcSeeOrder();
        p->close();
    };
    w->ProcRelOrder(0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(viewedMode, 1);
    EXPECT_EQ(viewedCode, QStringLiteral("CG-1"));
}

// One picker is used twice, first for a receipt of V1 and then for a bare table, to show that the
// second set-up leaves nothing of the first.
TEST_P(RelPickerTest, ARecordInputWindowsShowingListsItsTableWithoutALinesPane) {
    dlgRelOrder p;
    p.Init(QStringLiteral("V1"), QString(), 31, 124, nullptr);
    p.show();
    QApplication::processEvents();
    // The lines pane has to be there first, or its absence after InitRel would prove nothing.
    EXPECT_TRUE(p.LinesPaneShown());
    p.InitRel(QStringLiteral("JXC_Order"), QStringLiteral("BillDate"), 124, nullptr);
    p.LoadRelOrder();
    EXPECT_FALSE(p.LinesPaneShown());
    EXPECT_EQ(p.SubGridType(), 0);
    // All three orders, CG-3 of V2 among them: the vendor given to Init no longer narrows the
    // list.
    EXPECT_EQ(codes(p.grdPage).size(), 3);
    p.close();
}

TEST_P(RelPickerTest, AConditionRowsButtonTakesTheVendorPickedInTheVendorList) {
    exec(QStringLiteral("Insert Into Pub_VenGroup (ID, ParentID, OrderNo, Code, Name) Values (71, 0, 1, 'G71', '五金')"));
    // The name is V1 because orders store the vendor's name. The code differs from it, so the
    // check below shows which of the two the button brings back.
    exec(QStringLiteral("Insert Into Pub_Vender (ID, GroupID, Code, Name) Values (71, 71, 'GYS71', 'V1')"));
    dlgRelOrder p;
    p.Init(QStringLiteral("V1"), QString(), 31, 124, nullptr);
    p.show();
    QApplication::processEvents();
    int vendorRow = -1;
    for (int i = 0; i < 6; ++i)
        if (!p.cmbField[i]->isHidden() && p.cmbField[i]->property("fieldKey").toString() == QLatin1String("Vender"))
            vendorRow = i;
    ASSERT_GE(vendorRow, 0);
    QPushButton* button = p.cmdField[size_t(vendorRow)];
    ASSERT_FALSE(button->isHidden());
    // The script is set up before the click because the vendor list is modal: the click may not
    // return until the list closes, so the picking has to be done from inside.
    vrtest::ModalScript pick("dlgCustomer", [&](QWidget* win) {
        auto* list = qobject_cast<frmDocument*>(win);
        ASSERT_TRUE(list);
        // A fatal failure inside the helper would return only from the helper; the wrapper stops
        // the script before it picks a row from the wrong group.
        ASSERT_NO_FATAL_FAILURE(picktest::ChooseGroup(*list, QStringLiteral("五金")));
        picktest::PickRow(win, "Code", QStringLiteral("GYS71"));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(20);
    pick.stop();
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(p.cmbField[size_t(vendorRow)]->currentText(), QStringLiteral("V1"));
    // Find applies the date pickers, which start out on the last 30 days, so the start is moved
    // back to reach the orders of May 2024.
    p.dtpStart[0]->setDate(QDate(2024, 1, 1));
    find(p);
    EXPECT_EQ(codes(p.grdPage), (QStringList{QStringLiteral("CG-1"), QStringLiteral("CG-2")}));
    p.close();
}

TEST_P(RelPickerTest, InsertingAStockOrderFromThePopupReadsTheLinesOfItsOwnKind) {
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, Vender, FlagF, FlagE, TotalPrice, YSFMoney, YTMoney, "
                        "YUSFK, BillDate) Values (1, 'RK-1', 31, 'V1', 0, 0, 10, 0, 0, 0, '2024-05-01 00:00:00')"));
    // M7 is stored only in the receipts' line table, so it can arrive only if the lines are read
    // from there. Its open quantity is 6 - 1 = 5.
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, Amount, AmountExec) Values "
                        "(11, 1, 'RK-1', 'M7', 6, 1)"));
    auto w = open(33);
    ASSERT_TRUE(w);
    dlgRelOrder p;
    // The picker is given the return window as the target of the insert. The window is declared
    // first and so outlives the picker that points to it.
    p.Init(QStringLiteral("V1"), QString(), 33, 125, w.get());
    p.show();
    QApplication::processEvents();
    ASSERT_EQ(codes(p.grdPage), QStringList{QStringLiteral("RK-1")});
    p.grdPage->Select(p.grdPage->FixedRows(), 1);
    p.RunPopupCommand(1); // "插入订单"
    EXPECT_EQ(column(w->grdPage, "CLCode"), QStringList{QStringLiteral("M7")});
    EXPECT_EQ(column(w->grdPage, "Amount"), QStringList{QStringLiteral("5")});
    p.close();
}

VR_INSTANTIATE_DB_TEST(RelPickerTest);

} // namespace
