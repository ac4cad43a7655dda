#!/bin/sh
# The Linux tarball and its install.sh, run the way a user runs them: per user
# into a temporary HOME, and with --system into a temporary root (DESTDIR),
# never into this machine's folders.
#   install_sh_test.sh STAGE     (STAGE: what stage_installers.sh made)
set -u
stage=$(cd "$1" && pwd)
. "$(dirname "$0")/checks.sh"
version=$("$(dirname "$0")/../../installer/version.sh")
dist=$stage/dist/linux-x64
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ours="quenvar-skarrow.vst3 quenvar-skarrow.lv2 quenvar-skarrow-clap"

tar -C "$tmp" -xzf "$stage/dist/quenvar-skarrow-$version-linux-x64.tar.gz"
pkg=$tmp/quenvar-skarrow-$version
check "the tarball holds one folder, quenvar-skarrow-$version" [ "$(ls "$tmp")" = "quenvar-skarrow-$version" ]
check "the tarball's install.sh is the project's" cmp "$(dirname "$0")/../../installer/install.sh" "$pkg/install.sh"
check "the tarball's install.sh is runnable" [ -x "$pkg/install.sh" ]
for b in $ours; do
  check "the tarball's $b is dist's" diff -r "$dist/$b" "$pkg/$b"
done

# Per user, beside another plug-in and a user's file.
home=$tmp/home
mkdir -p "$home/.vst3/other.vst3" "$home/.lv2"
echo other >"$home/.vst3/other.vst3/module"
echo mine >"$home/.vst3/notes.txt"
HOME=$home "$pkg/install.sh" >"$tmp/out" 2>&1
check "install.sh per user succeeds" [ $? = 0 ]
for dir in .vst3 .lv2 .clap; do
  check "install.sh names $home/$dir" grep -q "into $home/$dir\$" "$tmp/out"
done
check_installed "per user" "$home/.vst3" "$home/.lv2" "$home/.clap"
check "another plug-in and a user's file stay" \
  [ "$(cat "$home/.vst3/other.vst3/module" "$home/.vst3/notes.txt")" = "other
mine" ]
check "no staging folder is left" [ -z "$(find "$home" -name '.quenvar*')" ]

# Again over a damaged installation: a stale file inside our bundle goes, a
# damaged file is replaced; running twice is the same as once.
echo stale >"$home/.vst3/quenvar-skarrow.vst3/Contents/stale.txt"
echo damaged >"$home/.lv2/quenvar-skarrow.lv2/manifest.ttl"
HOME=$home "$pkg/install.sh" >/dev/null 2>&1 && HOME=$home "$pkg/install.sh" >/dev/null 2>&1
check "install.sh runs again" [ $? = 0 ]
check_installed "after a repair" "$home/.vst3" "$home/.lv2" "$home/.clap"

# Unknown options: the usage, exit 2, nothing changed.
before=$(snapshot "$home")
for args in "--bogus" "--system --bogus" "--uninstall -x" "extra"; do
  # shellcheck disable=SC2086 # the arguments split on purpose
  HOME=$home "$pkg/install.sh" $args >"$tmp/out" 2>"$tmp/err"
  check "'$args' exits 2" [ $? = 2 ]
  check "'$args' prints the usage" grep -q '^Usage: ./install.sh' "$tmp/err"
  check "'$args' changes nothing" [ "$(snapshot "$home")" = "$before" ]
done

# WebKitGTK 4.1 missing: install.sh says so (ldd reports it as the dynamic
# linker would on a machine without it); present: no note.
check "no note while WebKitGTK 4.1 is installed" [ -z "$(HOME=$home "$pkg/install.sh" | grep -i webkit)" ]
mkdir "$tmp/bin"
printf '#!/bin/sh\necho "\tlibwebkit2gtk-4.1.so.0 => not found"\n' >"$tmp/bin/ldd"
chmod +x "$tmp/bin/ldd"
PATH=$tmp/bin:$PATH HOME=$home "$pkg/install.sh" >"$tmp/out" 2>&1
check "a note when WebKitGTK 4.1 is missing" grep -q 'needs WebKitGTK 4.1' "$tmp/out"
check "the installation goes on without it" grep -q "into $home/.clap\$" "$tmp/out"

# Refusals, each before anything is written: a package missing a bundle, a
# target folder that cannot be made, no HOME.
cp -R "$pkg" "$tmp/partial"
rm -rf "$tmp/partial/quenvar-skarrow.lv2"
mkdir "$tmp/empty-home"
HOME=$tmp/empty-home "$tmp/partial/install.sh" >"$tmp/out" 2>&1
check "a package missing a bundle: exit 1" [ $? = 1 ]
check "a package missing a bundle: says which" grep -q 'quenvar-skarrow.lv2 is missing' "$tmp/out"
check "a package missing a bundle: nothing written" [ -z "$(ls -A "$tmp/empty-home")" ]
echo "not a folder" >"$tmp/empty-home/.clap"
HOME=$tmp/empty-home "$pkg/install.sh" >"$tmp/out" 2>&1
check "an unwritable target: exit 1" [ $? = 1 ]
check "an unwritable target: says which" grep -q "cannot write to $tmp/empty-home/.clap" "$tmp/out"
check "an unwritable target: nothing written" [ "$(ls -A "$tmp/empty-home")" = .clap ]
(unset HOME && "$pkg/install.sh") >"$tmp/out" 2>&1
check "no HOME: exit 1" [ $? = 1 ]

# Uninstall per user: exactly our bundles go.
HOME=$home "$pkg/install.sh" --uninstall >"$tmp/out" 2>&1
check "--uninstall succeeds" [ $? = 0 ]
for b in $ours; do
  check "--uninstall names $b" grep -q "Removed .*/$b\$" "$tmp/out"
done
check "--uninstall leaves only what was not ours" \
  [ "$(cd "$home" && find . | sort | tr '\n' ' ')" = ". ./.clap ./.lv2 ./.vst3 ./.vst3/notes.txt ./.vst3/other.vst3 ./.vst3/other.vst3/module " ]
HOME=$home "$pkg/install.sh" --uninstall >/dev/null 2>&1
check "--uninstall twice is fine" [ $? = 0 ]

# For every user, into a temporary root, with a umask that would hide files.
root=$tmp/root
mkdir -p "$root/usr/local/lib/lv2/other.lv2"
(umask 077 && DESTDIR=$root HOME=$home "$pkg/install.sh" --system) >"$tmp/out" 2>&1
check "install.sh --system succeeds" [ $? = 0 ]
lib=$root/usr/local/lib
for dir in vst3 lv2 clap; do
  check "--system names /usr/local/lib/$dir" grep -q "into $lib/$dir\$" "$tmp/out"
done
check_installed "--system" "$lib/vst3" "$lib/lv2" "$lib/clap"
check "--system leaves HOME alone" [ ! -e "$home/.vst3/quenvar-skarrow.vst3" ]
check "--system: every file readable by all, none writable by others" \
  [ -z "$(find "$lib/vst3" "$lib/lv2" "$lib/clap" \( ! -perm -o+r -o -perm /go+w \) -print)" ]
check "--system: every folder open to all" [ -z "$(find "$lib" -type d ! -perm -o+rx -print)" ]
check "--system: the editor program runs for all" \
  [ -z "$(find "$lib" -name skarrow-editor ! -perm -o+x -print)" ]
DESTDIR=$root "$pkg/install.sh" --system --uninstall >/dev/null 2>&1
check "--system --uninstall succeeds" [ $? = 0 ]
check "--system --uninstall leaves only what was not ours" \
  [ "$(cd "$lib" && find . | sort | tr '\n' ' ')" = ". ./clap ./lv2 ./lv2/other.lv2 ./vst3 " ]

finish
