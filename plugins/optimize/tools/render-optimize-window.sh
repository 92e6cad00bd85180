#!/usr/bin/env bash
# Renders the Optimize page of the real Sorvi window, offscreen: first visit, the preview, the
# confirmation, the safeguard sheet opened from the page, and the Settings page with Optimize's
# section and the sheet opened from it; in both themes and both languages, at 1180×780. Each
# run gets a fresh temporary home with a filled thumbnail cache; no step is run.
# Usage: plugins/optimize/tools/render-optimize-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/optimize-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1
  put_file "$home/.cache/thumbnails/normal/0a1b2c.png" 240000 n
  put_file "$home/.cache/thumbnails/large/0a1b2c.png" 960000 l
  mkdir -p "$home/.config/sorvi"
  printf 'dock_refresh\nmy-own-key\n' >"$home/.config/sorvi/whitelist_optimize"
}

automation_commands() {
  local shot=$1
  echo "resize 1180 780"
  echo "press sidebarRow-plugin:optimize"
  echo "release"
  echo "wait 800"
  echo "snapshot $shot-1-empty.png"
  echo "press previewButton"
  echo "release"
  echo "wait 4000"
  echo "snapshot $shot-2-preview.png"
  echo "press startButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-3-confirming.png"
  echo "key Escape"
  echo "wait 300"
  echo "press safeguardsButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-4-sheet.png"
  echo "press cancelButton"
  echo "release"
  echo "wait 300"
  echo "key Ctrl+,"
  echo "wait 1200"
  echo "snapshot $shot-5-settings.png"
  echo "press settingsSafeguardsButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-6-settings-sheet.png"
  echo "quit"
}

render_feature_window "$build" "$out" optimize "optimize"
