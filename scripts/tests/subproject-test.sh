#!/usr/bin/env bash
# subproject-test.sh [CHECKOUT]: the project builds as a part of another one. A small parent project
# in a scratch folder takes the checkout with add_subdirectory(<checkout> sorvi), without tests or
# benchmarks, and links one of its libraries into an executable of its own with the default linker
# (the parent asks for no other), which then runs. It fails when the project takes its own files
# from the parent's folders, or when its archives carry no symbol index for that linker.
# Run by scripts/test.sh in CI; about half a minute, mostly configuring (the compiler cache serves
# the library's units).
set -euo pipefail
checkout=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/parent"
cat >"$scratch/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(SorviParent LANGUAGES C CXX)
add_subdirectory("$checkout" sorvi)
add_executable(uses-sorvi main.cpp)
target_link_libraries(uses-sorvi PRIVATE Sorvi::PlatformValues)
CMAKE
cat >"$scratch/parent/main.cpp" <<'CPP'
#include "platform/Sha256.h"

#include <cstdio>

int main() {
    std::puts(sorvi::platform::toHex(sorvi::platform::Sha256Digest{}).c_str());
    return 0;
}
CPP
args=(-S "$scratch/parent" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DSORVI_BUILD_TESTS=OFF -DSORVI_BUILD_BENCH=OFF)
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$checkout" CCACHE_NOHASHDIR=true
fi
if ! cmake "${args[@]}" >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log"; echo "FAILED: the project does not configure as a subproject"; exit 1
fi
if ! cmake --build "$scratch/build" --target uses-sorvi -j"${SORVI_JOBS:-$(nproc)}" >"$scratch/build.log" 2>&1; then
  tail -n 40 "$scratch/build.log"; echo "FAILED: a parent project cannot build and link the project's library"; exit 1
fi
expected=$(printf '0%.0s' {1..64})
if [ "$("$scratch/build/uses-sorvi")" != "$expected" ]; then
  echo "FAILED: the parent's executable printed something else"; exit 1
fi
if grep -q -- '-fuse-ld=mold' "$scratch/build/build.ninja" && \
   grep -A3 'build uses-sorvi:' "$scratch/build/build.ninja" | grep -q -- '-fuse-ld=mold'; then
  echo "FAILED: the parent's executable was linked with mold, not the default linker"; exit 1
fi
echo "ok: a parent project builds and links the project's library with the default linker"
