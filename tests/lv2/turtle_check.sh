#!/bin/sh
# turtle_check.sh DIR SERDI SORD_VALIDATE LV2_DIR: DIR/linux and DIR/windows
# hold the bundle's Turtle for each platform; every file parses, validates
# against LV2's own schema bundles in LV2_DIR (whatever else is
# installed there), declares what the module does, lists every preset, and
# the two platforms differ only in the module's file name and the editor UI's
# kind (Windows UI, X11 UI) and features.
set -u
dir=$1 serdi=$2 validate=$3 lv2_dir=$4
fail() { echo "FAIL: $*"; exit 1; }
files="manifest.ttl skarrow.ttl presets.ttl"
uri=https://quenvar.com/plugins/skarrow
lv2=http://lv2plug.in/ns/lv2core#

triples() { "$serdi" -i turtle -o ntriples "$1" "file://$(dirname "$1")/"; }

for platform in linux windows; do
  for file in $files; do
    path=$dir/$platform/$file
    errors=$(triples "$path" 2>&1 >/dev/null) || fail "$path: $errors"
    [ -z "$errors" ] || fail "$path: $errors"
    count=$(triples "$path" | wc -l)
    [ "$count" -gt 0 ] || fail "$path: no triples"
    echo "$platform/$file: $count triples"
  done
done

# The schemas are LV2's own bundles (what lv2-dev installs); other
# plug-ins' bundles beside them, and their faults, are no concern of this test.
schemas=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$schemas"' EXIT
sh "$(dirname "$0")/lv2_schemas.sh" "$lv2_dir" "$schemas/lv2" || fail "LV2 schema bundles incomplete"
schema_files=$(find -L "$schemas/lv2" -name '*.ttl' | sort)
for platform in linux windows; do
  # shellcheck disable=SC2086
  report=$("$validate" $schema_files "$dir/$platform/manifest.ttl" "$dir/$platform/skarrow.ttl" \
    "$dir/$platform/presets.ttl" 2>&1)
  printf '%s\n' "$report" | grep -q '^Found 0 errors' || fail "$platform: $report"
  echo "$platform: valid"
done

# Features as the module behaves: it runs without urid:map (only state needs
# it), so nothing is required.
for platform in linux windows; do
  plugin=$(triples "$dir/$platform/skarrow.ttl" | grep "^<$uri> ")
  printf '%s\n' "$plugin" | grep -q "<${lv2}optionalFeature> <http://lv2plug.in/ns/ext/urid#map> \." ||
    fail "$platform: urid:map is not an optional feature"
  printf '%s\n' "$plugin" | grep -q "<${lv2}requiredFeature>" && fail "$platform: a required feature"
done
echo "urid:map optional, nothing required"

# Every preset of the presets' file is listed in the manifest as a preset of
# this plug-in, and nothing else is.
preset_type="<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/ext/presets#Preset> ."
for platform in linux windows; do
  in_file=$(triples "$dir/$platform/presets.ttl" | grep -F "$preset_type" | cut -d' ' -f1 | sort)
  in_manifest=$(triples "$dir/$platform/manifest.ttl" | grep -F "$preset_type" | cut -d' ' -f1 | sort)
  [ "$(printf '%s\n' "$in_file" | wc -l)" -ge 8 ] || fail "$platform: fewer than 8 presets"
  [ "$in_file" = "$in_manifest" ] || fail "$platform: the manifest lists other presets than presets.ttl"
  applies=$(triples "$dir/$platform/manifest.ttl" | grep -F "<${lv2}appliesTo> <$uri> ." | cut -d' ' -f1 | sort)
  [ "$applies" = "$in_manifest" ] || fail "$platform: a listed preset applies to another plug-in"
done
echo "presets listed in the manifest"

for file in $files; do
  other=$(diff "$dir/linux/$file" "$dir/windows/$file" | grep '^[<>]' |
    grep -v -E '^[<>].*<quenvar-skarrow\.(so|dll)>' |
    grep -v -E '^[<>] *$|^[<>].*(ui:|/ui#|/skarrow/editor>)')
  [ -z "$other" ] || fail "$file differs beyond the module name: $other"
done
grep -q '<quenvar-skarrow.so>' "$dir/linux/manifest.ttl" || fail "linux manifest names no .so"
grep -q '<quenvar-skarrow.dll>' "$dir/windows/manifest.ttl" || fail "windows manifest names no .dll"
grep -q 'a ui:WindowsUI' "$dir/windows/manifest.ttl" || fail "windows manifest declares no UI"
grep -q 'ui#ui> <https://quenvar.com/plugins/skarrow/editor>' "$dir/windows/skarrow.ttl" || fail "windows plug-in names no UI"
grep -q 'a ui:X11UI' "$dir/linux/manifest.ttl" || fail "linux manifest declares no X11 UI"
grep -q 'ui#ui> <https://quenvar.com/plugins/skarrow/editor>' "$dir/linux/skarrow.ttl" || fail "linux plug-in names no UI"
echo "platforms differ only in the module file name and the editor UI"
