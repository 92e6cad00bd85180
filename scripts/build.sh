#!/usr/bin/env bash
# Configures and builds every target with CMake and Ninja.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
# Warnings are errors in every build, so local builds and CI compile with the same flags and
# share the compiler cache.
werror=${SORVI_WERROR:-ON}
args=(-S "$root" -B "$build_dir" -G Ninja
      -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
      -DSORVI_WERROR="$werror"
      -DSORVI_SANITIZE="${SORVI_SANITIZE:-}")
# SORVI_PRODUCT_ONLY=1: the libraries, plugins and executables alone, without tests or benchmarks.
if [ "${SORVI_PRODUCT_ONLY:-0}" = 1 ]; then
  args+=(-DSORVI_BUILD_TESTS=OFF -DSORVI_BUILD_BENCH=OFF)
fi
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the checkout are hashed relative to it, so a fresh clone in another folder
  # (CI, a second work tree) hits the cache built by an earlier one.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi
# SORVI_TARGETS: build only these targets (names separated by spaces) and what they need.
targets=()
if [ -n "${SORVI_TARGETS:-}" ]; then
  read -ra names <<<"$SORVI_TARGETS"
  targets=(--target "${names[@]}")
fi
# Configure only when this folder was not configured with these arguments: ninja re-runs CMake
# by itself when a list file changes or a CONFIGURE_DEPENDS glob finds another set of files (a
# new feature folder under plugins/ or app/), and a needless configure costs seconds on every start.
stamp="$build_dir/.sorvi-configure-arguments"
wanted=$(printf '%s\n' "${args[@]}")
if [[ ! -f "$build_dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$wanted" ]]; then
  cmake "${args[@]}" >/dev/null
  printf '%s' "$wanted" > "$stamp"
fi
cmake --build "$build_dir" -j"${SORVI_JOBS:-$(nproc)}" "${targets[@]}"
