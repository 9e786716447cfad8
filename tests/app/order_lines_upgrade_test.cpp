// An account set whose goods lines were saved without their bill's date and audit state gets them
// from their bills when it is opened, once; lines of unaudited bills and dated lines stay as they were.
#include "made_db_fixture.h"

namespace {

class OrderLinesUpgradeTest : public vrtest::MadeDbTest {
protected:
    OrderLinesUpgradeTest() : MadeDbTest("tmpvr") {}
    QString rows(const QString& sql) {
        QStringList out;
        auto rs = conn().OpenRecordset(sql);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3").arg(rs->Value(0).toString(), rs->Value(1).toDateTime().toString(
                                                                             QStringLiteral("yyyy-MM-dd")),
                                                  rs->Value(2).toString());
        return out.join(QStringLiteral(" ; "));
    }
};

TEST_P(OrderLinesUpgradeTest, LinesTakeTheirBillsDateAndAudit) {
    exec(QStringLiteral("Update Sys_DBInfo Set SchemaVer=25"));
    run({QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, CheckFlag, BillDate) Values "
                        "(1, 'RK1', 31, 1, '2024-05-07 10:00:00'), (2, 'LL1', 51, 0, '2024-05-08 09:00:00')"),
         QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CLCode, CheckFlag, BillDate) Values "
                        "(1, 'RK1', 'M1', 0, Null), (2, 'RK1', 'M2', Null, '2024-01-02 00:00:00'), "
                        "(3, 'LL1', 'M1', 0, Null), (4, 'XX', 'M1', 0, Null)"),
         QStringLiteral("Insert Into JXC_Order (ID, Code, OrderType, CheckFlag, BillDate) Values "
                        "(1, 'CG1', 1, 1, '2024-05-06 08:00:00')"),
         QStringLiteral("Insert Into JXC_OrderCJB (ID, BillCode, CLCode, CheckFlag) Values (1, 'CG1', 'M1', 0)")});

    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, BillDate, CheckFlag From JXC_IOCKCJB Order By ID")),
              QStringLiteral("M1|2024-05-07|1 ; M2|2024-01-02|1 ; M1|2024-05-08|0 ; M1||0"));
    EXPECT_EQ(rows(QStringLiteral("Select CLCode, BillDate, CheckFlag From JXC_OrderCJB")),
              QStringLiteral("M1|2024-05-06|1"));

    // A second opening changes nothing: a line taken back meanwhile stays so.
    exec(QStringLiteral("Update JXC_IOCKCJB Set CheckFlag=0 Where ID=1"));
    EXPECT_FALSE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select CheckFlag From JXC_IOCKCJB Where ID=1")).toInt(), 0);
}

VR_INSTANTIATE_DB_TEST(OrderLinesUpgradeTest);

} // namespace
