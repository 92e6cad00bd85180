#!/usr/bin/env bash
# The README says what the test command does to a machine: each file system type the tests mount,
# what a run killed half-way leaves of those mounts, each script or test source that adds
# a login account, each account by the name it is given, the test of the suite that runs it, how
# to remove the accounts and how to put back the folder modes such a script changes. Reads the
# project's own files, so a test that starts adding an account, or names it anew, fails here until
# the README says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
readme=$root/README.md
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
says() { grep -qF -- "$1" "$readme"; }

mapfile -t adders < <(grep -rlE '(^|[^a-z])useradd([^a-z]|$)' --include='*.sh' --include='*.cpp' --include='*.h' \
  --include='*.cmake' --include='CMakeLists.txt' "$root/scripts" "$root/platform" "$root/core" "$root/worker" \
  "$root/engine" "$root/plugin-kit" "$root/plugin-host" "$root/ui-kit" "$root/plugins" "$root/app" | sort)
[ "${#adders[@]}" -gt 0 ] || fail "nothing adds a login account: this test looks in the wrong places"

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
for adder in "${adders[@]}"; do
  [ "$adder" != "$self" ] || continue  # it names the command only to look for it
  relative=${adder#"$root/"}
  says "\`$relative\`" || fail "the README does not name $relative, which adds login accounts"
  # The names it gives: sorvi-… given to a variable (or as a default), "-$$" for the shell's process id.
  while read -r name; do
    [ -n "$name" ] || continue
    shown=${name%-\$\$}
    [ "$shown" = "$name" ] || shown="$shown-<pid>"
    says "\`$shown\`" || fail "the README does not name the account $shown, which $relative adds"
  done < <(grep -oE '(=|:-)sorvi-[a-z]+(-[a-z]+)*(-\$\$)?' "$adder" | sed -E 's/^(=|:-)//' | sort -u)
  # The suite's tests that run it, by name.
  while read -r test; do
    says "\`$test\`" || fail "the README does not name the test $test, which runs $relative"
  done < <(find "$root" -name CMakeLists.txt -not -path '*/build*' -print0 | xargs -0 awk -v script="$(basename "$adder")" '
    match($0, /add_test\(NAME [A-Za-z0-9_]+/) { name = substr($0, RSTART + 14, RLENGTH - 14) }
    index($0, script) && name != "" { print name; name = "" }')
  if grep -qE 'chmod o\+x' "$adder"; then
    says "chmod o-x" || fail "the README does not say how to put back the folders $relative makes searchable"
  fi
done
says "userdel --remove" || fail "the README does not say how to remove an account a test added"

# What the tests mount: every file system type a test source or tool mounts by name (mount(2) with a
# type, mount -t TYPE, bindfs, the FUSE control file system), each named in the README, with what a
# run killed half-way can leave and the commands that find and remove it.
sources=("$root/scripts" "$root/platform" "$root/core" "$root/worker" "$root/engine" "$root/plugin-kit"
         "$root/plugin-host" "$root/ui-kit" "$root/plugins" "$root/app")
mapfile -t mounted < <({
  grep -rhoE '::mount\("[a-z0-9]+", [^,]+, "[a-z0-9]+"' --include='*.cpp' --include='*.h' "${sources[@]}" |
    sed -E 's/.*, "([a-z0-9]+)"$/\1/'
  grep -rhoE '"-t", "[a-z0-9]+"|mount -t [a-z0-9]+' --include='*.cpp' --include='*.h' --include='*.sh' "${sources[@]}" |
    sed -E 's/.*[" ]([a-z0-9]+)"?$/\1/'
  grep -rlE '(^|[^a-z])bindfs([^a-z]|$)' --include='*.cpp' --include='*.sh' "${sources[@]}" >/dev/null && echo bindfs
  grep -rqE 'kMount, "-t", "btrfs", "-o", "loop"|-o loop' --include='*.cpp' --include='*.sh' "${sources[@]}" && echo "mount -o loop"
} | grep -v '^none$' | sort -u)
[ "${#mounted[@]}" -gt 0 ] || fail "no test mounts anything: this test looks in the wrong places"
for kind in "${mounted[@]}"; do
  says "\`$kind\`" || fail "the README does not say that the tests mount $kind"
done
for command in "pgrep -a bindfs" "losetup -l" "losetup -d" "private mount namespace"; do
  says "$command" || fail "the README does not say $command (what a run killed half-way leaves of its mounts)"
done

if [ "$failures" != 0 ]; then exit 1; fi
echo "the README names every account the tests add, the tests that add them, what they mount, and how to undo what they change"
