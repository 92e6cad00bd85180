#!/usr/bin/env bash
# Renders the Coding Agents page of the real Sorvi window, offscreen, after a scan of a home where
# `sudo claude` left one project's transcript folder and the debug log folder to root: the logs'
# row is locked with the reason, the sessions' row says which transcript stays in place, and the
# session viewer shows that transcript's session locked. Both themes and both languages, at
# 1180×780, with "move to Trash" chosen. Sorvi runs as an ordinary user (see sudo_left in
# feature-window.sh); each run gets a fresh temporary home with its own Trash.
# Usage: plugins/coding-agents/tools/render-coding-agents-window.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/coding-agents-window-shots}
source "$root/app/window/tools/feature-window.sh"

dated() {  # dated FILE BYTES DAYS: a file last changed DAYS days ago
  put_file "$1" "$2" x
  touch -d "$3 days ago" "$1"
}

transcript() {  # transcript FILE TITLE DAYS
  mkdir -p "$(dirname "$1")"
  printf '{"type":"user","message":{"role":"user","content":"%s"}}\n' "$2" >"$1"
  head -c 400000 /dev/zero | tr '\0' ' ' >>"$1"
  touch -d "$3 days ago" "$1"
}

fixture_home() {
  local home=$1
  put_file "$home/.local/share/claude/versions/2.0.14" 30000 c
  mkdir -p "$home/.local/bin" && ln -s "$home/.local/share/claude/versions/2.0.14" "$home/.local/bin/claude"
  dated "$home/.claude/debug/session-1.txt" 820000 3
  dated "$home/.claude/debug/session-2.txt" 410000 4
  dated "$home/.claude/shell-snapshots/snapshot-bash.sh" 52000 5
  transcript "$home/.claude/projects/-home-you-site/a1.jsonl" "Fix the login form" 45
  transcript "$home/.claude/projects/-home-you-site/a2.jsonl" "Add dark mode" 60
  transcript "$home/.claude/projects/-home-you-webapp/b1.jsonl" "Upgrade React" 50
  put_file "$home/.claude/settings.json" 200 s
}

sudo_left() {
  echo "$1/.claude/projects/-home-you-webapp"
  echo "$1/.claude/debug"
}

trash_method() { printf ', "cleanupDestination": {"string": "trash"}'; }

automation_commands() {
  local shot=$1
  echo "resize 1180 780"
  echo "wait 500"
  echo "press sidebarRow-plugin:codingAgents"
  echo "release"
  echo "wait 800"
  echo "press scanButton"
  echo "release"
  echo "wait 6000"
  echo "snapshot $shot-1-suggested.png"
  echo "press bucketTile1"
  echo "release"
  echo "wait 500"
  echo "snapshot $shot-2-review.png"
  echo "press lookInsideButton"
  echo "release"
  echo "wait 1500"
  echo "snapshot $shot-3-sessions.png"
  echo "quit"
}

render_feature_window "$build" "$out" coding-agents "codingAgents" trash_method
