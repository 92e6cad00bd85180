#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [extra ctest arguments]
# Environment: BUILD_DIR (default build), SORVI_SANITIZE (e.g. address,undefined or thread).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# The fuzz targets, each for a few seconds, in a small clang build of their own: always in CI,
# elsewhere with SORVI_FUZZ=1 (a cold build of them costs about ten minutes of processor time;
# from the compiler cache, seconds).
if [[ "${SORVI_FUZZ:-0}" != 0 || "${CI:-}" = true ]]; then "$root/scripts/fuzz.sh"; fi
build_dir=${BUILD_DIR:-$root/build}
jobs=$(nproc)
# Every build type builds with warnings as errors; the optimiser of the release type sees more
# (false or not: it found them in the category previews and in the kit's review list). CI builds
# those two libraries and what they need once in that type too, in a folder of its own (mostly from
# the compiler cache after the first run), before the tests run so their summary stays the last
# lines of the run; the whole tree builds in that type as well (`BUILD_TYPE=Release
# scripts/build.sh`), which CI leaves out to stay within its time.
if [ "${CI:-}" = true ]; then
  BUILD_TYPE=Release BUILD_DIR="$build_dir-release" SORVI_PRODUCT_ONLY=1 \
    SORVI_TARGETS="SorviCorePreviews SorviKitModels" SORVI_SANITIZE= "$root/scripts/build.sh"
  # The project as a part of another one (add_subdirectory), linked with the default linker, and
  # the build's moc and rcc (qt-tool-cache) against Qt's own, byte for byte, on this tree.
  "$root/scripts/tests/subproject-test.sh" "$root"
  "$root/scripts/tests/qt-tool-output-check.sh" "$build_dir"
fi
cd "$build_dir"
# CI runs as root; the tests whose outcome depends on who runs them run first as an ordinary user
# beside a non-dumpable process of that user (with a summary line of their own), then the whole
# suite, whose summary stays the last lines of the run. That user's login account is added for the
# run when missing and removed after; the folders above the build are made searchable by others
# for the run (scripts/tests/as-user-test.sh).
if [ "${CI:-}" = true ]; then
  status=0
  "$root/scripts/tests/as-user-test.sh" "$build_dir" || status=1
  ctest --output-on-failure --timeout 600 -j"$jobs" "$@" || status=$?
  exit "$status"
fi
ctest --output-on-failure --timeout 600 -j"$jobs" "$@"
