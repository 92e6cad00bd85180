#!/usr/bin/env bash
# Renders the Coding Agents page of the real Sorvi window, offscreen, moving transcripts to the
# Trash while one project's transcripts lie on a FUSE share (bindfs standing in for sshfs) that
# stopped answering: Look Inside, Check Listed, the share stops, Move to Trash…. "1-checked" is
# the sheet with every transcript checked before the share stops; "2-receipt" what the move did:
# the local transcripts moved, the one on the share stayed because its disk did not answer.
# Light and dark, in both languages, at 1180×780. The share is mounted in a private mount
# namespace, so nobody else sees it; needs root, bindfs and /dev/fuse.
# Usage: plugins/coding-agents/tools/render-coding-agents-stopped-share.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/coding-agents-stopped-share-shots}
if [[ ${SORVI_IN_PRIVATE_MOUNTS:-} != 1 ]]; then
  [[ $(id -u) == 0 ]] || { echo "needs root to mount a FUSE share in a private mount namespace" >&2; exit 1; }
  command -v bindfs >/dev/null || { echo "needs bindfs to stand in for a share" >&2; exit 1; }
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  SORVI_IN_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private "$0" "$build" "$out"
fi
source "$root/app/window/tools/feature-window.sh"

# Waits until FILE exists (the window wrote it), at most a minute.
await_file() {
  local tries=0
  until [[ -s $1 ]]; do
    (( ++tries > 600 )) && { echo "the window did not write $1" >&2; return 1; }
    sleep 0.1
  done
}

transcript() {  # transcript FILE TITLE DAYS
  mkdir -p "$(dirname "$1")"
  printf '{"type":"user","message":{"role":"user","content":"%s"}}\n' "$2" >"$1"
  head -c 400000 /dev/zero | tr '\0' ' ' >>"$1"
  touch -d "$3 days ago" "$1"
}

for scheme in light dark; do
  for language in english chinese; do
    base=$(mktemp -d)
    home=$base/home
    mkdir -p "$home/.config/Sorvi" "$home/.claude/projects/-home-you-share" && mkdir -m 700 "$base/runtime"
    put_file "$home/.local/share/claude/versions/2.0.14" 30000 c
    mkdir -p "$home/.local/bin" && ln -s "$home/.local/share/claude/versions/2.0.14" "$home/.local/bin/claude"
    transcript "$home/.claude/projects/-home-you-site/a1.jsonl" "Fix the login form" 45
    transcript "$home/.claude/projects/-home-you-site/a2.jsonl" "Add dark mode" 60
    transcript "$base/source/b1.jsonl" "Upgrade React" 50
    cat >"$home/.config/Sorvi/settings.json" <<JSON
{"format": "sorvi-settings", "version": 1, "values": {
  "appearanceTheme": {"string": "warm"},
  "plugins.installed": {"array": [{"string": "codingAgents"}]},
  "plugins.onboardingVersion": {"int": 3},
  "sorvi.language.preference": {"string": "$language"},
  "cleanupDestination": {"string": "trash"}}}
JSON
    bindfs -f --no-allow-other -o attr_timeout=0,entry_timeout=0,negative_timeout=0 "$base/source" \
      "$home/.claude/projects/-home-you-share" &
    daemon=$!
    until mountpoint -q "$home/.claude/projects/-home-you-share"; do sleep 0.1; done
    shot=$out/coding-agents-stopped-share-$scheme-$language
    rm -f "$shot"-*.png
    {
      echo "resize 1180 780"
      [[ $scheme == dark ]] && echo "set Theme dark true"
      echo "wait 500"
      echo "click sidebarRow-plugin:codingAgents"
      echo "wait 800"
      echo "click scanButton"
      echo "wait 6000"
      echo "click bucketTile1"
      echo "wait 500"
      echo "click lookInsideButton"
      echo "wait 1500"
      echo "click checkListed"
      echo "wait 500"
      echo "snapshot $shot-1-checked.png"
      await_file "$shot-1-checked.png"
      kill -STOP "$daemon"
      echo "click trashMarked"
      echo "wait 500"
      echo "click confirmSessionsTrash"
      echo "wait 9000"
      echo "snapshot $shot-2-receipt.png"
      await_file "$shot-2-receipt.png"
      kill -CONT "$daemon"
      echo "wait 300"
      echo "quit"
    } | HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$base/runtime TMPDIR=$base \
        QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bin/Sorvi" --automation |
      grep -v '^ok ' || true
    kill -CONT "$daemon" 2>/dev/null || true
    [[ -e $base/source/b1.jsonl ]] || echo "the transcript on the share is gone" >&2
    umount -l "$home/.claude/projects/-home-you-share" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    rm -rf "$base"
  done
done
echo "$out"
