#!/usr/bin/env bash
# Makes what a start needs current (the target "program": not the tests and benchmarks, which
# ./test.sh builds), doing only what is due: the package check is skipped
# while a stamp says it passed for these very scripts, and a configured build is only brought up
# to date (a changed source, CMake file or schema text still rebuilds).
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/.deps-passed
sum=$(cat scripts/deps.sh scripts/build.sh | sha256sum | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  scripts/deps.sh
  mkdir -p build
  echo "$sum" >"$stamp"
fi
# A configured build is brought up to date by ninja itself (it configures again when a CMake file
# changed, and keeps the build's own settings); a current build takes a second or two.
if [ -f build/build.ninja ]; then
  ninja -C build -j "$(nproc)" program
else
  scripts/build.sh program
fi
