#!/usr/bin/env bash
# scripts/tests/as-user-test.sh adds its login account when it is missing and removes it, its home
# included, when the run ends, whether the tests passed or not; an account that was there before
# stays as it was. Runs the script over a build folder of its own that lists two tests (one passes,
# one fails), with accounts of names nobody else uses, removed at the end whatever happens.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "needs root: adding and removing a login account"
  exit 77
fi

work=$(mktemp -d)
added=sorvi-added-$$
kept=sorvi-kept-$$
churner=
cleanup() {
  local name
  if [ -n "$churner" ]; then kill "$churner" 2>/dev/null || true; wait "$churner" 2>/dev/null || true; fi
  for name in "$added" "$kept"; do
    if id -u "$name" >/dev/null 2>&1; then userdel --remove "$name" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
for name in "$added" "$kept"; do
  if id -u "$name" >/dev/null 2>&1; then echo "the account $name is there already: left alone" >&2; exit 1; fi
done

mkdir -p "$work/build"
cat > "$work/build/CTestTestfile.cmake" <<'LIST'
add_test(account_probe_passes "/bin/true")
add_test(account_probe_fails "/bin/false")
LIST
chmod -R a+rX "$work/build"

failures=0
fail() { echo "FAILED: $*"; cat "$work/log"; failures=$((failures + 1)); }
# Runs the script as `user` over the tests `tests` matches; its exit status.
run() {
  local status=0
  SORVI_TEST_USER=$1 SORVI_AS_USER_TESTS=$2 "$root/scripts/tests/as-user-test.sh" "$work/build" >"$work/log" 2>&1 ||
    status=$?
  echo "$status"
}
exists() { id -u "$1" >/dev/null 2>&1; }

# Made for the run and gone after it, with its home, after a run that passed and one that failed.
for tests in account_probe_passes account_probe_fails; do
  status=$(run "$added" "$tests")
  expected=0
  [ "$tests" = account_probe_fails ] && expected=1
  [ "$status" = "$expected" ] || fail "$tests: the run ended with $status, not $expected"
  grep -q "adding the user $added" "$work/log" || fail "$tests: $added was not added"
  if exists "$added"; then fail "$tests: $added is left after the run"; fi
  [ ! -e "/home/$added" ] || fail "$tests: the home of $added is left after the run"
done

# The rest of the suite runs beside this script: entries of other programs come and go in /tmp
# while it looks there for what the user left. None of them fails the run.
churn=$(mktemp -u /tmp/sorvi-churn-XXXXXX)
(
  trap 'rmdir "$churn"-* 2>/dev/null; exit 0' TERM
  while :; do mkdir "$churn"-{1..40} 2>/dev/null; rmdir "$churn"-{1..40} 2>/dev/null; done
) &
churner=$!
for round in 1 2 3; do
  status=$(run "$added" account_probe_passes)
  [ "$status" = 0 ] || fail "with entries coming and going in /tmp (round $round): the run ended with $status"
done
kill "$churner"; wait "$churner" 2>/dev/null || true
churner=

# An account that was there stays, with its home.
useradd --create-home --shell /bin/bash "$kept"
status=$(run "$kept" account_probe_passes)
[ "$status" = 0 ] || fail "with $kept there: the run ended with $status"
exists "$kept" || fail "$kept, there before the run, was removed"
[ -d "$(getent passwd "$kept" | cut -d: -f6)" ] || fail "the home of $kept was removed"
if grep -q "adding the user\|removed the user" "$work/log"; then fail "$kept was added or removed"; fi

if [ "$failures" != 0 ]; then exit 1; fi
echo "as-user-test.sh removes the account it added, and only that one"
