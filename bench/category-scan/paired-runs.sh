#!/bin/bash
# Two commands timed in turn (A, B, A, B, ...) after one warm-up run of each, with GNU time:
# one line per run (label, user s, system s, wall s, peak resident KiB) and the load average at
# the start and the end. Ratios taken from one such run share the machine's load.
#
#   paired-runs.sh 5 A build/bench/category-scan/bench_category_scan scan HOME -- \
#                    F find HOME/Music HOME/Movies ... -type f -printf '%s\t%T@\t%p\n'
set -euo pipefail
n=$1; shift
labelA=$1; shift
a=(); while [ "$1" != "--" ]; do a+=("$1"); shift; done; shift
labelB=$1; shift
b=("$@")
times=$(mktemp)
trap 'rm -f "$times"' EXIT
run() { /usr/bin/time -f "%U %S %e %M" -o "$times" "$@" >/dev/null; cat "$times"; }
echo "load start: $(cut -d' ' -f1-3 /proc/loadavg)"
run "${a[@]}" >/dev/null
run "${b[@]}" >/dev/null
for _ in $(seq "$n"); do
  echo "$labelA $(run "${a[@]}")"
  echo "$labelB $(run "${b[@]}")"
done
echo "load end: $(cut -d' ' -f1-3 /proc/loadavg)"
