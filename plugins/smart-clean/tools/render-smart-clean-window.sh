#!/usr/bin/env bash
# Renders the Smart Clean page of the real Sorvi window, offscreen, in each state of one run:
# first visit, previewing, results, confirming and after the receipt; in both themes and both
# languages, at 1180×780. Each run gets a fresh temporary home laid out the way Linux keeps
# one (caches of browsers and tools, a protected folder, a link to a folder outside the home),
# with its own Trash; nothing outside it is read for rows or changed. The warm theme cleans
# permanently in the light scheme, the ink theme moves to the Trash in the dark one. A program keeps adding files to fontconfig's
# cache folder until the receipt is shown, so the cache folder's row is removed in part and the
# receipt names the folder that stayed.
# SORVI_SMART_CLEAN_CASE picks a receipt of another run (shots under a prefix of its own):
#   went-with  after the preview ~/.cache/mozilla moves to ~/.cache/mozilla-moved and a link to it
#              takes its place: the firefox row's files went with ~/.cache.
#   kept       after the preview ~/.cache/mozilla moves out of ~/.cache and a link that leads
#              nowhere takes its place: the firefox row is kept as behind a link.
#   counts     three more folders inside ~/.cache are written to during the clean, so four of
#              the cache folder's entries fail for one reason: the receipt counts the rows chosen,
#              names three failures and counts the fourth.
# Usage: plugins/smart-clean/tools/render-smart-clean-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/smart-clean-window-shots}
case=${SORVI_SMART_CLEAN_CASE:-}
source "$root/app/window/tools/feature-window.sh"

fixture_home() {
  local home=$1 base=$2
  put_file "$home/.cache/google-chrome/Default/Cache/Cache_Data/data_0" 3145728 c
  put_file "$home/.cache/mozilla/firefox/abc.default-release/cache2/entries/E1" 1048576 m
  put_file "$home/.cache/fontconfig/cache-1" 90000 f
  put_file "$home/.cache/yarn/v6/npm-left-pad-1.3.0/package.json" 800 y
  put_file "$home/.npm/_cacache/content-v2/sha512/ab/cd" 2097152 n
  put_file "$home/.config/google-chrome/Default/Code Cache/js/index" 500000 j
  put_file "$home/.cache/keep-me/notes.db" 3000 k
  put_file "$home/.local/share/Trash/files/old-draft.txt" 40000 t
  mkdir -p "$home/.local/share/Trash/info"
  printf '[Trash Info]\nPath=%s\nDeletionDate=2026-12-01T10:00:00\n' "$home/old-draft.txt" \
    >"$home/.local/share/Trash/info/old-draft.txt.trashinfo"
  put_file "$base/outside/precious/data.txt" 2500 o
  ln -s "$base/outside/precious" "$home/.cache/linked-data"
  mkdir -p "$home/.config/sorvi"
  echo "$home/.cache/keep-me" >"$home/.config/sorvi/whitelist"
  if [[ $case == counts ]]; then
    put_file "$home/.cache/node-gyp/18.0.0/include/node.h" 4000 g
    put_file "$home/.cache/thumbnails/normal/a.png" 3000 t
    put_file "$home/.cache/go-build/00/entry" 2000 b
  fi
  # Many small files, so that the preview runs long enough to be seen.
  python3 - "$home/.cache/pip/http" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(400):
    folder = os.path.join(root, "%03d" % i)
    os.makedirs(folder, exist_ok=True)
    for j in range(100):
        with open(os.path.join(folder, "%02d" % j), "wb") as f:
            f.write(b"p" * 300)
PY
}

# The ink theme moves to the Trash.
destination() {
  [[ $1 == ink ]] && echo ', "cleanupDestination": {"string": "trash"}'
  true
}

automation_commands() {
  local shot=$1 home=$2
  # Between the preview and the clean: the change of the chosen case, once the results are shown.
  if [[ $case == went-with || $case == kept ]]; then
    python3 - "$home" "$shot-3-results.png" "$case" >/dev/null 2>&1 <<'PY' &
import os, sys, time
home, shown, case = sys.argv[1], sys.argv[2], sys.argv[3]
end = time.monotonic() + 60
while not os.path.exists(shown) and time.monotonic() < end:
    time.sleep(0.02)
cache = os.path.join(home, ".cache")
if case == "went-with":
    os.rename(os.path.join(cache, "mozilla"), os.path.join(cache, "mozilla-moved"))
else:
    os.rename(os.path.join(cache, "mozilla"), os.path.join(home, "mozilla-elsewhere"))
os.symlink("mozilla-moved", os.path.join(cache, "mozilla"))
PY
  fi
  # The program writing into the cache folders (fontconfig's, and in the counts case three
  # more): it stops once the receipt is taken (or after a minute), before the home is removed.
  local busy=("$home/.cache/fontconfig")
  [[ $case == counts ]] && busy+=("$home/.cache/node-gyp" "$home/.cache/thumbnails" "$home/.cache/go-build")
  python3 - "$shot-5-receipt.png" "${busy[@]}" >/dev/null 2>&1 <<'PY' &
import os, sys, time
stop, folders = sys.argv[1], sys.argv[2:]
end = time.monotonic() + 60
turn = 0
while not os.path.exists(stop) and time.monotonic() < end:
    for folder in folders:
        with open(os.path.join(folder, ".part-%d" % turn), "w") as f:
            f.write(str(turn))
        if turn >= 50:
            os.remove(os.path.join(folder, ".part-%d" % (turn - 50)))
    turn += 1
PY
  echo "resize 1180 780"
  [[ $3 == ink ]] && echo "set Theme dark true"
  echo "press sidebarRow-plugin:clean"
  echo "release"
  echo "wait 800"
  echo "snapshot $shot-1-empty.png"
  echo "press previewButton"
  echo "release"
  echo "wait 60"
  echo "snapshot $shot-2-scanning.png"
  echo "wait 6000"
  echo "snapshot $shot-3-results.png"
  echo "press commitButton"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-4-confirming.png"
  echo "press confirmClean"
  echo "release"
  echo "wait 8000"
  echo "snapshot $shot-5-receipt.png"
  echo "wait 300"
  echo "quit"
}

render_feature_window "$build" "$out" "smart-clean${case:+-$case}" "clean analyze" destination
