#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin, the data folder build/Data).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build build -j "$jobs"
