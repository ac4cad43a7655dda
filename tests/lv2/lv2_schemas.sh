#!/bin/sh
# lv2_schemas.sh SRC DEST: DEST becomes a folder of links to LV2's own
# schema bundles in SRC (what lv2-dev installs), and nothing
# else, so tests that validate against the schemas or let lilv load bundles
# never see other plug-ins installed beside them.
set -u
src=$1 dest=$2
rm -rf "$dest" && mkdir -p "$dest" || exit 1
for bundle in atom buf-size core data-access dynmanifest event instance-access log midi morph options \
    parameters patch port-groups port-props presets resize-port schemas state time ui units uri-map urid worker; do
  if [ ! -d "$src/$bundle.lv2" ]; then
    echo "no LV2 schema bundle $bundle.lv2 in $src" >&2
    exit 1
  fi
  ln -s "$src/$bundle.lv2" "$dest/$bundle.lv2" || exit 1
done
