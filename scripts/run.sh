#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
if [[ -x "$build_dir/Sorvi/Sorvi" ]]; then
  exec "$build_dir/Sorvi/Sorvi" "$@"
fi
echo "The application itself is not built yet. Built so far:"
find "$build_dir" -maxdepth 3 -type f \( -name '*.a' -o -name 'sorvi-*' -o -name '*_tests' \) -perm -u+r \
  -printf '  %P\n' | sort
status="$build_dir/core/system-status/sorvi-status"
if [[ -x "$status" ]]; then
  echo
  echo "This machine's status now, from the status sampler (sorvi-status):"
  "$status"
fi
