#!/usr/bin/env bash
# qt-tool-output-check.sh BUILD: the build's moc and rcc (build/tools/moc and build/tools/rcc, the
# qt-tool-cache program of cmake/QtToolCache.cpp) write byte for byte what Qt's own write, for every
# call the configured and built folder BUILD makes of them. Run by scripts/test.sh in CI, the calls
# spread over every processor (SORVI_JOBS).
# - moc: every header and source AUTOMOC processes (listed by moc-output-check.cmake), with the
#   arguments AUTOMOC passes. Qt's moc runs once; the build's twice, with a cache of its own: the
#   first run stores its result, the second is answered from the cache. The generated code and the
#   meta-type description of both must equal moc's. (The dependency file is not compared: it lists
#   the files moc read, and the build's moc leaves out the compiler's own include folders, which
#   moc then does not read.)
# - rcc: every rcc command of the build. The build's rcc hands rcc a time taken from the resource's
#   contents in place of the files' own times; Qt's rcc is run with that same time
#   (QT_RCC_SOURCE_DATE_OVERRIDE, which rcc honours for exactly this), so the outputs must be equal:
#   the time is all the build's rcc changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --job ]; then  # --job SCRATCH LINE: one call, compared (run through xargs below)
  scratch=$2
  IFS=$'\t' read -ra job <<<"$3"
  tools=$(dirname "$scratch")/tools
  conf=$tools/qt-tool-cache.conf
  out=$(mktemp -d "$scratch/job.XXXXXX")
  if [ "${job[0]}" = moc ]; then
    file=${job[1]}
    arguments=("${job[@]:2}" --output-dep-file --output-json)
    real=$(sed -n 's/^moc=//p' "$conf")
    status=0
    "$real" "${arguments[@]}" -o "$out/qt.cpp" "$file" >/dev/null 2>&1 || status=$?
    for run in first second; do
      wrapped_status=0
      SORVI_QT_TOOL_CACHE_DIR=$scratch/cache "$tools/moc" "${arguments[@]}" -o "$out/$run.cpp" "$file" \
        >/dev/null 2>&1 || wrapped_status=$?
      # The output's own name appears in the meta-type description: compare under one name.
      if [ -f "$out/$run.cpp.json" ]; then sed -i "s|$out/$run.cpp|$out/qt.cpp|g" "$out/$run.cpp.json"; fi
      if [ "$status" != "$wrapped_status" ] || ! cmp -s "$out/qt.cpp" "$out/$run.cpp" ||
         ! cmp -s "$out/qt.cpp.json" "$out/$run.cpp.json"; then
        echo "differs: moc of $file ($run run)"
        exit 1
      fi
    done
  else
    folder=${job[1]}
    arguments=("${job[@]:2}")
    real=$(sed -n 's/^rcc=//p' "$conf")
    time=$(cd "$folder" && "$tools/qt-tool-cache" --rcc-time "${arguments[@]}")
    if [ -z "$time" ]; then echo "no time for rcc ${arguments[*]}"; exit 1; fi
    (cd "$folder" && "$tools/rcc" "${arguments[@]}" --output "$out/wrapped.cpp" >/dev/null 2>&1)
    (cd "$folder" && QT_RCC_SOURCE_DATE_OVERRIDE=$time SOURCE_DATE_EPOCH=$time \
       "$real" "${arguments[@]}" --output "$out/qt.cpp" >/dev/null 2>&1)
    if ! cmp -s "$out/qt.cpp" "$out/wrapped.cpp"; then echo "differs: rcc ${arguments[*]}"; exit 1; fi
  fi
  rm -rf "$out"
  exit 0
fi

build=$(cd "${1:?usage: qt-tool-output-check.sh BUILD}" && pwd)
scratch=$build/qt-tool-output-check
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cmake -DBUILD="$build" -DLIST="$scratch/jobs" -P "$here/moc-output-check.cmake"
# rcc's commands as the build runs them: cd <folder> && <build>/tools/rcc <arguments> (less --output).
ninja -C "$build" -t commands | grep -F "$build/tools/rcc " | sed -E 's/ *&& */\t/' |
  while IFS=$'\t' read -r cd_part command; do
    read -ra words <<<"$command"
    line="rcc"$'\t'"${cd_part#cd }"
    for ((i = 1; i < ${#words[@]}; i++)); do
      if [ "${words[i]}" = --output ] || [ "${words[i]}" = -o ]; then i=$((i + 1)); continue; fi
      line+=$'\t'"${words[i]}"
    done
    echo "$line"
  done >>"$scratch/jobs"
moc_calls=$(grep -c '^moc' "$scratch/jobs" || true)
rcc_calls=$(grep -c '^rcc' "$scratch/jobs" || true)
if [ "$moc_calls" = 0 ] || [ "$rcc_calls" = 0 ]; then
  echo "FAILED: found $moc_calls moc and $rcc_calls rcc calls in $build"; exit 1
fi
status=0
xargs -d '\n' -n 1 -P "${SORVI_JOBS:-$(nproc)}" "$0" --job "$scratch" <"$scratch/jobs" || status=$?
if [ "$status" != 0 ]; then
  echo "FAILED: the build's moc or rcc writes other output than Qt's ($moc_calls moc and $rcc_calls rcc calls compared)"
  exit 1
fi
echo "ok: the build's moc and rcc write what Qt's write ($moc_calls moc and $rcc_calls rcc calls compared)"
