#!/usr/bin/env bash
# Renders the Installer Cleanup page of the real Sorvi window, offscreen, in each state of one
# run: before a preview, previewing, results, selecting and confirming, and after the receipt; in
# both themes and both languages, at 1180×780. Each run gets a fresh temporary home laid out the
# way Linux keeps one (XDG Downloads and Desktop with installers, an archive and a text file), with
# its own Trash; nothing outside it is read for rows or changed.
# Usage: plugins/installers/tools/render-installers-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/installers-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1
  put_file "$home/Downloads/Setup Assistant 2.4.dmg" 48000000 d
  put_file "$home/Downloads/tool.pkg" 12000000 p
  put_file "$home/Downloads/app_1.2.0_amd64.deb" 8400000 b
  put_file "$home/Downloads/photos.zip" 3000000 z
  put_file "$home/Desktop/Krita-5.2.AppImage" 120000000 e
  put_file "$home/Desktop/notes.txt" 400 n
  mkdir -p "$home/.config" && printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\nXDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$home/.config/user-dirs.dirs"
}

automation_commands() {
  local shot=$1 home=$2
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+8"
  echo "wait 800"
  echo "snapshot $shot-1-before-preview.png"
  echo "press scanButton"
  echo "release"
  echo "wait 60"
  echo "snapshot $shot-2-previewing.png"
  echo "wait 6000"
  echo "snapshot $shot-3-results.png"
  echo "press selectionButton"
  echo "release"
  echo "set installersPage selectedPaths [\"$home/Downloads/tool.pkg\",\"$home/Desktop/Krita-5.2.AppImage\"]"
  echo "wait 300"
  echo "snapshot $shot-4-selecting.png"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-5-confirming.png"
  echo "press confirmRemoval"
  echo "release"
  echo "wait 4000"
  echo "snapshot $shot-6-receipt.png"
  echo "quit"
}

render_feature_window "$build" "$out" installers "clean installer"
