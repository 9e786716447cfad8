#!/usr/bin/env bash
# Runs a program several times in a row on a loaded machine, each run bounded in time: a program
# that passes its tests and then does not end (a thread it waits for at exit) fails here.
# Usage: repeat_under_load.sh RUNS SECONDS_EACH PROGRAM [ARGUMENTS…]
set -uo pipefail
runs=$1 limit=$2
shift 2
log=$(mktemp)
spinners=()
stop() {
  ((${#spinners[@]})) && kill "${spinners[@]}" 2>/dev/null
  rm -f "$log"
}
trap stop EXIT
# Busy loops on half the cores, besides whatever else runs: the program's threads wait for a core.
n=$(($(nproc) / 2))
((n < 2)) && n=2
for ((i = 0; i < n; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done
ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
for ((r = 1; r <= runs; r++)); do
  start=$(ms)
  timeout -k 5 "$limit" "$@" >"$log" 2>&1
  rc=$?
  if ((rc != 0)); then
    tail -n 30 "$log"
    if ((rc == 124 || rc == 137)); then
      echo "run $r of $runs did not end within $limit s"
    else
      echo "run $r of $runs failed ($rc)"
    fi
    exit 1
  fi
  echo "run $r: $(($(ms) - start)) ms"
done
