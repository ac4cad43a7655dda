#!/bin/sh
# Builds DIST/quenvar-skarrow-VERSION-windows-x64-setup.exe from the Windows
# bundles of DIST with makensis.
#   make-windows-setup.sh DIST VERSION
set -eu
dist=$(cd "$1" && pwd) version=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

# The oldest browser runtime the editor accepts, from the header the editor
# and our loader share.
header=$(ls "$root"/*/wv2_target_version.h 2>/dev/null | head -n 1)
minimum=$(sed -n 's/.*wv2_target_version\[\] *= *L"\([0-9.]*\)".*/\1/p' "${header:-/dev/null}")
[ -n "$minimum" ] || { echo "make-windows-setup.sh: no wv2_target_version found" >&2; exit 1; }

for bundle in quenvar-skarrow.vst3 quenvar-skarrow.lv2; do
  [ -d "$dist/windows-x64/$bundle" ] || { echo "make-windows-setup.sh: $dist/windows-x64/$bundle is missing" >&2; exit 1; }
done
clap=
[ -d "$dist/windows-x64/quenvar-skarrow-clap" ] && clap=-DHAVE_CLAP

out=$dist/quenvar-skarrow-$version-windows-x64-setup.exe
makensis -V2 -NOCD "-DVERSION=$version" "-DDIST=$dist" "-DOUTFILE=$out" "-DWEBVIEW2_MINIMUM=$minimum" $clap \
  "$here/skarrow.nsi" >&2
echo "$out"
