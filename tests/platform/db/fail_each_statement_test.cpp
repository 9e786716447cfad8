// The round-by-round fault injection the other suites rely on: it must not pass when no failure
// was ever injected, nor when the operation never got through.
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"

#include <gtest/gtest-spi.h>

namespace {

class FailEachStatementTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(conn().Execute(QStringLiteral("Create Table T (ID integer)")));
    }
    int rowsOfT() {
        return conn().Scalar(QStringLiteral("Select Count(*) From T")).toInt();
    }
    // Three rows in one transaction, false when any statement failed.
    bool insertThree() {
        try {
            vdb::RunInTransaction(conn(), [&] {
                for (int i = 1; i <= 3; ++i)
                    conn().ExecuteOrRaise(QStringLiteral("Insert Into T (ID) Values (?)"), {i});
            });
            return true;
        } catch (...) {
            return false;
        }
    }
};

TEST_P(FailEachStatementTest, FailsEveryStatementOfAnOperationThatGetsThrough) {
    const int sent = vrtest::StatementsSent(conn(), [&] { insertThree(); });
    conn().Execute(QStringLiteral("Delete From T"));
    QList<int> checked;
    const int failed = vrtest::FailEachStatementInTurn(
        conn(), [&] { return insertThree(); },
        [&](int n) {
            checked << n;
            EXPECT_EQ(rowsOfT(), 0);
        });
    EXPECT_EQ(failed, sent);
    EXPECT_EQ(checked.size(), sent);
    EXPECT_EQ(checked.value(0), 1);
    EXPECT_EQ(rowsOfT(), 3);
}

// Each faulty operation makes the helper report one failure.
TEST_P(FailEachStatementTest, ReportsAnInjectionThatNeverFiresAndAnOperationThatNeverGetsThrough) {
    auto other = db->OpenAnother();
    ASSERT_TRUE(other && other->IsOpen());
    struct Case {
        const char* what;
        std::function<bool()> op;
        const char* reported;
    };
    const Case cases[] = {
        {"sends nothing", [] { return true; }, "never failed"},
        {"writes through another connection",
         [&] { return other->Execute(QStringLiteral("Insert Into T (ID) Values (9)")); }, "never failed"},
        {"swallows the failure",
         [&] {
             conn().Execute(QStringLiteral("Insert Into T (ID) Values (1)"));
             return true;
         },
         "never failed"},
        {"fails on its own",
         [&] {
             conn().Execute(QStringLiteral("Select 1"));
             return false;
         },
         "did not fire"},
        {"sends more statements than the rounds allowed",
         [&] {
             bool ok = true;
             for (int i = 0; i < 20; ++i)
                 ok = conn().Execute(QStringLiteral("Select 1")) && ok;
             return ok;
         },
         "still failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NONFATAL_FAILURE(vrtest::FailEachStatementInTurn(conn(), c.op, {}, 10), c.reported);
    }
}

VR_INSTANTIATE_DB_TEST(FailEachStatementTest);

} // namespace
