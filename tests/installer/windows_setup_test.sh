#!/bin/sh
# The Windows setup program under Wine, in a fresh prefix of its own: silent
# install, the installed files against dist, the uninstall entry, the VST 3
# bundle loading from where it was installed, repair, upgrade from an older
# build, the pages as a user goes through them (a format left out, the note
# about the browser runtime), and an uninstall that leaves everything not ours.
#   windows_setup_test.sh STAGE PREFIX INSTALLED_VST3_TEST PAGES_DRIVER
# Needs a display (the Windows test pass runs under xvfb-run).
set -u
stage=$(cd "$1" && pwd) installed_vst3_test=$3 pages_driver=$4
. "$(dirname "$0")/checks.sh"
version=$("$(dirname "$0")/../../installer/version.sh")
dist=$stage/dist/windows-x64
setup=$stage/dist/quenvar-skarrow-$version-windows-x64-setup.exe
older_setup=$stage/older/quenvar-skarrow-0.9.0-windows-x64-setup.exe

export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
wineserver -w
check "a fresh Wine prefix" [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]

c=$WINEPREFIX/drive_c
common="$c/Program Files/Common Files"
instdir="$c/Program Files/Quenvar/Skarrow"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuenvarSkarrow'
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)

# One wineserver for the whole scenario, so each program starts quickly.
serve() {
  wineserver -p >/dev/null 2>&1 &
  wine cmd /c exit >/dev/null 2>&1
}
run() {
  wine "$@" >/dev/null 2>&1
}
# The uninstaller hands over to a copy of itself and returns at once: wait
# for every process of the prefix to end (which a persistent server would not).
run_to_the_end() {
  wineserver -k >/dev/null 2>&1
  wine "$@" >/dev/null 2>&1
  status=$?
  wineserver -w
  serve
  return $status
}
serve
value() {  # value NAME: the uninstall entry's value as reg prints it: TYPE DATA
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
}
files() {  # every path under drive_c but Wine's own temporary and system folders
  (cd "$c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -print | sort)
}
check_key() {  # check_key VERSION
  check "DisplayName is Skarrow" [ "$(value DisplayName)" = "REG_SZ Skarrow" ]
  check "Publisher is Quenvar" [ "$(value Publisher)" = "REG_SZ Quenvar" ]
  check "DisplayVersion is $1" [ "$(value DisplayVersion)" = "REG_SZ $1" ]
  check "UninstallString names the uninstaller" \
    [ "$(value UninstallString)" = 'REG_SZ "C:\Program Files\Quenvar\Skarrow\uninstall.exe"' ]
  check "QuietUninstallString adds /S" \
    [ "$(value QuietUninstallString)" = 'REG_SZ "C:\Program Files\Quenvar\Skarrow\uninstall.exe" /S' ]
  check "InstallLocation is the uninstaller's folder" \
    [ "$(value InstallLocation)" = 'REG_SZ C:\Program Files\Quenvar\Skarrow' ]
  size_kib=$(($(value EstimatedSize | sed 's/REG_DWORD //')))
  bundles_kib=$(($(du -sk --apparent-size "$common"/VST3/quenvar-skarrow.vst3 "$common"/LV2/quenvar-skarrow.lv2 \
    "$common"/CLAP/quenvar-skarrow-clap | awk '{s += $1} END {print s}')))
  check "EstimatedSize ($size_kib KiB) is about the bundles' size ($bundles_kib KiB)" \
    [ "$size_kib" -ge $((bundles_kib * 9 / 10)) -a "$size_kib" -le $((bundles_kib * 11 / 10 + 64)) ]
  check "NoModify is 1" [ "$(value NoModify)" = "REG_DWORD 0x1" ]
  check "NoRepair is 1" [ "$(value NoRepair)" = "REG_DWORD 0x1" ]
}
check_ours() {  # check_ours LABEL: our bundles and uninstaller, exactly
  check_installed "$1" "$common/VST3" "$common/LV2" "$common/CLAP"
  check "$1: the uninstaller alone in Program Files\\Quenvar\\Skarrow" [ "$(ls "$instdir")" = uninstall.exe ]
}

# A silent install writes our bundles, the uninstaller and its entry, and
# nothing else.
files >"$stage/files-before"
run "$setup" /S
check "setup.exe /S succeeds" [ $? = 0 ]
check_ours "silent install"
check_key "$version"
check "the entry is in the 64-bit registry view only" \
  [ -z "$(wine reg query "$key" /reg:32 2>/dev/null | tr -d '\r' | grep DisplayName)" ]
new=$(files | comm -13 "$stage/files-before" -)
check "nothing written beside our folders" \
  [ -z "$(printf '%s\n' "$new" | grep -v -e '^\./Program Files/Common Files/\(VST3\|LV2\|CLAP\)' \
    -e '^\./Program Files/Quenvar' -e '^$')" ]

# The installed VST 3 bundle in our Windows test host.
SKARROW_INSTALLED_VST3='C:\Program Files\Common Files\VST3\quenvar-skarrow.vst3\Contents\x86_64-win\quenvar-skarrow.vst3' \
  wine "$installed_vst3_test" >"$stage/installed_vst3_test.log" 2>&1
check "the installed VST 3 bundle loads and processes in the test host" [ $? = 0 ] ||
  cat "$stage/installed_vst3_test.log"

# Again over a damaged installation: each bundle replaced whole.
echo stale >"$common/VST3/quenvar-skarrow.vst3/Contents/stale.txt"
echo damaged >"$common/LV2/quenvar-skarrow.lv2/manifest.ttl"
rm "$common/CLAP/quenvar-skarrow-clap/quenvar-skarrow.clap"
run "$setup" /S
check "setup.exe /S runs again" [ $? = 0 ]
check_ours "reinstall"
check_key "$version"

# An older build first, then this one over it.
run_to_the_end "$instdir/uninstall.exe" /S
run "$older_setup" /S
check "the older build installs" [ -f "$common/VST3/quenvar-skarrow.vst3/older-only.txt" ]
check "the older build's entry shows 0.9.0" [ "$(value DisplayVersion)" = "REG_SZ 0.9.0" ]
run "$setup" /S
check "the newer build installs over the older" [ $? = 0 ]
check_ours "upgrade"
check_key "$version"
check "one uninstall entry" [ "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null |
  tr -d '\r' | grep -ci 'quenvar')" = 1 ]

# The pages, as a user goes through them. The last page's note about the
# browser runtime follows the registry as our loader reads it: per machine,
# then per user, in the updater's 32-bit view, a version folder not older
# than the editor's minimum.
runtime_key='SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
runtime() {  # runtime MACHINE_FOLDER USER_FOLDER ("-": no value)
  for hive in HKLM HKCU; do wine reg delete "$hive\\$runtime_key" /f /reg:32 >/dev/null 2>&1; done
  [ "$1" = - ] || wine reg add "HKLM\\$runtime_key" /v EBWebView /t REG_SZ /d "$1" /f /reg:32 >/dev/null 2>&1
  [ "$2" = - ] || wine reg add "HKCU\\$runtime_key" /v EBWebView /t REG_SZ /d "$2" /f /reg:32 >/dev/null 2>&1
}
pages() {  # pages [--leave-out INDEX]: walks the pages; the last page's texts in $stage/pages.out
  run_out=$stage/pages.out
  wine "$pages_driver" "$(winepath -w "$setup")" "$@" >"$run_out" 2>&1
}
note="The editor needs Microsoft's WebView2 runtime"

runtime - -
pages --leave-out 1
check "the pages go through to Finish, leaving out LV2" [ $? = 0 ] || cat "$run_out"
check "the last page says Skarrow is installed" grep -q "^text: Skarrow $version is installed" "$run_out"
check "without a runtime the last page says where Windows offers it" \
  grep -q "$note.*Windows Update.*developer.microsoft.com/microsoft-edge/webview2" "$run_out"
check "LV2 left out: the earlier LV2 bundle and its emptied folder are gone" [ ! -e "$common/LV2" ]
check "LV2 left out: the VST 3 bundle is dist's" diff -r "$dist/quenvar-skarrow.vst3" "$common/VST3/quenvar-skarrow.vst3"
check "LV2 left out: the CLAP folder is dist's" diff -r "$dist/quenvar-skarrow-clap" "$common/CLAP/quenvar-skarrow-clap"

# MACHINE | USER | whether the note shows
while IFS='|' read -r machine user shown; do
  runtime "$machine" "$user"
  pages
  check "pages with runtime $machine | $user" [ $? = 0 ] || cat "$run_out"
  if grep -q "$note" "$run_out"; then got=yes; else got=no; fi
  check "runtime $machine | $user: note $shown" [ "$got" = "$shown" ]
done <<'CASES'
C:\Runtimes\131.0.2903.40|-|no
C:\Runtimes\131.0.2903.39|-|yes
C:\Runtimes\130.9.9999.99|C:\Runtimes\4294967295.0.0.0|no
C:\Runtimes\4294967296.0.0.0|C:\Runtimes\131.0.2903.40.1|yes
-|C:/Runtimes/0200.0.0.0|no
C:\Runtimes\131.0.2903.40\|C:\Runtimes\131.0.x.40|yes
CASES
runtime - -
check_ours "after the pages"
check_key "$version"

# Uninstall beside another plug-in, a user's file in the VST 3 folder and the
# user's news files.
mkdir -p "$common/VST3/other.vst3/Contents" "$appdata/Quenvar"
echo other >"$common/VST3/other.vst3/Contents/module"
echo mine >"$common/VST3/notes.txt"
echo news >"$appdata/Quenvar/news.json"
run_to_the_end "$instdir/uninstall.exe" /S
check "uninstall.exe /S succeeds" [ $? = 0 ]
for path in VST3/quenvar-skarrow.vst3 LV2/quenvar-skarrow.lv2 CLAP/quenvar-skarrow-clap LV2 CLAP; do
  check "uninstall removes Common Files\\$path" [ ! -e "$common/$path" ]
done
check "uninstall removes Program Files\\Quenvar" [ ! -e "$c/Program Files/Quenvar" ]
check "uninstall removes the uninstall entry" [ -z "$(value DisplayName)" ]
check "another plug-in's bundle stays" [ "$(cat "$common/VST3/other.vst3/Contents/module")" = other ]
check "a user's file in the VST 3 folder stays" [ "$(cat "$common/VST3/notes.txt")" = mine ]
check "the user's news files stay" [ "$(cat "$appdata/Quenvar/news.json")" = news ]

wineserver -k >/dev/null 2>&1
finish
