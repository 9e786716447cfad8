#!/usr/bin/env bash
# Fails when a source file includes a header of a folder that is built later than its own.
# The order of building, lowest first; a folder may include its own headers and those of earlier ones.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(platform/vb platform/db platform/grid core app data forms security accounts shell records media
        stock reports io design)
rank() {
  local i
  for i in "${!layers[@]}"; do
    case "$1/" in "${layers[$i]}/"*) echo "$i"; return ;; esac
  done
  echo -1
}
bad=0
while IFS= read -r f; do
  rel=${f#src/}
  own=$(rank "$(dirname "$rel")")
  [ "$own" -lt 0 ] && continue
  while IFS= read -r inc; do
    r=$(rank "$(dirname "$inc")")
    if [ "$r" -gt "$own" ]; then
      echo "$f includes $inc, a later layer (${layers[$r]} after ${layers[$own]})"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done < <(find src -name '*.h' -o -name '*.cpp' | sort)
if [ "$bad" -ne 0 ]; then
  echo "layer check failed"
  exit 1
fi
echo "layer check: every include reaches its own or an earlier layer"
