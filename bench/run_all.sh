#!/usr/bin/env bash
# Runs every benchmark that compares the program with a bare program doing the same work, pinned to
# the cores VR_BENCH_CORES names (default 2-7), on SQLite and PostgreSQL, and prints one table of the
# medians and ratios for the README. The build runs on cores 2-7.
#   bench/run_all.sh [build dir]      (default: build)
# PostgreSQL: the server named by VR_PG_HOST/VR_PG_PORT/VR_PG_USER/VR_PG_PASSWORD, else a private one
# started with scripts/pg.sh for the run and stopped after it. VR_BENCH_LEDGER_ROWS (default
# 100000,1000000) sets the ledger's sizes, VR_BENCH_ROWS (default 10000,1000000) the record set's,
# VR_BENCH_ZJF_ROWS (default 100000) the depreciation run's and the asset register's, VR_BENCH_PLAN_ROWS
# (default 100000) the plan refresh's and the day statistics',
# VR_BENCH_PEOPLE_ROWS (default 100000) the employees and VR_BENCH_PAYROLL_ROWS (default 10000) a wage set's members.
# VR_BENCH_STOCK_LINES (default 1000000) sets the stock lines among which the stock recount and the
# order save run. VR_BENCH_GOODS_ROWS (default 100000) sets the goods of the catalogue's list.
# VR_BENCH_ORDER_ROWS (default 1000000) sets the stock-order headers of the order search.
# VR_BENCH_SKIP_BUILD=1 uses the binaries as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/bin
pin="taskset -c ${VR_BENCH_CORES:-2-7}"
build_pin="taskset -c 2-7"
log=$(mktemp -d /tmp/vrbench.XXXXXX)

if [ "${VR_BENCH_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  $build_pin cmake --build "$build" -j2 --target bench_grid_load bench_captions bench_row_order bench_recordset \
    bench_ledger bench_cold_start bench_layout_grid bench_material_line bench_export bench_zjf bench_plans \
    bench_people bench_report bench_report_browser bench_stock bench_order_save bench_import bench_goods bench_goods_maint bench_order_load bench_rel_order bench_order_list bench_order_barcodes bench_order_checks bench_anly bench_anly_money \
    >"$log/build.txt" 2>&1 || { cat "$log/build.txt"; exit 1; }
fi

pgdir=""
if [ -z "${VR_PG_HOST:-}" ] || [ -z "${VR_PG_PORT:-}" ]; then
  pgdir=$(mktemp -d /tmp/vrbench-pg.XXXXXX)
  # The server shares the benchmarks' cores, as a program and its server on one computer do.
  eval "export $(VR_PG_BACKGROUND=on $pin "$root/scripts/pg.sh" start "$pgdir")"
fi
cleanup() {
  if [ -n "$pgdir" ]; then "$root/scripts/pg.sh" stop "$pgdir" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
export VR_BENCH_ROWS=${VR_BENCH_ROWS:-10000,1000000}
table=$log/table.md
: >"$table"

# The lines a benchmark prints for the table ("| measure | program | bare | ratio |").
run() {
  local name=$1; shift
  echo "running $name ..." >&2
  if ! $pin "$@" >"$log/$name.txt" 2>"$log/$name.err"; then
    echo "| $name | failed (see $log/$name.err) | | |" >>"$table"
  fi
  grep '^| ' "$log/$name.txt" >>"$table" || true
  grep -h 'ERROR OCCURRED' "$log/$name.txt" | sed 's/^/    /' >&2 || true
}

run grid_load "$bin/bench_grid_load"
run layout_grid "$bin/bench_layout_grid"
run row_order "$bin/bench_row_order"
run captions "$bin/bench_captions"
run ledger "$bin/bench_ledger"
run cold_start "$bin/bench_cold_start"
run material_line "$bin/bench_material_line"
run export "$bin/bench_export"
run report "$bin/bench_report"
run report_browser "$bin/bench_report_browser"
run depreciation "$bin/bench_zjf"
run plans "$bin/bench_plans"
run people "$bin/bench_people"
run stock "$bin/bench_stock"
run order_save "$bin/bench_order_save"
run order_checks "$bin/bench_order_checks"
run import "$bin/bench_import"
run goods "$bin/bench_goods"
run order_list "$bin/bench_order_list"
run goods_maint "$bin/bench_goods_maint"
run order_load "$bin/bench_order_load"
run rel_order "$bin/bench_rel_order"
run order_barcodes "$bin/bench_order_barcodes"
run anly "$bin/bench_anly"
run anly_money "$bin/bench_anly_money"
# The record set prints its ratios as counters: one table line per measure.
echo "running recordset ..." >&2
if $pin "$bin/bench_recordset" --benchmark_out="$log/recordset.json" --benchmark_out_format=json \
  >"$log/recordset.txt" 2>"$log/recordset.err"; then
  python3 - "$log/recordset.json" >>"$table" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "ratio" in b:
        bare = b.get("bare_us", 0)
        name = b["name"].replace("/manual_time", "").replace("/iterations:2", "")
        print(f"| record set, {name} | {b['ratio'] * bare:.1f} us | {bare:.1f} us | {b['ratio']:.1f} |")
PY
else
  echo "| recordset | failed (see $log/recordset.err) | | |" >>"$table"
fi

echo
echo "| measure | program (median) | bare (median) | ratio |"
echo "|---|---|---|---|"
cat "$table"
echo
echo "(logs in $log)" >&2
