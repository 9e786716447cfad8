// Lines from the goods pickers, the cell buttons and the line toolbar: prices by kind, the
// stock-take line, replacing a line, adding and deleting with their refusals, and the keys.
#include <QTreeWidget>
#include "data/modal_script.h"
#include "data/pop_parms.h"
#include "order_lines_fixture.h"
#include "stock/dlg_price.h"

#include <QAction>
#include <QPushButton>

namespace {

// Needs no set-up of its own; the separate type gives these tests their own suite name.
class OrderLinesPick : public linestest::OrderLinesTest {};

// A click on the cell's left part or right end, in the view that shows the cell.
void clickCell(vgrid::FlexGrid* g, int row, const char* key, bool rightEnd) {
    const int col = g->ColIndex(QString::fromLatin1(key));
    // The grid can show its cells in more than one view, and visualRect is relative to the
    // viewport of the view it is asked of, so the click must go to that same view.
    QTableView* view = g->ViewFor(row, col);
    const QRect r = view->visualRect(g->CellIndex(row, col));
    // Three pixels inside the edge, to hit the cell itself and not its border. The cell must be on
    // screen, which is why the tests that use this make the window larger first.
    const QPoint p = rightEnd ? QPoint(r.right() - 3, r.center().y()) : QPoint(r.left() + 3, r.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

TEST_P(OrderLinesPick, InsertedGoodsArePricedByKindAndTheUsersDefaultPrice) {
    goods(1, QStringLiteral("G1"), QStringLiteral("轴承"), 5, 10, 11, 12);
    // An older sale of G1 to 甲方 at price 9, the source of the customer's last price in the cases
    // below.
    storeHeader(41, QStringLiteral("XS-OLD"), 50);
    exec(QStringLiteral("Update JXC_IOCK Set Customer='甲方' Where ID=50"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Unit, Amount, Price, CJPrice, OriginPrice, "
        "Agio, IOType) Values (70, 'XS-OLD', 'G1', '个', 1, 9, 9, 9, 1, -1)"));
    struct Case {
        long kind;
        int priceType;
        const char* customer;
        double origin, cess;
    };
    // For sales, setting 0 takes the sale price 10, 1 takes Price1 = 11 and 2 takes Price2 = 12.
    // Setting 3 takes the customer's last price, 9 for 甲方, and falls back to 10 without a
    // customer; the unknown setting 7 gives 10 as well. The receipt ignores the setting: it takes
    // the cost price 5 and no cess.
    const Case cases[] = {{41, 0, "", 10, 13},  {41, 1, "", 11, 13},    {41, 2, "", 12, 13},
                          {41, 3, "", 10, 13},  {41, 3, "甲方", 9, 13}, {41, 7, "", 10, 13},
                          {31, 1, "甲方", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.priceType) + c.customer);
        gSettings.DftPriceType = c.priceType;
        auto w = open(c.kind);
        ASSERT_TRUE(w);
        w->Order()->Customer = QString::fromUtf8(c.customer);
        clsMtl picked = item(QStringLiteral("G1"), 5, 10);
        picked.Price1 = 11;
        picked.Price2 = 12;
        picked.Cess = 13;
        // Must not end up as the line's key, because the new line is not stored yet and has to
        // show -1.
        picked.ID = 1; // the goods item's own key
        w->InsertMtl(picked);
        ASSERT_EQ(w->grdPage->Rows(), first(*w) + 1);
        const MtlPtr line = lineAt(*w, first(*w));
        EXPECT_DOUBLE_EQ(line->OriginPrice(), c.origin);
        EXPECT_DOUBLE_EQ(line->Cess, c.cess);
        EXPECT_EQ(line->ID, -1);
        // A code already on the order is not added again when asked not to.
        w->InsertMtl(picked, false);
        EXPECT_EQ(w->grdPage->Rows(), first(*w) + 1);
        w->InsertMtl(picked, true);
        EXPECT_EQ(w->grdPage->Rows(), first(*w) + 2);
    }
}

TEST_P(OrderLinesPick, AStockTakeLineShowsTheBookStockAndThePickedQuantityAsCounted) {
    storeHeader(31, QStringLiteral("RK1"), 1);
    // The receipt brings 7 pieces of A1 into 东库 and is dated well in the past, so they count as
    // book stock by the time of the stock-take.
    exec(QStringLiteral("Update JXC_IOCK Set InCK='东库', BillDate=? Where ID=1"),
         {QStringLiteral("2024-01-01 00:00:00")});
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CKName, CLCode, Amount, IOType) "
                        "Values (1, 'RK1', '东库', 'A1', 7, 1)"));
    auto w = open(56);
    ASSERT_TRUE(w);
    // The warehouse is filled in before the goods are picked, and is the same one the receipt went
    // into.
    w->CtrlItems()->GetItem(QStringLiteral("InCK"))->SetText(QStringLiteral("东库"));
    clsMtl picked = item(QStringLiteral("A1"));
    picked.Amount = 10;
    w->InsertMtl(picked);
    const int row = first(*w);
    EXPECT_EQ(cell(*w, row, "QMAmount"), QStringLiteral("7"));
    EXPECT_EQ(cell(*w, row, "PDAmount"), QStringLiteral("10"));
    // The line's amount is the difference, counted less book stock: 10 - 7 = 3.
    EXPECT_DOUBLE_EQ(lineAt(*w, row)->Amount, 3);
}

TEST_P(OrderLinesPick, ReplacingKeepsTheRowsLineKeyAndPricesByDirection) {
    storeHeader(31, QStringLiteral("RK1"), 1);
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CLCode, CLName, Amount, IOType) "
                        "Values (5, 'RK1', 1, 'OLD', '旧货', 2, 1)"));
    struct Case {
        long kind;
        bool stored;
        int id;
        double origin;
    };
    // The stored receipt line keeps its key 5, while new lines stay at -1. Receipts of kind 31
    // take the picked cost price 3, sales of kind 41 the sale price 8.
    const Case cases[] = {{31, true, 5, 3}, {31, false, -1, 3}, {41, false, -1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = c.stored ? open(31, orderOf(31, QStringLiteral("RK1"))) : open(c.kind);
        ASSERT_TRUE(w);
        boxes().Clear();
        if (c.stored) w->grdPage->SetRow(first(*w));
        clsMtl picked = item(QStringLiteral("NEW"), 3, 8);
        picked.ID = 900; // the goods item's own key
        // In the cases without a stored order the grid is still empty here, so this first call
        // only gives the message. ProcAddDelMtl(2) then adds a line for the second call to
        // replace.
        w->ReplaceMtl(picked);
        if (!c.stored) {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("没有可供替换的行！"));
            w->ProcAddDelMtl(2);
            w->ReplaceMtl(picked);
        }
        const int row = w->grdPage->Row();
        // Neither the goods item's 900 nor a fresh -1 may take the place of a stored line's key:
        // the row stays the same database line with other goods on it.
        EXPECT_EQ(lineAt(*w, row)->ID, c.id);
        EXPECT_EQ(cell(*w, row, "CLCode"), QStringLiteral("NEW"));
        EXPECT_DOUBLE_EQ(lineAt(*w, row)->OriginPrice(), c.origin);
    }
}

TEST_P(OrderLinesPick, APickedGoodsFillsTheHeaderFieldsOfAKind) {
    auto w = open(58);
    ASSERT_TRUE(w);
    clsMtl picked = item(QStringLiteral("P1"));
    // Zero has to appear in the header as "0" and not as a blank.
    picked.Amount = 0;
    // For this kind the picked goods go to the order's header fields, where other kinds in these
    // tests get a grid line.
    w->SetMtl(picked);
    EXPECT_EQ(fieldText(*w, "CLCode"), QStringLiteral("P1"));
    EXPECT_EQ(fieldText(*w, "CLName"), QStringLiteral("货品P1"));
    EXPECT_EQ(fieldText(*w, "Amount"), QStringLiteral("0"));
    EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows()); // no bill of materials: lines unchanged
}

TEST_P(OrderLinesPick, AddAndDeleteAreRefusedOnAuditedOrExecutedOrdersAndWithoutTheRight) {
    struct Case {
        long kind;
        int checkFlag, flagE;
        const char* perm; // rights of command 1031
        long op;
        const char* message; // empty: done
    };
    const char* locked = "已经审核或者执行的单据,不能再做增加删除操作!";
    // Operation 2 adds and 4 deletes. A checkFlag of 1 or a flagE of 1 locks the order, but a
    // flagE of -1 does not. In the rights string a dash in second place refuses adding and one in
    // fourth place refuses deleting.
    const Case cases[] = {
        {31, 1, 0, "AAAAAAA", 2, locked},
        {31, 0, 1, "AAAAAAA", 4, locked},
        {71, 1, 0, "AAAAAAA", 2, locked},
        {31, 0, -1, "AAAAAAA", 2, ""},
        {31, 0, 0, "A-AAAAA", 2, "没有对该操作的权限"},
        {71, 0, 0, "AAA-AAA", 4, "没有对该操作的权限"},
        {71, 0, 0, "A-AAAAA", 2, "没有对该操作的权限"},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.perm + " " + std::to_string(c.op));
        // The number is raised before it is used, so the cases get codes D11, D12 and so on, each
        // with its own header row.
        const QString code = QStringLiteral("D%1").arg(++id);
        storeHeader(c.kind, code, id, c.checkFlag, c.flagE);
        shelltest::SetRights(false, {{1031, QString::fromLatin1(c.perm)}});
        auto w = open(c.kind, orderOf(c.kind, code));
        ASSERT_TRUE(w);
        w->SetMsgID(1031);
        // The stored order has no lines, so a bare row is put in to give a deletion something to
        // act on.
        w->grdPage->SetRows(w->grdPage->FixedRows() + 1);
        w->grdPage->Select(w->grdPage->FixedRows(), 1);
        const int rows = w->grdPage->Rows();
        boxes().Clear();
        // The Yes is there for the refused deletions: if one got past the check, its question
        // would be answered and the changed row count would show it.
        boxes().Queue({vbYes});
        c.kind == 71 ? w->ProcAddDelFee(c.op) : w->ProcAddDelMtl(c.op);
        if (*c.message) {
            EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.message)))
                << boxes().LastPrompt().toStdString();
            EXPECT_EQ(w->grdPage->Rows(), rows);
        } else {
            // The one case that goes through is an adding one, hence exactly one row more.
            EXPECT_EQ(w->grdPage->Rows(), rows + 1);
        }
    }
    // A picker still adds to and replaces in a locked order, without a word: the save refuses it.
    shelltest::SetRights(true, {});
    storeHeader(31, QStringLiteral("D-LOCK"), 99, 1);
    auto audited = open(31, orderOf(31, QStringLiteral("D-LOCK")));
    // The lock comes from the checkFlag of 1 stored with the header.
    ASSERT_TRUE(audited->IsLocked());
    boxes().Clear();
    audited->InsertMtl(item(QStringLiteral("A1")));
    ASSERT_EQ(audited->grdPage->Rows(), audited->grdPage->FixedRows() + 1);
    audited->grdPage->SetRow(audited->grdPage->FixedRows());
    audited->ReplaceMtl(item(QStringLiteral("P1")));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(audited->grdPage->TextMatrix(audited->grdPage->FixedRows(),
                                           audited->grdPage->ColIndex(QStringLiteral("CLCode"))),
              QStringLiteral("P1"));
}

TEST_P(OrderLinesPick, DeletingAsksFirstAndTheStoredLinesGoWithTheNextSave) {
    storeHeader(31, QStringLiteral("RK1"), 1);
    // A receipt's vendor is required for its save, and its warehouse must be one of the list.
    exec(QStringLiteral("Update JXC_IOCK Set InCK='东库', Vender='供应商甲' Where ID=1"));
    exec(QStringLiteral("Insert Into JXC_CK (ID, Code, Name, OrderNo) Values (101, '101', '东库', 101)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, OrderNo, CKName, CLCode, CLName, Amount, IOType) "
        "Values (1, 'RK1', 1, '东库', 'A1', '甲', 2, 1), (2, 'RK1', 2, '东库', 'B1', '乙', 3, 1)"));
    auto w = open(31, orderOf(31, QStringLiteral("RK1")));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->grdPage->Rows(), first(*w) + 2);
    // The toolbar's delete works on the selection, so A1 is chosen first. It stays selected after
    // the No, and the second trigger needs no new selection.
    w->grdPage->Select(first(*w), 1);
    QAction* del = w->PropButton(QStringLiteral("Delete"));
    ASSERT_TRUE(del);
    boxes().Queue({vbNo});
    del->trigger();
    EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("删除下列行：")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(w->grdPage->Rows(), first(*w) + 2);
    boxes().Queue({vbYes});
    del->trigger();
    EXPECT_EQ(column(w->grdPage, "CLCode"), QStringList{QStringLiteral("B1")});
    // The line left over keeps its own key 2, so the save can match it to its stored row.
    EXPECT_EQ(column(w->grdPage, "ID").value(0, QString()), QStringLiteral("2"));
    EXPECT_TRUE(w->IsChanged());
    // Both rows are still in the table: deleting in the grid only marks the order as changed, and
    // closing without saving would leave the stored order whole.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode='RK1'")).toInt(), 2);
    ASSERT_TRUE(w->ProcSaveOrder(false)) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB Where BillCode='RK1'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select CLCode From JXC_IOCKCJB Where BillCode='RK1'")).toString(),
              QStringLiteral("B1"));
}

TEST_P(OrderLinesPick, TheGoodsCodeButtonOpensThePopupAndItsThreeAnswers) {
    goods(1, QStringLiteral("G1"), QStringLiteral("轴承"), 5, 10);
    goods(2, QStringLiteral("G2"), QStringLiteral("皮带"), 6, 20);
    // Filled by the search hook. After the loop the pointer is only compared with null and the
    // record behind it is not read.
    const clsMtl* searchedFrom = nullptr;
    int searches = 0;
    mdlLinks::Records().showPageGoods = [&](QWidget*, const clsMtl* start) {
        ++searches;
        searchedFrom = start;
    };
    auto w = open(2);
    ASSERT_TRUE(w);
    w->resize(1200, 800);
    // Set before the goods are picked, because the line takes its discount from the order's
    // header.
    w->Order()->Agio = 0.9;
    w->ProcAddDelMtl(2);
    const int row = first(*w);
    const int codeCol = w->grdPage->ColIndex(QStringLiteral("CLCode"));

    // The left part of the cell only draws the button.
    vrtest::ModalScript untouched("popParms", [](QWidget* pop) { pop->close(); });
    clickCell(w->grdPage, row, "CLCode", false);
    // The script counts the popups it meets; none may open on this click.
    EXPECT_EQ(untouched.shown, 0);
    EXPECT_TRUE(w->grdPage->Cell(vgrid::CellSetting::Picture, row, codeCol).isValid());
    // Ended here so that only the script of the running case deals with the next popup.
    untouched.stop();

    struct Case {
        const char* button; // cmdOK on the second goods row, cmdNull, cmdFind
        const char* code;
        int searches;
    };
    // The cases build on one another on the same row: cmdOK puts G2 in, cmdNull empties the code,
    // and cmdFind leaves it empty and starts a search. The searches figure is a running total, not
    // one per case.
    const Case cases[] = {{"cmdOK", "G2", 0}, {"cmdNull", "", 0}, {"cmdFind", "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Set up before the click below, since the popup opens within that click and has to be
        // answered there.
        vrtest::ModalScript pop("popParms", [&](QWidget* p) {
            // The root group lists every goods item.
            auto* tree = p->findChild<QTreeWidget*>();
            if (tree && tree->topLevelItemCount() > 0) {
                tree->setCurrentItem(tree->topLevelItem(0));
                // Choosing an item in code does not emit itemClicked, so the signal is sent by
                // hand to get the goods of the group listed.
                emit tree->itemClicked(tree->topLevelItem(0), 0);
            }
            auto* goodsGrid = p->findChild<vgrid::FlexGrid*>(QStringLiteral("grdGoods"));
            // The second row of the list is G2, with sale price 20.
            goodsGrid->SetRow(goodsGrid->FixedRows() + 1);
            // 置空 and 查找 are on the goods toolbar.
            if (QLatin1String(c.button) == QLatin1String("cmdOK"))
                QTest::mouseClick(p->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
            else
                p->findChild<QAction*>(QLatin1String(c.button) == QLatin1String("cmdNull") ? "Null" : "Find")->trigger();
        });
        clickCell(w->grdPage, row, "CLCode", true);
        EXPECT_EQ(pop.shown, 1);
        EXPECT_EQ(cell(*w, row, "CLCode"), QString::fromLatin1(c.code));
        EXPECT_EQ(searches, c.searches);
        // The button drawn by the earlier click must be gone once the popup is answered.
        EXPECT_FALSE(w->grdPage->Cell(vgrid::CellSetting::Picture, row, codeCol).isValid());
        if (QLatin1String(c.button) == QLatin1String("cmdOK")) {
            const MtlPtr line = lineAt(*w, row);
            EXPECT_DOUBLE_EQ(line->Amount, 1);
            EXPECT_DOUBLE_EQ(line->Agio(), 0.9);
            // One piece at 20 with discount 0.9 gives 18, on the line and in the order's total.
            EXPECT_EQ(cell(*w, row, "SumP"), QStringLiteral("18"));
            EXPECT_DOUBLE_EQ(w->Order()->TotalPrice, 18);
        }
    }
    EXPECT_TRUE(searchedFrom != nullptr);
}

TEST_P(OrderLinesPick, ThePriceButtonEditsTheLineInThePriceDialog) {
    auto w = open(41);
    ASSERT_TRUE(w);
    w->resize(1200, 800);
    w->InsertMtl(item(QStringLiteral("A1"), 5, 10));
    const int row = first(*w);
    struct Case {
        const char* button;
        const char* sumP;
    };
    // Cancel comes first: the 20 typed there must be dropped and the sum stay at 10. Only then
    // does OK take the same entry over and raise it to 20.
    for (const Case& c : {Case{"cmdCancel", "10"}, Case{"cmdOK", "20"}}) {
        SCOPED_TRACE(c.button);
        // Queued before the click, because the dialog runs inside it. The step refers to the
        // loop's case, so it has to be used up before the next round.
        dialogs.steps.push_back([&](QDialog& d) {
            ASSERT_EQ(d.objectName(), QStringLiteral("dlgPrice"));
            auto* origin = d.findChild<QLineEdit*>(QStringLiteral("txtOriginPrice"));
            // Without this the typed 20 would be added to the price already in the field.
            origin->selectAll();
            QTest::keyClicks(origin, QStringLiteral("20"));
            QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        });
        clickCell(w->grdPage, row, "Price", true);
        // An empty queue shows that the dialog really opened and the step ran; otherwise the
        // Cancel case would pass without any dialog.
        EXPECT_TRUE(dialogs.steps.empty());
        EXPECT_EQ(cell(*w, row, "SumP"), QString::fromLatin1(c.sumP));
        // The totals grid below the lines has to follow the edited line at once.
        EXPECT_EQ(w->grdSum->TextMatrix(0, w->grdSum->ColIndex(QStringLiteral("SumP"))),
                  QString::fromLatin1(c.sumP));
    }
}

TEST_P(OrderLinesPick, InsertAddsALineAndDownAddsOneOnTheLastRowWhenTheSettingAsks) {
    auto w = open(41);
    ASSERT_TRUE(w);
    // Puts the keyboard focus on the grid, whose key handling is what this test is about.
    w->grdPage->setFocus();
    QTest::keyClick(w->grdPage, Qt::Key_Insert);
    EXPECT_EQ(w->grdPage->Rows(), first(*w) + 1);
    EXPECT_TRUE(lineAt(*w, first(*w)));
    for (int setting : {0, 1}) {
        gSettings.KeyDownAppend = setting;
        // Down can add a line only from the last row; further up it just moves on.
        w->grdPage->SetRow(w->grdPage->Rows() - 1);
        const int rows = w->grdPage->Rows();
        QTest::keyClick(w->grdPage, Qt::Key_Down);
        // The setting doubles as the expected growth: 0 adds no row, 1 adds one.
        EXPECT_EQ(w->grdPage->Rows(), rows + setting) << setting;
    }
    auto fees = open(71);
    fees->grdPage->setFocus();
    QTest::keyClick(fees->grdPage, Qt::Key_Insert);
    EXPECT_TRUE(std::dynamic_pointer_cast<clsFee>(mdlGridEx::RowRecordOf(fees->grdPage, first(*fees))));
    // A window opened for viewing is locked, and Insert still adds a line to it.
    storeHeader(41, QStringLiteral("XS-SEE"), 30);
    // The third argument opens the order for viewing; its stored header alone would not lock it.
    auto seen = open(41, orderOf(41, QStringLiteral("XS-SEE")), 1);
    ASSERT_TRUE(seen && seen->IsLocked());
    seen->grdPage->setFocus();
    QTest::keyClick(seen->grdPage, Qt::Key_Insert);
    EXPECT_EQ(seen->grdPage->Rows(), first(*seen) + 1);
}

VR_INSTANTIATE_DB_TEST(OrderLinesPick);

} // namespace
