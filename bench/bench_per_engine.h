#pragma once
// Registration of the benchmarks that run once per engine and size over the test databases.
#include "bench_ledger_support.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <string>

namespace vrbench {

// Which loop is the outer one: the order the runs happen and print in.
enum class PerEngineOrder { EnginesFirst, SizesFirst };

// Registers one run (timed in milliseconds) of `run` for each engine and each size, named
// <prefix>_<engine>/<size>; with no sizes, one run per engine named <prefix>_<engine> and given size 0.
inline void RegisterPerEngine(const std::string& prefix, const QList<int>& sizes,
                              const std::function<void(benchmark::State&, vdb::Engine, int)>& run,
                              PerEngineOrder order = PerEngineOrder::EnginesFirst) {
    const auto one = [&](vdb::Engine e, int size, bool sized) {
        auto* b = benchmark::RegisterBenchmark((prefix + "_" + EngineName(e)).c_str(),
                                               [run, e, size](benchmark::State& s) { run(s, e, size); });
        if (sized) b->Arg(size);
        b->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    const vdb::Engine engines[] = {vdb::Engine::SQLite, vdb::Engine::PostgreSQL};
    if (sizes.isEmpty()) {
        for (const vdb::Engine e : engines)
            one(e, 0, false);
    } else if (order == PerEngineOrder::EnginesFirst) {
        for (const vdb::Engine e : engines)
            for (const int size : sizes)
                one(e, size, true);
    } else {
        for (const int size : sizes)
            for (const vdb::Engine e : engines)
                one(e, size, true);
    }
}

} // namespace vrbench
