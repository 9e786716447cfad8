#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that is built later than its own.
# The order of building, lowest first; a folder may include its own headers and those of earlier ones.
set -euo pipefail
cd "$(dirname "$0")/.."
layers="platform/vb platform/db platform/grid platform/cmdbars platform/office platform/report core app data forms security accounts shell records design media
        stock reports io"
# One awk over every file (a process per include took a minute under load).
find src -name '*.h' -o -name '*.cpp' | sort | xargs awk -v layers="$layers" '
function rank(path,   i) {
    for (i = 1; i <= n; ++i)
        if (index(path "/", L[i] "/") == 1) return i
    return 0
}
BEGIN { n = split(layers, L, /[[:space:]]+/); bad = 0 }
FNR == 1 { rel = FILENAME; sub(/^src\//, "", rel); own = rank(rel) }
own > 0 && /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
    inc = $0
    sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    r = rank(inc)
    if (r > own) {
        printf "%s includes %s, a later layer (%s after %s)\n", FILENAME, inc, L[r], L[own]
        bad = 1
    }
}
END {
    if (bad) { print "layer check failed"; exit 1 }
    print "layer check: every include reaches its own or an earlier layer"
}'
