#!/usr/bin/env bash
# scripts/build.sh configures a build folder once per set of arguments: a second start with
# nothing changed runs only the build step, a changed argument configures again. A stand-in
# `cmake` on the PATH records what the script asks of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [[ "$1" == "--build" ]]; then echo build >> "$CMAKE_LOG"; else echo configure >> "$CMAKE_LOG"; touch "$BUILD_DIR/build.ninja"; fi
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" CMAKE_LOG="$work/log" BUILD_DIR="$work/build"
"$root/scripts/build.sh"
"$root/scripts/build.sh"
SORVI_SANITIZE=address "$root/scripts/build.sh"
expected=$'configure\nbuild\nbuild\nconfigure\nbuild'
if [[ "$(cat "$work/log")" != "$expected" ]]; then
  echo "cmake was asked for:"; cat "$work/log"; echo "expected:"; echo "$expected"
  exit 1
fi
echo "build.sh configures once per set of arguments"
