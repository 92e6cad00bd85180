#!/usr/bin/env bash
# Runs two builds of the scanning worker on one generated tree, for every operation (analysis,
# summaries whole and partitioned, a partitioned one with a small item limit, purge fast and
# sized, installer), and compares their output lines. Progress lines and sequence numbers are
# left out (how many progress lines the worker writes depends on timing) and the analysis index
# rows, which the walker threads deliver in any order, are compared as one sorted list; every
# other line must be the same. Each worker runs every request twice, so output that varies from
# run to run is reported as such rather than as a difference. (A whole-tree summary that hits
# its item limit depends on the order the walker threads deliver folders, so none is asked.)
#
# Usage: bench/worker/compare-output.sh BEFORE_WORKER AFTER_WORKER [TREE_DIR]
#   TREE_DIR  where the tree is generated (default: a new temporary folder, removed at the end)
set -euo pipefail

before=${1:?usage: compare-output.sh BEFORE_WORKER AFTER_WORKER [TREE_DIR]}
after=${2:?usage: compare-output.sh BEFORE_WORKER AFTER_WORKER [TREE_DIR]}
work=$(mktemp -d /tmp/sorvi-worker-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=${3:-$work/tree}
mkdir -p "$tree"

# --- the tree: project folders with build artefacts, installers, links, odd names ----------
file() {  # file PATH BYTES
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/zero > "$1"
}
for p in 1 2 3 4 5 6; do
  proj="$tree/projects/p$p"
  for d in 1 2 3 4; do
    for f in $(seq 1 $((p * 5))); do file "$proj/src/d$d/f$f.c" $(( (p * 977 + d * 131 + f * 61) % 9000 )); done
  done
  for f in $(seq 1 40); do file "$proj/node_modules/pkg$((f % 7))/lib/m$f.js" $(( f * 513 )); done
  file "$proj/target/debug/app" 70000
  file "$proj/build/out.o" 12345
  file "$proj/.idea/system/caches/c.bin" 4096
  file "$proj/.hidden/node_modules/x.js" 100
  file "$proj/deep/a/b/c/d/target/x" 10
  mkdir -p "$proj/vendor/empty" "$proj/__pycache__"
  ln "$proj/node_modules/pkg1/lib/m1.js" "$proj/node_modules/pkg2/hard-m1.js"
  ln -s ../src "$proj/node_modules/link-to-src"
  ln -s /nonexistent "$proj/target/dangling"
done
ln "$tree/projects/p1/target/debug/app" "$tree/projects/p2/target/app-hardlink"
mkfifo "$tree/projects/p3/node_modules/fifo"
file "$tree/projects/p4/node_modules/$(printf 'bad\xffname').js" 777
file "$tree/projects/p4/node_modules/name with spaces.js" 333
ln -s "$tree/projects/p5" "$tree/projects/linked-project"

dl="$tree/Downloads"
for name in a.deb b.dmg c.pkg d.iso e.rpm f.AppImage g.flatpakref h.XIP i.mobileconfig j.txt k.app.zip; do
  file "$dl/$name" $(( ${#name} * 1000 ))
done
file "$dl/sub/inner.iso" 5000
file "$dl/sub/deeper/more/deepest/too-deep.dmg" 5000
file "$dl/.hidden.dmg" 9000
file "$dl/Tool.app/Contents/inside.dmg" 4000
{ head -c 600000 /dev/zero; printf 'Payload/Thing.app/Info.plist'; } > "$dl/archive.zip"
head -c 700000 /dev/zero > "$dl/plain.zip"
ln "$dl/a.deb" "$dl/sub/a-again.deb"
ln -s "$dl/b.dmg" "$dl/b-link.dmg"
file "$dl/$(printf '%064d' 7)--brewed.pkg" 2222
file "$dl/same-size-1.deb" 4242
file "$dl/same-size-2.deb" 4242

# --- the requests ---------------------------------------------------------------------------
P="$tree/projects"
requests=(
  "{\"kind\":\"analysis\",\"path\":\"$tree\"}"
  "{\"kind\":\"summaries\",\"paths\":[\"$tree\",\"$P/p1\",\"$P/p1/\",\"$dl\",\"$dl/a.deb\",\"$tree/missing\",\"$P/linked-project\"],\"itemLimit\":100000,\"partition\":false}"
  "{\"kind\":\"summaries\",\"paths\":[\"$tree\",\"$P/p1\",\"$P/p1/\",\"$dl\",\"$dl/a.deb\",\"$tree/missing\",\"$P/linked-project\"],\"itemLimit\":100000,\"partition\":true}"
  "{\"kind\":\"summaries\",\"paths\":[\"$P/p2\",\"$P/p2/node_modules\",\"$dl\"],\"itemLimit\":37,\"partition\":true}"
  "{\"kind\":\"purge\",\"path\":\"$P\",\"maxDepth\":4,\"fast\":false}"
  "{\"kind\":\"purge\",\"path\":\"$P\",\"maxDepth\":4,\"fast\":true}"
  "{\"kind\":\"purge\",\"path\":\"$P/linked-project\",\"maxDepth\":2,\"fast\":false}"
  "{\"kind\":\"installer\",\"scanPaths\":[{\"path\":\"$dl\",\"source\":\"Downloads\"},{\"path\":\"$tree\",\"source\":\"Homebrew\"}],\"maxDepth\":3}"
)

run() {  # run WORKER INDEX OUT
  # The input stays open until the worker ends: its end would ask the worker to stop.
  rm -f "$work/input"; mkfifo "$work/input"
  HOME="$work" "$1" < "$work/input" 2>/dev/null > "$work/raw" &
  local worker=$!
  exec 3> "$work/input"
  printf '{"schemaVersion":"1","requestID":"compare-%s","operation":%s}\n' "$2" "${requests[$2]}" >&3
  wait "$worker" || true
  exec 3>&-
  # Sequence numbers count the progress lines too, and the walker threads finish folders in
  # any order, so the index rows are compared as one list sorted by path.
  python3 -c '
import json, sys
rows = []
for line in open(sys.argv[1], "rb"):
    envelope = json.loads(line)
    event = envelope["event"]
    if event.get("type") == "progress":
        continue
    if event.get("type") == "analysis_index":
        rows.extend(event["records"])
        continue
    del envelope["sequence"]
    sys.stdout.write(json.dumps(envelope, sort_keys=True, ensure_ascii=False) + "\n")
if rows:
    rows.sort(key=lambda row: json.dumps(row, sort_keys=True))
    sys.stdout.write(json.dumps({"analysis_index": rows}, sort_keys=True, ensure_ascii=False) + "\n")
' "$work/raw" > "$3" || true
}

status=0
[[ -n "${SHOW:-}" ]] && { run "$before" "${SHOW}" "$work/show1"; run "$before" "${SHOW}" "$work/show2"; diff "$work/show1" "$work/show2" | cut -c1-300 | head; exit 0; }
for i in "${!requests[@]}"; do
  run "$before" "$i" "$work/before.$i"; run "$before" "$i" "$work/before2.$i"
  run "$after" "$i" "$work/after.$i"; run "$after" "$i" "$work/after2.$i"
  kind=$(sed 's/.*"kind":"\([a-z]*\)".*/\1/' <<<"${requests[$i]}")
  lines=$(wc -l < "$work/before.$i")
  if ! cmp -s "$work/before.$i" "$work/before2.$i" || ! cmp -s "$work/after.$i" "$work/after2.$i"; then
    echo "request $i ($kind): output varies between runs of one build"; status=1
  elif cmp -s "$work/before.$i" "$work/after.$i"; then
    echo "request $i ($kind): identical, $lines lines, $(wc -c < "$work/before.$i") bytes"
  else
    echo "request $i ($kind): DIFFERENT"; diff "$work/before.$i" "$work/after.$i" | head -20; status=1
  fi
done
exit $status
