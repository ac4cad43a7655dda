#!/bin/sh
# generator_refusals.sh GENERATOR: a template without its marker, or with it
# twice, an unknown command, a missing template and an unwritable output each
# fail the run and leave no output file behind, so the build stops instead of
# shipping a stale or partial file.
set -u
generator=$1
fail() { echo "FAIL: $*"; exit 1; }
folder=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$folder"' EXIT

printf '<html>%s</html>\n' '%%version%% %%parameters%% %%factory_presets%%' > "$folder/good.html"
printf '<html>%s</html>\n' '%%version%% %%parameters%%' > "$folder/no-presets.html"
printf '<html>%s</html>\n' '%%version%% %%parameters%% %%factory_presets%% %%factory_presets%%' > "$folder/twice.html"
printf '%s .\n' '%%control_ports%%' > "$folder/ports.ttl"

"$generator" page "$folder/good.html" "$folder/out.html" || fail "a good template is refused"
grep -q 'name: "Default"' "$folder/out.html" || fail "no presets in the page"
grep -q '%%' "$folder/out.html" && fail "a marker is left in the page"
rm "$folder/out.html"

refused() {  # refused OUTPUT ARGS...: the run fails and OUTPUT does not exist
  out=$1
  shift
  if "$generator" "$@" 2>"$folder/stderr"; then fail "accepted: $*"; fi
  grep -q '^skarrow-metadata: ' "$folder/stderr" || fail "no message for: $*"
  [ ! -e "$out" ] || fail "left $out behind: $*"
  [ ! -e "$out.partial" ] || fail "left $out.partial behind: $*"
  echo "refused: $(cat "$folder/stderr")"
}
refused "$folder/out.html" page "$folder/no-presets.html" "$folder/out.html"
refused "$folder/out.html" page "$folder/twice.html" "$folder/out.html"
refused "$folder/out.html" page "$folder/missing.html" "$folder/out.html"
refused "$folder/out.ttl" lv2-plugin "$folder/good.html" "$folder/out.ttl"
refused "$folder/no/such/folder/out.ttl" lv2-plugin "$folder/ports.ttl" "$folder/no/such/folder/out.ttl"
refused "$folder/out.json" modulinfo "$folder/out.json" quenvar-skarrow
refused "$folder/out.json" moduleinfo "$folder/out.json"
echo "every refusal leaves nothing behind"
