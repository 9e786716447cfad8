// The entry of the benchmarks that build widgets: an offscreen application around the run.
#ifdef VR_BENCH_TEST_DB
#include "support/db_test_support.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// VR_BENCH_TRACE_EVENTS=ms prints every event whose delivery from the event loop took longer, with
// its receiver and type: where a long turn of the window's thread goes.
class TracingApplication : public QApplication {
public:
    TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {
        bool ok = false;
        thresholdMs_ = qEnvironmentVariableIntValue("VR_BENCH_TRACE_EVENTS", &ok);
        if (!ok) thresholdMs_ = -1;
    }
    bool notify(QObject* receiver, QEvent* event) override {
        if (thresholdMs_ < 0 || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer t;
        t.start();
        const QEvent::Type type = event->type();
        const QPointer<QObject> alive(receiver); // a deferred delete ends its receiver
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        const double ms = t.nsecsElapsed() / 1e6;
        if (ms >= thresholdMs_) {
            const char* typeName = QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"))
                                       .valueToKey(type);
            std::fprintf(stderr, "event %7.2f ms  %s  %s '%s'\n", ms, typeName ? typeName : "?",
                         alive ? alive->metaObject()->className() : "-",
                         alive ? qPrintable(alive->objectName()) : "");
        }
        return done;
    }

private:
    int thresholdMs_ = -1;
    int depth_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef VR_BENCH_TEST_DB
    vrtest::DropPgTemplate();
#endif
    return 0;
}
