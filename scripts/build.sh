#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin, the data folder build/Data).
# Qt's and GoogleTest's headers are precompiled once per library and test program, and debug
# information is line tables only: a fresh build on a small machine stays short.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DVR_PCH=${VR_PCH:-ON} \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j "$jobs"
