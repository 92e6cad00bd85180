#!/usr/bin/env bash
# The project preview of a generated tree of 2,000 projects against `find` that stops at the
# same folder names (-prune) plus `du -s` of what it found, as one paired whole-process run
# (farm-bench: A = the preview through the scanning worker, B = find + du; the ratio A/B pair by
# pair). The tree is built once under $SORVI_BENCH_DIR (or the temporary folder) and reused.
# Usage: bench/project-cleanup/preview-vs-find.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
tree=${SORVI_BENCH_DIR:-${TMPDIR:-/tmp}}/sorvi-bench-projects-2000
bench=$build/bench/previews/bench_project_purge

if [[ ! -f $tree/.complete ]]; then
  rm -rf "$tree"
  python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
def put(path, size=200):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"c" * size)
for p in range(2000):
    project = os.path.join(root, "group%d" % (p // 50), "project%d" % p)
    kind = p % 4
    put(os.path.join(project, "src", "main.txt"))
    if kind == 0:
        put(os.path.join(project, "package.json"), 2)
        for i in range(6):
            put(os.path.join(project, "node_modules", "pkg%d" % i, "index.js"))
        put(os.path.join(project, "dist", "app.js"))
    elif kind == 1:
        put(os.path.join(project, "Cargo.toml"), 10)
        for i in range(6):
            put(os.path.join(project, "target", "debug", "o%d" % i))
    elif kind == 2:
        put(os.path.join(project, "pyproject.toml"), 10)
        for i in range(4):
            put(os.path.join(project, ".venv", "lib", "m%d.py" % i))
        put(os.path.join(project, "__pycache__", "m.pyc"))
    else:
        put(os.path.join(project, "build.gradle"), 10)
        for i in range(4):
            put(os.path.join(project, ".gradle", "c%d" % i))
        put(os.path.join(project, "build", "out.jar"))
open(os.path.join(root, ".complete"), "w").close()
PY
fi

names='-name node_modules -o -name dist -o -name target -o -name .venv -o -name __pycache__ -o -name .gradle -o -name build'
farm-bench -n "$runs" --timeout 600 \
  --vs "sh -c 'find $tree -type d \\( $names \\) -prune -print0 | xargs -0 du -s > /dev/null'" \
  -- "$bench" worker "$tree"
