#!/usr/bin/env bash
# Checks that a CI build (scripts/build.sh with CI set) fails on a warning, prints it, and fails again
# on the next CI build with nothing changed; a developer's build passes, and so does CI once the
# warning is gone. A scratch project of one C file stands in for the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/scripts"
cp "$here/scripts/build.sh" "$t/scripts/"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(w C CXX)\nadd_compile_options(-Wall)\nadd_executable(w w.c)\n' >"$t/CMakeLists.txt"
echo 'int main(void) { int unused_here; return 0; }' >"$t/w.c"
fail=0
# build <what> <expected exit: 0 or 1> [CI]: CI as given, unset otherwise (this check runs in CI too)
build() {
  local rc=0
  (cd "$t" && env -u CI ${3:+CI=$3} scripts/build.sh >"$t/out" 2>&1) || rc=1
  if [ "$rc" != "$2" ]; then
    echo "FAIL $1: exit $rc, expected $2"; cat "$t/out"; fail=1
  fi
}
build "a CI build with a warning" 1 true
grep -q "warning(s), and warnings fail CI" "$t/out" || { echo "FAIL the failure does not say why"; fail=1; }
grep -A20 "warnings fail CI" "$t/out" | grep -q "unused_here" || { echo "FAIL the warning is not shown at the end"; fail=1; }
build "the next CI build, nothing changed" 1 true
grep -q "unused_here" "$t/out" || { echo "FAIL the next CI build does not show the warning"; fail=1; }
build "a developer's build" 0
echo 'int main(void) { return 0; }' >"$t/w.c"
build "a CI build without warnings" 0 true
exit $fail
