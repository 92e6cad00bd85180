#!/usr/bin/env bash
# Configures and builds every target with CMake and Ninja.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi
args=(-S "$root" -B "$build_dir" -G Ninja
      -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
      -DSORVI_WERROR="$werror"
      -DSORVI_SANITIZE="${SORVI_SANITIZE:-}")
if command -v ccache >/dev/null 2>&1; then args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake "${args[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
