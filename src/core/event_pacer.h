#pragma once
// Lets the event loop run now and then during a long piece of work on the window's thread, so the
// windows keep painting, without paying an event-loop turn for every item of the work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace mdlSystem {

class EventPacer {
public:
    explicit EventPacer(int intervalMs = 25) : m_interval(intervalMs) { m_clock.start(); }
    // Runs the pending events (the user's input waits) when the last turn is intervalMs ago.
    void Tick() {
        if (m_clock.elapsed() < m_interval) return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_clock.restart();
    }

private:
    int m_interval;
    QElapsedTimer m_clock;
};

// Runs work later in a turn of the event loop that little else took: after the paints waiting in
// that turn, and, when the turn had already taken kBusyTurnMs (a window's paint, a page put on a
// grid), once more a turn later, up to kBusyTurnTries turns. A step and a paint sharing one turn
// held the window longer than a frame. Nothing runs once context is gone.
inline constexpr int kBusyTurnMs = 4;
inline constexpr int kBusyTurnTries = 8;
void AfterPendingPaint(QObject* context, std::function<void()> work);

} // namespace mdlSystem
