#!/usr/bin/env bash
# Checks scripts/prepare.sh in a scratch tree with stand-in package and build scripts: a start builds
# only what the program needs (not test.txt, the tests' stand-in), a second start does neither, a
# changed source is compiled again without configuring anew, a changed package script checks the
# packages again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/scripts" "$t/src"
cp "$here/scripts/prepare.sh" "$t/scripts/"
cat >"$t/scripts/deps.sh" <<'X'
#!/usr/bin/env bash
echo deps >>log
X
cat >"$t/scripts/build.sh" <<'X'
#!/usr/bin/env bash
set -e
mkdir -p build
printf 'rule copy\n  command = cp $in $out && echo compile $out >>../log\nbuild out.txt: copy ../src/in.txt\nbuild test.txt: copy ../src/in.txt\nbuild program: phony out.txt\n' >build/build.ninja
ninja -C build "$@" >/dev/null
echo build >>log
X
chmod +x "$t/scripts/"*.sh
echo one >"$t/src/in.txt"
fail=0
# expect <what> <log lines after the start>
expect() {
  : >"$t/log"
  (cd "$t" && scripts/prepare.sh >/dev/null)
  local got
  got=$(tr '\n' ' ' <"$t/log" | sed 's/ $//')
  if [ "$got" != "$2" ]; then
    echo "FAIL $1: ran [$got], expected [$2]"
    fail=1
  fi
}
expect "first start" "deps compile out.txt build"
expect "nothing changed" ""
sleep 1.1
echo two >"$t/src/in.txt"
expect "a changed source" "compile out.txt"
grep -q two "$t/build/out.txt" || { echo "FAIL the changed source was not built"; fail=1; }
expect "built already" ""
echo "# changed" >>"$t/scripts/deps.sh"
expect "a changed package script" "deps"
rm "$t/build/out.txt"
expect "an output removed" "compile out.txt"
exit $fail
