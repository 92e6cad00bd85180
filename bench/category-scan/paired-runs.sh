#!/bin/bash
# Two commands timed in turn (A, B, A, B, ...) after one warm-up run of each, with GNU time:
# one line per run (label, user s, system s, wall s, peak resident KiB), the load average at the
# start and the end, then the medians of each command and of the pair-by-pair ratios (A/B) of
# CPU (user + system) and wall time. Ratios taken from one such run share the machine's load.
#
#   paired-runs.sh 5 A build/bench/category-scan/bench_category_scan scan HOME -- \
#                    F find HOME/Music HOME/Videos ... -type f -printf '%s\t%T@\t%p\n'
set -euo pipefail
n=$1; shift
labelA=$1; shift
a=(); while [ "$1" != "--" ]; do a+=("$1"); shift; done; shift
labelB=$1; shift
b=("$@")
times=$(mktemp)
run() { /usr/bin/time -f "%U %S %e %M" -o "$times" "$@" >/dev/null; cat "$times"; }
lines=$(mktemp)
trap 'rm -f "$times" "$lines"' EXIT
echo "load start: $(cut -d' ' -f1-3 /proc/loadavg)"
run "${a[@]}" >/dev/null
run "${b[@]}" >/dev/null
for _ in $(seq "$n"); do
  echo "A $(run "${a[@]}")" | tee -a "$lines" | sed "s/^A/$labelA/"
  echo "B $(run "${b[@]}")" | tee -a "$lines" | sed "s/^B/$labelB/"
done
echo "load end: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for label in A B; do
  shown=$labelA; [ "$label" = B ] && shown=$labelB
  column() { awk -v l="$label" "\$1 == l { print $1 }" "$lines" | median; }
  printf '%s medians: cpu %.2f s (user %.2f, system %.2f), wall %.2f s, peak %.1f MiB\n' "$shown" \
    "$(column '$2 + $3')" "$(column '$2')" "$(column '$3')" "$(column '$4')" "$(column '$5 / 1024')"
done
ratio() { awk "\$1 == \"A\" { a = $1 } \$1 == \"B\" { print a / ($1) }" "$lines" | median; }
printf '%s/%s medians of the pair-by-pair ratios: cpu %.2f, wall %.2f\n' "$labelA" "$labelB" \
  "$(ratio '$2 + $3')" "$(ratio '$4')"
