#!/usr/bin/env bash
# Renders the Duplicates page of the real Sorvi window, offscreen, in each state of one run:
# before a scan, scanning, results, confirming and after the receipt; in both themes and both
# languages, at 1180×820. Each run gets a fresh temporary home laid out the way Linux keeps one
# (the XDG download folder with copies, a hard link, a unique file and 45 small duplicate pairs,
# so that the list offers more groups), with its own Trash; nothing outside it is read or changed.
# Usage: plugins/duplicates/tools/render-duplicates-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/duplicates-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1 i
  put_file "$home/Downloads/holiday.mov" 24000000 m
  put_file "$home/Downloads/old/holiday copy.mov" 24000000 m
  touch -d '2 days ago' "$home/Downloads/old/holiday copy.mov"
  ln "$home/Downloads/holiday.mov" "$home/Downloads/holiday-link.mov"
  put_file "$home/Downloads/a.bin" 600000 a
  put_file "$home/Downloads/sub/a-copy.bin" 600000 a
  touch -d '1 day ago' "$home/Downloads/sub/a-copy.bin"
  put_file "$home/Downloads/b.bin" 600000 b
  for i in $(seq 1 45); do
    put_file "$home/Downloads/pairs/p$i.dat" $((4000 + i)) x
    put_file "$home/Downloads/pairs/more/p$i-copy.dat" $((4000 + i)) x
  done
  mkdir -p "$home/.config" && printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' >"$home/.config/user-dirs.dirs"
}

automation_commands() {
  local shot=$1
  echo "resize 1180 820"
  echo "wait 500"
  echo "key Ctrl+0"
  echo "wait 800"
  echo "snapshot $shot-1-before-scan.png"
  echo "press scanButton"
  echo "release"
  echo "wait 40"
  echo "snapshot $shot-2-scanning.png"
  echo "wait 8000"
  echo "snapshot $shot-3-results.png"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-4-confirming.png"
  echo "press confirmTrash"
  echo "release"
  echo "wait 5000"
  echo "snapshot $shot-5-receipt.png"
  echo "quit"
}

render_feature_window "$build" "$out" duplicates "clean duplicates"
