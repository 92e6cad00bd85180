#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [extra ctest arguments]
# Environment: BUILD_DIR (default build), SORVI_SANITIZE (e.g. address,undefined or thread).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
jobs=$(nproc)
(cd "$build_dir" && ctest --output-on-failure --timeout 600 -j"$jobs" "$@")
# Every build type builds with warnings as errors; the optimiser of the release type sees more
# (false or not), so the product is built once in that type too, in a folder of its own.
BUILD_TYPE=Release BUILD_DIR="$build_dir-release" SORVI_PRODUCT_ONLY=1 SORVI_SANITIZE= "$root/scripts/build.sh"
