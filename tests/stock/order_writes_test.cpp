// Writing order headers on both engines: new keys, partner totals, the vendor's receipt date and the
// log rows; deleting and voiding; each write whole or not at all; two sessions saving one number; and
// the numbers of new orders.
#include "order_fixture.h"
#include "stock/order_numbers.h"
#include "stock/order_writes.h"
#include "support/fail_each_statement.h"

namespace {

// Runs the order write functions against a real test database and checks the rows they leave
// behind. SetUp seeds one vendor and one customer, a test builds order headers in memory and
// passes them to AddOrder, EditOrder, VoidOrder or DelOrder, and the helpers then read the tables
// back with plain SQL. The order object is shared state between these calls: AddOrder puts the new
// key into it, and voiding and deleting need an order that was stored. The same object is
// therefore carried from one write to the next. Partner totals, log rows and the whole-table
// snapshot are the evidence compared.
class OrderWritesTest : public stocktest::OrderDbTest {
protected:
    void SetUp() override {
        OrderDbTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here. Without this the inserts below would run on a fixture that is not
        // ready.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral(
            "Insert Into Pub_Vender (ID, Code, Name, TotalJE, QMMoney) Values (1, 'V01', '华东机械', 0, 0)"));
        // The customer starts at 5 with no order behind it. A total summed anew from the stored
        // orders drops that 5, while one merely added to would keep it: a sale of 80 must give 80,
        // not 85.
        exec(QStringLiteral("Insert Into Pub_Customer (ID, Code, Name, TotalJE, QMMoney) Values (1, 'C01', "
                            "'北方电力', 5, 5)"));
    }
    // A kind 31 header carrying the vendor name seeded in SetUp, so that saving it shows in the
    // totals of that one vendor row.
    clsOrder receipt(const QString& code, double total) {
        clsOrder o = header(31, code, total);
        o.Vender = QStringLiteral("华东机械");
        return o;
    }
    // There is no Where clause, so this relies on SetUp having seeded exactly one row in each
    // partner table. A NULL column reads as 0.
    double partner(const char* table, const char* column) {
        return scalar(QStringLiteral("Select %1 From %2").arg(QLatin1String(column), QLatin1String(table)))
            .toDouble();
    }
    // One text per log row, in key order, so a test can compare both the content and the sequence
    // of what was logged. A recordset that did not open gives an empty list.
    QStringList logRows() {
        QStringList out;
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral(
            "Select BillCode, Operation, Action, LoginUserName, FlagO From Sys_Log Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                            rs->Value(3).toString(), rs->Value(4).toString());
        return out;
    }
    // What a write may touch, as one text: the header and line tables, review rows, partners, log.
    QString snapshot() {
        QStringList parts;
        // The tables that can hold several rows are read in key order, so equal content always
        // gives equal text. The log counts by its number of rows only.
        for (const char* sql :
             {"Select ID, Code, OrderType, TotalPrice, FlagE, Remark From JXC_IOCK Order By ID",
              "Select ID, BillCode, EditFlag From JXC_IOCKCJB Order By ID",
              "Select ID From JXC_OrderAuth Order By ID",
              "Select TotalJE, QMMoney, LastRKDate From Pub_Vender",
              "Select TotalJE, QMMoney From Pub_Customer", "Select Count(*) From Sys_Log"}) {
            RecordsetPtr rs = conn().OpenRecordset(QString::fromLatin1(sql));
            for (; rs && !rs->EOF_(); rs->MoveNext())
                for (int i = 0; i < rs->FieldCount(); ++i)
                    parts << rs->Value(i).toString();
            // Closes each query's values, so that an empty table still leaves a mark and values
            // cannot appear to move from one table to the next.
            parts << QStringLiteral("/");
        }
        return parts.join(QLatin1Char(','));
    }
};

// The steps build on each other: every expected total includes the orders saved before it, so
// inserting or reordering a save changes the numbers further down.
TEST_P(OrderWritesTest, AddingAndEditingKeepPartnerTotalsReceiptDateAndLog) {
    clsOrder blank = receipt(QStringLiteral("   "), 10);
    mdlJxc::OrderWriteFault fault;
    // A number made only of spaces counts as no number: the save is refused and no header row
    // appears.
    EXPECT_FALSE(mdlJxc::AddOrder(blank, &fault));
    EXPECT_EQ(fault.kind, mdlJxc::OrderWriteFault::Refused);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK")), 0);

    clsOrder first = receipt(QStringLiteral("RK001"), 90);
    ASSERT_TRUE(mdlJxc::AddOrder(first, &fault)) << fault.message.toStdString() << errorLog().toStdString();
    EXPECT_EQ(first.ID, 1);
    // Put in directly, and with another kind, to push up the highest key in the table. The next
    // order must get 41 + 1 = 42, which shows that keys follow the table and not the kind.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType) Values (41, 'X41', 1)"));
    clsOrder second = receipt(QStringLiteral("RK002"), 30);
    second.BillDate = QStringLiteral("2024-06-01 08:30:00");
    ASSERT_TRUE(mdlJxc::AddOrder(second));
    EXPECT_EQ(second.ID, 42);
    // 90 from RK001 plus 30 from RK002.
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "TotalJE"), 120);
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "QMMoney"), 120);
    EXPECT_EQ(scalar(QStringLiteral("Select LastRKDate From Pub_Vender")).toDateTime(),
              QDateTime(QDate(2024, 6, 1), QTime(8, 30)));
    // A payment to the vendor settles part of it; a purchase order changes no partner row.
    clsOrder pay = header(71, QStringLiteral("FK001"), 50);
    pay.Vender = QStringLiteral("华东机械");
    ASSERT_TRUE(mdlJxc::AddOrder(pay));
    // The payment of 50 raises TotalJE from 120 to 170 but lowers QMMoney from 120 to 70, so the
    // two columns part ways from here on.
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "TotalJE"), 170);
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "QMMoney"), 70);
    clsOrder po = header(1, QStringLiteral("CG001"), 999);
    po.Vender = QStringLiteral("华东机械");
    ASSERT_TRUE(mdlJxc::AddOrder(po));
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "TotalJE"), 170);

    second.TotalPrice = 10;
    second.Remark = QStringLiteral("改价");
    // The key is wiped to show that EditOrder finds the stored row by its number and puts the key
    // 42 back into the object. The price going from 30 to 10 takes TotalJE from 170 to 150.
    second.ID = 0;
    ASSERT_TRUE(mdlJxc::EditOrder(second));
    EXPECT_EQ(second.ID, 42);
    EXPECT_DOUBLE_EQ(partner("Pub_Vender", "TotalJE"), 150);
    // Editing a number that is not stored is refused; it must not turn into an insert.
    clsOrder missing = receipt(QStringLiteral("RK404"), 1);
    EXPECT_FALSE(mdlJxc::EditOrder(missing, &fault));
    EXPECT_EQ(fault.kind, mdlJxc::OrderWriteFault::Refused);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK"), QStringLiteral("Code='RK404'")), 0);

    // With AutoLog at 0 the save succeeds but logs nothing, which is why RK003 is absent from the
    // list below. The two refused writes are absent as well.
    gSettings.AutoLog = 0;
    clsOrder quiet = receipt(QStringLiteral("RK003"), 1);
    ASSERT_TRUE(mdlJxc::AddOrder(quiet));
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("RK001|单据31|增加操作|张三|1"),
                                      QStringLiteral("RK002|单据31|增加操作|张三|1"),
                                      QStringLiteral("FK001|单据71|增加操作|张三|1"),
                                      QStringLiteral("CG001|单据1|增加操作|张三|1"),
                                      QStringLiteral("RK002|单据31|修改操作|张三|1")}));
}

TEST_P(OrderWritesTest, DeletingAndVoidingNeedAStoredOrderAndTakeItsLinesAlong) {
    clsOrder sale = header(41, QStringLiteral("XS001"), 80);
    sale.Customer = QStringLiteral("北方电力");
    ASSERT_TRUE(mdlJxc::AddOrder(sale));
    EXPECT_DOUBLE_EQ(partner("Pub_Customer", "TotalJE"), 80);
    // Two lines belong to the sale and one to XS002, a bystander that must survive. The counts
    // further down tell whether voiding and deleting keep to the order's own number.
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, EditFlag) Values (1, 'XS001', 0), (2, "
                        "'XS001', 0), (3, 'XS002', 0)"));
    exec(QStringLiteral("Insert Into JXC_OrderAuth (ID, BillCode) Values (1, 'XS001'), (2, 'XS002')"));

    // It has the number of the stored sale but was never passed to AddOrder itself. Sharing a
    // number is not enough to delete or void, and all three lines stay.
    clsOrder unsaved = header(41, QStringLiteral("XS001"));
    mdlJxc::OrderWriteFault fault;
    EXPECT_FALSE(mdlJxc::DelOrder(unsaved, &fault));
    EXPECT_FALSE(mdlJxc::VoidOrder(unsaved));
    EXPECT_EQ(fault.kind, mdlJxc::OrderWriteFault::Refused);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB")), 3);

    ASSERT_TRUE(mdlJxc::VoidOrder(sale));
    // Voiding marks the object as well as the stored row, so the caller sees the new state without
    // reading the order again.
    EXPECT_EQ(sale.FlagE, -1);
    EXPECT_EQ(scalar(QStringLiteral("Select FlagE From JXC_IOCK Where Code='XS001'")).toInt(), -1);
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB"), QStringLiteral("EditFlag=-1")), 2);
    ASSERT_TRUE(mdlJxc::DelOrder(sale));
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK")), 0);
    // The line and the review row still there are those of XS002.
    EXPECT_EQ(count(QStringLiteral("JXC_IOCKCJB")), 1);
    EXPECT_EQ(count(QStringLiteral("JXC_OrderAuth")), 1);
    EXPECT_DOUBLE_EQ(partner("Pub_Customer", "TotalJE"), 0); // nothing of the customer is left
    // Gone already: nothing more to delete.
    EXPECT_FALSE(mdlJxc::DelOrder(sale));

    // A plan (kind 4701) has no line table; a kind without tables is refused.
    clsOrder plan = header(4701, QStringLiteral("JH001"));
    ASSERT_TRUE(mdlJxc::AddOrder(plan));
    EXPECT_TRUE(mdlJxc::VoidOrder(plan));
    EXPECT_TRUE(mdlJxc::DelOrder(plan));
    EXPECT_EQ(count(QStringLiteral("SC_JHD")), 0);
    // A voucher's lines are voided with it.
    clsOrder cert = header(5101, QStringLiteral("PZ001"));
    ASSERT_TRUE(mdlJxc::AddOrder(cert));
    exec(QStringLiteral("Insert Into CW_CertDetail (ID, BillCode) Values (1, 'PZ001')"));
    EXPECT_TRUE(mdlJxc::VoidOrder(cert));
    EXPECT_EQ(scalar(QStringLiteral("Select EditFlag From CW_CertDetail")).toInt(), -1);
    clsOrder none = header(60, QStringLiteral("N1"));
    // A key is set by hand so that DelOrder cannot be refusing merely because the order has none;
    // what remains is that kind 60 has no tables.
    none.ID = 1;
    EXPECT_FALSE(mdlJxc::AddOrder(none));
    EXPECT_FALSE(mdlJxc::DelOrder(none));
    EXPECT_FALSE(mdlJxc::IsExistOrder(none));
    // The first row, from adding the sale, is skipped. The refused writes and the second delete
    // leave no row between the others.
    EXPECT_EQ(logRows().mid(1), (QStringList{QStringLiteral("XS001|单据41|作废操作|张三|1"),
                                             QStringLiteral("XS001|单据41|删除操作|张三|1"),
                                             QStringLiteral("JH001|单据4701|增加操作|张三|1"),
                                             QStringLiteral("JH001|单据4701|作废操作|张三|1"),
                                             QStringLiteral("JH001|单据4701|删除操作|张三|1"),
                                             QStringLiteral("PZ001|单据5101|增加操作|张三|1"),
                                             QStringLiteral("PZ001|单据5101|作废操作|张三|1")}));
}

// Each of the four writes is repeated with a different statement failing, and the database is
// compared with its state before the write.
TEST_P(OrderWritesTest, AFailureAtAnyStatementLeavesNothingOfTheWriteButALostLogRow) {
    clsOrder base;
    // The stored order each round starts from.
    auto reset = [&] {
        // The partner rows are not reset here. Saving the base order works out their totals again
        // from the stored orders, so every round starts at 90 and the snapshot taken once stays
        // valid.
        for (const char* table : {"JXC_IOCK", "JXC_IOCKCJB", "JXC_OrderAuth", "Sys_Log"})
            exec(QStringLiteral("Delete From ") + QLatin1String(table));
        base = receipt(QStringLiteral("RK001"), 90);
        // Inside a lambda this assertion leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(mdlJxc::AddOrder(base));
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, EditFlag) Values (1, 'RK001', 0)"));
        exec(QStringLiteral("Insert Into JXC_OrderAuth (ID, BillCode) Values (1, 'RK001')"));
    };
    struct Case {
        const char* name;
        std::function<bool()> write;
    } cases[] = {
        {"add",
         [&] {
             // A second number, so that the add does not collide with RK001, which reset has just
             // stored.
             clsOrder o = receipt(QStringLiteral("RK002"), 30);
             return mdlJxc::AddOrder(o);
         }},
        {"edit",
         [&] {
             // Works on a copy, as do void and delete, because a write may change the order it is
             // given and base should stay as it was stored.
             clsOrder o = base;
             o.TotalPrice = 10;
             o.Remark = QStringLiteral("改");
             return mdlJxc::EditOrder(o);
         }},
        {"void",
         [&] {
             clsOrder o = base;
             return mdlJxc::VoidOrder(o);
         }},
        {"delete",
         [&] {
             clsOrder o = base;
             return mdlJxc::DelOrder(o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Taken right after reset, when the log holds the single row from adding the base order.
        // The snapshot includes that count, so a failed write may not leave a log row either.
        const QString before = snapshot();
        const int logged = count(QStringLiteral("Sys_Log"));
        int lostLogs = 0;
        const int failed = vrtest::FailEachStatementInTurn(
            vrtest::FaultOn(conn()),
            vrtest::FailRounds{.prepare = reset,
                               .op = c.write,
                               .afterFailure = [&](int) { ASSERT_EQ(snapshot(), before); },
                               // A failure passed over (a log row that could not be written, or a
                               // key taken again): the write landed, with its log row or without.
                               .afterPassedOver =
                                   [&](int) {
                                       EXPECT_NE(snapshot(), before);
                                       const int now = count(QStringLiteral("Sys_Log"));
                                       EXPECT_TRUE(now == logged || now == logged + 1) << now;
                                       // Counts the rounds in which the write landed without its
                                       // log row. At least one is required below, which proves
                                       // that a failing log insert does not undo the order.
                                       if (now == logged) ++lostLogs;
                                   },
                               .maxRounds = 59});
        EXPECT_GE(failed, 3); // header, partner sum, partner row at least
        EXPECT_GE(lostLogs, 1);
        // What the last round leaves must be a complete write: the data has changed and the log
        // has gone from one row to two.
        EXPECT_NE(snapshot(), before);
        EXPECT_EQ(count(QStringLiteral("Sys_Log")), logged + 1);
        EXPECT_TRUE(errorLog().contains("WriteSysLog")) << errorLog().toStdString();
    }
    // A failed save names the order and the statement in use (none when adding).
    EXPECT_TRUE(errorLog().contains("AddEditOrder(RK002SQL:) Err(")) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains("AddEditOrder(RK001SQL:Select * From JXC_IOCK Where Code =?) Err("));
}

TEST_P(OrderWritesTest, OfTwoSessionsSavingOneNumberTheSecondIsToldItIsTaken) {
    // Another user saves RK001 meanwhile under another key; their transaction is still open when
    // this one saves, so only the unique number can stop the second header.
    vrtest::OtherSession other(*db, [](Vollex11Conn& c) {
        c.ExecuteOrRaise(
            QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType) Values (99, 'RK001', 31)"));
    });
    // Needed for the order of events: if this session saved before the other had inserted, the
    // number would still be free and nothing would clash.
    other.WaitStarted();
    clsOrder mine = receipt(QStringLiteral("RK001"), 10);
    mdlJxc::OrderWriteFault fault;
    EXPECT_FALSE(mdlJxc::AddOrder(mine, &fault));
    // An empty text means the other session ended without an error, so the one RK001 row counted
    // below is theirs.
    EXPECT_EQ(other.Finish(), QString());
    EXPECT_EQ(fault.kind, mdlJxc::OrderWriteFault::CodeTaken) << fault.message.toStdString();
    EXPECT_TRUE(fault.message.contains(QStringLiteral("RK001")));
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK"), QStringLiteral("Code='RK001'")), 1);
    // True although this session's save failed: the check goes by number, and the other user's row
    // has it.
    EXPECT_TRUE(mdlJxc::IsExistOrder(mine));
    // Renumbered, it saves.
    QString format = QStringLiteral("00000"), date;
    mine.Code = mdlSystem::GetNewOrderCode(31, QStringLiteral("RK"), format, date);
    // The highest stored RK number is 001, so the next is 2, written in the five digits of the
    // format whatever the width of the stored one.
    EXPECT_EQ(mine.Code, QStringLiteral("RK00002"));
    ASSERT_TRUE(mdlJxc::AddOrder(mine, &fault)) << fault.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("JXC_IOCK")), 2);
}

TEST_P(OrderWritesTest, NewNumbersFollowTheKindsTableAndTheDepartmentCode) {
    gSession.UserDeptCode = QStringLiteral("D01");
    // The running number carries on across days: 012 from 6 May leads to 013 on 7 May, and 007
    // from January leads to 008. Only the date part is replaced.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType) Values (1, 'RK20240506012', 33), (2, "
                        "'D01-20240101007', 31)"));
    // Lives in the table of kind 1, whose next number is therefore 002 while kind 31 goes on from
    // 012.
    exec(QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType) Values (1, 'RK20240507001', 1)"));
    struct Case {
        long kind;
        const char* pre;
        const char* format;
        const char* expected;
    } cases[] = {
        {31, "RK", "yyyymmdd", "RK20240507013"}, // another kind of the same table counts
        {1, "RK", "yyyymmdd", "RK20240507002"},  // another table does not
        {31, "[DeptCode]-", "yyyymmdd", "D01-20240507008"},
        {31, "[deptcode]-", "yyyymmdd", "D01-20240507008"},
        {31, "[DEPTCODE]-", "yyyymmdd", "20240507001"}, // not filled in: the prefix is read from no table
        {61, "FY", "", "FY20240507001"},
        {60, "X", "yyyymmdd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QString format = QString::fromLatin1(c.format), date = QStringLiteral("2024-05-07");
        EXPECT_EQ(mdlSystem::GetNewOrderCode(c.kind, QString::fromLatin1(c.pre), format, date),
                  QString::fromLatin1(c.expected));
    }
    // The department code is global session state, so it is cleared once the cases that need it
    // are done.
    gSession.UserDeptCode.clear();
    // A kind without a table fails in the number search, which logs it.
    EXPECT_TRUE(errorLog().contains("GetOrderCode() Err(")) << errorLog().toStdString();
    EXPECT_FALSE(errorLog().contains("GetNewOrderCode"));

    // Counters held apart from the orders. Kind 31 goes from 5 to 6 and back to 5; kind 33 is
    // looked at only at the end, when it must be 0 again.
    exec(QStringLiteral("Insert Into TP_OrderCode (OrderType, OrderNumber) Values (31, 5), (33, 0)"));
    mdlSystem::UpdateOrderCodeFlag(31, 1);
    mdlSystem::UpdateOrderCodeFlag(33, 1);
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNumber From TP_OrderCode Where OrderType=31")).toInt(), 6);
    mdlSystem::UpdateOrderCodeFlag(31, -1);
    mdlSystem::UpdateOrderCodeFlag(33, -1);
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNumber From TP_OrderCode Where OrderType=31")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("Select OrderNumber From TP_OrderCode Where OrderType=33")).toInt(), 0);
}

// TEST_P only defines a test; without an instantiation none of the bodies above would run.
VR_INSTANTIATE_DB_TEST(OrderWritesTest);

} // namespace
