// The entry of the benchmarks that build widgets: an offscreen application around the run.
#ifdef VR_BENCH_TEST_DB
#include "support/db_test_support.h"
#endif

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef VR_BENCH_TEST_DB
    vrtest::DropPgTemplate();
#endif
    return 0;
}
