#!/usr/bin/env bash
# Runs CI (.ci/run) on a fresh clone of this repository's HEAD with busy loops beside it, as CI meets
# a machine that does other work, and says how long it took and how loaded the machine was.
# Usage: scripts/ci_under_load.sh [RUNS [LOOPS]]   (1 run, 8 busy loops by default; 0 loops: no load)
set -uo pipefail
runs=${1:-1} loops=${2:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/ci-under-load.XXXXXX)
spinners=()
sampler=
stop() {
  ((${#spinners[@]})) && kill "${spinners[@]}" 2>/dev/null
  [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
  wait 2>/dev/null
}
trap stop EXIT
for ((i = 0; i < loops; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done
# The one-minute load average, every 15 s.
(while :; do cut -d' ' -f1 /proc/loadavg >>"$work/load"; sleep 15; done) &
sampler=$!
rc=0
for ((r = 1; r <= runs; r++)); do
  clone="$work/clone-$r"
  git clone -q "$here" "$clone"
  : >"$work/load"
  start=$(date +%s)
  (cd "$clone" && .ci/run) >"$work/run-$r.log" 2>&1
  run_rc=$?
  load=$(sort -n "$work/load" | awk '{a[NR]=$1} END {if (NR) printf "%s to %s (median %s)", a[1], a[NR], a[int((NR+1)/2)]}')
  times=$(grep -a '^build: ' "$work/run-$r.log" | tail -n 1)
  summary=$(grep -aE 'tests passed|tests failed' "$work/run-$r.log" | tail -n 1)
  echo "run $r of $runs, $loops busy loops on $(nproc) cores: exit $run_rc after $(($(date +%s) - start)) s; $times; $summary; load average $load"
  if ((run_rc != 0)); then
    rc=1
    echo "its log: $work/run-$r.log"
    grep -a -A40 '^failures:' "$work/run-$r.log" | head -n 60
  else
    rm -rf "$clone"
  fi
done
exit $rc
