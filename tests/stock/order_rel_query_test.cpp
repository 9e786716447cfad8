// What the related-orders picker lists for each calling kind and hint, run on both engines against
// stored orders: the partner, the referenced kind, audited-only, voided and referenced orders, the
// bill maker, and the condition rows with their bound texts.
#include "forms/field_widgets.h"
#include "order_form_fixture.h"
#include "stock/order_form/order_refs_query.h"

namespace {

using ordertest::OrderFormTest;
using mdlRelOrder::BuildRelOrderQuery;
using mdlRelOrder::RelQueryInput;

// Stores one fixed set of orders, production acceptances and lines, and runs the built queries
// against it. Each test fills a RelQueryInput, lets BuildRelOrderQuery turn it into SQL text with
// its values, and compares the codes the database returns with a joined list. The condition test
// first has FieldCondition turn its rows into the condition and values of that input. Most cases
// differ from a neighbour in one input or one stored column, so a wrong code points to the rule
// that let it in.
class RelQueryTest : public OrderFormTest {
protected:
    void SetUp() override {
        OrderFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // One order header of any of the three tables. The quote in the vendor V'1 is deliberate:
        // a query that pasted the name into its SQL would break on it.
        struct H {
            const char* table;
            int id;
            const char* code;
            int kind;
            const char* vender;
            const char* customer;
            int check, flagE, flagF;
            const char* auth;
            double total, paid;
            const char* man;
        } rows[] = {
            {"JXC_Order", 1, "XJ-1", 5, "V'1", "", 1, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 2, "XJ-2", 5, "V2", "", 1, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 3, "CG-1", 1, "V'1", "", 0, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 4, "CG-2", 1, "V'1", "", 1, 0, 0, "", 0, 0, "王五"},
            {"JXC_Order", 5, "CG-X", 1, "V'1", "", 1, -1, 0, "", 0, 0, "李四"},
            {"JXC_Order", 6, "CG-F", 1, "V'1", "", 1, 0, 1, "", 0, 0, "李四"},
            {"JXC_Order", 7, "XS-1", 2, "", "C1", 1, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 8, "BJ-1", 3, "", "C1", 1, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 9, "SP-1", 9, "", "", 1, 0, 0, "办理审结", 0, 0, "李四"},
            {"JXC_Order", 10, "SP-2", 9, "", "", 1, 0, 0, "等待办理", 0, 0, "李四"},
            {"JXC_Order", 11, "SQ-1", 7, "", "", 0, 0, 0, "", 0, 0, "李四"},
            {"JXC_Order", 12, "SH-1", 32, "", "", 1, 0, 0, "", 0, 0, "李四"},
            {"JXC_IOCK", 1, "RK-1", 31, "V'1", "", 1, 0, 0, "", 100, 0, "李四"},
            {"JXC_IOCK", 2, "RK-2", 31, "V'1", "", 1, 0, 0, "", 100, 100, "李四"},
            {"JXC_IOCK", 3, "RK-3", 36, "V'1", "", 1, 0, 0, "", 50, 0, "李四"},
            {"JXC_SQD", 1, "FS-1", 101, "V'1", "", 1, 0, 0, "", 80, 0, "李四"},
        };
        // The table name goes into the text because a name cannot be bound; the rest is bound,
        // quotes included. The day is 10 + ID, so ID 1 falls on 11 May and ID 12 on 22 May; an ID
        // above 21 would give no valid date.
        for (const H& h : rows)
            exec(QStringLiteral("Insert Into %1 (ID, Code, OrderType, Vender, Customer, CheckFlag, FlagE, FlagF, "
                                "AuthStatus, TotalPrice, YSFMoney, YTMoney, YUSFK, BillMan, BillDate) Values "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)")
                     .arg(QString::fromLatin1(h.table)),
                 {h.id, QString::fromUtf8(h.code), h.kind, QString::fromUtf8(h.vender), QString::fromUtf8(h.customer),
                  h.check, h.flagE, h.flagF, QString::fromUtf8(h.auth), h.total, h.paid, QString::fromUtf8(h.man),
                  QStringLiteral("2024-05-%1 10:00:00").arg(10 + h.id)});
        // Of XS-1, M1 still has 5 - 2 = 3 to plan and M2 has 5 - 5 = 0, so the order is listed for
        // kind 4702 on the strength of M1.
        exec(QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, Amount, YXDAmount, AmountExec, CheckFlag, "
                            "BillMan, BillDate) Values (1, 'XS-1', 'M1', 5, 2, 0, 0, 'x', '2024-01-01 00:00:00'), "
                            "(2, 'XS-1', 'M2', 5, 5, 0, 0, 'x', '2024-01-01 00:00:00')"));
        // The two acceptances differ in their workshop, so a query for 一车间 must leave out YS-2.
        exec(QStringLiteral("Insert Into SC_YSD (ID, Code, OrderType, SCCJ, FlagF, CheckFlag, BillDate) Values "
                            "(1, 'YS-1', 4704, '一车间', 0, 1, '2024-05-01 00:00:00'), "
                            "(2, 'YS-2', 4704, '二车间', 0, 1, '2024-05-01 00:00:00')"));
        exec(QStringLiteral("Insert Into SC_YSDetail (ID, BillCode, CLCode, Amount, CheckFlag, BillDate) Values "
                            "(1, 'YS-1', 'M1', 3, 0, '2024-05-01 00:00:00'), (2, 'YS-2', 'M2', 3, 0, '2024-05-01 00:00:00')"));
    }

    // Runs the query and keeps each code once, in the order the rows come, so an order joined to
    // several lines counts as one. A query that fails gives an empty list but also fails the test
    // with its SQL, so a case that expects nothing cannot pass on broken SQL.
    QStringList codes(const mdlRelOrder::RelQuery& q) {
        QStringList out;
        auto rs = conn().OpenRecordsetP(q.sql, q.values);
        EXPECT_TRUE(rs) << q.sql.toStdString() << " " << conn().LastError().toStdString();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            const QString code = rs->Value(QStringLiteral("Code")).toString();
            if (!out.contains(code)) out << code;
        }
        return out;
    }
};

TEST_P(RelQueryTest, EachCallingKindListsItsReferenceableOrdersAndSettlesTheReferencedKind) {
    // A hint of 0 leaves the calling kind its usual reference; another value asks for a different
    // kind of order. What is listed and what relKind reports can differ: kind 31 with hint 32
    // lists SH-1 but reports 1, while kind 5 with the same hint reports 32. For kind 71, RK-1 has
    // 100 - 0 open and is listed, RK-2 has 100 - 100 and is not. Kind -1 drops only the voided
    // CG-X and keeps the referenced CG-F.
    struct Case {
        long kind, hint;
        bool yy;
        const char* billMan;
        const char* expected; // codes in ID order, joined by ","
        long relKind, subGrid;
    } cases[] = {
        {31, 0, false, "", "CG-1,CG-2", 1, 120},      // the vendor's open orders; voided and referenced left out
        {31, 0, true, "", "CG-2", 1, 120},           // only audited ones
        {31, 0, false, "王五", "CG-2", 1, 120},       // the bill maker
        {31, 32, false, "", "SH-1", 1, 120},         // receipts of kind 32, still referencing kind 1
        {1, 0, false, "", "XJ-1", 5, 120},           // the vendor's enquiries only
        {1, 9, false, "", "SP-1", 9, 120},           // approvals closed for good
        {1, 2, false, "", "XS-1", 2, 120},
        {2, 0, false, "", "BJ-1", 3, 120},
        {5, 0, false, "", "SQ-1", 7, 120},
        {5, 32, false, "", "SH-1", 32, 120},
        {5, 0, true, "", "", 7, 120},
        {33, 0, false, "", "RK-1,RK-2,RK-3", 31, 120}, // returns list every unreferenced receipt
        {71, 0, false, "", "RK-1", 31, 120},           // the vendor's receipts with money open
        {71, 101, false, "", "FS-1", 101, 37},
        {4702, 0, false, "", "XS-1", 4701, -1},       // open sales-order lines
        {4703, 0, false, "", "YS-1", 0, -1},          // acceptance lines of the workshop
        {-1, 0, false, "", "XJ-1,XJ-2,CG-1,CG-2,CG-F,XS-1,BJ-1,SP-1,SP-2,SQ-1,SH-1", 0, -1},
    };
    for (const Case& c : cases) {
        // The cases share the checks below, so a failure has to carry the kind, hint, audit flag
        // and bill maker to be found.
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.hint << " yy" << c.yy << " " << c.billMan);
        RelQueryInput in;
        in.orderType = c.kind;
        in.hint = c.hint;
        in.vender = QStringLiteral("V'1");
        // For kind 4703 the customer field carries the workshop.
        in.customer = c.kind == 4703 ? QStringLiteral("一车间") : QStringLiteral("C1");
        in.tableRel = QStringLiteral("JXC_Order");
        in.yyCheck = c.yy;
        in.dbVer = 25;
        in.billMan = QString::fromUtf8(c.billMan);
        const auto q = BuildRelOrderQuery(in);
        // Ends the whole test, since the codes and kinds of a query that was not built mean
        // nothing.
        ASSERT_TRUE(q.ok);
        // The joined text compares the order of the rows as well as their codes.
        EXPECT_EQ(codes(q).join(QLatin1Char(',')), QString::fromUtf8(c.expected));
        EXPECT_EQ(q.relKind, c.relKind);
        EXPECT_EQ(q.subGridType, c.subGrid);
    }
    RelQueryInput none;
    // A kind with nothing to refer to is answered by ok being false, not by an empty list.
    none.orderType = 61;
    EXPECT_FALSE(BuildRelOrderQuery(none).ok);
}

// The cases run with kind -1, which without conditions lists eleven orders, so what is missing
// from a result is the work of the condition alone.
TEST_P(RelQueryTest, ConditionRowsBindTheirTextsAndKeepAlternativesPerField) {
    using mdlRelOrder::ConditionRow;
    // A semicolon separates alternatives, and these match a part of the text even without the
    // fuzzy box: "XJ;SP-2" finds XJ-1 and XJ-2. A number field is compared by the value of the
    // chosen entry, not by its text, so 采购订单 with the value 1 finds the three orders of kind 1,
    // while a typed "1" without a value leaves all eleven. Someone without the rights who asks for
    // 销售部 gets the orders of their own 采购部, and the refusal is reported.
    struct Case {
        const char* name;
        QVector<ConditionRow> rows;
        bool like, admin;
        const char* curDept;
        const char* expected;
        bool deptRefused;
    } cases[] = {
        {"equal", {{"BillMan", "李四", {}, 8}}, false, true, "", "XJ-1,XJ-2,CG-1,CG-F,XS-1,BJ-1,SP-1,SP-2,SQ-1,SH-1", false},
        {"equal needs the whole text", {{"BillMan", "李", {}, 8}}, false, true, "", "", false},
        {"like", {{"BillMan", "五", {}, 8}}, true, true, "", "CG-2", false},
        {"a quote is a character", {{"Vender", "V'1", {}, 8}}, false, true, "", "XJ-1,CG-1,CG-2,CG-F", false},
        {"% is no wildcard", {{"Code", "%", {}, 8}}, true, true, "", "", false},
        {"alternatives of one field", {{"Code", "XJ;SP-2", {}, 8}}, false, true, "", "XJ-1,XJ-2,SP-2", false},
        {"two groups, each its own field",
         {{"Code", "XJ;CG", {}, 8}, {"Vender", "V2;V'", {}, 8}},
         false,
         true,
         "",
         "XJ-1,XJ-2,CG-1,CG-2,CG-F",
         false},
        {"a number by its entry", {{"OrderType", "采购订单", QVariant(1), 3}}, false, true, "", "CG-1,CG-2,CG-F", false},
        {"a typed number adds nothing", {{"OrderType", "1", {}, 3}}, false, true, "", "XJ-1,XJ-2,CG-1,CG-2,CG-F,XS-1,BJ-1,SP-1,SP-2,SQ-1,SH-1", false},
        {"所有 adds nothing", {{"BillMan", "所有", {}, 8}}, false, true, "", "XJ-1,XJ-2,CG-1,CG-2,CG-F,XS-1,BJ-1,SP-1,SP-2,SQ-1,SH-1", false},
        {"another department without the rights",
         {{"OutDepartMent", "销售部", {}, 8}},
         false,
         false,
         "采购部",
         "CG-2",
         true},
        {"another department with the rights", {{"OutDepartMent", "销售部", {}, 8}}, false, true, "采购部", "XS-1", false},
    };
    // Only these two orders get a department, so a department condition finds one of them and no
    // other order.
    exec(QStringLiteral("Update JXC_Order Set OutDepartMent='采购部' Where Code='CG-2'"));
    exec(QStringLiteral("Update JXC_Order Set OutDepartMent='销售部' Where Code='XS-1'"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mdlRelOrder::ConditionContext ctx;
        ctx.admin = c.admin;
        ctx.curDept = QString::fromUtf8(c.curDept);
        ctx.sqlLike = c.like;
        // A working copy, as the case itself is const.
        QVector<ConditionRow> rows = c.rows;
        RelQueryInput in;
        in.orderType = -1;
        in.tableRel = QStringLiteral("JXC_Order");
        in.dbVer = 25;
        bool refused = false;
        // The call fills two fields of the same input: the condition text is returned, and the
        // values it binds go into condValues. The two belong together and must reach the query as
        // a pair. Trimming lets the next line find a leading "And " whatever blanks stand before
        // it.
        in.cond = mdlRelOrder::FieldCondition(rows, ctx, in.condValues, &refused).trimmed();
        // The query takes the bare condition, so the joining word and its blank, four characters,
        // are cut off. Rows that add nothing leave the text empty.
        if (in.cond.startsWith(QLatin1String("And "))) in.cond = in.cond.mid(4);
        EXPECT_EQ(codes(BuildRelOrderQuery(in)).join(QLatin1Char(',')), QString::fromUtf8(c.expected));
        // Checked in every case, so a refusal reported for an ordinary condition fails too.
        EXPECT_EQ(refused, c.deptRefused);
    }
}

VR_INSTANTIATE_DB_TEST(RelQueryTest);

} // namespace
