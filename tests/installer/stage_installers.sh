#!/bin/sh
# Lays out a dist folder from a build tree the way ./build.sh does
# (cmake --install), with a stand-in CLAP folder when the build has no CLAP
# module, and builds the installers from it with the project's scripts.
# For the Windows upgrade tests it also builds an older setup program whose
# bundles carry a file the newer ones lack and a file with other content.
#   stage_installers.sh BUILD OUT
set -eu
build=$1 out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$out"
mkdir -p "$out"
cmake --install "$build" --prefix "$out/dist" >/dev/null

for platform in windows-x64 linux-x64; do
  dir=$out/dist/$platform
  [ -d "$dir" ] || continue
  if [ ! -d "$dir/quenvar-skarrow-clap" ]; then
    # A module file and the page beside it, as the CLAP folder will hold them.
    mkdir "$dir/quenvar-skarrow-clap"
    module=$(find "$dir/quenvar-skarrow.lv2" -name 'quenvar-skarrow.dll' -o -name 'quenvar-skarrow.so' | head -n 1)
    cp "$module" "$dir/quenvar-skarrow-clap/quenvar-skarrow.clap"
    cp "$dir/quenvar-skarrow.lv2/index.html" "$dir/quenvar-skarrow-clap/" 2>/dev/null || true
    echo "stand-in CLAP folder in $dir"
  fi
done

"$root/installer/make-installers.sh" "$out/dist"

if [ -d "$out/dist/windows-x64" ]; then
  mkdir "$out/older"
  cp -R "$out/dist/windows-x64" "$out/older/"
  for bundle in "$out"/older/windows-x64/*; do
    echo "only in the older build" >"$bundle/older-only.txt"
  done
  echo "older page" >"$out/older/windows-x64/quenvar-skarrow.vst3/Contents/Resources/index.html"
  "$root/installer/make-windows-setup.sh" "$out/older" 0.9.0
fi
