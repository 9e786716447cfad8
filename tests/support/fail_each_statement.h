#pragma once
// Fault injection round by round: an operation is run with its 1st statement failing, then its 2nd,
// and so on, until it runs through; each round's state is checked by the test.
#include "platform/db/vollex11_conn.h"

#include <functional>

namespace vrtest {

// A way to make a statement fail: arm(n) makes the nth statement from now fail, fired() tells
// whether the armed failure happened since, disarm() turns the hook off.
struct StatementFault {
    std::function<void(int)> arm;
    std::function<bool()> fired;
    std::function<void()> disarm;
};

// The countdown of the connection's engine driver.
StatementFault FaultOn(vdb::Vollex11Conn& conn);

// Runs op with statement 1 failing, then 2, … until a round in which the armed failure did not fire.
// op returns whether it ran through; a thrown exception counts as not. After each round in which
// statement n failed, afterFailure(n) checks what was left (a fatal failure there ends the loop).
// Reported as test failures: a round whose failure fired yet op reported success, a last round that
// did not run through, no round whose failure fired at all, no end within maxRounds.
// Returns how many rounds failed a statement.
int FailEachStatementInTurn(const StatementFault& fault, const std::function<bool()>& op,
                            const std::function<void(int n)>& afterFailure = {}, int maxRounds = 400);
inline int FailEachStatementInTurn(vdb::Vollex11Conn& conn, const std::function<bool()>& op,
                                   const std::function<void(int n)>& afterFailure = {},
                                   int maxRounds = 400) {
    return FailEachStatementInTurn(FaultOn(conn), op, afterFailure, maxRounds);
}

} // namespace vrtest
