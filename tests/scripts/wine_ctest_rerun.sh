#!/usr/bin/env bash
# scripts/wine-ctest.sh against a small ctest project of its own, with Wine's
# programs stood in for by no-ops: a test that printed nothing gets exactly one
# more run, a failure that printed anything fails the pass, and arguments
# after the build folder reach ctest.
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/src"
for program in wine wineboot wineserver; do
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done
# silent_once fails without a word the first time only, as when Wine did not
# start it; the others fail the same way every time.
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(wine_ctest_rerun NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME silent_once COMMAND sh -c "if [ -f mark ]; then echo fine; else touch mark; exit 1; fi")
add_test(NAME silent_always COMMAND sh -c "exit 1")
add_test(NAME speaks_and_fails COMMAND sh -c "echo broken; exit 1")
CMAKE
cmake -S "$work/src" -B "$work/build" >/dev/null || exit 1
# A prefix counts as ready when its kernel32 is there.
mkdir -p "$work/build/wineprefix/drive_c/windows/system32"
touch "$work/build/wineprefix/drive_c/windows/system32/kernel32.dll"

failures=0
# expect NAME STATUS PATTERN...: the pass's exit status (0 or not) and what it
# printed, each PATTERN an extended regular expression, "!" before one that
# must not match.
expect() {
  local name=$1 want=$2
  shift 2
  rm -f "$work/build/mark"
  local output status
  output=$(PATH="$work/bin:$PATH" "$script" "$work/build" "${args[@]}" 2>&1)
  status=$?
  if { [ "$want" = 0 ] && [ "$status" != 0 ]; } || { [ "$want" != 0 ] && [ "$status" = 0 ]; }; then
    echo "FAIL $name: exit status $status"
    failures=$((failures + 1))
  fi
  for pattern in "$@"; do
    local negate=false
    if [ "${pattern:0:1}" = "!" ]; then negate=true pattern=${pattern:1}; fi
    if grep -Eq -- "$pattern" <<<"$output"; then found=true; else found=false; fi
    if [ "$found" = "$negate" ]; then
      if $negate; then echo "FAIL $name: unexpected '$pattern'"; else echo "FAIL $name: missing '$pattern'"; fi
      failures=$((failures + 1))
    fi
  done
  [ "$failures" = 0 ] || echo "$output"
}

args=(-R 'passes|silent_once')
expect silent_test_rerun_once 0 'Rerunning 1 test' '^  silent_once$' '!silent_always|speaks_and_fails'
args=(-R silent_always)
expect silent_twice_fails 1 'Rerunning 1 test' '^  silent_always$'
args=(-R 'speaks_and_fails|silent_once')
expect failure_with_output_fails 1 'Rerunning 1 test' '^  silent_once$' '!^  speaks_and_fails$'
args=(-R passes)
expect nothing_to_rerun 0 '!Rerunning'
exit $((failures > 0))
