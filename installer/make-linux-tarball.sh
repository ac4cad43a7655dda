#!/bin/sh
# Packs the Linux bundles of DIST with install.sh into
# DIST/quenvar-skarrow-VERSION-linux-x64.tar.gz (one folder
# quenvar-skarrow-VERSION inside).
#   make-linux-tarball.sh DIST VERSION
set -eu
dist=$(cd "$1" && pwd) version=$2
here=$(cd "$(dirname "$0")" && pwd)
name=quenvar-skarrow-$version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/$name"
for bundle in quenvar-skarrow.vst3 quenvar-skarrow.lv2 quenvar-skarrow-clap; do
  [ -d "$dist/linux-x64/$bundle" ] && cp -R "$dist/linux-x64/$bundle" "$work/$name/"
done
cp "$here/install.sh" "$work/$name/install.sh"
chmod -R u+rwX,go+rX,go-w "$work/$name"
chmod 755 "$work/$name/install.sh"
# Owner root and a fixed order, so the archive depends only on its files.
tar -C "$work" --owner=0 --group=0 --numeric-owner --sort=name -czf "$dist/$name-linux-x64.tar.gz" "$name"
echo "$dist/$name-linux-x64.tar.gz"
