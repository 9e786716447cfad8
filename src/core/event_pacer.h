#pragma once
// Lets the event loop run now and then during a long piece of work on the window's thread, so the
// windows keep painting, without paying an event-loop turn for every item of the work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <utility>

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

// Runs work in a turn of its own once the paint of what the caller changed is done: a call posted
// now would run in the same turn as that paint, so it is posted once more from that turn. Nothing
// runs once context is gone.
template <class Work> void AfterPendingPaint(QObject* context, Work work) {
    QTimer::singleShot(0, context, [context, work = std::move(work)]() mutable {
        QTimer::singleShot(0, context, std::move(work));
    });
}

} // namespace mdlSystem
