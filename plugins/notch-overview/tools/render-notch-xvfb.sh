#!/usr/bin/env bash
# Runs the real Sorvi on a private Xvfb display with the developer notch override and saves what
# the screen shows around the camera housing, collapsed and then expanded (a click on the strip),
# in both appearance themes and both languages.
#   render-notch-xvfb.sh BUILD_DIR OUT_DIR [HOUSING]     HOUSING defaults to 185x37
# Each run gets a fresh temporary home, removed afterwards; only the processes started here are
# stopped.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
housing=${3:-185x37}
mkdir -p "$out"
grab=$build/plugins/notch-overview/sorvi-notch-views-snapshot

for theme in warm ink; do
  for language in english chinese; do
    base=$(mktemp -d)
    home=$base/home
    mkdir -p "$home/.config/Sorvi" && mkdir -m 700 "$base/runtime"
    cat >"$home/.config/Sorvi/settings.json" <<JSON
{"format": "sorvi-settings", "version": 1, "values": {
  "appearanceTheme": {"string": "$theme"},
  "plugins.installed": {"array": [{"string": "notchOverview"}]},
  "plugins.onboardingVersion": {"int": 3},
  "sorvi.language.preference": {"string": "$language"}}}
JSON
    display=:$((90 + RANDOM % 400))
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$base/runtime" \
      TMPDIR="$base" DISPLAY="$display" QT_QPA_PLATFORM=xcb SORVI_NOTCH_HOUSING="$housing" \
      "$build/bin/Sorvi" >"$base/sorvi.log" 2>&1 &
    sorvi=$!
    sleep 6
    shot=$out/notch-xvfb-$theme-$language
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$grab" --grab-screen "$shot-collapsed.png"
    # The strip's middle: the camera gap at the top centre of the screen.
    DISPLAY="$display" xdotool mousemove 640 10 click 1
    sleep 1.5
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$grab" --grab-screen "$shot-expanded.png"
    kill "$sorvi" 2>/dev/null || true
    wait "$sorvi" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    chmod -R u+rwx "$base" 2>/dev/null || true
    rm -rf "$base"
  done
done
echo "$out"
