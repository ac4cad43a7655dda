#!/usr/bin/env bash
# Formats the project's C and C++ sources by .clang-format, or, with --check,
# lists the files that differ from it and fails.
#   scripts/format.sh           rewrite every file in place
#   scripts/format.sh --check   change nothing; exit 1 when a file is off
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian 12's clang-format; its version is part of the house style, since
# another major version may break lines differently.
formatter=clang-format-14
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp')

case "${1:-}" in
  "") "$formatter" -i "${files[@]}" ;;
  --check) "$formatter" --dry-run -Werror "${files[@]}" ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
