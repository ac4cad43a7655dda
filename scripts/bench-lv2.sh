#!/usr/bin/env bash
# Times the LV2 run step (bench/lv2_run_bench) with the peer GxFuzz beside
# our module: installs Debian's guitarix-lv2 first when it is missing (as
# root; otherwise the benchmark runs without the peer). Builds the benchmark
# in build/native. Arguments: bundle folders to time in turns (default: this
# build's bundle), e.g. an older build's build/native/lv2/bundles/quenvar-skarrow.lv2.
# Benchmarks only: no test depends on the peer.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg-query -W -f='${Status}' guitarix-lv2 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" = 0 ]; then
    echo "+ apt-get install guitarix-lv2"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends guitarix-lv2 ||
      { apt-get update -qq && apt-get install -y -qq --no-install-recommends guitarix-lv2; }
  else
    echo "guitarix-lv2 is missing and this is not root: timing without the peer GxFuzz" >&2
  fi
fi

[ -f build/native/build.ninja ] || cmake --preset native
cmake --build build/native --target lv2_run_bench
exec build/native/bench/lv2_run_bench "$@"
