#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the application. Without a display
# (over SSH, in a container) it says so and prints this machine's status in the terminal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
  exec "$build_dir/bin/Sorvi" "$@"
fi
echo "No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set), so here is this machine's status instead:"
exec "$build_dir/core/system-status/sorvi-status"
