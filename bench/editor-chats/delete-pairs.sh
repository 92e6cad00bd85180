#!/usr/bin/env bash
# Whole-process pairs for the editor chats' deletion: the one-shot deletion program beside the
# sqlite3 shell's DELETE + VACUUM of the same rows, each run on a fresh copy of one generated
# database (770 conversations, 10,010 rows), in turn, round after round. Prints the load, each
# side's median wall and processor time (user + sys) and the medians of the per-round ratios.
#
# Usage: bench/editor-chats/delete-pairs.sh [ROUNDS] [PROGRAM...]
#   ROUNDS   default 9
#   PROGRAM  deletion programs to pair (each taking DATABASE IDS), default the one-shot program
#            of BUILD_DIR; name several (say a build before and after a change) to interleave
#            them all with the peer in the same rounds.
# Environment: BUILD_DIR (default <repo>/build), where bench_editor_chats_delete (the generator)
# and bench_editor_chats_delete_once are built (scripts/build.sh builds both).
#
# The standard build compiles each library in batches of sources, so the one-shot program takes
# every library's whole batch and loads every shared library they name (curl and its TLS stack,
# libarchive, libxml2, GLib, ICU): about 0.08 s of start-up that the application, which deletes
# in its own process, pays once when it starts. For start-up figures without the batches, build
# the program in a folder of its own without them and name it (it is a name of sorvi-bench-lean,
# which then links what the whole-process benchmarks' own code needs, and neither Qt nor Google
# Benchmark):
#   cmake -S . -B build-lean -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVI_UNITY_BUILD=OFF
#   cmake --build build-lean -j3 --target bench_editor_chats_delete_once
#   bench/editor-chats/delete-pairs.sh 9 build/bench/editor-chats/bench_editor_chats_delete_once \
#       build-lean/bench/editor-chats/bench_editor_chats_delete_once
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$repo/build}
rounds=${1:-9}
shift || true
programs=("$@")
[[ ${#programs[@]} -eq 0 ]] && programs=("$build/bench/editor-chats/bench_editor_chats_delete_once")
for tool in sqlite3 /usr/bin/time python3 "$build/bench/editor-chats/bench_editor_chats_delete" "${programs[@]}"; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/build.sh, scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sorvi-chat-delete-pairs.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/editor-chats/bench_editor_chats_delete" generate "$work" >/dev/null

fresh() {
  rm -f "$work/run.vscdb" "$work/run.vscdb-wal" "$work/run.vscdb-shm"
  cp "$work/template.vscdb" "$work/run.vscdb"
}

echo "load before: $(uptime)"
for ((round = 1; round <= rounds; ++round)); do
  for ((n = 0; n < ${#programs[@]}; ++n)); do
    fresh
    /usr/bin/time -f "ours$n %e %U %S" -a -o "$work/times" "${programs[$n]}" "$work/run.vscdb" "$work/ids.txt" >/dev/null
  done
  fresh
  /usr/bin/time -f "sqlite3 %e %U %S" -a -o "$work/times" sh -c 'sqlite3 "$1" < "$2"' sh "$work/run.vscdb" "$work/peer.sql" >/dev/null
done
echo "load after:  $(uptime)"

python3 - "$work/times" "${programs[@]}" <<'EOF'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    fields = line.split()
    if len(fields) == 4 and (fields[0] == "sqlite3" or fields[0].startswith("ours")):
        runs[fields[0]].append((float(fields[1]), float(fields[2]) + float(fields[3])))
names = {f"ours{n}": program for n, program in enumerate(sys.argv[2:])}
names["sqlite3"] = "sqlite3 DELETE + VACUUM"
for key in [*names]:
    wall = statistics.median(r[0] for r in runs[key])
    cpu = statistics.median(r[1] for r in runs[key])
    print(f"{names[key]}: {len(runs[key])} runs, median wall {wall:.3f} s, processor {cpu:.3f} s")
peer = runs["sqlite3"]
for key in names:
    if key == "sqlite3":
        continue
    pairs = list(zip(runs[key], peer))
    wall = statistics.median(o[0] / p[0] for o, p in pairs if p[0] > 0)
    cpu = statistics.median(o[1] / p[1] for o, p in pairs if p[1] > 0)
    print(f"{names[key]} / sqlite3, median of the per-round ratios: wall {wall:.2f}x, processor {cpu:.2f}x")
EOF
