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

int FailEachStatementInTurn(const StatementFault& fault, const std::function<bool()>& op,
                            const std::function<void(int n)>& afterFailure, int maxRounds) {
    int failed = 0;
    for (int n = 1; n <= maxRounds; ++n) {
        SCOPED_TRACE(testing::Message() << "statement " << n << " failing");
        fault.arm(n);
        bool ranThrough = false;
        try {
            ranThrough = op();
        } catch (...) {
            ranThrough = false;
        }
        const bool fired = fault.fired();
        fault.disarm();
        if (!fired) {
            EXPECT_TRUE(ranThrough) << "no statement failed, yet the operation did not run through";
            EXPECT_GT(failed, 0) << "the injected failure never fired: the operation sent no statement "
                                    "through the hook";
            return failed;
        }
        ++failed;
        EXPECT_FALSE(ranThrough) << "a statement failed, yet the operation reported success";
        if (afterFailure) afterFailure(n);
        if (testing::Test::HasFatalFailure()) return failed;
    }
    ADD_FAILURE() << "the operation still failed with statement " << maxRounds << " failing";
    return failed;
}

} // namespace vrtest
