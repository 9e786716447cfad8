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

// Rounds may start later or take a sample, and may go on past a failure the operation passes over;
// the failing connection may be one the operation opens itself, its failure counted though it is
// closed by the time the round is judged.
TEST_P(FailEachStatementTest, StartsWhereToldSamplesGoesOnPastAPassedOverFailureAndFailsAnOpenedConnection) {
    const int sent = vrtest::StatementsSent(conn(), [&] { insertThree(); });
    std::function<void(vdb::Vollex11Conn&)> opened;
    // Three rows, one statement each, through a connection of its own.
    auto insertThroughAnother = [&] {
        auto other = db->OpenAnother();
        if (!other || !other->IsOpen()) return false;
        if (opened) opened(*other);
        for (int i = 1; i <= 3; ++i)
            if (!other->ExecuteP(QStringLiteral("Insert Into T (ID) Values (?)"), {i})) return false;
        return true;
    };
    struct Case {
        const char* what;
        vrtest::StatementFault fault;
        vrtest::FailRounds rounds;
        QList<int> failing;
        QList<int> rowsLeft; // after each failing round
        QList<int> passedOver = {};
    };
    Case cases[] = {
        {"from the second",
         vrtest::FaultOn(conn()),
         {.op = [&] { return insertThree(); }, .first = 2},
         {},
         {}},
        {"a sample",
         vrtest::FaultOn(conn()),
         {.op = [&] { return insertThree(); }, .only = {2, 1000}},
         {2},
         {0}},
        {"a connection of its own",
         vrtest::FaultOnOpened(
             [&](std::function<void(vdb::Vollex11Conn&)> hook) { opened = std::move(hook); }),
         {.op = insertThroughAnother},
         {1, 2, 3},
         {0, 1, 2}},
        {"passing over a read it can do without",
         vrtest::FaultOn(conn()),
         {.op =
              [&] {
                  conn().Execute(QStringLiteral("Select 1"));
                  return insertThree();
              }},
         {},
         {},
         {1}},
    };
    for (int n = 2; n <= sent + 1; ++n) {
        if (n <= sent) {
            cases[0].failing << n;
            cases[0].rowsLeft << 0;
        }
        cases[3].failing << n; // after the read passed over
        cases[3].rowsLeft << 0;
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> checked, rows, passed;
        c.rounds.prepare = [&] { conn().Execute(QStringLiteral("Delete From T")); };
        c.rounds.afterFailure = [&](int n) {
            checked << n;
            rows << rowsOfT();
        };
        c.rounds.afterPassedOver = [&](int n) {
            passed << n;
            conn().Execute(QStringLiteral("Delete From T"));
        };
        EXPECT_EQ(vrtest::FailEachStatementInTurn(c.fault, c.rounds), c.failing.size());
        EXPECT_EQ(checked, c.failing);
        EXPECT_EQ(rows, c.rowsLeft);
        EXPECT_EQ(passed, c.passedOver);
        EXPECT_EQ(rowsOfT(), 3);
        EXPECT_FALSE(opened) << "disarmed";
    }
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
