/*
 * Runs an operation in rounds, each with one chosen statement failing, and counts the rounds in
 * which it failed. FaultOn and FaultOnOpened wrap a driver's failAfter countdown in arm, fired and
 * disarm closures that share one kept driver pointer, and FailEachStatementInTurn calls them in
 * that order around the operation. A countdown that stands at 0 is read as the failure having
 * happened.
 */
#include "support/fail_each_statement.h"

#include <gtest/gtest.h>

namespace vrtest {

StatementFault FaultOn(vdb::Vollex11Conn& conn) {
    // The driver armed is the one asked: a connection opened again meanwhile has a new one.
    auto armed = std::make_shared<std::shared_ptr<vdb::DbDriver>>();
    // conn is held by reference, so it must outlive the returned fault.
    return {[&conn, armed](int n) {
                *armed = conn.Driver();
                if (*armed) (*armed)->failAfter = n;
            },
            [armed] { return *armed && (*armed)->failAfter == 0; },
            [armed] {
                if (*armed) (*armed)->failAfter = 0;
            }};
}

StatementFault FaultOnOpened(std::function<void(std::function<void(vdb::Vollex11Conn&)>)> setHook) {
    // The opened connection may be closed by the time fired() is asked: its driver is kept.
    auto armed = std::make_shared<std::shared_ptr<vdb::DbDriver>>();
    return {[setHook, armed](int n) {
                // Without this, a round that opens no connection would answer fired() from the
                // previous round's driver.
                armed->reset();
                // Each connection opened is armed with the full n; fired() and disarm() then see
                // just the last one.
                setHook([armed, n](vdb::Vollex11Conn& opened) {
                    *armed = opened.Driver();
                    if (*armed) (*armed)->failAfter = n;
                });
            },
            [armed] { return *armed && (*armed)->failAfter == 0; },
            [setHook, armed] {
                setHook({});
                if (*armed) (*armed)->failAfter = 0;
            }};
}

int FailEachStatementInTurn(const StatementFault& fault, const FailRounds& rounds) {
    std::vector<int> statements = rounds.only;
    if (statements.empty())
        for (int n = rounds.first; n < rounds.first + rounds.maxRounds; ++n)
            statements.push_back(n);
    int failed = 0;
    for (int n : statements) {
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
        // Read before disarm(), which sets the countdown to 0 and would make fired() true.
        const bool fired = fault.fired();
        fault.disarm();
        if (ranThrough && rounds.landed) ranThrough = rounds.landed();
        if (ranThrough && fired && rounds.afterPassedOver) {
            rounds.afterPassedOver(n);
            if (testing::Test::HasFatalFailure()) return failed;
            continue;
        }
        // With three statements, all needed, rounds 1 to 3 fail; round 4 runs through with its
        // countdown left at 1, and 3 is returned.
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
    ADD_FAILURE() << "the operation still failed with statement "
                  << (statements.empty() ? 0 : statements.back()) << " failing";
    return failed;
}

} // namespace vrtest
