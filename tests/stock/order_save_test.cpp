// Saving orders with their goods lines on both engines: the line IDs, blank and zero rows, transfers,
// stock rows per kind, the moving average cost, executed amounts through receipts and returns, and
// the production amounts.
#include "data/row_guard.h"
#include "order_save_fixture.h"
#include "stock/order_form/order_life.h"
#include "stock/order_writes.h"
#include "support/fail_each_statement.h"

namespace {

using stocktest::OrderSaveDbTest;

class OrderSaveTest : public OrderSaveDbTest {
protected:
    QStringList lineIDs(const QString& table, const QString& bill) {
        return rows(QStringLiteral("Select ID, OrderNo From %1 Where BillCode=? Order By OrderNo").arg(table),
                    {bill});
    }
};

TEST_P(OrderSaveTest, ALineKeepsItsIDUntilOneNeedsANewOneAndNoLineIsStoredUnderZero) {
    exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, Amount) Values (30, 'X', 'M1', 1)"));
    struct Case {
        const char* name;
        std::vector<int> ids;
        long flag;
        QStringList stored;
        std::vector<int> preIDs;
    };
    const std::vector<Case> cases{
        {"example", {12, -1, 14}, 0, {"12|1", "31|2", "32|3"}, {12, -1, 14}},
        {"flag 1", {12, 13}, 1, {"31|1", "32|2"}, {12, 13}},
        {"ID 0", {0, 0, 40}, 0, {"31|1", "32|2", "33|3"}, {0, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("Delete From JXC_OrderCJB Where BillCode='P1'"));
        std::vector<MtlPtr> lines;
        for (int id : c.ids)
            lines.push_back(line(QStringLiteral("M1"), 1, 10, id));
        clsOrder p = order(1, QStringLiteral("P1"));
        long direction = 1, flag = c.flag;
        QString warehouse;
        ASSERT_TRUE(mdlJxc::SaveMtls(p, grid(lines), direction, warehouse, flag));
        EXPECT_EQ(lineIDs(QStringLiteral("JXC_OrderCJB"), QStringLiteral("P1")), c.stored);
        EXPECT_EQ(flag, 1);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i]->PreID, c.preIDs[i]);
    }
    // Saved again, the order keeps its lines' IDs.
    clsOrder p = order(1, QStringLiteral("P2"));
    vgrid::FlexGrid* g = grid({line(QStringLiteral("M1"), 1, 10), line(QStringLiteral("M2"), 2, 10)});
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(p, g).ok);
    const QStringList first = lineIDs(QStringLiteral("JXC_OrderCJB"), QStringLiteral("P2"));
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(p, g).ok);
    EXPECT_EQ(lineIDs(QStringLiteral("JXC_OrderCJB"), QStringLiteral("P2")), first);
    EXPECT_EQ(count(QStringLiteral("JXC_OrderCJB"), QStringLiteral("ID=0")), 0);
}

TEST_P(OrderSaveTest, LinesGoInTogetherAndAFailureAnywhereLeavesNoLine) {
    auto saveLines = [&](const QString& bill, int n) {
        std::vector<MtlPtr> lines;
        for (int i = 0; i < n; ++i)
            lines.push_back(line(QStringLiteral("M%1").arg(1 + i % 4), 1 + i, 10));
        clsOrder p = order(1, bill);
        long direction = 1, flag = 0;
        QString warehouse;
        return mdlJxc::SaveMtls(p, grid(lines), direction, warehouse, flag);
    };
    // The connection learns the line table's columns on the first save; the two measured ones are alike.
    ASSERT_TRUE(saveLines(QStringLiteral("S"), 1));
    int sent[2] = {};
    for (int k : {0, 1})
        sent[k] = vrtest::StatementsSent(
            conn(), [&] { EXPECT_TRUE(saveLines(QStringLiteral("S%1").arg(k), k == 0 ? 5 : 25)); });
    // Twenty lines more cost no statement: the new IDs come at once, the lines go in together.
    EXPECT_EQ(sent[1] - sent[0], 0);
    EXPECT_EQ(lineIDs(QStringLiteral("JXC_OrderCJB"), QStringLiteral("S1")).size(), 25);
    // Whichever statement of the save fails, none of its lines is stored.
    EXPECT_EQ(vrtest::FailEachStatementInTurn(
                  conn(), [&] { return saveLines(QStringLiteral("F"), 25); },
                  [&](int) {
                      EXPECT_EQ(count(QStringLiteral("JXC_OrderCJB"), QStringLiteral("BillCode='F'")), 0);
                  }),
              sent[1]);
}

TEST_P(OrderSaveTest, BlankRowsAndZeroRowsAreDroppedWhereTheGridHasAnAmountColumn) {
    clsOrder p = order(1, QStringLiteral("P1"));
    vgrid::FlexGrid* g =
        grid({line(QString(), 5, 1), line(QStringLiteral("M1"), 0, 1), line(QStringLiteral("M2"), 3, 1)});
    long direction = 1, flag = 0;
    QString warehouse;
    ASSERT_TRUE(mdlJxc::SaveMtls(p, g, direction, warehouse, flag));
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, Amount From JXC_OrderCJB")), QStringList{"M2|3"});

    // Without an Amount column a zero line is written; a grid of blank rows writes nothing.
    exec(QStringLiteral("Delete From JXC_OrderCJB"));
    g = grid({line(QStringLiteral("M1"), 0, 1), line(QString(), 0, 0)});
    g->SetColKey(1, QStringLiteral("Other"));
    ASSERT_TRUE(mdlJxc::SaveMtls(p, g, direction, warehouse, flag));
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, Amount From JXC_OrderCJB")), QStringList{"M1|0"});
    g = grid({line(QString(), 1, 1)});
    ASSERT_TRUE(mdlJxc::SaveMtls(p, g, direction, warehouse, flag));
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(count(QStringLiteral("JXC_OrderCJB")), 1);
}

TEST_P(OrderSaveTest, ATransferWritesAnOutgoingAndAnIncomingCopyAndMovesTheStock) {
    clsOrder r = order(31, QStringLiteral("RK1"), QStringLiteral("W1"));
    save(r, {line(QStringLiteral("M1"), 10, 5)});
    clsOrder t = order(57, QStringLiteral("DB1"), QStringLiteral("W2"), QStringLiteral("W1"));
    save(t, {line(QStringLiteral("M1"), 4, 5)});
    EXPECT_EQ(rows(QStringLiteral(
                  "Select IOType, CKName, Amount From JXC_IOCKCJB Where BillCode='DB1' Order By ID")),
              (QStringList{"-1|W1|4", "1|W2|4"}));
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("BillCode='DB1'")), 2);
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W1"), QStringLiteral("M1")), 6);
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("W2"), QStringLiteral("M1")), 4);
    // Saved again the copies keep apart: still two lines.
    ASSERT_TRUE(mdlJxc::SaveWholeOrder(t, grids.back().get()).ok);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("BillCode='DB1'")), 2);
    expectStockRowsMatchMovements();
}

TEST_P(OrderSaveTest, TheStockRowFollowsEveryKindThatMovesStockAndItsDeletion) {
    struct Case {
        long kind;
        const char *in, *out;
        long zzcx, inOut;
        const char* warehouse;
        double stock;
    };
    const std::vector<Case> cases{
        {31, "A", "", 0, 1, "A", 3},   {35, "B", "", 0, 1, "B", 3},   {36, "C", "", 0, 1, "C", 3},
        {42, "D", "", 0, 1, "D", 3},   {52, "E", "", 0, 1, "E", 3},   {56, "F", "", 0, 1, "F", 3},
        {33, "", "G", 0, -1, "G", -3}, {41, "", "H", 0, -1, "H", -3}, {43, "", "I", 0, -1, "I", -3},
        {44, "", "J", 0, -1, "J", -3}, {46, "", "K", 0, -1, "K", -3}, {51, "", "L", 0, -1, "L", -3},
        {55, "", "N", 0, -1, "N", -3}, {58, "O", "", 1, 1, "O", 3},   {58, "Q", "", 0, 1, "Q", -3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        clsOrder o = order(c.kind, QStringLiteral("D%1").arg(++n), QString::fromLatin1(c.in),
                           QString::fromLatin1(c.out), c.inOut);
        o.ZZCXType = c.zzcx;
        save(o, {line(QStringLiteral("M1"), 3, 2)});
        EXPECT_DOUBLE_EQ(stockRow(QString::fromLatin1(c.warehouse), QStringLiteral("M1")), c.stock);
        ASSERT_TRUE(mdlJxc::DeleteWholeOrder(o).ok);
        EXPECT_DOUBLE_EQ(stockRow(QString::fromLatin1(c.warehouse), QStringLiteral("M1")), 0);
    }
    // A stored line moved to another warehouse leaves the old row at its true stock.
    clsOrder r = order(31, QStringLiteral("RK9"), QStringLiteral("A"));
    save(r, {line(QStringLiteral("M1"), 5, 2)});
    r.InCK = QStringLiteral("B");
    save(r, {line(QStringLiteral("M1"), 5, 2)});
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("A"), QStringLiteral("M1")), 0);
    EXPECT_DOUBLE_EQ(stockRow(QStringLiteral("B"), QStringLiteral("M1")), 5);
    expectStockRowsMatchMovements();
}

TEST_P(OrderSaveTest, TheMovingAverageCountsEveryStoredLineOnceAndNoRemovedOne) {
    auto cost = [&] { return number(QStringLiteral("Select CostPrice From Pub_CJB Where Code='M1'")); };
    clsOrder r1 = order(31, QStringLiteral("RK1"), QStringLiteral("W1"));
    save(r1, {line(QStringLiteral("M1"), 10, 10)});
    clsOrder r2 = order(31, QStringLiteral("RK2"), QStringLiteral("W1"));
    save(r2, {line(QStringLiteral("M1"), 5, 12)});
    clsOrder r3 = order(31, QStringLiteral("RK3"), QStringLiteral("W1"));
    save(r3, {line(QStringLiteral("M1"), 5, 8)});
    EXPECT_DOUBLE_EQ(cost(), 10); // 200 / 20
    EXPECT_EQ(rows(QStringLiteral("Select Distinct CostPrice From JXC_IOCKCJB Where CLCode='M1'")),
              QStringList{"10"});
    // Two lines of one material in one order both count.
    clsOrder r4 = order(31, QStringLiteral("RK4"), QStringLiteral("W1"));
    save(r4, {line(QStringLiteral("M1"), 5, 8), line(QStringLiteral("M1"), 5, 18)});
    EXPECT_DOUBLE_EQ(cost(), 11); // 330 / 30
    // A deleted order and a line taken out of an order no longer count.
    ASSERT_TRUE(mdlJxc::DeleteWholeOrder(r4).ok);
    EXPECT_DOUBLE_EQ(cost(), 10);
    save(r3, {line(QStringLiteral("M2"), 1, 1)});
    EXPECT_NEAR(cost(), 160.0 / 15, 1e-9);
    // Everything returned: 0.
    clsOrder back = order(33, QStringLiteral("TH1"), QString(), QStringLiteral("W1"));
    save(back, {line(QStringLiteral("M1"), 15, 160.0 / 15)});
    EXPECT_DOUBLE_EQ(cost(), 0);
    // Without the moving average nothing is recomputed.
    gParms.GoodsPriceCalcType = 0;
    ASSERT_TRUE(mdlJxc::DeleteWholeOrder(back).ok);
    EXPECT_DOUBLE_EQ(cost(), 0);
}

TEST_P(OrderSaveTest, GoodsCostsAreWrittenByChunkAndAFailedSaveLeavesEveryCostAsItWas) {
    for (int i = 5; i <= 30; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, CostPrice) Values (?, ?, '货品', 0)"),
             {i, QStringLiteral("M%1").arg(i)});
    auto receipt = [&](const QString& code, int goods, double price = 10) {
        std::vector<MtlPtr> lines;
        for (int i = 1; i <= goods; ++i)
            lines.push_back(line(QStringLiteral("M%1").arg(i), i, price + i % 3));
        clsOrder r = order(31, code, QStringLiteral("W1"));
        return mdlJxc::SaveWholeOrder(r, grid(lines)).ok;
    };
    // The first save on the connection learns the tables' columns and makes the goods' stock rows, at
    // the prices the receipts give them: the two measured saves then find the same.
    ASSERT_TRUE(receipt(QStringLiteral("W"), 25));
    int sent[2] = {};
    for (int k : {0, 1})
        sent[k] = vrtest::StatementsSent(
            conn(), [&] { EXPECT_TRUE(receipt(QStringLiteral("R%1").arg(k), k == 0 ? 5 : 25)); });
    // Twenty goods more cost no statement: their lines go in with the others, their costs too.
    EXPECT_EQ(sent[1] - sent[0], 0);
    EXPECT_EQ(rows(QStringLiteral(
                  "Select Code, CostPrice From Pub_CJB Where Code In ('M2','M3','M30') Order By Code")),
              (QStringList{"M2|12", "M3|10", "M30|0"}));
    EXPECT_EQ(rows(QStringLiteral("Select Distinct CostPrice From JXC_IOCKCJB Where CLCode='m4'")),
              QStringList{"11"});
    // Lines of goods the catalogue no longer holds, kept as they were stored, still take the average
    // of their lines.
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, CostPrice) Values (99, 'Z9', '货品', 0)"));
    clsOrder orphan = order(31, QStringLiteral("R9"), QStringLiteral("W1"));
    save(orphan, {line(QStringLiteral("Z9"), 2, 7), line(QStringLiteral("M1"), 1, 11)});
    exec(QStringLiteral("Delete From Pub_CJB Where Code='Z9'"));
    save(orphan, {line(QStringLiteral("Z9"), 2, 7), line(QStringLiteral("M1"), 1, 11)});
    EXPECT_EQ(
        rows(QStringLiteral("Select CLCode, CostPrice From JXC_IOCKCJB Where BillCode='R9' Order By CLCode")),
        (QStringList{"M1|11", "Z9|7"}));

    // A receipt at other prices: whichever statement fails, every cost and stock row stays as it was.
    const QString before = snapshot();
    vrtest::FailEachStatementInTurn(conn(), {.op = [&] { return receipt(QStringLiteral("R2"), 25, 40); },
                                             .afterFailure = [&](int) { ASSERT_EQ(snapshot(), before); }});
    EXPECT_NE(snapshot(), before);
    expectStockRowsMatchMovements();
}

// A stored receipt saved again costs the same few statements whatever its number of lines and however
// long its goods' history: its warehouse looked up once in the list, the costs summed where the lines
// lie, the partner totals and date written once as the server sums them, the stored lines read as they
// are deleted, the header rewritten through its held row (which gives the row back as stored) with no
// savepoint in the save's transaction, the goods of the written lines looked up once in the catalogue,
// the lines read back once, the stock rows read once for the recount and the floor.
TEST_P(OrderSaveTest, AStoredReceiptGoesAgainInAFixedFewStatementsWhateverItsLinesAndHistory) {
    const int kStatements = isPg() ? 23 : 21; // the log row in a savepoint of its own
    for (int i = 5; i <= 30; ++i)
        exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, CostPrice) Values (?, ?, '货品', 0)"),
             {i, QStringLiteral("M%1").arg(i)});
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, TotalJE, QMMoney) Values (1, 'V1', 'V1', 0, 0)"));
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE, Vender) Values (900, 'H', 31, 0, 'V1')"));
    struct Case {
        const char* name;
        int goods, history; // the receipt's lines; further lines of its goods on another receipt
    };
    const Case cases[] = {{"5 lines, no history", 5, 0}, {"25 lines among 300 lines of history", 25, 300}};
    int sent[2] = {};
    int n = 0, lineID = 1000;
    clsOrder last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList values;
        QVariantList params;
        for (int i = 0; i < c.history; ++i) {
            values << QStringLiteral("(?, 'H', 'W1', ?, ?, ?, 1, ?, 0)");
            const QString code = QStringLiteral("M%1").arg(1 + i % 5);
            params << ++lineID << code << code << 1 + i % 4 << (1 + i % 4) * (9 + i % 5);
        }
        if (!values.isEmpty())
            exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CKName, Code, CLCode, Amount, IOType, SumP, "
                                "EditFlag) Values ") +
                     values.join(QLatin1Char(',')),
                 params);
        std::vector<MtlPtr> lines;
        for (int i = 1; i <= c.goods; ++i)
            lines.push_back(line(QStringLiteral("M%1").arg(i), i, 10 + i % 3));
        clsOrder r = order(31, QStringLiteral("R%1").arg(n), QStringLiteral("W1"));
        r.Vender = QStringLiteral("V1");
        save(r, lines);
        vgrid::FlexGrid* g = grids.back().get();
        sent[n++] = vrtest::StatementsSent(conn(), [&] { EXPECT_TRUE(mdlJxc::SaveWholeOrder(r, g).ok); });
        last = r;
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_LE(sent[1], kStatements);
    // The goods' cost is the average of every line of theirs, stored and new, as the view sums it.
    const double average = number(QStringLiteral(
        "Select Sum(SumP*IOType)/Sum(Amount*IOType) From v_cjio Where OrderType In (31,33,35,36,53) And "
        "CLCode='M3' And (EditFlag>-1 Or EditFlag Is Null)"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From Pub_CJB Where Code='M3'")), average);
    EXPECT_NEAR(number(QStringLiteral("Select Max(CostPrice) From JXC_IOCKCJB Where CLCode='M3'")), average,
                0.00005);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select QMMoney From Pub_Vender Where Name='V1'")),
                     number(QStringLiteral("Select Sum(QKMoney-HKMoney) From v_JXC_YSFB Where Vender='V1'")));
    expectStockRowsMatchMovements();

    // At other prices: whichever statement fails, every cost, stock row and total stays as it was.
    std::vector<MtlPtr> dearer;
    for (int i = 1; i <= 25; ++i)
        dearer.push_back(line(QStringLiteral("M%1").arg(i), i, 40));
    vgrid::FlexGrid* g = grid(dearer);
    auto state = [&] {
        return snapshot() + rows(QStringLiteral("Select TotalJE, QMMoney From Pub_Vender")).join(QLatin1Char(';'));
    };
    const QString before = state();
    vrtest::FailEachStatementInTurn(conn(), {.op = [&] { return mdlJxc::SaveWholeOrder(last, g).ok; },
                                             .afterFailure = [&](int) { ASSERT_EQ(state(), before); }});
    EXPECT_NE(state(), before);
    expectStockRowsMatchMovements();
}

// The copy a save leaves is the row as stored, taken from the header's own write: the next save from it
// goes through, and only another user's change stops it.
TEST_P(OrderSaveTest, ASavedOrderHoldsItsRowAsStoredSoOnlyAnotherUsersChangeStopsItsNextSave) {
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, TotalJE, QMMoney) Values (1, 'V1', 'V1', 0, 0)"));
    const struct {
        const char* name;
        long kind;
        std::function<void(clsOrder&)> edit;
        bool kindWrites; // the kind's own writes after the lines change the header again
    } cases[] = {
        {"money past the places the column keeps", 31, [](clsOrder& o) { o.TotalPrice = 12.3456789; }, false},
        {"a date written as text", 31, [](clsOrder& o) { o.BillDate = QStringLiteral("2024-05-08T09:30:00"); },
         false},
        {"the kind's write of the header after the lines", 36, [](clsOrder& o) { o.TotalPrice = 30; }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clsOrder o = order(c.kind, QStringLiteral("K%1").arg(++n), QStringLiteral("W1"));
        o.Vender = QStringLiteral("V1");
        vgrid::FlexGrid* g = grid({line(QStringLiteral("M1"), 2, 5)});
        auto saveNow = [&] {
            return mdlJxc::SaveWholeOrder(o, g, nullptr,
                                          c.kindWrites ? mdlOrderLife::SavePropAfterLines({}) : nullptr);
        };
        ASSERT_TRUE(saveNow().ok);
        c.edit(o);
        ASSERT_TRUE(saveNow().ok);
        RecordsetPtr now = conn().OpenOrRaise(QStringLiteral("Select * From JXC_IOCK Where Code=?"), {o.Code});
        ASSERT_FALSE(now->EOF_());
        for (int i = 0; i < now->FieldCount(); ++i) {
            const QString field = now->FieldAt(i).Name.toLower();
            EXPECT_TRUE(mdlIndex::SameStoredValue(o.StoredRow.value(field), now->Value(i)))
                << field.toStdString() << ": " << o.StoredRow.value(field).toString().toStdString() << " / "
                << now->Value(i).toString().toStdString();
        }
        ASSERT_TRUE(saveNow().ok);
        // Both kinds date the vendor's last receipt, with the totals or on its own.
        EXPECT_EQ(rows(QStringLiteral("Select LastRKDate From Pub_Vender")).value(0).left(10), o.BillDate.left(10));
        exec(QStringLiteral("Update JXC_IOCK Set Remark='另一用户' Where Code=?"), {o.Code});
        const mdlJxc::OrderSaveOutcome out = saveNow();
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.refusal, mdlJxc::OrderRefusal::Stale);
    }
}

TEST_P(OrderSaveTest, AGoodsHistoryIsWrittenAgainOnlyWhenItsCostMoves) {
    // Every write of a line's cost is noted with the line's bill.
    const QString noter =
        isPg() ? QStringLiteral(
                     "CREATE TABLE cost_writes (bill text);\n"
                     "CREATE FUNCTION note_cost() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN INSERT INTO "
                     "cost_writes VALUES (NEW.billcode); RETURN NEW; END $f$;\n"
                     "CREATE TRIGGER t_cost AFTER UPDATE OF costprice ON jxc_iockcjb FOR EACH ROW EXECUTE "
                     "FUNCTION note_cost();")
               : QStringLiteral("CREATE TABLE cost_writes (bill text);\n"
                                "CREATE TRIGGER t_cost AFTER UPDATE OF CostPrice ON JXC_IOCKCJB BEGIN INSERT INTO "
                                "cost_writes VALUES (NEW.BillCode); END;");
    ASSERT_TRUE(conn().ExecuteScript(noter)) << conn().LastError().toStdString();
    auto written = [&] {
        QStringList bills = rows(QStringLiteral("Select Distinct bill From cost_writes Order By bill"));
        exec(QStringLiteral("Delete From cost_writes"));
        return bills;
    };
    // The line cost stored, against the average of the stored lines as the view sums them.
    auto expectCostsOfTheViewSums = [&] {
        const double average = number(QStringLiteral(
            "Select Sum(SumP*IOType)/Sum(Amount*IOType) From v_cjio Where OrderType In (31,33,35,36,53) "
            "And CLCode='M1' And (EditFlag>-1 Or EditFlag Is Null)"));
        EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From Pub_CJB Where Code='M1'")), average);
        for (const QString& cost :
             rows(QStringLiteral("Select Distinct CostPrice From JXC_IOCKCJB Where CLCode='M1'")))
            EXPECT_NEAR(cost.toDouble(), average, 0.00005) << cost.toStdString(); // money keeps four places
        expectStockRowsMatchMovements();
    };
    std::vector<clsOrder> receipts;
    for (int i = 1; i <= 4; ++i) {
        receipts.push_back(order(31, QStringLiteral("RK%1").arg(i), QStringLiteral("W1")));
        save(receipts.back(), {line(QStringLiteral("M1"), 10, 10), line(QStringLiteral("M2"), 1, 5)});
    }
    written();
    // Saved again at the same prices, the other receipts' lines already hold their cost.
    save(receipts[1], {line(QStringLiteral("M1"), 10, 10), line(QStringLiteral("M2"), 1, 5)});
    for (const QString& bill : written())
        EXPECT_EQ(bill.toStdString(), "RK2");
    expectCostsOfTheViewSums();
    // A receipt at another price moves the cost: every line of the goods takes it, and no other goods.
    clsOrder dear = order(31, QStringLiteral("RK9"), QStringLiteral("W1"));
    save(dear, {line(QStringLiteral("M1"), 3, 17.123457)});
    EXPECT_EQ(written(), (QStringList{"RK1", "RK2", "RK3", "RK4", "RK9"}));
    EXPECT_EQ(rows(QStringLiteral("Select Distinct CostPrice From JXC_IOCKCJB Where CLCode='M2'")),
              QStringList{"5"});
    expectCostsOfTheViewSums();
    // Taken out again, the cost goes back for every line.
    ASSERT_TRUE(mdlJxc::DeleteWholeOrder(dear).ok);
    EXPECT_EQ(written(), (QStringList{"RK1", "RK2", "RK3", "RK4"}));
    expectCostsOfTheViewSums();
}

TEST_P(OrderSaveTest, ExecutedAmountsFollowReceiptsReturnsVoidsAndTheDataVersion) {
    auto exec1 = [&] {
        return rows(
            QStringLiteral("Select CLCode, AmountExec From JXC_OrderCJB Where BillCode='P' Order By CLCode"));
    };
    auto flagF = [&] { return number(QStringLiteral("Select FlagF From JXC_Order Where Code='P'")); };
    clsOrder p = order(1, QStringLiteral("P"));
    save(p, {line(QStringLiteral("M1"), 10, 5), line(QStringLiteral("M2"), 5, 5)});
    clsOrder r1 = order(31, QStringLiteral("R1"), QStringLiteral("W1"));
    save(r1, {line(QStringLiteral("M1"), 6, 5, -1, QStringLiteral("P"), 1)});
    EXPECT_EQ(exec1(), (QStringList{"M1|6", "M2|0"}));
    EXPECT_EQ(flagF(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("Select SJJHDate From JXC_OrderCJB Where BillCode='P' And CLCode='M1'"))
                    .isValid());
    clsOrder r2 = order(31, QStringLiteral("R2"), QStringLiteral("W1"));
    save(r2, {line(QStringLiteral("M1"), 4, 5, -1, QStringLiteral("P"), 1),
              line(QStringLiteral("M2"), 5, 5, -1, QStringLiteral("P"), 1)});
    EXPECT_EQ(exec1(), (QStringList{"M1|10", "M2|5"}));
    EXPECT_EQ(flagF(), 1);

    // A return of R1 follows the chain to P with THAutoCalcDD.
    gParms.THAutoCalcDD = 1;
    clsOrder t = order(33, QStringLiteral("T1"), QString(), QStringLiteral("W1"));
    save(t, {line(QStringLiteral("M1"), 2, 5, -1, QStringLiteral("R1"), 31)});
    EXPECT_EQ(rows(QStringLiteral("Select AmountExec From JXC_IOCKCJB Where BillCode='R1'")),
              QStringList{"2"});
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select YTMoney From JXC_IOCK Where Code='R1'")), 10);
    EXPECT_EQ(exec1(), (QStringList{"M1|8", "M2|5"}));
    EXPECT_EQ(flagF(), 0);
    ASSERT_TRUE(mdlJxc::DeleteWholeOrder(t).ok);
    EXPECT_EQ(rows(QStringLiteral("Select AmountExec From JXC_IOCKCJB Where BillCode='R1'")),
              QStringList{"0"});
    EXPECT_EQ(exec1(), (QStringList{"M1|10", "M2|5"}));
    EXPECT_EQ(flagF(), 1);

    // A voided receipt no longer counts; an old account set still counts it.
    ASSERT_TRUE(mdlJxc::VoidWholeOrder(r2).ok);
    EXPECT_EQ(exec1(), (QStringList{"M1|6", "M2|0"}));
    EXPECT_EQ(flagF(), 0);
    gSession.DBVer = 10;
    mdlJxc::UpdateRelOrderExec(QStringLiteral("P"), 31, 1, nullptr);
    EXPECT_EQ(exec1(), (QStringList{"M1|10", "M2|5"}));
    gSession.DBVer = 25;

    // Without THAutoCalcDD a return stops at the receipt.
    gParms.THAutoCalcDD = 0;
    mdlJxc::UpdateRelOrderExec(QStringLiteral("P"), 31, 1, nullptr);
    clsOrder t2 = order(33, QStringLiteral("T2"), QString(), QStringLiteral("W1"));
    save(t2, {line(QStringLiteral("M1"), 1, 5, -1, QStringLiteral("R1"), 31)});
    EXPECT_EQ(rows(QStringLiteral("Select AmountExec From JXC_IOCKCJB Where BillCode='R1'")),
              QStringList{"1"});
    EXPECT_EQ(exec1(), (QStringList{"M1|6", "M2|0"}));
    expectStockRowsMatchMovements();
}

TEST_P(OrderSaveTest, AChainOfReturnsThatComesBackOnItselfEnds) {
    gParms.THAutoCalcDD = 1;
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType) Values (1, 'X', 33), (2, 'Y', 33)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, AmountExec, IOType, RelBillCode, "
        "RelOrderType, EditFlag) Values (1, 'X', 'M1', 1, 0, -1, 'Y', 33, 0), "
        "(2, 'Y', 'M1', 2, 0, -1, 'X', 33, 0)"));
    mdlJxc::UpdateRelOrderExec(QStringLiteral("X"), 33, 33, nullptr);
    EXPECT_EQ(rows(QStringLiteral("Select BillCode, AmountExec From JXC_IOCKCJB Order By ID")),
              (QStringList{"X|2", "Y|1"}));
}

TEST_P(OrderSaveTest, AReturnFollowsEveryEarlierOrderItsReceiptsLinesCarry) {
    gParms.THAutoCalcDD = 1;
    // Receipt R holds two lines of M1, taken from two purchase orders; its return reaches both.
    exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType) Values (1, 'P1', 1), (2, 'P2', 1)"));
    exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, Amount, AmountExec, EditFlag) "
                        "Values (1, 'P1', 'M1', 10, 99, 0), (2, 'P2', 'M1', 10, 99, 0)"));
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType) Values (1, 'R', 31), (2, 'T', 33)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, AmountExec, IOType, RelBillCode, "
        "RelOrderType, EditFlag, OrderNo) Values (1, 'R', 'M1', 4, 0, 1, 'P1', 1, 0, 1), "
        "(2, 'R', 'M1', 3, 0, 1, 'P2', 1, 0, 2), (3, 'T', 'M1', 1, 0, -1, 'R', 31, 0, 1)"));
    mdlJxc::UpdateRelOrderExec(QStringLiteral("R"), 33, 31, nullptr);
    EXPECT_EQ(rows(QStringLiteral("Select AmountExec From JXC_IOCKCJB Where BillCode='R' Order By ID")),
              (QStringList{"1", "1"}));
    EXPECT_EQ(rows(QStringLiteral("Select BillCode, AmountExec From JXC_OrderCJB Order By ID")),
              (QStringList{"P1|3", "P2|2"}));
}

TEST_P(OrderSaveTest, ProductionAmountsOfPlansWorkOrdersAndTheirComponents) {
    exec(QStringLiteral("Insert Into SC_JHD (ID, Code, YXDAmount) Values (1, 'JH1', 0)"));
    exec(QStringLiteral("Insert Into SC_JGD (ID, Code, RelBillCode, JGAmount) Values (1, 'JG1', 'JH1', 5), "
                        "(2, 'JG2', 'JH1', 7)"));
    exec(QStringLiteral(
        "Insert Into SC_JGDetail (ID, BillCode, CLCode) Values (1, 'JG1', 'M2'), (2, 'JG1', 'M3')"));
    exec(QStringLiteral("Insert Into SC_BOM (ID, ParentCode, Code, Amount) Values (1, 'M1', 'M2', 2), "
                        "(2, 'M1', 'M3', 3)"));
    clsOrder plan = order(4702, QStringLiteral("JG2"));
    mdlJxc::UpdateRelOrderExec(QStringLiteral("JH1"), 4702, 4701, &plan); // no RelBillCode: nothing
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select YXDAmount From SC_JHD")), 0);
    plan.RelBillCode = QStringLiteral("JH1");
    mdlJxc::UpdateRelOrderExec(QStringLiteral("JH1"), 4702, 4701, &plan);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select YXDAmount From SC_JHD")), 12);

    // Accepted 10 and scrapped 1 of M1 give its components their shares.
    exec(QStringLiteral(
        "Insert Into SC_YSDetail (ID, BillCode, RelBillCode, CLCode, YSAmount, FPAmount, OrderNo) "
        "Values (1, 'YS1', 'JG1', 'M1', 10, 1, 1), (2, 'YS2', 'JG1', 'M4', 3, 0, 1), "
        "(3, 'YS2', 'JG1', 'M1', 0, 0, 2)"));
    clsOrder ys = order(4704, QStringLiteral("YS1"));
    mdlJxc::UpdateRelOrderExec(QStringLiteral("JG1"), 4704, 4702, &ys);
    const QString parts =
        QStringLiteral("Select CLCode, SYAmount, FPAmount From SC_JGDetail Order By CLCode");
    EXPECT_EQ(rows(parts), (QStringList{"M2|22|2", "M3|33|3"}));
    EXPECT_EQ(rows(QStringLiteral("Select SYAmount, FPAmount From SC_JGD Where Code='JG1'")),
              QStringList{"10|1"});
    // A first line without a bill of materials ends the work: its totals only.
    ys.Code = QStringLiteral("YS2");
    mdlJxc::UpdateRelOrderExec(QStringLiteral("JG1"), 4704, 4702, &ys);
    EXPECT_EQ(rows(QStringLiteral("Select SYAmount, FPAmount From SC_JGD Where Code='JG1'")),
              QStringList{"3|0"});
    EXPECT_EQ(rows(parts), (QStringList{"M2|22|2", "M3|33|3"}));
    // A component without its amount fails the work, which is undone whole: no component gets 0.
    exec(QStringLiteral("Insert Into SC_BOM (ID, ParentCode, Code, Amount) Values (3, 'M5', 'M2', Null)"));
    exec(QStringLiteral("Insert Into SC_YSDetail (ID, BillCode, RelBillCode, CLCode, YSAmount, FPAmount, "
                        "OrderNo) Values (4, 'YS3', 'JG1', 'M5', 4, 0, 1)"));
    ys.Code = QStringLiteral("YS3");
    mdlJxc::UpdateRelOrderExec(QStringLiteral("JG1"), 4704, 4702, &ys);
    EXPECT_EQ(rows(QStringLiteral("Select SYAmount, FPAmount From SC_JGD Where Code='JG1'")),
              QStringList{"3|0"});
    EXPECT_EQ(rows(parts), (QStringList{"M2|22|2", "M3|33|3"}));

    // An issue drawn against the work order.
    clsOrder issue = order(51, QStringLiteral("LL1"), QString(), QStringLiteral("W1"));
    save(issue, {line(QStringLiteral("M2"), 3, 1, -1, QStringLiteral("JG1"), 4702)});
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, LYAmount From SC_JGDetail Order By CLCode")),
              (QStringList{"M2|3", "M3|0"}));
}

VR_INSTANTIATE_DB_TEST(OrderSaveTest);

} // namespace
