#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and benchmark.
# Idempotent: packages already present are left alone and `apt-get update` runs
# at most once, only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  # A faster linker for the many test executables.
  mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev
  libfmt-dev libicu-dev libhowardhinnant-date-dev libplist-dev libarchive-dev
  # EXIF fields of generated photos (the photo feature's test fixtures).
  libexiv2-dev
  # HEIF/HEIC photos: decoded by the photo feature, written by its test fixtures.
  libheif-dev
  # GLib's key-file parser reads desktop entries (applications, autostart entries).
  libglib2.0-dev
  # Peers used by cross-check tests and benchmarks.
  trash-cli libglib2.0-bin gdu ncdu procps findutils time sqlite3
  jdupes fdupes rmlint
  # vipsthumbnail, the photo scan benchmark's peer.
  libvips-tools
  # Qt 6 for the interface: Quick, Controls (drawn on the Basic templates), Layouts, Shapes,
  # Charts, Svg, D-Bus (in qt6-base-dev), the Qt Quick Test module, qmllint and the offscreen
  # platform; the text, Chinese and symbol fonts.
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins qt6-svg-dev
  qt6-charts-dev qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-shapes
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qtcharts
  qml6-module-qtquick-dialogs qml6-module-qtqml-models
  # The file choosers of QtQuick.Dialogs list folders with this module.
  qml6-module-qt-labs-folderlistmodel
  # Qt's own texts in Chinese (file choosers' buttons and labels): qtbase and qtdeclarative .qm.
  qt6-translations-l10n
  fonts-inter fonts-noto-cjk fonts-material-design-icons-iconfont fonts-dejavu-core
  # Locale sources: a test builds a German number locale to check locale-free size texts.
  locales
  # A file system that stops answering, for the window tests that hold a place on one (bindfs
  # over FUSE stands in for a network share), and btrfs images with subvolumes for the identity
  # tests on the older mount id.
  bindfs fuse3 btrfs-progs
  # A private message bus for the file-manager request tests.
  dbus-daemon
  # A virtual X server to try the application on a display as a person would.
  xvfb xauth
  # The Notch Overview: the X11 shape extension for its panel's input region, and a system tray
  # host with a pointer driver for its end-to-end test.
  libx11-dev libxext-dev trayer xdotool
  # The file panels read a window manager's close requests through the X11 C bindings.
  libxcb1-dev
  # clang and its libFuzzer runtime for the fuzz targets (scripts/fuzz.sh).
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  [[ "$p" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
