#!/usr/bin/env bash
# Renders the Project Cleanup page of the real Sorvi window, offscreen, after a preview of a home
# where `sudo npm install` left one project's node_modules to root: that folder is listed locked
# with the reason, and Select All leaves it out. Both themes and both languages, at 1180×780.
# Sorvi runs as an ordinary user (see sudo_left in feature-window.sh); each run gets a fresh
# temporary home with its own Trash.
# Usage: plugins/project-cleanup/tools/render-project-cleanup-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/project-cleanup-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1
  echo '{"name": "site"}' | install -D /dev/stdin "$home/Projects/site/package.json"
  put_file "$home/Projects/site/node_modules/left-pad/index.js" 2400000 l
  echo '{"name": "webapp"}' | install -D /dev/stdin "$home/Projects/webapp/package.json"
  put_file "$home/Projects/webapp/node_modules/react/index.js" 5200000 r
  put_file "$home/Projects/webapp/dist/bundle.js" 900000 d
  put_file "$home/Projects/tool/target/debug/tool" 7300000 t
  put_file "$home/Projects/tool/Cargo.toml" 40 c
}

sudo_left() { echo "$1/Projects/webapp/node_modules"; }

automation_commands() {
  local shot=$1
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+7"
  echo "wait 800"
  echo "press previewButton"
  echo "release"
  echo "wait 5000"
  echo "press selectButton"
  echo "release"
  echo "wait 400"
  echo "snapshot $shot-locked.png"
  echo "quit"
}

render_feature_window "$build" "$out" project-cleanup "purge"
