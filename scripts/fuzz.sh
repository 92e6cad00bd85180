#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a folder of their own (only the targets and the
# libraries they need) and runs each for a fixed short time from the seeds in scripts/fuzz-seeds
# and the ones made below.
# A finding fails the run and leaves the crashing input in the fuzz build folder.
# Environment: FUZZ_BUILD_DIR (default build-fuzz), SORVI_FUZZ_SECONDS (default 5 per target),
# SORVI_JOBS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${SORVI_FUZZ_SECONDS:-5}
targets=(platform/fuzz_property_list platform/fuzz_zip_tail engine/fuzz_wire_decoder core/updates/fuzz_update_feed)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
args=(-S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
      -DSORVI_BUILD_FUZZERS=ON -DSORVI_BUILD_TESTS=OFF -DSORVI_BUILD_BENCH=OFF -DSORVI_WERROR=OFF)
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi
cmake "${args[@]}" >/dev/null
# The longest input each target's mutations may make; a target not named keeps libFuzzer's own
# guess from its seeds. The zip reader reads up to a 512 KiB window of an archive's end.
declare -A max_len=([fuzz_zip_tail]=524288)
# Seeds too large to keep in the repository, written into the target's corpus.
make_seeds() {
  local name=$1 corpus=$2
  case "$name" in
    fuzz_zip_tail)
      # A 512 KiB window of 'P' bytes whose last 64 KiB are end records one after another, each
      # stating a directory longer than the bytes before it (2,978 records of 22 bytes).
      local records=2978 i
      {
        head -c $((524288 - records * 22)) /dev/zero | tr '\0' 'P'
        for ((i = 0; i < records; i++)); do
          printf 'PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\xff\xff\xff\x7f\x00\x00\x00\x00\x00\x00'
        done
      } >"$corpus/end-record-flood.zip"
      ;;
  esac
}
names=()
for target in "${targets[@]}"; do names+=("$(basename "$target")"); done
cmake --build "$build_dir" -j"${SORVI_JOBS:-$(nproc)}" --target "${names[@]}"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  cp "$root/scripts/fuzz-seeds/$name/"* "$corpus/"
  make_seeds "$name" "$corpus"
  limits=()
  if [[ -n "${max_len[$name]:-}" ]]; then limits+=(-max_len="${max_len[$name]}"); fi
  echo "fuzz: $name for ${seconds}s"
  (cd "$build_dir" && "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=0 "${limits[@]}" "$corpus" 2>"$build_dir/$name.log") || {
    tail -n 40 "$build_dir/$name.log" >&2
    rm -rf "$corpus"
    exit 1
  }
  rm -rf "$corpus"
done
echo "fuzz: no finding"
