// The analysis dispatch: the equipment family's grid types reach their analyses with the window's
// values, a later registration replaces an entry, and other grid types run nothing.
#include "app/session.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "reports/analysis_dispatch.h"
#include "support/db_test_support.h"

#include <gtest/gtest.h>

namespace {

// Only exact numbers match: 5027 lies between the registered 5026 and 5029 and still has no entry.
// A missing type gives a null pointer, so a caller has to check before it calls the entry.
TEST(AnalysisDispatch, EquipmentTypesAreFoundOthersRunNothing) {
    mdlRpt::RegisterEquipAnalyses();
    for (int type : {2073, 2074, 5026, 5029, 5035, 5074, 5117, 6097, 6122})
        EXPECT_NE(mdlRpt::FindAnalysis(type), nullptr) << type;
    for (int type : {0, -1, 5027, 2146, 88001})
        EXPECT_EQ(mdlRpt::FindAnalysis(type), nullptr) << type;
}

// The table is filled through free functions and lives on after a test, so the numbers used here
// are ones the test above expects to be unregistered, and they are emptied again at the end.
TEST(AnalysisDispatch, LaterRegistrationReplacesAndEmptyEntryRunsNothing) {
    QStringList calls;
    mdlRpt::RegisterAnalysis({88001, 88002}, [&](mdlRpt::AnalysisArgs& a) {
        calls << QStringLiteral("first %1").arg(a.gridType);
        return mdlRpt::AnalysisOutcome{true, true, {}};
    });
    // Only 88002 is registered again, so 88001 must keep its first entry: a replacement works per
    // type and not on the whole list it was registered with.
    mdlRpt::RegisterAnalysis({88002}, [&](mdlRpt::AnalysisArgs& a) {
        calls << QStringLiteral("second %1").arg(a.gridType);
        return mdlRpt::AnalysisOutcome{true, false, QStringLiteral("Select 1")};
    });
    for (int type : {88001, 88002}) {
        mdlRpt::AnalysisArgs args;
        args.gridType = type;
        const auto* entry = mdlRpt::FindAnalysis(type);
        ASSERT_NE(entry, nullptr);
        const mdlRpt::AnalysisOutcome out = (*entry)(args);
        // The first entry answers ok true and the second false, so this tells which of the two
        // ran.
        EXPECT_EQ(out.ok, type == 88001);
    }
    EXPECT_EQ(calls, (QStringList{"first 88001", "second 88002"}));
    // An empty function as the entry makes the lookup return null. It also drops the two lambdas,
    // which hold a reference to the local list of calls and must not stay behind.
    mdlRpt::RegisterAnalysis({88001, 88002}, mdlRpt::AnalysisEntry());
    EXPECT_EQ(mdlRpt::FindAnalysis(88001), nullptr);
    EXPECT_EQ(mdlRpt::FindAnalysis(88002), nullptr);
}

class EquipDispatchTest : public vrtest::DbTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    MsgBoxCapture boxes;
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it is checked
        // here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        gSession.DbConn = db->conn;
        // The clock stands at 15 March 2024, so the due dates below do not depend on the day the
        // test runs.
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 30)); };
        mdlRpt::RegisterEquipAnalyses();
    }
    void TearDown() override {
        gSession.DbConn.reset();
        vrtest::DbTest::TearDown();
    }
    // Failures come back as a one-element text list, which matches none of the expected ID lists
    // and so shows up in the comparison.
    QStringList run(int type, mdlRpt::AnalysisArgs args) {
        std::shared_ptr<vdb::Recordset> slot;
        args.recordSet = &slot;
        args.gridType = type;
        const auto* entry = mdlRpt::FindAnalysis(type);
        if (!entry) return {QStringLiteral("no entry")};
        const mdlRpt::AnalysisOutcome out = (*entry)(args);
        if (!out.ran || !out.ok || !slot) return {QStringLiteral("failed")};
        QStringList ids;
        for (slot->MoveFirst(); !slot->EOF_(); slot->MoveNext())
            ids << slot->Value(QStringLiteral("ID")).toString();
        return ids;
    }
};

// The look-ahead days reach the maintenance list and the base date and the service level the service
// lists: each argument changes which rows the slot receives.
TEST_P(EquipDispatchTest, DueListsTakeTheirArguments) {
    auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
    // The period counts as months: E1 falls due on 10 March and is listed with 0 days; E2 falls
    // due on 1 April, 17 days after the clock's date, and needs the 20.
    conn().ExecuteOrRaise(QStringLiteral("Insert Into EquipMent (ID, Code, WXPeriod, BeginDate) Values "
                                         "(1, 'E1', 1, ?), (2, 'E2', 1, ?)"),
                          {at(2024, 2, 10), at(2024, 3, 1)});
    conn().ExecuteOrRaise(QStringLiteral("Insert Into Crm_SaleSvc (ID, AZDate, BYDate1, BYPeriod1, BYDate2, "
                                         "BYPeriod2) Values (7, ?, ?, 1, ?, 12)"),
                          {at(2024, 1, 1), at(2024, 2, 1), at(2024, 1, 1)});
    mdlRpt::AnalysisArgs args;
    args.tipDays = 0;
    EXPECT_EQ(run(5029, args), QStringList{"1"});
    args.tipDays = 20;
    EXPECT_EQ(run(5029, args), (QStringList{"1", "2"}));
    // From 20 February, 5 days reach 25 February and miss the first service level, due 1 March; 10
    // days reach it. The second level, 12 months from January, is still far off for 2074.
    args.today = QStringLiteral("2024-02-20");
    args.tipDays = 5;
    EXPECT_EQ(run(2073, args), QStringList{});
    args.tipDays = 10;
    EXPECT_EQ(run(2073, args), QStringList{"7"});
    EXPECT_EQ(run(2074, args), QStringList{});
}

VR_INSTANTIATE_DB_TEST(EquipDispatchTest);

} // namespace
