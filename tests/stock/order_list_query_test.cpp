// The order list's search as the database answers it, and its rules without a window.
#include "order_form_fixture.h"

#include "stock/order_list/order_list_query.h"
#include "stock/order_list/order_list_rules.h"

using namespace mdlOrderList;

namespace {

// Runs the built query against a real database with six orders chosen so that a filter left out,
// or taken too widely, changes the list of codes returned. The cases compare these codes, not the
// SQL text, so the SQL may be reworded as long as it finds the same orders.
class OrderListQueryTest : public ordertest::OrderFormTest {
protected:
    // Orders of kind 1 in May 2024 with what each filter looks at.
    void SetUp() override {
        OrderFormTest::SetUp();
        // A skip or a fatal failure in the base set-up returns from that function alone, so this
        // override has to look for it, or the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        struct Row {
            int id;
            const char* code;
            const char* date;
            int check, flagE;
            const char* man;
            const char* vender;
            int skType;
        };
        // The dates test the edges of May: orders 1 and 3 lie on its first and last second, orders
        // 4 and 5 one second outside it. Order 3 is also void (FlagE -1), which leaves CD-1 and
        // CD-2 for the plain May filter.
        const Row rows[] = {
            {1, "CD-1", "2024-05-01 00:00:00", 1, 0, "李四", "甲公司", 2},
            {2, "CD-2", "2024-05-10 12:00:00", 0, 0, "王五", "乙公司", 1},
            {3, "CD-3", "2024-05-31 23:59:59", 0, -1, "李四", "甲方", 2},
            {4, "CD-4", "2024-04-30 23:59:59", 1, 0, "李四", "甲公司", 2},
            {5, "CD-5", "2024-06-01 00:00:00", 1, 0, "李四", "甲公司", 2},
        };
        for (const Row& r : rows)
            exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan, "
                                "Vender, SKType) Values (?, ?, 1, ?, ?, ?, ?, ?, ?)"),
                 {r.id, QString::fromLatin1(r.code), r.check, r.flagE, QString::fromLatin1(r.date),
                  QString::fromUtf8(r.man), QString::fromUtf8(r.vender), r.skType});
        // Valid, in May and by the same maker as CD-1, but of kind 2: if the query lost its kind
        // condition, XD-1 would turn up in the expected lists.
        exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, CheckFlag, FlagE, BillDate, BillMan) "
                            "Values (6, 'XD-1', 2, 0, 0, '2024-05-02 09:00:00', ?)"),
             {QStringLiteral("李四")});
    }
    static OrderListFilter may() {
        OrderListFilter f;
        f.table = QStringLiteral("JXC_Order");
        f.orderType = 1;
        f.start = QDate(2024, 5, 1);
        f.end = QDate(2024, 5, 31);
        return f;
    }
    // Checks the build error first, then runs the SQL with its bound values. A failed open is
    // reported and gives an empty list, because the loop tests rs before using it. The rows keep
    // the query's order, so the expected lists depend on that order too.
    QStringList codes(const OrderListFilter& f) {
        const BoundQuery q = BuildOrderListQuery(f);
        EXPECT_TRUE(q.error.isEmpty()) << q.error.toStdString();
        auto rs = conn().OpenRecordsetP(q.sql, q.params);
        EXPECT_TRUE(rs) << conn().LastError().toStdString();
        QStringList out;
        for (; rs && !rs->EOF_(); rs->MoveNext()) out << rs->Value(QStringLiteral("Code")).toString();
        return out;
    }
};

TEST_P(OrderListQueryTest, EachFilterNarrowsTheListAsTheUserMeantIt) {
    struct Case {
        const char* what;
        std::function<void(OrderListFilter&)> set;
        QStringList expected;
    };
    const Case cases[] = {
        {"whole days at both ends, valid orders only", [](OrderListFilter&) {}, {"CD-1", "CD-2"}},
        {"audited", [](OrderListFilter& f) { f.auditIndex = 1; }, {"CD-1"}},
        {"not audited", [](OrderListFilter& f) { f.auditIndex = 2; }, {"CD-2"}},
        {"every maker", [](OrderListFilter& f) { f.maker = QStringLiteral("所有"); }, {"CD-1", "CD-2"}},
        {"one maker", [](OrderListFilter& f) { f.maker = QStringLiteral("王五"); }, {"CD-2"}},
        {"a maker typed with a quote", [](OrderListFilter& f) { f.maker = QStringLiteral("x' Or '1'='1"); }, {}},
        {"a code with a line break", [](OrderListFilter& f) { f.code = QStringLiteral(" CD-2\r\n"); }, {"CD-2"}},
        {"a code is matched exactly", [](OrderListFilter& f) { f.code = QStringLiteral("CD"); }, {}},
        {"void orders only", [](OrderListFilter& f) { f.voidOnly = true; }, {"CD-3"}},
        {"a header text is a part of the field",
         [](OrderListFilter& f) {
             // The void order CD-3 has the vender 甲方, so finding it by 甲 shows a match on a part
             // of the field; a comparison of the whole field would return nothing.
             f.voidOnly = true;
             f.headers = {{QStringLiteral("Vender"), 0, QStringLiteral("甲"), {}}};
         },
         {"CD-3"}},
        {"a key-number header in a text box",
         [](OrderListFilter& f) { f.headers = {{QStringLiteral("SKType"), 0, QStringLiteral("1"), {}}}; },
         {"CD-2"}},
        {"a key-number header in a combo box by its entry's number",
         [](OrderListFilter& f) { f.headers = {{QStringLiteral("sktype"), 1, QStringLiteral("现金"), 2}}; },
         {"CD-1"}},
        {"a combo box without a selected entry adds nothing",
         [](OrderListFilter& f) { f.headers = {{QStringLiteral("sktype"), 1, QStringLiteral("现金"), {}}}; },
         {"CD-1", "CD-2"}},
        {"empty headers and date pickers add nothing",
         [](OrderListFilter& f) {
             // The date lies outside May and fits none of the orders, so the list would come back
             // empty if the entry of control kind 2 were turned into a condition.
             f.headers = {{QStringLiteral("Vender"), 0, QString(), {}}, {QStringLiteral("BillDate"), 2, "2024-01-01", {}}};
         },
         {"CD-1", "CD-2"}},
        {"a header text with a quote",
         [](OrderListFilter& f) { f.headers = {{QStringLiteral("Vender"), 0, QStringLiteral("'"), {}}}; }, {}},
        {"one day from its first second to its last",
         [](OrderListFilter& f) {
             f.start = f.end = QDate(2024, 5, 1);
         },
         {"CD-1"}},
    };
    for (const Case& c : cases) {
        // A fresh May filter for each case keeps the change made by one case out of the next.
        OrderListFilter f = may();
        c.set(f);
        EXPECT_EQ(codes(f), c.expected) << c.what;
    }
}

// A text in a key-number field must not reach the SQL: the builder reports an error and leaves the
// field out of the statement, so the text cannot widen the search as a condition of its own.
TEST_P(OrderListQueryTest, AKeyNumberFieldGivenTextIsToldNotSearched) {
    OrderListFilter f = may();
    f.headers = {{QStringLiteral("FKType"), 0, QStringLiteral("1 Or 1=1"), {}}};
    const BoundQuery q = BuildOrderListQuery(f);
    EXPECT_FALSE(q.error.isEmpty());
    EXPECT_FALSE(q.sql.contains(QStringLiteral("FKType")));
}

// The same openOnly flag gives no amount condition for JXC_Order but does for the stock table,
// here named in lower case. The condition is total less paid less YTMoney, greater than 0.
TEST_P(OrderListQueryTest, TheOpenAmountConditionOnlyForStockOrdersAndTheOrderByPartner) {
    OrderListFilter f = may();
    f.openOnly = true;
    QVariantList params;
    EXPECT_FALSE(GetFilterSql(f, params).contains(QStringLiteral("YSFMoney")));
    f.table = QStringLiteral("jxc_iock");
    EXPECT_TRUE(GetFilterSql(f, params).contains(QStringLiteral("(TotalPrice-YSFMoney-YTMoney)>0")));
    f.byPartner = true;
    EXPECT_TRUE(BuildOrderListQuery(f).sql.contains(QStringLiteral("Order By CustomerCode, Customer,")));
}

VR_INSTANTIATE_DB_TEST(OrderListQueryTest);

TEST(OrderListRules, ReceiptsGroupThePartnersRowsThatLieTogether) {
    struct Case {
        const char* what;
        QVector<SettleRow> rows;
        QVector<QVector<int>> groups;
        double total;
    };
    // Indexes refer to the rows as given. In the third case row 1 (0) and row 2 (-4) are skipped,
    // so rows 0 and 3 count as neighbours and the total is 10 + 1 = 11. In A B A the marked B row
    // stands between, so A gets two groups.
    const Case cases[] = {
        {"A A B", {{"1", "A", "a", 10}, {"2", "A", "a", 5}, {"3", "B", "b", 7}}, {{0, 1}, {2}}, 22},
        {"A B A apart", {{"1", "A", "a", 10}, {"2", "B", "b", 5}, {"3", "A", "a", 7}}, {{0}, {1}, {2}}, 22},
        {"unmarked and negative rows take no part",
         {{"1", "A", "a", 10}, {"2", "B", "b", 0}, {"3", "A", "a", -4}, {"4", "A", "a", 1}},
         {{0, 3}},
         11},
        {"nothing marked", {{"1", "A", "a", 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the function writes the total itself, even when nothing is
        // marked and the answer is 0.
        double total = -1;
        const auto groups = GroupSettleRows(c.rows, &total);
        QVector<QVector<int>> got;
        for (const auto& g : groups) got << g.rows;
        EXPECT_EQ(got, c.groups) << c.what;
        EXPECT_DOUBLE_EQ(total, c.total) << c.what;
    }
    // 100 - 30 - 10 - 5 = 55: the three later amounts are all taken off the first.
    EXPECT_DOUBLE_EQ(OpenAmount(100, 30, 10, 5), 55);
}

// An item blocks when its flag is 1 and its result is not 同意, but 罐清洗 counts for 储罐 projects and
// 管线表 for 管线 projects, so the same list can block one type and pass the other.
TEST(OrderListRules, TheSettlementWaitsForEveryItemThatMustBeApprovedByProjectType) {
    const QVector<AuthItem> undecidedTank{{"立项审批", 1, "同意"}, {"罐清洗", 1, ""}, {"发票审核", 0, ""}};
    const QVector<AuthItem> undecidedPipe{{"立项审批", 1, "同意"}, {"管线表", 1, "不同意"}};
    struct Case {
        QVector<AuthItem> items;
        const char* type;
        const char* blocking;
    };
    // The result is compared exactly: 同意 followed by a space still blocks. With the flag at 0 the
    // undecided 付款审批 lets the settlement through, and an empty answer means that nothing blocks.
    const Case cases[] = {
        {undecidedTank, "管线", ""},
        {undecidedTank, "储罐", "罐清洗"},
        {undecidedPipe, "管线", "管线表"},
        {undecidedPipe, "储罐", ""},
        {{{"付款审批", 1, "同意 "}}, "储罐", "付款审批"},
        {{{"付款审批", 0, ""}}, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstBlockingItem(c.items, QString::fromUtf8(c.type)), QString::fromUtf8(c.blocking))
            << c.type << " " << c.blocking;
}

} // namespace
