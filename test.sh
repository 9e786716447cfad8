#!/usr/bin/env bash
# Builds everything and runs every test, on SQLite and on a private PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")"
t0=$(date +%s)
scripts/deps.sh
scripts/build.sh
t1=$(date +%s)
pgdir=$(mktemp -d /tmp/vrpg.XXXXXX)
trap 'scripts/pg.sh stop "$pgdir"' EXIT
eval "export $(scripts/pg.sh start "$pgdir")"
export QT_QPA_PLATFORM=offscreen
# This server lives for this run of this build only: the test programs make each template database
# once for all of them and leave them to go with the server.
export VR_PG_SHARED_TEMPLATES=1
rc=0
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 900) || rc=$?
if [ "$rc" -ne 0 ] && [ -f build/Testing/Temporary/LastTest.log ]; then
  # The output of a failed run is long: its failures again, last, where a shortened log keeps them.
  echo "failures:"
  grep -a -B2 -A12 -E '^\[  FAILED  \]|: Failure$|\*\*\*Exception|Segmentation fault|Subprocess aborted|Test Failed' \
    build/Testing/Temporary/LastTest.log | grep -av 'propagateSizeHints\|does not support raise' | head -150 || true
fi
t2=$(date +%s)
echo "build: $((t1 - t0)) s, tests: $((t2 - t1)) s"
exit $rc
