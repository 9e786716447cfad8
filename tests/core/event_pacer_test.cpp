// Work put off to a quiet turn of the event loop: not in a turn something heavy already took, never
// after its context is gone, and at the latest after a bounded number of busy turns.
#include "core/event_pacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One turn of the event loop: the events posted before it, handled.
void turn() {
    QCoreApplication::sendPostedEvents();
}

// Turns until one is quiet: a machine busy with other work may hold the thread for the length of a
// busy turn within any turn, which the work then takes for a busy one. Those turns are bounded by
// the work's own tries.
void quietTurn() {
    for (int i = 0; i < mdlSystem::kBusyTurnTries; ++i) {
        QElapsedTimer t;
        t.start();
        turn();
        if (t.elapsed() < mdlSystem::kBusyTurnMs) return;
    }
}

// Posts a handler that keeps the window's thread busy for ms in the next turn; again each turn when
// `always`, until `stop` is set.
void postBusy(int ms, bool always = false, std::shared_ptr<bool> stop = {}) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ms, always, stop] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
            }
            if (always && !(stop && *stop)) postBusy(ms, true, stop);
        },
        Qt::QueuedConnection);
}

TEST(EventPacerTest, WorkWaitsForATurnNothingHeavyTook) {
    QObject context;
    int ran = 0;
    // A quiet turn: the work runs in it.
    mdlSystem::AfterPendingPaint(&context, [&] { ++ran; });
    quietTurn();
    EXPECT_EQ(ran, 1);

    // A turn holding a heavy handler: the work goes to the next one.
    mdlSystem::AfterPendingPaint(&context, [&] { ++ran; });
    postBusy(mdlSystem::kBusyTurnMs + 6);
    turn();
    EXPECT_EQ(ran, 1);
    quietTurn();
    EXPECT_EQ(ran, 2);
}

TEST(EventPacerTest, WorkOfAContextGoneNeverRuns) {
    auto context = std::make_unique<QObject>();
    int ran = 0;
    mdlSystem::AfterPendingPaint(context.get(), [&] { ++ran; });
    context.reset();
    for (int i = 0; i < 3; ++i)
        turn();
    EXPECT_EQ(ran, 0);
}

TEST(EventPacerTest, WorkRunsAfterTheLastBusyTurnItMayWait) {
    QObject context;
    int ranAt = -1, turns = 0;
    auto stop = std::make_shared<bool>(false);
    postBusy(mdlSystem::kBusyTurnMs + 2, true, stop);
    mdlSystem::AfterPendingPaint(&context, [&] { ranAt = turns; });
    for (; turns < 3 * mdlSystem::kBusyTurnTries && ranAt < 0; ++turns)
        turn();
    *stop = true;
    turn();
    EXPECT_EQ(ranAt, mdlSystem::kBusyTurnTries - 1);
}

} // namespace
