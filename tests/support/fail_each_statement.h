#pragma once
// Fault injection round by round: an operation is run with its 1st statement failing, then its 2nd,
// and so on, until it runs through; each round's state is checked by the test.
#include "platform/db/vollex11_conn.h"

#include <functional>
#include <vector>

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

// The countdown of a connection the operation opens itself: setHook installs the hook the code calls
// with the connection it has just opened (an empty hook when disarmed).
StatementFault FaultOnOpened(std::function<void(std::function<void(vdb::Vollex11Conn&)>)> setHook);

// One run of the loop below.
struct FailRounds {
    std::function<void()> prepare = {};           // before each round, with no failure armed
    std::function<bool()> op = {};                // true: it ran through; a thrown exception: it did not
    std::function<bool()> landed = {};            // when given, also asked (failure disarmed) after op
    std::function<void(int n)> afterFailure = {}; // checks what a round failing statement n left
    // When given, a round that runs through though its failure fired (a statement the operation may do
    // without) is checked by it and the loop goes on; otherwise such a round ends the loop.
    std::function<void(int n)> afterPassedOver = {};
    int maxRounds = 400;
    int first = 1;              // the statement failing in the first round
    std::vector<int> only = {}; // when given, just these fail, in turn (a long operation
                                // sampled); maxRounds and first are then not used
};

// Runs op with statement 1 (or first) failing, then 2, … until it runs through; a fatal failure in
// afterFailure ends the loop. Reported as test failures: no round in which op failed (the failure never
// fired, or was swallowed), a round in which op failed with no failure fired, no end within maxRounds
// (or the statements listed in only).
// Returns how many rounds failed.
int FailEachStatementInTurn(const StatementFault& fault, const FailRounds& rounds);
inline int FailEachStatementInTurn(vdb::Vollex11Conn& conn, const FailRounds& rounds) {
    return FailEachStatementInTurn(FaultOn(conn), rounds);
}
inline int FailEachStatementInTurn(vdb::Vollex11Conn& conn, const std::function<bool()>& op,
                                   const std::function<void(int n)>& afterFailure = {},
                                   int maxRounds = 400) {
    return FailEachStatementInTurn(
        FaultOn(conn), FailRounds{.op = op, .afterFailure = afterFailure, .maxRounds = maxRounds});
}

} // namespace vrtest
