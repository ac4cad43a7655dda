#!/bin/sh
# loader_symbols.sh OBJDUMP DLL: our WebView2Loader.dll exports exactly the
# runtime's entry point and imports only kernel32, advapi32 and the C runtime.
set -u
tool=$1 dll=$2
fail() { echo "FAIL: $*"; exit 1; }
dump=$("$tool" -p "$dll") || fail "objdump failed"
exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
  on && /\[ *[0-9]+\]/ {print $NF; next} on {on=0}' | sort -u | tr '\n' ' ')
[ "$exports" = "CreateCoreWebView2EnvironmentWithOptions " ] || fail "exports: $exports"
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$imports" ] || fail "no import table found"
for dll in $imports; do
  case "$dll" in
    kernel32.dll|advapi32.dll|msvcrt.dll) ;;
    *) fail "imports $dll" ;;
  esac
done
echo "exports: $exports"
echo "imports:" $imports
