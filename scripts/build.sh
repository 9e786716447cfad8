#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin, the data folder build/Data).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Debug information as line tables (file and line in every backtrace): a third less to compile and
# link than full information. Configure build/ yourself for more.
# CI builds with warnings as errors; a developer's build only shows them, so a newer compiler's new
# warning does not stop it.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror >/dev/null
cmake --build build -j "$jobs"
