#!/usr/bin/env bash
# PluginSymbolCheck.sh NM PLUGIN ALLOWED FORBIDDEN OTHERS: the link rule for linked code. Every
# symbol the plugin archive PLUGIN leaves undefined must be defined in the plugin itself or in
# one of the ALLOWED archives (what the plugin links); it fails when such a symbol is defined
# only in a FORBIDDEN archive (the removal code) or only in another project archive of OTHERS
# (code a hosting executable would have to supply). Archive lists are separated by "|";
# symbols of system and Qt libraries are in none of them and pass.
set -euo pipefail
nm_tool=$1 plugin=$2 allowed=$3 forbidden=$4 others=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

defined() { "$nm_tool" --defined-only -g -P "$@" 2>/dev/null | awk 'NF >= 2 && $2 != "U" { print $1 }' | sort -u; }
archives() { tr '|' '\n' <<<"$1" | awk 'NF'; }

"$nm_tool" -u -P "$plugin" | awk 'NF >= 2 { print $1 }' | sort -u >"$work/undefined"
{
  defined "$plugin"
  archives "$allowed" | while read -r archive; do defined "$archive"; done
} | sort -u >"$work/provided"
comm -23 "$work/undefined" "$work/provided" >"$work/missing"

status=0
report() {  # kind archive
  local kind=$1 archive=$2
  defined "$archive" >"$work/candidate"
  comm -12 "$work/missing" "$work/candidate" >"$work/found"
  if [ -s "$work/found" ]; then
    status=1
    echo "$(basename "$plugin") uses symbols defined only in $kind library $(basename "$archive"):"
    head -n 20 "$work/found" | sed 's/^/  /'
  fi
}
while read -r archive; do report "a forbidden" "$archive"; done < <(archives "$forbidden")
while read -r archive; do report "the unlinked" "$archive"; done < <(archives "$others")
if [ "$status" = 0 ]; then echo "$(basename "$plugin"): every symbol it uses is its own or linked"; fi
exit "$status"
