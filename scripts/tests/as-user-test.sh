#!/usr/bin/env bash
# Runs, as an ordinary user, the tests whose outcome depends on who runs them (what root may read,
# give away or signal, which processes' open files are visible), with a process of that user
# beside them that made itself non-dumpable, as ssh-agent and the keyring daemons of a desktop
# session do. For CI, which runs everything else as root. As any other user the whole suite has
# just run as an ordinary user: nothing is left to do.
#
# Usage: scripts/tests/as-user-test.sh <build dir> [extra ctest arguments]
# Environment: SORVI_TEST_USER (default sorvi-tester: a login account made when missing, without a
# password and without sudo, and removed with its home when the run ends, as the script made it;
# an account that was there is left as it is), SORVI_AS_USER_TESTS (a ctest -R expression
# replacing the default list).
#
# The tests run from the build folder as it is, read-only to that user: ctest runs in a scratch
# folder of the user's own, over a copy of the build's test lists. A folder above the build that
# the user may not search is made searchable (not readable) for the run and put back after.
set -euo pipefail

build_dir=$(cd "${1:?usage: as-user-test.sh <build dir> [ctest arguments]}" && pwd)
shift
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" != 0 ]; then
  echo "as-user tests: skipped, the suite has just run as $(id -un), an ordinary user"
  exit 0
fi

user=${SORVI_TEST_USER:-sorvi-tester}
tests=${SORVI_AS_USER_TESTS:-$(IFS='|'; names=(
  # Open files of the user's own processes, with one of them non-dumpable.
  OpenFileScannerTest CodingAgentProcessesTest CodingAgentEndToEndTest CodingAgentsOnTheRealHost
  CodingAgentsEndToEndTest AgentSessionsEndToEndTest CursorChatsOnTheHost EditorChatsEndToEndTest
  # What root may read, give away or signal.
  LocalCleanExecutorTest SafeFsAttackTest RegularFileExaminerTest ProcessControlTest TreeStateTest
  LocalAnalysisIndexingTest TrashTest CategoryCleanupEndToEndTest InstallersEndToEndTest ListedRemovalLocksPagesTest
  SorviSpaceHistory_qmltests
  # A folder made unwritable, which root writes into all the same.
  ReceiptTableTest.OnEveryPageAnItemInAFolderMadeUnwritable
  ReceiptTableTest.TheStorageAnalysisAlertOfAMoveOutOfAFolderMadeUnwritable ReceiptCausesTest
  # The worker in a mount namespace of its own, which an ordinary user may not make.
  FolderAnalysisTest WorkerProtocolConformanceTest WorkerProcessTest
); echo "${names[*]}")}

scratch=
sleeper_pid=
restore_modes=()
added_user=
cleanup() {
  if [ -n "$sleeper_pid" ]; then kill "$sleeper_pid" 2>/dev/null || true; wait "$sleeper_pid" 2>/dev/null || true; fi
  local entry
  for entry in "${restore_modes[@]}"; do chmod "${entry%%:*}" "${entry#*:}"; done
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
  # The account this run added goes with it, its home included.
  if [ -n "$added_user" ]; then
    if userdel --remove "$added_user" 2>/dev/null; then
      echo "as-user tests: removed the user $added_user"
    else
      echo "as-user tests: the user $added_user could not be removed (a process of it still runs?):" \
        "remove it with: userdel --remove $added_user" >&2
    fi
  fi
}
trap cleanup EXIT

if ! id -u "$user" >/dev/null 2>&1; then
  echo "as-user tests: adding the user $user for this run"
  useradd --create-home --shell /bin/bash "$user"
  added_user=$user
fi
uid=$(id -u "$user")
gid=$(id -g "$user")
as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups)

scratch=$(mktemp -d /tmp/sorvi-as-user.XXXXXX)
chmod 0755 "$scratch"

# Every folder from / down to the build and the checkout must be searchable by the user.
for target in "$build_dir" "$root"; do
  folder=$target
  while [ "$folder" != / ]; do
    if ! "${as_user[@]}" test -x "$folder"; then
      restore_modes+=("$(stat -c %a "$folder"):$folder")
      chmod o+x "$folder"
      echo "as-user tests: $folder made searchable by others for the run"
    fi
    folder=$(dirname "$folder")
  done
done
for needed in "$build_dir/CTestTestfile.cmake" "$root/CMakeLists.txt"; do
  if ! "${as_user[@]}" test -r "$needed"; then
    echo "as-user tests: $user cannot read $needed (the build and the checkout must be readable by others)" >&2
    exit 1
  fi
done

# The test lists, each at its place below a folder the user owns, where ctest writes its logs;
# brought up to date first (a test executable newer than its list is listed again, in the build).
# Their times are kept: a list newer than a test executable's discovered tests lists them again.
(cd "$build_dir" && ctest -N >/dev/null)
work="$scratch/ctest"
(cd "$build_dir" && find . -name CTestTestfile.cmake -print0 | while IFS= read -r -d '' list; do
  mkdir -p "$work/$(dirname "$list")"
  cp -p "$list" "$work/$list"
done)
# A home of its own, empty: the tests may write in neither the user's home nor /tmp itself.
mkdir -p "$scratch/tmp" "$scratch/runtime" "$scratch/home"
chmod 0700 "$scratch/runtime"
chown -R "$uid:$gid" "$scratch/ctest" "$scratch/tmp" "$scratch/runtime" "$scratch/home"

# A process of the user that made itself non-dumpable: its open files are closed to the user's
# other processes.
cc -x c -o "$scratch/non-dumpable" - <<'EOF'
#include <sys/prctl.h>
#include <unistd.h>
int main(void) {
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return 1;
    for (;;) pause();
}
EOF
"${as_user[@]}" "$scratch/non-dumpable" &
sleeper_pid=$!
# Ready once it runs as the user and its descriptors are closed to the user (they belong to root
# then); before setpriv drops to the user they belong to root too, so both are asked. Bounded for a
# loaded machine, ended as soon as it is so.
sleeper_ready() {
  [ "$(awk '/^Uid:/ { print $2 }' "/proc/$sleeper_pid/status" 2>/dev/null)" = "$uid" ] &&
    [ "$(stat -c %u "/proc/$sleeper_pid/fd" 2>/dev/null)" = 0 ]
}
for _ in $(seq 600); do
  sleeper_ready && break
  sleep 0.05
done
if ! sleeper_ready; then
  echo "as-user tests: the non-dumpable process of $user did not start" >&2
  exit 1
fi

environment=(HOME="$scratch/home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin
             TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" LANG="${LANG:-C.UTF-8}" CI="${CI:-}")
# What the user owns in /tmp itself. Other programs' entries come and go there while find looks
# (the rest of the suite runs beside this one): one gone between listing and asking its owner
# makes find fail, and it was nobody's stray, so only what find printed counts.
owned_in_tmp() { { find /tmp -mindepth 1 -maxdepth 1 -user "$user" 2>/dev/null || true; } | sort; }
before=$(owned_in_tmp)
echo "as-user tests: as $user (uid $uid), beside its non-dumpable process $sleeper_pid"
status=0
if ! (cd "$work" && "${as_user[@]}" env -i "${environment[@]}" \
        ctest --output-on-failure --timeout 600 -j"$(nproc)" -R "$tests" "$@") | tee "$scratch/ctest.log"; then
  status=1
fi

# Nothing may be written at a fixed place outside the test's own temporary folder.
after=$(owned_in_tmp)
strays=$( (comm -13 <(echo "$before") <(echo "$after"); find "$scratch/home" -mindepth 1 -maxdepth 3) | grep -v '^$' || true)
if [ -n "$strays" ]; then
  echo "as-user tests: written outside the temporary folder (in /tmp itself or in the home):" >&2
  echo "$strays" >&2
  status=1
fi

summary=$(grep -E "tests passed|tests failed" "$scratch/ctest.log" | tail -1 || true)
if grep -q "No tests were found" "$scratch/ctest.log"; then summary="no tests were found"; status=1; fi
echo "as-user tests ($user beside a non-dumpable process): ${summary:-no summary}"
exit "$status"
