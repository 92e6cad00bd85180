#!/usr/bin/env bash
# Installs the peers bench_smartclean_removal runs beside Sorvi, from Debian's packages:
# `gio` (libglib2.0-bin) and `trash-put` (trash-cli). Nothing else needs them.
set -euo pipefail
missing=()
[ -x /usr/bin/gio ] || missing+=(libglib2.0-bin)
[ -x /usr/bin/trash-put ] || missing+=(trash-cli)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
