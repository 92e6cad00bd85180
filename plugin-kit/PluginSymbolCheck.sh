#!/usr/bin/env bash
# PluginSymbolCheck.sh NM SUBJECTS ALLOWED FORBIDDEN OTHERS: the link rule for linked code. Every
# symbol an archive of SUBJECTS (a plugin, or the interface kit's archives) leaves undefined must
# be defined in that archive itself or in one of the ALLOWED archives (what it links); it fails
# when such a symbol is defined only in a FORBIDDEN archive (the removal code) or only in another
# project archive of OTHERS (code a hosting executable would have to supply). Archive lists are
# separated by "|"; symbols of system and Qt libraries are in none of them and pass.
set -euo pipefail
nm_tool=$1 subjects=$2 allowed=$3 forbidden=$4 others=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

defined() { "$nm_tool" --defined-only -g -P "$@" 2>/dev/null | awk 'NF >= 2 && $2 != "U" { print $1 }' | sort -u; }
archives() { tr '|' '\n' <<<"$1" | awk 'NF'; }

archives "$allowed" | while read -r archive; do defined "$archive"; done | sort -u >"$work/allowed"

# The defined symbols of an archive, read once however many subjects are checked against it.
definitions() {  # archive -> the file that lists them
  local file
  file="$work/defined.$(printf '%s' "$1" | md5sum | cut -c1-32)"
  [ -f "$file" ] || defined "$1" >"$file"
  printf '%s' "$file"
}

status=0
report() {  # subject kind archive
  local subject=$1 kind=$2 archive=$3
  comm -12 "$work/missing" "$(definitions "$archive")" >"$work/found"
  if [ -s "$work/found" ]; then
    status=1
    echo "$(basename "$subject") uses symbols defined only in $kind library $(basename "$archive"):"
    head -n 20 "$work/found" | sed 's/^/  /'
  fi
}
while read -r subject; do
  "$nm_tool" -u -P "$subject" | awk 'NF >= 2 { print $1 }' | sort -u >"$work/undefined"
  defined "$subject" | sort -u -m - "$work/allowed" >"$work/provided"
  comm -23 "$work/undefined" "$work/provided" >"$work/missing"
  before=$status
  status=0
  if [ -s "$work/missing" ]; then
    while read -r archive; do report "$subject" "a forbidden" "$archive"; done < <(archives "$forbidden")
    while read -r archive; do report "$subject" "the unlinked" "$archive"; done < <(archives "$others")
  fi
  if [ "$status" = 0 ]; then echo "$(basename "$subject"): every symbol it uses is its own or linked"; fi
  if [ "$before" = 1 ]; then status=1; fi
done < <(archives "$subjects")
exit "$status"
