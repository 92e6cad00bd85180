#!/usr/bin/env bash
# Renders the real Sorvi window, offscreen, when the settings store refuses the language and the
# theme (the settings folder can no longer be written, as after one run under sudo): in Settings
# the other language is chosen, the store refuses it, the window's alert tells why and the stored
# language stays; then the other theme, the same. Both themes and both languages, at 1180×780.
# Each run gets a fresh temporary home whose settings lock is a folder, which refuses every user,
# root included.
# Usage: app/window/tools/render-refused-appearance-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/refused-appearance-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1
  mkdir -p "$home/.config/Sorvi/settings.json.lock"
}

automation_commands() {
  local shot=$1 theme=$3
  local otherLanguage=chinese otherTheme=ink
  [[ $shot == *-chinese ]] && otherLanguage=english
  [[ $theme == ink ]] && otherTheme=warm
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+,"
  echo "wait 1000"
  echo "set Localization preference $otherLanguage"
  echo "wait 800"
  echo "snapshot $shot-1-language.png"
  echo "click alertOk"
  echo "wait 500"
  echo "set Theme theme $otherTheme"
  echo "wait 800"
  echo "snapshot $shot-2-theme.png"
  echo "quit"
}

render_feature_window "$build" "$out" refused-appearance "clean"
