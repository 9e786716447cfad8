#!/usr/bin/env bash
# Checks that a CI build (scripts/build.sh with CI set) fails on a compiler's or linker's warning,
# prints it, and fails again on the next CI build with nothing changed; a developer's build passes,
# and so does CI once the warning is gone. What other build steps print ("warning:" from a generator)
# does not fail CI. Scratch projects of a few C files stand in for the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail=0

# project <name> <extra CMake lines>: a scratch project with the build script and a clean main.
project() {
  p="$t/$1"
  mkdir -p "$p/scripts"
  cp "$here/scripts/build.sh" "$p/scripts/"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(w C CXX)\nadd_compile_options(-Wall)\n%s\n' "$2" \
    >"$p/CMakeLists.txt"
  echo 'int main(void) { return 0; }' >"$p/w.c"
}
# build <what> <expected exit: 0 or 1> [CI]: CI as given, unset otherwise (this check runs in CI too)
build() {
  local rc=0
  (cd "$p" && env -u CI ${3:+CI=$3} scripts/build.sh >"$p/out" 2>&1) || rc=1
  if [ "$rc" != "$2" ]; then
    echo "FAIL $1: exit $rc, expected $2"; cat "$p/out"; fail=1
  fi
}
# shown <what> <text>: the failure says why and shows the warning at its end
shown() {
  grep -q "warning(s), and warnings fail CI" "$p/out" || { echo "FAIL $1: the failure does not say why"; fail=1; }
  grep -A20 "warnings fail CI" "$p/out" | grep -q "$2" || { echo "FAIL $1: the warning is not shown at the end"; fail=1; }
}

# A compiler's warning.
project compile 'add_executable(w w.c)'
echo 'int main(void) { int unused_here; return 0; }' >"$p/w.c"
build "a CI build with a compiler's warning" 1 true
shown "a compiler's warning" unused_here
build "the next CI build, nothing changed" 1 true
shown "the next CI build" unused_here
build "a developer's build" 0
echo 'int main(void) { return 0; }' >"$p/w.c"
build "a CI build without warnings" 0 true

# A linker's warning (a function marked for the linker to warn of).
project link 'add_executable(w w.c old.c)'
printf 'void old_call(void) {}\nstatic const char warn_old[] __attribute__((used, section(".gnu.warning.old_call"))) = "old_call is going";\n' \
  >"$p/old.c"
echo 'void old_call(void); int main(void) { old_call(); return 0; }' >"$p/w.c"
build "a CI build with a linker's warning" 1 true
shown "a linker's warning" "old_call is going"
build "the next CI build after a linker's warning" 1 true
shown "the next CI build after a linker's warning" "old_call is going"

# Another step's output: a generator that says "warning:" is not the compiler.
project other 'add_custom_command(OUTPUT gen.h COMMAND echo "warning: made by hand" COMMAND ${CMAKE_COMMAND} -E touch gen.h)
add_custom_target(gen ALL DEPENDS gen.h)
add_executable(w w.c)'
build "a CI build where a generator prints a warning" 0 true
grep -q "warning: made by hand" "$p/out" || { echo "FAIL the generator's step did not run"; fail=1; }
build "the next CI build after a generator's warning" 0 true
exit $fail
