#!/bin/sh
# module_needs.sh MODULE...: a Linux module needs only the C and C++
# runtimes; the editor's toolkit (GTK, WebKitGTK, X11) lives in the editor
# process.
set -u
for module in "$@"; do
  needed=$(LC_ALL=C readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  [ -n "$needed" ] || { echo "FAIL: $module: no NEEDED entries read"; exit 1; }
  for lib in $needed; do
    case "$lib" in
      libc.so.*|libm.so.*|libstdc++.so.*|libgcc_s.so.*|ld-linux-x86-64.so.*) ;;
      *) echo "FAIL: $module needs $lib"; exit 1 ;;
    esac
  done
  echo "$module needs: $needed"
done
