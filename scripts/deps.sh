#!/usr/bin/env bash
# Installs the Debian packages a build or a test run needs, and nothing that
# is already there.
#   scripts/deps.sh build   what ./build.sh needs: compilers, CMake, the headers
#                           and libraries the deliverables are built against
#   scripts/deps.sh test    that and what the tests add: GoogleTest, sanitizers,
#                           Wine, a virtual display, Chromium and the page
#                           tests' npm packages, real LV2 hosts
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-}
build_packages=(
  build-essential cmake ninja-build pkg-config
  lv2-dev
  libsndfile1-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev
  nsis dpkg-dev
)
test_packages=(
  git
  clang libclang-rt-dev clang-format-14
  libgtest-dev libbenchmark-dev valgrind
  liblilv-dev lilv-utils serdi sordi
  wine wine64 xvfb xauth
  chromium
  libxtst-dev imagemagick jalv jackd2
  qtractor
)
case "$what" in
  build) packages=("${build_packages[@]}") ;;
  test)
    packages=("${build_packages[@]}" "${test_packages[@]}")
    # Node.js may come with the machine from another packager, npm included;
    # Debian's npm would fight it. Only a machine without them gets Debian's.
    command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
    ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages. As root, run:" >&2
    echo "  apt-get update && $line" >&2
    exit 1
  fi
  echo "+ apt-get update && $line"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page tests drive Debian's Chromium through playwright-core; the browser
# download of the npm package is never used.
if [ "$what" = test ] && [ -f tests/page/package.json ]; then
  if [ ! -d tests/page/node_modules ] || [ tests/page/package.json -nt tests/page/node_modules ]; then
    echo "+ npm ci (tests/page)"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix tests/page --no-audit --no-fund --loglevel=error
    touch tests/page/node_modules
  fi
fi
