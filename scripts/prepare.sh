#!/usr/bin/env bash
# Makes the build current before a start, doing only what is due: the package check is skipped
# while a stamp says it passed for these very scripts, and the build while ninja finds nothing to
# do (a changed source, CMake file or schema text still rebuilds).
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/.deps-passed
sum=$(cat scripts/deps.sh scripts/build.sh | sha256sum | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
  scripts/deps.sh
  mkdir -p build
  echo "$sum" >"$stamp"
fi
if [ -f build/build.ninja ] && command -v ninja >/dev/null &&
  [ "$(ninja -C build -n 2>/dev/null | tail -n 1)" = "ninja: no work to do." ]; then
  exit 0
fi
scripts/build.sh
