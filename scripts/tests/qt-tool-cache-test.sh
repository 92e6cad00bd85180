#!/usr/bin/env bash
# qt-tool-cache-test.sh TOOL MOC: checks the build's stand-in for moc, rcc and the compiler's macro
# listing (cmake/QtToolCache.cpp, built as TOOL) against Qt's moc (MOC), in a scratch folder:
# - a result is used again only while every file moc read is unchanged (an edited included header
#   runs moc again), and what it writes is what moc writes;
# - a checkout at another path uses the first one's results, with its own paths in them;
# - a failing moc is not kept; the macro listing is kept by command; rcc's time follows contents;
# - cmake -E copy of one file is made in place, anything else runs cmake;
# - anything it does not expect (an unknown option, a cache it cannot read or write, a working
#   folder it cannot name) runs moc itself, with the arguments as given, and never fails the call.
set -euo pipefail
tool=$1
moc=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SORVI_QT_TOOL_CACHE_DIR=$scratch/cache
unset CCACHE_DISABLE SORVI_QT_TOOL_CACHE
failures=0
check() {  # description, command...
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}

# The stand-ins count their runs, then run the real moc / print rcc's time.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/moc" <<EOF
#!/bin/sh
echo run >>"$scratch/moc-runs"
echo "\$*" >>"$scratch/moc-arguments"
exec "$moc" "\$@"
EOF
cat >"$scratch/bin/rcc" <<EOF
#!/bin/sh
echo "\$QT_RCC_SOURCE_DATE_OVERRIDE"
EOF
cat >"$scratch/bin/listing" <<EOF
#!/bin/sh
echo run >>"$scratch/listing-runs"
echo "#define LISTED \$1"
EOF
chmod +x "$scratch/bin/"*

checkout() {  # root: a checkout with its build folder and its own copy of the tool
  local root=$1
  mkdir -p "$root/src" "$root/build/tools" "$root/build/gen"
  cp "$tool" "$root/build/tools/qt-tool-cache"
  ln -sf qt-tool-cache "$root/build/tools/moc"
  ln -sf qt-tool-cache "$root/build/tools/rcc"
  printf 'source=%s\nbinary=%s\nmoc=%s\nrcc=%s\nskip-include=%s\n' "$root" "$root/build" "$scratch/bin/moc" \
    "$scratch/bin/rcc" "$scratch/skipped" >"$root/build/tools/qt-tool-cache.conf"
  cat >"$root/src/extra.h" <<'EOF'
#define EXTRA_SIGNAL void first();
EOF
  cat >"$root/src/Widget.h" <<'EOF'
#include <QObject>
#include "extra.h"
class Widget : public QObject {
    Q_OBJECT
signals:
    EXTRA_SIGNAL
};
EOF
}
runs() { [ -f "$scratch/moc-runs" ] && wc -l <"$scratch/moc-runs" || echo 0; }
qt_includes=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
moc_in() {  # root tool: runs `tool` as AUTOMOC does, writing build/gen/moc_Widget.cpp(.d, .json)
  (cd "$1/build" && "$2" -I"$qt_includes" -I"$qt_includes/QtCore" -I"$1/src" -Muri=Sorvi.Test --output-json --output-dep-file \
     -o "$1/build/gen/moc_Widget.cpp" "$1/src/Widget.h")
}
same_as_moc() {  # root: the outputs equal what Qt's moc writes for the same call
  local root=$1 out=$1/build/gen/moc_Widget.cpp
  mkdir -p "$scratch/reference"
  cp "$out" "$scratch/reference/code" && cp "$out.d" "$scratch/reference/dep" && cp "$out.json" "$scratch/reference/json"
  moc_in "$root" "$moc" >/dev/null 2>&1
  cmp -s "$out" "$scratch/reference/code" && cmp -s "$out.d" "$scratch/reference/dep" &&
    cmp -s "$out.json" "$scratch/reference/json"
}

first=$scratch/first
checkout "$first"
moc_in "$first" "$first/build/tools/moc"
check "a first run runs moc" [ "$(runs)" = 1 ]
check "a first run writes what moc writes" same_as_moc "$first"
rm "$first/build/gen/"*
moc_in "$first" "$first/build/tools/moc"
check "a second run is answered from the cache" [ "$(runs)" = 1 ]
check "the cached result is what moc writes" same_as_moc "$first"

echo '#define EXTRA_SIGNAL void first(); void second();' >"$first/src/extra.h"
moc_in "$first" "$first/build/tools/moc"
check "an edited included header runs moc again" [ "$(runs)" = 2 ]
check "the new result holds the edit" grep -q second "$first/build/gen/moc_Widget.cpp"
check "the new result is what moc writes" same_as_moc "$first"
echo '#define EXTRA_SIGNAL void first();' >"$first/src/extra.h"

second=$scratch/second-checkout
checkout "$second"
moc_in "$second" "$second/build/tools/moc"
check "a checkout at another path uses the first one's result" [ "$(runs)" = 2 ]
check "with its own paths: what moc writes there" same_as_moc "$second"
check "no path of the first checkout is left" bash -c "! grep -rq '$first' '$second/build/gen'"

printf '#include <QObject>\nclass Broken : public QObject {\n    Q_OBJECT\n    Q_PROPERTY(int x READ)\n};\n' >"$second/src/Widget.h"
failing_runs() {  # both runs of a broken header fail, and moc ran for each
  local status=0 before
  before=$(runs)
  moc_in "$second" "$second/build/tools/moc" >/dev/null 2>&1 && return 1
  moc_in "$second" "$second/build/tools/moc" >/dev/null 2>&1 && return 1
  [ "$(runs)" = $((before + 2)) ]
}
check "a failing moc fails, and is not kept" failing_runs

listing=$("$tool" --predefs "$scratch/bin/listing" one)
again=$("$tool" --predefs "$scratch/bin/listing" one)
other=$("$tool" --predefs "$scratch/bin/listing" two)
check "the macro listing is kept by command" [ "$(wc -l <"$scratch/listing-runs")" = 2 ]
check "and printed as the command printed it" [ "$listing|$again|$other" = "#define LISTED one|#define LISTED one|#define LISTED two" ]

for root in "$first" "$second"; do
  printf '<RCC><qresource prefix="/"><file alias="a.qml">%s</file></qresource></RCC>\n' "$root/src/a.qml" >"$root/build/r.qrc"
  echo 'Item {}' >"$root/src/a.qml"
done
time_first=$("$first/build/tools/rcc" "$first/build/r.qrc")
time_second=$("$second/build/tools/rcc" "$second/build/r.qrc")
echo 'Item { width: 1 }' >"$second/src/a.qml"
time_edited=$("$second/build/tools/rcc" "$second/build/r.qrc")
check "rcc's time is the same for the same files at another path" [ -n "$time_first" -a "$time_first" = "$time_second" ]
check "and another for an edited file" [ -n "$time_edited" -a "$time_edited" != "$time_first" ]

# cmake: a copy of one file is made in place; anything else is cmake's own.
ln -sf qt-tool-cache "$first/build/tools/cmake"
echo "cmake=$(command -v cmake)" >>"$first/build/tools/qt-tool-cache.conf"
printf 'Item {}\n' >"$scratch/a.qml"
chmod 0640 "$scratch/a.qml"
mkdir -p "$scratch/into"
"$first/build/tools/cmake" -E copy "$scratch/a.qml" "$scratch/copied.qml"
check "cmake -E copy copies the file with its permissions" \
  [ "$(cat "$scratch/copied.qml")|$(stat -c %a "$scratch/copied.qml")" = "Item {}|640" ]
touch -d '2001-01-01' "$scratch/copied.qml"
"$first/build/tools/cmake" -E copy_if_different "$scratch/a.qml" "$scratch/copied.qml"
check "copy_if_different leaves an equal file alone" [ "$(stat -c %Y "$scratch/copied.qml")" = "$(date -d 2001-01-01 +%s)" ]
"$first/build/tools/cmake" -E copy "$scratch/a.qml" "$scratch/into"
"$first/build/tools/cmake" -E make_directory "$scratch/made/below" "$scratch/made/beside"
"$first/build/tools/cmake" -E touch "$scratch/copied.qml" "$scratch/new-stamp"
check "make_directory makes folders with their parents" [ -d "$scratch/made/below" -a -d "$scratch/made/beside" ]
check "touch updates a file's time and makes a missing one" \
  [ "$(stat -c %Y "$scratch/copied.qml")" -gt "$(date -d 2001-01-01 +%s)" -a -f "$scratch/new-stamp" ]
status=0
"$first/build/tools/cmake" -E make_directory "$scratch/copied.qml/below" 2>/dev/null || status=$?
check "make_directory below a file fails" [ "$status" != 0 ]
"$first/build/tools/cmake" -E echo_append >/dev/null
check "a copy into a folder and other commands are cmake's" [ -f "$scratch/into/a.qml" ]
status=0
"$first/build/tools/cmake" -E copy "$scratch/missing.qml" "$scratch/copied.qml" 2>/dev/null || status=$?
check "a copy of a missing file fails as cmake's does" [ "$status" != 0 ]

# What it does not expect is moc's: the call runs moc (as given) and writes what moc writes.
moc_in "$first" "$first/build/tools/moc" >/dev/null
unknown_option() {  # an option it does not know: moc, with the skipped include folder still there
  local before
  before=$(runs)
  (cd "$first/build" && "$first/build/tools/moc" -I"$qt_includes" -I"$qt_includes/QtCore" -I"$scratch/skipped" \
     --no-notes -o "$first/build/gen/moc_Widget.cpp" "$first/src/Widget.h") || return 1
  [ "$(runs)" = $((before + 1)) ] && tail -n 1 "$scratch/moc-arguments" | grep -q -- "-I$scratch/skipped --no-notes"
}
check "an option it does not know runs moc with the arguments as given" unknown_option
corrupt_cache() {  # every stored entry garbled: moc runs and the call succeeds
  local before entry
  before=$(runs)
  for entry in $(find "$SORVI_QT_TOOL_CACHE_DIR/moc" -type f); do echo garbage >"$entry"; done
  moc_in "$first" "$first/build/tools/moc" >/dev/null && [ "$(runs)" = $((before + 1)) ] && same_as_moc "$first"
}
check "a garbled cache runs moc and writes what moc writes" corrupt_cache
unusable_cache() {  # a cache folder below a file: moc runs and the call succeeds
  touch "$scratch/a-file"
  SORVI_QT_TOOL_CACHE_DIR=$scratch/a-file/cache moc_in "$first" "$first/build/tools/moc" >/dev/null &&
    same_as_moc "$first"
}
check "a cache it cannot write runs moc and writes what moc writes" unusable_cache
removed_working_folder() {  # a working folder it cannot name (removed): moc runs and the call succeeds
  mkdir "$scratch/gone"
  (cd "$scratch/gone" && rmdir "$scratch/gone" &&
   "$first/build/tools/moc" -I"$qt_includes" -I"$qt_includes/QtCore" -I"$first/src" --output-dep-file \
     -o "$first/build/gen/moc_Widget.cpp" "$first/src/Widget.h" >/dev/null 2>&1) &&
    grep -q "Widget" "$first/build/gen/moc_Widget.cpp"
}
check "a working folder it cannot name runs moc" removed_working_folder

before=$(runs)
SORVI_QT_TOOL_CACHE=0 moc_in "$first" "$first/build/tools/moc"
check "the cache can be switched off" [ "$(runs)" = $((before + 1)) ]
[ "$failures" = 0 ]
