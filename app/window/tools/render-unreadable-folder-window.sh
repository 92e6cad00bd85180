#!/usr/bin/env bash
# Renders the receipt of a removal where the folder of one chosen file was made unreadable after
# the scan and before the person confirmed, on the Duplicates and the Category Cleanup page of the
# real Sorvi window, offscreen, in both themes and both languages: the file stays and the receipt
# says it could not be read. Sorvi runs as an ordinary user (root reads any folder: as root, the
# unprivileged user SORVI_RENDER_UID, default 65534, owns the temporary home). Each run gets a
# fresh temporary home with its own Trash; nothing outside it is read or changed.
# Usage: app/window/tools/render-unreadable-folder-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/unreadable-folder-window-shots}
source "$root/app/window/tools/feature-window.sh"

# Defined so that Sorvi runs as an ordinary user; the one folder it names is an empty one no
# page looks into.
sudo_left() { mkdir -p "$1/Public" && echo "$1/Public"; }

# Waits until Sorvi wrote the snapshot `$1` (it does after the scan), then makes the folder `$2`
# unreadable, as another program would between the scan and the person's confirmation.
unreadable_after() {
  local shot=$1 folder=$2 waited=0
  while [[ ! -e $shot && $waited -lt 600 ]]; do sleep 0.1; waited=$((waited + 1)); done
  chmod 000 "$folder"
}

duplicates_home() {
  local home=$1
  put_file "$home/Downloads/holiday.mov" 2400000 m
  put_file "$home/Downloads/old/holiday copy.mov" 2400000 m
  touch -d '2 days ago' "$home/Downloads/old/holiday copy.mov"
  put_file "$home/Downloads/a.bin" 600000 a
  put_file "$home/Downloads/shut/a-copy.bin" 600000 a
  touch -d '1 day ago' "$home/Downloads/shut/a-copy.bin"
  mkdir -p "$home/.config" && printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' >"$home/.config/user-dirs.dirs"
}

duplicates_commands() {
  local shot=$1 home=$2
  echo "resize 1180 820"
  echo "wait 500"
  echo "key Ctrl+0"
  echo "wait 800"
  echo "press scanButton"
  echo "release"
  echo "wait 6000"
  echo "snapshot $shot-1-results.png"
  unreadable_after "$shot-1-results.png" "$home/Downloads/shut"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "press confirmTrash"
  echo "release"
  echo "wait 4000"
  echo "snapshot $shot-2-receipt.png"
  echo "quit"
}

category_home() {
  local home=$1
  put_file "$home/Documents/Quarterly report.pdf" 2400000 r
  put_file "$home/Documents/shut/Invoice 2026.pdf" 800000 i
  put_file "$home/Documents/Notes.txt" 30000 n
}

category_commands() {
  local shot=$1 home=$2
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+3"
  echo "wait 800"
  echo "press scanButton"
  echo "release"
  echo "wait 5000"
  echo "press categoryTab2"
  echo "release"
  echo "wait 300"
  echo "snapshot $shot-1-results.png"
  unreadable_after "$shot-1-results.png" "$home/Documents/shut"
  echo "set categoryCleanupPage selectedPaths [\"$home/Documents/Quarterly report.pdf\",\"$home/Documents/shut/Invoice 2026.pdf\"]"
  echo "wait 200"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "press confirmRemoval"
  echo "release"
  echo "wait 4000"
  echo "snapshot $shot-2-receipt.png"
  echo "quit"
}

fixture_home() { duplicates_home "$@"; }
automation_commands() { duplicates_commands "$@"; }
render_feature_window "$build" "$out" duplicates-unreadable "clean duplicates"

fixture_home() { category_home "$@"; }
automation_commands() { category_commands "$@"; }
render_feature_window "$build" "$out" category-cleanup-unreadable "clean categoryCleanup"
