#!/usr/bin/env bash
# Renders the real Sorvi window, offscreen, while a share stops answering (bindfs standing in for
# sshfs, with the kernel's caches off, as a share asked seconds later). PAGE chooses the page:
#   analyze        Storage Analysis has analysed a folder on the share, the share stops, and
#                  Choose is pressed: "1-analysed" before the share stops, "2-choose" after.
#   iCloudCleanup  iCloud Drive's folder is the share; a folder in it was allowed and listed, the
#                  share stops, and Change Folder… is pressed: "1-listed" before, "2-change" after.
#   trash          Storage Analysis as for analyze, but the share keeps answering and a file on it
#                  is moved to the Trash from its row: "2-confirm" with the confirmation,
#                  "3-receipt" with the receipt after the move (the file in the share's own Trash).
# Where the share stops, the file panel opens (on a place that answers) and the window goes on
# answering; "3-closed" shows the window once the panel was dismissed and the share answers again. Light and dark, in both languages, at 1180×780, the panel drawn over the page (the
# automation's snapshot draws it there). The share is mounted in a private mount namespace, so
# nobody else sees it; needs root, bindfs and /dev/fuse.
# Usage: app/window/tools/render-stopped-share-window.sh [BUILD_DIR] [OUT_DIR] [PAGE]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/stopped-share-window-shots}
page=${3:-analyze}
[[ $page == analyze || $page == iCloudCleanup || $page == trash ]] || { echo "PAGE is analyze, iCloudCleanup or trash" >&2; exit 2; }
if [[ ${SORVI_IN_PRIVATE_MOUNTS:-} != 1 ]]; then
  [[ $(id -u) == 0 ]] || { echo "needs root to mount a FUSE share in a private mount namespace" >&2; exit 1; }
  command -v bindfs >/dev/null || { echo "needs bindfs to stand in for a share" >&2; exit 1; }
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  SORVI_IN_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private "$0" "$build" "$out" "$page"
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
    mkdir -p "$home/.config/Sorvi" && mkdir -m 700 "$base/runtime"
    if [[ $page != iCloudCleanup ]]; then
      share=$home/Share
      mkdir -p "$base/source/Photos 2024/Trip" "$base/source/Projects/app/build"
      head -c 3000000 /dev/zero >"$base/source/Photos 2024/Trip/IMG_0001.jpg"
      head -c 1200000 /dev/zero >"$base/source/Photos 2024/Trip/IMG_0002.jpg"
      head -c 2500000 /dev/zero >"$base/source/Projects/app/build/app.o"
      head -c 400000 /dev/zero >"$base/source/notes.txt"
    else
      share="$home/Library/Mobile Documents/com~apple~CloudDocs"
      mkdir -p "$base/source/Documents/Trip"
      head -c 3000000 /dev/zero >"$base/source/Documents/Trip/Itinerary.pdf"
      head -c 1200000 /dev/zero >"$base/source/Documents/Budget.numbers"
      head -c 400000 /dev/zero >"$base/source/Documents/notes.txt"
    fi
    mkdir -p "$share"
    cat >"$home/.config/Sorvi/settings.json" <<JSON
{"format": "sorvi-settings", "version": 1, "values": {
  "appearanceTheme": {"string": "warm"},
  "plugins.installed": {"array": [{"string": "${page/trash/analyze}"}]},
  "plugins.onboardingVersion": {"int": 3},
  "sorvi.language.preference": {"string": "$language"}}}
JSON
    bindfs -f --no-allow-other -o attr_timeout=0,entry_timeout=0,negative_timeout=0 "$base/source" "$share" &
    daemon=$!
    until mountpoint -q "$share"; do sleep 0.1; done
    shot=$out/stopped-share-$page-$scheme-$language
    rm -f "$shot"-*.png "$base/ready.png"
    {
      echo "resize 1180 780"
      [[ $scheme == dark ]] && echo "set Theme dark true"
      if [[ $page == trash ]]; then
        echo "click sidebarRow-plugin:analyze"
        echo "click chooseButton"
        echo "wait 2000"
        echo "panel $share"
        echo "wait 500"
        echo "click analyzeButton"
        echo "wait 3000"
        echo "snapshot $shot-1-analysed.png"
        await_file "$shot-1-analysed.png"
        echo "hover row-notes.txt"
        echo "wait 300"
        echo "click row-notes.txt/trashButton"
        echo "wait 500"
        echo "snapshot $shot-2-confirm.png"
        await_file "$shot-2-confirm.png"
        echo "click trashConfirm"
        echo "wait 3000"
        echo "snapshot $shot-3-receipt.png"
        await_file "$shot-3-receipt.png"
        echo "quit"
      else
        echo "click sidebarRow-plugin:$page"
        if [[ $page == analyze ]]; then
          echo "click chooseButton"
          echo "wait 2000"
          echo "panel $share"
          echo "wait 500"
          echo "click analyzeButton"
          echo "wait 3000"
          before=$shot-1-analysed.png after=$shot-2-choose.png press=chooseButton
        else
          echo "click chooseFolderButton"
          echo "wait 2000"
          echo "panel $share/Documents"
          echo "wait 3000"
          before=$shot-1-listed.png after=$shot-2-change.png press=changeFolderButton
        fi
        echo "snapshot $before"
        await_file "$before"
        kill -STOP "$daemon"
        # Seconds later, as a person comes back to the window.
        echo "wait 3000"
        echo "click $press"
        echo "wait 4000"
        echo "snapshot $after"
        await_file "$after"
        kill -CONT "$daemon"
        echo "panel cancel"
        echo "wait 1000"
        echo "snapshot $shot-3-closed.png"
        await_file "$shot-3-closed.png"
        echo "quit"
      fi
    } | HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$base/runtime TMPDIR=$base \
        QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bin/Sorvi" --automation |
      grep -v '^ok ' || true
    if [[ $page == trash ]]; then
      ls -A "$home/Share/.Trash-$(id -u)/files" "$home/Share/.Trash-$(id -u)/info" 2>&1 | sed "s|^|$scheme $language: |"
    fi
    kill -CONT "$daemon" 2>/dev/null || true
    umount -l "$share" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    rm -rf "$base"
  done
done
echo "$out"
