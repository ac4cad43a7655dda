#!/bin/sh
# Qtractor's own plug-in scanner (Debian's qtractor, built with CLAP) loads
# the module as the host does before listing it: one plug-in "Skarrow" with
# one audio input and one output, no MIDI, six parameters, an editor, fit
# for real time.
#   qtractor_scan.sh SCANNER MODULE
set -u
scanner=$1 module=$2
line=$(echo "CLAP:$module" | "$scanner" 2>&1) || { echo "FAIL: scanner failed: $line"; exit 1; }
echo "$line"
# name | audio in:out | midi in:out | params in:out | flags | path | index | id
echo "$line" | awk -F'|' -v m="$module" '
  $1 == "CLAP" && $2 == "Skarrow" && $3 == "1:1" && $4 == "0:0" && $5 == "6:0" && $6 ~ /EXT/ && $6 ~ /RT/ &&
  $7 == m && $8 == "0" { ok = 1 }
  END { exit ok ? 0 : 1 }' || { echo "FAIL: not the line expected"; exit 1; }
