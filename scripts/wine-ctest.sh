#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: one prefix inside the build tree,
# initialised before the first test, and one wineserver kept alive for the
# whole pass so each test process starts quickly. Expects a display
# (run it under xvfb-run -a). Arguments after the build folder go to ctest
# (say, -R golden to run a subset).
set -uo pipefail
build=$(cd "$1" && pwd)
shift  # the rest goes to ctest, e.g. -R regex
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# A prefix is ready once its system folder is populated; an interrupted
# set-up leaves one that cannot even load kernel32, so start it afresh.
if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
wineserver -p -f >/dev/null 2>&1 &
server=$!
# Wine's background services start with the first program of a session and
# inherit its output; start them here, so no test's output pipe stays open.
wine cmd.exe /c exit >/dev/null 2>&1 </dev/null

# Now and then Wine fails to start a test program at all: no output, not even
# the test runner's banner (seen with two processes of one program starting
# together). Only such a test gets one more run; a failure that printed
# anything fails the pass. The rerun names its tests by number, so the
# filters given for the first run are not needed again.
results="$build/Testing/wine-ctest-results.xml"
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
rm -f "$results" "$failed_log"
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$(nproc)" --output-junit "$results" "$@"
status=$?
if [ "$status" -ne 0 ] && [ -f "$results" ] && [ -f "$failed_log" ]; then
  # Names of failed tests whose captured output is empty.
  silent=$(awk '
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/" classname=".*/, "", name)
      gsub(/&lt;/, "<", name); gsub(/&gt;/, ">", name); gsub(/&quot;/, "\"", name)
      gsub(/&apos;/, "\047", name); gsub(/&amp;/, "\\&", name)
      failed = ($0 ~ /status="fail"/)
    }
    failed && /^[ \t]*<system-out><\/system-out>[ \t]*$/ { print name; failed = 0 }
  ' "$results")
  numbers=() rerun=() others=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=${line%%:*} name=${line#*:}
    if grep -Fxq -- "$name" <<<"$silent"; then
      numbers+=("$number") rerun+=("$name")
    else
      others=$((others + 1))
    fi
  done <"$failed_log"
  if ((${#rerun[@]})); then
    echo "Rerunning ${#rerun[@]} test(s) that produced no output (Wine did not start them):"
    printf '  %s\n' "${rerun[@]}"
    list=$(IFS=,; echo "${numbers[*]}")
    ctest --test-dir "$build" --output-on-failure -I "0,0,0,$list"
    rerun_status=$?
    if [ "$others" -eq 0 ] && [ "$rerun_status" -eq 0 ]; then status=0; fi
  fi
fi

wineserver -k >/dev/null 2>&1
wait "$server" 2>/dev/null
exit $status
