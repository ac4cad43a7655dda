#!/bin/sh
# What a built module shows the system: exactly the entry points a host uses
# and, for a Windows DLL, imports from the listed system DLLs only.
#   check_symbols.sh pe OBJDUMP FILE "EXPORTS" "IMPORTS"
#   check_symbols.sh elf NM FILE "EXPORTS"
# EXPORTS and IMPORTS are space-separated names in any order; IMPORTS may hold
# shell patterns (api-ms-win-crt-*.dll).
set -u
kind=$1 tool=$2 file=$3 expected=$4 allowed=${5:-}
fail() { echo "FAIL: $*"; exit 1; }
sorted() { printf '%s\n' $1 | sort -u | tr '\n' ' '; }

if [ "$kind" = pe ]; then
  dump=$("$tool" -p "$file") || fail "objdump failed"
  # Export names follow the "[Ordinal/Name Pointer] Table" line.
  exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
    on && /\[ *[0-9]+\]/ {print $NF; next} on {on=0}' | sort -u | tr '\n' ' ')
  imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  [ -n "$imports" ] || fail "no import table found"
  for dll in $imports; do
    ok=no
    for pattern in $allowed; do
      # shellcheck disable=SC2254
      case "$dll" in $pattern) ok=yes ;; esac
    done
    [ $ok = yes ] || fail "imports $dll (allowed: $allowed)"
  done
else
  exports=$("$tool" -D --defined-only "$file" | awk '{print $3}' | sort -u | tr '\n' ' ')
fi
[ "$exports" = "$(sorted "$expected")" ] || fail "exports: '$exports', expected: '$(sorted "$expected")'"
echo "exports: $exports"
[ "$kind" = pe ] && echo "imports:" $imports
exit 0
