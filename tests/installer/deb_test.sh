#!/bin/sh
# The Debian package: its control fields, its files (owned by root, checksums
# listed) and its contents unpacked with dpkg -x into ROOT, where the load
# tests then find the bundles.
#   deb_test.sh STAGE ROOT
set -u
stage=$(cd "$1" && pwd) root=$2
. "$(dirname "$0")/checks.sh"
version=$("$(dirname "$0")/../../installer/version.sh")
dist=$stage/dist/linux-x64
deb=$stage/dist/quenvar-skarrow_${version}_amd64.deb

check "the package is dist/quenvar-skarrow_${version}_amd64.deb" [ -f "$deb" ]
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is quenvar-skarrow" [ "$(field Package)" = quenvar-skarrow ]
check "Version is $version" [ "$(field Version)" = "$version" ]
check "Architecture is amd64" [ "$(field Architecture)" = amd64 ]
check "Maintainer is Quenvar with an address" [ "$(field Maintainer)" = "Quenvar <support@quenvar.com>" ]
check "Description has a synopsis" [ -n "$(field Description | head -n 1)" ]
check "Description has a long text" [ "$(field Description | wc -l)" -gt 1 ]
# Depends: exactly the three libraries the modules link, each with a version.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//' | sort)
check "Depends names libc6, libgcc-s1 and libstdc++6" \
  [ "$(printf '%s\n' "$depends" | sed 's/ .*//' | tr '\n' ' ')" = "libc6 libgcc-s1 libstdc++6 " ]
check "each dependency has a lowest version" [ "$(printf '%s\n' "$depends" | grep -vc ' (>= [0-9][0-9.]*)$')" = 0 ]
check "Recommends libwebkit2gtk-4.1-0 for the editor" [ "$(field Recommends)" = libwebkit2gtk-4.1-0 ]
check "every file and folder belongs to root" \
  [ -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')" ]

rm -rf "$root"
mkdir -p "$root"
dpkg -x "$deb" "$root"
check "dpkg -x unpacks it" [ $? = 0 ]
check "it holds /usr/lib/vst3, /usr/lib/lv2, /usr/lib/clap and nothing else" \
  [ "$(cd "$root" && find . -mindepth 1 -maxdepth 3 | sort | tr '\n' ' ')" = "./usr ./usr/lib ./usr/lib/clap ./usr/lib/lv2 ./usr/lib/vst3 " ]
check_installed "the package" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/lib/clap"
size=$(du -sk "$root/usr" | cut -f1)
check "Installed-Size ($(field Installed-Size) KiB) is the contents' size ($size KiB)" [ "$(field Installed-Size)" = "$size" ]
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control"
check "md5sums lists every file and matches it" \
  sh -c "cd '$root' && [ \$(wc -l <'$control/md5sums') = \$(find usr -type f | wc -l) ] && md5sum -c --quiet '$control/md5sums'"
rm -rf "$control"

finish
