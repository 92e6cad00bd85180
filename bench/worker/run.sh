#!/usr/bin/env bash
# Times the scanning worker's folder analysis (index file written) beside gdu, du and ncdu on
# one deterministic tree of 1,000,000 files in 122,040 folders, warm cache, several rounds.
# Reports the median wall time and peak memory of each tool and the worker's ratios to gdu.
#
# Usage: bench/worker/run.sh [TREE_DIR] [ROUNDS]
#   TREE_DIR  where the tree lives (created on first use; outside the repository)
#             default: /work/bench-data/worker-tree if /work exists, else /tmp/sorvi-bench/worker-tree
#   ROUNDS    default 5
# Environment: BUILD_DIR (default <repo>/build-bench), built with RelWithDebInfo if missing.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
default_tree=/tmp/sorvi-bench/worker-tree
[[ -d /work ]] && default_tree=/work/bench-data/worker-tree
tree=${1:-$default_tree}
rounds=${2:-5}
build=${BUILD_DIR:-$repo/build-bench}

for tool in gdu du ncdu sqlite3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done
case "$tree" in "$repo"|"$repo"/*) echo "the tree must live outside the repository" >&2; exit 1 ;; esac

if [[ ! -x "$build/worker/src/sorvi-scanner-worker" || ! -x "$build/bench/worker/sorvi-bench-tree-generator" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target sorvi-scanner-worker sorvi-bench-tree-generator >/dev/null
fi
worker="$build/worker/src/sorvi-scanner-worker"

if [[ ! -f "$tree/.complete" ]]; then
  rm -rf "$tree"
  mkdir -p "$(dirname "$tree")"
  echo "generating $tree …"
  "$build/bench/worker/sorvi-bench-tree-generator" "$tree"
  touch "$tree/.complete"
fi

work=$(mktemp -d /tmp/sorvi-worker-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The application's staging index: schema created and committed before the worker runs.
make_index() {
  rm -f "$1"
  sqlite3 "$1" "PRAGMA synchronous=NORMAL;
    CREATE TABLE metadata (root_path TEXT NOT NULL, total_size INTEGER NOT NULL DEFAULT 0, total_files INTEGER NOT NULL DEFAULT 0, partial INTEGER NOT NULL DEFAULT 0, completed_at REAL NOT NULL DEFAULT 0);
    CREATE TABLE entries (path TEXT PRIMARY KEY, parent_path TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, is_directory INTEGER NOT NULL, file_count INTEGER NOT NULL DEFAULT 0);"
}

# Runs the worker with its input held open (closing it would cancel the request).
run_worker() {
  local index="$work/staging.sqlite" fifo="$work/in"
  make_index "$index"
  rm -f "$fifo"; mkfifo "$fifo"
  /usr/bin/time -v "$worker" <"$fifo" >"$work/worker.out" 2>"$work/time.log" &
  local pid=$!
  exec 4>"$fifo"
  printf '{"schemaVersion":"1","requestID":"bench","operation":{"kind":"analysis","path":"%s","indexPath":"%s"}}\n' "$tree" "$index" >&4
  wait "$pid"
  exec 4>&-
  grep -q '"analysis_index_written"' "$work/worker.out" || { echo "worker wrote no index:" >&2; tail -c 600 "$work/worker.out" >&2; exit 1; }
  grep -q '"type":"completed"' "$work/worker.out" || { echo "worker did not complete" >&2; exit 1; }
}

measure() {  # name, command...
  local name=$1; shift
  if [[ $name == worker ]]; then
    run_worker
  else
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log"
  fi
  local wall rss cpu
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$work/time.log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.log")
  cpu=$(awk -F': ' '/User time|System time/ {s+=$2} END {print s}' "$work/time.log")
  echo "$name $wall $rss $cpu" >>"$work/results"
}

echo "warming the cache …"
du -sxB1 "$tree" >/dev/null
gdu -npxs "$tree" >/dev/null

: >"$work/results"
for ((r = 1; r <= rounds; r++)); do
  measure worker
  measure gdu gdu -npxs "$tree"
  measure du du -sxB1 "$tree"
  measure ncdu ncdu -0x -o /dev/null "$tree"
  echo "round $r:" $(awk -v r="$r" '{n[$1]++} n[$1]==r {printf "%s %ss  ", $1, $2}' "$work/results")
done

echo
echo "Tree: $tree ($(nproc) processors online, $rounds rounds, warm cache; median of the rounds)"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews wall times)"
printf '%-8s %12s %14s %12s\n' tool "wall (s)" "peak RSS (MiB)" "CPU (s)"
declare -A wall_of rss_of cpu_of
for tool in worker gdu du ncdu; do
  n=$(awk -v t="$tool" '$1==t' "$work/results" | wc -l)
  k=$(((n + 1) / 2))
  w=$(awk -v t="$tool" '$1==t {print $2}' "$work/results" | sort -g | sed -n "${k}p")
  m=$(awk -v t="$tool" '$1==t {print $3}' "$work/results" | sort -g | sed -n "${k}p")
  c=$(awk -v t="$tool" '$1==t {print $4}' "$work/results" | sort -g | sed -n "${k}p")
  wall_of[$tool]=$w; rss_of[$tool]=$m; cpu_of[$tool]=$c
  printf '%-8s %12.3f %14.1f %12.2f\n' "$tool" "$w" "$(awk -v k="$m" 'BEGIN{print k/1024}')" "$c"
done
echo
awk -v ww="${wall_of[worker]}" -v gw="${wall_of[gdu]}" -v wm="${rss_of[worker]}" -v gm="${rss_of[gdu]}" \
    -v wc="${cpu_of[worker]}" -v gc="${cpu_of[gdu]}" 'BEGIN {
  printf "worker/gdu wall time: %.2f (target <= 0.50)\n", ww/gw
  printf "worker/gdu peak memory: %.2f (target <= 0.25)\n", wm/gm
  printf "worker/gdu CPU time: %.2f\n", wc/gc }'
