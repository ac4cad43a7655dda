#!/usr/bin/env bash
# Installs what building needs, builds every deliverable into dist/, renders
# the demo and builds the installers from what dist/ holds. The release
# presets build no tests and no benchmarks (./test.sh builds and runs those).
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh build

jobs=$(nproc)
for preset in release-native release-windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

rm -rf dist
cmake --install build/release-native --prefix dist >/dev/null
cmake --install build/release-windows --prefix dist >/dev/null

if [ -x dist/bin/skarrow-render ]; then
  dist/bin/skarrow-render --drive 75 --heat 40 --tone 55 --volume 130 --demo dist/demo.wav
fi

installer/make-installers.sh dist >/dev/null

echo "Deliverables:"
find dist -maxdepth 3 | sort | sed 's/^/  /'
