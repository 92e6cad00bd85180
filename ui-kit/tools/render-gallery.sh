#!/usr/bin/env bash
# Renders the kit gallery in warm/ink × light/dark × Chinese/English into one folder (default
# build/kit-gallery). Usage: ui-kit/tools/render-gallery.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/kit-gallery}
mkdir -p "$out"
for theme in warm ink; do
  for scheme in light dark; do
    for language in chinese english; do
      QT_QPA_PLATFORM=offscreen "$build/ui-kit/tools/sorvi-kit-snapshot" --theme "$theme" --scheme "$scheme" \
        --language "$language" --out "$out/gallery-$theme-$scheme-$language.png"
      QT_QPA_PLATFORM=offscreen "$build/ui-kit/tools/sorvi-kit-snapshot" --theme "$theme" --scheme "$scheme" \
        --language "$language" --qml "$root/ui-kit/tools/ReviewGallery.qml" \
        --out "$out/review-$theme-$scheme-$language.png"
    done
  done
done
echo "$out"
