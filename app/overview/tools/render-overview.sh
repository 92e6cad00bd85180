#!/usr/bin/env bash
# Renders the overview page from every recorded fixture and from this machine's live status, in
# warm/light and ink/dark, in Chinese and English, into one folder (default build/overview-pages).
# Usage: app/overview/tools/render-overview.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/overview-pages}
tool="$build/app/overview/sorvi-overview-snapshot"
mkdir -p "$out"
for look in warm:light ink:dark; do
  theme=${look%%:*}
  scheme=${look##*:}
  for language in english chinese; do
    for fixture in "$root"/app/overview/tests/page/fixtures/*.json; do
      name=$(basename "$fixture" .json)
      QT_QPA_PLATFORM=offscreen "$tool" --fixture "$fixture" --theme "$theme" --scheme "$scheme" \
        --language "$language" --out "$out/$name-$theme-$scheme-$language.png"
    done
    QT_QPA_PLATFORM=offscreen "$tool" --live --theme "$theme" --scheme "$scheme" \
      --language "$language" --out "$out/live-$theme-$scheme-$language.png"
  done
done
echo "$out"
