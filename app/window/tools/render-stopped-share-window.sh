#!/usr/bin/env bash
# Renders the real Sorvi window, offscreen, while a share stops answering: Storage Analysis has
# analysed a folder on a FUSE share (bindfs standing in for sshfs), the share stops, and Choose
# is pressed; the file panel opens (on a place that answers) and the window goes on answering.
# Light and dark, in both languages, at 1180×780: "1-analysed" before the share stops,
# "2-choose" with the panel open over the page (the automation's snapshot draws it there), "3-closed"
# once the panel was dismissed and the share answers again. The share is mounted in a private mount namespace, so
# nobody else sees it; needs root, bindfs and /dev/fuse.
# Usage: app/window/tools/render-stopped-share-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/stopped-share-window-shots}
if [[ ${SORVI_IN_PRIVATE_MOUNTS:-} != 1 ]]; then
  [[ $(id -u) == 0 ]] || { echo "needs root to mount a FUSE share in a private mount namespace" >&2; exit 1; }
  command -v bindfs >/dev/null || { echo "needs bindfs to stand in for a share" >&2; exit 1; }
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  SORVI_IN_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private "$0" "$build" "$out"
fi

# Waits until FILE exists (the window wrote it), at most a minute.
await_file() {
  local tries=0
  until [[ -s $1 ]]; do
    (( ++tries > 600 )) && { echo "the window did not write $1" >&2; return 1; }
    sleep 0.1
  done
}

for scheme in light dark; do
  for language in english chinese; do
    base=$(mktemp -d)
    home=$base/home
    mkdir -p "$home/.config/Sorvi" "$home/Share" "$base/source/Photos 2024/Trip" "$base/source/Projects/app/build" && mkdir -m 700 "$base/runtime"
    head -c 3000000 /dev/zero >"$base/source/Photos 2024/Trip/IMG_0001.jpg"
    head -c 1200000 /dev/zero >"$base/source/Photos 2024/Trip/IMG_0002.jpg"
    head -c 2500000 /dev/zero >"$base/source/Projects/app/build/app.o"
    head -c 400000 /dev/zero >"$base/source/notes.txt"
    cat >"$home/.config/Sorvi/settings.json" <<JSON
{"format": "sorvi-settings", "version": 1, "values": {
  "appearanceTheme": {"string": "warm"},
  "plugins.installed": {"array": [{"string": "analyze"}]},
  "plugins.onboardingVersion": {"int": 3},
  "sorvi.language.preference": {"string": "$language"}}}
JSON
    bindfs -f --no-allow-other -o attr_timeout=0,entry_timeout=0,negative_timeout=0 "$base/source" "$home/Share" &
    daemon=$!
    until mountpoint -q "$home/Share"; do sleep 0.1; done
    shot=$out/stopped-share-$scheme-$language
    rm -f "$shot"-*.png "$base/ready.png"
    {
      echo "resize 1180 780"
      [[ $scheme == dark ]] && echo "set Theme dark true"
      echo "click sidebarRow-plugin:analyze"
      echo "click chooseButton"
      echo "wait 2000"
      echo "panel $home/Share"
      echo "wait 500"
      echo "click analyzeButton"
      echo "wait 3000"
      echo "snapshot $shot-1-analysed.png"
      await_file "$shot-1-analysed.png"
      kill -STOP "$daemon"
      echo "click chooseButton"
      echo "wait 4000"
      echo "snapshot $shot-2-choose.png"
      await_file "$shot-2-choose.png"
      kill -CONT "$daemon"
      echo "panel cancel"
      echo "wait 1000"
      echo "snapshot $shot-3-closed.png"
      await_file "$shot-3-closed.png"
      echo "quit"
    } | HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$base/runtime TMPDIR=$base \
        QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bin/Sorvi" --automation |
      grep -v '^ok ' || true
    kill -CONT "$daemon" 2>/dev/null || true
    umount -l "$home/Share" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    rm -rf "$base"
  done
done
echo "$out"
