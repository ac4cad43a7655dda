#!/bin/sh
# Prints the product version: the VERSION of project() in the top-level
# CMakeLists.txt, the one place it is set.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt" | head -n 1)
[ -n "$version" ] || { echo "no project(... VERSION x.y.z) in $root/CMakeLists.txt" >&2; exit 1; }
echo "$version"
