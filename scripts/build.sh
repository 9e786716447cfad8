#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin, the data folder build/Data):
# everything, or only the targets named ("scripts/build.sh program" builds what a start needs).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
# Debug information as line tables (file and line in every backtrace): a third less to compile and
# link than full information. Configure build/ yourself for more.
# Warnings never stop the compiler, in CI neither: CI and a developer's build then run the very same
# compile commands and share the compiler cache. CI fails after the build when it printed a warning
# (the cache replays a cached compile's warnings with its result).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
if [ -z "${CI:-}" ]; then
  exec cmake --build build -j "$jobs" "${targets[@]}"
fi
log=build/.ci-build.log
rc=0
cmake --build build -j "$jobs" "${targets[@]}" 2>&1 | tee "$log" || rc=$?
# Ninja prints each step's line ("[3/9] Building CXX object …") with the step's output below it.
# Only the compiler's and the linker's warnings count: other steps (copying data, generating files,
# CMake re-running itself) may print what they like. A compile or link that warned is shown again
# here and its output file removed, so the next CI build makes it again (a compile from the cache,
# which replays the warning) and fails again until the warning is gone.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=$(awk -v files="$tmp/files" -v text="$tmp/text" '
  function flush() {
    if (bad) {
      printf "%s\n%s", head, body > text
      print file > files
    }
  }
  { gsub(/\033\[[0-9;]*[mK]/, "") }
  /^\[[0-9]+\/[0-9]+\] / {
    flush(); head = $0; body = ""; bad = 0; file = ""
    if ($2 == "Building" || $2 == "Linking") file = $NF
    next
  }
  { body = body $0 "\n"; if (file != "" && tolower($0) ~ /warning:/) { bad = 1; count++ } }
  END { flush(); print count + 0 }' "$log")
if [ "$n" -gt 0 ]; then
  echo
  echo "CI: the build printed $n warning(s), and warnings fail CI:"
  cat "$tmp/text"
  [ -f "$tmp/files" ] && while read -r f; do rm -f "build/$f"; done <"$tmp/files"
  exit 1
fi
exit $rc
