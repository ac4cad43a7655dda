#!/bin/sh
# Builds the installers from what DIST holds, into DIST: the Windows setup
# program when DIST has the Windows bundles, the tarball and the Debian
# package when it has the Linux ones.
#   make-installers.sh DIST [VERSION]     (VERSION: project()'s by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dist=$1
version=${2:-$("$here/version.sh")}
built=0
if [ -d "$dist/windows-x64" ]; then
  "$here/make-windows-setup.sh" "$dist" "$version"
  built=1
fi
if [ -d "$dist/linux-x64" ]; then
  "$here/make-linux-tarball.sh" "$dist" "$version"
  "$here/make-deb.sh" "$dist" "$version"
  built=1
fi
[ "$built" = 1 ] || { echo "make-installers.sh: no bundles in $dist" >&2; exit 1; }
