#!/usr/bin/env python3
"""cpu-time.py COMMAND...: runs COMMAND and prints the processor time (user + sys) it and every
process it started took, on stderr.

/usr/bin/time counts only the processes its command waits for. mold forks: the linking is done by
a child that outlives the process the compiler driver waits for, so its time (most of a link) is
counted nowhere. This runs COMMAND as a child subreaper, so such processes are handed to it when
their parent ends and their time is counted too."""
import ctypes
import os
import resource
import sys
import time

PR_SET_CHILD_SUBREAPER = 36

if len(sys.argv) < 2:
    sys.exit(__doc__)
ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
# What processes started before COMMAND took (the interpreter's own start may run some).
before = resource.getrusage(resource.RUSAGE_CHILDREN)
started = time.monotonic()
command = os.fork()
if command == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
status = 1
while True:
    try:
        pid, wait_status = os.waitpid(-1, 0)
    except ChildProcessError:
        break
    if pid == command:
        status = os.waitstatus_to_exitcode(wait_status)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
user = usage.ru_utime - before.ru_utime
system = usage.ru_stime - before.ru_stime
sys.stderr.write("cpu-time: %.1f s (%.1f user + %.1f sys), %.1f s wall, exit %d\n" % (
    user + system, user, system, time.monotonic() - started, status))
sys.exit(status)
