#!/bin/sh
# moc-cache.sh TOOL ARGUMENTS...: runs Qt's moc (TOOL) as AUTOMOC calls it, reusing the output of
# an earlier run when that run read exactly the same bytes. A fresh build folder (a second clone,
# a new worktree) otherwise runs moc again on every header, most of what AUTOMOC costs there.
#
# An entry is found by a key made of: TOOL's bytes, the arguments (paths below the checkout and the
# build folder written relative to them), where the checkout lies relative to the build folder
# (moc's output includes the header by that relative path), and the bytes of the input and the
# --include files. The entry lists every file moc read (its dependency file: the input, the
# predefined macros, every header it followed) with the bytes' hash of each; it is used only when
# each of those files still has exactly those bytes, so an edited header, or any header it
# includes, runs moc again. A run is stored only when it succeeded and none of the files it read
# changed while it ran. The output, JSON and dependency file are written as moc would.
#
# Environment: SORVI_MOC_ROOT and SORVI_MOC_BUILD (the checkout and the build folder, set by the
# wrapper in the build folder), SORVI_MOC_CACHE (the cache folder, default
# ${XDG_CACHE_HOME:-$HOME/.cache}/sorvi/moc; "off" runs moc every time).
tool=$1
shift
root=${SORVI_MOC_ROOT:-}
build=${SORVI_MOC_BUILD:-}
layout=${SORVI_MOC_LAYOUT:-}
cache=${SORVI_MOC_CACHE:-${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/sorvi/moc}

run_plain() { exec "$tool" "$@"; }

[ "$cache" = off ] && run_plain "$@"
[ -n "$root" ] && [ -n "$build" ] || run_plain "$@"

# Only the arguments AUTOMOC passes are understood; anything else runs moc as it is.
out= input= includes= json=0 depfile=0 next=
for argument do
  case $next in
    out) out=$argument; next=; continue ;;
    include) includes="$includes $argument"; next=; continue ;;
  esac
  case $argument in
    *[[:space:]\\]*) run_plain "$@" ;;
    -o) next=out ;;
    --include) next=include ;;
    --output-json) json=1 ;;
    --output-dep-file) depfile=1 ;;
    -D* | -I* | -U*) ;;
    -*) run_plain "$@" ;;
    *) [ -z "$input" ] || run_plain "$@"; input=$argument ;;
  esac
done
[ -n "$out" ] && [ -n "$input" ] && [ "$depfile" = 1 ] && [ -z "$next" ] || run_plain "$@"
case $root$build in *[[:space:]\\]*) run_plain "$@" ;; esac

# A path as the key and the entries hold it: relative to the build folder or the checkout.
normal() {
  case $1 in
    "$build") echo @build@ ;;
    "$build"/*) printf '@build@/%s\n' "${1#"$build"/}" ;;
    "$root") echo @root@ ;;
    "$root"/*) printf '@root@/%s\n' "${1#"$root"/}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}
actual() {
  case $1 in
    @build@/*) printf '%s/%s\n' "$build" "${1#@build@/}" ;;
    @root@/*) printf '%s/%s\n' "$root" "${1#@root@/}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}
sums() { sha256sum -- "$@" 2>/dev/null | cut -c1-64; }

set -f
key=$(
  {
    echo "sorvi moc cache 1"
    echo "layout $layout"
    sums "$tool" || echo "no tool"
    for argument do
      case $argument in
        -I*) printf '%s' -I; normal "${argument#-I}" ;;
        *) normal "$argument" ;;
      esac
    done
    # shellcheck disable=SC2086 # paths without spaces, globbing off
    sums "$input" $includes || echo "unreadable"
  } | sha256sum | cut -c1-64
)
entries=$cache/entries
mkdir -p "$entries" 2>/dev/null || run_plain "$@"

# An entry's folder is never changed once published; a newer run of the same key publishes a new
# folder and moves the key's link to it. A reader whose folder disappears meanwhile runs moc.
entry=$(readlink "$cache/$key" 2>/dev/null)
if [ -n "$entry" ] && [ -f "$cache/$entry/sums" ]; then
  dir=$cache/$entry
  paths=$(while IFS= read -r path; do actual "$path"; done <"$dir/deps")
  # shellcheck disable=SC2086
  current=$(sums $paths) || current=
  if [ -n "$current" ] && [ "$current" = "$(cat "$dir/sums")" ] \
     && cp "$dir/out" "$out.sorvi-tmp" \
     && { [ "$json" = 0 ] || cp "$dir/json" "$out.json.sorvi-tmp"; } \
     && { printf '%s:' "$out"; for path in $paths; do printf ' \\\n  %s' "$path"; done; echo; } >"$out.d.sorvi-tmp"; then
    mv -f "$out.sorvi-tmp" "$out"
    [ "$json" = 0 ] || mv -f "$out.json.sorvi-tmp" "$out.json"
    mv -f "$out.d.sorvi-tmp" "$out.d"
    cat "$dir/stderr" >&2 2>/dev/null
    touch "$dir" 2>/dev/null
    exit 0
  fi
  rm -f "$out.sorvi-tmp" "$out.json.sorvi-tmp" "$out.d.sorvi-tmp"
fi

work=$(mktemp -d "$entries/$key.XXXXXX") || run_plain "$@"
trap 'rm -rf "$work"' EXIT
: >"$work/started"
"$tool" "$@" 2>"$work/stderr"
status=$?
cat "$work/stderr" >&2
[ "$status" = 0 ] || exit "$status"

# The files moc read, from its dependency file ("OUT: FILE \" and one FILE per line after it).
read_files=$(sed -e 's/\\$//' "$out.d" | tr ' ' '\n' | sed -e '/^$/d')
first=$(printf '%s\n' "$read_files" | head -n 1)
[ "$first" = "$out:" ] || exit 0
read_files=$(printf '%s\n' "$read_files" | tail -n +2)
[ -n "$read_files" ] || exit 0
case $read_files in *\\*) exit 0 ;; esac
# shellcheck disable=SC2086
changed=$(find $read_files -newer "$work/started" 2>/dev/null) || exit 0
[ -z "$changed" ] || exit 0
# shellcheck disable=SC2086
sums $read_files >"$work/sums" || exit 0
for path in $read_files; do normal "$path"; done >"$work/deps"
cp "$out" "$work/out" || exit 0
if [ "$json" = 1 ]; then cp "$out.json" "$work/json" || exit 0; fi
rm -f "$work/started"
link=$cache/.$key.$$
ln -s "entries/${work##*/}" "$link" && mv -fT "$link" "$cache/$key" || { rm -f "$link"; exit 0; }
trap - EXIT
# The folder the key named before is no longer reachable.
if [ -n "$entry" ] && [ "$entry" != "entries/${work##*/}" ]; then rm -rf "${cache:?}/$entry"; fi
# Entries nobody used for a month go, now and then.
if [ $(($$ % 50)) = 0 ]; then
  find "$entries" -mindepth 1 -maxdepth 1 -type d -mtime +30 -exec rm -rf {} + 2>/dev/null
  find "$cache" -mindepth 1 -maxdepth 1 -type l ! -exec test -e {} \; -delete 2>/dev/null
fi
exit 0
