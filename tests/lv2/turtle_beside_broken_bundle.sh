#!/bin/sh
# turtle_beside_broken_bundle.sh TURTLE_CHECK DIR SERDI SORD_VALIDATE LV2_DIR [LV2INFO BUNDLES]:
# runs the Turtle check with another plug-in's faulty bundle installed beside
# LV2's own schema bundles, as on a machine with other plug-ins. The check must
# still pass; validating that bundle itself must fail, or the fixture proves
# nothing. With LV2INFO, lilv (as the host tests use it, on our BUNDLES
# folder and the schema bundles picked from the same folder) shows
# the plug-in without any error.
set -u
check=$1 dir=$2 serdi=$3 validate=$4 lv2_dir=$5 lv2info=${6:-} bundles=${7:-}
fail() { echo "FAIL: $*"; exit 1; }
folder=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$folder"' EXIT

for entry in "$lv2_dir"/*; do ln -s "$entry" "$folder/"; done
mkdir "$folder/other-plugin.lv2"
cat > "$folder/other-plugin.lv2/manifest.ttl" <<'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .

<urn:example:other-plugin>
	a lv2:Plugin ;
	lv2:binary <other-plugin.so> ;
	lv2:port [
		a lv2:ControlPort , lv2:InputPort ;
		lv2:index "two" ;
		lv2:symbol "x" ;
		lv2:name "X" ;
		lv2:minimum "low"
	] .
TTL

report=$("$validate" $(find -L "$folder/" -name '*.ttl') 2>&1)
printf '%s\n' "$report" | grep -q '^Found 0 errors' && fail "the folder validates: the fixture proves nothing: $report"
echo "every Turtle file of the folder validated together: $(printf '%s\n' "$report" | tail -n 1)"

sh "$check" "$dir" "$serdi" "$validate" "$folder" || fail "the check fails beside another plug-in's bundle"

[ -n "$lv2info" ] || exit 0
LV2_PATH="$folder" "$lv2info" urn:example:other-plugin 2>&1 | grep -q -i error ||
  fail "lilv reads the other bundle without an error: the fixture proves nothing"
sh "$(dirname "$check")/lv2_schemas.sh" "$folder" "$folder/schemas" || fail "no schema folder"
report=$(LV2_PATH="$bundles:$folder/schemas" "$lv2info" https://quenvar.com/plugins/skarrow 2>&1)
printf '%s\n' "$report" | grep -q -i error && fail "lilv reports an error: $report"
printf '%s\n' "$report" | grep -q 'Name: *Skarrow' || fail "lilv does not find the plug-in: $report"
echo "lilv on our bundles and the schemas: no error"
