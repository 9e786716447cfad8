// The property tabs' rules without a window: which rows a tab lists for a record (run on the
// engine), the buttons of each content kind, the order header of a tab row, mail joining and the
// copy of tab rows onto other records.
#include "platform/db/db_driver.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/prop/prop_rules.h"
#include "support/db_test_support.h"

#include <gtest/gtest.h>

using namespace mdlDoc;

namespace {

// Runs the statements that the property tab rules build on a database with the shipped tables, and
// compares the rules that need no database with tables of expected values. The database tests
// insert a few rows, let PropRowsStatement build a query for a clsProp, and run it through ids(),
// which turns the result into a text such as "1 2 9". The sql and the fromWhere of a query share
// one list of bound values, so both are run with it. The plain tests further down call the rule
// functions directly and need no fixture.
class PropRulesDbTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it is
        // looked for here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
    }
    // The IDs the statement returns, in order.
    QString ids(const QString& sql, const QVariantList& values) {
        // A failed statement comes back as text holding the engine's error, so the comparison in
        // the caller fails and prints the reason. A statement that finds nothing gives an empty
        // text instead.
        auto rs = conn().OpenRecordsetP(sql, values);
        if (!rs) return QStringLiteral("<failed: ") + conn().LastError() + QLatin1Char('>');
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->Value(QStringLiteral("ID")).toString();
        return out.join(QLatin1Char(' '));
    }
    // Inserts one order. CustomerCode is the record's own code in each of these rows, so what
    // tells the orders apart is ObjID, the partner names, the old code and the kind. The ASSERT
    // leaves this helper alone, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void order(int id, int objID, const char* code, const char* customer, const char* vender,
               const char* oldCode, int type) {
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral(
                "Insert Into JXC_IOCK (ID, ObjID, Code, CustomerCode, Customer, Vender, OldCode, OrderType) "
                "Values (?,?,?,?,?,?,?,?)"),
            {id, objID, QString::fromUtf8(code), QStringLiteral("E'1"), QString::fromUtf8(customer),
             QString::fromUtf8(vender), QString::fromUtf8(oldCode), type}))
            << conn().LastError().toStdString();
    }
};

TEST_P(PropRulesDbTest, OrderTabsListTheRecordsOrdersByKind) {
    // Record 7, code "E'1", name "O'Neil": orders linked by ObjID, or naming it as partner or old code.
    ASSERT_NO_FATAL_FAILURE(order(1, 7, "A", "", "", "", 3));
    // ObjID 0 links this order to no record, so the customer's name has to bring it in.
    ASSERT_NO_FATAL_FAILURE(order(2, 0, "B", "O'Neil", "", "", 3));
    ASSERT_NO_FATAL_FAILURE(order(3, 0, "C", "", "O'Neil", "", 5));
    ASSERT_NO_FATAL_FAILURE(order(4, 0, "D", "", "O'Neil", "", 31));
    ASSERT_NO_FATAL_FAILURE(order(5, 7, "E", "", "", "", 41));
    ASSERT_NO_FATAL_FAILURE(order(6, 0, "F", "O'Neil", "", "", 44));
    ASSERT_NO_FATAL_FAILURE(order(7, 0, "G", "", "", "E'1", 51));
    ASSERT_NO_FATAL_FAILURE(order(8, 7, "H", "", "", "", 7));
    // It carries the name as customer and as vendor and the old code too, yet its kind 3 must keep
    // it out of the tabs of kinds 5, 31, 48 and 51.
    ASSERT_NO_FATAL_FAILURE(order(9, 8, "I", "O'Neil", "O'Neil", "E'1", 3)); // another record's, by partner
    ASSERT_NO_FATAL_FAILURE(order(10, 7, "J", "", "", "", 51));
    struct Case {
        int orderType;
        const char* expected;
    } cases[] = {
        {3, "1 2 9"},   // by ObjID or customer
        {5, "3"},       // by vendor
        {31, "4"},      // by vendor
        {48, "5 6"},    // also kinds 41 and 44
        {51, "7 10"},   // by ObjID or old code
        {3651, "7 10"}, // read as 51
        {7, "8"},       // not in the table: ObjID and kind only
    };
    for (const Case& c : cases) {
        clsProp tab;
        tab.TableName = QStringLiteral("JXC_IOCK");
        tab.OrderType = c.orderType;
        // The quotes in E'1 and O'Neil would end an SQL literal early if the texts were pasted
        // into the statement, so they have to travel in q.values.
        const PropRowsQuery q =
            PropRowsStatement(tab, 7, 6020, QStringLiteral("E'1"), QStringLiteral("O'Neil"), QString(),
                              QStringLiteral(" Order By ID"));
        EXPECT_EQ(ids(q.sql, q.values), QString::fromUtf8(c.expected))
            << c.orderType << " " << q.sql.toStdString();
        // The totals read the same rows.
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From ") + q.fromWhere, q.values).toInt(),
                  ids(q.sql, q.values).split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
            << c.orderType;
    }
}

// The second form lists, on an order tab over the room receipts, every receipt that names the
// record's code, whatever its kind or owner; the first form reads the table as any order tab.
TEST_P(PropRulesDbTest, ReceiptTabsOfTheSecondFormListTheReceiptsNamingTheCode) {
    // Row 1 belongs to record 7 but names another code, row 2 has no owner and kind 9, row 3
    // belongs to record 8, and row 4 has both the owner and the code, in small letters. The first
    // element fixes the tuple type for the braces after it.
    for (auto [id, obj, code, type] : {std::tuple{1, 7, "X", 3}, {2, 0, "E'1", 9}, {3, 8, "E'1", 3}, {4, 7, "e'1", 3}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Hotel_SFB (ID, ObjID, CustomerCode, OrderType) Values (?,?,?,?)"),
            {id, obj, QString::fromLatin1(code), type}))
            << conn().LastError().toStdString();
    struct Case {
        const char* table;
        bool secondForm;
        const char* expected;
    } cases[] = {
        {"Hotel_SFB", true, "2 3 4"}, // by code (text compares ignore case)
        {"Hotel_SFB", false, "1 4"}, // by ObjID (or code and name), kind 3
        {"HOTEL_SFB", true, "1 4"}, // the name as written only
    };
    // The third case shows that another spelling of the table falls back to the first form even
    // when the second is asked for, so it lists 1 and 4 instead of 2, 3 and 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.secondForm ? " second" : " first"));
        clsProp tab;
        tab.TableName = QString::fromLatin1(c.table);
        tab.OrderType = 3;
        // The name is passed empty and no receipt has a customer set. In the first form row 3 must
        // stay out although its code matches, because the code alone does not link it.
        const PropRowsQuery q = PropRowsStatement(tab, 7, 6020, QStringLiteral("E'1"), QString(), QString(),
                                                  QStringLiteral(" Order By ID"), c.secondForm);
        EXPECT_EQ(ids(q.sql, q.values), QString::fromLatin1(c.expected)) << q.sql.toStdString();
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From ") + q.fromWhere, q.values).toInt(),
                  ids(q.sql, q.values).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    }
}

TEST_P(PropRulesDbTest, ApprovalHistoryTabShowsOnlyTheWindowsKind) {
    // The three steps share ObjID 5 and differ in DBID, so a filter on the record alone would also
    // list step 2, which belongs to kind 6003.
    for (auto [id, kind] : {std::pair{1, 6020}, {2, 6003}, {3, 6020}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into OA_AuthStep (ID, ObjID, DBID) Values (?,?,?)"), {id, 5, kind}));
    // Both spellings must get the filter on the kind; here, unlike with Hotel_SFB, the case of the
    // table name makes no difference.
    for (const char* table : {"OA_AuthStep", "oa_authstep"}) {
        clsProp tab;
        tab.TableName = QString::fromLatin1(table);
        const PropRowsQuery q = PropRowsStatement(tab, 5, 6020, {}, {}, QStringLiteral("ID, ObjID, DBID"),
                                                  QStringLiteral(" Order By ID"));
        EXPECT_EQ(ids(q.sql, q.values), QStringLiteral("1 3")) << table;
    }
    // A plain tab with a view reads the view, with the tab's cached column list.
    clsProp view;
    view.TableName = QStringLiteral("Equip_JYJLD");
    view.ViewName = QStringLiteral("v_Equip_JYJLD");
    const PropRowsQuery q = PropRowsStatement(view, 5, 6020, {}, {}, QStringLiteral("ID"), QString());
    // The column list replaces the star, the view replaces the table, and the record's ID is the
    // first bound value.
    EXPECT_TRUE(q.sql.startsWith(QStringLiteral("Select ID From v_Equip_JYJLD Where ObjID=?")))
        << q.sql.toStdString();
    // Opening the statement also shows that the shipped schema has this view with an ID column. No
    // row is needed, since null stands for a failed statement and not for an empty result.
    EXPECT_NE(conn().OpenRecordsetP(q.sql, q.values), nullptr) << conn().LastError().toStdString();
}

TEST_P(PropRulesDbTest, CopyGivesConsecutiveIDsSkipsTheMasterAndIsAllOrNothing) {
    // The IDs jump from 3 to 8, so numbering by the count of rows would give 5 where the highest
    // ID plus one gives 9.
    for (auto [id, obj, name] :
         {std::tuple{1, 10, "电压"}, {2, 10, "功率"}, {3, 11, "转速"}, {8, 12, "重量"}})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_CS (ID, ObjID, CSName, CSValue) Values (?,?,?,?)"),
            {id, obj, QString::fromUtf8(name), QStringLiteral("v") + QString::number(id)}));
    // Reads the whole table as text, one ID:ObjID:name:value group per row, so one comparison
    // covers changed, added and lost rows.
    const auto rows = [&] {
        QStringList out;
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select ID, ObjID, CSName, CSValue From Equip_CS Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                            rs->Value(3).toString());
        return out.join(QLatin1Char(' '));
    };
    const QString before = rows();
    // A failure at the second insert leaves the table as it was.
    conn().Driver()->failAfter = 6;
    EXPECT_ANY_THROW(CopyPropRows(conn(), QStringLiteral("Equip_CS"), {2, 1}, {10, 11, 12}, 10));
    // The forced failure is switched off before rows() reads the table, or that read could be hit
    // as well.
    conn().Driver()->failAfter = 0;
    EXPECT_EQ(rows(), before);

    // Selection order kept; the master (10) gets nothing; IDs go on from the highest (8).
    EXPECT_EQ(CopyPropRows(conn(), QStringLiteral("Equip_CS"), {2, 1}, {10, 11, 12}, 10), 4);
    // Two rows for two targets make four copies, written target by target: record 11 gets rows 2
    // and 1 as IDs 9 and 10, then record 12 gets them as 11 and 12.
    EXPECT_EQ(rows(), before + QString::fromUtf8(" 9:11:功率:v2 10:11:电压:v1 11:12:功率:v2 12:12:电压:v1"));
    // An empty selection is an error for the caller to handle, not a copy of 0 rows.
    EXPECT_ANY_THROW(CopyPropRows(conn(), QStringLiteral("Equip_CS"), {}, {11}, 10));
}

// The TEST_P bodies above run for the engines instantiated here; the TESTs that follow touch no
// database.
VR_INSTANTIATE_DB_TEST(PropRulesDbTest);

TEST(PropRules, KindTabStatementsBindTheTabSetAndTakeOnlyNumberedKinds) {
    // With 0 as third argument the tab set is the one bound value and the statement has no
    // condition on ObjID.
    auto all = KindTabStatement(QStringLiteral("TabPropInfo"), 6, 0, QString());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->values, QVariantList{6});
    EXPECT_FALSE(all->sql.contains(QStringLiteral("ObjID")));
    auto sub = KindTabStatement(QStringLiteral("TabPropInfo"), 6, 900, QString());
    ASSERT_TRUE(sub);
    // The order of the values matters: 900 is bound ahead of the tab set 6, matching the
    // placeholders in the statement.
    EXPECT_EQ(sub->values, (QVariantList{900, 6}));
    // With -1 as tab set the kinds in the list select the tabs, and each number becomes a bound
    // value of its own.
    auto kinds = KindTabStatement(QStringLiteral("TabPropInfo"), -1, 0, QStringLiteral("6003, 6021"));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->source, TabSource::Kind);
    EXPECT_EQ(kinds->values, (QVariantList{6003, 6021}));
    // One bad part refuses the whole list, even when a valid 6003 comes first. An empty list gives
    // no statement either.
    for (const char* bad : {"", "6003;Delete From DBTblList", "6003,x"})
        EXPECT_FALSE(KindTabStatement(QStringLiteral("TabPropInfo"), -1, 0, QString::fromLatin1(bad))) << bad;
    struct {
        // A tab set of 0 falls back to the softID, so 0 and 106 give 106, while 6 and -1 stand as
        // they are. For 4213 the result is 34, with 0 as well as with 7.
        long propID, softID, expected;
    } ids[] = {{0, 106, 106}, {6, 106, 6}, {7, 4213, 34}, {0, 4213, 34}, {-1, 106, -1}};
    for (const auto& c : ids)
        EXPECT_EQ(EffectivePropID(c.propID, c.softID), c.expected) << c.propID << " " << c.softID;
}

TEST(PropRules, ToolbarButtonsByContentKind) {
    struct Case {
        // The grid type matters within kind 5: import is hidden for 6003, shown for 4002 and left
        // unchanged for 3004. The browse mode matters within kind 6: mode 2 leaves rename
        // unchanged where mode 0 shows it.
        int controlType, gridType, browse;
        // add edit delete rename find import export design: 1 shown, 0 hidden, - unchanged
        const char* buttons;
        int row; // toolbar row height fixed by the kind, 0 none
        const char* edit;
    } cases[] = {
        {0, 0, 0, "010---01", 350, "修改"},  {3, 0, 0, "010---01", 350, "修改"},
        {4, 0, 0, "--------", 1, "修改"},    {9, 0, 0, "--------", 1, "修改"},
        {5, 6003, 0, "111--010", 0, "修改"}, {5, 4002, 0, "111--110", 0, "修改"},
        {5, 3004, 0, "111---10", 0, "修改"}, {6, 1002, 0, "11111000", 0, "修改"},
        {6, 1002, 2, "111-1000", 0, "修改"}, {7, 0, 0, "010--000", 350, "保存修改"},
        {8, 0, 0, "--------", 0, "修改"},
    };
    for (const Case& c : cases) {
        const PropToolbarState s = ToolbarFor(c.controlType, c.gridType, c.browse);
        QString got;
        // The order of this list must follow the letters in the buttons column. An unset value
        // means the button keeps its present state, which is not the same as hidden, so presence
        // is tested before the value.
        for (const auto& b : {s.add, s.edit, s.del, s.rename, s.find, s.import, s.exportBtn, s.design})
            got += !b ? QLatin1Char('-') : *b ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(c.buttons)) << c.controlType << "/" << c.gridType;
        // Kinds 4 and 9 fix a height of 1, which differs from having no fixed height; the latter
        // reads as 0 here.
        EXPECT_EQ(s.toolRowTwips.value_or(0), c.row) << c.controlType;
        EXPECT_EQ(s.editCaption, QString::fromUtf8(c.edit)) << c.controlType;
    }
}

TEST(PropRules, OrderHeaderOfATabRowByKind) {
    struct Case {
        int tabType;
        long op;
        const char* rowType;
        const char* vender;
        const char* customer;
        const char* oldCode;
        // orderType is what the order is saved as, readType the kind its rows are read by. They
        // part for tab 3651, read as 51, and for a row of kind 44 edited on tab 48, which keeps 44
        // but is read by 48.
        long orderType, readType;
    } cases[] = {
        {1, 2, "", "M", "", "", 1, 1},    {5, 2, "", "M", "", "", 5, 5},
        {31, 3, "", "M", "", "", 31, 31}, {33, 2, "", "M", "", "", 33, 33},
        {51, 2, "", "", "", "C", 51, 51}, {3651, 3, "", "", "", "C", 3651, 51},
        {3, 2, "", "", "M", "", 3, 3},    {48, 3, "44", "", "M", "", 44, 48},
        {48, 2, "", "", "M", "", 48, 48},
    };
    for (const Case& c : cases) {
        clsProp tab;
        tab.OrderType = c.tabType;
        // The name M lands in one partner field by the tab's kind: vendor for 1, 5, 31 and 33,
        // customer for 3 and 48. Kinds 51 and 3651 take the record's code as old code and leave
        // both partners empty.
        const TabOrder o = OrderHeaderFor(tab, c.op, 7, QStringLiteral("C"), QStringLiteral("M"),
                                          QStringLiteral("R-1"), QString::fromLatin1(c.rowType));
        EXPECT_EQ(o.Vender, QString::fromLatin1(c.vender)) << c.tabType;
        EXPECT_EQ(o.Customer, QString::fromLatin1(c.customer)) << c.tabType;
        EXPECT_EQ(o.OldCode, QString::fromLatin1(c.oldCode)) << c.tabType;
        EXPECT_EQ(o.CustomerCode, QStringLiteral("C"));
        EXPECT_EQ(o.ObjID, 7);
        EXPECT_EQ(o.OrderType, c.orderType) << c.tabType;
        EXPECT_EQ(o.ReadType, c.readType) << c.tabType;
        // Operation 3 works on an existing order and takes over its code R-1; operation 2 starts
        // with an empty code.
        EXPECT_EQ(o.Code, c.op == 3 ? QStringLiteral("R-1") : QString()) << c.tabType;
    }
}

TEST(PropRules, MailJoiningAndItsAddress) {
    struct {
        QStringList emails;
        const char* list;
    } cases[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{"", "a@x.cn", "", "b@x.cn"}, "a@x.cn;;b@x.cn"},
        {{"a@x.cn", "b@x.cn"}, "a@x.cn;b@x.cn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinEmails(c.emails), QString::fromLatin1(c.list));
    // The semicolon and the at sign stay, since they separate and form addresses. A bare question
    // mark would begin the mail's header fields, so it is escaped along with the ampersand, the
    // equals sign and the space.
    EXPECT_EQ(MailtoUrl(QStringLiteral("a b@x.cn;c&d@x.cn?subject=1")),
              QStringLiteral("mailto:a%20b@x.cn;c%26d@x.cn%3Fsubject%3D1"));
}

TEST(PropRules, ChildRowsOfATabRow) {
    clsProp plain;
    plain.GridChild = 6051;
    plain.ChildTableName = QStringLiteral("Equip_WXMX");
    auto q = ChildRowsStatement(plain, QStringLiteral("X"), QStringLiteral("12"), QString());
    ASSERT_TRUE(q);
    // The ID arrives as the grid's text "12" and is expected to be bound as the number 12.
    EXPECT_EQ(q->values, QVariantList{12});
    EXPECT_TRUE(q->sql.contains(QStringLiteral("Equip_WXMX Where PID=?")));
    // A sub view, once set, takes the place of the child table in the statement.
    plain.TableSubView = QStringLiteral("v_WXMX");
    EXPECT_TRUE(
        ChildRowsStatement(plain, {}, QStringLiteral("12"), {})->sql.contains(QStringLiteral("v_WXMX")));
    EXPECT_FALSE(ChildRowsStatement(plain, {}, QString(), {})); // a row without an ID has none
    // The table name alone is not enough; without a child grid there is nothing to read.
    plain.GridChild = 0;
    EXPECT_FALSE(ChildRowsStatement(plain, {}, QStringLiteral("12"), {}));
    clsProp orders;
    orders.OrderType = 3;
    orders.TabData = 5;
    // TabData 5 shows no order lines and no child grid is set yet, so the order line table passed
    // in goes unused.
    EXPECT_FALSE(ChildRowsStatement(orders, QStringLiteral("C1"), {}, QStringLiteral("JXC_IOCKCJB")));
    // An order tab that shows no order lines reads the rows of its child grid, if it has one.
    orders.GridChild = 6051;
    orders.ChildTableName = QStringLiteral("Equip_WXMX");
    q = ChildRowsStatement(orders, QStringLiteral("C1"), QStringLiteral("12"), QStringLiteral("JXC_IOCKCJB"));
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->sql.contains(QStringLiteral("Equip_WXMX Where PID=?"))) << q->sql.toStdString();
    orders.GridChild = 0;
    orders.TabData = 7;
    // With TabData 7 the lines are found by the order's code, so the missing row ID does not
    // matter, and the quote in the code is bound, not pasted.
    q = ChildRowsStatement(orders, QStringLiteral("C'1"), {}, QStringLiteral("JXC_IOCKCJB"));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->values, QVariantList{QStringLiteral("C'1")});
}

} // namespace
