// Lines taken from earlier orders into the order window, on both engines: open quantities, the
// temporary IDs, duplicate refusals, fee lines from headers and payment requests, the production
// kinds, the reference command's partner checks and hint, and the referenced mark after the save.
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_rel_order.h"

#include <QAction>

namespace {

using ordertest::OrderFormTest;

// Seeds three purchase orders with different open quantities, which the tests then pull into order
// windows of several kinds.
class RelLinesTest : public OrderFormTest {
protected:
    // The last numbers in each line call are the ordered and the executed amount, and their
    // difference is what can still be taken: 6, 0 and 2 on CG-1, 3 on CG-2, nothing on CG-3.
    void SetUp() override {
        OrderFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 1; i <= 4; ++i)
            exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, CostPrice) Values (?, ?, ?, 0)"),
                 {i, QStringLiteral("M%1").arg(i), QStringLiteral("货品%1").arg(i)});
        exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, Vender, CheckFlag, FlagE, FlagF, TotalPrice, "
                            "BillDate) Values (1, 'CG-1', 1, 'V1', 1, 0, 0, 100, '2024-05-01 00:00:00'), "
                            "(2, 'CG-2', 1, 'V1', 1, 0, 0, 50, '2024-05-02 00:00:00'), "
                            "(3, 'CG-3', 1, 'V1', 1, 0, 0, 10, '2024-05-03 00:00:00')"));
        line(1, "CG-1", "M1", 10, 4);
        line(2, "CG-1", "M2", 5, 5);
        line(3, "CG-1", "M3", 2, 0);
        line(4, "CG-2", "M4", 3, 0);
        line(5, "CG-3", "M1", 1, 1);
        // A stored line with a negative ID: temporary IDs go below it.
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount) Values (-7, 'RK-0', 'M1', 1)"));
    }
    // The ID doubles as OrderNo, so both sort the same way. Price is fixed at 2 and the line is
    // left unchecked, though its header has CheckFlag 1.
    void line(int id, const char* bill, const char* code, double amount, double exec_) {
        exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, OrderNo, BillCode, CLCode, CLName, Amount, AmountExec, Price, "
                            "CheckFlag) Values (?, ?, ?, ?, ?, ?, ?, 2, 0)"),
             {id, id, QString::fromLatin1(bill), QString::fromLatin1(code), QStringLiteral("货品"), amount, exec_});
    }
    // Renders the grid as one string, cells joined by a bar and rows by a semicolon. The pseudo
    // key @ID reads the ID from the row's record instead of a cell; a dash means the row has no
    // record, a question mark that the column doesn't exist.
    static QString rows(dlgOrder& w, const char* keys) {
        QStringList out;
        const QStringList k = QString::fromLatin1(keys).split(QLatin1Char(','));
        for (int r = w.grdPage->FixedRows(); r < w.grdPage->Rows(); ++r) {
            QStringList cells;
            for (const QString& key : k) {
                if (key == QLatin1String("@ID")) {
                    RowRecordPtr rec = mdlGridEx::RowRecordOf(w.grdPage, r);
                    cells << (rec ? QString::number(rec->ID) : QStringLiteral("-"));
                } else {
                    const int c = w.grdPage->ColIndex(key);
                    cells << (c < 0 ? QStringLiteral("?") : w.grdPage->TextMatrix(r, c));
                }
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }
    // A grid of picked orders as the picker hands it over.
    std::unique_ptr<vgrid::FlexGrid> picked(const QList<QPair<QString, int>>& orders) {
        auto g = std::make_unique<vgrid::FlexGrid>();
        g->SetCols(3);
        g->SetFixedRows(1);
        g->SetRows(int(orders.size()) + 1);
        g->SetColKey(1, QStringLiteral("Code"));
        g->SetColKey(2, QStringLiteral("OrderType"));
        // List box mode lets several separate rows be selected at once, so it is set before the
        // loop marks each one.
        g->SetSelectionMode(vgrid::SelMode::ListBox);
        for (int i = 0; i < orders.size(); ++i) {
            g->SetTextMatrix(i + 1, 1, orders[i].first);
            g->SetTextMatrix(i + 1, 2, QString::number(orders[i].second));
            g->SetIsSelected(i + 1, true);
        }
        return g;
    }
};

// Follows the temporary IDs over several calls on one window and separates a refusal from an order
// that simply has nothing left.
TEST_P(RelLinesTest, AWholeOrderBringsItsOpenQuantitiesOnceWithTemporaryIDsBelowTheTables) {
    auto w = open(31);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->InsertMtlByRelOrder(QStringLiteral("CG-1"), 1));
    // M1 brings 10 - 4 = 6, M2 is fully executed and left out, and M3 brings 2. The smallest
    // stored ID is -7, so the new lines get -8 and -9.
    EXPECT_EQ(rows(*w, "CLCode,Amount,RelBillCode,@ID"), QStringLiteral("M1|6|CG-1|-8;M3|2|CG-1|-9"));
    EXPECT_TRUE(w->Order()->HasRelOrder);
    EXPECT_EQ(boxes().Count(), 0);
    // Again: refused, nothing added.
    EXPECT_FALSE(w->InsertMtlByRelOrder(QStringLiteral("CG-1"), 1));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("不能重复引用单据！"));
    // A later call counts down from the table's smallest ID again.
    EXPECT_TRUE(w->InsertMtlByRelOrder(QStringLiteral("CG-2"), 1));
    // M4 gets -8 although M1 already has it: nothing was saved in between, so the table's smallest
    // ID is still -7. Temporary IDs are therefore unique within one call only and can't identify a
    // row in the whole grid.
    EXPECT_EQ(rows(*w, "CLCode,@ID"), QStringLiteral("M1|-8;M3|-9;M4|-8"));
    // The row record is held as a base type; the cast yields null if the row carries anything but
    // a goods line, which the assertion catches.
    auto* line = dynamic_cast<clsMtl*>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->Rows() - 1).get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->RelOrderType, 1);
    EXPECT_EQ(line->UnAmountExec, 3);
    // An order whose lines are all executed adds nothing and says nothing.
    boxes().Clear();
    // The result is true although no row is added: false stands for a refusal, not for an empty
    // result.
    EXPECT_TRUE(w->InsertMtlByRelOrder(QStringLiteral("CG-3"), 1));
    EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), 3);
    EXPECT_EQ(boxes().Count(), 0);
}

// The steps build on one another in a single window, so their order matters: a refusal needs the
// line that an earlier step put there.
TEST_P(RelLinesTest, LinesTakenOneByOneRefuseAGoodsCodeAlreadyThereAndThenTheWholeOrder) {
    auto w = open(31);
    ASSERT_TRUE(w);
    // An empty code with ID 0 asks for the whole order. It is refused once any line of that order
    // is in the grid, while a different goods code of the same order is still accepted.
    struct Step {
        const char* code;
        long id;
        bool ok;
        const char* message;
    } steps[] = {{"M1", 1, true, ""},
                 {"M1", 1, false, "不能重复引用商品资料！"},
                 {"M3", 3, true, ""},
                 {"", 0, false, "不能重复引用单据！"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        // Clears the last prompt so that a step expecting no message doesn't see the one from the
        // step before.
        boxes().Clear();
        EXPECT_EQ(w->InsertMtlByRelOrder(QStringLiteral("CG-1"), 1, QString::fromLatin1(s.code), s.id), s.ok);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(s.message));
    }
    EXPECT_EQ(rows(*w, "CLCode,Amount"), QStringLiteral("M1|6;M3|2"));
}

// The same entry point yields goods lines for a stock order and fee lines for a payment window;
// each block opens its own window so the grids start empty.
TEST_P(RelLinesTest, PickedOrdersBecomeGoodsLinesOrFeeLinesByTheWindowsKind) {
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, Vender, TotalPrice, YSFMoney, YTMoney, YUSFK, "
                        "BillDate, Remark) Values (1, 'RK-1', 31, 'V1', 100, 30, 10, 5, '2024-05-01 00:00:00', '首批'), "
                        "(2, 'RK-2', 31, 'V1', 40, 0, 0, 0, '2024-05-02 00:00:00', '')"));
    exec(QStringLiteral("Insert Into JXC_SQD (ID, Code, OrderType, Vender) Values (1, 'FS-1', 101, 'V1')"));
    // The request refers to RK-2, so picking FS-1 has to lead to that receipt and not to the
    // request itself.
    exec(QStringLiteral("Insert Into JXC_SQDetail (ID, BillCode, RelBillCode, RelOrderType, WSFMoney, BCSFMoney) Values "
                        "(1, 'FS-1', 'RK-2', 31, 40, 40)"));
    {
        SCOPED_TRACE("goods kind");
        auto w = open(31);
        ASSERT_TRUE(w);
        auto g = picked({{QStringLiteral("CG-1"), 1}, {QStringLiteral("CG-2"), 1}});
        EXPECT_TRUE(w->InsertRelOrderInfo(g.get()));
        // Lines come in the order the documents were picked, and the fully executed M2 is missing
        // here as well.
        EXPECT_EQ(rows(*w, "CLCode,RelBillCode"), QStringLiteral("M1|CG-1;M3|CG-1;M4|CG-2"));
    }
    {
        SCOPED_TRACE("fee kind");
        auto w = open(71);
        ASSERT_TRUE(w);
        auto g = picked({{QStringLiteral("RK-1"), 31}, {QStringLiteral("FS-1"), 101}});
        EXPECT_TRUE(w->InsertRelOrderInfo(g.get()));
        // The receipt's open money (100 - 5 - 30 - 10), what was paid with the advance, and the request's order.
        EXPECT_EQ(rows(*w, "RelBillCode,WSFMoney,BCSFMoney"), QStringLiteral("RK-1|55|;RK-2|40|"));
        // Takes just the first row. Its YSFMoney of 35 is the 30 already paid plus the advance of
        // 5.
        EXPECT_EQ(rows(*w, "RelTotalPrice,YSFMoney,Remark").section(QLatin1Char(';'), 0, 0),
                  QStringLiteral("100|35|首批"));
        auto* fee = dynamic_cast<clsFee*>(mdlGridEx::RowRecordOf(w->grdPage, w->grdPage->FixedRows()).get());
        ASSERT_TRUE(fee);
        EXPECT_EQ(fee->RelOrderType, 31);
        boxes().Clear();
        auto again = picked({{QStringLiteral("RK-1"), 31}, {QStringLiteral("FS-1"), 101}});
        EXPECT_TRUE(w->InsertRelOrderInfo(again.get()));
        // One prompt per picked document shows that a refusal doesn't stop the next one from being
        // tried. The call still returns true, unlike InsertMtlByRelOrder, so callers can't detect
        // duplicates from its result.
        EXPECT_EQ(boxes().Count(), 2);
        EXPECT_EQ(w->grdPage->Rows() - w->grdPage->FixedRows(), 2);
    }
    {
        SCOPED_TRACE("production kind");
        // The plan is seeded without lines of its own, so the row expected below can only come
        // from its header.
        exec(QStringLiteral("Insert Into SC_JHD (ID, Code, OrderType, TotalPrice, YUSFK, YSFMoney, YTMoney, Remark) Values "
                            "(1, 'JH-1', 4701, 20, 0, 0, 0, '计划')"));
        auto w = open(4702);
        ASSERT_TRUE(w);
        auto g = picked({{QStringLiteral("JH-1"), 4701}});
        EXPECT_TRUE(w->InsertRelOrderInfo(g.get()));
        EXPECT_EQ(rows(*w, "RelBillCode,Remark"), QStringLiteral("JH-1|计划"));
    }
}

// Replaces the modal run with a probe that notes what the picker was given, so each case shows
// whether it opened and with which kind and hint.
TEST_P(RelLinesTest, TheReferenceCommandChecksThePartnerAndHandsThePickerItsKindAndHint) {
    // A receipt needs a vendor when the hint is 0, but hint 32 opens the picker without one. Kind
    // 1 opens with no partner at all, and kind 61 has nothing to refer to. With the special
    // caption on the button, hint 0 turns into 9.
    struct Case {
        long kind;
        const char* vender;
        const char* customer;
        long hint;
        const char* caption; // the reference button's caption ("" as shipped)
        const char* message;
        long pickerHint; // -2: the picker was not opened
    } cases[] = {
        {31, "", "", 0, "", "请选择供应商！", -2},
        {31, "V1", "", 0, "", "", 0},
        {31, "", "", 32, "", "", 32},
        {31, "V1", "", 0, "引用采购申请单", "", 9},
        {1, "", "", 0, "", "", 0},
        {41, "", "", 0, "", "请选择客户！", -2},
        {1, "", "", 2, "", "", 2},
        {61, "", "", 0, "", "该类型单据无相关单据信息", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.hint << " " << c.caption);
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        // Guards against a window that has no header controls, since the partner texts are set for
        // every kind in the table.
        if (w->CtrlItems()) {
            w->CtrlItems()->SetControlText(QStringLiteral("Vender"), QString::fromUtf8(c.vender));
            w->CtrlItems()->SetControlText(QStringLiteral("Customer"), QString::fromUtf8(c.customer));
        }
        // Has to happen before the command runs, because the hint is derived from the caption at
        // that moment.
        if (*c.caption) w->ToolButton(QStringLiteral("relorder"))->setText(QString::fromUtf8(c.caption));
        long seenHint = -2, seenKind = 0;
        // A real modal loop would block the test. The probe captures this round's variables by
        // reference, so it is installed anew for each case.
        mdlLinks::Records().runModal = [&](QDialog& d) {
            auto* p = dynamic_cast<dlgRelOrder*>(&d);
            ASSERT_TRUE(p);
            seenHint = p->RelOrderType();
            seenKind = p->OrderType();
        };
        boxes().Clear();
        w->ProcRelOrder(c.hint);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message));
        // -2 is the starting value and survives only if the probe never ran, which keeps "not
        // opened" apart from a real hint of 0.
        EXPECT_EQ(seenHint, c.pickerHint);
        if (c.pickerHint != -2) {
            EXPECT_EQ(seenKind, c.kind);
        }
    }
}

// Goes the full way from taking the lines to saving, then reads the tables to see the effect on
// the source order.
TEST_P(RelLinesTest, AnOrderTakenInFullShowsAsReferencedAfterTheSave) {
    // The warehouse chosen in the window below must exist under this name.
    exec(QStringLiteral("Insert Into JXC_CK (ID, Name) Values (90, '总库')"));
    auto w = open(31);
    ASSERT_TRUE(w);
    w->CtrlItems()->SetControlText(QStringLiteral("Vender"), QStringLiteral("V1"));
    w->CtrlItems()->SetControlText(QStringLiteral("InCK"), QStringLiteral("总库"));
    // CG-2 has a single line with all 3 pieces open, so this one call uses up the order
    // completely.
    ASSERT_TRUE(w->InsertMtlByRelOrder(QStringLiteral("CG-2"), 1));
    // On failure the last prompt is printed, as it is where the window explains a refused save.
    ASSERT_TRUE(w->ProcSaveOrder(false)) << boxes().LastPrompt().toStdString();
    auto rs = conn().OpenRecordset(QStringLiteral("Select FlagF From JXC_Order Where Code='CG-2'"));
    ASSERT_TRUE(rs && !rs->EOF_());
    // FlagF was seeded as 0, so the 1 comes from the save.
    EXPECT_EQ(rs->Value(0).toInt(), 1);
    // Checks the other end of the link: the stored line keeps the code of the order it was taken
    // from.
    auto lines = conn().OpenRecordset(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where RelBillCode='CG-2'"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->Value(0).toInt(), 1);
}

VR_INSTANTIATE_DB_TEST(RelLinesTest);

} // namespace
