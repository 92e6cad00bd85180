#!/usr/bin/env bash
# Renders the settings page (both languages, both themes, alerts off and denied) and the
# market with each of its sheets (both languages) into one folder (default build/pages-png).
# Usage: app/market/tools/render-pages.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/pages-png}
tool="$build/app/market/sorvi-pages-snapshot"
scenes="$root/app/market/tools/scenes"
mkdir -p "$out"
for language in chinese english; do
  for theme in warm ink; do
    for alerts in off denied; do
      QT_QPA_PLATFORM=offscreen "$tool" --qml "$scenes/SettingsScene.qml" --theme "$theme" --language "$language" \
        --set "alerts=$alerts" --out "$out/settings-$theme-$alerts-$language.png"
    done
  done
  for sheet in none detail detailInstalled detailSettings removal prompt notice picker empty; do
    QT_QPA_PLATFORM=offscreen "$tool" --qml "$scenes/MarketScene.qml" --language "$language" \
      --set "sheet=$sheet" --out "$out/market-$sheet-$language.png"
  done
done
QT_QPA_PLATFORM=offscreen "$tool" --qml "$scenes/SettingsScene.qml" --theme ink --scheme dark --language english \
  --set alerts=denied --out "$out/settings-ink-dark-denied-english.png"
# A rendered page stands in for a custom window background picture.
QT_QPA_PLATFORM=offscreen "$tool" --qml "$scenes/SettingsScene.qml" --language english \
  --set "customBackground=$out/market-none-english.png" --out "$out/settings-warm-custom-background-english.png"
QT_QPA_PLATFORM=offscreen "$tool" --qml "$scenes/SettingsScene.qml" --language chinese \
  --set protectionSheet=true --out "$out/settings-protection-sheet-chinese.png"
echo "$out"
