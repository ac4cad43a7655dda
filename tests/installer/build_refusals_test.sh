#!/bin/sh
# The installer build scripts refuse, with a message and exit status 1,
# what would give a broken or mislabelled installer.
#   build_refusals_test.sh STAGE     (STAGE: what stage_installers.sh made)
set -u
stage=$(cd "$1" && pwd)
. "$(dirname "$0")/checks.sh"
installer=$(cd "$(dirname "$0")/../../installer" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

refuses() {  # refuses NAME MESSAGE COMMAND...: exit 1 with MESSAGE on stderr
  what=$1 message=$2
  shift 2
  "$@" >/dev/null 2>"$tmp/err"
  check "$what: exit 1" [ $? = 1 ]
  check "$what: says so" grep -q "$message" "$tmp/err"
}

mkdir "$tmp/empty"
refuses "a dist without bundles" "no bundles in" "$installer/make-installers.sh" "$tmp/empty" 1.0.0

mkdir -p "$tmp/windows/windows-x64/quenvar-skarrow.vst3"
refuses "a Windows dist without the LV2 bundle" "quenvar-skarrow.lv2 is missing" \
  "$installer/make-windows-setup.sh" "$tmp/windows" 1.0.0
check "no setup program from it" [ -z "$(ls "$tmp/windows" | grep setup)" ]

mkdir -p "$tmp/no-module/linux-x64/quenvar-skarrow.lv2"
echo "@prefix lv2: <http://lv2plug.in/ns/lv2core#> ." >"$tmp/no-module/linux-x64/quenvar-skarrow.lv2/manifest.ttl"
refuses "a Linux dist without modules" "no Linux modules" "$installer/make-deb.sh" "$tmp/no-module" 1.0.0

cp -R "$stage/dist" "$tmp/no-maker"
rm -f "$tmp/no-maker"/*.deb
info=$tmp/no-maker/linux-x64/quenvar-skarrow.vst3/Contents/Resources/moduleinfo.json
grep -v '"E-Mail"' "$info" >"$tmp/info" && mv "$tmp/info" "$info"
refuses "a VST 3 bundle without the maker's address" "no maker in" "$installer/make-deb.sh" "$tmp/no-maker" 1.0.0
check "no package from it" [ -z "$(ls "$tmp/no-maker" | grep '\.deb$')" ]

mkdir -p "$tmp/tree"
cp -R "$installer" "$tmp/tree/installer"
echo 'project(skarrow LANGUAGES C CXX)' >"$tmp/tree/CMakeLists.txt"
refuses "a project() without VERSION" "no project(... VERSION" "$tmp/tree/installer/version.sh"

finish
