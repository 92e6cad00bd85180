#!/usr/bin/env bash
# Checks cmake/moc-cache.sh, the cache in front of Qt's moc, on two small checkouts at different
# paths: a second checkout reuses the first one's run, what it writes is byte for byte what moc
# writes there, and an edited header or an edited header it includes, a failing run and arguments
# it does not know all run moc.
#   moc-cache-test.sh <build folder>/tools/moc
set -euo pipefail
wrapper=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
moc=$(sed -n 's/^tool="\(.*\)"$/\1/p' "$wrapper")
[ -x "$moc" ] || { echo "no moc named in $wrapper"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SORVI_MOC_CACHE=$work/cache
# moc, counting its runs.
cat >"$work/counting-moc" <<EOF
#!/bin/sh
echo run >>"$work/runs"
exec "$moc" "\$@"
EOF
chmod +x "$work/counting-moc"
runs() { if [ -f "$work/runs" ]; then wc -l <"$work/runs"; else echo 0; fi; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# checkout <folder>: a header with a Qt class whose class information comes from an included header.
checkout() {
  mkdir -p "$1/src" "$1/build/gen"
  cat >"$1/src/Widget.h" <<'EOF'
#pragma once
#include <QObject>
#include "WidgetLabel.h"
class Widget : public QObject {
    Q_OBJECT
    Q_CLASSINFO("label", WIDGET_LABEL)
signals:
    void changed();
};
EOF
  echo '#define WIDGET_LABEL "first"' >"$1/src/WidgetLabel.h"
  printf '#define __GNUC__ 12\n#define __cplusplus 202002L\n' >"$1/build/predefs.h"
}

# The arguments AUTOMOC gives moc for the checkout's header.
arguments() {
  echo "-DQT_CORE_LIB" "-I$1/src" "-I$1" "-I$1/build" --include "$1/build/predefs.h" --output-json --output-dep-file \
    -o "$1/build/gen/moc_Widget.cpp" "$1/src/Widget.h"
}

cached() {  # checkout [extra arguments...]: moc through the cache
  local folder=$1
  shift
  # shellcheck disable=SC2046 # paths without spaces
  SORVI_MOC_ROOT=$folder SORVI_MOC_BUILD=$folder/build SORVI_MOC_LAYOUT=.. \
    sh "$here/cmake/moc-cache.sh" "$work/counting-moc" "$@" $(arguments "$folder")
}

# same_as_moc <checkout> <what>: the cached run's output, JSON and list of read files are what moc
# itself writes with the same arguments.
same_as_moc() {
  local gen=$1/build/gen
  for file in moc_Widget.cpp moc_Widget.cpp.json moc_Widget.cpp.d; do cp "$gen/$file" "$gen/$file.cached"; done
  # shellcheck disable=SC2046
  "$moc" $(arguments "$1") 2>/dev/null
  cmp -s "$gen/moc_Widget.cpp" "$gen/moc_Widget.cpp.cached" || fail "$2: output differs from moc's"
  cmp -s "$gen/moc_Widget.cpp.json" "$gen/moc_Widget.cpp.json.cached" || fail "$2: JSON differs from moc's"
  read_files() { sed -e 's/\\$//' "$1" | tr ' ' '\n' | sed -e '/^$/d' | sort; }
  [ "$(read_files "$gen/moc_Widget.cpp.d")" = "$(read_files "$gen/moc_Widget.cpp.d.cached")" ] \
    || fail "$2: dependency file differs from moc's"
}

expect_runs() {  # count what
  [ "$(runs)" = "$1" ] || fail "$2: moc ran $(runs) times in all, expected $1"
}

first=$work/first
second=$work/second-checkout
checkout "$first"
checkout "$second"

cached "$first"
expect_runs 1 "first checkout"
same_as_moc "$first" "first checkout"

cached "$second"
expect_runs 1 "second checkout, same bytes (reused)"
same_as_moc "$second" "second checkout"
grep -q "$second/src/WidgetLabel.h" "$second/build/gen/moc_Widget.cpp.d" \
  || fail "the reused dependency file names the second checkout's headers"

echo '#define WIDGET_LABEL "second"' >"$second/src/WidgetLabel.h"
cached "$second"
expect_runs 2 "an included header edited"
grep -q '"second"' "$second/build/gen/moc_Widget.cpp" || fail "an included header edited: stale output"
same_as_moc "$second" "an included header edited"

sed -i 's/void changed();/void changed();\n    void moved();/' "$first/src/Widget.h"
cached "$first"
expect_runs 3 "the header edited"
grep -q '"moved"' "$first/build/gen/moc_Widget.cpp" || fail "the header edited: stale output"
same_as_moc "$first" "the header edited"

cached "$first"
expect_runs 3 "the edited header again (reused)"
same_as_moc "$first" "the edited header again"

cp "$first/src/Widget.h" "$work/Widget.h.good"
sed -i 's/Q_OBJECT/Q_OBJECT\n    Q_PROPERTY(int size READ)/' "$first/src/Widget.h"
for attempt in 1 2; do
  if cached "$first" 2>/dev/null; then fail "a header moc refuses: reported success"; fi
done
expect_runs 5 "a header moc refuses (not stored)"
cp "$work/Widget.h.good" "$first/src/Widget.h"

cached "$first" --no-notes
cached "$first" --no-notes
expect_runs 7 "an argument the cache does not know"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "moc cache: reused across checkouts, every edit and failure runs moc"
