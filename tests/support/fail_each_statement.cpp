#include "support/fail_each_statement.h"

#include <gtest/gtest.h>

namespace vrtest {

StatementFault FaultOn(vdb::Vollex11Conn& conn) {
    // The driver armed is the one asked: a connection opened again meanwhile has a new one.
    auto armed = std::make_shared<std::shared_ptr<vdb::DbDriver>>();
    return {[&conn, armed](int n) {
                *armed = conn.Driver();
                if (*armed) (*armed)->failAfter = n;
            },
            [armed] { return *armed && (*armed)->failAfter == 0; },
            [armed] {
                if (*armed) (*armed)->failAfter = 0;
            }};
}

int FailEachStatementInTurn(const StatementFault& fault, const FailRounds& rounds) {
    int failed = 0;
    for (int n = 1; n <= rounds.maxRounds; ++n) {
        SCOPED_TRACE(testing::Message() << "statement " << n << " failing");
        if (rounds.prepare) {
            rounds.prepare();
            if (testing::Test::HasFatalFailure()) return failed;
        }
        fault.arm(n);
        bool ranThrough = false;
        try {
            ranThrough = rounds.op();
        } catch (...) {
            ranThrough = false;
        }
        const bool fired = fault.fired();
        fault.disarm();
        if (ranThrough && rounds.landed) ranThrough = rounds.landed();
        if (ranThrough) {
            EXPECT_GT(failed, 0) << "the operation never failed: the injected failure never fired, or it "
                                    "was swallowed";
            return failed;
        }
        if (!fired) {
            ADD_FAILURE() << "the operation failed though the injected failure did not fire";
            return failed;
        }
        ++failed;
        if (rounds.afterFailure) rounds.afterFailure(n);
        if (testing::Test::HasFatalFailure()) return failed;
    }
    ADD_FAILURE() << "the operation still failed with statement " << rounds.maxRounds << " failing";
    return failed;
}

} // namespace vrtest
