// Editing an order's lines in the detail grid: which cells open, what a typed value does to the
// line, its computed cells and the totals, and the questions and refusals on the way.
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_type_set.h"
#include "data/modal_script.h"
#include "order_lines_fixture.h"
#include "stock/mtl_stock.h"

#include <QDateTimeEdit>
#include <QLabel>

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, to which the
// TEST_P bodies below and the instantiation at the end are tied.
class OrderLinesEdit : public linestest::OrderLinesTest {};

// The grid's check of a typed text as it runs when an editor closes (for cells whose editor is a
// list); the cell takes the text unless the handler refused it.
bool validate(dlgOrder& w, int row, const char* key, const QString& text) {
    vgrid::FlexGrid* g = w.grdPage;
    const int col = g->ColIndex(QString::fromLatin1(key));
    // The cell is made current before the edit text is set, so the handler finds the same state as
    // when a user leaves the editor there.
    g->SetRow(row);
    g->SetCol(col);
    g->SetEditText(text);
    bool cancel = false;
    w.grdPage_ValidateEdit(row, col, cancel);
    // Reads the text back from the grid instead of using the argument, because the handler may
    // have replaced it: a list entry such as "编辑..." ends up as the chosen name or as an empty
    // cell.
    if (!cancel) g->SetTextMatrix(row, col, g->EditText());
    return !cancel;
}

// Asks only the BeforeEdit handler and starts no editor. A cell counts as open when the handler
// leaves cancel at false.
bool opens(dlgOrder& w, int row, const char* key) {
    bool cancel = false;
    w.grdPage_BeforeEdit(row, w.grdPage->ColIndex(QString::fromLatin1(key)), cancel);
    return !cancel;
}

TEST_P(OrderLinesEdit, EditableCellsFollowTheLineModelAndASavedLine) {
    auto sale = open(41);
    ASSERT_TRUE(sale);
    sale->InsertMtl(item(QStringLiteral("A1"), 5, 10));
    const int row = first(*sale);
    struct Case {
        const char* key;
        bool open, openWhenSaved;
    };
    // The second flag is the answer for a line already saved. Price, code and amount cells then
    // close, while quantity, remark and discount stay open. The first three are closed in both
    // states.
    const Case cases[] = {{"CLName", false, false}, {"XHType", false, false}, {"SumJF", false, false},
                          {"SumP", true, false},    {"Price", true, false},   {"CLCode", true, false},
                          {"Amount", true, true},   {"Remark", true, true},   {"Agio", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(opens(*sale, row, c.key), c.open) << c.key;
    // The flag is set straight on the line record, so the saved state is reached without a real
    // save.
    lineAt(*sale, row)->IsSaved = true;
    for (const Case& c : cases)
        EXPECT_EQ(opens(*sale, row, c.key), c.openWhenSaved) << c.key;
    // IsSaved is still set here. Amount was open for this saved line a moment ago, so the refusal
    // below can only come from the type.
    lineAt(*sale, row)->MtlType = 2; // a room's quantity stays
    EXPECT_FALSE(opens(*sale, row, "Amount"));

    auto payment = open(71);
    payment->ProcAddDelFee(2);
    for (const char* key : {"RelBillCode", "RelBillDate", "WSFMoney", "BCSFMoney"})
        EXPECT_TRUE(opens(*payment, first(*payment), key)) << key;
    // A closed cell is refused silently; none of the checks above may raise a message box.
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

TEST_P(OrderLinesEdit, TypedValuesTakeTheirLeadingNumberAndTheLineAndTotalsFollow) {
    auto w = open(41);
    ASSERT_TRUE(w);
    w->InsertMtl(item(QStringLiteral("A1"), 5, 10));
    const int row = first(*w);
    struct Case {
        const char* key;
        const char* typed;
        const char* shown;
        const char* sumP; // the line's amount afterwards
    };
    // The rows build on each other, starting from quantity 1 at price 10. 3 x 10 = 30, then 3 x 12
    // = 36, half of that at Agio 0.5, and 36 x 1.1 = 39.6 with Cess 10. Quantity 2 gives 2 x 12 x
    // 1.1 = 26.4. A typed SumP of 0 is not taken, whereas 24.2 is kept and changes the price.
    // Reordering or inserting a row changes the expected values after it.
    const Case cases[] = {
        {"Amount", "3kg", "3", "30"}, {"OriginPrice", " 12abc", "12", "36"}, {"Agio", "0.5", "0.5", "18"},
        {"Agio", "1", "1", "36"},     {"Cess", "10", "10", "39.6"},          {"Amount", "abc", "0", "0"},
        {"Amount", "2", "2", "26.4"}, {"SumP", "0", "26.4", "26.4"},         {"SumP", "24.2", "24.2", "24.2"},
        {"Cess", "", "0", "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.typed);
        typeInto(w->grdPage, row, QString::fromLatin1(c.key), QString::fromUtf8(c.typed));
        EXPECT_EQ(cell(*w, row, c.key), QString::fromUtf8(c.shown));
        EXPECT_EQ(cell(*w, row, "SumP"), QString::fromUtf8(c.sumP));
        // The order has a single line, so the total must equal that line's amount after every
        // step.
        EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumP"))),
                  QString::fromUtf8(c.sumP));
    }
    const MtlPtr line = lineAt(*w, row);
    EXPECT_DOUBLE_EQ(line->Amount, 2);
    // Worked back from the typed amount: 24.2 / 1.1 / 2 = 11. The divisions may leave a rounding
    // remainder, hence the tolerance.
    EXPECT_NEAR(line->Price(), 11, 1e-9);
    EXPECT_TRUE(w->IsChanged());
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

TEST_P(OrderLinesEdit, UnchangedTextChangesNothingAndAColumnWithoutARuleShowsWhatTheLineHolds) {
    // The column is configured before the window opens, because the grid takes its columns from
    // that configuration.
    addColumn(9, "Price1");
    auto w = open(41);
    ASSERT_TRUE(w);
    w->InsertMtl(item(QStringLiteral("A1"), 5, 10));
    const int row = first(*w);
    // The same text again recomputes nothing, not even the totals.
    const int sumCol = w->grdSum->ColIndex(QStringLiteral("SumP"));
    // No calculation can produce this text, so it survives only if the total cell is not written
    // at all. Comparing numbers would miss a recalculation that gives the same result.
    w->grdSum->SetTextMatrix(0, sumCol, QStringLiteral("marker"));
    // The inserted line already has quantity 1, so this is the unchanged text.
    typeInto(w->grdPage, row, QStringLiteral("Amount"), QStringLiteral("1"));
    EXPECT_EQ(w->grdSum->TextMatrix(0, sumCol), QStringLiteral("marker"));
    EXPECT_EQ(cell(*w, row, "SumP"), QStringLiteral("10"));

    // A plain field takes the typed value in the line (what the save writes) and in number form.
    typeInto(w->grdPage, row, QStringLiteral("Price1"), QStringLiteral("8元"));
    EXPECT_EQ(cell(*w, row, "Price1"), QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(lineAt(*w, row)->Price1, 8);
    // A computed column comes back to the line's value.
    typeInto(w->grdPage, row, QStringLiteral("SumHK"), QStringLiteral("999"));
    EXPECT_EQ(cell(*w, row, "SumHK"), QStringLiteral("10"));
    EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumHK"))), QStringLiteral("10"));
}

TEST_P(OrderLinesEdit, TheGoodsCodeCellReloadsTheGoodsOrEmptiesAnUnknownCode) {
    goods(1, QStringLiteral("BEARING-01"), QStringLiteral("轴承一"), 4, 9);
    goods(2, QStringLiteral("BEARING-012"), QStringLiteral("轴承十二"), 6, 15);
    auto w = open(41);
    ASSERT_TRUE(w);
    clsMtl typed = item(QStringLiteral("BEARING-01"), 4, 9);
    // A quantity other than 1, so that the 1 expected after the code change shows that the line
    // was loaded afresh and did not keep its 7.
    typed.Amount = 7;
    w->InsertMtl(typed);
    const int row = first(*w);
    // Differs only after the ninth character: still another goods item.
    typeInto(w->grdPage, row, QStringLiteral("CLCode"), QStringLiteral("BEARING-012"));
    EXPECT_EQ(lineAt(*w, row)->Code, QStringLiteral("BEARING-012"));
    EXPECT_EQ(cell(*w, row, "CLName"), QStringLiteral("轴承十二"));
    EXPECT_EQ(cell(*w, row, "Amount"), QStringLiteral("1"));
    EXPECT_EQ(cell(*w, row, "SumP"), QStringLiteral("15"));

    // Unknown and nothing in the code list: the cell and the line's code are emptied.
    vrtest::ModalScript none("popBillCode", [](QWidget* pop) { QTest::keyClick(pop, Qt::Key_Escape); });
    typeInto(w->grdPage, row, QStringLiteral("CLCode"), QStringLiteral("无此货"));
    EXPECT_EQ(cell(*w, row, "CLCode"), QString());
    EXPECT_TRUE(lineAt(*w, row)->Code.isEmpty());
    EXPECT_EQ(none.shown, 0);
}

TEST_P(OrderLinesEdit, UnitsConvertWithARuleAndAskWithoutOne) {
    // One 打 is 12 个. The rule has to be in the table before InitSysParms runs, and both come
    // before the window opens.
    exec(QStringLiteral(
        "Insert Into Sys_UnitTran (ID, Name, BaseUnit, XS, OrderNo) Values (901, '打', '个', 12, 90)"));
    mdlSystem::InitSysParms();
    auto w = open(41);
    ASSERT_TRUE(w);
    clsMtl box = item(QStringLiteral("A1"), 0, 24);
    box.Unit = QStringLiteral("打");
    w->InsertMtl(box);
    const int row = first(*w);
    ASSERT_TRUE(validate(*w, row, "Amount", QStringLiteral("2")));
    ASSERT_TRUE(validate(*w, row, "Unit", QStringLiteral("个")));
    // Going to the smaller unit multiplies the quantity and divides the price by 12: 2 at 24
    // becomes 24 at 2. The amount stays 48, and no question is asked because a rule exists.
    EXPECT_DOUBLE_EQ(lineAt(*w, row)->Amount, 24);
    EXPECT_DOUBLE_EQ(lineAt(*w, row)->OriginPrice(), 2);
    EXPECT_EQ(cell(*w, row, "SumP"), QStringLiteral("48"));
    EXPECT_EQ(boxes().Count(), 0);

    // No comes first because it leaves the unit at 个. After Yes the line holds 箱, and the same
    // text would no longer be a change from 个 to 箱.
    for (int answer : {vbNo, vbYes}) {
        boxes().Queue({answer});
        const bool taken = validate(*w, row, "Unit", QStringLiteral("箱"));
        EXPECT_EQ(taken, answer == vbYes);
        EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("不支持单位个 到 箱换算")));
        EXPECT_EQ(lineAt(*w, row)->Unit, answer == vbYes ? QStringLiteral("箱") : QStringLiteral("个"));
        // Without a factor there is nothing to convert by, so the quantity stays 24 even when the
        // new unit is accepted.
        EXPECT_DOUBLE_EQ(lineAt(*w, row)->Amount, 24);
    }
}

TEST_P(OrderLinesEdit, AReferencedQuantityAboveTheOpenQuantityIsAskedForByKind) {
    struct Case {
        long kind;
        const char* question; // empty: not asked
    };
    const Case cases[] = {{41, "您输入的出库数量[6]已超出该订单的未执行数量[5]您确认保存吗？"},
                          {31, "您输入的入库数量[6]已超出该订单的未执行数量[5]您确认保存吗？"},
                          {51, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        w->InsertMtl(item(QStringLiteral("A1"), 1, 1));
        const int row = first(*w);
        // These two fields make the line look as if it came from another order with 5 still open;
        // no such order has to exist in the database. The typed 6 is just above that limit.
        lineAt(*w, row)->RelBillCode = QStringLiteral("XD-1");
        lineAt(*w, row)->UnAmountExec = 5;
        // No must come before Yes. A refusal puts the cell back to 1, so typing 6 again is a real
        // change; after Yes the cell would already hold 6 and nothing would be checked.
        for (int answer : {vbNo, vbYes}) {
            boxes().Clear();
            boxes().Queue({answer});
            typeInto(w->grdPage, row, QStringLiteral("Amount"), QStringLiteral("6"));
            const bool asked = *c.question != 0;
            EXPECT_EQ(boxes().LastPrompt(), asked ? QString::fromUtf8(c.question) : QString());
            const bool kept = !asked || answer == vbYes;
            EXPECT_EQ(cell(*w, row, "Amount"), kept ? QStringLiteral("6") : QStringLiteral("1"));
            EXPECT_DOUBLE_EQ(lineAt(*w, row)->Amount, kept ? 6 : 1);
            // A kind that does not ask has taken the 6 in the first round, so a second round would
            // only type unchanged text.
            if (!asked) break;
        }
    }
}

TEST_P(OrderLinesEdit, CostAndListPricesFollowEachOtherByDirectionExceptInSalesReturns) {
    // The kinds tested below do not all use the same column group, so both price columns are added
    // to each of the three.
    for (int g : {5, 6, 9}) {
        addColumn(g, "CostPrice");
        addColumn(g, "CJPrice");
    }
    struct Case {
        // The kind decides the direction of the goods, and with it which of the two prices follows
        // the typed one.
        long kind;
        const char* key;
        double cost, origin; // after typing 8 over a line at cost 5, list 10
    };
    const Case cases[] = {
        {31, "CJPrice", 8, 10},                           // incoming: the discounted price is the cost
        {31, "CostPrice", 8, 8},                          // incoming: a cost is the list price
        {42, "CJPrice", 5, 10},                           // sales return: the cost stays
        {42, "CostPrice", 8, 10}, {41, "CJPrice", 5, 10}, // outgoing: the cost stays
        {41, "CostPrice", 8, 10},                         // outgoing: the cost alone
        {1, "CostPrice", 8, 8},                           // no direction: the list price follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.key);
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        w->InsertMtl(item(QStringLiteral("A1"), 5, 10));
        const int row = first(*w);
        // Sets the list price explicitly so that every case starts from 10, whatever price the
        // insert chose for this kind of order.
        lineAt(*w, row)->SetOriginPrice(10);
        typeInto(w->grdPage, row, QString::fromLatin1(c.key), QStringLiteral("8"));
        EXPECT_DOUBLE_EQ(lineAt(*w, row)->CostPrice, c.cost);
        EXPECT_DOUBLE_EQ(lineAt(*w, row)->OriginPrice(), c.origin);
    }
}

TEST_P(OrderLinesEdit, RangeTextsGiveTheQuantityWhenTheSettingAsksForIt) {
    addColumn(9, "CusText1", 8);
    addColumn(9, "CusText2", 8);
    auto w = open(41);
    w->InsertMtl(item(QStringLiteral("A1"), 1, 1));
    const int row = first(*w);
    typeInto(w->grdPage, row, QStringLiteral("CusText1"), QStringLiteral("100"));
    // The first pass shows that the quantity stays 1 with the setting off, the second that the
    // same line follows once it is on.
    for (int setting : {0, 1}) {
        gSettings.AutoCalcCMtlAmount = setting;
        // The two passes need different texts, since retyping the same one would trigger no
        // calculation. Both ends of the range count: 149 - 100 + 1 = 50. The leading blank must
        // not spoil the number.
        typeInto(w->grdPage, row, QStringLiteral("CusText2"),
                 setting ? QStringLiteral(" 149") : QStringLiteral("148"));
        EXPECT_DOUBLE_EQ(lineAt(*w, row)->Amount, setting ? 50 : 1);
        EXPECT_EQ(cell(*w, row, "Amount"), setting ? QStringLiteral("50") : QStringLiteral("1"));
    }
}

TEST_P(OrderLinesEdit, FeesAboveTheOpenAmountAreRefusedAndVoucherAmountsClearEachOther) {
    auto w = open(71);
    ASSERT_TRUE(w);
    w->ProcAddDelFee(2);
    const int row = first(*w);
    // The rows of this grid hold fee records, not goods lines, so the record is fetched from the
    // grid and cast. The assertion stops the test before a null pointer is used.
    auto fee = std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(w->grdPage, row));
    ASSERT_TRUE(fee);
    fee->RelBillCode = QStringLiteral("RK1");
    fee->WSFMoney = 100;
    // 120 exceeds the open 100, so the entry is refused and the cell stays empty as before. The 80
    // typed next is within the limit and also loses its unit text.
    typeInto(w->grdPage, row, QStringLiteral("BCSFMoney"), QStringLiteral("120"));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("本次收付金额不能大于未收付的金额"));
    EXPECT_EQ(cell(*w, row, "BCSFMoney"), QString());
    typeInto(w->grdPage, row, QStringLiteral("BCSFMoney"), QStringLiteral("80元"));
    EXPECT_EQ(cell(*w, row, "BCSFMoney"), QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(fee->BCSFMoney, 80);
    // The accepted amount must reach the order's own total too, not just the cell and the fee
    // record.
    EXPECT_DOUBLE_EQ(w->Order()->TotalSumHK, 80);

    // Voucher lines: a debit clears the credit and the other way round.
    execCfg(QStringLiteral("Update OrderList Set ChildGridType=8 Where ID=5101"));
    addColumn(8, "DebitMoney");
    addColumn(8, "CreditMoney");
    // The grid configuration has just changed in the database, so the cached layouts are dropped
    // before the next window is opened.
    gGridDispCache.Clear();
    auto cert = open(5101);
    ASSERT_TRUE(cert);
    ASSERT_EQ(cert->PropType(), 4);
    // One plain row is enough here, because only the two cells are compared and nothing is saved.
    cert->grdPage->SetRows(cert->grdPage->FixedRows() + 1);
    const int r = first(*cert);
    typeInto(cert->grdPage, r, QStringLiteral("DebitMoney"), QStringLiteral("50"));
    typeInto(cert->grdPage, r, QStringLiteral("CreditMoney"), QStringLiteral("30"));
    EXPECT_EQ(cell(*cert, r, "DebitMoney"), QString());
    EXPECT_EQ(cell(*cert, r, "CreditMoney"), QStringLiteral("30"));
    typeInto(cert->grdPage, r, QStringLiteral("DebitMoney"), QStringLiteral("20"));
    EXPECT_EQ(cell(*cert, r, "CreditMoney"), QString());
}

TEST_P(OrderLinesEdit, DateCellsOpenThePickerAndEscPutsTheOldTextBack) {
    auto w = open(1);
    ASSERT_TRUE(w);
    w->InsertMtl(item(QStringLiteral("M1")));
    const int row = first(*w);
    const int col = w->grdPage->ColIndex(QStringLiteral("XQDate"));
    ASSERT_GE(col, 1);
    // A readable date is offered as it stands. 1901-01-01 counts as no date and gives today, while
    // text that is no date gives yesterday.
    const struct {
        const char* text;
        QDate shown;
    } cases[] = {{"2024-01-01", QDate(2024, 1, 1)},
                 {"1901-01-01", QDate::currentDate()},
                 {"不是日期", QDate::currentDate().addDays(-1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w->grdPage->SetTextMatrix(row, col, QString::fromUtf8(c.text));
        w->grdPage->SetRow(row);
        w->grdPage->SetCol(col);
        w->grdPage->EditCell();
        // Lets pending events run, so that the picker is on screen before it is checked.
        QApplication::processEvents();
        ASSERT_TRUE(w->dtPick->isVisible());
        EXPECT_EQ(w->dtPick->date(), c.shown);
        // Picking a date writes it to the cell at once, while the picker is still open. Escape
        // therefore has to restore the earlier text, even when that text was not a date.
        w->dtPick->setDate(QDate(2024, 2, 9));
        EXPECT_EQ(w->grdPage->TextMatrix(row, col), QStringLiteral("2024-02-09"));
        QTest::keyClick(w->dtPick, Qt::Key_Escape);
        EXPECT_FALSE(w->dtPick->isVisible());
        EXPECT_EQ(w->grdPage->TextMatrix(row, col), QString::fromUtf8(c.text));
    }
}

TEST_P(OrderLinesEdit, TheGoodsNameShowsItsStockAndAnotherColumnHidesTheTip) {
    // Other warehouses would add lines to the tip, whose whole text is compared below, so just one
    // is left.
    exec(QStringLiteral("Delete From JXC_CK"));
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (1, '01', '东库', 1)"));
    exec(QStringLiteral("Insert Into JXC_CKCJB (ID, CKName, CLCode, Amount) Values (1, '东库', 'A1', 7)"));
    // Runs after the inserts, so that the warehouse data it loads includes the new row.
    mdlMtl::InitCKInfo();
    goods(1, QStringLiteral("A1"), QStringLiteral("货品A1"), 1, 2);
    auto w = open(41);
    ASSERT_TRUE(w);
    w->InsertMtl(item(QStringLiteral("A1"), 1, 2));
    const int row = first(*w);
    w->grdPage->Select(row, w->grdPage->ColIndex(QStringLiteral("CLName")));
    QApplication::processEvents();
    ASSERT_TRUE(w->lblTip->isVisible());
    // The first line holds code and name, followed by a line for the warehouse with its stock.
    // Each ends in \r\n, the last one too.
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("A1|货品A1\r\n仓库:东库|当前库存：7\r\n"));
    w->grdPage->Select(row, w->grdPage->ColIndex(QStringLiteral("Amount")));
    QApplication::processEvents();
    EXPECT_FALSE(w->lblTip->isVisible());
}

TEST_P(OrderLinesEdit, TheListEditEntryTakesTheNameChosenInTheListWindowOrEmptiesTheCell) {
    addColumn(9, "PinPai", 8);
    exec(QStringLiteral(
        "Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, ParentID) "
        "Values (990, 'PinPai', '品牌', 12, 0, 0, 99, 6)"));
    exec(
        QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9901, 990, '华东', 1), "
                       "(9902, 990, '华南', 2)"));
    auto w = open(41);
    ASSERT_TRUE(w);
    w->InsertMtl(item(QStringLiteral("A1"), 1, 1));
    const int row = first(*w);
    // The step has to be queued beforehand: the list window is modal and opens inside the validate
    // call, which returns only after the window has closed.
    dialogs.steps.push_back([](QDialog& d) {
        auto& lists = dynamic_cast<dlgTypeSet&>(d);
        const int nameCol = lists.grdPage->ColIndex(QStringLiteral("Name"));
        ASSERT_GE(nameCol, 0);
        lists.grdPage->SetRow(lists.grdPage->FindRow(QStringLiteral("华南"), -1, nameCol));
        lists.tbrTop_ButtonClick(QStringLiteral("Select"));
    });
    // The entry is recognised with leading blanks here and without them further down.
    ASSERT_TRUE(validate(*w, row, "PinPai", QStringLiteral("      编辑...")));
    EXPECT_EQ(cell(*w, row, "PinPai"), QStringLiteral("华南"));
    EXPECT_EQ(lineAt(*w, row)->PinPai, QStringLiteral("华南"));
    // Closed without a choice: the cell is emptied.
    ASSERT_TRUE(validate(*w, row, "PinPai", QStringLiteral("编辑...")));
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_EQ(cell(*w, row, "PinPai"), QString());
    EXPECT_TRUE(lineAt(*w, row)->PinPai.isEmpty());
    // A list the user may not open: the refusal is told and the cell is emptied all the same.
    ASSERT_TRUE(validate(*w, row, "PinPai", QStringLiteral("华东")));
    // Denies just command 1182 and allows everything else, so the refusal below cannot come from
    // another permission.
    struct NoLists : mdlSystem::PermissionSource {
        int GetGroupPermBase(const QString&) override { return 0; }
        QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
        bool IsOperDenied(int commandId, int) override { return commandId == 1182; }
        bool HasUserOperPerm(int, int, int) override { return true; }
    } noLists;
    // Declared after noLists and therefore destroyed before it: the links must stop pointing at
    // that local object before it goes away.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    mdlLinks::Data().permissions = &noLists;
    boxes().Clear();
    ASSERT_TRUE(validate(*w, row, "PinPai", QStringLiteral("编辑...")));
    // Still 2: the permission is checked before the window would open.
    EXPECT_EQ(dialogs.shown, 2);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限"))) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(cell(*w, row, "PinPai"), QString());
}

// The shipped voucher kind has its line grid: debit and credit lines typed into it are saved with
// the voucher, shown when it is opened again and kept by a second save.
TEST_P(OrderLinesEdit, AShippedVoucherSavesTheLinesTypedIntoItsGridAndShowsThemWhenOpenedAgain) {
    auto cert = open(5101);
    ASSERT_TRUE(cert);
    ASSERT_EQ(cert->PropType(), 4);
    vgrid::FlexGrid* g = cert->grdPage;
    ASSERT_GT(g->ColIndex(QStringLiteral("DebitMoney")), 0);
    ASSERT_GT(g->ColIndex(QStringLiteral("CreditMoney")), 0);
    g->setFocus();
    // Each Insert key press adds one line, so the grid must have two afterwards.
    QTest::keyClick(g, Qt::Key_Insert);
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_EQ(g->Rows(), first(*cert) + 2);
    const int r = first(*cert);
    // Debit and credit carry the same amount, so the voucher balances. 120.5 has an exact binary
    // form, which lets the comparisons below do without a tolerance.
    EXPECT_TRUE(typeInto(g, r, QStringLiteral("DebitMoney"), QStringLiteral("120.5")));
    EXPECT_TRUE(typeInto(g, r + 1, QStringLiteral("CreditMoney"), QStringLiteral("120.5")));
    // Kept in a local copy, because the window is destroyed before the code is used to find the
    // voucher again.
    const QString code = cert->txtCode->text();
    boxes().Clear();
    cert->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("已经成功保存到数据库中!"));
    // Reads the lines from the table, not from the window, as "debit|credit" in the order of their
    // IDs. It is called after both saves, so lines lost or written twice by the second one would
    // show.
    const auto storedLines = [&] {
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select DebitMoney, CreditMoney From CW_CertDetail Where BillCode=? Order By ID"),
            {code});
        QStringList out;
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QString::number(rs->Value(0).toDouble()) + u'|' + QString::number(rs->Value(1).toDouble());
        return out;
    };
    const QStringList lines = storedLines();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("120.5|0"), QStringLiteral("0|120.5")}));

    // Opened again, the voucher shows its lines; saved unchanged, it keeps them.
    cert.reset();
    auto again = open(5101, orderOf(5101, code));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->grdPage->Rows(), first(*again) + 2);
    EXPECT_EQ(cell(*again, first(*again), "DebitMoney").toDouble(), 120.5);
    EXPECT_EQ(cell(*again, first(*again) + 1, "CreditMoney").toDouble(), 120.5);
    boxes().Clear();
    again->ToolButton(QStringLiteral("Save"))->trigger();
    // Saving an existing voucher is reported with a different message from the first save.
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("保存或修改单据成功！"));
    EXPECT_EQ(storedLines(), lines);
}

// A payment request's lines are fee lines: saved with the request, shown when it is opened again and
// kept by a second save.
TEST_P(OrderLinesEdit, APaymentRequestSavesItsLinesAndSavesAgainWhenOpenedAgain) {
    auto request = open(101);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->PropType(), 2);
    ASSERT_GT(request->grdPage->ColIndex(QStringLiteral("BCSFMoney")), 0);
    for (const char* field : {"Vender", "OutAccount"}) {
        ControlItem* item = request->CtrlItems()->GetItem(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        item->SetText(QStringLiteral("甲"));
    }
    // Adds the fee line that the amount is typed into next.
    request->ProcAddDelFee(2);
    EXPECT_TRUE(
        typeInto(request->grdPage, first(*request), QStringLiteral("BCSFMoney"), QStringLiteral("80")));
    const QString code = request->txtCode->text();
    // Returns row count and sum together: a line stored twice would give "2|160" and a lost one
    // "0|0", where a sum alone could not tell one line from several.
    const auto stored = [&] {
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select Count(*), Sum(BCSFMoney) From JXC_SQDetail Where BillCode=?"), {code});
        return rs && !rs->EOF_()
                   ? QString::number(rs->Value(0).toInt()) + u'|' + QString::number(rs->Value(1).toDouble())
                   : QString();
    };
    boxes().Clear();
    request->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("已经成功保存到数据库中!"));
    EXPECT_EQ(stored(), QStringLiteral("1|80"));
    request.reset();
    auto again = open(101, orderOf(101, code));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->grdPage->Rows(), first(*again) + 1);
    EXPECT_EQ(cell(*again, first(*again), "BCSFMoney").toDouble(), 80);
    boxes().Clear();
    again->ToolButton(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("保存或修改单据成功！"));
    EXPECT_EQ(stored(), QStringLiteral("1|80"));
}

TEST_P(OrderLinesEdit, AVoucherMemoCellHasAButtonThatPicksTheMemo) {
    execCfg(QStringLiteral("Update OrderList Set ChildGridType=8 Where ID=5101"));
    addColumn(8, "CertMemo", 8);
    exec(QStringLiteral(
        "Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9301, 193, '支付货款', 1)"));
    auto cert = open(5101);
    ASSERT_TRUE(cert);
    cert->grdPage->SetRows(cert->grdPage->FixedRows() + 1);
    const int row = first(*cert);
    const int col = cert->grdPage->ColIndex(QStringLiteral("CertMemo"));
    // Opening the cell comes first, and the button is then checked through the column's combo
    // list, where "..." stands for a button in place of a drop-down.
    EXPECT_TRUE(opens(*cert, row, "CertMemo"));
    EXPECT_EQ(cert->grdPage->ColComboList(col), QStringLiteral("..."));
    dialogs.steps.push_back([](QDialog& d) {
        auto& lists = dynamic_cast<dlgTypeSet&>(d);
        lists.grdPage->SetRow(lists.grdPage->FindRow(QStringLiteral("支付货款"), -1,
                                                     lists.grdPage->ColIndex(QStringLiteral("Name"))));
        lists.tbrTop_ButtonClick(QStringLiteral("Select"));
    });
    // The handler is called directly in place of a mouse click. It runs the list window with the
    // step queued above, so the memo is in the cell when it returns.
    cert->grdPage_CellButtonClick(row, col);
    EXPECT_EQ(cell(*cert, row, "CertMemo"), QStringLiteral("支付货款"));
    EXPECT_TRUE(cert->IsChanged());
}

// The bodies above are only patterns until this line supplies their parameters; without it none of
// them would run.
VR_INSTANTIATE_DB_TEST(OrderLinesEdit);

} // namespace
