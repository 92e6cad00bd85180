#!/usr/bin/env bash
# Renders the Settings page with the Notch Overview's section in the real Sorvi window, offscreen
# (where no tray exists, so the section also says so), in both themes and both languages.
# Usage: render-notch-settings.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build}
out=${2:-$(mktemp -d)}
source "$here/../../../app/window/tools/feature-window.sh"

fixture_home() { :; }

automation_commands() {
  local shot=$1
  echo "wait 800"
  echo "key Ctrl+,"
  echo "wait 1200"
  echo "snapshot $shot-settings.png"
  echo "quit"
}

render_feature_window "$build" "$out" notch "notchOverview"
