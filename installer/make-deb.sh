#!/bin/sh
# Builds DIST/quenvar-skarrow_VERSION_amd64.deb from the Linux bundles of
# DIST: the bundles under /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap.
#   make-deb.sh DIST VERSION
set -eu
dist=$(cd "$1" && pwd) version=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

for entry in quenvar-skarrow.vst3:vst3 quenvar-skarrow.lv2:lv2 quenvar-skarrow-clap:clap; do
  bundle=${entry%%:*} folder=${entry#*:}
  if [ -d "$dist/linux-x64/$bundle" ]; then
    mkdir -p "$root/usr/lib/$folder"
    cp -R "$dist/linux-x64/$bundle" "$root/usr/lib/$folder/"
  fi
done
chmod -R u+rwX,go+rX,go-w "$root"

# Depends: what the modules link, with the versions their symbols need
# (dpkg-shlibdeps reads the libraries' symbols files). The editor program's
# WebKitGTK is only recommended: without it hosts show generic controls.
modules=$(find "$root/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \) | sort)
[ -n "$modules" ] || { echo "make-deb.sh: no Linux modules in $dist/linux-x64" >&2; exit 1; }
mkdir -p "$work/src/debian"
printf 'Source: quenvar-skarrow\n\nPackage: quenvar-skarrow\nArchitecture: amd64\n' >"$work/src/debian/control"
# shellcheck disable=SC2086 # one argument per module
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e $modules 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# The maker's name, address and web page as the VST 3 bundle states them.
info=$root/usr/lib/vst3/quenvar-skarrow.vst3/Contents/Resources/moduleinfo.json
field() { sed -n "s/^ *\"$1\": \"\\(.*\\)\",\$/\\1/p" "$info" | head -n 1; }
vendor=$(field Vendor) email=$(field E-Mail) url=$(field URL)
[ -n "$vendor" ] && [ -n "$email" ] && [ -n "$url" ] || { echo "make-deb.sh: no maker in $info" >&2; exit 1; }

mkdir "$root/DEBIAN"
size=$(du -sk "$root/usr" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@INSTALLED_SIZE@|$size|" -e "s|@DEPENDS@|$depends|" \
  -e "s|@VENDOR@|$vendor|" -e "s|@EMAIL@|$email|" -e "s|@URL@|$url|" \
  "$here/deb-control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

out=$dist/quenvar-skarrow_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
echo "$out"
