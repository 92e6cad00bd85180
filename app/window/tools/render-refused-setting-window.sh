#!/usr/bin/env bash
# Renders the real Sorvi window, offscreen, when the settings store refuses a feature's setting
# (the settings folder can no longer be written, as after one run under sudo): Space History's
# daily recording is switched off, the store refuses it, the window's alert tells why and the
# switch stays as stored. Both themes and both languages, at 1180×780. Each run gets a fresh
# temporary home whose settings lock is a folder, which refuses every user, root included.
# Usage: app/window/tools/render-refused-setting-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/refused-setting-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1
  mkdir -p "$home/.config/Sorvi/settings.json.lock"
}

automation_commands() {
  local shot=$1
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+="
  echo "wait 1500"
  echo "snapshot $shot-1-page.png"
  echo "press recordDailySwitch"
  echo "release"
  echo "wait 800"
  echo "snapshot $shot-2-refused.png"
  echo "quit"
}

render_feature_window "$build" "$out" refused-setting "storageHistory"
