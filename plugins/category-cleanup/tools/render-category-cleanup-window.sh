#!/usr/bin/env bash
# Renders the Category Cleanup page of the real Sorvi window, offscreen, in each state of one
# run: never scanned, scanning, results, confirming and after the receipt; in both themes and
# both languages, at 1180×780. Each run gets a fresh temporary home laid out the way Linux keeps
# one (XDG user folders with Downloads under a French name, documents, music, videos, photos,
# editor caches under ~/.config, an AppImage, a link to a folder outside the home), with its own
# Trash; nothing outside it is read for rows or changed. The warm theme confirms developer data
# (deleted permanently, as Settings says), the ink theme two documents (moved to the Trash).
# Usage: plugins/category-cleanup/tools/render-category-cleanup-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/category-cleanup-window-shots}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1 base=$2
  python3 - "$home" <<'PY'
import os, sys
home = sys.argv[1]
def put(relative, head, size):
    path = os.path.join(home, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(head + b"x" * max(0, size - len(head)))
put("Documents/Quarterly report.pdf", b"%PDF-1.7\n", 2_400_000)
put("Documents/Notes.txt", b"plain notes\n", 30_000)
put("Téléchargements/invoice-2026.pdf", b"%PDF-1.4\n", 800_000)
put("Téléchargements/tool.AppImage", b"\x7fELF\x02\x01\x01", 9_000_000)
put("Music/Song.mp3", b"ID3\x03", 4_500_000)
put("Videos/Holiday.mp4", b"\0\0\0\x18ftypmp42", 28_000_000)
put("Pictures/Beach.jpg", b"\xff\xd8\xff\xe0", 3_200_000)
put(".config/Code/Cache/Cache_Data/data_1", b"c", 5_000_000)
put(".config/Code/CachedData/abc123/bundle.js", b"c", 1_500_000)
put(".config/Cursor/logs/main.log", b"l", 400_000)
# Many small documents, so that the scan runs long enough to be seen.
for i in range(30000):
    put("Documents/archive/%03d/note-%05d.txt" % (i // 300, i), b"note\n", 200 + i % 700)
PY
  mkdir -p "$base/outside/precious" && echo kept >"$base/outside/precious/data.txt"
  ln -s "$base/outside/precious" "$home/Documents/linked"
  echo 'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"' >"$home/.config/user-dirs.dirs"
}

permanent() { echo ', "cleanupDestination": {"string": "permanent"}'; }

automation_commands() {
  local shot=$1 home=$2 theme=$3 tab chosen
  if [[ $theme == warm ]]; then
    tab=categoryTab0
    chosen="[\"$home/.config/Code/Cache/Cache_Data\",\"$home/.config/Code/CachedData/abc123\"]"
  else
    tab=categoryTab2
    chosen="[\"$home/Documents/Quarterly report.pdf\",\"$home/Téléchargements/invoice-2026.pdf\"]"
  fi
  echo "resize 1180 780"
  echo "wait 500"
  echo "key Ctrl+3"
  echo "wait 800"
  echo "snapshot $shot-1-never-scanned.png"
  echo "press scanButton"
  echo "release"
  echo "wait 150"
  echo "snapshot $shot-2-scanning.png"
  echo "wait 12000"
  echo "press $tab"
  echo "release"
  echo "wait 300"
  echo "snapshot $shot-3-results.png"
  echo "set categoryCleanupPage selectedPaths $chosen"
  echo "wait 200"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-4-confirming.png"
  echo "press confirmRemoval"
  echo "release"
  echo "wait 4000"
  echo "snapshot $shot-5-receipt.png"
  echo "quit"
}

render_feature_window "$build" "$out" category-cleanup "clean categoryCleanup" permanent
