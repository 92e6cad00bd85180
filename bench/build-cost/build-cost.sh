#!/usr/bin/env bash
# build-cost.sh [warm|cold] [COMMIT]: what a fresh clone of COMMIT (default HEAD) costs to build
# with scripts/build.sh, in processor time (user + sys of every process, the forked linkers
# included: cpu-time.py), with the load average before and after and the build's steps by kind.
#   warm (default): a first clone is built to fill the compiler cache, then a second clone
#                   in another folder is built and measured (the issue's "second clone").
#   cold:           one clone built and measured with the compiler cache off (CCACHE_DISABLE=1).
# Environment: SORVI_JOBS (default 3), KEEP=1 keeps the clones (in a folder below /tmp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
mode=${1:-warm}
commit=$(git -C "$repo" rev-parse "${2:-HEAD}")
jobs=${SORVI_JOBS:-3}
work=$(mktemp -d /tmp/sorvi-build-cost.XXXXXX)
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi

clone() {  # folder
  git clone -q --no-checkout "$repo" "$1"
  git -C "$1" checkout -q "$commit"
}

case $mode in
  warm)
    clone "$work/first"
    echo "filling the caches: $work/first"
    (cd "$work/first" && SORVI_JOBS=$jobs scripts/build.sh >"$work/first.log" 2>&1)
    measured=$work/second
    clone "$measured"
    export CCACHE_STATSLOG=$work/second.ccache-stats
    ;;
  cold)
    measured=$work/cold
    clone "$measured"
    export CCACHE_DISABLE=1
    ;;
  *) echo "usage: $0 [warm|cold] [COMMIT]" >&2; exit 2 ;;
esac
echo "measuring: $measured ($commit, $mode, $jobs jobs)"
echo "load before: $(uptime)"
(cd "$measured" && "$here/cpu-time.py" env SORVI_JOBS="$jobs" scripts/build.sh >"$work/measured.log" 2>"$work/measured.err") \
  || { tail -n 30 "$work/measured.log" "$work/measured.err"; exit 1; }
echo "load after:  $(uptime)"
tail -n 1 "$work/measured.err"
if [ -n "${CCACHE_STATSLOG:-}" ] && [ -f "$CCACHE_STATSLOG" ]; then
  ccache --show-log-stats | grep -E "Hits|Misses" || true
  awk '/^#/ { unit = $0 } /^cache_miss$/ { print "  missed:", unit }' "$CCACHE_STATSLOG"
fi
"$here/steps.py" "$measured/build/.ninja_log"
