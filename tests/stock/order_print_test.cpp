// What printing an order binds, on both engines: the header with its type texts per kind, the lines
// per kind and merge flag, and the report parameters.
#include "order_fixture.h"
#include "stock/order_kinds.h"
#include "stock/order_print.h"

namespace {

// The fixture supplies the database and each test seeds its own rows; detailRows turns the line
// query into text that can be compared in one step.
class OrderPrintTest : public stocktest::OrderDbTest {
protected:
    // Runs the line query for one kind and merge flag and flattens each row to its named cells
    // joined by a bar. Rows stay in the order the query returns them, so the expected lists check
    // sorting as well as content.
    QStringList detailRows(const clsOrder& o, long kind, long merge, const char* columns) {
        QVariantList params;
        // The builder fills params while it writes the SQL, so the two belong together and must be
        // handed on as a pair.
        const QString sql =
            mdlJxc::GetPrintDetailSql(o, kind, mdlJxc::GetOrderDetailTblName(kind), merge, params);
        RecordsetPtr rs = conn().OpenRecordsetP(sql, params);
        // A non-fatal check, because gtest's ASSERT macros can't be used in a function that
        // returns a value. The loop below tests rs again, so a failed query yields an empty list
        // instead of a crash.
        EXPECT_TRUE(rs) << sql.toStdString() << conn().LastError().toStdString();
        QStringList out;
        const QStringList names = QString::fromLatin1(columns).split(QLatin1Char(','));
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (const QString& n : names)
                cells << rs->Value(n).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Seeds one order per case and checks both the type texts and whether the text columns exist at
// all.
TEST_P(OrderPrintTest, TheHeaderCarriesItsTypeTextsWhereTheKindHasThem) {
    // PD001 and JG001 hold 9 in their type fields although their kinds print no type texts. TKType
    // 5 on RK002 is the type the list lacks.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, SKType, FKType, TKType) Values "
                        "(1, 'RK001', 31, 1, 2, 1), (2, 'RK002', 31, 0, 0, 5), (3, 'PD001', 56, 9, 9, 9)"));
    exec(QStringLiteral("Insert Into SC_JGD (ID, Code, OrderType, SKType) Values (1, 'JG001', 4702, 9)"));
    // A type the list lacks leaves its text empty; the header still prints.
    struct Case {
        const char* code;
        long kind;
        const char* sk;  // null: the kind's header has no type texts
        const char* fk;
        const char* tk;
    } cases[] = {{"RK001", 31, "预收款", "预付冲应付", "退还货款"},
                 {"RK002", 31, "%0", "%0", ""},
                 {"PD001", 56, nullptr, nullptr, nullptr},
                 {"JG001", 4702, nullptr, nullptr, nullptr}};
    // The text for type 0/0 is read from Pub_SFType instead of being spelled out, so the case
    // holds whatever wording the table carries.
    RecordsetPtr zero = conn().OpenRecordsetP(
        QStringLiteral("Select SKTypeEx, FKTypeEx From Pub_SFType Where SKType=0 And FKType=0"), {});
    ASSERT_TRUE(zero && !zero->EOF_());
    // Resolves the "%0" marker to the 0/0 row's text for the given column and takes other texts
    // literally. It reads the recordset opened above, so it may run only after the assertion that
    // a row was found.
    auto expected = [&](const char* text, const char* column) {
        return qstrcmp(text, "%0") == 0 ? zero->Value(QString::fromLatin1(column)).toString()
                                        : QString::fromUtf8(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clsOrder o = header(c.kind, QString::fromLatin1(c.code));
        // Despite its name this returns an open recordset, not SQL text, so the result is read
        // directly.
        RecordsetPtr rs = mdlJxc::GetPrintOrderSql(o, mdlJxc::GetOrderTblName(c.kind), c.kind);
        ASSERT_TRUE(rs);
        ASSERT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(rs->Value(QStringLiteral("Code")).toString(), QString::fromLatin1(c.code));
        // For the kinds without texts the column has to be absent, not merely empty.
        EXPECT_EQ(rs->HasField(QStringLiteral("SKTypeEx")), c.sk != nullptr);
        // The remaining checks read columns that these kinds' headers don't have.
        if (!c.sk) continue;
        EXPECT_EQ(rs->Value(QStringLiteral("SKTypeEx")).toString(), expected(c.sk, "SKTypeEx"));
        EXPECT_EQ(rs->Value(QStringLiteral("FKTypeEx")).toString(), expected(c.fk, "FKTypeEx"));
        EXPECT_EQ(rs->Value(QStringLiteral("TKTypeEx")).toString(), QString::fromUtf8(c.tk));
    }
}

// Uses three lines of one bill that differ in IOType, IsZZCX and OrderNo, so each kind's filter
// and sort order show in the IDs returned.
TEST_P(OrderPrintTest, LinesFollowTheKindAndMergeWithTheirTaxAtTheDealPrice) {
    exec(QStringLiteral("Insert Into Pub_CJGroup (ID, Name) Values (1, '轴承')"));
    exec(QStringLiteral("Insert Into Pub_CJB (ID, Code, Name, GroupID) Values (1, 'M1', '轴承6204', 1)"));
    exec(QStringLiteral(
        "Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, CLName, Amount, OriginPrice, Price, "
        "CJPrice, Cess, "
        "IOType, IsZZCX) Values (1, 2, 'DB001', 'M1', '轴承6204', 3, 10, 11.3, 10, 13, -1, 0), "
        "(2, 1, 'DB001', 'M1', '轴承6204', 3, 10, 11.3, 10, 13, 1, 0), "
        "(3, 3, 'DB001', 'M1', '轴承6204', 2, 10, 11.3, 10, 13, -1, 1)"));
    clsOrder o = header(57, QStringLiteral("DB001"));
    EXPECT_EQ(detailRows(o, 57, 0, "ID,SumHK,GroupName"), (QStringList{"1|30|轴承", "3|20|轴承"}));
    EXPECT_EQ(detailRows(o, 58, 0, "ID"), (QStringList{"2", "1"}));
    // Merged: every line of the goods at one price, the tax as amount × deal price × rate / 100.
    const QStringList merged = detailRows(o, 57, 1, "CLCode,Amount,SumHK,SumP,SumCess");
    ASSERT_EQ(merged.size(), 1);
    const QStringList cells = merged[0].split(QLatin1Char('|'));
    EXPECT_EQ(cells[0], QStringLiteral("M1"));
    // 3 + 3 + 2 = 8: merging also counts the IOType 1 line that the unmerged list for the same
    // kind left out.
    EXPECT_DOUBLE_EQ(cells[1].toDouble(), 8);
    EXPECT_DOUBLE_EQ(cells[2].toDouble(), 80);
    // 8 × 11.3 = 90.4 and, for the tax below, 8 × 10 × 13 / 100 = 10.4. Neither has an exact
    // binary form, hence the tolerance.
    EXPECT_NEAR(cells[3].toDouble(), 90.4, 1e-9);
    EXPECT_NEAR(cells[4].toDouble(), 10.4, 1e-9);

    // The fee with the higher ID has the lower OrderNo, so it must come first.
    exec(QStringLiteral("Insert Into JXC_SFDetail (ID, BillCode, FeeName, OrderNo) Values (1, 'FY001', "
                        "'运费', 2), (2, 'FY001', '装卸', 1)"));
    EXPECT_EQ(detailRows(header(61, QStringLiteral("FY001")), 61, 0, "FeeName"),
              (QStringList{"装卸", "运费"}));
    // Only the SQL text is checked here, it is not run: kind 101 reads from a view named after the
    // table passed in. The order is still DB001, and its code arrives as a bound value.
    QVariantList params;
    EXPECT_TRUE(mdlJxc::GetPrintDetailSql(o, 101, QStringLiteral("JXC_SQDetail"), 0, params)
                    .contains(QStringLiteral("v_JXC_SQDetail")));
    EXPECT_EQ(params, QVariantList{QStringLiteral("DB001")});
}

// Builds the parameters three times on the same list, changing the data in between, to show what
// each part depends on and where an error cuts the list short.
TEST_P(OrderPrintTest, ParametersOfPartnersCompanyAndAssembly) {
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, CorpName, LinkMan) Values (1, 'V01', "
                        "'华东机械', '旧称', '李四')"));
    clsOrder o = header(58, QStringLiteral("ZZ001"));
    o.Vender = QStringLiteral("华东机械");
    // No such customer is stored, which must leave out the customer keys altogether; the count
    // further down checks that.
    o.Customer = QStringLiteral("无此客户");
    // P1 and K1 differ in IsZZCX. The zz_ keys have to describe K1, the flagged line, with 1 × 120
    // = 120 as its sum.
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, Amount, CJPrice, IsZZCX) Values "
                        "(1, 'ZZ001', 'P1', 2, 50, 0), (2, 'ZZ001', 'K1', 1, 120, 1)"));
    RptParms parms;
    // A leftover entry, there to prove that a build empties the list first.
    parms.Add(QStringLiteral("old"), QStringLiteral("x"));
    // The result is false even though the parameters are filled and the error log stays empty, so
    // it can't be read as a success flag.
    EXPECT_FALSE(mdlJxc::BuildRptParm(parms, o, 58, QStringLiteral("JXC_IOCKCJB")));
    // Tells a missing key from one that is present but empty.
    auto value = [&](const char* key) {
        const QString* v = parms.Find(QString::fromLatin1(key));
        return v ? *v : QStringLiteral("<none>");
    };
    EXPECT_EQ(value("old"), QStringLiteral("<none>"));
    EXPECT_EQ(value("v_name"), QStringLiteral("华东机械"));
    EXPECT_EQ(value("v_code"), QStringLiteral("V01"));
    EXPECT_EQ(value("v_linkman"), QStringLiteral("李四"));
    EXPECT_EQ(value("v_corpcode"), QStringLiteral("V01"));
    // The stored CorpName is 旧称, so this key carries the partner's Name and not that column.
    EXPECT_EQ(value("v_corpname"), QStringLiteral("华东机械"));
    EXPECT_EQ(value("l_dwmc"), QStringLiteral("示范单位"));
    EXPECT_EQ(value("zz_clcode"), QStringLiteral("K1"));
    EXPECT_EQ(value("zz_sumhk"), QStringLiteral("120"));
    EXPECT_EQ(value("zz_zzcxtype"), QStringLiteral("组装单"));
    // Counts by prefix instead of looking up single names, so a customer key of any name fails the
    // test.
    int customerKeys = 0;
    for (const auto& [key, v] : parms)
        customerKeys += key.startsWith(QLatin1String("c_")) ? 1 : 0;
    EXPECT_EQ(customerKeys, 0);
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();

    // A company code held twice in another letter case ends the parameters there, with a log line.
    exec(QStringLiteral("Insert Into Sys_Info (ID, Code, Cont) Values (900, 'dwmc', '重复')"));
    o.ZZCXType = 1;
    mdlJxc::BuildRptParm(parms, o, 58, QStringLiteral("JXC_IOCKCJB"));
    // The list held 组装单 from the first build. Its absence shows that the list was emptied again
    // and that the build stopped before the assembly part, while the partner keys had already been
    // added.
    EXPECT_EQ(value("zz_zzcxtype"), QStringLiteral("<none>"));
    EXPECT_EQ(value("v_name"), QStringLiteral("华东机械"));
    EXPECT_TRUE(errorLog().contains("BuildRptParm"));
    exec(QStringLiteral("Delete From Sys_Info Where ID=900"));
    // With the duplicate gone the build reaches the assembly part again. The type text depends on
    // the order's ZZCXType alone, but the goods key needs a stored line and disappears with it.
    exec(QStringLiteral("Delete From JXC_IOCKCJB"));
    mdlJxc::BuildRptParm(parms, o, 58, QStringLiteral("JXC_IOCKCJB"));
    EXPECT_EQ(value("zz_zzcxtype"), QStringLiteral("拆卸单"));
    EXPECT_EQ(value("zz_clcode"), QStringLiteral("<none>"));
}

VR_INSTANTIATE_DB_TEST(OrderPrintTest);

} // namespace
