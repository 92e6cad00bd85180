#!/usr/bin/env bash
# Builds Sorvi with AddressSanitizer into its own folder and runs the window's random-walk stress
# test on a virtual X server for a few minutes: pages through the sidebar and shortcuts, the
# sheets, Settings by Ctrl+,, language and theme changes and window sizes between the minimum
# and 2560 x 1440, with the live overview running. It fails on a crash or a sanitizer report.
# CI runs the same walk for one minute on the normal build (SorviWindowApp_tests).
# Usage: scripts/stress-window.sh [seconds, default 300] [seed]
# Environment: BUILD_DIR (default build-asan), SORVI_JOBS (build jobs, default all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
seed=${2:-$RANDOM}
build_dir=${BUILD_DIR:-$root/build-asan}
"$root/scripts/setup.sh"
args=(-S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVI_SANITIZE=address
      -DSORVI_WERROR="${SORVI_WERROR:-ON}")
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi
cmake "${args[@]}" >/dev/null
# Only what the walk needs: the application, its worker and the test that drives it.
cmake --build "$build_dir" -j"${SORVI_JOBS:-$(nproc)}" --target Sorvi sorvi-scanner-worker SorviWindowApp_tests
echo "stress: ${seconds} s, seed ${seed}"
# Qt's own plugins are not built with the sanitizer; leaks at exit are not what this run looks for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export SORVI_STRESS_SECONDS=$seconds SORVI_STRESS_SEED=$seed SORVI_STRESS_ON_DISPLAY=1
exec xvfb-run -a -s "-screen 0 2560x1440x24" "$build_dir/app/window/SorviWindowApp_tests" \
  --gtest_filter='*RandomWalk*'
