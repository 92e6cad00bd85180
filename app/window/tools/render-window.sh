#!/usr/bin/env bash
# Renders the real Sorvi window offscreen at 1180×780 and at its minimum size 980×720, in both
# themes and both languages, into one folder (default build/window-shots). Each run gets a
# fresh temporary home in which the first-run choice was made with seven features. With --preview the window shows a sample model with every feature
# installed (sorvi-window-preview) instead of the application's own.
# Usage: app/window/tools/render-window.sh [--preview] [BUILD_DIR] [OUT_DIR] [SCRIPT]
# SCRIPT, when given, is a file of automation commands run before each snapshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
preview=no
if [[ "${1:-}" == "--preview" ]]; then
  preview=yes
  shift
fi
build=${1:-$root/build}
out=${2:-$build/window-shots}
extra=${3:-}
mkdir -p "$out"
binary=$build/bin/Sorvi
prefix=window
if [[ $preview == yes ]]; then
  binary=$build/app/window/sorvi-window-preview
  prefix=preview
fi
for theme in warm ink; do
  for language in chinese english; do
    home=$(mktemp -d)
    mkdir -p "$home/config/Sorvi" && mkdir -m 700 "$home/runtime"
    cat >"$home/config/Sorvi/settings.json" <<JSON
{
  "format": "sorvi-settings",
  "values": {
    "appearanceTheme": {"string": "$theme"},
    "plugins.installed": {"array": [{"string": "clean"}, {"string": "categoryCleanup"}, {"string": "uninstall"},
      {"string": "analyze"}, {"string": "purge"}, {"string": "duplicates"}, {"string": "storageHistory"}]},
    "plugins.onboardingVersion": {"int": 3},
    "sorvi.language.preference": {"string": "$language"}
  },
  "version": 1
}
JSON
    {
      [[ -n "$extra" ]] && cat "$extra"
      echo "resize 1180 780"
      echo "wait 600"
      echo "snapshot $out/$prefix-$theme-$language-1180x780.png"
      echo "resize 980 720"
      echo "wait 600"
      echo "snapshot $out/$prefix-$theme-$language-980x720.png"
      echo "quit"
    } | HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
        XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=offscreen "$binary" --automation >/dev/null
    rm -rf "$home"
  done
done
echo "$out"
