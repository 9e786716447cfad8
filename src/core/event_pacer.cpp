#include "core/event_pacer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <memory>

namespace mdlSystem {
namespace {

// One piece of work waiting for a quiet turn: the turn's start is marked by an event posted above
// every other, the work by one posted below the paints.
struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
    QElapsedTimer turn; // since the mark of the turn the work is in
    int tries = 0;
};

class PacedEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 732);
    PacedEvent(std::shared_ptr<Waiting> w, bool mark) : QEvent(kType), waiting(std::move(w)), isMark(mark) {}
    std::shared_ptr<Waiting> waiting;
    bool isMark;
};

void post(const std::shared_ptr<Waiting>& w);

class PacedRunner final : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* e) override {
        if (e->type() != PacedEvent::kType) return QObject::event(e);
        auto* paced = static_cast<PacedEvent*>(e);
        const std::shared_ptr<Waiting>& w = paced->waiting;
        if (paced->isMark) {
            w->turn.start();
            return true;
        }
        if (!w->context) return true;
        if (w->turn.isValid() && w->turn.elapsed() >= kBusyTurnMs && ++w->tries < kBusyTurnTries) {
            post(w);
            return true;
        }
        const std::function<void()> work = std::move(w->work);
        work();
        return true;
    }
};

void post(const std::shared_ptr<Waiting>& w) {
    static QPointer<PacedRunner> runner;
    if (!runner) runner = new PacedRunner(QCoreApplication::instance());
    w->turn.invalidate();
    QCoreApplication::postEvent(runner, new PacedEvent(w, true), Qt::HighEventPriority);
    QCoreApplication::postEvent(runner, new PacedEvent(w, false), Qt::LowEventPriority - 1);
}

} // namespace

void AfterPendingPaint(QObject* context, std::function<void()> work) {
    if (!QCoreApplication::instance()) return;
    auto w = std::make_shared<Waiting>();
    w->context = context;
    w->work = std::move(work);
    post(w);
}

} // namespace mdlSystem
