// Sums, single values, unit and currency factors and the order window's reference command, read
// from a fresh account set on both engines; a failed read inside a save's transaction reaches the
// save instead of passing as 0.
#include "app/session.h"
#include "data/ref_dicts.h"
#include "data/tree_index.h"
#include "dict_fixture.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

namespace {

// Adds three cost rows to a fresh account set; the expected sums, counts and dates below are
// worked out from them.
class ValueLookupsTest : public datatest::SessionAccountSetTest {
protected:
    void SetUp() override {
        SessionAccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Owner 7 has 10 + 20.5 = 30.5 and owner 8 has 100. The doubled apostrophe stores O'Brien,
        // and row 3 has a Null text for the null checks.
        exec(QStringLiteral("Insert Into Equip_FY (ID, ObjID, WXF, FYLY, TJDate) Values "
                            "(1, 7, 10, '维修', #2024-01-05#), (2, 7, 20.5, 'O''Brien', #2024-02-05#), "
                            "(3, 8, 100, Null, #2023-12-01#)"));
    }
};

TEST_P(ValueLookupsTest, SumsByOwnerAndConditionWithOrWithoutALeadingAnd) {
    // One call and its outcome; empty tells a sum of 0 over no rows from a real total.
    struct Case {
        qint64 objID;
        const char* condition;
        QVariantList params;
        double sum;
        bool empty;
    };
    // With owner 7, WXF>15 keeps only 20.5 and WXF<15 only 10. Owner 9 has no rows at all, while
    // WXF>1000 filters out the rows that owner 7 does have; both must report empty.
    const Case cases[] = {
        {7, "", {}, 30.5, false},
        {7, "WXF>15", {}, 20.5, false},      // " and " put in front
        {7, "AND WXF>15", {}, 20.5, false},  // used as it stands
        {7, "  and WXF<15 ", {}, 10, false}, // trimmed first
        {7, "FYLY=?", {QStringLiteral("O'Brien")}, 20.5, false},
        {7, "WXF>1000", {}, 0, true}, // no row: 0, told as empty
        {9, "", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag untouched.
        bool empty = !c.empty;
        // No connection is passed, yet the rows written through conn() must be found, so null has
        // to resolve to the session's account set.
        EXPECT_DOUBLE_EQ(mdlJxc::GetSumByObjID(nullptr, QStringLiteral("Equip_FY"), c.objID,
                                               QStringLiteral("WXF"), QString::fromUtf8(c.condition),
                                               c.params, &empty),
                         c.sum);
        EXPECT_EQ(empty, c.empty);
    }
    bool empty = true;
    // The summed field may be an expression: owner 8 has one row of 100, and 100 * 2 gives 200.
    EXPECT_DOUBLE_EQ(mdlJxc::GetSumByWhere(nullptr, QStringLiteral("Equip_FY"), QStringLiteral("WXF*2"),
                                           QStringLiteral("ObjID=8"), {}, &empty),
                     200);
    EXPECT_FALSE(empty);
    EXPECT_DOUBLE_EQ(mdlJxc::GetSumByWhere(nullptr, QStringLiteral("Equip_FY"), QStringLiteral("WXF"),
                                           QStringLiteral("ObjID=?"), {99}, &empty),
                     0);
    EXPECT_TRUE(empty);
    // Two of the three dates fall in 2024; the row of 2023-12-01 is left out.
    EXPECT_DOUBLE_EQ(mdlJxc::GetValueBySql(nullptr, QStringLiteral("Select Count(*) From Equip_FY Where "
                                                                   "TJDate>=#2024-01-01#")),
                     2);
    // The same kind of read with the connection given explicitly and the owner bound as a
    // parameter.
    EXPECT_DOUBLE_EQ(
        mdlJxc::GetValueBySql(&conn(), QStringLiteral("Select Max(WXF) From Equip_FY Where ObjID=?"), {8}),
        100);
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The same wrong column is read outside and inside a transaction: outside, two of the look-ups
// swallow the error and give 0; inside, they must throw so that a save cannot go on with a false
// 0.
TEST_P(ValueLookupsTest, AFailedReadIsLoggedAloneButUndoesASave) {
    // Outside a transaction: one log line for the sum, none for the value, each gives 0.
    EXPECT_DOUBLE_EQ(
        mdlJxc::GetSumByObjID(nullptr, QStringLiteral("Equip_FY"), 7, QStringLiteral("NoSuchCol"), QString()),
        0);
    EXPECT_DOUBLE_EQ(mdlJxc::GetValueBySql(nullptr, QStringLiteral("Select NoSuchCol From Equip_FY")), 0);
    // An unknown table gives an invalid value, the same result as a missing row; the log line is
    // what tells them apart.
    EXPECT_FALSE(mdlJxc::GetValueByName(1, QStringLiteral("NoSuchTable"), QStringLiteral("Name")).isValid());
    // Kept for the comparison at the end, which shows that the throwing calls after this point add
    // nothing to the log.
    const QByteArray log = errorLog();
    EXPECT_EQ(log.count("GetSumByObjID"), 1) << log.toStdString();
    EXPECT_EQ(log.count("GetValueByName"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("GetValueBySql")) << log.toStdString();
    // Unlike GetSumByObjID, this one throws even with no transaction open, so its callers must be
    // ready for the exception.
    EXPECT_THROW(mdlJxc::GetSumByWhere(nullptr, QStringLiteral("Equip_FY"), QStringLiteral("NoSuchCol"),
                                       QStringLiteral("1=1")),
                 vb::VbError);

    // Inside a save: the failure goes on, and what the save wrote before is undone.
    {
        // The inner block sets the life of the guard: it ends without a commit, and leaving it
        // rolls the update back.
        vdb::TransGuard trans(conn());
        ASSERT_TRUE(trans.Begun());
        // The write that must not survive; row 1 held 10 before.
        exec(QStringLiteral("Update Equip_FY Set WXF=1 Where ID=1"));
        // This exact call returned 0 above; the open transaction is the only difference.
        EXPECT_THROW(mdlJxc::GetSumByObjID(nullptr, QStringLiteral("Equip_FY"), 7,
                                           QStringLiteral("NoSuchCol"), QString()),
                     vb::VbError);
        EXPECT_THROW(mdlJxc::GetValueBySql(nullptr, QStringLiteral("Select NoSuchCol From Equip_FY")),
                     vb::VbError);
    }
    // Reads 10 again and not 1, so the update was undone when the guard went out of scope.
    EXPECT_DOUBLE_EQ(mdlJxc::GetValueBySql(nullptr, QStringLiteral("Select WXF From Equip_FY Where ID=1")),
                     10);
    EXPECT_EQ(errorLog(), log); // nothing more logged: the save tells it
}

// Separates a missing row, which gives an invalid value, from a Null field, which gives a valid
// value with empty text.
TEST_P(ValueLookupsTest, FieldTextsByIDAndByName) {
    // Code is Null on purpose, so the same row serves both the look-up of an ID and that of an
    // empty field.
    exec(QStringLiteral("Insert Into Equip_Type (ID, Name, Code) Values (901, 'O''Brien', Null)"));
    const QVariant none = mdlJxc::GetValueByName(99, QStringLiteral("Equip_FY"), QStringLiteral("FYLY"));
    EXPECT_FALSE(none.isValid()); // no row: no value at all
    // Row 3 exists but its text is Null, so the value must be valid and still read as empty.
    const QVariant nullText = mdlJxc::GetValueByName(3, QStringLiteral("Equip_FY"), QStringLiteral("FYLY"));
    EXPECT_TRUE(nullText.isValid());
    EXPECT_EQ(nullText.toString(), QString());
    // The field name is given in lower case although the column was written as WXF; the look-up
    // must not depend on case.
    EXPECT_EQ(mdlJxc::GetValueByName(2, QStringLiteral("Equip_FY"), QStringLiteral("wxf")).toString(),
              QStringLiteral("20.5"));
    // A date comes back as year-month-day with no time part, on either engine.
    EXPECT_EQ(mdlJxc::GetValueByName(1, QStringLiteral("Equip_FY"), QStringLiteral("TJDate")).toString(),
              QStringLiteral("2024-01-05"));
    // A name with an apostrophe is found (it is bound).
    EXPECT_EQ(mdlJxc::GetValueByNameEx(QStringLiteral("O'Brien"), QStringLiteral("Equip_Type"),
                                       QStringLiteral("ID"))
                  .toString(),
              QStringLiteral("901"));
    // The by-name look-up keeps the same distinction: the row is found, so its Null code is valid
    // but empty.
    const QVariant noCode = mdlJxc::GetValueByNameEx(QStringLiteral("O'Brien"), QStringLiteral("Equip_Type"),
                                                     QStringLiteral("Code"));
    EXPECT_TRUE(noCode.isValid());
    EXPECT_TRUE(noCode.toString().isEmpty());
    EXPECT_FALSE(
        mdlJxc::GetValueByNameEx(QStringLiteral("无此名"), QStringLiteral("Equip_Type"), QStringLiteral("ID"))
            .isValid());
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// Covers conversion in both directions, units with different bases, unknown units and a factor of
// zero.
TEST_P(ValueLookupsTest, UnitAndCurrencyFactors) {
    // Unit 901 counts 12 of its base; unit 902 has the factor 0, which would be a division by zero
    // if it were used unguarded.
    exec(QStringLiteral("Insert Into Sys_UnitTran (ID, Name, BaseUnit, XS, OrderNo) Values "
                        "(901, '打', '个', 12, 90), (902, '空箱', '个', 0, 91)"));
    // Called after the insert, so that the parameters it loads can include the two new units.
    mdlSystem::InitSysParms();
    struct Case {
        const char* unit1;
        const char* unit2;
        double factor;
    };
    // From 打 to 个 is 12 and back is 1/12. Units without a common base give 0, as do two different
    // unknown names, but an unknown name to itself gives 1. The zero-factor unit gives 0 in both
    // directions.
    const Case cases[] = {
        {"打", "个", 12},    {"个", "打", 1.0 / 12}, {"千米", "米", 1000}, {"打", "千米", 0},
        {"某甲", "某乙", 0}, {"某甲", "某甲", 1},    {"打", "空箱", 0},    {"空箱", "打", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit1) + " " + c.unit2);
        EXPECT_DOUBLE_EQ(mdlJxc::GetUnitTranXS(QString::fromUtf8(c.unit1), QString::fromUtf8(c.unit2)),
                         c.factor);
    }
    // Output argument, overwritten by each call below with the base the factor refers to.
    QString base;
    EXPECT_DOUBLE_EQ(mdlJxc::GetBaseUnitXS(QStringLiteral("打"), base), 12);
    EXPECT_EQ(base, QStringLiteral("个"));
    // An unknown unit counts as its own base with factor 1, so a caller can multiply by the result
    // without a special case.
    EXPECT_DOUBLE_EQ(mdlJxc::GetBaseUnitXS(QStringLiteral("某甲"), base), 1);
    EXPECT_EQ(base, QStringLiteral("某甲"));
    // Currencies use the same scheme: one 美元 is 7.1 of the base currency in the account set as it
    // is created.
    EXPECT_DOUBLE_EQ(mdlJxc::GetBaseMoneyXS(QStringLiteral("美元"), base), 7.1);
    EXPECT_EQ(base, QStringLiteral("人民币"));
    EXPECT_DOUBLE_EQ(mdlJxc::GetBaseMoneyXS(QStringLiteral("米"), base), 1); // a unit is no currency
    EXPECT_EQ(base, QStringLiteral("米"));
}

// The function gives two results, a caption written through its argument and a returned flag, and
// neither follows from the other.
TEST_P(ValueLookupsTest, ReferenceCommandByOrderKind) {
    struct Case {
        long kind;
        const char* caption; // "" : left as the caller set it
        bool offered;
    };
    // Kind 1 sets a caption but is not offered, kind 51 is offered but keeps the caller's caption,
    // and kinds 0 and 46 do neither. Several kinds share a caption, such as 33, 71 and 101.
    const Case cases[] = {
        {1, "引用相关订单", false},
        {2, "引用销售报价单", true},
        {48, "引用销售报价单", true},
        {5, "引用物资需求单", false},
        {32, "引用物资需求单", false},
        {7, "引用以往物资需求单", false},
        {31, "引用采购订单", true},
        {33, "引用采购收货单", true},
        {71, "引用采购收货单", true},
        {101, "引用采购收货单", true},
        {41, "引用销售订单", true},
        {42, "引用销售出库单", true},
        {81, "引用销售出库单", true},
        {45, "引用代销单", true},
        {51, "", true},
        {0, "", false},
        {46, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Reset for each kind, so a caption written in one round cannot pass for the result of the
        // next.
        QString caption = QStringLiteral("原标题");
        EXPECT_EQ(mdlJxc::GetRelCmdCaption(c.kind, caption), c.offered);
        // Tests the first character: an empty expected caption means the starting text must still
        // be there.
        EXPECT_EQ(caption, *c.caption ? QString::fromUtf8(c.caption) : QStringLiteral("原标题"));
    }
}

VR_INSTANTIATE_DB_TEST(ValueLookupsTest);

} // namespace
