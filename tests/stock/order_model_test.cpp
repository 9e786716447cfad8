// The order header record and the order kinds: kind to tables at each boundary, the derived amounts,
// the kind's companion flags and the copy; the kind's configuration row; a header to and from a
// header row (both engines).
#include "core/dates.h"
#include "order_fixture.h"
#include "platform/vb/vb_error.h"
#include "stock/order_kinds.h"

namespace {

// Kinds up to 19, negative ones and zero included, share the first pair of tables, and 21 to 59
// the second. From 61 on, JXC_SFB is the fallback, with single kinds cut out of it. That is why
// each exception is listed with its neighbours: 100 and 102 around 101, 4700 and 4705 around the
// run 4701 to 4704, 5100 and 5102 around 5101. Kind 4701 has a header table but no line table.
TEST(OrderKinds, EachKindFindsItsHeaderAndLineTablesAtEveryBoundary) {
    struct Case {
        long kind;
        const char* header;
        const char* lines;
    } cases[] = {
        {-5, "JXC_Order", "JXC_OrderCJB"},
        {0, "JXC_Order", "JXC_OrderCJB"},
        {19, "JXC_Order", "JXC_OrderCJB"},
        {20, "", ""},
        {21, "JXC_IOCK", "JXC_IOCKCJB"},
        {59, "JXC_IOCK", "JXC_IOCKCJB"},
        {60, "", ""},
        {61, "JXC_SFB", "JXC_SFDetail"},
        {100, "JXC_SFB", "JXC_SFDetail"},
        {101, "JXC_SQD", "JXC_SQDetail"},
        {102, "JXC_SFB", "JXC_SFDetail"},
        {4700, "JXC_SFB", "JXC_SFDetail"},
        {4701, "SC_JHD", ""},
        {4702, "SC_JGD", "SC_JGDetail"},
        {4703, "SC_FYD", "SC_FYDetail"},
        {4704, "SC_YSD", "SC_YSDetail"},
        {4705, "JXC_SFB", "JXC_SFDetail"},
        {5100, "JXC_SFB", "JXC_SFDetail"},
        {5101, "CW_Cert", "CW_CertDetail"},
        {5102, "JXC_SFB", "JXC_SFDetail"},
        {2451, "JXC_SFB", "JXC_SFDetail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(mdlJxc::GetOrderTblName(c.kind), QString::fromLatin1(c.header));
        EXPECT_EQ(mdlJxc::GetOrderDetailTblName(c.kind), QString::fromLatin1(c.lines));
    }
    // The plain lookups answer these two gap kinds with an empty name, while OrderTblOrRaise must
    // throw and put the kind in its message. ADD_FAILURE runs only when the call returns normally;
    // it records the failure without throwing, so the handler below is not entered by mistake.
    for (long kind : {20L, 60L}) {
        try {
            mdlJxc::OrderTblOrRaise(kind);
            ADD_FAILURE() << "kind " << kind << " has no table and must be refused";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(e.Description().contains(QString::number(kind)));
        }
    }
}

TEST(OrderHeader, DerivedAmountsFollowTheTotals) {
    clsOrder o;
    o.TotalPrice = 100;
    // YHMoney() is a getter with a side effect: while TotalSumHK is 0 it first takes over
    // TotalPrice, so the discount is 100 - 100 = 0. The next check depends on this call having
    // run.
    EXPECT_EQ(o.YHMoney(), 0);
    EXPECT_EQ(o.TotalSumHK, 100); // reading the discount fills the goods amount
    o.TotalSumHK = 100;
    o.TotalPrice = 120;
    // The totals differ by 100 - 120 = -20, and the getter returns the size of the gap without its
    // sign.
    EXPECT_EQ(o.YHMoney(), 20); // never negative
    o.TotalPrice = 0;
    // With a goods amount already known, the setter works from it and ignores the current price:
    // 100 - 10 gives 90, although TotalPrice was just set to 0.
    o.SetYHMoney(10);
    EXPECT_EQ(o.TotalPrice, 90);
    clsOrder fresh;
    fresh.TotalPrice = 90;
    // Without a goods amount the setter goes the other way: the price of 90 stays and the goods
    // amount is rebuilt as 90 + 10 = 100.
    fresh.SetYHMoney(10);
    EXPECT_EQ(fresh.TotalSumHK, 100);
    EXPECT_EQ(fresh.TotalPrice, 90);

    clsOrder pay;
    pay.BKZFMoney = 100;
    pay.BCSFMoney = 99.875;
    // 100 - 99.875 is exactly 0.125 in binary, a true tie between 0.12 and 0.13, so the rounding
    // rule alone decides the result.
    EXPECT_DOUBLE_EQ(pay.GetZLMoney(), 0.12); // half to even
    pay.BKZFMoney = 50;
    pay.BCSFMoney = 60;
    // Unlike the discount, this amount keeps its sign: 50 - 60 is -10, neither cut off at 0 nor
    // made positive.
    EXPECT_DOUBLE_EQ(pay.GetZLMoney(), -10);
    pay.TotalPrice = 100;
    pay.YSFMoney = 80;
    pay.YTMoney = 10;
    pay.YUSFK = 20;
    // 100 - 80 - 10 - 20 leaves -10, so this amount may also fall below zero.
    EXPECT_DOUBLE_EQ(pay.WSFMoney(), -10);
}

// The flags only accumulate. In the last case 4702 sets HasSCD and the later 31, which has no
// companion, leaves it set, so a header whose kind is changed still carries the flags of its
// earlier kinds.
TEST(OrderHeader, KindsSetTheirCompanionFlagsAndNoKindClearsThem) {
    struct Case {
        QList<long> kinds;
        bool scd, cw;
    } cases[] = {{{4704}, true, false}, {{4705}, false, false},     {{4700}, false, false},
                 {{5101}, false, true}, {{4701, 5101}, true, true}, {{4702, 31}, true, false}};
    for (const Case& c : cases) {
        clsOrder o;
        for (long k : c.kinds)
            o.SetOrderType(k);
        EXPECT_EQ(o.HasSCD, c.scd) << c.kinds.constLast();
        EXPECT_EQ(o.HasCW, c.cw) << c.kinds.constLast();
        EXPECT_EQ(o.OrderType(), c.kinds.constLast());
    }
}

TEST(OrderHeader, ACopyKeepsTheChosenFieldsOnlyAndSharesNothing) {
    clsOrder o;
    o.ID = 7;
    o.Code = QStringLiteral("PZ001");
    o.SetOrderType(5101);
    o.mCW = std::make_shared<clsOrderCompanion>();
    o.Custom5 = QStringLiteral("五");
    o.Custom6 = QStringLiteral("六");
    o.TotalSumHK = 120;
    o.TotalPrice = 100;
    o.RelBillCode = QStringLiteral("R1");
    o.Branch = QStringLiteral("一部");
    o.CheckFlag = 1;
    o.JSTypeEx = QStringLiteral("现款结算");
    o.TKTypeT = QStringLiteral("退还货款");
    // Clone() copies a chosen set of fields, so a field added to clsOrder needs a decision here.
    // Custom5 is carried over and Custom6 is not, and the fields left out have their initial
    // values in the copy.
    const OrderPtr c = o.Clone();
    EXPECT_EQ(c->ID, 7);
    EXPECT_EQ(c->Code, QStringLiteral("PZ001"));
    EXPECT_EQ(c->OrderType(), 5101);
    EXPECT_TRUE(c->HasCW);
    // The flag travels but the companion object does not, so on a copy HasCW being true does not
    // mean that mCW can be dereferenced.
    EXPECT_FALSE(c->mCW);
    EXPECT_EQ(c->Custom5, QStringLiteral("五"));
    EXPECT_TRUE(c->Custom6.isEmpty());
    EXPECT_EQ(c->TotalPrice, 100);
    // The goods amount is left behind while the price is copied. Reading YHMoney() on such a copy
    // would therefore fill it with 100 and give 0, where the source header gives 20.
    EXPECT_EQ(c->TotalSumHK, 0);
    EXPECT_TRUE(c->RelBillCode.isEmpty());
    EXPECT_TRUE(c->Branch.isEmpty());
    EXPECT_EQ(c->CheckFlag, 0);
    EXPECT_EQ(c->JSTypeEx, QStringLiteral("现款结算"));
    EXPECT_EQ(c->TKTypeT, QStringLiteral("退还货款"));
    c->Code = QStringLiteral("X");
    EXPECT_EQ(o.Code, QStringLiteral("PZ001"));
}

// ---- the configuration row of a kind ----

class OrderInfoTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    // Holds the global connection that SetUp replaces, so that TearDown can put it back for the
    // tests that follow.
    std::shared_ptr<Vollex11Conn> previous;
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not leave this function by itself, so
        // it must return before touching db.
        if (IsSkipped() || HasFatalFailure()) return;
        previous = gDbSys;
        // InitOrderInfo takes no connection argument; pointing the global at the test database is
        // what lets it find the OrderList made by the test.
        gDbSys = db->conn;
    }
    void TearDown() override {
        gDbSys = previous;
        DbTest::TearDown();
    }
    // The starting values are chosen so that an untouched output can be told from one that was
    // read. InOutType may really be -1, as in row 33, hence -9 for io; the texts start as "?"
    // because an empty text is a possible column value.
    struct Out {
        long child = -1, soft = -1, io = -9, rel = -1;
        QString caption = QStringLiteral("?"), pre = QStringLiteral("?"), format = QStringLiteral("?"),
                path = QStringLiteral("?"), rpt = QStringLiteral("?");
    };
    // Each call starts from a new Out, so nothing read for one key can pass for a value of the
    // next.
    Out read(long key) {
        Out o;
        mdlJxc::InitOrderInfo(key, o.child, o.caption, o.soft, o.io, o.pre, o.format, o.rel, o.path, o.rpt);
        return o;
    }
};

TEST_P(OrderInfoTest, ReadsTheRowAndKeepsTheCallersValuesForWhatIsMissing) {
    ASSERT_NO_FATAL_FAILURE(MakeSchema("table OrderList\n    ID long key\n    ChildGridType text\n"
                                       "    Caption text\n    SoftID long\n    InOutType long\n"
                                       "    PreCode text\n    RptFileName text\n    ParentPath text\n"
                                       "    Format text\n"));
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into OrderList (ID, ChildGridType, Caption, SoftID, InOutType, PreCode, RptFileName, "
        "ParentPath, Format) Values (31, '1031', '采购入库单', 106, 1, 'RK', 'rk.tab', '采购', 'yyyymmdd'), "
        "(33, '', '采购退货', Null, -1, 'TH[DeptCode]', '', '', '00000')")));
    // No row: every output as the caller set it.
    const Out none = read(99);
    EXPECT_EQ(none.child, -1);
    EXPECT_EQ(none.caption, QStringLiteral("?"));
    EXPECT_EQ(none.format, QStringLiteral("?"));
    // A row without RelGridType: that output alone keeps its value.
    const Out rk = read(31);
    // The column holds text, and '1031' is converted to a number on the way out.
    EXPECT_EQ(rk.child, 1031);
    EXPECT_EQ(rk.caption, QStringLiteral("采购入库单"));
    EXPECT_EQ(rk.soft, 106);
    EXPECT_EQ(rk.io, 1);
    EXPECT_EQ(rk.rel, -1);
    EXPECT_EQ(rk.pre, QStringLiteral("RK"));
    EXPECT_EQ(rk.rpt, QStringLiteral("rk.tab"));
    EXPECT_EQ(rk.path, QStringLiteral("采购"));
    EXPECT_EQ(rk.format, QStringLiteral("yyyymmdd"));
    // A column missing from the table is not an error and logs nothing. This has to be checked
    // before row 33 is read, because that read writes to the same log.
    EXPECT_TRUE(dir.ErrorLog().isEmpty());
    // An empty whole number ends the reading at its column: nothing of the row is taken, one line logged.
    const Out th = read(33);
    // ChildGridType is '' in this row and fails the conversion to a number. Caption and the other
    // outputs keep their start values too, even though their columns hold usable data.
    EXPECT_EQ(th.child, -1);
    EXPECT_EQ(th.caption, QStringLiteral("?"));
    EXPECT_EQ(th.soft, -1);
    EXPECT_EQ(th.io, -9);
    EXPECT_EQ(th.pre, QStringLiteral("?"));
    EXPECT_EQ(th.format, QStringLiteral("?"));
    const QString log = QString::fromLocal8Bit(dir.ErrorLog());
    EXPECT_EQ(log.count(QStringLiteral("InitOrderInfo")), 1) << log.toStdString();
    // 13 is the Visual Basic number for a type mismatch. The error ends up in the log and does not
    // reach the caller as an exception.
    EXPECT_TRUE(log.contains(QStringLiteral("InitOrderInfo() Err(13)"))) << log.toStdString();
}

// RelGridType is read more leniently than ChildGridType: the leading digits count, so '12ab' gives
// 12, and an empty text gives 0 without ending the reading.
TEST_P(OrderInfoTest, RelGridTypeReadsItsLeadingNumber) {
    ASSERT_NO_FATAL_FAILURE(MakeSchema("table OrderList\n    ID long key\n    RelGridType text\n"));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into OrderList (ID, RelGridType) Values (1, '12ab'), (2, '')")));
    EXPECT_EQ(read(1).rel, 12);
    EXPECT_EQ(read(2).rel, 0);
}

VR_INSTANTIATE_DB_TEST(OrderInfoTest);

// ---- a header and its row ----

class OrderSerialTest : public stocktest::OrderDbTest {
protected:
    // Serial(true, ...) carries the row into the header. The start header is taken by value, so
    // the caller's object stays as it was and whatever the row does not supply shows through in
    // the result. An empty result set records a failure and returns start unchanged.
    clsOrder loadRow(const QString& sql, clsOrder start = clsOrder()) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs && !rs->EOF_()) << conn().LastError().toStdString();
        if (rs && !rs->EOF_()) start.Serial(true, *rs);
        return start;
    }
    // The condition 1=2 matches no row but still yields the columns needed for AddNew. The header
    // is passed by reference because Serial(false, ...) also changes the header while saving. The
    // ASSERT macros return from a void function only, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE.
    void saveNew(clsOrder& o, long id) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From JXC_IOCK Where 1=2"));
        ASSERT_TRUE(rs);
        rs->AddNew();
        rs->SetValue(QStringLiteral("ID"), int(id));
        o.Serial(false, *rs);
        ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    }
};

TEST_P(OrderSerialTest, LoadsStrictAndPlainColumnsNullsAndNamesInAnyCase) {
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code) Values (1, 'A1')"));
    // The start values differ from zero so that a kept value can be told from one that was reset.
    clsOrder start;
    start.ObjID = 5;
    start.FKType = 3;
    start.JHQX = 4;
    start.Cess = 13;
    start.Agio = 0.9;
    start.FlowID = 8;
    start.JSTypeEx = QStringLiteral("保留");
    // Null columns: text empty, plain numbers 0, strict ones keep the header's value.
    const clsOrder n = loadRow(QStringLiteral("Select * From JXC_IOCK"), start);
    EXPECT_EQ(n.ID, 1);
    EXPECT_EQ(n.Code, QStringLiteral("A1"));
    EXPECT_TRUE(n.Remark.isEmpty());
    EXPECT_EQ(n.TotalPrice, 0);
    EXPECT_EQ(n.TKType, 0);
    EXPECT_EQ(n.FKType, 3);
    EXPECT_EQ(n.JHQX, 4);
    EXPECT_EQ(n.Cess, 13);
    EXPECT_EQ(n.Agio, 0.9);
    EXPECT_EQ(n.FlowID, 8);
    EXPECT_EQ(n.ObjID, 5); // written, never read
    EXPECT_EQ(n.JSTypeEx, QStringLiteral("保留"));

    struct Case {
        const char* select;
        std::function<void(const clsOrder&)> check;
    } cases[] = {
        {"Select '12.5abc' As TOTALPRICE, 2.5 As CheckFlag, 3.5 As flagf",
         [](const clsOrder& o) {
             // Text in a plain number column is read up to the first character that does not fit,
             // so '12.5abc' gives 12.5. Whole-number fields round half to even: 2.5 becomes 2 and
             // 3.5 becomes 4. The aliases in odd case show that column names match regardless of
             // case.
             EXPECT_EQ(o.TotalPrice, 12.5);
             EXPECT_EQ(o.CheckFlag, 2);
             EXPECT_EQ(o.FlagF, 4);
         }},
        {"Select 'x' As Total_Price, '现金' As TKTypeT, 'abc' As JHQX, '2.5' As FKType",
         [](const clsOrder& o) {
             EXPECT_EQ(o.TotalPrice, 0); // no column of that name
             EXPECT_EQ(o.TKTypeT, QStringLiteral("现金"));
             EXPECT_EQ(o.JHQX, 0); // not a number: kept
             // The text '2.5' is a complete number, so the strict column accepts it and rounds it
             // to the even 2.
             EXPECT_EQ(o.FKType, 2);
         }},
        // Both discount columns set Agio: the later wins.
        {"Select 0.8 As Agio, 0.7 As YHAgio", [](const clsOrder& o) { EXPECT_EQ(o.Agio, 0.7); }},
        {"Select 0.7 As YHAgio, 0.8 As Agio", [](const clsOrder& o) { EXPECT_EQ(o.Agio, 0.8); }},
        // The discount works on the totals read before it; totals after it overwrite what it did.
        {"Select 100 As TotalSumHK, 95 As TotalPrice, 10 As YHMoney",
         [](const clsOrder& o) {
             // The goods amount is already 100 when the discount arrives, so the price just read
             // as 95 is replaced by 100 - 10 = 90.
             EXPECT_EQ(o.TotalSumHK, 100);
             EXPECT_EQ(o.TotalPrice, 90);
         }},
        {"Select 0 As TotalSumHK, 90 As TotalPrice, 10 As YHMoney",
         [](const clsOrder& o) {
             // With a goods amount of 0 the discount rebuilds it from the price, 90 + 10 = 100,
             // and leaves the price alone.
             EXPECT_EQ(o.TotalSumHK, 100);
             EXPECT_EQ(o.TotalPrice, 90);
         }},
        {"Select 10 As YHMoney, 0 As TotalSumHK, 90 As TotalPrice",
         [](const clsOrder& o) {
             EXPECT_EQ(o.TotalSumHK, 0);
             EXPECT_EQ(o.TotalPrice, 90);
         }},
        // The kind through its property; a production kind's extra columns pass to no companion.
        {"Select 4702 As OrderType, 'x' As PlanNo, 'R' As Remark",
         [](const clsOrder& o) {
             EXPECT_EQ(o.OrderType(), 4702);
             // The flag proves that loading goes through SetOrderType and does not just store the
             // number. No companion exists to take PlanNo, and the columns after it are still
             // read.
             EXPECT_TRUE(o.HasSCD);
             EXPECT_EQ(o.Remark, QStringLiteral("R"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        c.check(loadRow(QString::fromUtf8(c.select)));
    }
}

TEST_P(OrderSerialTest, SavesTheDateRulesAndTheOneWayColumns) {
    clsOrder o = header(31, QStringLiteral("RK001"), 90);
    o.BillDate.clear();
    o.ObjID = 12;
    o.JSTypeEx = QStringLiteral("现款结算");
    o.Agio = 0.9;
    o.DHDate = QStringLiteral("2024-05-09");
    // BillDate stores whole seconds, so a save at 10:00:05.700 reads back as 10:00:05, earlier
    // than the moment before the save. The second taken off here absorbs that cut.
    const QDateTime before = mdlSystem::Now().addSecs(-1);
    ASSERT_NO_FATAL_FAILURE(saveNew(o, 41));
    EXPECT_FALSE(o.BillDate.isEmpty()); // the header keeps the time it was saved with
    EXPECT_GE(QDateTime::fromString(o.BillDate, QStringLiteral("yyyy-MM-dd HH:mm:ss")), before);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From JXC_IOCK Where ID=41"));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(QStringLiteral("ObjID")).toInt(), 12);
    EXPECT_EQ(rs->Value(QStringLiteral("JSTypeEx")).toString(), QStringLiteral("现款结算"));
    EXPECT_EQ(rs->Value(QStringLiteral("Agio")).toDouble(), 0.9);
    // Loading accepts the discount rate from either column, but saving writes Agio only.
    EXPECT_TRUE(rs->Value(QStringLiteral("YHAgio")).isNull());
    // The discount is read after the goods amount column was written: the header alone has it filled.
    EXPECT_EQ(rs->Value(QStringLiteral("TotalSumHK")).toDouble(), 0);
    EXPECT_EQ(o.TotalSumHK, 90);
    EXPECT_EQ(rs->Value(QStringLiteral("OrderType")).toInt(), 31);
    // An empty date in the header is stored as Null on a new row.
    EXPECT_TRUE(rs->Value(QStringLiteral("JHDate")).isNull());
    EXPECT_TRUE(rs->Value(QStringLiteral("AuthDate")).isNull());
    EXPECT_EQ(FmtDate(rs->Value(QStringLiteral("DHDate")).toDateTime()), QStringLiteral("2024-05-09"));

    // An edited row keeps a stored date the header leaves empty.
    clsOrder back = stocktest::OrderDbTest::header(31, QStringLiteral("RK001"));
    back.DHDate.clear();
    back.Remark = QStringLiteral("改");
    rs->SetValue(QStringLiteral("Remark"), QString()); // position on the row for editing
    back.Serial(false, *rs);
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(FmtDate(scalar(QStringLiteral("Select DHDate From JXC_IOCK Where ID=41")).toDateTime()),
              QStringLiteral("2024-05-09"));
    EXPECT_EQ(scalar(QStringLiteral("Select Remark From JXC_IOCK Where ID=41")).toString(),
              QStringLiteral("改"));
}

TEST_P(OrderSerialTest, AValueTheRowRefusesFailsTheSaveNamingTheColumn) {
    clsOrder o = header(31, QStringLiteral("RK002"));
    o.JHDate = QStringLiteral("下周一"); // no date
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From JXC_IOCK Where 1=2"));
    ASSERT_TRUE(rs);
    rs->AddNew();
    rs->SetValue(QStringLiteral("ID"), 1);
    try {
        // The refusal must come from Serial itself, while the single column is being set, since a
        // later failure in Update would not be caught here.
        o.Serial(false, *rs);
        ADD_FAILURE() << "a date column took a text that is no date";
    } catch (const vb::VbError& e) {
        EXPECT_TRUE(e.Description().contains(QStringLiteral("JHDate"), Qt::CaseInsensitive))
            << e.Description().toStdString();
    }
}

TEST_P(OrderSerialTest, GetOrderInfoFindsTheHeaderOfItsOwnKindOnly) {
    exec(
        QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, Vender) Values (3, 'TH001', 33, '华东')"));
    clsOrder o;
    o.Code = QStringLiteral("TH001");
    RecordsetPtr rs;
    // The code exists, but under kind 33. A miss must leave the header unfilled, which also lets
    // the same object be used for the next lookup.
    EXPECT_FALSE(mdlJxc::GetOrderInfo(o, 31, rs));
    EXPECT_TRUE(o.Vender.isEmpty());
    // Code and kind together select the row; the header is loaded from it and the recordset is
    // handed back through rs.
    EXPECT_TRUE(mdlJxc::GetOrderInfo(o, 33, rs));
    ASSERT_TRUE(rs);
    EXPECT_EQ(o.Vender, QStringLiteral("华东"));
    EXPECT_EQ(o.ID, 3);
    EXPECT_EQ(o.OrderType(), 33);
    // A kind without a header table runs no statement.
    EXPECT_FALSE(mdlJxc::GetOrderInfo(o, 60, rs));
    EXPECT_TRUE(errorLog().contains("GetOrderInfo"));
}

VR_INSTANTIATE_DB_TEST(OrderSerialTest);

} // namespace
