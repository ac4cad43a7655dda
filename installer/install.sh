#!/bin/sh
# Installs the Skarrow plug-in bundles lying beside this script where Linux
# hosts look for them: per user (~/.vst3, ~/.lv2, ~/.clap) or, with --system,
# for every user (/usr/local/lib/vst3, lv2, clap). Each of our bundles is
# replaced whole; nothing beside them is touched. --uninstall removes exactly
# those bundles. DESTDIR, when set, is put in front of every target folder
# (for packagers and tests).
set -eu

usage() {
  cat <<USAGE
Usage: ./install.sh [--system] [--uninstall]
  (no option)   install into ~/.vst3, ~/.lv2 and ~/.clap
  --system      install into /usr/local/lib/vst3, lv2 and clap, for every user (as root)
  --uninstall   remove the Skarrow bundles from those folders instead
  --help        show this text
USAGE
}

system=0 uninstall=0
for arg in "$@"; do
  case $arg in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "install.sh: unknown option: $arg" >&2; usage >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
destdir=${DESTDIR:-}
if [ "$system" = 1 ]; then
  # Folders this creates are for every user, whatever the caller's umask.
  umask 022
  base=$destdir/usr/local/lib
  vst3_dir=$base/vst3 lv2_dir=$base/lv2 clap_dir=$base/clap
else
  [ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set" >&2; exit 1; }
  vst3_dir=$destdir$HOME/.vst3 lv2_dir=$destdir$HOME/.lv2 clap_dir=$destdir$HOME/.clap
fi

# Each bundle of ours and the folder it belongs in; the CLAP folder only when
# this package has one.
bundles="quenvar-skarrow.vst3:$vst3_dir quenvar-skarrow.lv2:$lv2_dir"
if [ "$uninstall" = 1 ] || [ -d "$here/quenvar-skarrow-clap" ]; then
  bundles="$bundles quenvar-skarrow-clap:$clap_dir"
fi

if [ "$uninstall" = 1 ]; then
  for entry in $bundles; do
    name=${entry%%:*} dir=${entry#*:}
    if [ -e "$dir/$name" ]; then
      rm -rf "$dir/$name"
      echo "Removed $dir/$name"
    fi
  done
  exit 0
fi

# Whether FOLDER is, or can be made, a folder we may write into: it or its
# nearest existing parent is a writable folder.
writable() {
  folder=$1
  while [ ! -e "$folder" ] && [ "$folder" != / ]; do folder=$(dirname "$folder"); done
  [ -d "$folder" ] && [ -w "$folder" ]
}

# Everything is checked before anything is written.
for entry in $bundles; do
  name=${entry%%:*} dir=${entry#*:}
  [ -d "$here/$name" ] || { echo "install.sh: $name is missing beside this script" >&2; exit 1; }
  if ! writable "$dir"; then
    echo "install.sh: cannot write to $dir$( [ "$system" = 1 ] && echo ' (--system needs root)')" >&2
    exit 1
  fi
done

for entry in $bundles; do
  name=${entry%%:*} dir=${entry#*:}
  mkdir -p "$dir"
  # A fresh copy beside the old bundle, then swapped in: no file of an older
  # version stays, and a failed copy leaves the old bundle working.
  staging="$dir/.$name.new.$$"
  rm -rf "$staging"
  cp -R "$here/$name" "$staging"
  # Readable (and the programs runnable) by every user, writable by none but the owner.
  chmod -R u+rwX,go+rX,go-w "$staging"
  rm -rf "${dir:?}/$name"
  mv "$staging" "$dir/$name"
  echo "Installed $name into $dir"
done

# The editor runs as its own program on WebKitGTK 4.1; without it hosts show
# their generic controls.
editor=$vst3_dir/quenvar-skarrow.vst3/Contents/x86_64-linux/skarrow-editor
if [ -f "$editor" ] && ldd "$editor" 2>/dev/null | grep -q 'libwebkit2gtk-4\.1.*not found'; then
  echo "Note: the editor needs WebKitGTK 4.1, which is not installed (Debian and Ubuntu:"
  echo "  sudo apt-get install libwebkit2gtk-4.1-0). Hosts show their generic controls without it."
fi
